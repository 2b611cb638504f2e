/*
 * Exercises the handle-based configuration calls of the engine against a real file in a throw-away
 * prefix. The order is Init, GetSysConfig for the file name, OpenConfigFile for a handle,
 * ReadRecord or WriteRecord on that handle, then CloseConfigFile, which saves what was written.
 * Records cross the interface as two parallel byte areas, one of descriptors holding names and one
 * of fixed-size value slots, and the helpers convert these to and from plain strings. The tests
 * check result codes and then the file itself, since an open handle and the sessions of the same
 * engine both change it.
 */
#include "engine/ConfigurationCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/Errors.h"
#include "tests/engine/EngineFixture.h"

namespace classement::testing {
namespace {

using db::EngineConfiguration;
using Handle = EngineConfiguration::Handle;
// Entry i of a record starts at i * kDesc in the descriptor area and at i * kSlot in the value
// area.
constexpr std::size_t kDesc = EngineConfiguration::kDescriptorSize;
constexpr std::size_t kSlot = EngineConfiguration::kValueSlotSize;

struct Fields {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// Reads up to the first zero byte, so the area must hold a terminator at or after the offset; the
// vector's size is not consulted.
std::string TextAt(const std::vector<std::byte>& area, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(area.data() + offset));
}

class ConfigurationCalls : public ::testing::Test {
 protected:
  EngineConfiguration& config() { return f_.engine->Configuration(); }

  // The engine must already be started, by Init or by use of a session. The EXPECT checks do not
  // stop the test, so after a failed open the caller goes on with whatever handle was left.
  Handle OpenDefault() {
    std::string file;
    EXPECT_EQ(config().GetSysConfig(file), EngineConfiguration::kOk);
    Handle handle = 0;
    EXPECT_EQ(config().OpenConfigFile(file, handle), EngineConfiguration::kOk);
    EXPECT_NE(handle, 0);
    return handle;
  }

  // As the adjuster does: the count first, then the areas.
  Fields Read(Handle handle, const std::string& path) {
    std::uint16_t count = 0;
    EXPECT_EQ(config().ReadRecord(handle, path, count, {}, {}), EngineConfiguration::kOk);
    // The 0xAA filler makes a missing terminator visible: if the engine wrote a name without its
    // zero byte, the filler would be read as part of the name.
    std::vector<std::byte> descriptors(count * kDesc, std::byte{0xAA});
    std::vector<std::byte> values(10000, std::byte{0});
    EXPECT_EQ(config().ReadRecord(handle, path, count, descriptors, values), EngineConfiguration::kOk);
    Fields fields;
    for (std::size_t i = 0; i < count; ++i) {
      fields.names.push_back(TextAt(descriptors, i * kDesc + EngineConfiguration::kDescriptorNameOffset));
      fields.values.push_back(TextAt(values, i * kSlot));
    }
    return fields;
  }

  std::uint16_t Write(Handle handle, const std::string& path, const Fields& fields) {
    // The zero fill supplies the terminators. Each name must be shorter than the rest of its
    // descriptor and each value shorter than a slot, because the copies below are not bounded.
    std::vector<std::byte> descriptors(fields.names.size() * kDesc, std::byte{0});
    std::vector<std::byte> values(fields.names.size() * kSlot, std::byte{0});
    for (std::size_t i = 0; i < fields.names.size(); ++i) {
      std::memcpy(descriptors.data() + i * kDesc + 2, fields.names[i].data(), fields.names[i].size());
      std::memcpy(values.data() + i * kSlot, fields.values[i].data(), fields.values[i].size());
    }
    return config().WriteRecord(handle, path, static_cast<std::uint16_t>(fields.names.size()), descriptors, values);
  }

