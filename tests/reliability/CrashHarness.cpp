// crash-harness: the utility killed (SIGKILL) at many moments of its run, then run again to the
// end; after each kill and after each second run every letter must be intact and, after the
// second run, in its patient folder under its stored name, with no temporary file left behind.
//
//   crash-harness --program PATH [--letters N] [--patients N] [--kills K] [--undo-kills U]
//                 [--seed S] [--size BYTES] [--time-limit SECONDS]
//
// The practice is laid out once; each kill point starts from a copy of it. Kill points are spread
// over the whole run: a tenth of them at a random moment of the start-up (discovery, the engine's
// set-up, the opening of the database; its length measured by a first run), the others by the rows
// the progress window shows, evenly from the first row to the last, each a random few hundred
// microseconds after its row shows, so that the kill lands anywhere inside a row. After the second
// run no temporary file of ours may remain anywhere in the prefix. A kill that leaves the run lock
// behind has the rerun take it over (it answers yes to the question), and no lock file may remain
// after it. Prints one line per failure and a summary; the last line is "figures: kill_points=...
// lost=... damaged=... leftovers=... crashes=... hangs=...".
// With --undo-kills U, U more points each run the practice to its end, then start the undo of that
// run (--undo with its journal) and kill it at a random moment of its course, then undo again to
// the end: the database folder must then hold exactly the files of the practice before the run,
// byte for byte, and nothing else ("undo_differences" counts the paths that differ).
// Exits 0 when nothing was lost, damaged or left behind and every second run ended normally.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <iostream>
#include <random>
#include <string>

#include "platform/Platform.h"
#include "tests/reliability/KilledRun.h"
#include "tests/reliability/Scratch.h"
#include "tests/support/JsonLines.h"
#include "tests/support/Process.h"
#include "tools/sample-practice/Practice.h"

using namespace classement;
using namespace std::chrono_literals;

namespace {

constexpr const char* kDone = "La modification des courriers est terminée. Le programme va être fermé.";

struct Options {
  std::string program;
  int letters = 1000;
  int patients = 150;
  int kills = 20;
  int undo_kills = 0;
  std::uint32_t size = 8192;  // bytes of each letter
  unsigned seed = 7;
  int time_limit_seconds = 120;
};

struct Totals {
  int kill_points = 0;
  int killed = 0;         // points where the program was still running when killed
  long min_row = -1, max_row = 0;
  int deciles[11] = {};
  int lost = 0, damaged = 0, leftovers = 0, unfinished = 0;
  int crashes = 0, hangs = 0, error_messages = 0;
  int interrupted_copies = 0;  // temporary files found right after a kill (the rerun must remove them)
  int other_leftovers = 0;     // temporary files outside the letters folder after the rerun
  int startup_points = 0;      // kill points during the start-up (discovery, engine set-up)
  int locks_taken_over = 0;    // kills that left the run lock, taken over by the rerun
  int moved_after_kill = 0;    // letters found moved right after a kill
  int unjournaled = 0;         // of those, letters the killed run's journal does not name
  int undo_points = 0;         // undos killed, then run again
  int undo_killed = 0;         // of those, undos still running when killed
  int undo_differences = 0;    // paths of the database folder not as before the run, after the undo
};

// The paths whose bytes differ between two trees, at most `most` of them named in `named`.
int Differences(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
                std::vector<std::string>& named, std::size_t most) {
  int count = 0;
  const auto note = [&](const std::string& path, const char* what) {
    ++count;
    if (named.size() < most) named.push_back(path + " " + what);
  };
  for (const auto& [path, bytes] : before) {
    const auto found = after.find(path);
    if (found == after.end()) note(path, "manque");
    else if (found->second != bytes) note(path, "a changé");
  }
  for (const auto& [path, bytes] : after) {
    if (!before.contains(path)) note(path, "en trop");
  }
  return count;
}

// The journal a run wrote in the prefix's report folder (the only one).
std::filesystem::path JournalOf(const std::filesystem::path& prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(prefix / "Rapports", error)) {
    if (entry.path().string().ends_with(".journal.csv")) return entry.path();
  }
  return {};
}

