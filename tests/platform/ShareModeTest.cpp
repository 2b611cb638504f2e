// On a share the folder sets are trusted as they stand: another program's change is learnt only
// when one of our operations runs into it. Whatever that program does between two calls, each
// operation either succeeds or fails with a clear kind, and no file is lost, replaced or doubled.
// On a local disk the same holds while letters move (a burst of moves); once they stop, the sets
// follow others' changes at once again.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/LinuxFileSystem.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

using platform_linux::FolderWatching;
using platform_linux::LinuxFileSystem;
namespace fs = std::filesystem;

constexpr char kLetters[] = "drive_c/Base/Letters";

// Every file under the prefix's letters folder, by its path below it, with its content.
std::map<std::string, std::string> Files(const testing::TempPrefix& prefix) {
  std::map<std::string, std::string> files;
  const fs::path root = prefix.Native(kLetters);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class ShareMode : public ::testing::Test {
 protected:
  // How the file system under test keeps its sets: on a local disk, the move below begins a burst.
  virtual FolderWatching Watching() const { return FolderWatching::kShare; }

  void SetUp() override {
    prefix_.Write(std::string(kLetters) + "/a.doc", "letter a");
    prefix_.Write(std::string(kLetters) + "/b.doc", "letter b");
    prefix_.MakeFolder(std::string(kLetters) + "/Dupont");
    prefix_.MakeFolder("outside");
    fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), Watching());
    // Every folder listed, as the run has them once it has filed a letter of the patient.
    ASSERT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\Dupont)"));
    ASSERT_TRUE(fs_->MoveFile(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\Dupont\a.doc)").ok());
    ASSERT_TRUE(fs_->FileExists(R"(C:\Base\Letters\b.doc)"));
    ASSERT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\b.doc)"));
  }

 public:
  // For the other program of the cases.
  std::string Letter(const std::string& relative) const { return std::string(kLetters) + "/" + relative; }
  void Move(const std::string& from, const std::string& to) const {
    ASSERT_EQ(rename(prefix_.Native(from).c_str(), prefix_.Native(to).c_str()), 0) << from;
  }

  testing::TempPrefix prefix_;

 protected:
  std::unique_ptr<LinuxFileSystem> fs_;
};

struct BehindTheBack {
  const char* what;
  // What the other program does once the sets are made.
  std::function<void(ShareMode&)> change;
  bool by_copy;             // the move takes the path between two disks
  ErrorCode expected;       // of the move of Letters\b.doc into Letters\Dupont\b.doc
  // Every file of the letters folder afterwards, with its content.
  std::map<std::string, std::string> files;
  // A second move of the letter, once the sets were renewed by the failure: ok, or nothing to do.
  bool second_moves;
};

void PrintTo(const BehindTheBack& c, std::ostream* out) { *out << c.what; }

// Each change, on a share and on a local disk while letters move.
class ShareModeChanges : public ShareMode,
                         public ::testing::WithParamInterface<std::tuple<BehindTheBack, FolderWatching>> {
 protected:
  FolderWatching Watching() const override { return std::get<1>(GetParam()); }
};

TEST_P(ShareModeChanges, AContradictionIsMetByAFailureThatLosesNothing) {
  const BehindTheBack& c = std::get<0>(GetParam());
  c.change(*this);
  fs_->SetMovesByCopy(c.by_copy);
  ASSERT_TRUE(fs_->ForceFolders(R"(C:\Base\Letters\Dupont)").ok());
  const Status moved = fs_->MoveFileIfFree(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\Dupont\b.doc)");
  EXPECT_EQ(moved.code(), c.expected) << moved.description();
  EXPECT_EQ(Files(prefix_), c.files);
  // The sets now follow the disk: a new attempt decides from what is there.
  ASSERT_TRUE(fs_->ForceFolders(R"(C:\Base\Letters\Dupont)").ok());
  const Status again = fs_->MoveFileIfFree(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\Dupont\b.doc)");
  EXPECT_EQ(again.ok(), c.second_moves) << again.description();
  EXPECT_EQ(fs_->FileExists(R"(C:\Base\Letters\Dupont\b.doc)"), prefix_.Exists(Letter("Dupont/b.doc")));
  EXPECT_EQ(fs_->FileExists(R"(C:\Base\Letters\b.doc)"), prefix_.Exists(Letter("b.doc")));
}

