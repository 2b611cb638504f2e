// Preparing Db1: the storage kind, the lock files, the aliases and the parameter lines.
#include "connection/ConnectionProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "DbTypeCases.h"
#include "TableFileCases.h"
#include "connection/ProfileFiles.h"
#include "platform/Errors.h"

namespace classement {
namespace {

using testing::FakeDatabase;
using testing::FakeEngineConfiguration;
using testing::FakeFileSystem;
using testing::FakeSession;
using testing::FakeSettingsData;
using testing::FakeSettingsFiles;
using Strings = std::vector<std::string>;

// The program and database folders are on different drives, so a path in a result shows at once
// which folder it was built from.
constexpr char kProgram[] = "C:\\Quorvane\\";
constexpr char kDatabase[] = "D:\\Base\\";
constexpr char kPassword[] = "s3cret-Pw";
const Strings kTableFiles = {"metatable.db", "metafield.db", "tablelink.db", "patients.db",
                             "medecins.db"};
// Three file names in each of three places: the program folder, the database folder and the root
// of C:. Neither storage kind removes all nine, so the rest prove that a set-up leaves alone what
// is not its own.
const Strings kLockFiles = {
    "C:\\Quorvane\\PDOXUSRS.LCK", "C:\\Quorvane\\PARADOX.LCK", "C:\\Quorvane\\PDOXUSRS.NET",
    "D:\\Base\\PDOXUSRS.LCK",     "D:\\Base\\PARADOX.LCK",     "D:\\Base\\PDOXUSRS.NET",
    "C:\\PDOXUSRS.LCK",           "C:\\PARADOX.LCK",           "C:\\PDOXUSRS.NET"};

// One workstation: its disk, the product's version file, the engine and Db1.
struct Workstation {
  FakeFileSystem files;
  FakeSettingsFiles settings;
  FakeSession session;
  FakeEngineConfiguration config;
  FakeDatabase db1;
  // Members are initialised in the order of their declaration, so settings must stand above this
  // line. The handle gives the tests direct access to the data that Build later opens.
  std::shared_ptr<FakeSettingsData> version = settings.Data(std::string(kDatabase) + "VANTROPE.VER");
  // The profile is built from the members above and has to stay below them.
  ConnectionProfile profile{{files, settings, session, config, kProgram, kPassword}};

