// What each file-system operation does to a real tree on disk, and how it fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/DiskCalls.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tests/platform/WatchingModes.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

using platform_linux::LinuxFileSystem;
using Names = std::vector<std::string>;

// Runs file operations on a small tree once per folder-watching mode, because lookups may be
// answered from sets listed earlier and the modes differ in how those sets stay current. Tests act
// through fs_ with Windows paths and check through prefix_ with relative ones, so a stale set
// cannot hide a wrong result on disk. The tree holds two plain letters, an empty folder 12, and a
// pair of names that differ only by case. Tests that change the tree by hand, swap the disk calls
// or force moves by copy often rebuild fs_ first, so that it starts without old sets.
class FileSystemOperations : public ::testing::TestWithParam<platform_linux::FolderWatching> {
 protected:
  void SetUp() override {
    prefix_.Write("drive_c/Base/Letters/a.doc", "letter a");
    prefix_.Write("drive_c/Base/Letters/b.doc", "letter b");
    prefix_.Write("drive_c/Base/Letters/dup.doc", "dup 1");
    // Linux keeps this beside dup.doc as a second file, but a Windows path in either spelling
    // matches both, which is what the kAmbiguous cases need.
    prefix_.Write("drive_c/Base/Letters/DUP.doc", "dup 2");
    prefix_.MakeFolder("drive_c/Base/Letters/12");
    fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), GetParam());
  }
  std::string Letters() const { return "drive_c/Base/Letters"; }
  // No temporary file is ever left behind.
  void ExpectNoLeftovers(const std::string& relative) const {
    // Looks at one folder and not below it, so callers pass the folder the operation wrote into.
    for (const std::string& name : prefix_.Names(relative)) {
      EXPECT_FALSE(name.starts_with(platform_linux::kTemporaryPrefix)) << name;
    }
  }

  testing::TempPrefix prefix_;
  std::unique_ptr<LinuxFileSystem> fs_;
};

// One call that must be refused. The lambda receives the file system as a parameter, so the table
// needs no capture of the fixture, and only the kind of error is compared, not its wording.
struct FailureCase {
  const char* what;
  std::function<Status(FileSystem&)> call;
  ErrorCode expected;
};

