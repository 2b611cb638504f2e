// The rules of FileSystem.h checked on the back end of this build, the same table on Linux and on
// Windows: what each path designates, what each operation does, and how each fails.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#else
#include "platform/windows/Win32.h"
#include "platform/windows/WideText.h"
#endif

#include "platform/FileSystem.h"
#include "platform/planning/PlanningFileSystem.h"
#include "tests/support/ScratchMachine.h"

namespace classement {
namespace {

using Names = std::vector<std::string>;

// The cases build a small tree of letters on a scratch machine, change it or ask about it through
// a FileSystem with Windows paths, and mostly check the outcome with the scratch machine's own
// calls on slash-separated names, so that the file system is not judged by its own answers alone.
// This fixture runs a case once, on the back end itself. FileSystemRules builds on it and runs a
// case twice, the second time with the same back end behind a planning layer whose log counts what
// was planned. The tree is made anew for each case, so cases share nothing, but steps inside one
// case often rely on what earlier steps left.
class FileSystemContract : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("Base/Letters/a.doc", "letter a");
    scratch_.Write("Base/Letters/b.doc", "letter b");
    scratch_.Write("Base/Letters/été.txt", "accents");
    scratch_.Write("Base/Letters/Sub/inner.txt", "inner");
    scratch_.MakeFolder("Base/Letters/12");
    scratch_.MakeFolder("Cabinet Médical/Base");
    // Names whose last character takes more than one byte of UTF-8, or two UTF-16 units.
    scratch_.Write("Mis de côté/côté", "accent last");
    scratch_.Write("Mis de côté/note\U0001F600", "beyond the basic plane");
    // Made once the tree is in place; the cases still write more files through scratch_
    // afterwards, so nothing here may count on the tree staying as it was.
    fs_ = scratch_.Files();
  }
  // The Windows path of a place below the scratch folder ("Base\Letters\a.doc").
  std::string P(const std::string& relative) const { return scratch_.Root() + relative; }
  // Looks at the prefix only, so it may not be used on a folder where a case itself put a letter
  // with such a name. A folder without entries passes.
  void ExpectNoTemporaryIn(const std::string& relative) const {
    for (const std::string& name : scratch_.Names(relative)) EXPECT_FALSE(name.starts_with("~classement-")) << name;
  }

  testing::ScratchMachine scratch_;
  std::unique_ptr<FileSystem> fs_;
};

// The rules that a plan's file system keeps as well: the same cases run on the back end itself and
// on a PlanningFileSystem over it (which must then have planned nothing where a case fails).
class FileSystemRules : public FileSystemContract, public ::testing::WithParamInterface<bool> {
 protected:
  // Counts planned changes whatever they are: the failing cases only need to know that there was
  // none.
  class CountingLog final : public PlanLog {
   public:
    void Planned(const PlannedChange& /*change*/) override { ++count; }
    int count = 0;
  };
  // The base fixture must run first, since it makes the fs_ that is wrapped here. In the Plan run
  // the back end moves to real_ and fs_ becomes the layer over it, so a test body calls fs_
  // without knowing which of the two it has.
  void SetUp() override {
    FileSystemContract::SetUp();
    if (GetParam()) {
      real_ = std::move(fs_);
      fs_ = std::make_unique<PlanningFileSystem>(*real_, log_);
    }
  }
  // Null in the Disk run, where fs_ is the back end itself.
  std::unique_ptr<FileSystem> real_;
  CountingLog log_;
};

// Bool() gives false, then true, which the lambda turns into the suffixes Disk and Plan. The empty
// first argument leaves the suite name without a prefix.
INSTANTIATE_TEST_SUITE_P(, FileSystemRules, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) { return row.param ? "Plan" : "Disk"; });