  EngineFixture f_;
};

TEST_F(ConfigurationCalls, NotInitialisedUntilInitAndAfterExit) {
  std::string file = "unchanged";
  EXPECT_EQ(config().GetSysConfig(file), EngineConfiguration::kNotInitialized);
  Handle handle = 0;
  EXPECT_EQ(config().OpenConfigFile(f_.prefix.Windows(db::kDefaultConfigFile), handle), EngineConfiguration::kNotInitialized);
  // Exit counts as a call like the others: without an earlier Init it reports kNotInitialized
  // instead of quietly succeeding.
  EXPECT_EQ(config().Exit(), EngineConfiguration::kNotInitialized);

  EXPECT_EQ(config().Init(), EngineConfiguration::kOk);
  EXPECT_EQ(config().GetSysConfig(file), EngineConfiguration::kOk);
  EXPECT_EQ(file, f_.prefix.Windows(db::kDefaultConfigFile));
  EXPECT_TRUE(f_.prefix.Exists(kConfigNative)) << "the first start writes the defaults";

  EXPECT_EQ(config().Exit(), EngineConfiguration::kOk);
  EXPECT_EQ(config().GetSysConfig(file), EngineConfiguration::kNotInitialized);
}

TEST_F(ConfigurationCalls, SessionUseStartsTheEngine) {
  (void)f_.engine->DefaultSession().IsAlias("anything");
  std::string file;
  EXPECT_EQ(config().GetSysConfig(file), EngineConfiguration::kOk);
}

TEST_F(ConfigurationCalls, ReadsTheDefaultRecordsWithCountAndAreas) {
  config().Init();
  const Handle handle = OpenDefault();
  const Fields system = Read(handle, "\\SYSTEM\\INIT\\");
  ASSERT_EQ(system.names.size(), system.values.size());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"LOCAL SHARE", "FALSE"}, {"MAXFILEHANDLES", "48"}, {"LANGDRIVER", "DBWINUS0"}};
  // Fields are looked up by name, so the default record may hold further fields and may order them
  // differently.
  for (const auto& [name, value] : expected) {
    bool seen = false;
    for (std::size_t i = 0; i < system.names.size(); ++i) {
      if (system.names[i] == name) {
        EXPECT_EQ(system.values[i], value) << name;
        seen = true;
      }
    }
    EXPECT_TRUE(seen) << name;
  }
  const Fields paradox = Read(handle, "\\DRIVERS\\PARADOX\\INIT\\");
  EXPECT_NE(std::find(paradox.names.begin(), paradox.names.end(), "LANGDRIVER"), paradox.names.end());
  // Closing takes the handle by reference and sets it to 0, hence the copy of the const handle.
  Handle closing = handle;
  EXPECT_EQ(config().CloseConfigFile(closing), EngineConfiguration::kOk);
  EXPECT_EQ(closing, 0);
}

TEST_F(ConfigurationCalls, WrittenRecordIsSavedAtCloseAndSeenByTheNextEngine) {
  config().Init();
  Handle handle = OpenDefault();
  Fields fields = Read(handle, "\\SYSTEM\\INIT\\");
  for (std::size_t i = 0; i < fields.names.size(); ++i) {
    if (fields.names[i] == "LOCAL SHARE") fields.values[i] = "TRUE";
  }
  EXPECT_EQ(Write(handle, "\\SYSTEM\\INIT\\", fields), EngineConfiguration::kOk);
  // A successful write changes only what the handle holds; the file keeps the old value until the
  // close.
  EXPECT_NE(f_.prefix.Read(kConfigNative).find("LOCAL SHARE=FALSE"), std::string::npos) << "not saved before close";
  EXPECT_EQ(config().CloseConfigFile(handle), EngineConfiguration::kOk);
  EXPECT_NE(f_.prefix.Read(kConfigNative).find("LOCAL SHARE=TRUE"), std::string::npos);
  for (const std::string& name : f_.prefix.Names("drive_c/ProgramData/Classement")) {
    EXPECT_EQ(name, "engine.cfg") << "no temporary file is left behind";
  }

  // config() looks up f_.engine at each call, so everything after this line reaches the new
  // engine, which can know the change only from the file.
  f_.engine = f_.NewEngineHere();
  config().Init();
  Handle again = OpenDefault();
  const Fields reread = Read(again, "\\SYSTEM\\INIT\\");
  EXPECT_EQ(reread.names, fields.names);
  EXPECT_EQ(reread.values, fields.values);
  config().CloseConfigFile(again);
}

