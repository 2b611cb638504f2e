// The real program's way back: a run on a sample practice, then --undo with its journal, and the
// database folder is as it was before the run, byte for byte. An undo refuses a live run's lock,
// and what is not a journal; a letter changed since the run stays and the exit status says so.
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
using Tree = std::map<std::string, std::string>;  // see FilesOf

// Each test builds its own practice in a scratch folder, so it can change files without touching
// another test's. The folder is the root handed to the program through CLASSEMENT_PREFIX, and
// `base` is the database folder below it that the tests compare before and after.
struct Practice {
  ScratchFolder scratch{"undo"};
  std::vector<practice::Letter> letters;
  fs::path base;
  Practice() {
    fs::create_directories(scratch.path() / "drive_c");
    auto files = NewFileSystem(scratch.path().string());
    auto registry = NewRegistry(scratch.path().string());
    practice::PracticeOptions options;
    options.letters = 80;
    options.patients = 9;
    letters = practice::BuildPractice(*files, *registry, options);
    base = scratch.path() / "drive_c" / "Quorvane" / "Base";
  }
  // Starts the real program as a child process whose environment points at this scratch folder, so
  // that test and program share only files, output and exit status. The offscreen platform lets Qt
  // start without a display.
  testing::ProcessResult Run(const std::vector<std::string>& args, const std::string& answers = "") const {
    return testing::RunProcess(CLASSEMENT_PROGRAM, args,
                               {{"CLASSEMENT_PREFIX", scratch.path().string()},
                                {"CLASSEMENT_ENGINE_CONFIG", ""},
                                {"QT_QPA_PLATFORM", "offscreen"}},
                               answers, std::chrono::seconds(90));
  }
  // Runs the letters' job to its end; the path of its journal.
  std::string RunToTheEnd() const {
    const auto run = Run({"--headless"}, "click BtExecuter\n");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    for (const auto& event : testing::ParseJsonLines(run.out)) {
      // Events differ in their keys, so `count` is asked first: `at` would throw on a line without
      // "event".
      if (event.count("event") && event.at("event") == "journal") return event.at("path");
    }
    // This marks the test failed but does not stop it; the caller then goes on with an empty path.
    ADD_FAILURE() << "no journal event: " << run.out;
    return {};
  }
};

// Keeps the order of the program's output and passes over lines without an "event" key. An empty
// result is how a test shows that an event did not come.
std::vector<testing::JsonObject> EventsNamed(const testing::ProcessResult& result, const std::string& name) {
  std::vector<testing::JsonObject> events;
  for (const auto& event : testing::ParseJsonLines(result.out)) {
    if (event.count("event") && event.at("event") == name) events.push_back(event);
  }
  return events;
}

TEST(UndoProgram, PutsThePracticeBackAsItWasAndWritesItsReport) {
  Practice practice;
  const Tree before = FilesOf(practice.base);
  const std::string journal = practice.RunToTheEnd();
  // Without this check, an undo that does nothing would pass whenever the run had changed nothing
  // either.
  ASSERT_NE(FilesOf(practice.base), before);

  const auto undo = practice.Run({"--undo", journal});
  EXPECT_EQ(undo.exit_code, 0) << undo.out << undo.err;
  EXPECT_EQ(FilesOf(practice.base), before);
  const auto reports = EventsNamed(undo, "report");
  ASSERT_EQ(reports.size(), 1u) << undo.out;
  EXPECT_TRUE(reports[0].at("path").ends_with(" annulation.csv")) << reports[0].at("path");
  // Binary mode keeps the byte order mark and the \r\n line ends as written, since the checks
  // below compare both.
  std::ifstream report(reports[0].at("path"), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(report), {});
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBFLigne;Opération annulée;Fichier;Remis à;Résultat;Détail\r\n")) << text;
  EXPECT_NE(text.find("\r\nAnnulation;terminée\r\n"), std::string::npos) << text;
  EXPECT_TRUE(EventsNamed(undo, "undo-problem").empty()) << undo.out;
  EXPECT_FALSE(fs::exists(practice.base / kRunLockFileName));

  // Again: everything is back already.
  const auto again = practice.Run({"--undo", journal});
  // A second undo of the same journal must succeed as well, with nothing left to put back and the
  // folder unchanged.
  EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
  const auto totals = EventsNamed(again, "undo");
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].at("put_back"), "0");
  EXPECT_EQ(FilesOf(practice.base), before);
}

