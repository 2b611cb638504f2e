// The set-up against our own database engine: its real configuration file, its alias store and its
// session, over the platform's disk and settings files. Every check reads what is on disk after.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempPrefix.h"
#include "connection/BDEProcs.h"
#include "connection/ConnectionProfile.h"
#include "engine/Engine.h"
#include "engine/config/ConfigDocument.h"
#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/WindowsPath.h"

namespace classement {
namespace {

using Strings = std::vector<std::string>;

// Runs the connection set-up against a working database engine on a throw-away folder tree and
// judges it by what is on disk afterwards. EngineWorkstation ties one disk, one settings store and
// one engine to a ConnectionProfile. A test writes the configuration and version files, calls
// Build, then parses the configuration file again instead of asking the engine. One test leaves
// Build out and calls the single-value read and write directly. Engine state lasts as long as the
// workstation, so each case makes its own.
constexpr char kProgram[] = "C:\\Quorvane\\";
constexpr char kDatabase[] = "D:\\Base\\";
constexpr char kConfigFile[] = "C:\\ProgramData\\Classement\\engine.cfg";
// The same file as kConfigFile, seen from the prefix root: the engine opens it by the Windows
// path, the tests by this one. The two have to change together, or the tests would prepare and
// read a file that the engine does not use.
constexpr char kConfigNative[] = "drive_c/ProgramData/Classement/engine.cfg";
constexpr char kVersionNative[] = "drive_d/Base/VANTROPE.VER";
constexpr char kInit[] = "\\SYSTEM\\INIT\\";
constexpr char kParadoxInit[] = "\\DRIVERS\\PARADOX\\INIT\\";
// The SQL Server test searches the whole configuration file for this text, so it must be something
// that no other entry could contain.
constexpr char kPassword[] = "Pw-4-tests";

// Members are built in the order written and destroyed in reverse: the engine takes the disk, and
// the profile takes the disk, the settings, and the engine's session and configuration. Moving one
// above what it uses would hand over something not yet built. The prefix stays first so that its
// folder outlives everything that works in it.
struct EngineWorkstation {
  testing::TempPrefix prefix;
  std::unique_ptr<FileSystem> files = NewFileSystem(prefix.root());
  std::unique_ptr<SettingsFiles> settings = NewSettingsFiles(prefix.root());
  std::unique_ptr<db::Engine> engine =
      db::NewEngine(*files, db::EngineSettings{prefix.Windows(kConfigFile), prefix.Windows("C:\\Program Files\\Classement\\")});
  std::unique_ptr<db::Database> db1 = engine->NewDatabase();
  ConnectionProfile profile{{*files, *settings, engine->DefaultSession(), engine->Configuration(),
                             prefix.Windows(kProgram), kPassword}};