TEST_P(FileSystemOperations, FailuresAreReportedWithTheirKindAndChangeNothing) {
  // Gives folder 12 a known content, so that a stray z.doc or d.doc left by a refused copy or move
  // would show in the last listing.
  prefix_.Write("drive_c/Base/Letters/12/x.doc", "x");
  // The expected kind depends on how the names resolve. B.doc. loses its trailing dot and folds to
  // b.doc, so that move has the same file at both ends. Q: has no folder in the tree, hence
  // kNotFound. A folder given as the source of a copy or delete is kNotFound, but as a target it
  // is kAlreadyExists. A name matching two entries is kAmbiguous on either side.
  const std::vector<FailureCase> cases = {
      {"create over a folder of another case",
       [](FileSystem& fs) { return fs.CreateFolder(R"(C:\BASE\letters)"); }, ErrorCode::kAlreadyExists},
      {"create over a file", [](FileSystem& fs) { return fs.CreateFolder(R"(C:\Base\Letters\A.DOC)"); },
       ErrorCode::kAlreadyExists},
      {"create without parent", [](FileSystem& fs) { return fs.CreateFolder(R"(C:\Base\None\x)"); },
       ErrorCode::kNotFound},
      {"create on a missing drive", [](FileSystem& fs) { return fs.CreateFolder(R"(Q:\x)"); },
       ErrorCode::kNotFound},
      {"create a share", [](FileSystem& fs) { return fs.CreateFolder(R"(\\srv\share)"); },
       ErrorCode::kNotFound},
      {"create an invalid name", [](FileSystem& fs) { return fs.CreateFolder(R"(C:\Base\a|b)"); },
       ErrorCode::kInvalidName},
      {"force through a file", [](FileSystem& fs) { return fs.ForceFolders(R"(C:\Base\Letters\a.doc\x)"); },
       ErrorCode::kAlreadyExists},
      {"force on a missing drive", [](FileSystem& fs) { return fs.ForceFolders(R"(Q:\x\y)"); },
       ErrorCode::kNotFound},
      {"force through an ambiguous name",
       [](FileSystem& fs) { return fs.ForceFolders(R"(C:\Base\Letters\dup.doc\x)"); }, ErrorCode::kAmbiguous},
      {"copy a missing file",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\z.doc)", R"(C:\Base\Letters\12\z.doc)"); },
       ErrorCode::kNotFound},
      {"copy a folder",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\12)", R"(C:\Base\Letters\13)"); },
       ErrorCode::kNotFound},
      {"copy onto itself in another case",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\a.doc)", R"(c:\base\letters\A.DOC)"); },
       ErrorCode::kAlreadyExists},
      {"copy into a missing folder",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\99\a.doc)"); },
       ErrorCode::kNotFound},
      {"copy over a folder",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12)"); },
       ErrorCode::kAlreadyExists},
      {"copy an ambiguous name",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\dup.doc)", R"(C:\Base\Letters\12\d.doc)"); },
       ErrorCode::kAmbiguous},
      {"copy onto an ambiguous name",
       [](FileSystem& fs) { return fs.CopyFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\Dup.doc)"); },
       ErrorCode::kAmbiguous},
      {"move onto itself",
       [](FileSystem& fs) { return fs.MoveFile(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\B.doc.)"); },
       ErrorCode::kAlreadyExists},
      {"move a missing file",
       [](FileSystem& fs) { return fs.MoveFile(R"(C:\Base\Letters\z.doc)", R"(C:\Base\Letters\12\z.doc)"); },
       ErrorCode::kNotFound},
      {"move to a path ending in a backslash",
       [](FileSystem& fs) { return fs.MoveFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12\a.doc\)"); },
       ErrorCode::kInvalidName},
      {"delete a folder", [](FileSystem& fs) { return fs.DeleteFile(R"(C:\Base\Letters\12)"); },
       ErrorCode::kNotFound},
      {"delete a missing file", [](FileSystem& fs) { return fs.DeleteFile(R"(C:\Base\Letters\z.doc)"); },
       ErrorCode::kNotFound},
      {"delete an ambiguous name", [](FileSystem& fs) { return fs.DeleteFile(R"(C:\Base\Letters\Dup.DOC)"); },
       ErrorCode::kAmbiguous},
      {"rename onto a name taken in another case",
       [](FileSystem& fs) { return fs.RenameFile(R"(C:\Base\Letters\a.doc)", "B.DOC"); },
       ErrorCode::kAlreadyExists},
      {"rename onto a folder", [](FileSystem& fs) { return fs.RenameFile(R"(C:\Base\Letters\a.doc)", "12"); },
       ErrorCode::kAlreadyExists},
      {"rename into another folder",
       [](FileSystem& fs) { return fs.RenameFile(R"(C:\Base\Letters\a.doc)", R"(12\a.doc)"); },
       ErrorCode::kInvalidName},
      {"rename to a device name", [](FileSystem& fs) { return fs.RenameFile(R"(C:\Base\Letters\a.doc)", "aux"); },
       ErrorCode::kInvalidName},
      {"rename a missing file", [](FileSystem& fs) { return fs.RenameFile(R"(C:\Base\Letters\z.doc)", "y.doc"); },
       ErrorCode::kNotFound},
  };
  const Names before = prefix_.Names(Letters());
  // All cases share one tree and run in order, so a case that changed something would disturb the
  // ones after it.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status = c.call(*fs_);
    EXPECT_EQ(status.code(), c.expected);
    EXPECT_FALSE(status.description().empty());
    EXPECT_FALSE(status.context().empty());
  }
  // The listing compares names only. An overwrite would leave it equal, which is why the contents
  // of both letters are read as well.
  EXPECT_EQ(prefix_.Names(Letters()), before);
  EXPECT_EQ(prefix_.Names(Letters() + "/12"), Names{"x.doc"});
  EXPECT_EQ(prefix_.Read(Letters() + "/a.doc"), "letter a");
  EXPECT_EQ(prefix_.Read(Letters() + "/b.doc"), "letter b");
}

