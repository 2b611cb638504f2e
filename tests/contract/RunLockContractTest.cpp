// The run lock checked on the back end of this build (Linux here, Windows under Wine): first the
// back end's own calls, then the lock's rules over them, with the machine's name, the process ids
// and the clock staged by the test so that other machines, dead processes and old locks can be
// played on one machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "discovery/RunLock.h"
#include "platform/RunLock.h"
#include "tests/support/ScratchMachine.h"

namespace classement {
namespace {

using testing::ScratchMachine;

// 2026-12-17 14:02:00 UTC.
constexpr std::int64_t kDecember17 = 1797516120;
constexpr std::int64_t kHour = 3600;
// No system hands out such a process id.
constexpr std::int64_t kNeverAPid = 2147483000;

// Turns a Windows-style folder of the scratch machine into the path the lock calls take. A folder
// that cannot be found fails the test but still returns an empty text, because gtest's ASSERT
// macros cannot be used in a function that returns a value.
std::string NativeFolder(const ScratchMachine& scratch, const std::string& relative) {
  auto files = scratch.Files();
  std::string windows = scratch.Root() + relative;
  auto native = files->NativePathOfFolder(windows);
  EXPECT_TRUE(native.has_value()) << windows;
  return native.value_or("");
}

// ----- The back end's own calls.

TEST(RunLockPlatformContract, ALockFileIsCreatedOnlyOnceAndReadsBackWithItsTime) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  auto platform = NewRunLockPlatform();
  const std::string path = platform->PathIn(NativeFolder(scratch, "Base"), "Classement.verrou");
  // Creation is what makes the lock exclusive: it fails when the file exists, so of two runs only
  // one gets through. The second call must leave the first content in place.
  ASSERT_TRUE(platform->CreateLockFile(path, "poste=A\nprocessus=1\n").ok());
  const Status again = platform->CreateLockFile(path, "poste=B\n");
  EXPECT_EQ(again.code(), ErrorCode::kAlreadyExists);
  std::string content;
  std::int64_t modified = 0;
  ASSERT_TRUE(platform->ReadLockFile(path, content, modified).ok());
  EXPECT_EQ(content, "poste=A\nprocessus=1\n");
  // The file's time and the platform's clock may differ a little; two minutes is far below the day
  // on which locks are judged.
  EXPECT_LE(std::abs(modified - platform->Now()), 120) << modified;
  EXPECT_EQ(scratch.Read("Base/Classement.verrou"), "poste=A\nprocessus=1\n");
  EXPECT_EQ(platform->ReadLockFile(platform->PathIn(NativeFolder(scratch, "Base"), "absent"), content, modified).code(),
            ErrorCode::kNotFound);
  // Release wants the very text that was written and deletes only on a match.
  EXPECT_TRUE(platform->ReleaseLockFile(path, "poste=A\nprocessus=1\n").ok());
}

TEST(RunLockPlatformContract, ARenameNeverReplacesAndAHeldLockStaysWhereItIs) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  scratch.Write("Base/stale", "old");
  scratch.Write("Base/taken", "someone else's");
  auto platform = NewRunLockPlatform();
  const std::string folder = NativeFolder(scratch, "Base");
  const auto at = [&](const char* name) { return platform->PathIn(folder, name); };
  // Both files were written from outside the platform, so no one holds them. The refusal comes
  // from the taken target name alone, and both contents must survive it.
  EXPECT_EQ(platform->RenameLockFile(at("stale"), at("taken")).code(), ErrorCode::kAlreadyExists);
  EXPECT_EQ(scratch.Read("Base/taken"), "someone else's");
  EXPECT_EQ(scratch.Read("Base/stale"), "old");
  ASSERT_TRUE(platform->RenameLockFile(at("stale"), at("aside")).ok());
  EXPECT_EQ(scratch.Read("Base/aside"), "old");
  EXPECT_FALSE(scratch.Exists("Base/stale"));
  EXPECT_EQ(platform->RenameLockFile(at("stale"), at("again")).code(), ErrorCode::kNotFound);