// The letters the journals of the prefix's report folder intend to place, as "patient id;stored name".
std::set<std::string> JournalIntentions(const std::filesystem::path& prefix) {
  std::set<std::string> intended;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(prefix / "Rapports", error)) {
    if (!entry.path().string().ends_with(".journal.csv")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.starts_with("intention;")) continue;
      // intention;<row>;<patient id>;<stored name>;<target>
      const auto a = line.find(';', 10);
      const auto b = a == std::string::npos ? a : line.find(';', a + 1);
      const auto c = b == std::string::npos ? b : line.find(';', b + 1);
      if (c != std::string::npos) intended.insert(line.substr(a + 1, c - a - 1));
    }
  }
  return intended;
}

// Right after a kill: every letter that left its place in the letters folder for its patient
// folder is named by the killed run's journal.
void CheckJournal(const std::filesystem::path& prefix, const std::vector<practice::Letter>& letters,
                  const std::string& where, Totals& totals) {
  const std::set<std::string> intended = JournalIntentions(prefix);
  const auto folder = reliability::LettersFolder(prefix);
  for (const practice::Letter& letter : letters) {
    if (letter.placement != practice::Placement::kLettersFolder) continue;
    if (std::filesystem::exists(folder / letter.name_on_disk)) continue;
    if (!std::filesystem::exists(folder / letter.patient_id / letter.file_name)) continue;
    ++totals.moved_after_kill;
    if (!intended.contains(letter.patient_id + ";" + letter.file_name)) {
      ++totals.unjournaled;
      std::cout << where << ": " << letter.file_name << " a été déplacé sans que le journal le nomme\n";
    }
  }
}

// Temporary files of any writer of ours (copies, settings files, the registry store, the engine's
// configuration) and run lock files anywhere in the prefix but the letters folder.
int OtherLeftovers(const std::filesystem::path& prefix) {
  int count = 0;
  const auto letters = reliability::LettersFolder(prefix);
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(prefix, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->path() == letters) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().filename().string();
    if ((name.starts_with("~classement-") && name.ends_with(".tmp")) || name.find(".tmp-") != std::string::npos ||
        name.starts_with("Classement.verrou")) {
      ++count;
    }
  }
  return count;
}

[[noreturn]] void Usage() {
  std::cerr << "usage: crash-harness --program PATH [--letters N] [--patients N] [--kills K]"
               " [--undo-kills U] [--seed S] [--size BYTES] [--time-limit SECONDS]\n";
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
    else if (arg == "--kills") o.kills = std::stoi(value);
    else if (arg == "--undo-kills") o.undo_kills = std::stoi(value);
    else if (arg == "--size") o.size = static_cast<std::uint32_t>(std::stoul(value));
    else if (arg == "--seed") o.seed = static_cast<unsigned>(std::stoul(value));
    else if (arg == "--time-limit") o.time_limit_seconds = std::stoi(value);
    else Usage();
  }
  if (o.program.empty() || o.letters < 1 || o.kills < 0 || o.undo_kills < 0 || o.kills + o.undo_kills < 1) Usage();
  return o;
}

std::map<std::string, std::string> Environment(const std::filesystem::path& prefix) {
  return {{"CLASSEMENT_PREFIX", prefix.string()},
          {"CLASSEMENT_ENGINE_CONFIG", ""},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"LC_ALL", "C"}};
}