const BehindTheBack kChanges[] = {
    {"the letter taken away",
     [](ShareMode& t) { t.Move(t.Letter("b.doc"), "outside/b.doc"); }, false, ErrorCode::kNotFound,
     {{"Dupont/a.doc", "letter a"}}, false},
    {"a file put where the letter goes",
     [](ShareMode& t) { t.prefix_.Write(t.Letter("Dupont/b.doc"), "theirs"); }, false, ErrorCode::kAlreadyExists,
     {{"Dupont/a.doc", "letter a"}, {"Dupont/b.doc", "theirs"}, {"b.doc", "letter b"}}, false},
    {"a file put where the letter goes, between two disks",
     [](ShareMode& t) { t.prefix_.Write(t.Letter("Dupont/b.doc"), "theirs"); }, true, ErrorCode::kAlreadyExists,
     {{"Dupont/a.doc", "letter a"}, {"Dupont/b.doc", "theirs"}, {"b.doc", "letter b"}}, false},
    {"the patient folder taken away",
     [](ShareMode& t) { t.Move(t.Letter("Dupont"), "outside/Dupont"); }, false, ErrorCode::kNotFound,
     {{"b.doc", "letter b"}}, true},
    {"the patient folder replaced by an empty one",
     [](ShareMode& t) {
       t.Move(t.Letter("Dupont"), "outside/Dupont");
       t.prefix_.MakeFolder(t.Letter("Dupont"));
     },
     false, ErrorCode::kOk, {{"Dupont/b.doc", "letter b"}}, false},
    {"the letter put back under another case",
     [](ShareMode& t) { t.Move(t.Letter("b.doc"), t.Letter("B.DOC")); }, false, ErrorCode::kOk,
     {{"Dupont/a.doc", "letter a"}, {"Dupont/b.doc", "letter b"}}, false},
    {"another letter added beside it",
     [](ShareMode& t) { t.prefix_.Write(t.Letter("c.doc"), "letter c"); }, false, ErrorCode::kOk,
     {{"Dupont/a.doc", "letter a"}, {"Dupont/b.doc", "letter b"}, {"c.doc", "letter c"}}, false},
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<BehindTheBack, FolderWatching>>& row) {
  std::string name;
  for (const char* p = std::get<0>(row.param).what; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    else if (*p == ' ') name += '_';
  }
  return name + (std::get<1>(row.param) == FolderWatching::kShare ? "_OnAShare" : "_LocallyWhileLettersMove");
}

INSTANTIATE_TEST_SUITE_P(OtherPrograms, ShareModeChanges,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(FolderWatching::kShare, FolderWatching::kNotices)),
                         CaseName);

// On a local disk, once the letters stop moving for the busy gap, every set made meanwhile is
// dropped and the notices are back: another program's changes are seen at once again, in the
// folders the burst made too.
TEST(LocalBurst, OnceLettersStopMovingOthersChangesAreSeenAtOnce) {
  testing::TempPrefix prefix;
  prefix.Write(std::string(kLetters) + "/a.doc", "letter a");
  prefix.Write(std::string(kLetters) + "/b.doc", "letter b");
  LinuxFileSystem files(prefix.root(), FolderWatching::kNotices);
  files.SetBusyGap(std::chrono::milliseconds(50));
  ASSERT_TRUE(files.ForceFolders(R"(C:\Base\Letters\Dupont)").ok());
  ASSERT_TRUE(files.MoveFileIfFree(R"(C:\Base\Letters\a.doc)", R"(C:\Base\Letters\Dupont\a.doc)").ok());
  ASSERT_TRUE(files.index().InBurst());
  prefix.Write(std::string(kLetters) + "/c.doc", "letter c");
  prefix.Write(std::string(kLetters) + "/Dupont/d.doc", "letter d");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));

  EXPECT_TRUE(files.FileExists(R"(C:\Base\Letters\C.DOC)"));
  EXPECT_TRUE(files.FileExists(R"(C:\Base\Letters\Dupont\d.doc)"));
  EXPECT_FALSE(files.index().InBurst());
  ASSERT_EQ(unlink(prefix.Native(std::string(kLetters) + "/Dupont/d.doc").c_str()), 0);
  ASSERT_EQ(unlink(prefix.Native(std::string(kLetters) + "/c.doc").c_str()), 0);
  EXPECT_FALSE(files.FileExists(R"(C:\Base\Letters\Dupont\d.doc)"));
  EXPECT_FALSE(files.FileExists(R"(C:\Base\Letters\c.doc)"));
  prefix.Write(std::string(kLetters) + "/Dupont/e.doc", "letter e");
  EXPECT_TRUE(files.FileExists(R"(C:\Base\Letters\Dupont\E.doc)"));
  EXPECT_EQ(prefix.Read(std::string(kLetters) + "/Dupont/a.doc"), "letter a");
}