  // The starting state needs no correction: the four engine values satisfy the adjustment rules
  // and the private folder is already the program folder. A test that wants a correction has to
  // spoil one of them first.
  Workstation() {
    config.Set("\\SYSTEM\\INIT\\", "LOCAL SHARE", "TRUE");
    config.Set("\\SYSTEM\\INIT\\", "MAXFILEHANDLES", "200");
    config.Set("\\SYSTEM\\INIT\\", "LANGDRIVER", "intl");
    config.Set("\\DRIVERS\\PARADOX\\INIT\\", "LANGDRIVER", "intl");
    session.private_dir = kProgram;
  }
  void Kernel(const std::string& key, const std::string& value) {
    version->Set("DBKERNEL", key, value);
  }
  void AddTables(const Strings& names) {
    for (const auto& name : names) files.AddFile(kDatabase + name);
  }
  // The version file is always opened from the database folder, whatever folder is passed on. A
  // test can thus vary the spelling of the folder and keep the same settings.
  bool Build(const std::string& folder = kDatabase) {
    const auto version_file = settings.Open(std::string(kDatabase) + "VANTROPE.VER");
    return profile.BuildConnectionProfile(*version_file, folder, db1);
  }
};

// ---- Paradox table files

TEST(HasParadoxTables, AllFiveFilesWhateverTheirCase) {
  for (const auto& c : testing::TableFileCases()) {
    SCOPED_TRACE(c.name);
    FakeFileSystem files;
    for (const auto& name : c.present) files.AddFile(kDatabase + name);
    EXPECT_EQ(HasParadoxTables(files, kDatabase), c.expected);
  }
}

TEST(HasParadoxTables, LooksInItsOrderAndStopsAtTheFirstMissing) {
  FakeFileSystem files;
  files.AddFile("D:\\Base\\metatable.db");
  // The second file is left out and the third is there. The search must end at metafield.db, so
  // tablelink.db never appears among the names looked up.
  files.AddFile("D:\\Base\\tablelink.db");
  EXPECT_FALSE(HasParadoxTables(files, kDatabase));
  EXPECT_EQ(files.Looked(), (Strings{"D:\\Base\\metatable.db", "D:\\Base\\metafield.db"}));
}

TEST(DeleteFileIfExists, DeletesWhatIsThereAndPassesOverTheRest) {
  FakeFileSystem files;
  files.AddFile("C:\\a.lck");
  files.AddFile("C:\\locked.lck");
  files.DenyDelete("C:\\locked.lck");

  DeleteFileIfExists(files, "C:\\A.LCK");
  DeleteFileIfExists(files, "C:\\locked.lck");
  DeleteFileIfExists(files, "C:\\absent.lck");

  EXPECT_FALSE(files.Has("C:\\a.lck"));
  EXPECT_TRUE(files.Has("C:\\locked.lck"));
  // The list holds attempts, not successes, spelled as the caller gave them. The locked file is
  // therefore in it although it is still on the disk.
  EXPECT_EQ(files.Deleted(), (Strings{"C:\\A.LCK", "C:\\locked.lck"}));  // absent: not tried

  // An exception from the file system is swallowed just like a plain refusal. The locked file
  // still exists, so the delete really is tried here.
  files.ThrowOnDelete(true);
  EXPECT_NO_THROW(DeleteFileIfExists(files, "C:\\locked.lck"));
}

// ---- Storage kind

TEST(StorageKind, DecidedByDBTypeOrByTheFolder) {
  for (const auto& c : testing::DbTypeCases()) {
    SCOPED_TRACE(c.name);
    Workstation w;
    w.AddTables(c.tables);
    // A profile that has not been set up yet already reports SQL Server.
    EXPECT_EQ(w.profile.Kind(), StorageKind::kSqlServer);  // before any set-up
    // Some cases run a first set-up to leave a kind behind, then remove its settings, so that the
    // second one shows whether the earlier kind matters.
    if (c.earlier) {
      w.Kernel("DBType", *c.earlier);
      // The result is dropped on purpose: a SQL Server set-up without server or alias returns
      // false, and only the kind is of interest.
      static_cast<void>(w.Build());
    }
    w.version->values.clear();
    if (c.db_type) w.Kernel("DBType", *c.db_type);
    static_cast<void>(w.Build());
    EXPECT_EQ(w.profile.Kind(), c.expected);
  }
}

TEST(StorageKind, AnExplicitKindDoesNotLookAtTheFolder) {
  // Even 7 counts as an explicit choice, so the table files are not searched for it either.
  for (const std::string db_type : {"0", "1", "7"}) {
    Workstation w;
    w.Kernel("DBType", db_type);
    static_cast<void>(w.Build());
    const auto& looked = w.files.Looked();
    // A set-up may look for other files too, lock files for instance, so only names ending in .db
    // count as a search for tables.
    EXPECT_TRUE(std::none_of(looked.begin(), looked.end(),
                             [](const std::string& p) { return p.ends_with(".db"); }))
        << db_type;
  }
}

// ---- Paradox

TEST(ParadoxProfile, AliasNameDatabaseNameAndParameters) {
  struct Case {
    std::string name;
    std::optional<std::string> alias;
    bool alias_known;
    std::string folder_given;
    std::string alias_name, database_name;
    Strings params;
    bool standard_alias_added;
  };
  // A non-empty Alias is used for both names and needs no parameters. Otherwise the alias name is
  // empty, the standard name is used and the folder goes into PATH. A folder given as "D:\Base"
  // gets its backslash, so PATH is the same as in the other cases.
  const Case cases[] = {
      {"Alias present", "Cabinet", false, kDatabase, "Cabinet", "Cabinet", {}, false},
      {"Alias empty counts as missing", "", false, kDatabase, "", "Quorvane_Paradox",
       {"PATH=D:\\Base\\"}, true},
      {"Alias missing, engine knows none", std::nullopt, false, kDatabase, "", "Quorvane_Paradox",
       {"PATH=D:\\Base\\"}, true},
      {"Alias missing, engine knows it", std::nullopt, true, kDatabase, "", "Quorvane_Paradox",
       {"PATH=D:\\Base\\"}, false},
      {"folder without its backslash", std::nullopt, false, "D:\\Base", "", "Quorvane_Paradox",
       {"PATH=D:\\Base\\"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation w;
    w.Kernel("DBType", "1");
    if (c.alias) w.Kernel("Alias", *c.alias);
    // The known name is in capitals while the product's own is in mixed case. It must still be
    // recognised, or the alias would be added a second time.
    if (c.alias_known) w.session.known.insert("QUORVANE_PARADOX");
    // A line left from an earlier connection. It must be gone afterwards, even in the case that
    // expects no parameters at all.
    w.db1.AddParam("PATH=C:\\Earlier\\");

    EXPECT_TRUE(w.Build(c.folder_given));

    EXPECT_EQ(w.db1.AliasName(), c.alias_name);
    EXPECT_EQ(w.db1.DatabaseName(), c.database_name);
    EXPECT_EQ(w.db1.Params(), c.params);
    if (c.standard_alias_added) {
      ASSERT_EQ(w.session.added.size(), 1u);
      EXPECT_EQ(w.session.added[0].name, "Quorvane_Paradox");
      // The alias itself carries no folder. The folder is given to the connection through its PATH
      // line.
      EXPECT_EQ(w.session.added[0].path, "");
      EXPECT_EQ(w.session.added[0].driver, "Paradox");
    } else {
      EXPECT_TRUE(w.session.added.empty());
    }
    EXPECT_TRUE(w.session.private_dir_sets.empty());  // the session folders are SQL Server's
    EXPECT_TRUE(w.session.net_file_dir_sets.empty());
  }
}

TEST(ParadoxProfile, AppServerPathFolderIsCreatedAndAFailureIgnored) {
  struct Case {
    std::optional<std::string> value;
    bool fail;
    Strings forced;
  };
  // The value is appended to the database folder, so "AppServer" becomes "D:\Base\AppServer", and
  // a trailing backslash is passed on unchanged. An empty value counts as missing, and no folder
  // is requested.
  const Case cases[] = {
      {"AppServer", false, {"D:\\Base\\AppServer"}},
      {"Serveur\\Donnees\\", false, {"D:\\Base\\Serveur\\Donnees\\"}},
      {"AppServer", true, {"D:\\Base\\AppServer"}},
      {"", false, {}},
      {std::nullopt, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(missing)"));
    Workstation w;
    w.Kernel("DBType", "1");
    if (c.value) w.Kernel("AppServerPath", *c.value);
    w.files.FailForceFolders(c.fail);
    // A folder that cannot be created does not fail the set-up: the result is true in all the
    // cases.
    EXPECT_TRUE(w.Build());
    EXPECT_EQ(w.files.Forced(), c.forced);
    if (!c.forced.empty()) {
      EXPECT_EQ(w.files.HasFolder(c.forced[0]), !c.fail);
    }
  }
}

TEST(ParadoxProfile, TheAdjusterRunsForTheDatabaseFolderBeforeAnyAlias) {
  {
    Workstation w;  // no Troubles section: the key is written, the configuration left alone
    w.Kernel("DBType", "1");
    EXPECT_TRUE(w.Build());
    EXPECT_EQ(w.version->Get("Troubles", "InitBDESettings"), "0");
    EXPECT_TRUE(w.config.journal.empty());
  }
  {
    Workstation w;
    w.Kernel("DBType", "1");
    w.version->Set("Troubles", "InitBDESettings", "1");
    w.config.Set("\\SYSTEM\\INIT\\", "LOCAL SHARE", "FALSE");
    EXPECT_TRUE(w.Build());
    EXPECT_EQ(w.config.Get("\\SYSTEM\\INIT\\", "LOCAL SHARE"), "TRUE");
    // With the key already at 1 the adjustment changes only the engine configuration and does not
    // write the version file.
    EXPECT_EQ(w.version->writes, Strings{});
  }
}

TEST(ParadoxProfile, AnErrorEndsTheSetUpAndKeepsWhatWasDone) {
  struct Case {
    std::string name;
    bool config_missing_field;
    bool version_unwritable;
    bool alias_store_fails;
  };
  // Each case breaks a different step, and what remains afterwards shows the order: lock files,
  // parameter list, adjustment, AppServerPath folder, alias.
  const Case cases[] = {
      {"adjuster", true, false, false},
      {"version file", false, true, false},
      {"alias store", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation w;
    for (const auto& lock : kLockFiles) w.files.AddFile(lock);
    w.Kernel("DBType", "1");
    w.Kernel("AppServerPath", "AppServer");
    w.db1.AddParam("PATH=C:\\Earlier\\");
    if (c.config_missing_field) {
      w.version->Set("Troubles", "InitBDESettings", "1");
      // Without this record the last rule fails. LOCAL SHARE, set to FALSE below, is corrected by
      // the first rule before that and must keep its new value.
      w.config.records.erase("\\DRIVERS\\PARADOX\\INIT\\");
      w.config.Set("\\SYSTEM\\INIT\\", "LOCAL SHARE", "FALSE");
    }
    // No Troubles key exists in this case, so the adjustment has to store 0 and runs into the
    // refused write.
    w.version->fail_writes = c.version_unwritable;
    w.session.fail_add_alias = c.alias_store_fails;

    EXPECT_THROW(w.Build(), Failure);

    EXPECT_FALSE(w.files.Has("D:\\Base\\PARADOX.LCK"));  // lock files already gone
    EXPECT_TRUE(w.db1.Params().empty());
    if (c.config_missing_field) {
      EXPECT_EQ(w.config.Get("\\SYSTEM\\INIT\\", "LOCAL SHARE"), "TRUE");
    }
    // The folder is created after the adjustment and before the alias is added, so it exists only
    // when the alias step was the one to fail.
    EXPECT_EQ(w.files.HasFolder("D:\\Base\\AppServer"), c.alias_store_fails);
  }
}

// ---- SQL Server

struct SqlCase {
  std::string name;
  // An empty optional leaves the key out of the file, which is not the same input as a key with an
  // empty value.
  std::optional<std::string> database_name, server_name, alias, blob_size, blobs_to_cache;
  bool alias_known;
  bool result;
  std::string alias_name, db_name;
  Strings params;
  Strings alias_lines;  // of the alias added; empty when none is added
};

// The lines stored with the alias are fewer than the connection's parameters: database, server and
// password are not among them.
const Strings kDefaultAliasLines = {"USER NAME=sa", "BLOB SIZE=300", "BLOBS TO CACHE=10000",
                                    "LANGDRIVER=BLLT1FR0"};
// The expected parameters in their exact order, since the lists are compared as a whole. The two
// arguments are the texts after conversion, so a stored "0x10" is expected as "16".
Strings ServerParams(const std::string& blob, const std::string& cache) {
  return {"USER NAME=sa",         std::string("PASSWORD=") + kPassword,
          "BLOB SIZE=" + blob,    "BLOBS TO CACHE=" + cache,
          "DATABASE NAME=Quorvane", "SERVER NAME=SRV\\SQL2019",
          "LANGDRIVER=BLLT1FR0"};
}

TEST(SqlServerProfile, ServerAndDatabaseOrElseAnAlias) {
  const auto none = std::nullopt;
  // Server and database together win over an Alias. If either is missing or empty, the Alias is
  // used alone, without parameters. With no usable Alias the set-up returns false. Blob settings
  // that are not numbers fall back to 300 and 10000 and do not fail the set-up.
  const SqlCase cases[] = {
      {"server and database", "Quorvane", "SRV\\SQL2019", none, none, none, false, true, "",
       "Quorvane_SQL", ServerParams("300", "10000"), kDefaultAliasLines},
      {"server, database and an Alias not used", "Quorvane", "SRV\\SQL2019", "Cabinet", none, none,
       false, true, "", "Quorvane_SQL", ServerParams("300", "10000"), kDefaultAliasLines},
      {"blob settings given", "Quorvane", "SRV\\SQL2019", none, "64", "0x10", false, true, "",
       "Quorvane_SQL", ServerParams("64", "16"),
       {"USER NAME=sa", "BLOB SIZE=64", "BLOBS TO CACHE=16", "LANGDRIVER=BLLT1FR0"}},
      {"blob settings not numbers", "Quorvane", "SRV\\SQL2019", none, "big", "", false, true, "",
       "Quorvane_SQL", ServerParams("300", "10000"), kDefaultAliasLines},
      {"alias already known", "Quorvane", "SRV\\SQL2019", none, none, none, true, true, "",
       "Quorvane_SQL", ServerParams("300", "10000"), {}},
      {"server missing, Alias present", "Quorvane", none, "Cabinet", none, none, false, true,
       "Cabinet", "Cabinet", {}, {}},
      {"database missing, Alias present", none, "SRV\\SQL2019", "Cabinet", none, none, false, true,
       "Cabinet", "Cabinet", {}, {}},
      {"server empty, Alias empty", "Quorvane", "", "", none, none, false, false, "", "", {}, {}},
      {"everything missing", none, none, none, none, none, false, false, "", "", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation w;
    w.Kernel("DBType", "0");
    const auto set = [&](const char* key, const std::optional<std::string>& value) {
      if (value) w.Kernel(key, *value);
    };
    set("DatabaseName", c.database_name);
    set("ServerName", c.server_name);
    set("Alias", c.alias);
    set("BlobSize", c.blob_size);
    set("BlobsToCache", c.blobs_to_cache);
    // A known alias is not added again, but the connection still gets its full parameter list.
    if (c.alias_known) w.session.known.insert("QUORVANE_SQL");
    w.db1.AddParam("PATH=C:\\Earlier\\");

    EXPECT_EQ(w.Build(), c.result);

    EXPECT_EQ(w.db1.AliasName(), c.alias_name);
    EXPECT_EQ(w.db1.DatabaseName(), c.db_name);
    EXPECT_EQ(w.db1.Params(), c.params);
    if (c.alias_lines.empty()) {
      EXPECT_TRUE(w.session.added.empty());
    } else {
      ASSERT_EQ(w.session.added.size(), 1u);
      EXPECT_EQ(w.session.added[0].name, "Quorvane_SQL");
      EXPECT_EQ(w.session.added[0].driver, "MSSQL");
      EXPECT_EQ(w.session.added[0].lines, c.alias_lines);
    }
    EXPECT_TRUE(w.version->writes.empty());  // a SQL Server set-up never writes the file
    EXPECT_TRUE(w.config.journal.empty());   // nor touches the engine configuration
  }
}

TEST(SqlServerProfile, ThePasswordGoesOnlyIntoTheConnection) {
  Workstation w;
  w.Kernel("DBType", "0");
  w.Kernel("DatabaseName", "Quorvane");
  w.Kernel("ServerName", "SRV");
  ASSERT_TRUE(w.Build());
  ASSERT_EQ(w.session.added.size(), 1u);
  // Neither the key nor the value may appear, so a password stored under another key would also be
  // found.
  for (const auto& line : w.session.added[0].lines) {
    EXPECT_EQ(line.find("PASSWORD"), std::string::npos) << line;
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }
  // Exactly one line: the connection needs the password, and a repeated one would mean that the
  // list was filled twice.
  EXPECT_EQ(std::count(w.db1.Params().begin(), w.db1.Params().end(),
                       std::string("PASSWORD=") + kPassword),
            1);
}

TEST(SqlServerProfile, SessionFolders) {
  struct Case {
    std::string name;
    std::string private_dir;
    bool fail_private, fail_net;
    Strings private_sets;
  };
  // The current private folder is compared without regard to letter case, but a missing backslash
  // makes it differ, so it is set again. Nothing is set when it already matches.
  const Case cases[] = {
      {"already the program folder", kProgram, false, false, {}},
      {"the program folder in other letters", "c:\\QUORVANE\\", false, false, {}},
      {"another folder", "C:\\Temp\\", false, false, {kProgram}},
      {"the program folder without its backslash", "C:\\Quorvane", false, false, {kProgram}},
      {"setting fails", "C:\\Temp\\", true, false, {kProgram}},
      {"network folder fails", kProgram, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation w;
    w.Kernel("DBType", "0");
    // An alias alone is enough for a successful set-up and needs no alias to be added, so only the
    // folder steps differ between the cases.
    w.Kernel("Alias", "Cabinet");
    w.session.private_dir = c.private_dir;
    w.session.fail_private_dir = c.fail_private;
    w.session.fail_net_file_dir = c.fail_net;
    // A folder that the session refuses does not end the set-up. The network folder is still set
    // after the private one has failed, and the result stays true.
    EXPECT_TRUE(w.Build());
    EXPECT_EQ(w.session.private_dir_sets, c.private_sets);
    EXPECT_EQ(w.session.net_file_dir_sets, Strings{"C:\\"});
  }
}

TEST(SqlServerProfile, AFailedAliasAdditionEndsTheSetUp) {
  Workstation w;
  w.Kernel("DBType", "0");
  w.Kernel("DatabaseName", "Quorvane");
  w.Kernel("ServerName", "SRV");
  w.session.fail_add_alias = true;
  EXPECT_THROW(w.Build(), EDatabaseError);
  // The parameters are filled only after the alias has been added, so a failure there leaves the
  // list empty. The session folders come earlier and have already been set.
  EXPECT_TRUE(w.db1.Params().empty());
  EXPECT_EQ(w.session.net_file_dir_sets, Strings{"C:\\"});
}

// ---- Lock files and set-ups in a row

TEST(LockFiles, EachKindRemovesItsOwnInItsOrder) {
  struct Case {
    std::string db_type;
    Strings attempted;
  };
  // Paradox removes the two .LCK files from the program and database folders and leaves every .NET
  // file. SQL Server removes all three names from the program folder and the root of C:, and
  // leaves the database folder alone.
  const Case cases[] = {
      {"1",
       {"C:\\Quorvane\\PDOXUSRS.LCK", "C:\\Quorvane\\PARADOX.LCK", "D:\\Base\\PDOXUSRS.LCK",
        "D:\\Base\\PARADOX.LCK"}},
      {"0",
       {"C:\\Quorvane\\PDOXUSRS.LCK", "C:\\Quorvane\\PARADOX.LCK", "C:\\Quorvane\\PDOXUSRS.NET",
        "C:\\PDOXUSRS.LCK", "C:\\PARADOX.LCK", "C:\\PDOXUSRS.NET"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db_type);
    Workstation w;
    for (const auto& lock : kLockFiles) w.files.AddFile(lock);
    // The refused file is second in both lists, so the entries after it prove that the removal
    // carries on.
    w.files.DenyDelete("C:\\Quorvane\\PARADOX.LCK");  // held by another program
    w.Kernel("DBType", c.db_type);
    // Without an alias the SQL Server case would return false, because no server is named.
    w.Kernel("Alias", "Cabinet");

    EXPECT_TRUE(w.Build());

    EXPECT_EQ(w.files.Deleted(), c.attempted);
    for (const auto& lock : kLockFiles) {
      const bool attempted =
          std::find(c.attempted.begin(), c.attempted.end(), lock) != c.attempted.end();
      // A lock file remains either because this kind does not touch it or because its deletion was
      // refused.
      const bool stays = !attempted || lock == "C:\\Quorvane\\PARADOX.LCK";
      EXPECT_EQ(w.files.Has(lock), stays) << lock;
    }
  }
}

TEST(SetUpsInARow, NothingButTheKindCarriesOver) {
  // One profile and one connection serve all three set-ups below, so anything kept from an earlier
  // folder would show in a later one.
  Workstation w;
  w.Kernel("DBType", "1");
  w.Kernel("Alias", "Cabinet");
  ASSERT_TRUE(w.Build());
  ASSERT_EQ(w.db1.AliasName(), "Cabinet");

  // The next folder names a server: the earlier folder's alias must not steer this connection.
  w.version->values.clear();
  w.Kernel("DBType", "0");
  w.Kernel("DatabaseName", "Quorvane");
  w.Kernel("ServerName", "SRV");
  ASSERT_TRUE(w.Build());
  EXPECT_EQ(w.db1.AliasName(), "");
  EXPECT_EQ(w.db1.DatabaseName(), "Quorvane_SQL");

  // A failed set-up leaves an empty parameter list behind.
  w.version->values.clear();
  // DBType alone names neither server nor alias. The names and parameters of the successful set-up
  // before it must not be reused to make this one succeed.
  w.Kernel("DBType", "0");
  EXPECT_FALSE(w.Build());
  EXPECT_TRUE(w.db1.Params().empty());
  EXPECT_EQ(w.db1.AliasName(), "");
}

}  // namespace
}  // namespace classement