// No two names of this tree differ only by case, so a native path must exist exactly when the
// matching existence question says yes. Ambiguous names, where the two answers part, have their
// own case below.
TEST_P(FileSystemRules, EachPathDesignatesWhatWindowsWould) {
  struct Case {
    // Uses backslashes, as the file system takes them; P() puts the scratch root in front.
    std::string path;  // below the scratch folder
    bool file;
    bool folder;
  };
  // Case is ignored for accented letters too, but an accent still counts: ÉTÉ.TXT finds été.txt,
  // ete.txt does not. Repeated backslashes count as one. A single dot ending a component is
  // dropped, so a.doc. is a.doc, while a.doc.. designates nothing. A final backslash can only
  // designate a folder. Wildcards, forbidden characters and device names, even with an extension,
  // designate nothing, and a slash does not separate folders. The last two emoji differ only in
  // their final UTF-8 byte and final UTF-16 unit, so comparing just the first half would confuse
  // them.
  const Case cases[] = {
      {R"(Base\Letters\a.doc)", true, false},
      {R"(BASE\letters\A.DOC)", true, false},
      {R"(Base\Letters\ÉTÉ.TXT)", true, false},
      {R"(Base\Letters\ete.txt)", false, false},
      {R"(Base\\Letters\\\a.doc)", true, false},
      {R"(Base\Letters\a.doc.)", true, false},
      {R"(Base.\Letters.\a.doc)", true, false},
      {R"(Base\Letters\a.doc..)", false, false},
      {R"(Base\Letters\a.doc\)", false, false},
      {R"(Base\Letters\a.doc\x.doc)", false, false},
      {R"(Base\Letters)", false, true},
      {R"(Base\Letters\)", false, true},
      {R"(base\letters\SUB\INNER.TXT)", true, false},
      {R"(Base\Letters\12\..\a.doc)", true, false},
      {R"(Cabinet Médical\BASE)", false, true},
      {R"(Base\Letters\*.doc)", false, false},
      {R"(Base\Letters\a|b.doc)", false, false},
      {R"(Base\Letters\con)", false, false},
      {R"(Base\Letters\NUL.txt)", false, false},
      {R"(Base/Letters/a.doc)", false, false},
      {R"(Base\Letters\none.doc)", false, false},
      {R"(Mis de côté)", false, true},
      {R"(MIS DE CÔTÉ\)", false, true},
      {R"(Mis de côté\côté)", true, false},
      {R"(mis de CÔTÉ\CÔTÉ)", true, false},
      {R"(Mis de côté\cote)", false, false},
      {"Mis de côté\\note\U0001F600", true, false},
      {"Mis de côté\\NOTE\U0001F600", true, false},
      {"Mis de côté\\note\U0001F601", false, false},
  };
  // The second round asks the same questions once the file system has met the whole table, so an
  // answer drawn from something it remembered must equal the first one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + " round " + std::to_string(round));
      EXPECT_EQ(fs_->FileExists(P(c.path)), c.file);
      EXPECT_EQ(fs_->FolderExists(P(c.path)), c.folder);
      EXPECT_EQ(fs_->NativePathOfFile(P(c.path)).has_value(), c.file);
      EXPECT_EQ(fs_->NativePathOfFolder(P(c.path)).has_value(), c.folder);
    }
  }
  // An empty path is an answerable question, not an error. The next line, like the failure table
  // below, needs a machine without a drive Q:.
  EXPECT_FALSE(fs_->FileExists(""));
  EXPECT_FALSE(fs_->FolderExists(R"(Q:\nowhere)"));
  // A native path leads back to the same file.
  const std::optional<std::string> native = fs_->NativePathOfFile(P(R"(base\LETTERS\été.txt)"));
  ASSERT_TRUE(native.has_value());
  const std::optional<std::string> back = fs_->WindowsPathOfNative(*native);
  ASSERT_TRUE(back.has_value());
  // Compared as files and not as strings, because the path was asked with LETTERS and may come
  // back in the case the disk holds.
  EXPECT_TRUE(fs_->SameFile(*back, P(R"(Base\Letters\été.txt)")));
}

// The root is handed to the call because these lambdas capture nothing and so cannot use the
// fixture's P().
struct FailureCase {
  const char* what;
  std::function<Status(FileSystem&, const std::string& root)> call;
  ErrorCode expected;
};