TEST_P(FileSystemOperations, FoldersAreCreatedOnceWhateverTheCase) {
  ASSERT_TRUE(fs_->CreateFolder(R"(C:\base\LETTERS\13)").ok());
  // Makes two levels in one call and accepts the trailing backslash, whereas CreateFolder answers
  // kNotFound when the parent is missing.
  ASSERT_TRUE(fs_->ForceFolders(R"(C:\BASE\letters\13\Deep\Deeper\)").ok());
  ASSERT_TRUE(fs_->ForceFolders(R"(c:\base\letters\13\DEEP\deeper)").ok());  // exists: success
  // Success alone would not prove reuse: a path walked with exact case would have made a second
  // BASE or DEEP beside the first, and these listings would show it.
  EXPECT_EQ(prefix_.Names("drive_c"), Names{"Base"});
  EXPECT_EQ(prefix_.Names(Letters() + "/13"), Names{"Deep"});
  EXPECT_EQ(prefix_.Names(Letters() + "/13/Deep"), Names{"Deeper"});
  EXPECT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\13\deep\DEEPER)"));
}

TEST_P(FileSystemOperations, CopyReplacesTheTargetWhateverItsCaseAndTakesTheWrittenCase) {
  prefix_.Write(Letters() + "/12/old.doc", "old content");
  // The target folds to the existing old.doc, so the copy must replace that entry and not add one.
  // With both spellings left in 12, the name would become ambiguous for later calls.
  ASSERT_TRUE(fs_->CopyFile(R"(C:\Base\Letters\A.doc)", R"(C:\Base\Letters\12\OLD.doc)").ok());
  EXPECT_EQ(prefix_.Names(Letters() + "/12"), Names{"OLD.doc"});
  EXPECT_EQ(prefix_.Read(Letters() + "/12/OLD.doc"), "letter a");
  EXPECT_EQ(prefix_.Read(Letters() + "/a.doc"), "letter a");  // the source stays
  ASSERT_TRUE(fs_->CopyFile(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\12\New.doc.)").ok());
  EXPECT_EQ(prefix_.Names(Letters() + "/12"), (Names{"New.doc", "OLD.doc"}));
  // Asks fs_ and not the disk: the file it has just created must be found at once, in another case
  // and without the trailing dot it was written with.
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\12\new.DOC)"));
  ExpectNoLeftovers(Letters() + "/12");
}

TEST_P(FileSystemOperations, MoveKeepsOneCompleteFileUnderTheWrittenName) {
  // Differs from the move's target only by case, so it has to disappear for the folder to hold one
  // file.
  prefix_.Write(Letters() + "/12/A.DOC", "stale copy");
  ASSERT_TRUE(fs_->MoveFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12\a.Doc)").ok());
  EXPECT_EQ(prefix_.Names(Letters() + "/12"), Names{"a.Doc"});
  EXPECT_EQ(prefix_.Read(Letters() + "/12/a.Doc"), "letter a");
  // The move touches two folders, and lookups in both must follow: the source name is gone and the
  // target answers in any case.
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\a.doc)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\12\A.DOC)"));
  ExpectNoLeftovers(Letters() + "/12");
}

