// The folders a walk proved are crossed later without looking again: whatever another program does
// to a folder of the path between two calls, no operation may go to the wrong place.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LinuxFileSystem.h"
#include "tests/platform/WatchingModes.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

using platform_linux::LinuxFileSystem;
namespace fs = std::filesystem;

constexpr char kLetters[] = "drive_c/Base/Letters";

struct ChangeCase {
  const char* what;
  // What the other program does, with the prefix's native root.
  std::function<void(const std::string& root)> change;
  ErrorCode expected;      // of the move of Letters\b.doc into Letters\Dupont\b.doc
  const char* lands_in;    // where b.doc lies afterwards (relative to the prefix)
  bool folder_exists;      // FolderExists(C:\Base\Letters\Dupont) afterwards
};

void Rename(const std::string& root, const std::string& from, const std::string& to) {
  ASSERT_EQ(rename((root + "/" + from).c_str(), (root + "/" + to).c_str()), 0) << from;
}
void MakeFolder(const std::string& root, const std::string& relative) {
  fs::create_directories(root + "/" + relative);
}
void WriteFile(const std::string& root, const std::string& relative, const std::string& content) {
  fs::create_directories(fs::path(root + "/" + relative).parent_path());
  std::ofstream(root + "/" + relative, std::ios::binary) << content;
}

class KnownFolders : public ::testing::TestWithParam<platform_linux::FolderWatching> {
 protected:
  void SetUp() override {
    prefix_.Write(std::string(kLetters) + "/a.doc", "letter a");
    prefix_.Write(std::string(kLetters) + "/b.doc", "letter b");
    prefix_.MakeFolder(std::string(kLetters) + "/Dupont");
    fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), GetParam());
    // Others' changes are followed at once outside a burst of moves (ShareModeTest has the bursts).
    fs_->SetBusyGap(std::chrono::milliseconds(0));
    // Every level walked and proven once, as the run does for each letter.
    ASSERT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\Dupont)"));
    ASSERT_TRUE(fs_->MoveFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\Dupont\a.doc)").ok());
    ASSERT_TRUE(fs_->FileExists(R"(C:\Base\Letters\Dupont\a.doc)"));
    ASSERT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\b.doc)"));
  }

  testing::TempPrefix prefix_;
  std::unique_ptr<LinuxFileSystem> fs_;
};

