// The connection's set-up inside a plan (--plan): the real engine over the planning file system
// and settings files. The set-up goes as far as in a real run (aliases known, the configuration
// adjusted as the engine reads it back, Db1 filled), and not one byte of the machine changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "connection/BDEProcs.h"
#include "connection/ConnectionProfile.h"
#include "engine/Engine.h"
#include "engine/config/ConfigDocument.h"
#include "platform/Platform.h"
#include "platform/planning/PlanningFileSystem.h"
#include "platform/planning/PlanningStores.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

namespace fs = std::filesystem;

// The two folders end in a backslash because file names are appended to them directly. On disk
// they correspond to drive_c/Quorvane and drive_d/Base below the test's prefix.
constexpr char kProgram[] = "C:\\Quorvane\\";
constexpr char kDatabase[] = "D:\\Base\\";
constexpr char kConfigFile[] = "C:\\ProgramData\\Classement\\engine.cfg";

// A set keeps each kind of action once, so the cases compare which kinds were planned, not how
// many or in what order.
class ActionLog final : public PlanLog {
 public:
  void Planned(const PlannedChange& change) override { actions.insert(change.action); }
  std::set<std::string> actions;
};

// Maps each relative path to the file's bytes, or to "/" for a folder, so an added, removed or
// altered entry makes two snapshots differ. Binary mode keeps line endings exact; times and
// attributes are not compared.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    tree[relative] = entry.is_directory() ? "/" : std::string(std::istreambuf_iterator<char>(in), {});
  }
  return tree;
}

TEST(PlannedSetUp, NeitherKindOfDatabaseChangesAByteOfTheMachine) {
  struct Case {
    const char* what;
    std::string version_file;
    bool configuration_on_disk;
    std::string alias;  // registered by the set-up
    std::set<std::string> actions;
    int init_after;  // InitBDESettings as the plan reads it afterwards
  };
  // Only the second case expects "write-setting": its InitBDESettings is missing and reads 0
  // afterwards, while the first case's 1 stays 1. The SQL Server case's -1 is not compared, as
  // that check runs for Paradox only.
  const Case cases[] = {
      {"Paradox, settings to bring in line, a folder to make",
       "[DBKERNEL]\r\nDBType=1\r\nAppServerPath=Serveur\\Pieces\r\n[Troubles]\r\nInitBDESettings=1\r\n", true,
       kParadoxAliasName, {"delete", "write-file", "create-folder"}, 1},
      {"Paradox, the setting missing and no configuration yet", "[DBKERNEL]\r\nDBType=1\r\n", false,
       kParadoxAliasName, {"delete", "write-file", "create-folder", "write-setting"}, 0},
      {"SQL Server", "[DBKERNEL]\r\nDBType=0\r\nDatabaseName=Quorvane\r\nServerName=SRV\\SQL\r\n", true,
       kSqlAliasName, {"delete", "write-file"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempPrefix prefix;
    prefix.MakeFolder("drive_c/Quorvane");
    prefix.Write("drive_d/Base/VANTROPE.VER", c.version_file);
    // Leftover lock files give the set-up something to delete, which is why every case expects
    // "delete".
    for (const char* stale : {"drive_c/Quorvane/PDOXUSRS.LCK", "drive_d/Base/PARADOX.LCK", "drive_c/PDOXUSRS.NET"}) {
      prefix.Write(stale, "stale");
    }
    if (c.configuration_on_disk) {
      prefix.Write("drive_c/ProgramData/Classement/engine.cfg", db::ConfigDocument::Defaults().Serialize());
    }
    // Must come after the last prefix.Write and before the engine exists, or the test's own files
    // would show up as changes.
    const auto before = Snapshot(prefix.root());

    const auto real_files = NewFileSystem(prefix.root());
    const auto real_settings = NewSettingsFiles(prefix.root());
    ActionLog log;
    // Engine, settings and profile all work through these wrappers; handing one of them real_files
    // or real_settings would bypass the plan and its log.
    PlanningFileSystem files(*real_files, log);
    PlanningSettingsFiles settings(*real_settings, log);
    const auto engine = db::NewEngine(files, db::EngineSettings{prefix.Windows(kConfigFile), prefix.Windows(kProgram)});
    const auto db1 = engine->NewDatabase();
    ConnectionProfile profile{{files, settings, engine->DefaultSession(), engine->Configuration(),
                               prefix.Windows(kProgram), "secret"}};
    const auto version_file = settings.Open(prefix.Windows(kDatabase) + "VANTROPE.VER");
    // ASSERT leaves the whole test on failure, so the remaining cases do not run; the EXPECT
    // checks below let them continue.
    ASSERT_TRUE(profile.BuildConnectionProfile(*version_file, prefix.Windows(kDatabase), *db1));

    // As far as a real set-up goes, seen through the plan.
    EXPECT_EQ(db1->DatabaseName(), c.alias);
    EXPECT_TRUE(engine->DefaultSession().IsAlias(c.alias));
    // The plan must report the lock file gone although the final snapshot still has to contain it.
    EXPECT_FALSE(files.FileExists(prefix.Windows(kProgram) + kUsersLockFile));
    if (profile.Kind() == StorageKind::kParadox) {
      // The expected value hangs on configuration_on_disk, which in the Paradox cases goes
      // together with InitBDESettings=1. A new case that separates the two needs an expected value
      // of its own.
      EXPECT_EQ(ReadConfigValue(engine->Configuration(), kLocalShareAddress), c.configuration_on_disk ? "TRUE" : "FALSE");
      // Opened afresh through the plan, so a planned write has to be visible to later readers; the
      // fallback -1 tells a missing key from a stored 0.
      EXPECT_EQ(settings.Open(prefix.Windows(kDatabase) + "VANTROPE.VER")->ReadInteger("Troubles", "InitBDESettings", -1),
                c.init_after);
    }
    EXPECT_EQ(log.actions, c.actions);
    // And nothing of it on the machine.
    EXPECT_EQ(Snapshot(prefix.root()), before);
  }
}

}  // namespace
}  // namespace classement