// A folder we make is known to be empty; a folder once listed is never listed again while nothing
// contradicts its set.
TEST_F(ShareMode, FoldersAreListedOnceAndNewFoldersNever) {
  prefix_.Write(Letter("c.doc"), "letter c");
  fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), FolderWatching::kShare);
  ASSERT_FALSE(fs_->FileExists(R"(C:\Base\Letters\none.doc)"));  // every level listed
  const long listed = fs_->index().listings();
  ASSERT_EQ(listed, 3);
  ASSERT_TRUE(fs_->ForceFolders(R"(C:\Base\Letters\Durand)").ok());
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Durand\c.doc)"));
  ASSERT_TRUE(fs_->MoveFileIfFree(R"(C:\Base\Letters\c.doc)", R"(C:\Base\Letters\Durand\C.doc)").ok());
  for (int i = 0; i < 50; ++i) {
    EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\DURAND\c.DOC)"));
    EXPECT_TRUE(fs_->FolderExists(R"(C:\Base\Letters\durand)"));
    EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\c.doc)"));
    EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\b.doc)"));
  }
  EXPECT_EQ(fs_->index().listings(), listed);
  EXPECT_EQ(prefix_.Read(Letter("Durand/C.doc")), "letter c");
}

// The calls of a share that cannot refuse a rename onto a taken name (FUSE file systems answer
// RENAME_NOREPLACE with EINVAL): RenameNoReplace emulated, as the real calls do there, and counted.
class CannotRefuse final : public platform_linux::DiskCalls {
 public:
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    ++emulated;
    SetLastNoReplaceUnsupported(true);
    struct stat there {};
    if (lstat(to.c_str(), &there) == 0) return EEXIST;
    return Rename(from, to);
  }
  int emulated = 0;
};

// Once a share is known not to refuse, the move onto a name believed free goes straight to an lstat
// and a rename, and still never replaces a file that came meanwhile.
TEST_F(ShareMode, WhereTheShareCannotRefuseAFileThatCameIsNeverReplaced) {
  CannotRefuse calls;
  prefix_.Write(Letter("c.doc"), "letter c");
  fs_ = std::make_unique<LinuxFileSystem>(prefix_.root(), FolderWatching::kShare);
  fs_->SetDiskCalls(calls);
  ASSERT_TRUE(fs_->MoveFileIfFree(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\Dupont\b.doc)").ok());
  EXPECT_EQ(calls.emulated, 1);
  prefix_.Write(Letter("Dupont/c.doc"), "theirs");
  EXPECT_EQ(fs_->MoveFileIfFree(R"(C:\Base\Letters\c.doc)", R"(C:\Base\Letters\Dupont\c.doc)").code(),
            ErrorCode::kAlreadyExists);
  EXPECT_EQ(calls.emulated, 1);  // known: not asked again
  EXPECT_EQ(prefix_.Read(Letter("Dupont/c.doc")), "theirs");
  EXPECT_EQ(prefix_.Read(Letter("c.doc")), "letter c");
  EXPECT_EQ(prefix_.Read(Letter("Dupont/b.doc")), "letter b");
  fs_->SetDiskCalls(platform_linux::RealDiskCalls());
}

// A folder of the path gone behind the back: the set that vouched for it is renewed, and the path
// made again where asked.
TEST_F(ShareMode, AFolderGoneBehindTheBackIsMadeAgainWhereAsked) {
  Move(Letter("Dupont"), "outside/Dupont");
  EXPECT_EQ(fs_->DeleteFile(R"(C:\Base\Letters\Dupont\a.doc)").code(), ErrorCode::kNotFound);
  ASSERT_TRUE(fs_->ForceFolders(R"(C:\Base\Letters\Dupont\Ancien)").ok());
  EXPECT_TRUE(fs::is_directory(prefix_.Native(Letter("Dupont/Ancien"))));
  EXPECT_FALSE(fs_->FileExists(R"(C:\Base\Letters\Dupont\a.doc)"));
  EXPECT_EQ(prefix_.Read("outside/Dupont/a.doc"), "letter a");
}

// A folder another program made meanwhile is taken as it is, with what it holds.
TEST_F(ShareMode, AFolderMadeMeanwhileIsUsedAsItIs) {
  prefix_.Write(Letter("Durand/b.doc"), "theirs");
  ASSERT_TRUE(fs_->ForceFolders(R"(C:\Base\Letters\Durand)").ok());
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\Durand\B.doc)"));
  EXPECT_EQ(fs_->MoveFileIfFree(R"(C:\Base\Letters\b.doc)", R"(C:\Base\Letters\Durand\b.doc)").code(),
            ErrorCode::kAlreadyExists);
  EXPECT_EQ(fs_->CreateFolder(R"(C:\Base\Letters\Durand)").code(), ErrorCode::kAlreadyExists);
  EXPECT_EQ(prefix_.Read(Letter("Durand/b.doc")), "theirs");
  EXPECT_EQ(prefix_.Read(Letter("b.doc")), "letter b");
}