// The rows run one after the other on the same tree, without a reset. That works only because each
// is refused: a row that succeeded would alter what later rows meet.
TEST_P(FileSystemRules, FailuresAreReportedWithTheirKindAndChangeNothing) {
  // A missing source, parent or drive is kNotFound, and so is a folder given where a file is to be
  // copied or deleted. A target already taken by a folder, or by the source itself under another
  // spelling, is kAlreadyExists: B.doc. loses its dot and is then b.doc, the very file being
  // moved. A plain file in the way of a new folder is kAlreadyExists too. A target that cannot be
  // a file name is kInvalidName, which covers a final backslash and a rename whose new name
  // contains a folder.
  const std::vector<FailureCase> cases = {
      {"create over a folder of another case",
       [](FileSystem& fs, const std::string& r) { return fs.CreateFolder(r + R"(BASE\letters)"); },
       ErrorCode::kAlreadyExists},
      {"create over a file", [](FileSystem& fs, const std::string& r) { return fs.CreateFolder(r + R"(Base\Letters\A.DOC)"); },
       ErrorCode::kAlreadyExists},
      {"create without parent", [](FileSystem& fs, const std::string& r) { return fs.CreateFolder(r + R"(Base\None\x)"); },
       ErrorCode::kNotFound},
      {"create on a missing drive", [](FileSystem& fs, const std::string&) { return fs.CreateFolder(R"(Q:\x)"); },
       ErrorCode::kNotFound},
      {"create an invalid name", [](FileSystem& fs, const std::string& r) { return fs.CreateFolder(r + R"(Base\a|b)"); },
       ErrorCode::kInvalidName},
      {"force through a file",
       [](FileSystem& fs, const std::string& r) { return fs.ForceFolders(r + R"(Base\Letters\a.doc\x)"); },
       ErrorCode::kAlreadyExists},
      {"force on a missing drive", [](FileSystem& fs, const std::string&) { return fs.ForceFolders(R"(Q:\x\y)"); },
       ErrorCode::kNotFound},
      {"copy a missing file",
       [](FileSystem& fs, const std::string& r) { return fs.CopyFile(r + R"(Base\Letters\z.doc)", r + R"(Base\Letters\12\z.doc)"); },
       ErrorCode::kNotFound},
      {"copy a folder",
       [](FileSystem& fs, const std::string& r) { return fs.CopyFile(r + R"(Base\Letters\12)", r + R"(Base\Letters\13)"); },
       ErrorCode::kNotFound},
      {"copy onto itself in another case",
       [](FileSystem& fs, const std::string& r) { return fs.CopyFile(r + R"(Base\Letters\a.doc)", r + R"(base\letters\A.DOC)"); },
       ErrorCode::kAlreadyExists},
      {"copy into a missing folder",
       [](FileSystem& fs, const std::string& r) { return fs.CopyFile(r + R"(Base\Letters\a.doc)", r + R"(Base\Letters\99\a.doc)"); },
       ErrorCode::kNotFound},
      {"copy over a folder",
       [](FileSystem& fs, const std::string& r) { return fs.CopyFile(r + R"(Base\Letters\a.doc)", r + R"(Base\Letters\12)"); },
       ErrorCode::kAlreadyExists},
      {"move onto itself",
       [](FileSystem& fs, const std::string& r) { return fs.MoveFile(r + R"(Base\Letters\b.doc)", r + R"(Base\Letters\B.doc.)"); },
       ErrorCode::kAlreadyExists},
      {"move a missing file",
       [](FileSystem& fs, const std::string& r) { return fs.MoveFile(r + R"(Base\Letters\z.doc)", r + R"(Base\Letters\12\z.doc)"); },
       ErrorCode::kNotFound},
      {"move to a path ending in a backslash",
       [](FileSystem& fs, const std::string& r) { return fs.MoveFile(r + R"(Base\Letters\a.doc)", r + R"(Base\Letters\12\a.doc\)"); },
       ErrorCode::kInvalidName},
      {"delete a folder", [](FileSystem& fs, const std::string& r) { return fs.DeleteFile(r + R"(Base\Letters\12)"); },
       ErrorCode::kNotFound},
      {"delete a missing file", [](FileSystem& fs, const std::string& r) { return fs.DeleteFile(r + R"(Base\Letters\z.doc)"); },
       ErrorCode::kNotFound},
      {"rename onto a name taken in another case",
       [](FileSystem& fs, const std::string& r) { return fs.RenameFile(r + R"(Base\Letters\a.doc)", "B.DOC"); },
       ErrorCode::kAlreadyExists},
      {"rename onto a folder", [](FileSystem& fs, const std::string& r) { return fs.RenameFile(r + R"(Base\Letters\a.doc)", "12"); },
       ErrorCode::kAlreadyExists},
      {"rename into another folder",
       [](FileSystem& fs, const std::string& r) { return fs.RenameFile(r + R"(Base\Letters\a.doc)", R"(12\a.doc)"); },
       ErrorCode::kInvalidName},
      {"rename to a device name",
       [](FileSystem& fs, const std::string& r) { return fs.RenameFile(r + R"(Base\Letters\a.doc)", "aux"); },
       ErrorCode::kInvalidName},
      {"rename a missing file",
       [](FileSystem& fs, const std::string& r) { return fs.RenameFile(r + R"(Base\Letters\z.doc)", "y.doc"); },
       ErrorCode::kNotFound},
  };
  // Compared once after the whole table, so a difference tells that some row changed the folder
  // but not which one.
  const Names before = scratch_.Names("Base/Letters");
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status = c.call(*fs_, scratch_.Root());
    EXPECT_EQ(status.code(), c.expected);
    // The text and the context must be filled in whatever the kind of failure.
    EXPECT_FALSE(status.description().empty());
    EXPECT_FALSE(status.context().empty());
  }
  EXPECT_EQ(scratch_.Names("Base/Letters"), before);
  EXPECT_TRUE(scratch_.Names("Base/Letters/12").empty());
  EXPECT_EQ(scratch_.Read("Base/Letters/a.doc"), "letter a");
  EXPECT_EQ(scratch_.Read("Base/Letters/b.doc"), "letter b");
  // Has weight in the Plan run only: in the Disk run nothing is connected to the log and the count
  // stays at zero.
  EXPECT_EQ(log_.count, 0);
}