  // Unlike the files above, this one is created through the platform, which then holds it; what a
  // rename does now depends on the system.
  ASSERT_TRUE(platform->CreateLockFile(at("held"), "mine").ok());
  const Status moved = platform->RenameLockFile(at("held"), at("held-aside"));
#ifdef _WIN32
  // The holder keeps it open without delete sharing: no one moves it while its run lives.
  EXPECT_EQ(moved.code(), ErrorCode::kAccessDenied);
  EXPECT_EQ(scratch.Read("Base/held"), "mine");
#else
  // On Linux the rename goes through although the lock is held, so a run cannot count on its file
  // staying in place and must compare contents before it deletes.
  EXPECT_TRUE(moved.ok());
#endif
}

TEST(RunLockPlatformContract, ReleaseDeletesTheFileOnlyWhileItHoldsWhatWasWritten) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  auto platform = NewRunLockPlatform();
  const std::string path = platform->PathIn(NativeFolder(scratch, "Base"), "Classement.verrou");
  ASSERT_TRUE(platform->CreateLockFile(path, "ours").ok());
  // The refusal must not make the platform forget the lock: releasing with the right text still
  // works two lines down.
  EXPECT_EQ(platform->ReleaseLockFile(path, "another run's").code(), ErrorCode::kAlreadyExists);
  EXPECT_EQ(scratch.Read("Base/Classement.verrou"), "ours");
  EXPECT_TRUE(platform->ReleaseLockFile(path, "ours").ok());
  EXPECT_FALSE(scratch.Exists("Base/Classement.verrou"));
  // A file that is already gone is what release wanted, so it reports success and can be called
  // twice.
  EXPECT_TRUE(platform->ReleaseLockFile(path, "ours").ok());  // already gone
}

TEST(RunLockPlatformContract, TheMachineNamesItselfItsProcessesAndItsTime) {
  auto platform = NewRunLockPlatform();
  const std::string host = platform->HostName();
  EXPECT_FALSE(host.empty());
  EXPECT_EQ(platform->HostName(), host);
  EXPECT_GT(platform->ProcessId(), 0);
  EXPECT_TRUE(platform->ProcessAlive(platform->ProcessId()));
  EXPECT_FALSE(platform->ProcessAlive(kNeverAPid));
  // On POSIX, signalling process 0 reaches the caller's own group and would succeed, so a plain
  // check would call it alive; it must be ruled out.
  EXPECT_FALSE(platform->ProcessAlive(0));
  const LocalTime now = platform->ToLocalTime(platform->Now());
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31) << now.month << "/" << now.day;
  // Local time is UTC shifted by whole quarter hours at most 14 hours either way.
  const LocalTime then = platform->ToLocalTime(kDecember17);
  // The moment is in mid December, so no shift of up to 14 hours reaches another year.
  EXPECT_EQ(then.year, 2026);
  // From 14:02 UTC, shifts by quarter hours give minutes 02, 17, 32 or 47, each leaving 2 when
  // divided by 15. The test thus holds in any time zone.
  EXPECT_EQ(then.minute % 15, 2);
}

// ----- The lock's rules over the back end.

// What the staged processes share: which of them run, this machine's name, the clock.
struct World {
  // Guards alive for the staged processes. The clock and slow_renames are read without it, so set
  // them only while no other thread is running.
  std::mutex mutex;
  // A process joins when it is staged and is not taken out when its run ends. An id that was never
  // staged, such as 4242, counts as dead unless a test adds it.
  std::set<std::int64_t> alive;
  std::int64_t now = kDecember17;
  // Each rename first waits a few hundred microseconds, as a taker the system set aside between
  // judging a lock and moving it would: the races of the takeover then happen every round.
  bool slow_renames = false;
  LocalTime LocalOf(std::int64_t seconds) const {  // UTC stands in for local time here
    using namespace std::chrono;
    // Splits the count of seconds into whole days and a rest. For kDecember17 the rest is 50520
    // seconds, which is 14:02; ten minutes earlier gives 13:52, the time one of the dialogs below
    // must show.
    const sys_seconds at{seconds_type(seconds)};
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    return {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), int(time.hours().count()),
            int(time.minutes().count())};
  }
  using seconds_type = std::chrono::seconds;
};

