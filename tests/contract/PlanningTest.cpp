// The planning layers of --plan on a real scratch machine: every change visible through the layer,
// told to the plan's log, and nothing at all changed on the disk or in the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "discovery/RunLock.h"
#include "platform/planning/PlanningFileSystem.h"
#include "platform/planning/PlanningRunLock.h"
#include "platform/planning/PlanningStores.h"
#include "tests/support/ScratchMachine.h"

namespace classement {
namespace {

namespace fs = std::filesystem;

// Keeps the changes in the order they arrive, so a test can compare the whole story of a plan as
// well as count its steps. The planning layers get it by reference, which is why it must outlive
// them.
class RecordingLog final : public PlanLog {
 public:
  void Planned(const PlannedChange& change) override { changes.push_back(change); }
  // "action field=text field=text", one a change.
  std::vector<std::string> Lines() const {
    // Each field brings its own leading space, so a change without fields comes out as the bare
    // action. A create-folder with one field path=X becomes "create-folder path=X".
    std::vector<std::string> lines;
    for (const PlannedChange& change : changes) {
      std::string line = change.action;
      for (const auto& [name, text] : change.fields) line += " " + name + "=" + text;
      lines.push_back(line);
    }
    return lines;
  }
  std::vector<PlannedChange> changes;
};

// Every entry below a native folder with its bytes (folders with none).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // An ordered map keyed by relative path: two snapshots compare equal whatever order the
  // directory iterator went in, and a mismatch names the entry.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // generic_string gives forward slashes on every platform, so the keys read the same on Windows
    // and Linux.
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_regular_file()) {
      // Binary mode, or Windows would turn CR LF into LF and a change of line endings would go
      // unseen.
      std::ifstream in(entry.path(), std::ios::binary);
      tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      // The slash keeps a folder apart from a file of the same name, and gives an empty folder an
      // entry of its own.
      tree[relative + "/"] = "";
    }
  }
  return tree;
}

// Each test builds its own planning layer over real_ and log_. TearDown then compares the disk
// with before_, so every test of the fixture also proves that its plan wrote nothing, without
// saying so itself.
class PlanningFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("Base/Letters/a.doc", "letter a");
    scratch_.Write("Base/Letters/b.doc", "letter b");
    scratch_.Write("Base/Letters/été.txt", "accents");
    scratch_.MakeFolder("Base/Letters/12");
    real_ = scratch_.Files();
    // Taken last, once the starting files are in place. A test that adds to the scratch disk later
    // must take before_ again or remove what it added, or TearDown fails.
    before_ = Snapshot(scratch_.NativeRoot());
  }
  void TearDown() override { EXPECT_EQ(Snapshot(scratch_.NativeRoot()), before_) << "the plan wrote on the disk"; }
  std::string P(const std::string& relative) const { return scratch_.Root() + relative; }

  // Declared first, so destroyed last: the folder is still there when real_, which works on it,
  // goes away.
  testing::ScratchMachine scratch_;
  std::unique_ptr<FileSystem> real_;
  std::map<std::string, std::string> before_;
  RecordingLog log_;
};

TEST_F(PlanningFileSystemTest, FoldersAreMadeOnceWhateverTheCaseAndOnlyInThePlan) {
  PlanningFileSystem plan(*real_, log_);
  // The parent is spelled in another case than on the disk and must still be found. The log keeps
  // the caller's spelling.
  ASSERT_TRUE(plan.CreateFolder(P(R"(base\LETTERS\13)")).ok());
  // Only the missing levels are made and told, outermost first: 13 is already in the plan, so this
  // one call logs Deep and then Deeper, without the closing backslash.
  ASSERT_TRUE(plan.ForceFolders(P(R"(BASE\letters\13\Deep\Deeper\)")).ok());
  ASSERT_TRUE(plan.ForceFolders(P(R"(base\letters\13\DEEP\deeper)")).ok());
  ASSERT_TRUE(plan.ForceFolders(P(R"(Base\Letters\12)")).ok());  // real already
  EXPECT_TRUE(plan.FolderExists(P(R"(Base\Letters\13\deep\DEEPER)")));
  EXPECT_FALSE(plan.FileExists(P(R"(Base\Letters\13\Deep)")));
  // CreateFolder is strict where ForceFolders is lenient: an existing folder is an error here, and
  // so is a missing parent on the next line.
  EXPECT_EQ(plan.CreateFolder(P(R"(Base\Letters\13\deep)")).code(), ErrorCode::kAlreadyExists);
  EXPECT_EQ(plan.CreateFolder(P(R"(Base\Letters\14\x)")).code(), ErrorCode::kNotFound);
  // A folder of the plan has no native path; a real one keeps its own.
  EXPECT_EQ(plan.NativePathOfFolder(P(R"(Base\Letters\13)")), std::nullopt);
  EXPECT_EQ(plan.NativePathOfFolder(P(R"(Base\Letters\12)")), real_->NativePathOfFolder(P(R"(Base\Letters\12)")));
  EXPECT_FALSE(real_->FolderExists(P(R"(Base\Letters\13)")));
  // Five successful levels were asked for or passed through, but only the three new folders are
  // told. Folders that were there already and refused calls leave no line.
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                              "create-folder path=" + P(R"(base\LETTERS\13)"),
                              "create-folder path=" + P(R"(BASE\letters\13\Deep)"),
                              "create-folder path=" + P(R"(BASE\letters\13\Deep\Deeper)"),
                          }));
}