TEST_P(FileSystemOperations, MoveAcrossFileSystemsCopiesThenDeletes) {
  // mkdtemp replaces the six X in place, so it needs a writable buffer and not a literal.
  std::string other = "/dev/shm/classement-test-XXXXXX";
  if (mkdtemp(other.data()) == nullptr) GTEST_SKIP() << "no second file system";
  struct stat here {}, there {};
  stat(prefix_.root().c_str(), &here);
  stat(other.c_str(), &there);
  // On one device a plain rename would succeed and the test would pass without a copy ever taking
  // place.
  if (here.st_dev == there.st_dev) {
    // GTEST_SKIP returns from the test, so the folder must be removed before it.
    std::filesystem::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  // Drive E: is a link to the other file system. The link is followed here because it stands for a
  // drive, unlike a letter that is itself a link.
  std::filesystem::create_symlink(other, prefix_.Native("drive_e"));
  ASSERT_TRUE(fs_->ForceFolders(R"(E:\Archive)").ok());
  // A rename between two devices fails with EXDEV, so the letter can only arrive by being copied
  // and then removed from its old place.
  const Status moved = fs_->MoveFile(R"(C:\Base\Letters\B.DOC)", R"(e:\archive\Kept.doc)");
  EXPECT_TRUE(moved.ok()) << moved.description();
  EXPECT_EQ(prefix_.Names("drive_e/Archive"), Names{"Kept.doc"});
  EXPECT_EQ(prefix_.Read("drive_e/Archive/Kept.doc"), "letter b");
  EXPECT_FALSE(prefix_.Exists(Letters() + "/b.doc"));
  std::filesystem::remove_all(other);
}

TEST_P(FileSystemOperations, AWriteThatFailsLeavesTheTargetAsItWasAndNoTemporary) {
  // With 64 KiB to write and a limit of 16 KiB, the failure comes after part of the data is out.
  // Writing straight into the target would by then have destroyed its previous version.
  const std::string big(64 * 1024, 'x');
  prefix_.Write(Letters() + "/big.doc", big);
  prefix_.Write(Letters() + "/12/big.doc", "previous version");
  {
    // The limit applies to the whole process, so the fixtures are written before it and the block
    // ends it before the checks.
    testing::FileSizeLimit limit(16 * 1024);
    const Status copied = fs_->CopyFile(R"(C:\Base\Letters\big.doc)", R"(C:\Base\Letters\12\BIG.doc)");
    // EFBIG from the size limit is reported under the same kind as a full disk.
    EXPECT_EQ(copied.code(), ErrorCode::kDiskFull);
    EXPECT_FALSE(copied.description().empty());
  }
  // The exact listing proves three things: the old entry is there, it kept its spelling and did
  // not become BIG.doc, and no second name was left.
  EXPECT_EQ(prefix_.Names(Letters() + "/12"), Names{"big.doc"});
  EXPECT_EQ(prefix_.Read(Letters() + "/12/big.doc"), "previous version");
  EXPECT_EQ(prefix_.Read(Letters() + "/big.doc"), big);
  // The sets must agree with the disk after the failure and still know the target.
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\12\big.doc)"));
}

TEST_P(FileSystemOperations, DeleteAndRenameWorkWhateverTheCase) {
  ASSERT_TRUE(fs_->DeleteFile(R"(c:\BASE\letters\B.DOC)").ok());
  EXPECT_FALSE(prefix_.Exists(Letters() + "/b.doc"));
  // The new name folds to the name of the file being renamed. The check for a taken name must
  // leave that file out, or a change of case would be refused as B.DOC is for a.doc.
  ASSERT_TRUE(fs_->RenameFile(R"(C:\Base\Letters\A.DOC)", "A.doc").ok());  // case only
  ASSERT_TRUE(fs_->RenameFile(R"(C:\Base\Letters\a.doc)", "c.doc.").ok());  // trailing dot
  // The expected order is by bytes: digits, then capitals, then small letters.
  EXPECT_EQ(prefix_.Names(Letters()), (Names{"12", "DUP.doc", "c.doc", "dup.doc"}));
  EXPECT_EQ(prefix_.Read(Letters() + "/c.doc"), "letter a");
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\a.doc)"));
}

TEST_P(FileSystemOperations, SameFileKnowsOneFileUnderTwoNames) {
  // A hard link puts two directory entries on one inode, so comparing paths would say no where
  // SameFile has to say yes.
  ASSERT_EQ(link(prefix_.Native(Letters() + "/a.doc").c_str(), prefix_.Native(Letters() + "/12/link.doc").c_str()), 0);
  EXPECT_TRUE(fs_->SameFile(R"(C:\Base\Letters\a.doc)", R"(c:\base\letters\A.DOC)"));
  EXPECT_TRUE(fs_->SameFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12\LINK.doc)"));
  EXPECT_FALSE(fs_->SameFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\b.doc)"));
  // A missing file gives a plain false, as the result has no room for an error.
  EXPECT_FALSE(fs_->SameFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\z.doc)"));
  // Copying a file onto another name of itself would truncate it: refused.
  EXPECT_EQ(fs_->CopyFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12\link.doc)").code(),
            ErrorCode::kAlreadyExists);
  EXPECT_EQ(prefix_.Read(Letters() + "/a.doc"), "letter a");
}