// One process of the staged world: the back end's file calls, the world's facts.
class StagedProcess : public RunLockPlatform {
 public:
  // Staging a process is enough to make it alive in the world. The world is held by reference and
  // must outlive the process.
  StagedProcess(World& world, std::string host, std::int64_t pid)
      : world_(world), host_(std::move(host)), pid_(pid), real_(NewRunLockPlatform()) {
    std::lock_guard lock(world_.mutex);
    world_.alive.insert(pid_);
  }
  std::string HostName() override { return host_; }
  std::int64_t ProcessId() override { return pid_; }
  // Asks the world and not the system: the made-up ids could belong to real processes on the
  // machine running the test.
  bool ProcessAlive(std::int64_t pid) override {
    std::lock_guard lock(world_.mutex);
    return world_.alive.count(pid) > 0;
  }
  std::int64_t Now() override { return world_.now; }
  LocalTime ToLocalTime(std::int64_t seconds) override { return world_.LocalOf(seconds); }
  std::string PathIn(const std::string& folder, const std::string& name) override { return real_->PathIn(folder, name); }
  Status CreateLockFile(const std::string& path, const std::string& content) override {
    return real_->CreateLockFile(path, content);
  }
  Status ReadLockFile(const std::string& path, std::string& content, std::int64_t& modified) override {
    return real_->ReadLockFile(path, content, modified);
  }
  Status RenameLockFile(const std::string& from, const std::string& to) override {
    // The wait depends on the process id, so that racing takers spread out: ids 100 to 105 wait
    // 100, 250, 400, 550, 700 and again 100 microseconds.
    if (world_.slow_renames) std::this_thread::sleep_for(std::chrono::microseconds(100 + 150 * (pid_ % 5)));
    return real_->RenameLockFile(from, to);
  }
  Status ReleaseLockFile(const std::string& path, const std::string& expected) override {
    return real_->ReleaseLockFile(path, expected);
  }

 private:
  World& world_;
  std::string host_;
  std::int64_t pid_;
  std::unique_ptr<RunLockPlatform> real_;
};

// A run of the staged world: its process, its file system and its lock.
struct StagedRun {
  // The lock works through the process and the file system, so it is declared after both. Members
  // are destroyed in reverse order, so when a run ends the lock can still remove its file through
  // them.
  StagedRun(World& world, const ScratchMachine& scratch, const std::string& host, std::int64_t pid)
      : process(world, host, pid), files(scratch.Files()), lock(process, *files) {}
  StagedProcess process;
  std::unique_ptr<FileSystem> files;
  RunLock lock;
};

// Answers in place of the user and keeps what was shown. The prefix lets a test tell an error,
// which only informs, from a question, which offers the takeover.
class ScriptedDialogs : public Dialogs {
 public:
  std::vector<std::string> shown;  // "kind: text", in order
  std::vector<bool> answers;       // for the confirmations, in order
  void ShowMessage(MessageKind kind, const std::string& text) override {
    shown.push_back((kind == MessageKind::kError ? "error: " : "other: ") + text);
  }
  bool Confirm(const std::string& text) override {
    shown.push_back("question: " + text);
    // A question the test did not plan for fails it and gets a "no", so the code under test goes
    // on without taking anything over.
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return false;
    }
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::optional<std::string> OpenFile(const OpenDialogSettings&) override { return std::nullopt; }
  void Beep() override {}
};

