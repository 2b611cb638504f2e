// Other programs change the letters while the file system works, behind whatever it knows of the
// folders it has looked into: a letter added, removed or replaced meanwhile is filed or left for a
// later run, never lost nor duplicated, a name that came meanwhile is never overwritten, and what a
// failed change teaches is used at once. The same cases on both back ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/windows/Win32.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsFileSystem.h"
#endif

#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "tests/support/ScratchMachine.h"

namespace classement {
namespace {

using Names = std::vector<std::string>;

class ChangesBehindTheBack : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("Base/Letters/a.doc", "letter a");
    scratch_.Write("Base/Letters/b.doc", "letter b");
    scratch_.Write("Base/Letters/12/old.doc", "old");
    scratch_.Write("Base/Other/start.doc", "start");
    fs_ = scratch_.Files();
  }
  std::string P(const std::string& relative) const { return scratch_.Root() + relative; }
  // Moves a letter elsewhere, as a run does first (the Windows back end trusts what it lists from
  // then on), then looks into every folder, so that the back end knows each of them before the
  // changes.
  void LookEverywhere() {
    const bool first = scratch_.Exists("Base/Other/start.doc");
    ASSERT_TRUE(fs_->RenameFile(P(first ? R"(Base\Other\start.doc)" : R"(Base\Other\started.doc)"),
                                first ? "started.doc" : "start.doc")
                    .ok());
    ASSERT_TRUE(fs_->FileExists(P(R"(Base\Letters\a.doc)")));
    ASSERT_TRUE(fs_->FileExists(P(R"(Base\Letters\12\old.doc)")));
    ASSERT_FALSE(fs_->FileExists(P(R"(Base\Letters\12\new.doc)")));
    ASSERT_FALSE(fs_->FileExists(P(R"(Base\Letters\late.doc)")));
  }
  void Remove(const std::string& relative) const { std::filesystem::remove_all(scratch_.Native(relative)); }
  void ExpectNoTemporaryIn(const std::string& relative) const {
    for (const std::string& name : scratch_.Names(relative)) EXPECT_FALSE(name.starts_with("~classement-")) << name;
  }
  // Makes a second entry that differs from an existing one only by case, as another program may;
  // false when this machine's own calls cannot.
  bool MakeTwin(const std::string& relative, const std::string& content) const {
#ifdef _WIN32
    // Wine's own calls match names without regard to case, so a Unix shell writes the file, in the
    // folder Wine names on the Unix side. Real Windows has neither.
    using UnixName = char*(__cdecl*)(LPCWSTR);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name");
    if (found == nullptr) return false;
    UnixName unix_name = nullptr;
    static_assert(sizeof unix_name == sizeof found);
    std::memcpy(&unix_name, &found, sizeof found);
    const std::size_t slash = relative.rfind('\\');
    char* folder = unix_name(platform_windows::Widen(P(relative.substr(0, slash))).c_str());
    if (folder == nullptr) return false;
    const std::string command = "/bin/sh -c \"printf %s '" + content + "' > '" + folder + "/" +
                                relative.substr(slash + 1) + "'\"";
    HeapFree(GetProcessHeap(), 0, folder);
    std::wstring line = platform_windows::Widen(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine gives no handle to wait for a Unix program on: the entry is looked for, a few seconds.
    std::string native = relative;
    for (char& c : native) {
      if (c == '\\') c = '/';
    }
    const std::string parent = native.substr(0, native.rfind('/'));
    const std::string name = native.substr(native.rfind('/') + 1);
    for (int wait = 0; wait < 100; ++wait) {
      for (const std::string& present : scratch_.Names(parent)) {
        if (present == name) return true;
      }
      Sleep(50);
    }
    return false;
#else
    std::string native = relative;
    for (char& c : native) {
      if (c == '\\') c = '/';
    }
    scratch_.Write(native, content);
    return true;
#endif
  }

  testing::ScratchMachine scratch_;
  std::unique_ptr<FileSystem> fs_;
};

// The ways another program adds a file: its own calls, or another file system object of ours.
struct Adder {
  const char* how;
  std::function<void(const testing::ScratchMachine&, const std::string& relative, const std::string& content)> add;
};
const Adder kAdders[] = {
    {"native calls",
     [](const testing::ScratchMachine& scratch, const std::string& relative, const std::string& content) {
       scratch.Write(relative, content);
     }},
    {"another file system object",
     [](const testing::ScratchMachine& scratch, const std::string& relative, const std::string& content) {
       scratch.Write("elsewhere.tmp", content);
       std::string windows = relative;
       for (char& c : windows) {
         if (c == '/') c = '\\';
       }
       const std::unique_ptr<FileSystem> other = scratch.Files();
       ASSERT_TRUE(other->MoveFile(scratch.Root() + "elsewhere.tmp", scratch.Root() + windows).ok());
     }},
};

// Windows refuses a name that differs from an existing one only by case by itself. On Linux, while
// letters move, the kernel refuses only the exact name, and a name another program made meanwhile
// under another case is not known, as on a share: there the move is asked under the exact name.
#ifdef _WIN32
constexpr char kTakenName[] = "NEW.doc";
#else
constexpr char kTakenName[] = "new.doc";
#endif

TEST_F(ChangesBehindTheBack, ANameThatCameMeanwhileIsNeverOverwritten) {
  for (const Adder& adder : kAdders) {
    SCOPED_TRACE(adder.how);
    Remove("Base/Letters/12/new.doc");
    fs_ = scratch_.Files();
    LookEverywhere();
    adder.add(scratch_, "Base/Letters/12/new.doc", "theirs");
    EXPECT_EQ(fs_->MoveFileIfFree(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\)") + kTakenName).code(),
              ErrorCode::kAlreadyExists);
    EXPECT_EQ(scratch_.Read("Base/Letters/12/new.doc"), "theirs");
    EXPECT_EQ(scratch_.Read("Base/Letters/b.doc"), "letter b");
    EXPECT_EQ(scratch_.Names("Base/Letters/12"), (Names{"new.doc", "old.doc"}));
    // What the failure taught is known from now on.
    EXPECT_TRUE(fs_->FileExists(P(R"(Base\Letters\12\new.doc)")));
    ExpectNoTemporaryIn("Base/Letters/12");
  }
}

TEST_F(ChangesBehindTheBack, ALetterAddedMeanwhileIsFiledOrLeftForALaterRun) {
  for (const Adder& adder : kAdders) {
    SCOPED_TRACE(adder.how);
    Remove("Base/Letters/12/late.doc");
    fs_ = scratch_.Files();
    LookEverywhere();
    adder.add(scratch_, "Base/Letters/late.doc", "late");
    const Status moved = fs_->MoveFile(P(R"(Base\Letters\late.doc)"), P(R"(Base\Letters\12\late.doc)"));
    if (moved.ok()) {
      EXPECT_EQ(scratch_.Read("Base/Letters/12/late.doc"), "late");
      EXPECT_FALSE(scratch_.Exists("Base/Letters/late.doc"));
    } else {
      EXPECT_EQ(moved.code(), ErrorCode::kNotFound);
      EXPECT_EQ(scratch_.Read("Base/Letters/late.doc"), "late");
      EXPECT_FALSE(scratch_.Exists("Base/Letters/12/late.doc"));
      Remove("Base/Letters/late.doc");
    }
  }
}

TEST_F(ChangesBehindTheBack, ALetterRemovedMeanwhileIsReportedMissingAndNothingElseChanges) {
  struct Case {
    const char* what;
    std::function<Status(FileSystem&)> call;
    const char* concerned;  // the path whose letter is gone
  };
  const Case cases[] = {
      {"move", [&](FileSystem& fs) { return fs.MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\a.doc)")); },
       R"(Base\Letters\a.doc)"},
      {"move if free",
       [&](FileSystem& fs) { return fs.MoveFileIfFree(P(R"(Base\Letters\12\old.doc)"), P(R"(Base\Letters\old.doc)")); },
       R"(Base\Letters\12\old.doc)"},
      {"copy", [&](FileSystem& fs) { return fs.CopyFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\c.doc)")); },
       R"(Base\Letters\a.doc)"},
      {"delete", [&](FileSystem& fs) { return fs.DeleteFile(P(R"(Base\Letters\a.doc)")); }, R"(Base\Letters\a.doc)"},
      {"rename", [&](FileSystem& fs) { return fs.RenameFile(P(R"(Base\Letters\12\old.doc)"), "older.doc"); },
       R"(Base\Letters\12\old.doc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_.Write("Base/Letters/a.doc", "letter a");
    scratch_.Write("Base/Letters/12/old.doc", "old");
    fs_ = scratch_.Files();
    LookEverywhere();
    Remove("Base/Letters/a.doc");
    ASSERT_TRUE(scratch_.Files()->DeleteFile(P(R"(Base\Letters\12\old.doc)")).ok());
    EXPECT_EQ(c.call(*fs_).code(), ErrorCode::kNotFound);
    EXPECT_EQ(scratch_.Names("Base/Letters"), (Names{"12", "b.doc"}));
    EXPECT_TRUE(scratch_.Names("Base/Letters/12").empty());
    // The failure taught that the letter is gone.
    EXPECT_FALSE(fs_->FileExists(P(c.concerned)));
  }
  // The other letters still go.
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\b.doc)")).ok());
  EXPECT_EQ(scratch_.Read("Base/Letters/12/b.doc"), "letter b");
}

TEST_F(ChangesBehindTheBack, AFolderRemovedOrMadeAgainMeanwhile) {
  LookEverywhere();
  Remove("Base/Letters/12");
  scratch_.Write("Base/Letters/12/new.doc", "theirs");
  EXPECT_EQ(fs_->MoveFileIfFree(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\new.doc)")).code(),
            ErrorCode::kAlreadyExists);
  EXPECT_EQ(fs_->MoveFile(P(R"(Base\Letters\12\old.doc)"), P(R"(Base\Letters\old.doc)")).code(), ErrorCode::kNotFound);
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\b.doc)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), (Names{"b.doc", "new.doc"}));
  EXPECT_EQ(scratch_.Read("Base/Letters/12/new.doc"), "theirs");

  // Gone for good: a move into it fails and keeps the letter; the folder can be made again.
  Remove("Base/Letters/12");
  EXPECT_EQ(fs_->MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\a.doc)")).code(), ErrorCode::kNotFound);
  EXPECT_EQ(scratch_.Read("Base/Letters/a.doc"), "letter a");
  EXPECT_FALSE(fs_->FolderExists(P(R"(Base\Letters\12)")));
  ASSERT_TRUE(fs_->ForceFolders(P(R"(Base\Letters\12\Deep)")).ok());
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\Deep\a.doc)")).ok());
  EXPECT_EQ(scratch_.Read("Base/Letters/12/Deep/a.doc"), "letter a");

  // A folder made by another program where one is wanted is used as it is.
  scratch_.MakeFolder("Base/Letters/13");
  ASSERT_TRUE(fs_->ForceFolders(P(R"(Base\Letters\13\Deeper)")).ok());
  EXPECT_EQ(scratch_.Names("Base/Letters/13"), Names{"Deeper"});
  EXPECT_EQ(fs_->CreateFolder(P(R"(Base\Letters\13)")).code(), ErrorCode::kAlreadyExists);
}