// There are three answers. True and false need one regular file on each side; an ambiguous name, a
// missing file or a folder gives nullopt, which therefore does not mean that the contents differ.
TEST_P(FileSystemOperations, SameContentComparesTheBytes) {
  prefix_.Write(Letters() + "/12/same.doc", "letter a");
  ASSERT_EQ(link(prefix_.Native(Letters() + "/a.doc").c_str(), prefix_.Native(Letters() + "/12/link.doc").c_str()), 0);
  EXPECT_EQ(fs_->SameContent(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12\SAME.doc)"), true);
  EXPECT_EQ(fs_->SameContent(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12\link.doc)"), true);
  EXPECT_EQ(fs_->SameContent(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\b.doc)"), false);  // same size
  EXPECT_EQ(fs_->SameContent(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\dup.doc)"), std::nullopt);  // ambiguous
  EXPECT_EQ(fs_->SameContent(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\z.doc)"), std::nullopt);
  EXPECT_EQ(fs_->SameContent(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\12)"), std::nullopt);
}

// A letter that is a symbolic link is never followed: a rename moves the link itself; a move that
// would have to copy leaves it where it is and says why.
TEST_P(FileSystemOperations, ALetterThatIsALinkIsMovedAsALinkOrLeft) {
  prefix_.Write("outside/secret.txt", "not a letter");
  for (const bool by_copy : {false, true}) {
    SCOPED_TRACE(by_copy ? "copy path" : "rename path");
    // Clears the link placed by the rename round. It removes the link and not its target, and does
    // nothing in the first round, when no such entry exists.
    std::filesystem::remove(prefix_.Native(Letters() + "/12/link.doc"));
    std::filesystem::create_symlink(prefix_.Native("outside/secret.txt"), prefix_.Native(Letters() + "/link.doc"));
    fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), GetParam());  // a run that finds the link
    // The object is new in each round, so the mode has to be set again before the move.
    fs_->SetMovesByCopy(by_copy);
    const Status moved = fs_->MoveFile(R"(C:\Base\Letters\link.doc)", R"(C:\Base\Letters\12\link.doc)");
    const std::string placed = prefix_.Native(Letters() + "/12/link.doc");
    const std::string source = prefix_.Native(Letters() + "/link.doc");
    if (by_copy) {
      EXPECT_EQ(moved.code(), ErrorCode::kOther);
      EXPECT_EQ(moved.description(), "Ce courrier est un lien symbolique : il n'est pas copié d'un disque à l'autre.");
      EXPECT_TRUE(std::filesystem::is_symlink(source));
      // symlink_status examines the entry itself. A plain exists would follow the link and so
      // judge its target instead.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(placed)));
      std::filesystem::remove(source);
    } else {
      EXPECT_TRUE(moved.ok()) << moved.description();
      EXPECT_TRUE(std::filesystem::is_symlink(placed));
      EXPECT_EQ(std::filesystem::read_symlink(placed), prefix_.Native("outside/secret.txt"));
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(source)));
    }
    // Had the link been followed, the move could have taken or altered the file outside the
    // letters.
    EXPECT_EQ(prefix_.Read("outside/secret.txt"), "not a letter");
    ExpectNoLeftovers(Letters() + "/12");
  }
}

// Someone saves the letter while it is being copied to another disk: each save lands after a copy
// has reached the disk and before the source would be removed. The source is removed only once a
// copy is all of it; a letter that keeps changing stays in place beside its last copy.
class EditDuringCopy final : public platform_linux::DiskCalls {
 public:
  // Takes the native path, since the edit is made directly on disk and not through the file system
  // under test.
  EditDuringCopy(std::string source, int edits) : source_(std::move(source)), edits_left_(edits) {}
  int SyncFile(int fd, const std::string& native) override {
    // The real sync comes first, so the save lands after this copy is complete. A failed sync uses
    // up no edit, and its error goes back unchanged.
    const int error = DiskCalls::SyncFile(fd, native);
    if (error == 0 && edits_left_ > 0) {
      --edits_left_;
      // The stream is a temporary, closed at the end of the statement, so the longer source is on
      // view before the move goes on.
      std::ofstream(source_, std::ios::app) << " + saved";
    }
    return error;
  }

 private:
  std::string source_;
  int edits_left_;
};

TEST_P(FileSystemOperations, ALetterSavedDuringItsCopyIsNeverLost) {
  struct Case {
    int edits;
    bool moved;
  };
  // One or two saves are caught up by a further copy. With 100, a save follows each copy, and the
  // move gives up after the third.
  for (const Case c : {Case{1, true}, Case{2, true}, Case{100, false}}) {
    SCOPED_TRACE(c.edits);
    // Puts the text back to its first words, since a round that gives up leaves the longer letter
    // in place.
    prefix_.Write(Letters() + "/e.doc", "first words");
    std::filesystem::remove(prefix_.Native(Letters() + "/12/e.doc"));
    EditDuringCopy editor(prefix_.Native(Letters() + "/e.doc"), c.edits);
    fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), GetParam());  // a run that finds the letter
    fs_->SetMovesByCopy(true);
    fs_->SetDiskCalls(editor);
    const Status moved = fs_->MoveFile(R"(C:\Base\Letters\e.doc)", R"(C:\Base\Letters\12\e.doc)");
    // The editor lives for one round and fs_ lives on, so the real calls are put back before the
    // editor is destroyed.
    fs_->SetDiskCalls(platform_linux::RealDiskCalls());
    std::string saved = "first words";
    // Counts the saves that really happened. One edit gives a single addition; 100 edits give
    // three, because only three copies were synced.
    for (int i = 0; i < std::min(c.edits, 3); ++i) saved += " + saved";
    if (c.moved) {
      EXPECT_TRUE(moved.ok()) << moved.description();
      EXPECT_FALSE(prefix_.Exists(Letters() + "/e.doc"));
      EXPECT_EQ(prefix_.Read(Letters() + "/12/e.doc"), saved);
    } else {
      EXPECT_EQ(moved.code(), ErrorCode::kOther);
      EXPECT_NE(moved.description().find("modifié pendant sa copie"), std::string::npos) << moved.description();
      // The source holds all three saves, and the copy in 12 holds two, so the newest words exist
      // only in the letter that was left in place.
      EXPECT_EQ(prefix_.Read(Letters() + "/e.doc"), saved);
      // The last complete copy, taken before the last save.
      EXPECT_EQ(prefix_.Read(Letters() + "/12/e.doc"), saved.substr(0, saved.size() - std::string(" + saved").size()));
    }
    ExpectNoLeftovers(Letters() + "/12");
  }
}

