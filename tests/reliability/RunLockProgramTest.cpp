// The real program, headless, on a sample practice whose database folder already holds a run's
// lock file: a live run's lock refuses the run before anything in the folder is read or changed
// (exit status 6 and the message); a lock left by a process that is gone is taken over only when
// the user says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>

#include "discovery/RunLock.h"
#include "platform/Platform.h"
#include "tests/reliability/Scratch.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"
#include "tools/sample-practice/Practice.h"

namespace classement::reliability {
namespace {

namespace fs = std::filesystem;

// Compared whole with the text of the last message of a completed run, so a change of even one
// character in the program's wording fails the take-over test.
constexpr const char* kDone = "La modification des courriers est terminée. Le programme va être fermé.";
// Just below 2^31 - 1, so it still fits a 32-bit pid, yet far above the highest pid Linux gives
// out (2^22): no process on this machine can ever hold it.
constexpr std::int64_t kNeverAPid = 2147483000;

using Snapshot = std::map<std::string, std::string>;  // relative path -> bytes and time

// Directories map to "/", which no file's value can equal because a file's value always holds an
// "@". A directory's own write time is not recorded, so a file made and removed between two
// snapshots leaves no difference, while an added, removed or rewritten entry that remains does.
Snapshot Take(const fs::path& root) {
  Snapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      snapshot[relative] = "/";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      // The write time makes a file rewritten with the very same bytes count as changed too.
      snapshot[relative] = std::string(std::istreambuf_iterator<char>(in), {}) + "@" +
                           std::to_string(fs::last_write_time(it->path()).time_since_epoch().count());
    }
  }
  return snapshot;
}