// Gives failures a readable state instead of a number. There is no default branch, so a compiler
// can warn when a new state lacks a name.
std::string NameOf(RunLock::State state) {
  switch (state) {
    case RunLock::State::kTaken: return "taken";
    case RunLock::State::kHeld: return "held";
    case RunLock::State::kStale: return "stale";
    case RunLock::State::kFailed: return "failed";
    case RunLock::State::kNoFolder: return "no folder";
  }
  return "?";
}

struct JudgeCase {
  const char* name;
  const char* planted;       // nullptr: no lock file; else its content, "{host}" "{pid}" "{start}" filled in
  const char* host;          // the planted run's machine
  bool pid_alive;            // the planted run's process runs (on the staged world)
  std::int64_t age;          // seconds since the planted run started
  std::int64_t file_age;     // seconds since the file was last written (malformed cases)
  const char* expected;
  // Compared only when the lock is judged stale: false then means that age alone made it so.
  bool process_gone;
};

std::string Fill(std::string text, const std::string& host, std::int64_t pid, std::int64_t start) {
  const auto put = [&](const std::string& key, const std::string& value) {
    // Searches again from the start after each replacement until the key is gone, so a value must
    // not contain its own key or the loop would not end.
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  };
  put("{host}", host);
  put("{pid}", std::to_string(pid));
  // Lets RunLockContent write the time, then cuts it out: skips the 26 characters of the three
  // known openings and takes the next 20. The planted files therefore use the same time format as
  // real locks.
  put("{start}", RunLockContent("x", 1, start, "t").substr(std::string("poste=x\nprocessus=1\ndebut=").size(), 20));
  return text;
}

class RunLockJudgement : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(RunLockJudgement, ALockFileFoundInPlaceIsJudgedByItsMachineProcessAndAge) {
  const JudgeCase& c = GetParam();
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  World world;
  world.now = NewRunLockPlatform()->Now();  // the file's own time is the real clock's
  constexpr std::int64_t kPlantedPid = 4242;
  // The start time goes into the text, while file_age is put on the file itself. The two are set
  // apart so that a row shows which of them the verdict rests on.
  const std::string planted = c.planted ? Fill(c.planted, c.host, kPlantedPid, world.now - c.age) : std::string();
  if (c.planted) {
    scratch.Write("Base/Classement.verrou", planted);
    const auto native = std::filesystem::path(NativeFolder(scratch, "Base")) / "Classement.verrou";
    // Set after the write, which would otherwise leave the present time on the file.
    std::filesystem::last_write_time(native, std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::seconds(c.file_age));
  }
  // The judging run is CABINET-1 with process 77. A planted lock naming that machine can be
  // checked against the world's live processes; any other cannot.
  StagedRun run(world, scratch, "CABINET-1", 77);
  if (c.pid_alive) world.alive.insert(kPlantedPid);
  const RunLock::Outcome outcome = run.lock.Acquire(scratch.Root() + "Base\\");
  EXPECT_EQ(NameOf(outcome.state), c.expected);
  EXPECT_EQ(outcome.lock_path, scratch.Root() + "Base\\Classement.verrou");
  if (outcome.state == RunLock::State::kStale) {
    EXPECT_EQ(outcome.process_gone, c.process_gone);
  }
  if (outcome.state == RunLock::State::kTaken) {
    const RunLockHolder written = ParseRunLock(scratch.Read("Base/Classement.verrou"));
    EXPECT_TRUE(written.readable);
    EXPECT_EQ(written.host, "CABINET-1");
    EXPECT_EQ(written.pid, 77);
    // The start is read back to the second, so nothing is lost between the clock, the text and the
    // parser.
    EXPECT_EQ(written.started, world.now);
    EXPECT_TRUE(run.lock.Holds());
  } else {
    // Judging only reads. A stale lock too stays untouched until TakeOver is called, since the
    // user has yet to be asked.
    EXPECT_EQ(scratch.Read("Base/Classement.verrou"), planted) << "a lock judged must stay as it was";
    EXPECT_FALSE(run.lock.Holds());
  }
}

