// The connection set-up on the real disk of an emulated machine: the files the engine leaves
// behind, the product's table files and the AppServerPath folder, checked on disk afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Fakes.h"
#include "tests/support/TempPrefix.h"
#include "TableFileCases.h"
#include "connection/ConnectionProfile.h"
#include "connection/ProfileFiles.h"
#include "platform/Platform.h"
#include "platform/testing/FaultyFileSystem.h"

namespace classement {
namespace {

using testing::FsOperation;
using Strings = std::vector<std::string>;

constexpr char kProgram[] = "C:\\Quorvane\\";
constexpr char kDatabase[] = "D:\\Base\\";

struct RealWorkstation {
  testing::TempPrefix prefix;
  std::unique_ptr<FileSystem> disk = NewFileSystem(prefix.root());
  testing::FaultyFileSystem files{*disk};
  testing::FakeSettingsFiles settings;
  testing::FakeSession session;
  testing::FakeEngineConfiguration config;
  testing::FakeDatabase db1;
  std::shared_ptr<testing::FakeSettingsData> version =
      settings.Data(prefix.Windows(kDatabase) + "VANTROPE.VER");
  ConnectionProfile profile{{files, settings, session, config, prefix.Windows(kProgram), "pw"}};

  RealWorkstation() {
    prefix.MakeFolder("drive_c/Quorvane");
    prefix.MakeFolder("drive_d/Base");
    session.private_dir = prefix.Windows(kProgram);
  }
  bool Build() {
    const auto version_file = settings.Open(prefix.Windows(kDatabase) + "VANTROPE.VER");
    return profile.BuildConnectionProfile(*version_file, prefix.Windows(kDatabase), db1);
  }
};

TEST(RealDisk, HasParadoxTables) {
  for (const auto& c : testing::TableFileCases()) {
    SCOPED_TRACE(c.name);
    testing::TempPrefix prefix;
    prefix.MakeFolder("drive_d/Base");
    for (const auto& name : c.present) prefix.Write("drive_d/Base/" + name, "table");
    const auto disk = NewFileSystem(prefix.root());
    EXPECT_EQ(HasParadoxTables(*disk, prefix.Windows(kDatabase)), c.expected);
  }
}

TEST(RealDisk, ATableNameThatIsAFolderDoesNotCount) {
  testing::TempPrefix prefix;
  for (const std::string name : {"metatable.db", "metafield.db", "tablelink.db", "patients.db"}) {
    prefix.Write("drive_d/Base/" + name, "table");
  }
  prefix.MakeFolder("drive_d/Base/medecins.db");
  const auto disk = NewFileSystem(prefix.root());
  EXPECT_FALSE(HasParadoxTables(*disk, prefix.Windows(kDatabase)));
}

// The lock files lie on disk under names in other letters; the program folder's PARADOX.LCK is held
// by another program. Each kind removes its own and passes over the held one.
TEST(RealDisk, LockFilesGoneAfterwardsAndAHeldOnePassedOver) {
  Strings on_disk = {"drive_c/Quorvane/pdoxusrs.lck", "drive_c/Quorvane/Paradox.lck",
                           "drive_c/Quorvane/pdoxusrs.net", "drive_d/Base/PDOXUSRS.LCK",
                           "drive_d/Base/paradox.LCK",      "drive_d/Base/PDOXUSRS.NET",
                           "drive_c/PDOXUSRS.LCK",          "drive_c/PARADOX.LCK",
                           "drive_c/pdoxusrs.net"};
  struct Case {
    std::string db_type;
    Strings remaining;
  };
  Case cases[] = {
      {"1",
       {"drive_c/Quorvane/Paradox.lck", "drive_c/Quorvane/pdoxusrs.net", "drive_d/Base/PDOXUSRS.NET",
        "drive_c/PDOXUSRS.LCK", "drive_c/PARADOX.LCK", "drive_c/pdoxusrs.net"}},
      {"0",
       {"drive_c/Quorvane/Paradox.lck", "drive_d/Base/PDOXUSRS.LCK", "drive_d/Base/paradox.LCK",
        "drive_d/Base/PDOXUSRS.NET"}},
  };
#ifdef _WIN32
  // A SQL Server set-up clears the lock files of the system folder, the real "C:\\" on Windows,
  // which is no test's to fill: there the lock files lie in the scratch place's folders only.
  const auto at_the_root = [](const std::string& file) {
    return file.starts_with("drive_c/") && file.find('/', 8) == std::string::npos;
  };
  std::erase_if(on_disk, at_the_root);
  for (auto& c : cases) std::erase_if(c.remaining, at_the_root);
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE("DBType " + c.db_type);
    RealWorkstation w;
    for (const auto& file : on_disk) w.prefix.Write(file, "lock");
    w.files.FailOn(FsOperation::kDeleteFile, w.prefix.Windows("C:\\Quorvane\\PARADOX.LCK"), ErrorCode::kAccessDenied,
                   "Le processus ne peut pas accéder au fichier car il est utilisé");
    w.version->Set("DBKERNEL", "DBType", c.db_type);
    w.version->Set("DBKERNEL", "Alias", "Cabinet");

    EXPECT_TRUE(w.Build());

    Strings remaining;
    for (const auto& file : on_disk) {
      if (w.prefix.Exists(file)) remaining.push_back(file);
    }
    EXPECT_EQ(remaining, c.remaining);
  }
}

TEST(RealDisk, AppServerPathFolderCreatedOrPassedOver) {
  {
    RealWorkstation w;
    w.version->Set("DBKERNEL", "DBType", "1");
    w.version->Set("DBKERNEL", "AppServerPath", "AppServer\\Data");
    EXPECT_TRUE(w.Build());
    EXPECT_TRUE(w.prefix.IsFolder("drive_d/Base/AppServer/Data"));
  }
  {
    RealWorkstation w;  // a file bears the name: the folder cannot be made, the set-up goes on
    w.prefix.Write("drive_d/Base/AppServer", "not a folder");
    w.version->Set("DBKERNEL", "DBType", "1");
    w.version->Set("DBKERNEL", "AppServerPath", "AppServer\\Data");
    EXPECT_TRUE(w.Build());
    EXPECT_EQ(w.prefix.Read("drive_d/Base/AppServer"), "not a folder");
    EXPECT_EQ(w.db1.Params(), Strings{w.prefix.Windows("PATH=D:\\Base\\")});
  }
  {
    RealWorkstation w;  // a value that climbs out of the database folder creates nothing
    w.version->Set("DBKERNEL", "DBType", "1");
    w.version->Set("DBKERNEL", "AppServerPath", "..\\Ailleurs");
    EXPECT_TRUE(w.Build());
    EXPECT_FALSE(w.prefix.Exists("drive_d/Ailleurs"));
    EXPECT_FALSE(w.prefix.Exists("drive_d/Base/Ailleurs"));
  }
}

}  // namespace
}  // namespace classement