TEST_F(FileSystemContract, FoldersAreCreatedOnceWhateverTheCase) {
  ASSERT_TRUE(fs_->CreateFolder(P(R"(base\LETTERS\13)")).ok());
  // Makes two levels in one call, and the final backslash adds no third.
  ASSERT_TRUE(fs_->ForceFolders(P(R"(BASE\letters\13\Deep\Deeper\)")).ok());
  // The same folders in another case: this succeeds and makes nothing, which is why the listings
  // below hold one name each, in the case first written.
  ASSERT_TRUE(fs_->ForceFolders(P(R"(base\letters\13\DEEP\deeper)")).ok());
  ASSERT_TRUE(fs_->ForceFolders(P(R"(Cabinet Médical\Base\Letters\Été)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/13"), Names{"Deep"});
  EXPECT_EQ(scratch_.Names("Base/Letters/13/Deep"), Names{"Deeper"});
  EXPECT_EQ(scratch_.Names("Cabinet Médical/Base/Letters"), Names{"Été"});
}

TEST_F(FileSystemContract, CopyReplacesTheTargetWhateverItsCaseAndTakesTheWrittenCase) {
  scratch_.Write("Base/Letters/12/old.doc", "old content");
  ASSERT_TRUE(fs_->CopyFile(P(R"(Base\Letters\A.doc)"), P(R"(Base\Letters\12\OLD.doc)")).ok());
  // The listing is what proves the new case. Where the disk ignores case, reading OLD.doc would
  // succeed even if the entry were still called old.doc.
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), Names{"OLD.doc"});
  EXPECT_EQ(scratch_.Read("Base/Letters/12/OLD.doc"), "letter a");
  EXPECT_EQ(scratch_.Read("Base/Letters/a.doc"), "letter a");
  // A name that is new in the folder, with its final dot dropped before the file is created.
  ASSERT_TRUE(fs_->CopyFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\Nouvelle lettre é.doc.)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), (Names{"Nouvelle lettre é.doc", "OLD.doc"}));
  ExpectNoTemporaryIn("Base/Letters/12");
}

TEST_F(FileSystemContract, MoveKeepsOneCompleteFileUnderTheWrittenName) {
  // The target exists under a third spelling: the move must replace its content and also leave
  // a.Doc, the written name, as the only entry.
  scratch_.Write("Base/Letters/12/A.DOC", "stale copy");
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\a.Doc)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), Names{"a.Doc"});
  EXPECT_EQ(scratch_.Read("Base/Letters/12/a.Doc"), "letter a");
  EXPECT_FALSE(fs_->FileExists(P(R"(Base\Letters\a.doc)")));
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\été.txt)"), P(R"(Cabinet Médical\Base\été.txt)")).ok());
  EXPECT_EQ(scratch_.Read("Cabinet Médical/Base/été.txt"), "accents");
  ExpectNoTemporaryIn("Base/Letters/12");
}