TEST_F(ConfigurationCalls, AliasAddedWhileAHandleIsOpenSurvivesItsClose) {
  config().Init();
  Handle handle = OpenDefault();
  Fields fields = Read(handle, "\\SYSTEM\\INIT\\");
  // Index 0 has to be the VERSION field, since the last check looks for VERSION=2.0 in the file.
  fields.values[0] = "2.0";
  ASSERT_EQ(Write(handle, "\\SYSTEM\\INIT\\", fields), EngineConfiguration::kOk);
  // The alias reaches the configuration after the handle was opened. A close that wrote back the
  // handle's whole content as read at opening would drop it, so both the alias and the changed
  // VERSION are checked afterwards.
  f_.engine->DefaultSession().AddStandardAlias("Quorvane_Paradox", "", "Paradox");
  config().CloseConfigFile(handle);
  EXPECT_TRUE(f_.engine->DefaultSession().IsAlias("Quorvane_Paradox"));
  EXPECT_NE(f_.prefix.Read(kConfigNative).find("VERSION=2.0"), std::string::npos);
}

TEST_F(ConfigurationCalls, MissingPathGivesCountZeroAndAnErrorCode) {
  config().Init();
  Handle handle = OpenDefault();
  // Starting from 7 shows that the failing call itself sets the count to 0.
  std::uint16_t count = 7;
  EXPECT_NE(config().ReadRecord(handle, "\\NO\\SUCH\\", count, {}, {}), EngineConfiguration::kOk);
  EXPECT_EQ(count, 0);
  // Writing replaces existing records and does not create new ones. The close follows before the
  // file is searched, because a record wrongly accepted would be saved only then.
  EXPECT_NE(Write(handle, "\\NO\\SUCH\\", Fields{{"X"}, {"1"}}), EngineConfiguration::kOk);
  config().CloseConfigFile(handle);
  EXPECT_EQ(f_.prefix.Read(kConfigNative).find("NO\\SUCH"), std::string::npos);
}

TEST_F(ConfigurationCalls, NeverWritesPastTheAreasGiven) {
  config().Init();
  Handle handle = OpenDefault();
  std::uint16_t count = 0;
  config().ReadRecord(handle, "\\SYSTEM\\INIT\\", count, {}, {});
  // With at least two fields, the third case below, which has room for a single descriptor, is
  // certain to be too small.
  ASSERT_GT(count, 1);
  struct Case {
    std::size_t descriptor_bytes;
    std::size_t value_bytes;
  };
  // The first two cases are one byte short in one area and exact in the other, so each area's size
  // must be checked separately.
  const Case cases[] = {{count * kDesc - 1, count * kSlot}, {count * kDesc, count * kSlot - 1}, {kDesc, 10000}};
  for (const Case& c : cases) {
    // A guard band after each area shows any write past its end.
    std::vector<std::byte> descriptors(c.descriptor_bytes + 64, std::byte{0x5A});
    std::vector<std::byte> values(c.value_bytes + 64, std::byte{0x5A});
    // ReadRecord may change the count it is given, and the original is still needed for the write
    // and for later rounds.
    std::uint16_t n = count;
    EXPECT_EQ(config().ReadRecord(handle, "\\SYSTEM\\INIT\\", n, std::span(descriptors).first(c.descriptor_bytes),
                                  std::span(values).first(c.value_bytes)),
              db::kAreaTooSmall);
    // The loop runs over the area itself as well as the guard band: a refused read leaves no
    // partial record, even where the first fields would have fitted.
    for (std::byte b : descriptors) ASSERT_EQ(b, std::byte{0x5A});
    for (std::byte b : values) ASSERT_EQ(b, std::byte{0x5A});
    // The areas hold filler without a single zero byte, yet the answer is kAreaTooSmall and not
    // kNotExchangeable, so the sizes are checked before the contents.
    EXPECT_EQ(config().WriteRecord(handle, "\\SYSTEM\\INIT\\", count, std::span(descriptors).first(c.descriptor_bytes),
                                   std::span(values).first(c.value_bytes)),
              db::kAreaTooSmall);
  }
  config().CloseConfigFile(handle);
}

