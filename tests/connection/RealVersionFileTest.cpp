// The set-up over the platform's own settings files and disk: the version file as Windows programs
// write it, read and written through the connection layer, and checked byte for byte afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DbTypeCases.h"
#include "Fakes.h"
#include "tests/support/TempPrefix.h"
#include "connection/BDEProcs.h"
#include "connection/ConnectionProfile.h"
#include "platform/Errors.h"
#include "platform/Platform.h"

namespace classement {
namespace {

using Strings = std::vector<std::string>;

// Checks how the connection set-up reads and writes the version file, with the platform's disk and
// settings files but a fake session, engine configuration and database. Each test puts exact bytes
// in VANTROPE.VER, runs Build on a PlatformWorkstation, then compares the file's bytes or what the
// fakes recorded. The workstation fills the fakes before the first Build, so a test has only the
// folder's content to prepare.
constexpr char kProgram[] = "C:\\Quorvane\\";
constexpr char kDatabase[] = "D:\\Base\\";
constexpr char kVersionFile[] = "drive_d/Base/VANTROPE.VER";

struct PlatformWorkstation {
  testing::TempPrefix prefix;
  std::unique_ptr<FileSystem> files = NewFileSystem(prefix.root());
  std::unique_ptr<SettingsFiles> settings = NewSettingsFiles(prefix.root());
  testing::FakeSession session;
  testing::FakeEngineConfiguration config;
  testing::FakeDatabase db1;
  ConnectionProfile profile{{*files, *settings, session, config, prefix.Windows(kProgram), "pw"}};