  EngineWorkstation() {
    prefix.MakeFolder("drive_c/Quorvane");
    prefix.MakeFolder("drive_d/Base");
    // With these five names in the folder, a version file without DBType leads to a Paradox
    // set-up. The SQL Server test has them too and still gets its own alias, because its file says
    // DBType=0.
    for (const std::string name :
         {"metatable.db", "metafield.db", "tablelink.db", "patients.db", "medecins.db"}) {
      prefix.Write("drive_d/Base/" + name, "");
    }
  }
  // A configuration file on disk: the engine's defaults with some values changed.
  void WriteConfiguration(const std::vector<std::pair<std::string, std::string>>& init_values,
                          const std::optional<std::string>& paradox_langdriver) {
    auto document = db::ConfigDocument::Defaults();
    for (const auto& [field, value] : init_values) document.SetValue(kInit, field, value);
    // Works on a copy of the record's fields and puts it back whole. LANGDRIVER is taken out first
    // and added again only when a value is given, so nullopt leaves a Paradox record without that
    // field.
    auto fields = document.Find(kParadoxInit)->fields;
    std::erase_if(fields, [](const db::ConfigField& f) { return f.name == "LANGDRIVER"; });
    if (paradox_langdriver) fields.push_back({"LANGDRIVER", *paradox_langdriver});
    document.Replace(kParadoxInit, fields);
    prefix.Write(kConfigNative, document.Serialize());
  }
  // Parses the bytes on disk afresh at each call, so a value that the engine only holds in memory
  // does not pass for a stored one.
  db::ConfigDocument ConfigurationOnDisk() const {
    return db::ConfigDocument::Parse(prefix.Read(kConfigNative), kConfigNative);
  }
  // Uses GetSysConfig as a probe: its text is dropped and only the return code counts. Any code
  // other than kNotInitialized is taken as running.
  bool EngineRunning() {
    std::string ignored;
    return engine->Configuration().GetSysConfig(ignored) != db::EngineConfiguration::kNotInitialized;
  }
  // Opens the version file at the moment of the call, so a test has to write it beforehand.
  bool Build() {
    const auto version_file = settings->Open(prefix.Windows(kDatabase) + "VANTROPE.VER");
    return profile.BuildConnectionProfile(*version_file, prefix.Windows(kDatabase), *db1);
  }
};

// The cases show how each value is compared. LOCAL SHARE ignores case, since "true" stays as it is
// while "false" becomes "TRUE". LANGDRIVER does not, since "INTL" is rewritten as "intl".
// MAXFILEHANDLES goes from -1 up to 200, but 2048 is not brought down.
TEST(RealEngine, AParadoxSetUpBringsTheConfigurationFileToTheProductsValues) {
  struct Case {
    std::string name;
    std::optional<std::vector<std::pair<std::string, std::string>>> init;  // nullopt: no file yet
    std::string local_share, max_file_handles, langdriver;  // afterwards
  };
  const Case cases[] = {
      {"a fresh engine", std::nullopt, "TRUE", "200", "intl"},
      {"false in small letters, too few handles",
       std::vector<std::pair<std::string, std::string>>{{"LOCAL SHARE", "false"},
                                                        {"MAXFILEHANDLES", "-1"},
                                                        {"LANGDRIVER", "INTL"}},
       "TRUE", "200", "intl"},
      {"values already right or left alone",
       std::vector<std::pair<std::string, std::string>>{{"LOCAL SHARE", "true"},
                                                        {"MAXFILEHANDLES", "2048"},
                                                        {"LANGDRIVER", "intl"}},
       "true", "2048", "intl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineWorkstation w;
    // The driver's own LANGDRIVER starts as "ascii", so the "intl" expected below can only come
    // from the set-up. Without a file, the set-up itself must bring one about, or the later parse
    // has nothing to read.
    if (c.init) w.WriteConfiguration(*c.init, "ascii");
    // DBKERNEL is left empty on purpose: the alias name expected below is the one used when the
    // file gives none. The 1 asks for the adjustment of the configuration.
    const std::string version = "[DBKERNEL]\r\n[Troubles]\r\nInitBDESettings=1\r\n";
    w.prefix.Write(kVersionNative, version);

    ASSERT_TRUE(w.Build());

    const auto document = w.ConfigurationOnDisk();
    EXPECT_EQ(document.Value(kInit, "LOCAL SHARE"), c.local_share);
    EXPECT_EQ(document.Value(kInit, "MAXFILEHANDLES"), c.max_file_handles);
    EXPECT_EQ(document.Value(kInit, "LANGDRIVER"), c.langdriver);
    EXPECT_EQ(document.Value(kParadoxInit, "LANGDRIVER"), "intl");
    EXPECT_EQ(document.Value(kInit, "MINBUFSIZE"), "128");  // a neighbour, untouched
    EXPECT_EQ(w.prefix.Read(kVersionNative), version);     // the key stays at 1
    EXPECT_TRUE(w.engine->DefaultSession().IsAlias("Quorvane_Paradox"));
    EXPECT_EQ(w.db1->DatabaseName(), "Quorvane_Paradox");
    EXPECT_EQ(w.db1->Params(), Strings{w.prefix.Windows("PATH=D:\\Base\\")});
  }
}

// 48 handles and "ascii" are both values that the adjustment would change, so finding them again
// proves that it did not run.
TEST(RealEngine, WithoutTheKeyTheConfigurationIsLeftAloneAndTheKeyWritten) {
  EngineWorkstation w;
  w.WriteConfiguration({{"MAXFILEHANDLES", "48"}}, "ascii");
  w.prefix.Write(kVersionNative, "[DBKERNEL]\r\nAlias=\r\n");
  ASSERT_TRUE(w.Build());
  const auto document = w.ConfigurationOnDisk();
  EXPECT_EQ(document.Value(kInit, "MAXFILEHANDLES"), "48");
  EXPECT_EQ(document.Value(kParadoxInit, "LANGDRIVER"), "ascii");
  const std::string version = w.prefix.Read(kVersionNative);
  // Only the two ends of the file are fixed, which leaves open how the new section is set apart
  // from the old text.
  EXPECT_TRUE(version.starts_with("[DBKERNEL]\r\nAlias=\r\n")) << version;
  EXPECT_TRUE(version.ends_with("[Troubles]\r\nInitBDESettings=0\r\n")) << version;
}

// The three INIT values are written before the Paradox driver's LANGDRIVER is looked up, and each
// write reaches the disk by itself. When the last lookup fails, nothing is rolled back.
TEST(RealEngine, AMissingFieldStopsTheAdjustmentWithTheEarlierWritesOnDisk) {
  EngineWorkstation w;
  w.WriteConfiguration({{"LOCAL SHARE", "FALSE"}, {"MAXFILEHANDLES", "48"}, {"LANGDRIVER", "x"}},
                       std::nullopt);
  w.prefix.Write(kVersionNative, "[Troubles]\r\nInitBDESettings=1\r\n");
  try {
    w.Build();
    // Reached only when Build returns without throwing; FAIL then leaves the test, so the checks
    // after the catch run only for the expected exception.
    FAIL() << "the set-up went on without the Paradox driver's LANGDRIVER";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(),
                 "\\DRIVERS\\PARADOX\\INIT\\;LANGDRIVER entry was not found in configuration file");
  }
  const auto document = w.ConfigurationOnDisk();
  EXPECT_EQ(document.Value(kInit, "LOCAL SHARE"), "TRUE");
  EXPECT_EQ(document.Value(kInit, "MAXFILEHANDLES"), "200");
  EXPECT_EQ(document.Value(kInit, "LANGDRIVER"), "intl");
  // The adjustment comes before the alias and the database parameters, so its exception leaves
  // both untouched.
  EXPECT_FALSE(w.engine->DefaultSession().IsAlias("Quorvane_Paradox"));
  EXPECT_TRUE(w.db1->Params().empty());
}

// Reading or writing one value must work on a stopped engine and leave it stopped, and must not
// shut down an engine that somebody else started. The state is probed after each of the two calls,
// so a fault shows at the call that caused it.
TEST(RealEngine, EachCycleLeavesTheEngineAsItFoundIt) {
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "engine running" : "engine stopped");
    EngineWorkstation w;
    w.WriteConfiguration({{"LOCAL SHARE", "FALSE"}}, "ascii");
    if (started) {
      ASSERT_EQ(w.engine->Configuration().Init(), db::EngineConfiguration::kOk);
    }
    EXPECT_EQ(ReadConfigValue(w.engine->Configuration(), kLocalShareAddress), "FALSE");
    EXPECT_EQ(w.EngineRunning(), started);
    WriteConfigValue(w.engine->Configuration(), kLocalShareAddress, "TRUE");
    EXPECT_EQ(w.EngineRunning(), started);
    EXPECT_EQ(w.ConfigurationOnDisk().Value(kInit, "LOCAL SHARE"), "TRUE");
  }
}