// Checks the letters; adds what is wrong to the totals and prints it. `finished`: the run went to
// its end, so every letter that had a file must be in place and no temporary file may remain.
void Check(const std::filesystem::path& prefix, const std::vector<practice::Letter>& letters,
           bool finished, const std::string& where, Totals& totals) {
  auto files = NewFileSystem(prefix.string());
  const auto report = practice::CheckLetters(*files, "C:\\Quorvane\\Base\\", letters);
  totals.lost += report.lost;
  totals.damaged += report.damaged;
  for (const auto& problem : report.problems) std::cout << where << ": " << problem << "\n";
  if (!finished) totals.interrupted_copies += reliability::CountTemporaryFiles(reliability::LettersFolder(prefix));
  if (finished) {
    const int leftovers = reliability::CountTemporaryFiles(reliability::LettersFolder(prefix));
    totals.leftovers += leftovers;
    totals.unfinished += report.still_waiting;
    if (leftovers > 0) std::cout << where << ": " << leftovers << " fichier(s) temporaire(s) restant(s)\n";
    if (report.still_waiting > 0) {
      std::cout << where << ": " << report.still_waiting << " courrier(s) pas encore classé(s)\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const auto started = std::chrono::steady_clock::now();
  reliability::ScratchFolder scratch("crash");
  const auto pristine = scratch.path() / "pristine";
  const auto work = scratch.path() / "work";

  std::vector<practice::Letter> letters;
  {
    std::filesystem::create_directories(pristine / "drive_c");
    auto files = NewFileSystem(pristine.string());
    auto registry = NewRegistry(pristine.string());
    practice::PracticeOptions practice_options;
    practice_options.letters = options.letters;
    practice_options.patients = options.patients;
    practice_options.letter_size = options.size;
    practice_options.seed = options.seed;
    letters = practice::BuildPractice(*files, *registry, practice_options);
  }
  const std::string linked = "drive_c/Quorvane/Base/Letters/";
  const std::vector<std::string> args = {"--headless", "--progress"};
  const std::string answers = "click BtExecuter\n";
  const auto limit = std::chrono::seconds(options.time_limit_seconds);

  // How long the start-up lasts (discovery, the engine's set-up, the opening of the database): a
  // tenth of the kill points land in it.
  reliability::CopyTree(pristine, work, linked);
  const auto calibration = reliability::RunAndKill(options.program, args, Environment(work), answers,
                                                   {options.letters + 1, {}}, limit);
  const long long startup_us = std::max<long long>(1000, calibration.first_row.count());
  const int startup_points = std::max(1, options.kills / 10);

  std::mt19937 random(options.seed);
  std::uniform_int_distribution<int> delay_us(0, 400);
  Totals totals;
  for (int i = 0; i < options.kills; ++i) {
    reliability::CopyTree(pristine, work, linked);
    reliability::KillPoint point;
    if (i < startup_points) {
      point.row = 0;
      point.delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, startup_us)(random));
      ++totals.startup_points;
    } else {
      const int j = i - startup_points;
      point.row = 1 + static_cast<long>(static_cast<long long>(j) * options.letters / (options.kills - startup_points));
      point.delay = std::chrono::microseconds(delay_us(random));
    }
    const auto outcome = reliability::RunAndKill(options.program, args, Environment(work), answers, point, limit);
    ++totals.kill_points;
    const std::string where = "point " + std::to_string(i) + " (ligne " + std::to_string(point.row) + ")";
    if (outcome.timed_out) {
      ++totals.hangs;
      std::cout << where << ": le programme ne s'est pas terminé à temps\n";
    } else if (outcome.killed) {
      ++totals.killed;
      if (totals.min_row < 0 || outcome.last_row < totals.min_row) totals.min_row = outcome.last_row;
      totals.max_row = std::max(totals.max_row, outcome.last_row);
      ++totals.deciles[std::min<long>(10, outcome.last_row * 10 / options.letters)];
    } else if (outcome.exit_code != 0) {
      ++totals.crashes;
      std::cout << where << ": premier passage terminé avec le code " << outcome.exit_code << "\n";
    }
    Check(work, letters, /*finished=*/!outcome.killed && outcome.exit_code == 0, where + " après l'arrêt", totals);
    CheckJournal(work, letters, where + " après l'arrêt", totals);

    // A run killed after it took the database folder's lock leaves its lock file: the rerun is
    // asked whether to take it over (its process is gone) and says yes.
    const bool lock_left = std::filesystem::exists(work / "drive_c" / "Quorvane" / "Base" / "Classement.verrou");
    if (lock_left) ++totals.locks_taken_over;
    const auto rerun = testing::RunProcess(options.program, args, Environment(work),
                                           (lock_left ? "yes\n" : "") + answers, limit);
    bool done = false;
    for (const auto& event : testing::ParseJsonLines(rerun.out)) {
      if (event.count("event") == 0 || event.at("event") != "message") continue;
      if (event.count("text") && event.at("text") == kDone) done = true;
      if (event.count("kind") && event.at("kind") == "error") {
        ++totals.error_messages;
        std::cout << where << ": message d'erreur au second passage : " << event.at("text") << "\n";
      }
    }
    if (rerun.timed_out) {
      ++totals.hangs;
      std::cout << where << ": le second passage ne s'est pas terminé à temps\n";
    } else if (rerun.exit_code != 0 || !done) {
      ++totals.crashes;
      std::cout << where << ": second passage terminé avec le code " << rerun.exit_code
                << (done ? "" : " sans le message de fin") << "\n" << rerun.err;
    }
    Check(work, letters, /*finished=*/true, where + " après le second passage", totals);
    if (const int others = OtherLeftovers(work); others > 0) {
      totals.other_leftovers += others;
      std::cout << where << ": " << others << " fichier(s) temporaire(s) hors du dossier des courriers\n";
    }
  }

  // The undo killed on its way, then run again: the practice as it was before the run.
  const auto database = std::filesystem::path("drive_c") / "Quorvane" / "Base";
  const auto before = reliability::FilesOf(pristine / database);
  std::chrono::microseconds undo_length{0};
  for (int i = 0; i < options.undo_kills; ++i) {
    const std::string where = "annulation " + std::to_string(i);
    reliability::CopyTree(pristine, work, linked);
    const auto run = testing::RunProcess(options.program, args, Environment(work), answers, limit);
    const std::filesystem::path journal = JournalOf(work);
    if (run.timed_out || run.exit_code != 0 || journal.empty()) {
      ++totals.crashes;
      std::cout << where << ": le traitement à annuler s'est terminé avec le code " << run.exit_code << "\n";
      continue;
    }
    const std::vector<std::string> undo = {"--undo", journal.string()};
    if (i == 0) {
      // The first undo runs to its end: it gives the length of an undo, over which the kills spread.
      const auto timed = std::chrono::steady_clock::now();
      const auto whole = testing::RunProcess(options.program, undo, Environment(work), "", limit);
      undo_length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timed);
      if (whole.timed_out || whole.exit_code != 0) {
        ++totals.crashes;
        std::cout << where << ": annulation terminée avec le code " << whole.exit_code << "\n" << whole.err;
      }
    } else {
      ++totals.undo_points;
      reliability::KillPoint point;
      point.delay = std::chrono::microseconds(
          std::uniform_int_distribution<long long>(0, std::max<long long>(1000, undo_length.count()))(random));
      const auto killed = reliability::RunAndKill(options.program, undo, Environment(work), "", point, limit);
      if (killed.killed) ++totals.undo_killed;
      if (killed.timed_out) ++totals.hangs;
      Check(work, letters, /*finished=*/false, where + " après l'arrêt", totals);
      const auto again = testing::RunProcess(options.program, undo, Environment(work), "", limit);
      if (again.timed_out) {
        ++totals.hangs;
      } else if (again.exit_code != 0) {
        ++totals.crashes;
        std::cout << where << ": seconde annulation terminée avec le code " << again.exit_code << "\n" << again.out;
      }
    }
    std::vector<std::string> named;
    const int differences = Differences(before, reliability::FilesOf(work / database), named, 5);
    totals.undo_differences += differences;
    for (const std::string& path : named) std::cout << where << ": " << path << "\n";
    if (const int others = OtherLeftovers(work); others > 0) {
      totals.other_leftovers += others;
      std::cout << where << ": " << others << " fichier(s) temporaire(s) ou verrou(s) restant(s)\n";
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "Courriers : " << letters.size() << ", points d'arrêt : " << totals.kill_points
            << " (dont " << totals.startup_points << " au démarrage, qui dure " << startup_us / 1000
            << " ms ; " << totals.killed << " en cours de route, lignes " << std::max(0L, totals.min_row)
            << " à " << totals.max_row << "), durée " << seconds << " s\n";
  std::cout << "Répartition des arrêts par dixième du traitement :";
  for (int d = 0; d <= 10; ++d) std::cout << " " << totals.deciles[d];
  std::cout << "\n";
  std::cout << "figures: kill_points=" << totals.kill_points << " lost=" << totals.lost
            << " damaged=" << totals.damaged << " leftovers=" << totals.leftovers
            << " unfinished=" << totals.unfinished << " interrupted_copies=" << totals.interrupted_copies
            << " other_leftovers=" << totals.other_leftovers
            << " error_messages=" << totals.error_messages << " locks_taken_over=" << totals.locks_taken_over
            << " crashes=" << totals.crashes << " hangs=" << totals.hangs
            << " moved_after_kill=" << totals.moved_after_kill << " unjournaled=" << totals.unjournaled
            << " undo_points=" << totals.undo_points << " undo_killed=" << totals.undo_killed
            << " undo_differences=" << totals.undo_differences << "\n";
  const bool sound = totals.lost == 0 && totals.damaged == 0 && totals.leftovers == 0 && totals.other_leftovers == 0 &&
                     totals.unfinished == 0 && totals.crashes == 0 && totals.hangs == 0 &&
                     totals.error_messages == 0 && totals.unjournaled == 0 && totals.undo_differences == 0;
  return sound ? 0 : 1;
}