// A letter may bear the name temporary files once had: it is never swept away as a leftover.
TEST_P(FileSystemOperations, ALetterNamedLikeATemporaryFileStays) {
  // One lookalike waits in the folder that receives the moves, the other is in the source folder
  // and is moved last.
  prefix_.Write(Letters() + "/12/~classement-ab12CD.tmp", "a letter");
  prefix_.Write(Letters() + "/~classement-xy34EF.tmp", "another letter");
  for (const bool by_copy : {false, true}) {
    // Both ways of moving write into 12, so either one could sweep the lookalike if it went by
    // that name.
    fs_->SetMovesByCopy(by_copy);
    const std::string name = by_copy ? "b.doc" : "a.doc";
    ASSERT_TRUE(fs_->MoveFile("C:\\Base\\Letters\\" + name, "C:\\Base\\Letters\\12\\" + name).ok());
  }
  // Moving by copy is still on from the last round, so this letter is itself copied and then
  // deleted under its lookalike name.
  ASSERT_TRUE(fs_->MoveFile(R"(C:\Base\Letters\~classement-xy34EF.tmp)", R"(C:\Base\Letters\12\~classement-xy34EF.tmp)").ok());
  EXPECT_EQ(prefix_.Names(Letters() + "/12"), (Names{"a.doc", "b.doc", "~classement-ab12CD.tmp", "~classement-xy34EF.tmp"}));
  EXPECT_EQ(prefix_.Read(Letters() + "/12/~classement-ab12CD.tmp"), "a letter");
  EXPECT_EQ(prefix_.Read(Letters() + "/12/~classement-xy34EF.tmp"), "another letter");
}