// The reference form of a lock file; rows about damaged or differently written files spell out
// their own text.
constexpr const char* kWellFormed = "poste={host}\nprocessus={pid}\ndebut={start}\njeton=0123\n";
constexpr std::int64_t kDay = 24 * kHour;

// On this machine a dead process makes even a one-minute-old lock stale. Otherwise the limit is
// one day: another machine's lock is held at 23 hours and stale at a day and a minute, and a live
// process does not save a day-old one. An unreadable file has no start to go by, so its own age
// counts: held an hour before the day is up, stale an hour after.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLockJudgement,
    ::testing::Values(
        JudgeCase{"NoLock", nullptr, "", false, 0, 0, "taken", false},
        JudgeCase{"ThisMachineRunning", kWellFormed, "CABINET-1", true, kHour, 0, "held", false},
        JudgeCase{"ThisMachineNameInOtherCase", kWellFormed, "cabinet-1", true, kHour, 0, "held", false},
        JudgeCase{"ThisMachineProcessGone", kWellFormed, "CABINET-1", false, 60, 0, "stale", true},
        JudgeCase{"OtherMachineFresh", kWellFormed, "CABINET-2", false, 23 * kHour, 0, "held", false},
        JudgeCase{"OtherMachineDayOld", kWellFormed, "CABINET-2", false, kDay + 60, 0, "stale", false},
        JudgeCase{"ThisMachineRunningDayOld", kWellFormed, "CABINET-1", true, kDay + 60, 0, "stale", false},
        JudgeCase{"CrLfLines", "poste={host}\r\nprocessus={pid}\r\ndebut={start}\r\n", "CABINET-2", false, kHour, 0,
                  "held", false},
        JudgeCase{"Malformed", "poste={host}\nprocessus=quatre\ndebut={start}\n", "CABINET-1", false, kHour, 0,
                  "held", false},
        JudgeCase{"Empty", "", "", false, 0, 0, "held", false},
        JudgeCase{"MalformedFileDayOld", "\x01\x02garbage", "", false, 0, kDay + 3600, "stale", false},
        JudgeCase{"MalformedFileFresh", "\x01\x02garbage", "", false, 0, kDay - 3600, "held", false}),
    [](const ::testing::TestParamInfo<JudgeCase>& row) { return std::string(row.param.name); });

TEST(RunLockRules, ASecondRunIsRefusedWithTheHolderNamedAndWhen) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  World world;
  StagedRun first(world, scratch, "CABINET-2", 4242);
  ASSERT_EQ(first.lock.Acquire(scratch.Root() + "Base\\").state, RunLock::State::kTaken);
  // Moves the clock to 14:07, so the 14:02 in the message can only be the holder's start and not
  // the time of the refusal.
  world.now += 5 * 60;
  StagedRun second(world, scratch, "CABINET-1", 4243);
  ScriptedDialogs dialogs;
  // Takes both steps in one call: tries the lock, then tells the user. It returns false when the
  // run must not go on, and the lock remembers the refusal.
  EXPECT_FALSE(LockDatabaseFolder(second.lock, dialogs, scratch.Root() + "Base\\"));
  EXPECT_TRUE(second.lock.Refused());
  EXPECT_FALSE(first.lock.Refused());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // Machine, process and time all come from the first run's file, not from the run being refused.
  EXPECT_EQ(dialogs.shown[0],
            "error: Un traitement des courriers est déjà en cours sur cette base depuis le 17/12/2026 à 14:02 "
            "(poste « CABINET-2 », processus 4242). Attendez qu'il se termine avant de relancer le programme.");
  // The refused attempt must leave the holder's lock in place.
  EXPECT_EQ(ParseRunLock(scratch.Read("Base/Classement.verrou")).pid, 4242);
}