TEST_F(ChangesBehindTheBack, ACaseTwinMadeMeanwhileIsAnAmbiguityOnceTheFolderIsLookedAtAgain) {
  LookEverywhere();
  if (!MakeTwin(R"(Base\Letters\A.DOC)", "twin") || scratch_.Names("Base/Letters").size() != 4) {
    GTEST_SKIP() << "this machine's own calls cannot make case twins";
  }
  // A name that came meanwhile contradicts what the back end knew of the folder.
  scratch_.Write("Base/Letters/c.doc", "theirs");
  EXPECT_EQ(fs_->MoveFileIfFree(P(R"(Base\Letters\12\old.doc)"), P(R"(Base\Letters\c.doc)")).code(),
            ErrorCode::kAlreadyExists);
  EXPECT_TRUE(fs_->FileExists(P(R"(Base\Letters\a.doc)")));
  EXPECT_EQ(fs_->NativePathOfFile(P(R"(Base\Letters\a.doc)")), std::nullopt);
  EXPECT_EQ(fs_->MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\a.doc)")).code(), ErrorCode::kAmbiguous);
  EXPECT_EQ(fs_->DeleteFile(P(R"(Base\Letters\A.doc)")).code(), ErrorCode::kAmbiguous);
  EXPECT_EQ(scratch_.Names("Base/Letters"), (Names{"12", "A.DOC", "a.doc", "b.doc", "c.doc"}));
  EXPECT_EQ(scratch_.Read("Base/Letters/c.doc"), "theirs");
  EXPECT_EQ(scratch_.Read("Base/Letters/12/old.doc"), "old");
}