// Other programs change the folders while the sets are held: every answer follows.
TEST_P(FileSystemOperations, ChangesMadeByOthersAreSeen) {
  SKIP_ON_A_SHARE();
  const std::string letters = prefix_.Native(Letters());
  // This first lookup makes fs_ list the folder. Without it, the lookup after the write would read
  // the disk afresh and prove nothing about following changes.
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\NEW.DOC)"));
  prefix_.Write(Letters() + "/new.doc", "n");
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\NEW.DOC)"));
  EXPECT_EQ(fs_->NativePathOfFile(R"(C:\Base\Letters\NEW.DOC)"), letters + "/new.doc");

  ASSERT_EQ(rename((letters + "/new.doc").c_str(), (letters + "/Renamed.doc").c_str()), 0);
  // One rename has to be seen as two changes: the old name stops matching and the new one starts.
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\NEW.DOC)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\renamed.DOC)"));

  ASSERT_EQ(unlink((letters + "/Renamed.doc").c_str()), 0);
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\renamed.DOC)"));
  // A file that vanished by another hand is reported as missing, the same as one that never
  // existed.
  EXPECT_EQ(fs_->DeleteFile(R"(C:\Base\Letters\renamed.doc)").code(), ErrorCode::kNotFound);

  // A second entry in another case makes the name ambiguous at once.
  prefix_.Write(Letters() + "/B.DOC", "twin");
  // With b.doc and B.DOC both present, even the exact spelling picks neither.
  EXPECT_EQ(fs_->NativePathOfFile(R"(C:\Base\Letters\b.doc)"), std::nullopt);
  EXPECT_EQ(fs_->DeleteFile(R"(C:\Base\Letters\b.doc)").code(), ErrorCode::kAmbiguous);

  // A folder replaced by a file of the same name.
  std::filesystem::remove_all(letters + "/12");
  prefix_.Write(Letters() + "/12", "now a file");
  // The name is unchanged and only its kind differs, so a set that kept the old kind would answer
  // wrongly in both questions.
  EXPECT_FALSE(fs_->FolderExists(R"(C:\Base\Letters\12)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\12)"));

  // The whole folder renamed under us.
  ASSERT_EQ(rename(letters.c_str(), (letters + "-old").c_str()), 0);
  // No entry inside the folder changed, only the folder's own name, yet paths through the old name
  // must stop resolving.
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\a.doc)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters-old\a.doc)"));
}

// A set once listed answers later lookups without listing again.
TEST_P(FileSystemOperations, UnchangedFoldersAreNotListedAgain) {
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\A.DOC)"));
  // Let the time stamps settle past their granularity.
  if (GetParam() == platform_linux::FolderWatching::kTimeStamps) sleep(1);
  // Comes after the pause, so a new listing it may cause is over before the count is taken.
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\none.doc)"));
  const long listings = fs_->index().listings();
  // Each turn asks for one present and one absent name: a miss must be answered from the set too,
  // without a look at the disk.
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\B.DOC)"));
    EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\none.doc)"));
  }
  EXPECT_EQ(fs_->index().listings(), listings);
  // Our own changes keep the sets current without a new listing, but where only time stamps say.
  ASSERT_TRUE(fs_->RenameFile(R"(C:\Base\Letters\B.DOC)", "c.doc").ok());
  // The answers after our own rename are checked in every mode; only the listing count depends on
  // the mode.
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\B.DOC)"));
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\C.DOC)"));
  // Our rename alters the folder's time stamp just as another program's would, so with stamps
  // alone a new listing is allowed.
  if (GetParam() != platform_linux::FolderWatching::kTimeStamps) {
    EXPECT_EQ(fs_->index().listings(), listings);
  }
}

// Runs the tests above for each mode in kEveryWatching, each time with a fresh fixture and tree,
// so a mode added to that list is covered here without further change.
INSTANTIATE_TEST_SUITE_P(EveryWatching, FileSystemOperations, testing::kEveryWatching, testing::WatchingName);

}  // namespace
}  // namespace classement