// The prefix alone must not make a file disposable. A copy and a move into the folder each get the
// chance to sweep it, and then a letter with such a name is itself moved.
TEST_F(FileSystemContract, ALetterNamedLikeATemporaryFileIsNeverSweptAway) {
  scratch_.Write("Base/Letters/12/~classement-ab12CD.tmp", "a letter");
  scratch_.Write("Base/Letters/~classement-xy34EF.tmp", "another letter");
  ASSERT_TRUE(fs_->CopyFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\copy.doc)")).ok());
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\b.doc)")).ok());
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\~classement-xy34EF.tmp)"), P(R"(Base\Letters\12\~classement-xy34EF.tmp)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/12"),
            (Names{"b.doc", "copy.doc", "~classement-ab12CD.tmp", "~classement-xy34EF.tmp"}));
  EXPECT_EQ(scratch_.Read("Base/Letters/12/~classement-ab12CD.tmp"), "a letter");
  EXPECT_EQ(scratch_.Read("Base/Letters/12/~classement-xy34EF.tmp"), "another letter");
}

#ifdef _WIN32
// A temporary file is ours when it bears both our name pattern and the mark it was created with: the
// leftover of a writer that died goes at the next move into its folder, a letter of the same name
// without the mark stays.
TEST_F(FileSystemContract, OnlyALeftoverWithOurMarkIsSwept) {
  const std::string leftover = P(R"(Base\Letters\12\~classement-dead01.tmp)");
  // Stands in for a writer that died: the file bears the name pattern and the temporary attribute,
  // and nobody holds it. The handle must be closed before the move, because it was opened without
  // sharing and would keep others from deleting the file.
  const HANDLE made = CreateFileW(platform_windows::LongPath(leftover).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  // Read back because a file system may accept the attribute at creation without keeping it. There
  // the mark cannot be tested, so the case is skipped.
  const DWORD attributes = GetFileAttributesW(platform_windows::LongPath(leftover).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_TEMPORARY) == 0) {
    GTEST_SKIP() << "this file system keeps no temporary mark: no leftover can be told from a letter, none is swept";
  }
  // The counterpart of the leftover: the same name pattern without the attribute, so only the mark
  // can tell the two apart.
  scratch_.Write("Base/Letters/12/~classement-ab12CD.tmp", "a letter");
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\b.doc)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), (Names{"b.doc", "~classement-ab12CD.tmp"}));
  // The placed copy does not keep the mark.
  const DWORD placed = GetFileAttributesW(platform_windows::LongPath(P(R"(Base\Letters\12\b.doc)")).c_str());
  // A failed query is caught as well, since INVALID_FILE_ATTRIBUTES has every bit set and the
  // result would not be 0.
  EXPECT_EQ(placed & FILE_ATTRIBUTE_TEMPORARY, 0u);
}
#endif

// The answer has three states: equal, different, and none when one side cannot be read as a file.
// Comparing the optional with false does not accept an empty one, so "different" and "no answer"
// stay apart here.
TEST_P(FileSystemRules, SameContentComparesTheBytes) {
  scratch_.Write("Base/Letters/12/same.doc", "letter a");
  EXPECT_EQ(fs_->SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\SAME.doc)")), true);
  EXPECT_EQ(fs_->SameContent(P(R"(Base\Letters\A.DOC)"), P(R"(Base\Letters\a.doc)")), true);
  // Both letters are 8 bytes long and differ only in the last one, so neither the size nor the
  // first bytes can settle it.
  EXPECT_EQ(fs_->SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\b.doc)")), false);  // same size
  EXPECT_EQ(fs_->SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\été.txt)")), false);
  // A missing file and, below, a folder give no answer rather than "different", which a caller
  // could take for a fact about two letters.
  EXPECT_EQ(fs_->SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\z.doc)")), std::nullopt);
  EXPECT_EQ(fs_->SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\Sub)")), std::nullopt);
}