#ifdef _WIN32
// The Windows back end trusts what it listed: a move or a copy meant to replace a file never
// replaces one that came after the listing (the caller decided without knowing it), and says so.
TEST_F(ChangesBehindTheBack, AReplacingMoveOrCopyLeavesAFileThatCameMeanwhile) {
  LookEverywhere();
  scratch_.Write("Base/Letters/12/copy.doc", "theirs");
  EXPECT_EQ(fs_->CopyFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\Copy.doc)")).code(),
            ErrorCode::kAlreadyExists);
  EXPECT_EQ(scratch_.Read("Base/Letters/12/copy.doc"), "theirs");
  // The folder was listed again: a name that comes after that is as new.
  scratch_.Write("Base/Letters/12/new.doc", "theirs too");
  EXPECT_EQ(fs_->MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\new.doc)")).code(),
            ErrorCode::kAlreadyExists);
  EXPECT_EQ(scratch_.Read("Base/Letters/12/new.doc"), "theirs too");
  EXPECT_EQ(scratch_.Read("Base/Letters/b.doc"), "letter b");
  EXPECT_EQ(scratch_.Read("Base/Letters/a.doc"), "letter a");
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), (Names{"copy.doc", "new.doc", "old.doc"}));
  ExpectNoTemporaryIn("Base/Letters/12");
  // Known now, the file is replaced when the caller asks again.
  ASSERT_TRUE(fs_->MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\new.doc)")).ok());
  EXPECT_EQ(scratch_.Read("Base/Letters/12/new.doc"), "letter b");
}