// The password goes to the database object's parameters for the login, while the alias that the
// engine keeps on disk must not hold it.
TEST(RealEngine, TheSqlServerAliasIsStoredWithoutThePassword) {
  EngineWorkstation w;
  w.prefix.Write(kVersionNative,
                 "[DBKERNEL]\r\nDBType=0\r\nDatabaseName=Quorvane\r\nServerName=SRV\\SQL\r\n");
  ASSERT_TRUE(w.Build());

  EXPECT_TRUE(w.engine->DefaultSession().IsAlias("Quorvane_SQL"));
  const std::string on_disk = w.prefix.Read(kConfigNative);
  // Searches the raw text, so the password would be found under any field name; the PASSWORD count
  // further down checks the field itself.
  EXPECT_EQ(on_disk.find(kPassword), std::string::npos);
  // The alias's parameters as the engine stored them, whatever records it keeps them in.
  std::map<std::string, std::string> stored;
  const auto document = w.ConfigurationOnDisk();
  for (const auto& record : document.Records()) {
    // The path is put in capitals to match whatever case the engine stored. Fields of all matching
    // records go into one map, where a later record replaces an earlier field of the same name.
    if (AsciiUpperCase(record.path).find("QUORVANE_SQL") == std::string::npos) continue;
    for (const auto& field : record.fields) stored[field.name] = field.value;
  }
  const std::map<std::string, std::string> expected = {
      {"USER NAME", "sa"}, {"BLOB SIZE", "300"}, {"BLOBS TO CACHE", "10000"},
      {"LANGDRIVER", "BLLT1FR0"}};
  // A field that was not stored makes operator[] insert an empty string, which then fails the
  // comparison. PASSWORD is not among the expected names, so this loop cannot disturb the count
  // below.
  for (const auto& [name, value] : expected) EXPECT_EQ(stored[name], value) << name;
  EXPECT_EQ(stored.count("PASSWORD"), 0u);
  EXPECT_EQ(w.db1->Params()[1], std::string("PASSWORD=") + kPassword);
  EXPECT_EQ(w.engine->DefaultSession().PrivateDir(), w.prefix.Windows(kProgram));
  // Unlike the Paradox set-up without the key, this one adds no Troubles section: the file stays
  // the same byte for byte.
  EXPECT_EQ(w.prefix.Read(kVersionNative),
            "[DBKERNEL]\r\nDBType=0\r\nDatabaseName=Quorvane\r\nServerName=SRV\\SQL\r\n");
}

}  // namespace
}  // namespace classement