TEST_F(PlanningFileSystemTest, AMovedFileIsStillTheRealFileUnderItsNewName) {
  PlanningFileSystem plan(*real_, log_);
  ASSERT_TRUE(plan.ForceFolders(P(R"(Base\Letters\13)")).ok());
  // The source is named in capitals though the disk has a.doc; lookup in the plan ignores case for
  // moved files too.
  ASSERT_TRUE(plan.MoveFile(P(R"(Base\Letters\A.DOC)"), P(R"(Base\Letters\13\a.Doc)")).ok());
  EXPECT_FALSE(plan.FileExists(P(R"(Base\Letters\a.doc)")));
  // A trailing dot does not count in a Windows name, so "A.DOC." must find a.Doc.
  EXPECT_TRUE(plan.FileExists(P(R"(base\letters\13\A.DOC.)")));
  EXPECT_EQ(plan.ReadWholeFile(P(R"(Base\Letters\13\a.doc)")), "letter a");
  // The bytes have not moved on the disk, so the native path of the new name is still that of the
  // old place. Code that opens files natively depends on this.
  EXPECT_EQ(plan.NativePathOfFile(P(R"(Base\Letters\13\a.doc)")), real_->NativePathOfFile(P(R"(Base\Letters\a.doc)")));
  EXPECT_EQ(plan.NativePathOfFile(P(R"(Base\Letters\a.doc)")), std::nullopt);
  // The name it left is free again, for a file or a folder.
  ASSERT_TRUE(plan.MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\a.doc)")).ok());
  // The name a.doc now leads to what the disk calls b.doc. Falling back to the disk for a name the
  // plan has reused would give "letter a" here.
  EXPECT_EQ(plan.ReadWholeFile(P(R"(Base\Letters\a.doc)")), "letter b");
  EXPECT_FALSE(plan.SameFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\13\a.doc)")));
  EXPECT_EQ(plan.SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\13\a.doc)")), false);
  // Deleting the file and making a folder under its name in capitals checks that case folding
  // covers accented letters, and that the deleted real file does not show through the new folder.
  ASSERT_TRUE(plan.DeleteFile(P(R"(Base\Letters\été.txt)")).ok());
  ASSERT_TRUE(plan.CreateFolder(P(R"(Base\Letters\ÉTÉ.TXT)")).ok());
  EXPECT_TRUE(plan.FolderExists(P(R"(Base\Letters\été.txt)")));
  EXPECT_FALSE(plan.FileExists(P(R"(Base\Letters\été.txt)")));
  // Moving a file onto itself, or out of a place it left, changes nothing.
  EXPECT_EQ(plan.MoveFile(P(R"(Base\Letters\13\a.doc)"), P(R"(Base\Letters\13\A.doc)")).code(), ErrorCode::kAlreadyExists);
  // b.doc is still on the disk, but the plan has moved it away, so as a source it is missing.
  EXPECT_EQ(plan.MoveFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\13\b.doc)")).code(), ErrorCode::kNotFound);
  // One folder, two moves, one delete and one more folder. The two refused moves add nothing.
  EXPECT_EQ(log_.changes.size(), 5u);
}

