// two-runs-harness: two real headless runs started together on one practice, as a double click
// twice or two workstations sharing the database folder would. The patient folders lie on the
// letters' own file system (moves by rename) or on another one (moves by copy). After each try no
// letter may be lost or damaged, every letter must be in place, and the runs must have ended in
// one of two ways: one run complete and the other refused with the lock's message (exit status
// 6), or, when the first ended before the second looked, both complete.
//
//   two-runs-harness --program PATH [--letters N] [--patients N] [--tries N] [--moves same|other|both]
//                    [--other-dir DIR] [--seed S] [--time-limit SECONDS]
//
// --other-dir is a folder on another file system than the scratch folder (by default the system's
// temporary folder; the scratch lies in /dev/shm). Prints one line per failure and a summary; the
// last line is "figures: tries_same=... tries_other=... refused=... both_complete=... lost=...
// damaged=... unfinished=... wrong_ends=... leftovers=...". Exits 0 when every try was sound.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/Platform.h"
#include "tests/reliability/Scratch.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"
#include "tools/sample-practice/Practice.h"

using namespace classement;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDone = "La modification des courriers est terminée. Le programme va être fermé.";
constexpr const char* kRefused = "Un traitement des courriers est déjà en cours sur cette base depuis le ";

struct Options {
  std::string program;
  int letters = 1000;
  int patients = 100;
  int tries = 50;
  std::string moves = "both";
  std::string other_dir;
  unsigned seed = 13;
  int time_limit_seconds = 120;
};

struct Totals {
  int tries_same = 0, tries_other = 0;
  int refused = 0, both_complete = 0;
  int lost = 0, damaged = 0, unfinished = 0, wrong_ends = 0, leftovers = 0;
  bool other_skipped = false;
};

[[noreturn]] void Usage() {
  std::cerr << "usage: two-runs-harness --program PATH [--letters N] [--patients N] [--tries N]"
               " [--moves same|other|both] [--other-dir DIR] [--seed S] [--time-limit SECONDS]\n";
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage();
    const std::string value = argv[++i];
    if (arg == "--program") o.program = value;
    else if (arg == "--letters") o.letters = std::stoi(value);
    else if (arg == "--patients") o.patients = std::stoi(value);
    else if (arg == "--tries") o.tries = std::stoi(value);
    else if (arg == "--moves") o.moves = value;
    else if (arg == "--other-dir") o.other_dir = value;
    else if (arg == "--seed") o.seed = static_cast<unsigned>(std::stoul(value));
    else if (arg == "--time-limit") o.time_limit_seconds = std::stoi(value);
    else Usage();
  }
  if (o.program.empty() || o.letters < 1 || o.tries < 1 || (o.moves != "same" && o.moves != "other" && o.moves != "both")) {
    Usage();
  }
  if (o.other_dir.empty()) o.other_dir = fs::temp_directory_path().string();
  return o;
}

bool SameFileSystem(const fs::path& a, const fs::path& b) {
  struct stat one {}, two {};
  return stat(a.c_str(), &one) == 0 && stat(b.c_str(), &two) == 0 && one.st_dev == two.st_dev;
}