TEST_F(FileSystemContract, DeleteAndRenameWorkWhateverTheCase) {
  ASSERT_TRUE(fs_->DeleteFile(P(R"(BASE\letters\B.DOC)")).ok());
  EXPECT_FALSE(scratch_.Exists("Base/Letters/b.doc"));
  // The new name already matches an entry when case is ignored, but that entry is the file being
  // renamed, so it must not be refused as taken.
  ASSERT_TRUE(fs_->RenameFile(P(R"(Base\Letters\A.DOC)"), "A.doc").ok());  // case only
  // The expected names stand in byte order: digits, capitals, small letters, then accented ones.
  // Names added to such lists must keep that order.
  EXPECT_EQ(scratch_.Names("Base/Letters"), (Names{"12", "A.doc", "Sub", "été.txt"}));
  ASSERT_TRUE(fs_->RenameFile(P(R"(Base\Letters\a.doc)"), "c.doc.").ok());  // trailing dot
  EXPECT_EQ(scratch_.Read("Base/Letters/c.doc"), "letter a");
  EXPECT_FALSE(fs_->FileExists(P(R"(Base\Letters\a.doc)")));
}

TEST_F(FileSystemContract, AReadOnlyFileIsAClearErrorAndStays) {
  scratch_.Write("Base/Letters/locked.doc", "kept");
  scratch_.MakeReadOnly("Base/Letters/locked.doc");
  // A namesake one folder below: the delete is aimed at this one, and the other shows that the
  // parent folder was left alone.
  scratch_.Write("Base/Letters/12/locked.doc", "older");
  scratch_.MakeReadOnly("Base/Letters/12/locked.doc");
#ifndef _WIN32
  // Permissions do not stop root, so the refusal expected below could not be observed.
  if (geteuid() == 0) GTEST_SKIP() << "root writes where it likes";
#endif
  const Status deleted = fs_->DeleteFile(P(R"(Base\Letters\12\LOCKED.doc)"));
#ifdef _WIN32
  // Only Windows is held to the exact kind; elsewhere it is enough that the delete fails and says
  // why.
  EXPECT_EQ(deleted.code(), ErrorCode::kReadOnly);
#else
  EXPECT_FALSE(deleted.ok());
#endif
  EXPECT_FALSE(deleted.description().empty());
  EXPECT_EQ(scratch_.Read("Base/Letters/12/locked.doc"), "older");
  EXPECT_EQ(scratch_.Read("Base/Letters/locked.doc"), "kept");
}

TEST_F(FileSystemContract, OnlyAnEmptyFolderIsRemoved) {
  scratch_.MakeFolder("Base/Letters/13/Deep");
  struct Case {
    const char* path;
    ErrorCode code;
  };
  // A folder that holds something is kOther whether the content is a file or a folder. A path that
  // leads to no folder is kNotFound, even when a file stands there or the parent is missing too.
  const Case refused[] = {
      {R"(Base\Letters\13)", ErrorCode::kOther},        // holds a folder
      {R"(Base\Letters\Sub\)", ErrorCode::kOther},      // holds a file
      {R"(Base\Letters\a.doc)", ErrorCode::kNotFound},  // a file is not a folder
      {R"(Base\Letters\99)", ErrorCode::kNotFound},
      {R"(Base\Nowhere\99)", ErrorCode::kNotFound},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(fs_->RemoveEmptyFolder(P(c.path)).code(), c.code) << c.path;
  }
  // A refusal must not have emptied the folder first, so what is inside is checked, not just the
  // folder.
  EXPECT_EQ(scratch_.Read("Base/Letters/Sub/inner.txt"), "inner");
  EXPECT_EQ(scratch_.Read("Base/Letters/a.doc"), "letter a");
  EXPECT_TRUE(fs_->FolderExists(P(R"(Base\Letters\13\Deep)")));

  // The order matters: 13 was refused above because it holds Deep, and becomes removable only once
  // Deep is gone.
  ASSERT_TRUE(fs_->RemoveEmptyFolder(P(R"(BASE\letters\13\DEEP\)")).ok());
  ASSERT_TRUE(fs_->RemoveEmptyFolder(P(R"(base\Letters\13)")).ok());
  EXPECT_FALSE(fs_->FolderExists(P(R"(Base\Letters\13)")));
  EXPECT_EQ(scratch_.Names("Base/Letters"), (Names{"12", "Sub", "a.doc", "b.doc", "été.txt"}));
  // What the file system knew of the folder went with it: it can be made again, and used.
  ASSERT_TRUE(fs_->CreateFolder(P(R"(Base\Letters\13)")).ok());
  // Moving a letter in shows that the new folder is truly usable, and not just reported as
  // created.
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\13\a.doc)")).ok());
  EXPECT_EQ(scratch_.Read("Base/Letters/13/a.doc"), "letter a");
}