TEST_F(PlanningFileSystemTest, ACopyIsAFileOfItsOwnWithTheSameBytes) {
  PlanningFileSystem plan(*real_, log_);
  ASSERT_TRUE(plan.CopyFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\copy.doc)")).ok());
  EXPECT_TRUE(plan.FileExists(P(R"(Base\Letters\a.doc)")));
  // The copy has the same bytes but its own identity, which is what keeps SameFile and SameContent
  // apart.
  EXPECT_FALSE(plan.SameFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\COPY.doc)")));
  EXPECT_EQ(plan.SameContent(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\COPY.doc)")), true);
  // The copy outlives its source, renamed (case only, then with a trailing dot) and moved.
  ASSERT_TRUE(plan.DeleteFile(P(R"(Base\Letters\a.doc)")).ok());
  // The new name differs from the old in case only. It must not be refused as already taken by the
  // file itself, and it is still told as a change.
  ASSERT_TRUE(plan.RenameFile(P(R"(Base\Letters\12\copy.doc)"), "COPY.doc").ok());
  ASSERT_TRUE(plan.RenameFile(P(R"(Base\Letters\12\copy.doc)"), "c.doc.").ok());
  EXPECT_FALSE(plan.FileExists(P(R"(Base\Letters\12\copy.doc)")));
  // The source is gone in the plan by now, so the copy has to reach the original bytes without
  // going through the source's planned name.
  EXPECT_EQ(plan.ReadWholeFile(P(R"(Base\Letters\12\C.DOC)")), "letter a");
  // A new name is a bare name: one with a path in it is refused, so a rename cannot move a file to
  // another folder.
  EXPECT_EQ(plan.RenameFile(P(R"(Base\Letters\12\c.doc)"), R"(..\c.doc)").code(), ErrorCode::kInvalidName);
  ASSERT_TRUE(plan.CopyFile(P(R"(Base\Letters\b.doc)"), P(R"(Base\Letters\12\c.doc)")).ok());  // replaces
  EXPECT_EQ(plan.ReadWholeFile(P(R"(Base\Letters\12\c.doc)")), "letter b");
  // Files and folders share one set of names, so a folder called 12 blocks a file from taking that
  // name.
  EXPECT_EQ(plan.RenameFile(P(R"(Base\Letters\b.doc)"), "12").code(), ErrorCode::kAlreadyExists);  // a folder
  // The source is told as the caller spelled it: the second rename says copy.doc although the file
  // was COPY.doc by then. The target is told as it ends up, c.doc without the dot.
  EXPECT_EQ(log_.Lines(), (std::vector<std::string>{
                              "copy path=" + P(R"(Base\Letters\a.doc)") + " to=" + P(R"(Base\Letters\12\copy.doc)"),
                              "delete path=" + P(R"(Base\Letters\a.doc)"),
                              "rename path=" + P(R"(Base\Letters\12\copy.doc)") + " to=" + P(R"(Base\Letters\12\COPY.doc)"),
                              "rename path=" + P(R"(Base\Letters\12\copy.doc)") + " to=" + P(R"(Base\Letters\12\c.doc)"),
                              "copy path=" + P(R"(Base\Letters\b.doc)") + " to=" + P(R"(Base\Letters\12\c.doc)"),
                          }));
}

TEST_F(PlanningFileSystemTest, AFolderIsRemovedWhenEmptyAsThePlanSeesIt) {
  scratch_.MakeFolder("Base/Letters/12/Inner");
  // Inner was added after SetUp, so the picture of the disk is taken again for TearDown.
  before_ = Snapshot(scratch_.NativeRoot());
  PlanningFileSystem plan(*real_, log_);
  struct Case {
    const char* path;
    ErrorCode code;
  };
  // None of these may go, for two different reasons: a folder that holds something gives kOther,
  // while a file or a missing name is no folder at all and gives kNotFound.
  const Case refused[] = {
      {R"(Base\Letters)", ErrorCode::kOther},          // holds files on the disk
      {R"(Base\Letters\12)", ErrorCode::kOther},      // holds a folder on the disk
      {R"(Base\Letters\a.doc)", ErrorCode::kNotFound},
      {R"(Base\Letters\99)", ErrorCode::kNotFound},
  };
  for (const Case& c : refused) EXPECT_EQ(plan.RemoveEmptyFolder(P(c.path)).code(), c.code) << c.path;
  EXPECT_TRUE(log_.changes.empty());
  // Emptied by the plan: the real folder goes, in the plan only.
  ASSERT_TRUE(plan.RemoveEmptyFolder(P(R"(BASE\letters\12\INNER\)")).ok());
  // On the disk 12 still holds Inner. It counts as empty only because the plan has just removed
  // Inner, so emptiness must be judged through the plan.
  ASSERT_TRUE(plan.RemoveEmptyFolder(P(R"(Base\Letters\12)")).ok());
  EXPECT_FALSE(plan.FolderExists(P(R"(Base\Letters\12\Inner)")));
  EXPECT_FALSE(plan.FolderExists(P(R"(Base\Letters\12)")));
  // A folder of the plan holds what the plan put there, and can be made again after going.
  ASSERT_TRUE(plan.CreateFolder(P(R"(Base\Letters\12)")).ok());
  // The folder made again is a new, empty one: the real Inner below the same path must not come
  // back with it.
  EXPECT_FALSE(plan.FolderExists(P(R"(Base\Letters\12\Inner)")));
  ASSERT_TRUE(plan.MoveFile(P(R"(Base\Letters\a.doc)"), P(R"(Base\Letters\12\a.doc)")).ok());
  // The file is only in the plan's version of 12, and that is enough to block the removal.
  EXPECT_EQ(plan.RemoveEmptyFolder(P(R"(Base\Letters\12)")).code(), ErrorCode::kOther);
  // Going back to the name it started from has to work although the plan had marked that name as
  // left.
  ASSERT_TRUE(plan.MoveFile(P(R"(Base\Letters\12\a.doc)"), P(R"(Base\Letters\a.doc)")).ok());
  ASSERT_TRUE(plan.RemoveEmptyFolder(P(R"(Base\Letters\12)")).ok());
  // Two removals, one folder made, two moves and a last removal; the refusals are not counted.
  EXPECT_EQ(log_.changes.size(), 6u);
#ifndef _WIN32
  // A link to a folder is not a folder of its own: never removed.
  scratch_.MakeFolder("Empty");
  ASSERT_EQ(symlink(scratch_.Native("Empty").c_str(), scratch_.Native("Base/Link").c_str()), 0);
  EXPECT_EQ(plan.RemoveEmptyFolder(P(R"(Base\Link)")).code(), ErrorCode::kNotFound);
  // The link and its target were made on the real disk after the snapshot, so they go before
  // TearDown compares.
  fs::remove(scratch_.Native("Base/Link"));
  fs::remove(scratch_.Native("Empty"));
#endif
}

TEST_F(PlanningFileSystemTest, FilesOfOurOwnAreWrittenWholeInMemory) {
  PlanningFileSystem plan(*real_, log_);
  const std::string config = P(R"(ProgramData\Classement\engine.cfg)");
  // Neither the file nor its two folders exist yet; reading gives no value rather than an empty
  // text.
  EXPECT_EQ(plan.ReadWholeFile(config), std::nullopt);
  // Writing the file also plans the missing ProgramData and Classement folders, each told as a
  // change of its own.
  ASSERT_TRUE(plan.ReplaceWholeFile(config, "letter a").ok());
  EXPECT_TRUE(plan.FileExists(config));
  EXPECT_EQ(plan.ReadWholeFile(config), "letter a");
  // These bytes live in memory only, so there is no disk path to hand out, unlike for a moved real
  // file.
  EXPECT_EQ(plan.NativePathOfFile(config), std::nullopt);
  // One side comes from memory and the other from the disk; the comparison must work across the
  // two.
  EXPECT_EQ(plan.SameContent(config, P(R"(Base\Letters\a.doc)")), true);
  EXPECT_EQ(plan.SameContent(config, P(R"(Base\Letters\b.doc)")), false);
  ASSERT_TRUE(plan.ReplaceWholeFile(config, "second").ok());
  EXPECT_EQ(plan.ReadWholeFile(config), "second");
  // A real file read through, then replaced in the plan only.
  EXPECT_EQ(plan.ReadWholeFile(P(R"(Base\Letters\B.DOC)")), "letter b");
  ASSERT_TRUE(plan.ReplaceWholeFile(P(R"(Base\Letters\b.doc)"), "new").ok());
  EXPECT_EQ(plan.ReadWholeFile(P(R"(Base\Letters\b.doc)")), "new");
  EXPECT_EQ(plan.ReplaceWholeFile(P(R"(Base\Letters\12)"), "x").code(), ErrorCode::kAlreadyExists);
  EXPECT_EQ(log_.changes.size(), 5u);  // two folders, three files
}

// The run lock of a plan: it meets a lock that another run holds, takes a free or stale one only in
// memory, and leaves the lock files on the disk as they were.
class PlanningRunLockTest : public PlanningFileSystemTest {
 protected:
  // With a forward slash for the scratch helpers, which look at the real disk. The lock itself is
  // given the Windows form, P("Base\\").
  std::string LockPath() const { return "Base/" + std::string(kRunLockFileName); }
  std::unique_ptr<RunLockPlatform> real_platform_ = NewRunLockPlatform();
};

TEST_F(PlanningRunLockTest, TheLockIsTakenInMemoryAndLetGo) {
  PlanningFileSystem plan(*real_, log_);
  // The lock needs both layers over the same log: the platform for the lock file, the file system
  // for the database folder.
  PlanningRunLockPlatform platform(*real_platform_, log_);
  {
    RunLock lock(platform, plan);
    EXPECT_EQ(lock.Acquire(P("Base\\")).state, RunLock::State::kTaken);
    EXPECT_FALSE(scratch_.Exists(LockPath()));
    // Another lock of the same plan finds the file: this very process's, so a run that is gone.
    RunLock other(platform, plan);
    // The recorded process id is alive, being this one, yet the lock must not be taken for a
    // running rival: it is judged stale with its process gone.
    const RunLock::Outcome seen = other.Acquire(P("Base\\"));
    EXPECT_EQ(seen.state, RunLock::State::kStale);
    EXPECT_TRUE(seen.process_gone);
  }
  // Checked after the block because the lock removes its file when destroyed. The second lock took
  // nothing, so its end adds no change.
  ASSERT_EQ(log_.changes.size(), 2u);
  EXPECT_EQ(log_.changes[0].action, "create-lock");
  EXPECT_EQ(log_.changes[1].action, "remove-lock");
}

TEST_F(PlanningRunLockTest, AHeldLockRefusesThePlanAndAStaleOneIsTakenOverInMemory) {
  const std::int64_t now = real_platform_->Now();
  struct Case {
    const char* what;
    std::int64_t started;
    RunLock::State judged;
  };
  // The lock names another machine, whose processes cannot be looked up from here, so only age
  // decides: one hour is held, two days are stale.
  const Case cases[] = {
      {"another workstation's run of an hour ago", now - 3600, RunLock::State::kHeld},
      {"another workstation's run of two days ago", now - 2 * 86400, RunLock::State::kStale},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content = RunLockContent("AUTRE-POSTE", 4242, c.started, "0123456789abcdef");
    scratch_.Write(LockPath(), content);
    // Taken for each case, since the planted lock file differs each time.
    const auto disk = Snapshot(scratch_.NativeRoot());
    // The log belongs to the fixture and outlives each round, while the plan and its lock are new;
    // without clearing it, the second case would count the first one's changes.
    log_.changes.clear();
    PlanningFileSystem plan(*real_, log_);
    PlanningRunLockPlatform platform(*real_platform_, log_);
    RunLock lock(platform, plan);
    const RunLock::Outcome outcome = lock.Acquire(P("Base\\"));
    EXPECT_EQ(outcome.state, c.judged);
    if (outcome.state == RunLock::State::kStale) {
      EXPECT_EQ(lock.TakeOver(P("Base\\"), outcome).state, RunLock::State::kTaken);
      std::vector<std::string> actions;
      for (const PlannedChange& change : log_.changes) actions.push_back(change.action);
      // The claim, the stale file set aside, the new lock, then the set-aside file and the claim gone.
      EXPECT_EQ(actions, (std::vector<std::string>{"create-lock", "rename-lock", "create-lock", "remove-lock",
                                                   "remove-lock"}));
    } else {
      EXPECT_TRUE(log_.changes.empty());
    }
    // Called in both cases: after a takeover it lets go of a lock in memory, after a refusal there
    // is nothing to release. Neither may touch the planted file.
    lock.Release();
    EXPECT_EQ(Snapshot(scratch_.NativeRoot()), disk);
    EXPECT_EQ(scratch_.Read(LockPath()), content);
  }
  // The planted file is not in before_, so it must go before TearDown.
  fs::remove(scratch_.Native(LockPath()));
}

TEST_F(PlanningFileSystemTest, RegistryWritesAreKeptAndToldNeverStored) {
  const std::unique_ptr<Registry> real = scratch_.NewRegistry();
  const std::string existing = scratch_.KeyRoot() + "\\Existing";
  real->OpenKey(existing, true)->WriteString("Path", "C:\\Old\\");
  PlanningRegistry plan(*real, log_);
  const std::string missing = scratch_.KeyRoot() + "\\Missing";
  EXPECT_EQ(plan.OpenKey(missing, false), nullptr);
  {
    // The block closes the key before it is opened again, which shows that the plan keeps the
    // value, not the key object.
    auto key = plan.OpenKey(missing, true);
    ASSERT_NE(key, nullptr);
    key->WriteString("", "C:\\Q\\Vantrope.exe");
  }
  // The same key is asked for with a leading backslash, added unless the root already has one.
  // Both spellings must lead to the key just written.
  auto again = plan.OpenKey(missing.substr(0, 1) == "\\" ? missing : "\\" + missing, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ReadString(""), "C:\\Q\\Vantrope.exe");
  auto old = plan.OpenKey(existing, false);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->ReadString("path"), "C:\\Old\\");
  // The key was opened without asking to create it, and writing still works. The value's name is
  // in another case and must replace Path, not stand beside it.
  old->WriteString("PATH", "C:\\New\\");
  EXPECT_EQ(plan.OpenKey(existing, false)->ReadString("Path"), "C:\\New\\");
  // The real registry never saw any of it.
  const std::unique_ptr<Registry> fresh = scratch_.NewRegistry();
  EXPECT_EQ(fresh->OpenKey(missing, false), nullptr);
  EXPECT_EQ(fresh->OpenKey(existing, false)->ReadString("Path"), "C:\\Old\\");
  // The new key, its unnamed value and the changed Path. Opening keys that exist is not told.
  ASSERT_EQ(log_.changes.size(), 3u);
  EXPECT_EQ(log_.changes[0].action, "create-registry-key");
  EXPECT_EQ(log_.changes[1].action, "write-registry");
  EXPECT_EQ(log_.changes[2].fields[2], (std::pair<std::string, std::string>{"value", "C:\\New\\"}));
}