TEST_F(ConfigurationCalls, NamesAndValuesTheLayoutCannotCarryAreRefused) {
  config().Init();
  Handle handle = OpenDefault();
  const Fields original = Read(handle, "\\SYSTEM\\INIT\\");

  // Unterminated name or value in the areas given.
  std::vector<std::byte> descriptors(kDesc, std::byte{'N'});
  // The descriptor is all 'N', so the name has no terminator, while the zeroed slot is a valid
  // empty value. Only the name can cause the refusal.
  std::vector<std::byte> values(kSlot, std::byte{0});
  EXPECT_EQ(config().WriteRecord(handle, "\\SYSTEM\\INIT\\", 1, descriptors, values), db::kNotExchangeable);
  std::fill(descriptors.begin(), descriptors.end(), std::byte{0});
  // Now the name is the valid one-letter text N and the slot is full of 'v', which leaves the
  // value as the sole reason to refuse.
  descriptors[2] = std::byte{'N'};
  std::fill(values.begin(), values.end(), std::byte{'v'});
  EXPECT_EQ(config().WriteRecord(handle, "\\SYSTEM\\INIT\\", 1, descriptors, values), db::kNotExchangeable);
  // A name the file could not hold.
  EXPECT_EQ(Write(handle, "\\SYSTEM\\INIT\\", Fields{{"A=B"}, {"1"}}), db::kNotExchangeable);
  EXPECT_EQ(Write(handle, "\\SYSTEM\\INIT\\", Fields{{"X", "X"}, {"1", "2"}}), db::kNotExchangeable);
  // Reading through the same handle would also reveal a change not yet saved to the file.
  EXPECT_EQ(Read(handle, "\\SYSTEM\\INIT\\").values, original.values) << "refused writes change nothing";
  config().CloseConfigFile(handle);
}

TEST_F(ConfigurationCalls, RecordWithAValueTooLongToExchangeIsRefusedWhole) {
  config().Init();
  // A slot is at most 128 bytes, as 78 of them fit in 10,000, so 128 characters leave no room for
  // the terminator.
  const std::string long_value(128, 'x');
  f_.prefix.Write(kConfigNative, "[\\SYSTEM\\INIT\\]\nSHORT=1\nLONG=" + long_value + "\n");
  Handle handle = OpenDefault();
  std::uint16_t count = 0;
  // Asking for the count alone succeeds; the overlong value matters only once areas are passed.
  EXPECT_EQ(config().ReadRecord(handle, "\\SYSTEM\\INIT\\", count, {}, {}), EngineConfiguration::kOk);
  EXPECT_EQ(count, 2);
  std::vector<std::byte> descriptors(count * kDesc, std::byte{0x11});
  std::vector<std::byte> values(10000, std::byte{0x11});
  EXPECT_EQ(config().ReadRecord(handle, "\\SYSTEM\\INIT\\", count, descriptors, values), db::kNotExchangeable);
  // SHORT comes first and would fit, but its slot is untouched: values are checked before any is
  // copied.
  EXPECT_EQ(values[0], std::byte{0x11});
  config().CloseConfigFile(handle);
}

TEST_F(ConfigurationCalls, ARecordOfMoreFieldsThanTheValueAreaHoldsIsRefused) {
  config().Init();
  std::string text = "[\\BIG\\]\n";
  // Builds F0=0 to F78=78, which is 79 fields, one more than the value area can take.
  for (int i = 0; i < 79; ++i) text += "F" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  f_.prefix.Write(kConfigNative, text);
  Handle handle = OpenDefault();
  std::uint16_t count = 0;
  ASSERT_EQ(config().ReadRecord(handle, "\\BIG\\", count, {}, {}), EngineConfiguration::kOk);
  EXPECT_EQ(count, 79);
  // What the adjuster provides: count descriptors, and 10,000 bytes of values (78 slots).
  std::vector<std::byte> descriptors(count * kDesc + 8, std::byte{0x33});
  std::vector<std::byte> values(10000 + 8, std::byte{0x33});
  EXPECT_EQ(config().ReadRecord(handle, "\\BIG\\", count, std::span(descriptors).first(count * kDesc),
                                std::span(values).first(10000)),
            db::kAreaTooSmall);
  for (std::byte b : values) ASSERT_EQ(b, std::byte{0x33});
  config().CloseConfigFile(handle);
}