TEST(RunLockRules, ALockIsRemovedAtTheEndOnlyWhileItIsStillThisRunsOwn) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  World world;
  {
    // Nothing calls Release here: leaving the block destroys the run, and that alone must remove
    // the file.
    StagedRun run(world, scratch, "CABINET-1", 10);
    ASSERT_EQ(run.lock.Acquire(scratch.Root() + "Base\\").state, RunLock::State::kTaken);
    EXPECT_TRUE(scratch.Exists("Base/Classement.verrou"));
  }  // the end of the run
  EXPECT_FALSE(scratch.Exists("Base/Classement.verrou"));

  StagedRun run(world, scratch, "CABINET-1", 11);
  ASSERT_EQ(run.lock.Acquire(scratch.Root() + "Base\\").state, RunLock::State::kTaken);
  run.lock.Release();
  // Someone else's lock now bears the name: this run's end leaves it alone.
  scratch.Write("Base/Classement.verrou", RunLockContent("CABINET-9", 99, world.now, "autre"));
  // Process 99 runs nowhere in this world, but the lock belongs to another machine and is fresh,
  // so it is held all the same.
  ASSERT_EQ(run.lock.Acquire(scratch.Root() + "Base\\").state, RunLock::State::kHeld);
  // This run holds nothing after the refusal; releasing must not delete the file merely because it
  // bears the right name.
  run.lock.Release();
  EXPECT_EQ(ParseRunLock(scratch.Read("Base/Classement.verrou")).host, "CABINET-9");
}

TEST(RunLockRules, AReleasedLockOverwrittenByAnotherRunIsNotRemoved) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  World world;
  StagedRun run(world, scratch, "CABINET-1", 10);
  ASSERT_EQ(run.lock.Acquire(scratch.Root() + "Base\\").state, RunLock::State::kTaken);
#ifndef _WIN32  // on Windows the held file cannot be replaced at all
  const std::string theirs = RunLockContent("CABINET-3", 30, world.now, "leur");
  scratch.Write("Base/Classement.verrou", theirs);
  // Here the run did take the lock and its file was overwritten afterwards. Release compares the
  // contents, finds another run's text and leaves it.
  run.lock.Release();
  EXPECT_EQ(scratch.Read("Base/Classement.verrou"), theirs);
#endif
}

TEST(RunLockRules, ChoosingAnotherFolderMovesTheLock) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  scratch.MakeFolder("Autre base");
  World world;
  StagedRun run(world, scratch, "CABINET-1", 10);
  ASSERT_EQ(run.lock.Acquire(scratch.Root() + "Base\\").state, RunLock::State::kTaken);
  // The same folder in another case. Were the names compared letter by letter, the run would come
  // upon its own file as if it were someone else's.
  ASSERT_EQ(run.lock.Acquire(scratch.Root() + "BASE\\").state, RunLock::State::kTaken);  // the same one, kept
  EXPECT_TRUE(scratch.Exists("Base/Classement.verrou"));
  // A run holds one lock at a time, so taking the new folder gives up the old one.
  ASSERT_EQ(run.lock.Acquire(scratch.Root() + "Autre base\\").state, RunLock::State::kTaken);
  EXPECT_FALSE(scratch.Exists("Base/Classement.verrou"));
  EXPECT_TRUE(scratch.Exists("Autre base/Classement.verrou"));
  EXPECT_EQ(run.lock.HeldFolder(), scratch.Root() + "Autre base\\");
  // Even a failed move gives up the former lock: after asking for a folder that does not exist,
  // the run holds none, as the next line checks.
  EXPECT_EQ(NameOf(run.lock.Acquire(scratch.Root() + "Absente\\").state), "no folder");
  EXPECT_FALSE(scratch.Exists("Autre base/Classement.verrou"));
}