TEST(UndoProgram, ALetterChangedSinceTheRunStaysAndTheStatusSaysSo) {
  Practice practice;
  const std::string journal = practice.RunToTheEnd();
  // A letter that lay in the letters folder itself is needed, because the run moves such a letter
  // into its patient's folder and the undo then has a move to refuse.
  const practice::Letter* edited = nullptr;
  for (const practice::Letter& letter : practice.letters) {
    if (letter.placement == practice::Placement::kLettersFolder) {
      edited = &letter;
      break;
    }
  }
  ASSERT_NE(edited, nullptr);
  // After the run the letter carries `file_name` below its patient's folder; before it, the letter
  // was `name_on_disk` directly in Letters, which is the place the last check looks at.
  const fs::path placed = practice.base / "Letters" / edited->patient_id / edited->file_name;
  ASSERT_TRUE(fs::exists(placed));
  // The temporary stream closes at the end of the statement, so the added bytes are in the file
  // before the undo starts.
  std::ofstream(placed, std::ios::app) << " edited after the run";

  const auto undo = practice.Run({"--undo", journal});
  // Status 7 tells an undo that left something in place from a complete one (0), a held lock (6)
  // and a refused command (2).
  EXPECT_EQ(undo.exit_code, 7) << undo.out << undo.err;
  const auto problems = EventsNamed(undo, "undo-problem");
  ASSERT_EQ(problems.size(), 1u) << undo.out;
  EXPECT_EQ(problems[0].at("result"), "refusé : modifié depuis le traitement");
  EXPECT_TRUE(fs::exists(placed));
  EXPECT_FALSE(fs::exists(practice.base / "Letters" / edited->name_on_disk));
}

TEST(UndoProgram, RefusesALiveRunsLockAndWhatIsNotAJournal) {
  Practice practice;
  const std::string journal = practice.RunToTheEnd();
  const Tree after_run = FilesOf(practice.base);

  // The buffer is zeroed and its last byte is kept from gethostname, so the name ends in a null
  // even when it fills the rest.
  char host[HOST_NAME_MAX + 1] = {};
  gethostname(host, sizeof host - 1);
  // The lock names this host and the test's own process, which is certainly alive while the child
  // runs.
  std::ofstream(practice.base / kRunLockFileName)
      << RunLockContent(host, static_cast<std::int64_t>(getpid()), std::time(nullptr), "live");
  const auto locked = practice.Run({"--undo", journal});
  EXPECT_EQ(locked.exit_code, 6) << locked.out << locked.err;
  EXPECT_NE(locked.err.find("Un traitement des courriers est déjà en cours sur cette base"), std::string::npos)
      << locked.err;
  // The test's own lock has to go before the comparison, as the snapshot was taken without it, and
  // before the cases below, which must be refused for other reasons.
  fs::remove(practice.base / kRunLockFileName);
  EXPECT_EQ(FilesOf(practice.base), after_run);

  const fs::path not_a_journal = practice.scratch.path() / "notes.csv";
  std::ofstream(not_a_journal) << "Ligne;LETTERS_ID\r\n1;2\r\n";
  const fs::path elsewhere = practice.scratch.path() / "elsewhere.journal.csv";
  // Unlike notes.csv, this one has a journal's opening and closing lines, but the folder it names
  // does not exist, so a different message is expected.
  std::ofstream(elsewhere) << "Journal;1;C:\\Nulle part\\;2026-12-17T16:54:03.000000000Z\r\nfin;0;terminé\r\n";
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"--undo", (practice.scratch.path() / "missing.journal.csv").string()}, "journal illisible"},
      {{"--undo", not_a_journal.string()}, "n'est pas le journal d'un traitement"},
      {{"--undo", elsewhere.string()}, "n'existe pas"},
      {{"--undo", journal, "--headless"}, "--undo ne se combine"},
  };
  for (const Case& c : cases) {
    const auto refused = practice.Run(c.args);
    // All four cases share status 2, so only the message shows which check refused the command.
    EXPECT_EQ(refused.exit_code, 2) << c.said << refused.out << refused.err;
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
  }
  EXPECT_EQ(FilesOf(practice.base), after_run);
}

TEST(UndoProgram, TakesOverTheLockOfARunWhoseProcessIsGone) {
  Practice practice;
  const Tree before = FilesOf(practice.base);
  const std::string journal = practice.RunToTheEnd();
  char host[HOST_NAME_MAX + 1] = {};
  gethostname(host, sizeof host - 1);
  // The host is the real one, so only the missing process sets this lock apart from the live one
  // in the test above.
  std::ofstream(practice.base / kRunLockFileName)
      << RunLockContent(host, 2147483000, std::time(nullptr) - 60, "killed");  // no such process

  const auto undo = practice.Run({"--undo", journal});
  EXPECT_EQ(undo.exit_code, 0) << undo.out << undo.err;
  EXPECT_EQ(EventsNamed(undo, "lock-taken-over").size(), 1u) << undo.out;
  EXPECT_EQ(FilesOf(practice.base), before);
}

}  // namespace
}  // namespace classement::reliability