TEST_F(ConfigurationCalls, AConfigurationRemovedWhileRunningStartsAgainFromTheDefaults) {
  f_.engine->DefaultSession().AddStandardAlias("Before", "", "Paradox");
  // The session has started the engine and written the file by now. The next alias change must
  // notice that the file is gone and build on the defaults, not on a remembered copy, which is why
  // Before disappears.
  std::filesystem::remove(f_.prefix.Native(kConfigNative));
  f_.engine->DefaultSession().AddStandardAlias("After", "", "Paradox");
  EXPECT_TRUE(f_.engine->DefaultSession().IsAlias("After"));
  EXPECT_FALSE(f_.engine->DefaultSession().IsAlias("Before"));
  Handle handle = OpenDefault();
  EXPECT_FALSE(Read(handle, "\\SYSTEM\\INIT\\").names.empty());
  config().CloseConfigFile(handle);
}

TEST_F(ConfigurationCalls, MalformedOrMissingFileGivesCodesNotCrashes) {
  f_.prefix.Write(kConfigNative, "[\\SYSTEM\\INIT\\]\nthis line has no equals sign\n");
  EXPECT_EQ(config().Init(), db::kStartFailed);
  std::string file;
  EXPECT_EQ(config().GetSysConfig(file), EngineConfiguration::kNotInitialized);
  try {
    // Sessions report the same failed start by exception where the configuration calls return a
    // code.
    f_.engine->DefaultSession().IsAlias("X");
    ADD_FAILURE() << "a malformed configuration must be reported";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("ligne 2"), std::string::npos) << e.what();
  }

  f_.prefix.Write(kConfigNative, "[\\SYSTEM\\INIT\\]\nLANGDRIVER=intl\n");
  // A failed start is not final: the same engine starts once the file can be parsed.
  EXPECT_EQ(config().Init(), EngineConfiguration::kOk);
  Handle handle = 0;
  EXPECT_EQ(config().OpenConfigFile(f_.prefix.Windows("C:\\ProgramData\\Classement\\other.cfg"), handle), db::kConfigUnreadable);
  EXPECT_FALSE(f_.prefix.Exists("drive_c/ProgramData/Classement/other.cfg")) << "opening never creates";
  std::uint16_t count = 0;
  // The failed open must leave a handle that later calls refuse.
  EXPECT_EQ(config().ReadRecord(handle, "\\SYSTEM\\INIT\\", count, {}, {}), db::kInvalidHandle);
  EXPECT_EQ(config().CloseConfigFile(handle), db::kInvalidHandle);
}

TEST_F(ConfigurationCalls, ConfigFileNamedCaseBlindAndReadFromTheSetting) {
  f_.prefix.Write("drive_d/cfg/MY.CFG", "[\\SYSTEM\\INIT\\]\nLANGDRIVER=ascii\n");
  auto engine = db::NewEngine(*f_.files, db::EngineSettings{f_.prefix.Windows("D:\\Cfg\\my.cfg"), ""});
  EngineConfiguration& calls = engine->Configuration();
  ASSERT_EQ(calls.Init(), EngineConfiguration::kOk);
  std::string file;
  calls.GetSysConfig(file);
  // The name comes back as it was set, not as the file is spelled on disk.
  EXPECT_EQ(file, f_.prefix.Windows("D:\\Cfg\\my.cfg"));
  Handle handle = 0;
  ASSERT_EQ(calls.OpenConfigFile(file, handle), EngineConfiguration::kOk);
  std::uint16_t count = 0;
  EXPECT_EQ(calls.ReadRecord(handle, "\\system\\init\\", count, {}, {}), EngineConfiguration::kOk);
  // The file written above has one field and the default record at least three, so 1 proves which
  // was read.
  EXPECT_EQ(count, 1);
  calls.CloseConfigFile(handle);
  // A case-sensitive lookup would have missed MY.CFG and left a second file, my.cfg, beside it.
  EXPECT_EQ(f_.prefix.Names("drive_d/cfg"), std::vector<std::string>{"MY.CFG"});
}

}  // namespace
}  // namespace classement::testing