// The size and last write time a journal notes of a letter are the disk's, whether the back end
// asks the disk (before letters move) or answers from a listing (while they move).
TEST_F(ChangesBehindTheBack, TheFactsOfAFileAreTheDisks) {
  const auto on_disk = [&](const std::string& relative) {
    int error = 0;
    return FileFactsAt(scratch_.Native(relative).string(), error);
  };
  scratch_.Write("Base/Letters/longer.doc", std::string(70000, 'x'));
  for (const bool moving : {false, true}) {
    SCOPED_TRACE(moving ? "while letters move" : "before");
    if (moving) LookEverywhere();
    const std::optional<FileFacts> a = fs_->FactsOfFile(P(R"(Base\LETTERS\A.DOC)"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, on_disk("Base/Letters/a.doc"));
    EXPECT_EQ(a->size, 8);
    const std::optional<FileFacts> longer = fs_->FactsOfFile(P(R"(Base\Letters\longer.doc)"));
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer, on_disk("Base/Letters/longer.doc"));
    EXPECT_EQ(longer->size, 70000);
    EXPECT_NE(longer->modified_ns, 0);
    EXPECT_FALSE(fs_->FactsOfFile(P(R"(Base\Letters\late.doc)")).has_value());
    EXPECT_FALSE(fs_->FactsOfFile(P(R"(Base\Letters\12)")).has_value());
    EXPECT_FALSE(fs_->FactsOfFile(P(R"(Base\Letters\12\)")).has_value());
  }
  // A letter the back end moved keeps its facts at its new place.
  const std::optional<FileFacts> before = fs_->FactsOfFile(P(R"(Base\Letters\b.doc)"));
  ASSERT_TRUE(fs_->MoveFileIfFree(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\b.doc)")).ok());
  EXPECT_EQ(on_disk("Base/Letters/12/b.doc"), before);
  EXPECT_EQ(fs_->FactsOfFile(P(R"(Base\Letters\12\B.doc)")), before);
}

// Each folder is listed once, however many names are looked up in it, and the back end's own
// changes need no listing; a contradiction lists again only the folders it concerns.
TEST_F(ChangesBehindTheBack, EachFolderIsListedOnceOverManyLookups) {
  platform_windows::WindowsFileSystem fs;
  // Before any letter moves, lookups ask the disk and list nothing.
  EXPECT_TRUE(fs.FileExists(P(R"(Base\Letters\a.doc)")));
  EXPECT_FALSE(fs.FileExists(P(R"(Base\Letters\late.doc)")));
  EXPECT_EQ(fs.listings(), 0);
  ASSERT_TRUE(fs.RenameFile(P(R"(Base\Other\start.doc)"), "started.doc").ok());
  ASSERT_TRUE(fs.FileExists(P(R"(Base\Letters\a.doc)")));
  const long path_listings = fs.listings();  // the root, each folder down to the letters, Other
  EXPECT_GE(path_listings, 4);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    switch (i % 4) {
      case 0: EXPECT_TRUE(fs.FileExists(P(R"(base\LETTERS\A.doc)"))); break;
      case 1: EXPECT_FALSE(fs.FileExists(P(R"(Base\Letters\)") + "none" + std::to_string(i) + ".doc")); break;
      case 2: EXPECT_TRUE(fs.FolderExists(P(R"(Base\Letters\12)"))); break;
      default: EXPECT_TRUE(fs.FileExists(P(R"(Base\Letters\12\OLD.doc)"))); break;
    }
  }
  const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::cout << "1000 lookups: " << fs.listings() << " listings in all, " << spent.count() << " µs\n";
  EXPECT_EQ(fs.listings(), path_listings + 1);  // the folder 12 once

  ASSERT_TRUE(fs.MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\a.doc)")).ok());
  ASSERT_TRUE(fs.CreateFolder(P(R"(Base\Letters\13)")).ok());
  EXPECT_FALSE(fs.FileExists(P(R"(Base\Letters\13\a.doc)")));
  ASSERT_TRUE(fs.ForceFolders(P(R"(Base\Letters\14\Deep)")).ok());
  ASSERT_TRUE(fs.RenameFile(P(R"(Base\Letters\12\a.doc)"), "renamed.doc").ok());
  ASSERT_TRUE(fs.CopyFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\14\Deep\b.doc)")).ok());
  EXPECT_TRUE(fs.FileExists(P(R"(Base\Letters\12\RENAMED.doc)")));
  EXPECT_TRUE(fs.FileExists(P(R"(Base\Letters\14\deep\B.DOC)")));
  EXPECT_FALSE(fs.FileExists(P(R"(Base\Letters\a.doc)")));
  EXPECT_EQ(fs.listings(), path_listings + 1);
  EXPECT_EQ(scratch_.Names("Base/Letters/12"), (Names{"old.doc", "renamed.doc"}));

  // A letter gone behind the back: its folder is listed again to say so; no other.
  Remove("Base/Letters/b.doc");
  EXPECT_EQ(fs.MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\13\b.doc)")).code(), ErrorCode::kNotFound);
  EXPECT_EQ(fs.listings(), path_listings + 2);  // the letters folder again
  EXPECT_FALSE(fs.FileExists(P(R"(Base\Letters\b.doc)")));
  EXPECT_EQ(fs.listings(), path_listings + 2);

  // Once the letters stop moving for a while, the sets go: a letter that came meanwhile is seen.
  scratch_.Write("Base/Letters/late.doc", "late");
  EXPECT_FALSE(fs.FileExists(P(R"(Base\Letters\late.doc)")));
  Sleep(platform_windows::WindowsFileSystem::kBusyGapMs + 500);
  EXPECT_TRUE(fs.FileExists(P(R"(Base\Letters\late.doc)")));
}
#endif

}  // namespace
}  // namespace classement