#ifndef _WIN32
TEST_F(FileSystemContract, ALinkToAFolderIsNeverRemoved) {
  // The folder behind the link is empty, so a refusal cannot be put down to its content: being a
  // link is the only difference.
  scratch_.MakeFolder("Base/Empty");
  ASSERT_EQ(symlink(scratch_.Native("Base/Empty").c_str(), scratch_.Native("Base/Letters/Link").c_str()), 0);
  EXPECT_FALSE(fs_->RemoveEmptyFolder(P(R"(Base\Letters\Link)")).ok());
  // The link itself must survive, and the next check says the same of the folder it points to.
  EXPECT_EQ(scratch_.Names("Base/Letters"), (Names{"12", "Link", "Sub", "a.doc", "b.doc", "été.txt"}));
  EXPECT_TRUE(scratch_.Exists("Base/Empty"));
}
#endif

// Existence and designation part here: a name shared by twins exists, but no single file can be
// given for it. A change that would have to choose between them is refused as kAmbiguous.
TEST_P(FileSystemRules, TwoNamesDifferingOnlyByCaseAreNeverPicked) {
  if (!scratch_.CanMakeCaseTwins()) GTEST_SKIP() << "this machine's own calls cannot make case twins";
  scratch_.Write("Base/Letters/dup.doc", "one");
  scratch_.Write("Base/Letters/DUP.doc", "two");
  // Twin folders with different content, so that x.txt is in one of them only.
  scratch_.Write("Base/twins/x.txt", "1");
  scratch_.Write("Base/Twins/y.txt", "2");
  EXPECT_TRUE(fs_->FileExists(P(R"(Base\Letters\Dup.Doc)")));
  EXPECT_EQ(fs_->NativePathOfFile(P(R"(Base\Letters\dup.doc)")), std::nullopt);
  EXPECT_TRUE(fs_->FileExists(P(R"(Base\TWINS\x.txt)")));
  // Only one of the twin folders holds x.txt, yet that does not settle which folder TWINS means:
  // an ambiguous parent is enough to withhold the native path.
  EXPECT_EQ(fs_->NativePathOfFile(P(R"(Base\TWINS\x.txt)")), std::nullopt);
  // Spelling one twin exactly, as here, does not select it.
  EXPECT_EQ(fs_->DeleteFile(P(R"(Base\Letters\dup.doc)")).code(), ErrorCode::kAmbiguous);
  EXPECT_EQ(fs_->MoveFile(P(R"(Base\Letters\dup.doc)"), P(R"(Base\Letters\12\d.doc)")).code(), ErrorCode::kAmbiguous);
  // The source is clear and only the target is ambiguous: replacing either twin would be a guess,
  // so neither is touched.
  EXPECT_EQ(fs_->CopyFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\Dup.doc)")).code(), ErrorCode::kAmbiguous);
  // Ambiguity is reported ahead of the obstacle: with a single dup.doc this would be a file in the
  // way, kAlreadyExists as in the failure table.
  EXPECT_EQ(fs_->ForceFolders(P(R"(Base\Letters\dup.doc\x)")).code(), ErrorCode::kAmbiguous);
  // The folder also holds a file, which alone would give kOther; the doubt about which folder is
  // meant comes first.
  EXPECT_EQ(fs_->RemoveEmptyFolder(P(R"(Base\twins)")).code(), ErrorCode::kAmbiguous);
  EXPECT_EQ(scratch_.Read("Base/Letters/dup.doc"), "one");
  EXPECT_EQ(scratch_.Read("Base/Letters/DUP.doc"), "two");
  // In the Plan run, a change refused as ambiguous must not have reached the plan either.
  EXPECT_EQ(log_.count, 0);
}

}  // namespace
}  // namespace classement
