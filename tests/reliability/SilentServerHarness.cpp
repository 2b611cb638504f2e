// silent-server-harness: the real program, headless, over a SQL Server database served by our
// stand-in server (tests/support/FakeTdsServer.h) through the real driver manager and FreeTDS. The
// server falls silent, drops the link or fails at a chosen point: before the session set-up, the
// counts, the selects, or after some LETTERS rows. Each time the program must end within a bound
// set by its query timeout, say so, exit with the status of its case, lose no letter and keep the
// letters it placed; then a second run on a healthy server finishes the job. One more trial clicks
// "Exécuter" twice in one process: the second click connects again and ends the run.
//
//   silent-server-harness --program PATH [--letters N] [--patients N] [--rows-points K]
//
// The practice is found as a user's is: the product's registry key, its settings file naming the
// database folder, whose version file names the server.
// The last line is "figures: trials=... lost=... damaged=... unfinished=... wrong_ends=...
// longest_ms=..."; exits 0 when all but trials and longest_ms are 0.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "engine/config/ConfigDocument.h"
#include "engine/config/ConfigFile.h"
#include "platform/Platform.h"
#include "tests/reliability/Scratch.h"
#include "tests/support/FakeTdsServer.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"
#include "tools/sample-practice/Practice.h"

using namespace classement;
namespace fs = std::filesystem;
using testing::FakeTdsScript;