std::string HostName() {
  // gethostname may leave a name it had to cut without a final zero. The array starts zeroed and
  // the call is told one byte less, so the last byte stays zero.
  char name[HOST_NAME_MAX + 1] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// One practice on disk for one test. scratch is declared first because the constructor builds the
// rest inside it, and so it is also destroyed last. letters keeps the list as built, which Check
// compares with the disk however many runs came between.
struct Practice {
  ScratchFolder scratch{"runlock"};
  std::vector<practice::Letter> letters;
  fs::path base;
  Practice() {
    fs::create_directories(scratch.path() / "drive_c");
    auto files = NewFileSystem(scratch.path().string());
    auto registry = NewRegistry(scratch.path().string());
    practice::PracticeOptions options;
    options.letters = 60;
    options.patients = 8;
    letters = practice::BuildPractice(*files, *registry, options);
    // The native path of the folder that Check names "C:\\Quorvane\\Base\\"; the two must stay in
    // step.
    base = scratch.path() / "drive_c" / "Quorvane" / "Base";
    // Stale engine lock files, which the connection set-up would remove.
    std::ofstream(base / "PDOXUSRS.LCK") << "engine";
    std::ofstream(base / "PARADOX.LCK") << "engine";
  }
  // Opening truncates, so a second call replaces the earlier lock. The temporary stream is closed
  // at the end of the statement, so the content is in the file before a program is started.
  void PlantLock(const std::string& content) const { std::ofstream(base / kRunLockFileName) << content; }
  practice::CheckReport Check() const {
    auto files = NewFileSystem(scratch.path().string());
    return practice::CheckLetters(*files, "C:\\Quorvane\\Base\\", letters);
  }
  testing::ProcessResult Run(const std::vector<std::string>& args, const std::string& answers) const {
    return testing::RunProcess(CLASSEMENT_PROGRAM, args,
                               {{"CLASSEMENT_PREFIX", scratch.path().string()},
                                {"CLASSEMENT_ENGINE_CONFIG", ""},
                                {"QT_QPA_PLATFORM", "offscreen"}},
                               answers, std::chrono::seconds(90));
  }
};

std::vector<std::map<std::string, std::string>> Messages(const testing::ProcessResult& result) {
  std::vector<std::map<std::string, std::string>> messages;
  for (const auto& event : testing::ParseJsonLines(result.out)) {
    // The key is looked up first because at() throws on an event without it. Transcript order is
    // kept, which lets callers take back() as the last message.
    if (event.count("event") && event.at("event") == "message") messages.push_back(event);
  }
  return messages;
}

struct StartCase {
  const char* name;
  std::vector<std::string> args;
};

class RunLockProgram : public ::testing::TestWithParam<StartCase> {};

TEST_P(RunLockProgram, ALiveRunsLockRefusesTheRunBeforeItTouchesAnything) {
  Practice practice;
  // Two minutes ago, so that the planted run looks recent; the stale lock of the next test is an
  // hour old.
  const std::int64_t started = static_cast<std::int64_t>(std::time(nullptr)) - 120;
  // Held by a live process of this machine (this test), and by a fresh run of another machine.
  for (const auto& [host, pid] : std::vector<std::pair<std::string, std::int64_t>>{
           {HostName(), static_cast<std::int64_t>(getpid())}, {"CABINET-2", kNeverAPid}}) {
    SCOPED_TRACE(host);
    practice.PlantLock(RunLockContent(host, pid, started, "planted"));
    const Snapshot before = Take(practice.base);
    const auto result = practice.Run(GetParam().args, "click BtExecuter\n");
    EXPECT_EQ(result.exit_code, 6) << result.out << result.err;
    const auto messages = Messages(result);
    // Exactly one message: the refusal comes with no question before it and no completion text
    // after it.
    ASSERT_EQ(messages.size(), 1u) << result.out;
    EXPECT_EQ(messages[0].at("kind"), "error");
    const std::string& text = messages[0].at("text");
    // Only the start of the text is compared, since the date and time that follow vary; the host
    // and pid are looked for separately below.
    EXPECT_EQ(text.rfind("Un traitement des courriers est déjà en cours sur cette base depuis le ", 0), 0u) << text;
    EXPECT_NE(text.find("(poste « " + host + " », processus " + std::to_string(pid) + ")."), std::string::npos)
        << text;
    // The planted lock is part of the snapshot, so the refused run must neither remove nor rewrite
    // it.
    EXPECT_EQ(Take(practice.base), before) << "the database folder must stay as it was";
    const auto report = practice.Check();
    // Every letter must fall under one of these three headings; one that vanished would leave the
    // sum short of the number built.
    EXPECT_EQ(report.in_place + report.still_waiting + report.missing_before,
              static_cast<int>(practice.letters.size()));
    EXPECT_EQ(report.lost, 0);
  }
}

TEST_P(RunLockProgram, ALockLeftByAGoneProcessIsTakenOverOnlyWhenTheUserSaysSo) {
  Practice practice;
  const std::string stale =
      RunLockContent(HostName(), kNeverAPid, static_cast<std::int64_t>(std::time(nullptr)) - 3600, "planted");
  practice.PlantLock(stale);
  const Snapshot before = Take(practice.base);
  // Declining must leave the stale lock exactly as planted, because the accepted run below has to
  // meet the same lock and ask again.
  const auto declined = practice.Run(GetParam().args, "no\n");
  EXPECT_EQ(declined.exit_code, 6) << declined.out << declined.err;
  auto messages = Messages(declined);
  ASSERT_EQ(messages.size(), 1u) << declined.out;
  EXPECT_EQ(messages[0].at("kind"), "confirmation");
  EXPECT_NE(messages[0].at("text").find("semble interrompu : ce processus ne tourne plus sur ce poste."),
            std::string::npos);
  EXPECT_EQ(Take(practice.base), before);

  // Answers are used in order: "yes" settles the question about the lock, and only then is there a
  // window whose button can be clicked.
  const auto accepted = practice.Run(GetParam().args, "yes\nclick BtExecuter\n");
  EXPECT_EQ(accepted.exit_code, 0) << accepted.out << accepted.err;
  messages = Messages(accepted);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().at("text"), kDone);
  const auto report = practice.Check();
  EXPECT_EQ(report.still_waiting, 0);
  EXPECT_EQ(report.lost + report.damaged, 0);
  // The run's end removes its lock and the stale file it set aside.
  for (const auto& entry : fs::directory_iterator(practice.base)) {
    EXPECT_EQ(entry.path().filename().string().find("Classement.verrou"), std::string::npos) << entry.path();
  }
}

TEST_P(RunLockProgram, AHeadlessRunStoppedByAnAnswerLeavesNoLock) {
  Practice practice;
  // The lock is taken at the start; the answer that does not fit the idle point stops the program
  // at once (exit status 2), without the windows' ordinary end.
  const auto result = practice.Run(GetParam().args, "click Nothing\n");
  EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
  EXPECT_FALSE(fs::exists(practice.base / kRunLockFileName));
  // No "yes" is supplied here, so a lock left by the first run would keep this one from reaching
  // exit status 0.
  const auto again = practice.Run(GetParam().args, "click BtExecuter\n");
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_EQ(practice.Check().still_waiting, 0);
}

// Each test runs once per row, six in all. The second row names the folder on the command line,
// without the final backslash that Check uses.
INSTANTIATE_TEST_SUITE_P(Starts, RunLockProgram,
                         ::testing::Values(StartCase{"Discovery", {"--headless"}},
                                           StartCase{"DatabaseOption",
                                                     {"--headless", "--database", "C:\\Quorvane\\Base"}}),
                         [](const ::testing::TestParamInfo<StartCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace classement::reliability