TEST(RunLockRules, AStaleLockIsTakenOverOnlyWhenTheUserSaysSo) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    ScratchMachine scratch;
    scratch.MakeFolder("Base");
    World world;
    // Started ten minutes ago, far from a day old: it is stale only because process 4242 is not
    // running on this same machine.
    const std::string stale = RunLockContent("CABINET-1", 4242, world.now - 600, "ancien");
    scratch.Write("Base/Classement.verrou", stale);
    {
      StagedRun run(world, scratch, "CABINET-1", 10);
      ScriptedDialogs dialogs;
      dialogs.answers = {yes};
      // The user's answer is the result: yes takes the lock and lets the run go on, no counts as a
      // refusal.
      EXPECT_EQ(LockDatabaseFolder(run.lock, dialogs, scratch.Root() + "Base\\"), yes);
      EXPECT_EQ(run.lock.Refused(), !yes);
      ASSERT_EQ(dialogs.shown.size(), 1u);
      EXPECT_EQ(dialogs.shown[0],
                "question: Un traitement précédent des courriers sur cette base, commencé le 17/12/2026 à 13:52 "
                "(poste « CABINET-1 », processus 4242), semble interrompu : ce processus ne tourne plus sur ce "
                "poste.\rVoulez-vous reprendre la main et continuer ?");
      // Read while the run is still alive, as leaving the block removes a lock that was taken.
      const RunLockHolder now = ParseRunLock(scratch.Read("Base/Classement.verrou"));
      EXPECT_EQ(now.pid, yes ? 10 : 4242);
    }
    // After the run: a taken-over lock leaves nothing behind; a declined one stays as it was.
    if (yes) {
      // The whole folder is listed, not just the lock's name, because a takeover also uses a claim
      // and a set-aside file, and neither may remain.
      EXPECT_EQ(scratch.Names("Base"), std::vector<std::string>{});
    } else {
      EXPECT_EQ(scratch.Names("Base"), std::vector<std::string>{"Classement.verrou"});
      EXPECT_EQ(scratch.Read("Base/Classement.verrou"), stale);
    }
  }
}

TEST(RunLockRules, ATakeOverFindingTheLockChangedTakesNothing) {
  ScratchMachine scratch;
  scratch.MakeFolder("Base");
  World world;
  scratch.Write("Base/Classement.verrou", RunLockContent("CABINET-1", 4242, world.now - 600, "ancien"));
  StagedRun late(world, scratch, "CABINET-1", 10);
  // This verdict is kept and used only after the second run has acted, as happens when a user is
  // slow to answer.
  const RunLock::Outcome judged = late.lock.Acquire(scratch.Root() + "Base\\");
  ASSERT_EQ(judged.state, RunLock::State::kStale);
  // While the user reads the question another run takes it over.
  StagedRun quick(world, scratch, "CABINET-1", 20);
  const RunLock::Outcome quick_judged = quick.lock.Acquire(scratch.Root() + "Base\\");
  ASSERT_EQ(quick_judged.state, RunLock::State::kStale);
  ASSERT_EQ(quick.lock.TakeOver(scratch.Root() + "Base\\", quick_judged).state, RunLock::State::kTaken);
  // TakeOver is given an outdated verdict and must check the file again before moving anything. It
  // finds process 20, alive on this machine, and reports the lock as held.
  const RunLock::Outcome late_outcome = late.lock.TakeOver(scratch.Root() + "Base\\", judged);
  EXPECT_EQ(NameOf(late_outcome.state), "held");
  // The holder returned is the new one, not the dead run of the first verdict, so a message built
  // from it names the right process.
  EXPECT_EQ(late_outcome.holder.pid, 20);
  EXPECT_EQ(ParseRunLock(scratch.Read("Base/Classement.verrou")).pid, 20);
}

