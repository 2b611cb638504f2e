// The engine configuration unit: one read or write cycle, and the product's four adjustments.
#include "connection/BDEProcs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "platform/Errors.h"

namespace classement {
namespace {

using testing::FakeEngineConfiguration;
using testing::FakeSettingsFiles;
using Strings = std::vector<std::string>;

// Paths keep their trailing backslash, and an address is the path, a semicolon and the field name,
// so the first rule's address is "\SYSTEM\INIT\;LOCAL SHARE". Dropping the backslash names another
// path, which one of the not-found cases below relies on.
constexpr char kInit[] = "\\SYSTEM\\INIT\\";
constexpr char kParadoxInit[] = "\\DRIVERS\\PARADOX\\INIT\\";

// A configuration as the product wants it, plus a few neighbours that must never change.
void FillCompliant(FakeEngineConfiguration& config) {
  // The order of these calls fixes the slot numbers in the record. The write test indexes LOCAL
  // SHARE as slot 1 and MAXFILEHANDLES as slot 2, so a field inserted above them breaks it.
  config.Set(kInit, "AUTO ODBC", "FALSE");
  config.Set(kInit, "LOCAL SHARE", "TRUE");
  config.Set(kInit, "MAXFILEHANDLES", "200");
  config.Set(kInit, "LANGDRIVER", "intl");
  config.Set(kInit, "SHAREDMEMSIZE", "2048");
  config.Set(kParadoxInit, "NET DIR", "C:\\");
  config.Set(kParadoxInit, "LANGDRIVER", "intl");
}

std::string Message(const std::exception& error) { return error.what(); }

// ---- One cycle

TEST(ConfigValueCycle, AddressWithoutSemicolonIsRefusedWithoutTouchingTheEngine) {
  // None of the three holds a semicolon: nothing at all, a path and field run together, and a bare
  // field name.
  for (const std::string address : {"", "\\SYSTEM\\INIT\\LOCAL SHARE", "LOCAL SHARE"}) {
    SCOPED_TRACE(address);
    FakeEngineConfiguration config;
    FillCompliant(config);
    try {
      ReadConfigValue(config, address);
      // FAIL returns from the test function instead of throwing, so the catch below sees only what
      // the call under test threw.
      FAIL() << "read accepted an address without ';'";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(Message(error),
                "Invalid parameter passed to function.  There must be a semi-colon delimited "
                "sting passed");
    }
    EXPECT_THROW(WriteConfigValue(config, address, "TRUE"), EDatabaseError);
    // The journal records the engine calls. An empty one after both attempts shows that the
    // address is checked before the first GetSysConfig.
    EXPECT_TRUE(config.journal.empty());
  }
}

// The address is split at its first semicolon, and the rest is the field name as it stands:
// "\A\;B;C" gives path "\A\" and field "B;C". The semicolon is the only required part, so an empty
// path or an empty field name is still looked up.
TEST(ConfigValueCycle, ReadsTheFieldOfExactlyThatNameAfterTheFirstSemicolon) {
  FakeEngineConfiguration config;
  config.running = true;
  FillCompliant(config);
  // LOCAL is the beginning of LOCAL SHARE in the same record, so names must match over their whole
  // length for each address to reach its own value.
  config.Set(kInit, "LOCAL", "prefix");
  config.Set("\\A\\", "B;C", "after the first");
  config.Set("", "TOP", "empty path");
  config.Set(kInit, "", "empty field");
  struct Case {
    std::string address, expected;
  };
  const Case cases[] = {
      {"\\SYSTEM\\INIT\\;LOCAL SHARE", "TRUE"},
      {"\\SYSTEM\\INIT\\;LOCAL", "prefix"},
      {"\\SYSTEM\\INIT\\;SHAREDMEMSIZE", "2048"},
      {"\\DRIVERS\\PARADOX\\INIT\\;NET DIR", "C:\\"},
      {"\\A\\;B;C", "after the first"},
      {";TOP", "empty path"},
      {"\\SYSTEM\\INIT\\;", "empty field"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadConfigValue(config, c.address), c.expected) << c.address;
  }
}

// The lookup is exact in letter case and length, for the field as well as the path. A failed open
// is reported with the same text as a missing field, so a caller cannot tell the two apart from
// the message.
TEST(ConfigValueCycle, FieldNotHeldGivesTheAddressAndTheEngineText) {
  struct Case {
    std::string name, address;
    bool fail_open;
  };
  const Case cases[] = {
      {"other case", "\\SYSTEM\\INIT\\;local share", false},
      {"shorter name", "\\SYSTEM\\INIT\\;LOCAL SHAR", false},
      {"longer name", "\\SYSTEM\\INIT\\;LOCAL SHARED", false},
      {"path without its backslash", "\\SYSTEM\\INIT;LOCAL SHARE", false},
      {"unknown path", "\\DRIVERS\\MSSQL\\INIT\\;LANGDRIVER", false},
      {"file that cannot be opened", "\\SYSTEM\\INIT\\;LOCAL SHARE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngineConfiguration config;
    FillCompliant(config);
    // With this set the field does exist, yet the cycle must end in the same error because the
    // configuration could not be opened.
    config.fail_open = c.fail_open;
    try {
      ReadConfigValue(config, c.address);
      FAIL() << "found a field that is not there";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(Message(error), c.address + " entry was not found in configuration file");
    }
    try {
      WriteConfigValue(config, c.address, "x");
      FAIL() << "wrote a field that is not there";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(Message(error), c.address + " entry was not found in configuration file");
    }
    // The failure must leave nothing behind: no value changed, the handle closed, and the engine
    // that the cycle itself started stopped again.
    EXPECT_TRUE(config.Writes().empty());
    EXPECT_EQ(config.open_handles, 0);
    EXPECT_FALSE(config.running);
  }
}

// The first GetSysConfig tells whether an engine is running. If it is not, the cycle calls Init,
// asks again, and owes an Exit at the end. With an engine already running, both Init and Exit must
// be left out, since the engine belongs to someone else.
TEST(ConfigValueCycle, StartsTheEngineOnlyWhenNoneRunsAndLeavesItAsFound) {
  struct Case {
    bool running;
    bool write;
    Strings journal;
  };
  const std::string p = kInit;
  // A write is a read cycle with one step more: Open, Count, Read, then Write of the same record
  // before Close. The read cannot be dropped, because the record goes back as a whole and its
  // other fields must come from somewhere.
  const Case cases[] = {
      {false, false,
       {"GetSysConfig", "Init", "GetSysConfig", "Open", "Count " + p, "Read " + p, "Close", "Exit"}},
      {true, false, {"GetSysConfig", "Open", "Count " + p, "Read " + p, "Close"}},
      {false, true,
       {"GetSysConfig", "Init", "GetSysConfig", "Open", "Count " + p, "Read " + p, "Write " + p,
        "changed " + p + ";LOCAL SHARE=FALSE", "Close", "Exit"}},
      {true, true,
       {"GetSysConfig", "Open", "Count " + p, "Read " + p, "Write " + p,
        "changed " + p + ";LOCAL SHARE=FALSE", "Close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.running ? "running" : "stopped") + (c.write ? ", write" : ", read"));
    FakeEngineConfiguration config;
    FillCompliant(config);
    config.running = c.running;
    if (c.write) {
      WriteConfigValue(config, kLocalShareAddress, "FALSE");
    } else {
      EXPECT_EQ(ReadConfigValue(config, kLocalShareAddress), "TRUE");
    }
    // The whole journal is compared, so an extra, missing or reordered engine call fails the case
    // even when the value is right.
    EXPECT_EQ(config.journal, c.journal);
    EXPECT_EQ(config.running, c.running);
    EXPECT_EQ(config.open_handles, 0);
  }
}

TEST(ConfigValueCycle, WriteReplacesOneSlotWholeAndKeepsTheRestOfTheRecord) {
  FakeEngineConfiguration config;
  config.running = true;
  FillCompliant(config);
  // The stored value has five characters and the new one two. If only the new characters were
  // copied over the old ones, "ON" would come out as "ONLSE".
  config.Set(kInit, "LOCAL SHARE", "FALSE");
  // This copy is taken after the last change made by the test and holds every record, so the final
  // comparison also covers the Paradox path and the untouched fields.
  const auto before = config.records;

  WriteConfigValue(config, kLocalShareAddress, "ON");  // shorter than what it replaces
  WriteConfigValue(config, kMaxFileHandlesAddress, "");

  auto expected = before;
  // Slots count from 0 in the order used by FillCompliant: 1 is LOCAL SHARE and 2 is
  // MAXFILEHANDLES. The empty string is a legal new value and must really empty its slot.
  expected[kInit][1].second = "ON";
  expected[kInit][2].second = "";
  EXPECT_EQ(config.records, expected);
}

TEST(ConfigValueCycle, TheWalkGoesOnToTheEndOfTheRecord) {
  FakeEngineConfiguration config;
  config.running = true;
  // LANGDRIVER stands in slots 0 and 2 with different values, so stopping at the first match would
  // read "ascii" instead of "ANSI".
  config.records[kInit] = {{"LANGDRIVER", "ascii"}, {"LOCAL SHARE", "TRUE"}, {"LANGDRIVER", "ANSI"}};

  EXPECT_EQ(ReadConfigValue(config, kEngineLangDriverAddress), "ANSI");  // the last one counts

  // Forget the read cycle, so that the count below concerns the write cycle alone.
  config.journal.clear();
  WriteConfigValue(config, kEngineLangDriverAddress, "intl");
  const FakeEngineConfiguration::Record expected = {
      {"LANGDRIVER", "intl"}, {"LOCAL SHARE", "TRUE"}, {"LANGDRIVER", "intl"}};
  EXPECT_EQ(config.records[kInit], expected);
  // Each matching slot is written back on its own, so two fields of the same name make two Write
  // calls within one cycle.
  EXPECT_EQ(std::count(config.journal.begin(), config.journal.end(), std::string("Write ") + kInit),
            2);
}

// The exchange areas hold 78 fields of at most 127 characters; beyond that the engine would write
// past them, so the cycle refuses instead and still ends cleanly.
TEST(ConfigValueCycle, RecordsAndValuesBeyondTheAreasAreRefused) {
  // The two lengths stand on either side of the limit: 127 characters fit, 128 do not.
  const std::string long_value(128, 'x');
  const std::string longest_value(127, 'y');
  // Builds fields F0, F1 and so on, each holding its own number as text, so every name in the
  // record is different.
  auto record_of = [](int fields) {
    FakeEngineConfiguration::Record record;
    for (int i = 0; i < fields; ++i) record.emplace_back("F" + std::to_string(i), std::to_string(i));
    return record;
  };
  struct Case {
    std::string name;
    int fields;
    std::string stored;  // value of the last field
    bool read_ok;
  };
  const Case cases[] = {
      {"78 fields", 78, "last", true},
      {"79 fields", 79, "last", false},
      {"value of 127 characters", 3, longest_value, true},
      {"value of 128 characters", 3, long_value, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngineConfiguration config;
    config.records[kInit] = record_of(c.fields);
    // The last slot gets the value under test, and the address names that slot. With 78 fields
    // this is F77, so the walk has to reach the very end of a full record.
    config.records[kInit].back().second = c.stored;
    const std::string address = std::string(kInit) + ";F" + std::to_string(c.fields - 1);
    if (c.read_ok) {
      EXPECT_EQ(ReadConfigValue(config, address), c.stored);
      // The limit holds in both directions: a value of 127 characters can also be written, even
      // into the last slot of a full record.
      WriteConfigValue(config, address, longest_value);
      EXPECT_EQ(config.Get(kInit, "F" + std::to_string(c.fields - 1)), longest_value);
    } else {
      try {
        ReadConfigValue(config, address);
        FAIL() << "read past the exchange areas";
      } catch (const EDatabaseError& error) {
        // The refusal must be told apart from a missing field. The field is there, so the
        // not-found text would send the reader looking in the wrong place.
        EXPECT_EQ(Message(error).find("entry was not found"), std::string::npos) << Message(error);
      }
    }
    EXPECT_EQ(config.open_handles, 0);
    EXPECT_FALSE(config.running);
  }
}

TEST(ConfigValueCycle, AValueTooLongToStoreIsRefusedBeforeTheEngineIsTouched) {
  // The second value has only five characters but a null in the middle, which is why its length is
  // passed explicitly. Treated as a C string it would be stored as "in", so it is refused like the
  // one that is a character too long.
  for (const std::string& value : {std::string(128, 'x'), std::string("in\0tl", 5)}) {
    FakeEngineConfiguration config;
    FillCompliant(config);
    EXPECT_THROW(WriteConfigValue(config, kEngineLangDriverAddress, value), EDatabaseError);
    // Unlike a record that turns out to be too large, a bad new value is known before any engine
    // call, so neither Init nor Open may appear.
    EXPECT_TRUE(config.journal.empty());
    EXPECT_EQ(config.Get(kInit, "LANGDRIVER"), "intl");
  }
}

// A write that the engine turns down raises no error: the call returns normally, the cycle closes
// its handle, and the old value stays. Only reading the value again shows that nothing changed.
TEST(ConfigValueCycle, AWriteTheEngineRefusesGoesUnnoticed) {
  FakeEngineConfiguration config;
  FillCompliant(config);
  config.refuse_writes = true;
  EXPECT_NO_THROW(WriteConfigValue(config, kLocalShareAddress, "FALSE"));
  EXPECT_EQ(config.Get(kInit, "LOCAL SHARE"), "TRUE");
  EXPECT_EQ(config.open_handles, 0);
}

TEST(ConfigValueAsInteger, ReadsWholeNumbersAndRefusesTheRest) {
  struct Good {
    std::string text;
    int value;
  };
  // Both "$" and "0x" introduce hexadecimal, in either letter case: $C8 is 12 * 16 + 8 = 200. A
  // leading space or plus sign is accepted. The smallest int is written as -2147483647 - 1 because
  // the literal 2147483648 does not fit an int.
  const Good good[] = {{"200", 200},   {"48", 48},        {"-1", -1},       {"+5", 5},
                       {" 48", 48},    {"$C8", 200},      {"0x10", 16},     {"0XfF", 255},
                       {"0", 0},       {"2147483647", 2147483647},  {"-2147483648", -2147483647 - 1}};
  for (const auto& g : good) {
    EXPECT_EQ(ConfigValueAsInteger(kMaxFileHandlesAddress, g.text), g.value) << g.text;
  }
  // A trailing space is refused although a leading one is not. A prefix or sign without digits is
  // refused too, as are the first numbers past each end of the int range.
  for (const std::string bad : {"", "abc", "12x", "1 2", "48 ", "0x", "$", "-", "2147483648",
                                "-2147483649", "99999999999999999999", "0x1G", "1.5"}) {
    try {
      ConfigValueAsInteger(kMaxFileHandlesAddress, bad);
      // ADD_FAILURE notes the failure and lets the loop go on, so one run reports every text that
      // was wrongly accepted.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& error) {
      // The message must name the field and quote the rejected text. Only these two parts are
      // checked, so the wording around them may change.
      EXPECT_NE(Message(error).find("MAXFILEHANDLES"), std::string::npos);
      EXPECT_NE(Message(error).find("'" + bad + "'"), std::string::npos);
    }
  }
}

// ---- The adjustment

class AdjustEngineSettingsTest : public ::testing::Test {
 protected:
  static constexpr char kFolder[] = "D:\\Base\\";
  void SetUp() override {
    FillCompliant(config_);
    // The name is written here in lower case while the code opens VANTROPE.VER; the fake treats
    // them as one file. The handle is shared, so what a test sets through version_ is what the
    // adjustment reads.
    version_ = settings_.Data(std::string(kFolder) + "vantrope.ver");
  }
  // Prepares the stored value without adding to the file's list of writes, which therefore shows
  // only what the code under test wrote.
  void SetInit(const std::string& value) { version_->Set("Troubles", "InitBDESettings", value); }
  void Adjust() { AdjustEngineSettings(config_, settings_, kFolder); }

  FakeEngineConfiguration config_;
  FakeSettingsFiles settings_;
  std::shared_ptr<testing::FakeSettingsData> version_;
};

TEST_F(AdjustEngineSettingsTest, InitBDESettingsDecidesWhetherAnythingHappens) {
  struct Case {
    std::optional<std::string> stored;
    Strings version_writes;
    std::string afterwards;
    bool configuration_read;
  };
  // The stored text is read as a number. Only 1 starts the adjustment, and "0x1" counts as 1 while
  // its text is kept. A missing, empty, negative or unreadable value is replaced by 0 and nothing
  // is adjusted; 0 and 2 are left as they are, with no write.
  const Case cases[] = {
      {std::nullopt, {"Troubles/InitBDESettings=0"}, "0", false},
      {"", {"Troubles/InitBDESettings=0"}, "0", false},
      {"-1", {"Troubles/InitBDESettings=0"}, "0", false},
      {"not a number", {"Troubles/InitBDESettings=0"}, "0", false},
      {"0", {}, "0", false},
      {"2", {}, "2", false},
      {"1", {}, "1", true},
      {"0x1", {}, "0x1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    FakeEngineConfiguration config;
    FillCompliant(config);
    // One value that breaks a rule serves as the marker: it turns to TRUE exactly when the
    // adjustment ran.
    config.Set(kInit, "LOCAL SHARE", "FALSE");
    FakeSettingsFiles settings;
    auto version = settings.Data("d:\\base\\Vantrope.ver");
    if (c.stored) version->Set("Troubles", "InitBDESettings", *c.stored);

    AdjustEngineSettings(config, settings, kFolder);

    // The file is opened once, under the given folder followed by the upper-case name.
    EXPECT_EQ(settings.Opened(), Strings{"D:\\Base\\VANTROPE.VER"});
    EXPECT_EQ(version->writes, c.version_writes);
    EXPECT_EQ(version->Get("Troubles", "InitBDESettings"), c.afterwards);
    EXPECT_EQ(!config.journal.empty(), c.configuration_read);
    EXPECT_EQ(config.Get(kInit, "LOCAL SHARE"), c.configuration_read ? "TRUE" : "FALSE");
  }
}

TEST_F(AdjustEngineSettingsTest, EachRuleWritesOnlyWhenTheValueIsNotTheProductsOne) {
  struct Case {
    std::string path, field, stored;
    Strings writes;
  };
  const std::string i = kInit;
  const std::string p = kParadoxInit;
  // The rules compare in different ways. LOCAL SHARE is rewritten only when it is FALSE in any
  // letter case, so "NO" or an empty value stays. MAXFILEHANDLES is compared as a number and only
  // raised: $30 is 48 and becomes 200, while 2048 is kept. Both LANGDRIVER fields must be exactly
  // "intl", so even "INTL" is rewritten.
  const Case cases[] = {
      {i, "LOCAL SHARE", "FALSE", {i + ";LOCAL SHARE=TRUE"}},
      {i, "LOCAL SHARE", "false", {i + ";LOCAL SHARE=TRUE"}},
      {i, "LOCAL SHARE", "fAlSe", {i + ";LOCAL SHARE=TRUE"}},
      {i, "LOCAL SHARE", "TRUE", {}},
      {i, "LOCAL SHARE", "NO", {}},
      {i, "LOCAL SHARE", "", {}},
      {i, "MAXFILEHANDLES", "48", {i + ";MAXFILEHANDLES=200"}},
      {i, "MAXFILEHANDLES", "-1", {i + ";MAXFILEHANDLES=200"}},
      {i, "MAXFILEHANDLES", "199", {i + ";MAXFILEHANDLES=200"}},
      {i, "MAXFILEHANDLES", "$30", {i + ";MAXFILEHANDLES=200"}},
      {i, "MAXFILEHANDLES", "200", {}},
      {i, "MAXFILEHANDLES", "2048", {}},
      {i, "LANGDRIVER", "INTL", {i + ";LANGDRIVER=intl"}},
      {i, "LANGDRIVER", "Intl", {i + ";LANGDRIVER=intl"}},
      {i, "LANGDRIVER", "ascii", {i + ";LANGDRIVER=intl"}},
      {i, "LANGDRIVER", "", {i + ";LANGDRIVER=intl"}},
      {i, "LANGDRIVER", "intl", {}},
      {p, "LANGDRIVER", "INTL", {p + ";LANGDRIVER=intl"}},
      {p, "LANGDRIVER", "DBWINUS0", {p + ";LANGDRIVER=intl"}},
      {p, "LANGDRIVER", "intl", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + c.field + "=" + c.stored);
    FakeEngineConfiguration config;
    FillCompliant(config);
    // Only this field departs from a compliant configuration, so any write seen below comes from
    // the rule that governs it.
    config.Set(c.path, c.field, c.stored);
    SetInit("1");

    AdjustEngineSettings(config, settings_, kFolder);

    EXPECT_EQ(config.Writes(), c.writes);
    // The number of record writes must equal the number of changed values, so a satisfied rule may
    // not write its record back unchanged.
    EXPECT_EQ(config.RecordWrites(), static_cast<int>(c.writes.size()));
    EXPECT_EQ(version_->Get("Troubles", "InitBDESettings"), "1");
  }
}

TEST_F(AdjustEngineSettingsTest, AllFourRulesInTheirOrderEachACycleOfItsOwn) {
  config_.Set(kInit, "LOCAL SHARE", "False");
  config_.Set(kInit, "MAXFILEHANDLES", "48");
  config_.Set(kInit, "LANGDRIVER", "INTL");
  config_.Set(kParadoxInit, "LANGDRIVER", "ascii");
  SetInit("1");

  Adjust();

  const std::string i = kInit;
  const std::string p = kParadoxInit;
  EXPECT_EQ(config_.Writes(), (Strings{i + ";LOCAL SHARE=TRUE", i + ";MAXFILEHANDLES=200",
                                       i + ";LANGDRIVER=intl", p + ";LANGDRIVER=intl"}));
  const auto count = [&](const std::string& entry) {
    return std::count(config_.journal.begin(), config_.journal.end(), entry);
  };
  // Four rules, each with one cycle to read and one to write, make 4 * 2 = 8. The engine is
  // stopped between cycles, so Init and Exit also come to 8. Sharing one cycle between rules would
  // change these counts.
  EXPECT_EQ(count("Open"), 8);
  EXPECT_EQ(count("Close"), 8);
  EXPECT_EQ(count("Init"), 8);
  EXPECT_EQ(count("Exit"), 8);
  EXPECT_FALSE(config_.running);
}

TEST_F(AdjustEngineSettingsTest, ARunningEngineIsNeitherStartedNorStopped) {
  config_.running = true;
  config_.Set(kInit, "MAXFILEHANDLES", "48");
  SetInit("1");
  Adjust();
  EXPECT_EQ(std::count(config_.journal.begin(), config_.journal.end(), "Init"), 0);
  EXPECT_EQ(std::count(config_.journal.begin(), config_.journal.end(), "Exit"), 0);
  EXPECT_TRUE(config_.running);
  EXPECT_EQ(config_.Get(kInit, "MAXFILEHANDLES"), "200");
}

TEST_F(AdjustEngineSettingsTest, AMissingFieldStopsTheLaterRulesAndKeepsTheEarlierWrites) {
  struct Case {
    std::string path, field;
    std::string address;
    Strings writes;
  };
  const std::string i = kInit;
  const std::string p = kParadoxInit;
  // Each case expects the writes of the rules that come before the missing field, in rule order.
  // Earlier changes are not rolled back when a later rule fails.
  const Case cases[] = {
      {i, "LOCAL SHARE", kLocalShareAddress, {}},
      {i, "MAXFILEHANDLES", kMaxFileHandlesAddress, {i + ";LOCAL SHARE=TRUE"}},
      {i, "LANGDRIVER", kEngineLangDriverAddress,
       {i + ";LOCAL SHARE=TRUE", i + ";MAXFILEHANDLES=200"}},
      {p, "LANGDRIVER", kParadoxLangDriverAddress,
       {i + ";LOCAL SHARE=TRUE", i + ";MAXFILEHANDLES=200", i + ";LANGDRIVER=intl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FakeEngineConfiguration config;
    // All four values break their rule, so every rule that is reached leaves a write and the list
    // shows exactly how far the adjustment got.
    config.Set(kInit, "LOCAL SHARE", "FALSE");
    config.Set(kInit, "MAXFILEHANDLES", "48");
    config.Set(kInit, "LANGDRIVER", "ascii");
    config.Set(kParadoxInit, "LANGDRIVER", "ascii");
    auto& record = config.records[c.path];
    // Removes the field but leaves its path in place. For the Paradox path this empties the
    // record, which must give the same error as a record holding other fields.
    std::erase_if(record, [&](const auto& field) { return field.first == c.field; });
    SetInit("1");
    try {
      AdjustEngineSettings(config, settings_, kFolder);
      FAIL() << "a missing field went unnoticed";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(Message(error), c.address + " entry was not found in configuration file");
    }
    EXPECT_EQ(config.Writes(), c.writes);
    EXPECT_FALSE(config.running);
    EXPECT_EQ(config.open_handles, 0);
  }
}

TEST_F(AdjustEngineSettingsTest, AMaxFileHandlesThatIsNoNumberEndsTheAdjustment) {
  for (const std::string stored : {"many", "", "12x"}) {
    SCOPED_TRACE(stored);
    FakeEngineConfiguration config;
    FillCompliant(config);
    config.Set(kInit, "LOCAL SHARE", "FALSE");
    config.Set(kInit, "MAXFILEHANDLES", stored);
    // This value would be rewritten by the third rule. Its absence from the writes shows that the
    // conversion error in the second rule ended the adjustment.
    config.Set(kInit, "LANGDRIVER", "ascii");
    SetInit("1");
    EXPECT_THROW(AdjustEngineSettings(config, settings_, kFolder), EConvertError);
    EXPECT_EQ(config.Writes(), Strings{std::string(kInit) + ";LOCAL SHARE=TRUE"});
  }
}

TEST_F(AdjustEngineSettingsTest, AVersionFileThatCannotBeWrittenEndsTheAdjustment) {
  // InitBDESettings has not been set here, so the adjustment tries to store 0 and fails. The error
  // reaches the caller before any engine call.
  version_->fail_writes = true;
  EXPECT_THROW(Adjust(), EStoreError);
  EXPECT_TRUE(config_.journal.empty());
}

}  // namespace
}  // namespace classement