TEST_P(KnownFolders, AFolderChangedByAnotherProgramIsNeverCrossedAsItWas) {
  SKIP_ON_A_SHARE();
  const std::vector<ChangeCase> cases = {
      {"nothing changed", [](const std::string&) {}, ErrorCode::kOk,
       "drive_c/Base/Letters/Dupont/b.doc", true},
      {"patient folder renamed away, a new empty one made",
       [](const std::string& root) {
         Rename(root, "drive_c/Base/Letters/Dupont", "drive_c/Base/Letters/Dupont-old");
         MakeFolder(root, "drive_c/Base/Letters/Dupont");
       },
       ErrorCode::kOk, "drive_c/Base/Letters/Dupont/b.doc", true},
      {"patient folder renamed away, a new one made in another case",
       [](const std::string& root) {
         Rename(root, "drive_c/Base/Letters/Dupont", "drive_c/Base/Letters/Dupont-old");
         MakeFolder(root, "drive_c/Base/Letters/DUPONT");
       },
       ErrorCode::kOk, "drive_c/Base/Letters/DUPONT/b.doc", true},
      {"patient folder renamed away, none in its place",
       [](const std::string& root) {
         Rename(root, "drive_c/Base/Letters/Dupont", "drive_c/Base/Letters/Dupont-old");
       },
       ErrorCode::kNotFound, "drive_c/Base/Letters/b.doc", false},
      {"patient folder removed and a file put under its name",
       [](const std::string& root) {
         fs::remove_all(root + "/drive_c/Base/Letters/Dupont");
         WriteFile(root, "drive_c/Base/Letters/dupont", "not a folder");
       },
       ErrorCode::kNotFound, "drive_c/Base/Letters/b.doc", false},
      {"a second patient folder in another case makes the name ambiguous",
       [](const std::string& root) { MakeFolder(root, "drive_c/Base/Letters/dupont"); },
       ErrorCode::kAmbiguous, "drive_c/Base/Letters/b.doc", true},
      {"letters folder swapped for another tree",
       [](const std::string& root) {
         Rename(root, "drive_c/Base/Letters", "drive_c/Base/Letters-old");
         MakeFolder(root, "drive_c/Base/letters/dupont");
         WriteFile(root, "drive_c/Base/letters/B.DOC", "other b");
       },
       ErrorCode::kOk, "drive_c/Base/letters/dupont/b.doc", true},
      {"an upper folder renamed away and rebuilt",
       [](const std::string& root) {
         Rename(root, "drive_c/Base", "drive_c/Base-old");
         MakeFolder(root, "drive_c/BASE/Letters/Dupont");
         WriteFile(root, "drive_c/BASE/Letters/b.doc", "other b");
       },
       ErrorCode::kOk, "drive_c/BASE/Letters/Dupont/b.doc", true},
      {"an upper folder renamed away, nothing in its place",
       [](const std::string& root) { Rename(root, "drive_c/Base", "drive_c/Base-old"); },
       ErrorCode::kNotFound, "drive_c/Base-old/Letters/b.doc", false},
      {"patient folder replaced by a link to a folder elsewhere",
       [](const std::string& root) {
         Rename(root, "drive_c/Base/Letters/Dupont", "drive_c/Base/Dupont-moved");
         ASSERT_EQ(symlink((root + "/drive_c/Base/Dupont-moved").c_str(),
                           (root + "/drive_c/Base/Letters/Dupont").c_str()),
                   0);
       },
       ErrorCode::kOk, "drive_c/Base/Dupont-moved/b.doc", true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempPrefix prefix;
    const std::string letters = std::string(kLetters);
    prefix.Write(letters + "/a.doc", "letter a");
    prefix.Write(letters + "/b.doc", "letter b");
    prefix.MakeFolder(letters + "/Dupont");
    LinuxFileSystem files(prefix.root(), GetParam());
    files.SetBusyGap(std::chrono::milliseconds(0));
    ASSERT_TRUE(files.FolderExists(R"(C:\Base\Letters\Dupont)"));
    ASSERT_TRUE(files.MoveFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\Dupont\a.doc)").ok());
    ASSERT_FALSE(files.FileExists(R"(C:\Base\Letters\Dupont\b.doc)"));

    c.change(prefix.root());

    EXPECT_EQ(files.FolderExists(R"(C:\Base\Letters\Dupont)"), c.folder_exists);
    const Status moved = files.MoveFile(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\Dupont\b.doc)");
    EXPECT_EQ(moved.code(), c.expected) << moved.description();
    EXPECT_TRUE(prefix.Exists(c.lands_in)) << c.lands_in;
    // Nothing went into the folder that was there before the change.
    if (prefix.Exists("drive_c/Base/Letters/Dupont-old")) {
      EXPECT_FALSE(prefix.Exists("drive_c/Base/Letters/Dupont-old/b.doc"));
    }
    if (prefix.Exists("drive_c/Base/Letters-old")) {
      EXPECT_FALSE(prefix.Exists("drive_c/Base/Letters-old/Dupont/b.doc"));
      EXPECT_TRUE(prefix.Exists("drive_c/Base/Letters-old/b.doc"));
    }
    if (prefix.Exists("drive_c/Base-old")) {
      EXPECT_FALSE(prefix.Exists("drive_c/Base-old/Letters/Dupont/b.doc"));
    }
    // And the answers after the operation agree with the disk as it now is.
    EXPECT_EQ(files.FileExists(R"(C:\Base\Letters\Dupont\b.doc)"), c.expected == ErrorCode::kOk);
  }
}

// The same holds for changes made between two questions, with no operation in between: the answer
// follows the disk at once, in both directions.
TEST_P(KnownFolders, ExistenceAnswersFollowFoldersChangedByOthers) {
  SKIP_ON_A_SHARE();
  const std::string root = prefix_.root();
  Rename(root, "drive_c/Base/Letters/Dupont", "drive_c/Base/Letters/Martin");
  EXPECT_FALSE(fs_->FolderExists(R"(C:\Base\Letters\Dupont)"));
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\a.doc)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\MARTIN\a.doc)"));

  MakeFolder(root, "drive_c/Base/Letters/dupont");
  WriteFile(root, "drive_c/Base/Letters/dupont/c.doc", "c");
  EXPECT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\Dupont)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\Dupont\C.DOC)"));
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\a.doc)"));
  EXPECT_EQ(fs_->NativePathOfFile(R"(C:\Base\Letters\DUPONT\c.doc)"),
            prefix_.Native("drive_c/Base/Letters/dupont/c.doc"));

  // A file appears in the proven folder: it is seen although the folder was not walked again.
  WriteFile(root, "drive_c/Base/Letters/dupont/d.doc", "d");
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\Dupont\D.DOC)"));
  ASSERT_EQ(unlink(prefix_.Native("drive_c/Base/Letters/dupont/d.doc").c_str()), 0);
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\D.DOC)"));
  EXPECT_EQ(fs_->DeleteFile(R"(C:\Base\Letters\Dupont\D.DOC)").code(), ErrorCode::kNotFound);
}