TEST(RunLockRules, TakersRacingForOneStaleLockLeaveOneWinner) {
  // More takers than one pair and many rounds, because a race that leaves two winners shows up
  // only with some timings.
  constexpr int kTakers = 6;
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    ScratchMachine scratch;
    scratch.MakeFolder("Base");
    World world;
    world.slow_renames = true;
    scratch.Write("Base/Classement.verrou", RunLockContent("CABINET-1", 4242, world.now - 600, "ancien"));
    std::vector<std::unique_ptr<StagedRun>> runs;
    for (int i = 0; i < kTakers; ++i) {
      // All takers are staged before any thread starts, so each is alive in the world and a loser
      // who reads the winner's file finds a running process.
      runs.push_back(std::make_unique<StagedRun>(world, scratch, "CABINET-1", 100 + i));
    }
    // Counts the takers that have judged the lock. Each waits for all the others before taking
    // over, so that everyone starts from the same stale lock and no one acquires after the contest
    // is decided.
    std::atomic<int> ready{0};
    // Each thread writes only its own element and the main thread reads after joining, so no lock
    // is needed.
    std::vector<RunLock::State> ends(kTakers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTakers; ++i) {
      // The index is copied, since the loop goes on changing it while the thread runs; everything
      // else is shared and outlives the join.
      threads.emplace_back([&, i] {
        const std::string folder = scratch.Root() + "Base\\";
        RunLock::Outcome outcome = runs[i]->lock.Acquire(folder);
        ++ready;
        while (ready.load() < kTakers) std::this_thread::yield();
        if (outcome.state == RunLock::State::kStale) outcome = runs[i]->lock.TakeOver(folder, outcome);
        ends[i] = outcome.state;
      });
    }
    for (auto& thread : threads) thread.join();
    int winners = 0;
    std::int64_t winner = 0;
    for (int i = 0; i < kTakers; ++i) {
      if (ends[i] == RunLock::State::kTaken) {
        ++winners;
        winner = 100 + i;
      } else {
        // Losing must mean finding the winner's lock. A taker that ends stale or failed has been
        // caught halfway, and is reported without stopping the count.
        EXPECT_EQ(NameOf(ends[i]), "held") << "round " << round << ", taker " << i;
      }
    }
    ASSERT_EQ(winners, 1) << "round " << round;
    // Having one winner is not enough: the file must name that very run, or another taker
    // overwrote it.
    EXPECT_EQ(ParseRunLock(scratch.Read("Base/Classement.verrou")).pid, winner);
    runs.clear();  // every run ends: only the winner's file goes, and what it set aside
    EXPECT_EQ(scratch.Names("Base"), std::vector<std::string>{}) << "round " << round;
  }
}

TEST(RunLockRules, ALockThatCannotBeReadCountsAsAnUnknownRun) {
  ScratchMachine scratch;
  // A folder can be neither read nor created as a lock file, which gives a name that is taken but
  // says nothing about its holder.
  scratch.MakeFolder("Base/Classement.verrou");  // a folder bears the name
  World world;
  StagedRun run(world, scratch, "CABINET-1", 10);
  // No answers are scripted, so the test also fails if the user is asked about taking over a lock
  // that cannot be read.
  ScriptedDialogs dialogs;
  EXPECT_FALSE(LockDatabaseFolder(run.lock, dialogs, scratch.Root() + "Base\\"));
  EXPECT_TRUE(run.lock.Refused());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // With no holder to name, the message gives the full path instead, so that the user can find the
  // file and remove it.
  EXPECT_EQ(dialogs.shown[0],
            "error: Un traitement des courriers semble déjà en cours sur cette base, mais son fichier de verrou ne "
            "dit pas lequel : il est illisible ou abîmé (« " +
                scratch.Root() +
                "Base\\Classement.verrou »). Attendez qu'il se termine avant de relancer le programme. Si aucun "
                "traitement n'est en cours, supprimez ce fichier puis relancez le programme.");
}

}  // namespace
}  // namespace classement