TEST_F(PlanningFileSystemTest, SettingsWritesAreKeptAndToldNeverStored) {
  scratch_.Write("Base/VANTROPE.VER", "[DBKERNEL]\r\nInitBDESettings=-1\r\nDbType=0x10\r\n");
  // The settings file was added after SetUp, so it has to be part of the picture TearDown compares
  // with.
  before_ = Snapshot(scratch_.NativeRoot());
  const std::unique_ptr<SettingsFiles> real = scratch_.Settings();
  PlanningSettingsFiles plan(*real, log_);
  const std::string path = P(R"(Base\VANTROPE.VER)");
  plan.Open(path)->WriteInteger("DBKERNEL", "InitBDESettings", 0);
  const auto file = plan.Open(P(R"(BASE\vantrope.ver)"));
  // The default 7 differs from both the old -1 and the new 0, so a lookup that fails cannot pass
  // for a right answer.
  EXPECT_EQ(file->ReadInteger("dbkernel", "INITBDESETTINGS", 7), 0);
  EXPECT_EQ(file->ReadString("DBKERNEL", "InitBDESettings", "?"), "0");
  // This key was never written in the plan and comes from the real file, where 0x10 is read as
  // hexadecimal: 16.
  EXPECT_EQ(file->ReadInteger("DBKERNEL", "DbType", 0), 16);  // read through
  EXPECT_EQ(real->Open(path)->ReadInteger("DBKERNEL", "InitBDESettings", 7), -1);
  ASSERT_EQ(log_.changes.size(), 1u);
  EXPECT_EQ(log_.Lines()[0], "write-setting file=" + path + " section=DBKERNEL key=InitBDESettings value=0");
}

}  // namespace
}  // namespace classement