namespace {

constexpr const char* kDatabase = "C:\\Quorvane\\Base\\";
constexpr int kQueryTimeoutSeconds = 2;
// The driver waits the timeout, then as long again for the cancel's answer; the rest is the
// program's own start and end.
constexpr auto kBound = std::chrono::seconds(2 * kQueryTimeoutSeconds + 20);

struct Totals {
  int trials = 0, lost = 0, damaged = 0, unfinished = 0, wrong_ends = 0;
  long long longest_ms = 0;
};

struct Trial {
  std::string name;
  FakeTdsScript::Point point;
  FakeTdsScript::Fault fault;
  std::size_t rows = 0;
  int exit_code;             // what the program must exit with
  std::string message;       // in an error box of the transcript; empty: none expected
  std::string answers = "click BtExecuter\n";
  int faulty_connections = 1 << 30;
  bool finishes = false;     // every letter placed by this run alone
};

[[noreturn]] void Usage() {
  std::cerr << "usage: silent-server-harness --program PATH [--letters N] [--patients N] [--rows-points K]\n";
  std::exit(2);
}

void WriteVersionFile(const fs::path& prefix, const std::string& server) {
  std::ofstream(prefix / "drive_c" / "Quorvane" / "Base" / "VANTROPE.VER", std::ios::binary | std::ios::trunc)
      << "[DBKERNEL]\r\nDBType=0\r\nDatabaseName=Quorvane\r\nServerName=" << server
      << "\r\n[Troubles]\r\nInitBDESettings=0\r\n";
}

testing::ProcessResult RunProgram(const std::string& program, const fs::path& prefix, const fs::path& odbc,
                                  const std::string& answers) {
  return testing::RunProcess(program, {"--headless"},
                             {{"CLASSEMENT_PREFIX", prefix.string()}, {"CLASSEMENT_ENGINE_CONFIG", ""},
                              {"CLASSEMENT_SQL_PASSWORD", ""}, {"QT_QPA_PLATFORM", "offscreen"},
                              {"ODBCSYSINI", odbc.string()}, {"ODBCINSTINI", "odbcinst.ini"},
                              {"ODBCINI", (odbc / "odbc.ini").string()}, {"LC_ALL", "C"}},
                             answers, std::chrono::seconds(120));
}

// The texts of the message boxes of a transcript, one a line.
std::string Boxes(const std::string& transcript) {
  std::string texts;
  for (const auto& event : testing::ParseJsonLines(transcript)) {
    if (event.count("event") && event.at("event") == "message" && event.count("text")) texts += event.at("text") + "\n";
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program;
  int letters_wanted = 200, patients = 30, rows_points = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage();
    if (arg == "--program") program = argv[++i];
    else if (arg == "--letters") letters_wanted = std::atoi(argv[++i]);
    else if (arg == "--patients") patients = std::atoi(argv[++i]);
    else if (arg == "--rows-points") rows_points = std::atoi(argv[++i]);
    else Usage();
  }
  if (program.empty() || letters_wanted < 2 || patients < 1 || rows_points < 1) Usage();

  reliability::ScratchFolder scratch("silent-server");
  const fs::path pristine = scratch.path() / "pristine";
  const fs::path odbc = scratch.path() / "odbc";
  fs::create_directories(pristine / "drive_c");
  fs::create_directories(odbc);
  // A driver list of our own, so that the trial needs nothing of the machine's ODBC set-up but
  // the FreeTDS driver itself.
  std::ofstream(odbc / "odbcinst.ini") << "[FreeTDS]\nDriver=" << CLASSEMENT_TDS_ODBC << "\n";

  std::vector<practice::Letter> letters;
  {
    auto files = NewFileSystem(pristine.string());
    auto registry = NewRegistry(pristine.string());
    practice::PracticeOptions options;
    options.letters = letters_wanted;
    options.patients = patients;
    options.marker_tables = false;
    options.letter_size = 512;
    letters = practice::BuildPractice(*files, *registry, options);
    // The engine's configuration with a short query timeout.
    db::ConfigDocument config = db::ConfigDocument::Defaults();
    config.SetValue("\\DRIVERS\\MSSQL\\INIT\\", "QUERY TIMEOUT", std::to_string(kQueryTimeoutSeconds));
    db::ConfigFile(*files, "C:\\ProgramData\\Classement\\engine.cfg").Save(config);
  }
  std::vector<testing::FakeLetterRow> rows;
  for (const auto& letter : letters) rows.push_back({static_cast<long>(letter.letters_id), letter.patient_id, letter.file_name});

  using P = FakeTdsScript::Point;
  using F = FakeTdsScript::Fault;
  const std::string timed_out = "n'a pas répondu dans le délai de " + std::to_string(kQueryTimeoutSeconds) + " s";
  const std::string advice = "Cliquez sur « Exécuter » pour rétablir la liaison";
  std::vector<Trial> trials = {
      // Before the run: the selection shows the engine's message, nothing is touched, and with no
      // answer left the program ends normally.
      {"silent at the session set-up", P::kSessionSetup, F::kSilence, 0, 0, timed_out, ""},
      {"silent before the version", P::kVersionSelect, F::kSilence, 0, 0, timed_out, ""},
      // The run itself.
      {"silent before the letters' count", P::kLettersCount, F::kSilence, 0, 4, timed_out},
      {"silent before the letters", P::kLettersSelect, F::kSilence, 0, 4, timed_out},
      {"link closed amid the letters", P::kLettersRows, F::kClose, rows.size() / 3, 4, "liaison avec le serveur SQL est perdue"},
      {"server error amid the letters", P::kLettersRows, F::kError, rows.size() / 2, 4, "[42000]"},
      {"silent, then Exécuter again", P::kLettersRows, F::kSilence, rows.size() / 4, 0, advice,
       "click BtExecuter\nclick BtExecuter\n", 1, true},
  };
  for (int k = 0; k < rows_points; ++k) {
    const std::size_t at = rows.size() * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(rows_points + 1);
    trials.push_back({"silent after " + std::to_string(at) + " rows", P::kLettersRows, F::kSilence, at, 4, advice});
  }

  Totals totals;
  for (const Trial& trial : trials) {
    const fs::path prefix = scratch.path() / "trial";
    reliability::CopyTree(pristine, prefix, "drive_c/Quorvane/Base/Letters");
    FakeTdsScript script;
    script.letters = rows;
    script.point = trial.point;
    script.fault = trial.fault;
    script.rows_before_fault = trial.rows;
    script.faulty_connections = trial.faulty_connections;
    testing::ProcessResult result;
    std::chrono::milliseconds took{};
    {
      testing::FakeTdsServer server(script);
      WriteVersionFile(prefix, server.ServerName());
      const auto start = std::chrono::steady_clock::now();
      result = RunProgram(program, prefix, odbc, trial.answers);
      took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (!server.FaultPlayed()) {
        std::cout << trial.name << ": the server's fault was never reached\n";
        ++totals.wrong_ends;
      }
    }
    ++totals.trials;
    totals.longest_ms = std::max<long long>(totals.longest_ms, took.count());
    const std::string boxes = Boxes(result.out);
    if (result.timed_out || took > kBound) {
      std::cout << trial.name << ": the program took " << took.count() << " ms\n";
      ++totals.wrong_ends;
    }
    if (result.exit_code != trial.exit_code) {
      std::cout << trial.name << ": exit " << result.exit_code << " instead of " << trial.exit_code << "\n"
                << result.err;
      ++totals.wrong_ends;
    }
    if (!trial.message.empty() && boxes.find(trial.message) == std::string::npos) {
      std::cout << trial.name << ": no error box with \"" << trial.message << "\"; boxes:\n" << boxes;
      ++totals.wrong_ends;
    }
    auto files = NewFileSystem(prefix.string());
    auto report = practice::CheckLetters(*files, kDatabase, letters);
    totals.lost += report.lost;
    totals.damaged += report.damaged;
    for (const auto& problem : report.problems) std::cout << trial.name << ": " << problem << "\n";
    // The rows read before the fault keep their letters placed.
    const int placed_before = report.in_place;
    if (trial.point == P::kLettersRows && !trial.finishes &&
        placed_before < static_cast<int>(trial.rows) - report.missing_before) {
      std::cout << trial.name << ": " << placed_before << " letters in place after " << trial.rows << " rows\n";
      ++totals.wrong_ends;
    }
    if (!trial.finishes) {
      // A second run on a healthy server finishes the job.
      testing::FakeTdsServer healthy(FakeTdsScript{rows});
      WriteVersionFile(prefix, healthy.ServerName());
      const auto second = RunProgram(program, prefix, odbc, "click BtExecuter\n");
      if (second.exit_code != 0) {
        std::cout << trial.name << ": the second run exited " << second.exit_code << "\n" << second.err;
        ++totals.wrong_ends;
      }
      report = practice::CheckLetters(*files, kDatabase, letters);
      totals.lost += report.lost;
      totals.damaged += report.damaged;
    }
    totals.unfinished += report.still_waiting;
    if (report.still_waiting > 0) std::cout << trial.name << ": " << report.still_waiting << " letters not placed\n";
    std::cout << trial.name << ": " << took.count() << " ms, exit " << result.exit_code << "\n";
  }
  std::cout << "figures: trials=" << totals.trials << " lost=" << totals.lost << " damaged=" << totals.damaged
            << " unfinished=" << totals.unfinished << " wrong_ends=" << totals.wrong_ends
            << " longest_ms=" << totals.longest_ms << " timeout_s=" << kQueryTimeoutSeconds << "\n";
  return totals.lost + totals.damaged + totals.unfinished + totals.wrong_ends == 0 ? 0 : 1;
}