// What this process writes by other means (settings files through an object of their own, the
// engine's configuration through its native path) is seen by every object at once.
TEST_F(ShareMode, FilesThisProcessWritesByOtherMeansAreSeen) {
  ASSERT_FALSE(fs_->FileExists(R"(C:\Base\engine.cfg)"));
  ASSERT_FALSE(fs_->FileExists(R"(C:\Base\Vantrope.ini)"));
  LinuxFileSystem settings(prefix_.root(), FolderWatching::kShare);
  ASSERT_TRUE(settings.ReplaceWholeFile(R"(C:\Base\engine.cfg)", "config").ok());
  EXPECT_EQ(fs_->ReadWholeFile(R"(C:\Base\engine.cfg)"), "config");
  EXPECT_TRUE(settings.FileExists(R"(C:\Base\ENGINE.CFG)"));
  // Written natively, then told.
  prefix_.Write("drive_c/Base/Vantrope.ini", "[Database]");
  settings.NoteAdded(prefix_.Native("drive_c/Base"), "Vantrope.ini");
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\vantrope.INI)"));
  // Its own write, through its own object.
  ASSERT_TRUE(fs_->ReplaceWholeFile(R"(C:\Base\Letters\Dupont\notes.cfg)", "notes").ok());
  EXPECT_TRUE(fs_->FileExists(R"(C:\Base\Letters\Dupont\notes.cfg)"));
  EXPECT_TRUE(settings.FileExists(R"(C:\Base\Letters\Dupont\notes.cfg)"));
}

// Two runs on one share, each with its own sets, file the same letters turn by turn: each letter
// ends in its folder once, whichever run moved it.
TEST_F(ShareMode, TwoRunsOnOneShareFileEachLetterOnce) {
  const int letters = 40;
  for (int i = 0; i < letters; ++i) prefix_.Write(Letter("l" + std::to_string(i) + ".doc"), "letter " + std::to_string(i));
  LinuxFileSystem first(prefix_.root(), FolderWatching::kShare);
  LinuxFileSystem second(prefix_.root(), FolderWatching::kShare);
  for (LinuxFileSystem* files : {&first, &second}) ASSERT_TRUE(files->FileExists(R"(C:\Base\Letters\l0.doc)"));
  for (int i = 0; i < letters; ++i) {
    const std::string name = "l" + std::to_string(i) + ".doc";
    const std::string folder = R"(C:\Base\Letters\P)" + std::to_string(i % 3);
    for (LinuxFileSystem* files : {&first, &second}) {
      LinuxFileSystem& run = (i % 2 == 0) == (files == &first) ? first : second;
      ASSERT_TRUE(run.ForceFolders(folder).ok()) << name;
      const Status moved = run.MoveFileIfFree(R"(C:\Base\Letters\)" + name, folder + "\\" + name);
      EXPECT_TRUE(moved.ok() || moved.code() == ErrorCode::kNotFound) << name << ": " << moved.description();
    }
  }
  std::map<std::string, std::string> expected{{"Dupont/a.doc", "letter a"}, {"b.doc", "letter b"}};
  for (int i = 0; i < letters; ++i) {
    expected["P" + std::to_string(i % 3) + "/l" + std::to_string(i) + ".doc"] = "letter " + std::to_string(i);
  }
  EXPECT_EQ(Files(prefix_), expected);
}

}  // namespace
}  // namespace classement