// How a run ended: "complete", "refused", or what was wrong.
std::string EndOf(const testing::ProcessResult& result) {
  if (result.timed_out) return "not ended in time";
  bool done = false, refused = false;
  std::string errors;
  for (const auto& event : testing::ParseJsonLines(result.out)) {
    if (event.count("event") == 0 || event.at("event") != "message") continue;
    const std::string text = event.count("text") ? event.at("text") : "";
    if (text == kDone) done = true;
    if (event.count("kind") && event.at("kind") == "error") {
      if (text.rfind(kRefused, 0) == 0) {
        refused = true;
      } else {
        errors += " [" + text + "]";
      }
    }
  }
  if (result.exit_code == 0 && done && !refused && errors.empty()) return "complete";
  if (result.exit_code == 6 && refused && !done && errors.empty()) return "refused";
  return "exit " + std::to_string(result.exit_code) + (done ? " done" : "") + (refused ? " refused" : "") + errors;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const auto started = std::chrono::steady_clock::now();
  reliability::ScratchFolder scratch("two-runs");
  const fs::path pristine = scratch.path() / "pristine";
  const fs::path work = scratch.path() / "work";

  std::vector<practice::Letter> letters;
  {
    fs::create_directories(pristine / "drive_c");
    auto files = NewFileSystem(pristine.string());
    auto registry = NewRegistry(pristine.string());
    practice::PracticeOptions practice_options;
    practice_options.letters = options.letters;
    practice_options.patients = options.patients;
    practice_options.placed_percent = 0;  // every patient folder is made by the runs (or linked below)
    practice_options.seed = options.seed;
    letters = practice::BuildPractice(*files, *registry, practice_options);
  }
  std::set<std::string> patients;
  for (const auto& letter : letters) patients.insert(letter.patient_id);
  const std::string linked = "drive_c/Quorvane/Base/Letters/";
  const auto limit = std::chrono::seconds(options.time_limit_seconds);
  const std::map<std::string, std::string> env = {{"CLASSEMENT_PREFIX", work.string()},
                                                  {"CLASSEMENT_ENGINE_CONFIG", ""},
                                                  {"QT_QPA_PLATFORM", "offscreen"},
                                                  {"LC_ALL", "C"}};

  Totals totals;
  std::vector<bool> modes;  // true: the patient folders on another file system
  if (options.moves != "other") modes.push_back(false);
  if (options.moves != "same") modes.push_back(true);
  for (const bool other : modes) {
    fs::path elsewhere;
    if (other) {
      elsewhere = fs::path(options.other_dir) / ("classement-two-runs-" + std::to_string(getpid()));
      fs::create_directories(elsewhere);
      if (SameFileSystem(elsewhere, scratch.path())) {
        std::cout << "autre système de fichiers : " << options.other_dir << " est sur le même que "
                  << scratch.path() << ", essais sautés\n";
        totals.other_skipped = true;
        fs::remove_all(elsewhere);
        continue;
      }
    }
    for (int t = 0; t < options.tries; ++t) {
      const std::string where = std::string(other ? "autre disque" : "même disque") + ", essai " + std::to_string(t);
      reliability::CopyTree(pristine, work, linked);
      if (other) {
        // Each patient folder is a link to a folder on the other file system: every move copies.
        fs::remove_all(elsewhere);
        for (const std::string& patient : patients) {
          fs::create_directories(elsewhere / patient);
          fs::create_directory_symlink(elsewhere / patient, reliability::LettersFolder(work) / patient);
        }
      }
      std::atomic<int> ready{0};
      testing::ProcessResult results[2];
      std::thread runs[2];
      for (int r = 0; r < 2; ++r) {
        runs[r] = std::thread([&, r] {
          ++ready;
          while (ready.load() < 2) std::this_thread::yield();
          results[r] = testing::RunProcess(options.program, {"--headless"}, env, "click BtExecuter\n", limit);
        });
      }
      for (auto& run : runs) run.join();
      const std::string first = EndOf(results[0]), second = EndOf(results[1]);
      if ((first == "complete" && second == "refused") || (first == "refused" && second == "complete")) {
        ++totals.refused;
      } else if (first == "complete" && second == "complete") {
        ++totals.both_complete;
      } else {
        ++totals.wrong_ends;
        std::cout << where << ": fins inattendues : " << first << " / " << second << "\n"
                  << results[0].err << results[1].err;
      }
      auto files = NewFileSystem(work.string());
      const auto report = practice::CheckLetters(*files, "C:\\Quorvane\\Base\\", letters);
      totals.lost += report.lost;
      totals.damaged += report.damaged;
      totals.unfinished += report.still_waiting;
      for (const auto& problem : report.problems) std::cout << where << ": " << problem << "\n";
      if (report.still_waiting > 0) std::cout << where << ": " << report.still_waiting << " courrier(s) pas classé(s)\n";
      int leftovers = reliability::CountTemporaryFiles(reliability::LettersFolder(work)) +
                      (other ? reliability::CountTemporaryFiles(elsewhere) : 0);
      for (const auto& entry : fs::directory_iterator(work / "drive_c" / "Quorvane" / "Base")) {
        if (entry.path().filename().string().rfind("Classement.verrou", 0) == 0) ++leftovers;
      }
      if (leftovers > 0) std::cout << where << ": " << leftovers << " fichier(s) restant(s) (verrou, temporaires)\n";
      totals.leftovers += leftovers;
      ++(other ? totals.tries_other : totals.tries_same);
    }
    if (other) fs::remove_all(elsewhere);
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "Courriers : " << letters.size() << ", essais : " << totals.tries_same << " sur un disque, "
            << totals.tries_other << " sur deux ; second passage refusé " << totals.refused
            << " fois, les deux complets " << totals.both_complete << " fois ; durée " << seconds << " s\n";
  std::cout << "figures: tries_same=" << totals.tries_same << " tries_other=" << totals.tries_other
            << " refused=" << totals.refused << " both_complete=" << totals.both_complete
            << " lost=" << totals.lost << " damaged=" << totals.damaged << " unfinished=" << totals.unfinished
            << " wrong_ends=" << totals.wrong_ends << " leftovers=" << totals.leftovers << "\n";
  const bool sound = totals.lost == 0 && totals.damaged == 0 && totals.unfinished == 0 && totals.wrong_ends == 0 &&
                     totals.leftovers == 0 && !(totals.other_skipped && options.moves == "other");
  return sound ? 0 : 1;
}