  PlatformWorkstation() {
    prefix.MakeFolder("drive_c/Quorvane");
    prefix.MakeFolder("drive_d/Base");
    session.private_dir = prefix.Windows(kProgram);
    // FALSE and 48 are values that the adjustment replaces, so it has work to do when the key is
    // 1. All four entries are present because a missing one can end the set-up with an exception.
    config.Set("\\SYSTEM\\INIT\\", "LOCAL SHARE", "FALSE");
    config.Set("\\SYSTEM\\INIT\\", "MAXFILEHANDLES", "48");
    config.Set("\\SYSTEM\\INIT\\", "LANGDRIVER", "intl");
    config.Set("\\DRIVERS\\PARADOX\\INIT\\", "LANGDRIVER", "intl");
  }
  // As the folder selection does: the file of the folder, opened as a settings file.
  bool Build() {
    const auto version_file = settings->Open(prefix.Windows(kDatabase) + "VANTROPE.VER");
    return profile.BuildConnectionProfile(*version_file, prefix.Windows(kDatabase), db1);
  }
};

// Only the kind that the profile settles on is compared. Build's result is dropped, since a case
// may pick a kind without giving all that a full set-up needs.
TEST(PlatformVersionFile, DBTypeAsTheSettingsFileReadsIt) {
  for (const auto& c : testing::DbTypeCases()) {
    SCOPED_TRACE(c.name);
    PlatformWorkstation w;
    for (const auto& name : c.tables) w.prefix.Write("drive_d/Base/" + name, "table");
    // Some cases run a first set-up with another DBType on the same profile, so that the kind left
    // over from it can play its part in the second.
    if (c.earlier) {
      w.prefix.Write(kVersionFile, "[DBKERNEL]\r\nDBType=" + *c.earlier + "\r\n");
      static_cast<void>(w.Build());
    }
    // Without a DBType the file still has its DBKERNEL section, so the case is a missing key and
    // not a missing file.
    w.prefix.Write(kVersionFile, c.db_type ? "[DBKERNEL]\r\nDBType=" + *c.db_type + "\r\n"
                                           : std::string("[DBKERNEL]\r\nAlias=Cabinet\r\n"));
    static_cast<void>(w.Build());
    EXPECT_EQ(w.profile.Kind(), c.expected);
  }
}

// Windows-1252 text with CRLF endings, as the product writes it; "é" is the single byte 0xE9.
const std::string kAnsiHead =
    "; Fichier de version Quorvane - dossier m\xE9" "dical\r\n"
    "[DBKERNEL]\r\n"
    "DBType=1\r\n"
    "AppServerPath=Serveur d'applications\r\n"
    "Alias=Cabinet\r\n";

// The one change allowed is the value -1 becoming 0. The keys around it, their order and the
// single bytes 0xE9 and 0xE8 must come back as they were, and a key already at 0 or 1 leaves the
// file identical.
TEST(PlatformVersionFile, TheOneWriteKeepsTheFileAsWindowsWroteIt) {
  struct Case {
    std::string name;
    std::string troubles;  // the Troubles section as found, possibly none
    std::string expected_troubles;
  };
  const Case cases[] = {
      {"key at -1 in the middle of its section",
       "[Troubles]\r\nLogLevel=2\r\nInitBDESettings=-1\r\nRepair=Th\xE9r\xE8se\r\n",
       "[Troubles]\r\nLogLevel=2\r\nInitBDESettings=0\r\nRepair=Th\xE9r\xE8se\r\n"},
      {"key at 0 stays", "[Troubles]\r\nInitBDESettings=0\r\n",
       "[Troubles]\r\nInitBDESettings=0\r\n"},
      {"key at 1 stays", "[Troubles]\r\nInitBDESettings=1\r\n",
       "[Troubles]\r\nInitBDESettings=1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformWorkstation w;
    w.prefix.Write(kVersionFile, kAnsiHead + c.troubles);
    ASSERT_TRUE(w.Build());
    EXPECT_EQ(w.prefix.Read(kVersionFile), kAnsiHead + c.expected_troubles);
    EXPECT_EQ(w.db1.AliasName(), "Cabinet");
    // The folder comes from AppServerPath, taken relative to the database folder with its space
    // and apostrophe kept.
    EXPECT_TRUE(w.prefix.IsFolder("drive_d/Base/Serveur d'applications"));
  }
}

TEST(PlatformVersionFile, AMissingTroublesSectionIsAddedInTheFilesOwnForm) {
  PlatformWorkstation w;
  w.prefix.Write(kVersionFile, kAnsiHead);
  ASSERT_TRUE(w.Build());

  const std::string after = w.prefix.Read(kVersionFile);
  EXPECT_EQ(after.substr(0, kAnsiHead.size()), kAnsiHead);  // nothing before it changed
  EXPECT_EQ(after.find("\xC3\xA9"), std::string::npos);      // not turned into UTF-8
  // Looks at every line end, old and new: a line feed must have a carriage return just before it.
  // The test on i comes first so that a line feed at position 0 does not read before the start.
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == '\n') {
      EXPECT_TRUE(i > 0 && after[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  // Opened in small letters although the file was written in capitals: the name has to be found
  // whatever its case, also on a disk that tells the two apart.
  const auto reread = w.settings->Open(w.prefix.Windows(kDatabase) + "vantrope.ver");
  // The default of 99 differs from the expected 0, so a key that was never written cannot pass.
  EXPECT_EQ(reread->ReadInteger("Troubles", "InitBDESettings", 99), 0);
  EXPECT_EQ(reread->ReadString("DBKERNEL", "Alias", ""), "Cabinet");
  EXPECT_TRUE(w.config.journal.empty());  // the configuration was not even read
}

// The content has no Troubles section, which a Paradox set-up would have added, so equal bytes
// show that this path skips that step.
TEST(PlatformVersionFile, ASqlServerSetUpNeverWritesTheFile) {
  PlatformWorkstation w;
  const std::string content =
      "[DBKERNEL]\r\nDBType=0\r\nDatabaseName=Quorvane\r\nServerName=SRV\r\nBlobSize=$40\r\n";
  w.prefix.Write(kVersionFile, content);
  ASSERT_TRUE(w.Build());
  EXPECT_EQ(w.prefix.Read(kVersionFile), content);
  // The dollar sign marks a hexadecimal number: $40 is 4 * 16 = 64. The cache size is not in the
  // file, so the next check sees its default.
  EXPECT_EQ(w.db1.Params()[2], "BLOB SIZE=64");
  EXPECT_EQ(w.db1.Params()[3], "BLOBS TO CACHE=10000");
}

TEST(PlatformVersionFile, AVersionFileThatCannotBeWrittenFailsTheSetUp) {
  PlatformWorkstation w;
  // A folder where the file should be: the key cannot be written.
  w.prefix.MakeFolder(kVersionFile);
  // With no DBType to be read, the five table files are what makes this a Paradox set-up, the kind
  // that writes the key.
  w.prefix.Write("drive_d/Base/metatable.db", "");
  for (const std::string name : {"metafield.db", "tablelink.db", "patients.db", "medecins.db"}) {
    w.prefix.Write("drive_d/Base/" + name, "");
  }
  EXPECT_THROW(w.Build(), Failure);
  // The kind is settled before the failing write and stays set after the exception, whereas the
  // alias would come later and is never added.
  EXPECT_EQ(w.profile.Kind(), StorageKind::kParadox);
  EXPECT_TRUE(w.session.added.empty());
}

}  // namespace
}  // namespace classement