// The facts of a file (its size and date, for the journal) are those of the file under its path
// now, after its folder was replaced by another one under the same name.
TEST_P(KnownFolders, TheFactsOfAFileFollowAFolderReplacedByAnotherProgram) {
  SKIP_ON_A_SHARE();
  const std::string root = prefix_.root();
  const std::optional<FileFacts> before = fs_->FactsOfFile(R"(C:\Base\Letters\b.doc)");
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->size, 8);
  Rename(root, "drive_c/Base/Letters", "drive_c/Base/Letters-old");
  WriteFile(root, "drive_c/Base/Letters/b.doc", "a longer letter b");
  EXPECT_EQ(fs_->FactsOfFile(R"(C:\Base\Letters\B.DOC)")->size, 17);
  // And back: the first folder in its place again, its own file's facts.
  Rename(root, "drive_c/Base/Letters", "drive_c/Base/Letters-new");
  Rename(root, "drive_c/Base/Letters-old", "drive_c/Base/Letters");
  EXPECT_EQ(fs_->FactsOfFile(R"(C:\Base\Letters\b.doc)"), before);
  fs::remove(prefix_.Native("drive_c/Base/Letters/b.doc"));
  EXPECT_FALSE(fs_->FactsOfFile(R"(C:\Base\Letters\b.doc)").has_value());
}

// What an entry is (file or folder) may be known without a stat; an entry another program replaces
// under the same name, by a folder or by a link to one, is never taken for what it was.
TEST_P(KnownFolders, AnEntryReplacedUnderItsNameIsSeenForWhatItIsNow) {
  SKIP_ON_A_SHARE();
  const std::string root = prefix_.root();
  const std::string letters = prefix_.Native(kLetters);
  MakeFolder(root, "elsewhere/folder");
  // b.doc was listed as a plain file: a link to a folder takes its name in one rename.
  ASSERT_EQ(symlink((root + "/elsewhere/folder").c_str(), (letters + "/link").c_str()), 0);
  Rename(root, std::string(kLetters) + "/link", std::string(kLetters) + "/b.doc");
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\b.doc)"));
  EXPECT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\b.doc)"));
  EXPECT_EQ(fs_->MoveFile(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\Dupont\b.doc)").code(),
            ErrorCode::kNotFound);

  // a.doc came in by our own move: a folder now has its name.
  ASSERT_EQ(unlink((letters + "/Dupont/a.doc").c_str()), 0);
  MakeFolder(root, std::string(kLetters) + "/Dupont/a.doc");
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\A.DOC)"));
  EXPECT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\Dupont\A.DOC)"));
  EXPECT_EQ(fs_->DeleteFile(R"(C:\Base\Letters\Dupont\a.doc)").code(), ErrorCode::kNotFound);

  // Our own move, then at once a link to a folder in its place.
  WriteFile(root, std::string(kLetters) + "/c.doc", "letter c");
  ASSERT_TRUE(fs_->MoveFile(R"(C:\Base\Letters\c.doc)", R"(C:\Base\Letters\Dupont\c.doc)").ok());
  ASSERT_EQ(symlink((root + "/elsewhere/folder").c_str(), (letters + "/Dupont/link").c_str()), 0);
  Rename(root, std::string(kLetters) + "/Dupont/link", std::string(kLetters) + "/Dupont/c.doc");
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\c.doc)"));
  EXPECT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\Dupont\c.doc)"));
}

// A folder proven under one letter case and crossed later under another leads to its own name on
// the disk at every level, never to a name as some caller wrote it.
TEST_P(KnownFolders, FoldersProvenUnderAnotherCaseLeadToTheirNamesOnTheDisk) {
  const std::string root = prefix_.root();
  WriteFile(root, std::string(kLetters) + "/Durand/x.doc", "x");
  fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), GetParam());  // a run that finds them
  ASSERT_TRUE(fs_->FolderExists(R"(C:\BASE\LETTERS\DURAND)"));
  ASSERT_TRUE(fs_->FileExists(R"(C:\BASE\LETTERS\DURAND\X.DOC)"));
  for (const char* written : {R"(c:\base\letters\durand\x.DOC)", R"(C:\Base\Letters\Durand\X.doc)"}) {
    EXPECT_EQ(fs_->NativePathOfFile(written), prefix_.Native("drive_c/Base/Letters/Durand/x.doc")) << written;
  }
  ASSERT_TRUE(fs_->MoveFile(R"(c:\base\letters\B.DOC)", R"(C:\BASE\LETTERS\DURAND\b.doc)").ok());
  EXPECT_TRUE(fs::is_regular_file(prefix_.Native("drive_c/Base/Letters/Durand/b.doc")));
  EXPECT_EQ(fs_->NativePathOfFolder(R"(c:\BASE\letters\dUrAnD)"), prefix_.Native("drive_c/Base/Letters/Durand"));
}

INSTANTIATE_TEST_SUITE_P(EveryWatching, KnownFolders, testing::kEveryWatching, testing::WatchingName);

}  // namespace
}  // namespace classement
