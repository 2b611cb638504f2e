// powercut-harness: the run recorded step by step on the disk, the power cut at many steps (see
// DiskModel.h for what a cut keeps), then a second run on what the disk kept; after the cut every
// letter must be intact, and after the second run in place with no temporary file left behind.
//
//   powercut-harness [--letters N] [--patients N] [--cuts C] [--seed S] [--moves rename|copy|both]
//                    [--disks one|two] [--skip-folder-syncs]
//
// "copy" makes every move take the path of a move between two disks (copy, sync, rename into
// place, delete the source), which is where unsynced data matters; "rename" is the ordinary move
// within one disk. Cuts are every step when the run has no more than C steps, else C steps spread
// evenly with a random offset each; bytes not synced are lost wholly at even cuts and cut short at
// a random point at odd ones. "--disks two" puts the patient folders on a disk of their own for the
// copy path: each disk then keeps its own beginning of its name changes at a cut (DiskModel.h).
// "--skip-folder-syncs" is the negative control: the recorded run's folder syncs are not made (the
// system call is skipped, see SkippedFolderSyncs), and the harness then succeeds only when letters
// were lost, which shows that the model and the check see a missing sync. The last line is "figures: power_cuts=... lost=... damaged=...
// leftovers=... unfinished=... error_messages=..."; exits 0 when all of them but power_cuts are 0.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tests/reliability/DiskModel.h"
#include "tests/reliability/InProcessRun.h"
#include "tests/reliability/Scratch.h"
#include "tools/sample-practice/Practice.h"

using namespace classement;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabase = "C:\\Quorvane\\Base\\";

struct Totals {
  int cuts = 0, steps = 0;
  int lost = 0, damaged = 0, leftovers = 0, unfinished = 0, error_messages = 0, unclosed = 0;
};

[[noreturn]] void Usage() {
  std::cerr << "usage: powercut-harness [--letters N] [--patients N] [--cuts C] [--seed S]"
               " [--moves rename|copy|both] [--disks one|two] [--skip-folder-syncs]\n";
  std::exit(2);
}

void Check(const fs::path& prefix, const std::vector<practice::Letter>& letters, bool finished,
           const std::string& where, Totals& totals) {
  // Without change notices: closing a notice queue costs the kernel some milliseconds, and the
  // check needs none.
  platform_linux::LinuxFileSystem files(prefix.string(), /*use_notices=*/false);
  const auto report = practice::CheckLetters(files, kDatabase, letters);
  totals.lost += report.lost;
  totals.damaged += report.damaged;
  for (const auto& problem : report.problems) std::cout << where << ": " << problem << "\n";
  if (!finished) return;
  const int leftovers = reliability::CountTemporaryFiles(reliability::LettersFolder(prefix));
  totals.leftovers += leftovers;
  totals.unfinished += report.still_waiting;
  if (leftovers > 0) std::cout << where << ": " << leftovers << " fichier(s) temporaire(s) restant(s)\n";
  if (report.still_waiting > 0) {
    std::cout << where << ": " << report.still_waiting << " courrier(s) pas encore classé(s)\n";
  }
}

// The letters folder's own files on one disk, the patient folders and what they hold on the other.
int LettersOrPatients(const std::string& relative, bool folder) {
  return folder || relative.find('/') != std::string::npos ? 1 : 0;
}

void Trial(bool by_copy, bool two_disks, bool skip_folder_syncs, int letters_count, int patients, int max_cuts, unsigned seed, Totals& totals) {
  reliability::ScratchFolder scratch("powercut");
  const fs::path recorded = scratch.path() / "recorded";
  const fs::path replayed = scratch.path() / "replayed";
  std::vector<practice::Letter> letters;
  {
    fs::create_directories(recorded / "drive_c");
    auto files = NewFileSystem(recorded.string());
    auto registry = NewRegistry(recorded.string());
    practice::PracticeOptions options;
    options.letters = letters_count;
    options.patients = patients;
    options.letter_size = 3000;
    options.seed = seed;
    letters = practice::BuildPractice(*files, *registry, options);
  }
  reliability::CopyTree(recorded, replayed, "");
  const fs::path root = reliability::LettersFolder(recorded);
  const reliability::DiskImage initial = reliability::ScanImage(root);

  reliability::StepRecorder recorder;
  {
    platform_linux::LinuxFileSystem files(recorded.string());
    files.SetMovesByCopy(by_copy);
    reliability::SkippedFolderSyncs skipping(recorder);
    if (skip_folder_syncs) {
      files.SetDiskCalls(skipping);
    } else {
      files.SetDiskCalls(recorder);
    }
    const auto outcome = reliability::RunInProcess(files, kDatabase, letters);
    if (!outcome.closed || !outcome.errors.empty()) {
      std::cout << "le passage enregistré ne s'est pas terminé normalement\n";
      ++totals.unclosed;
    }
  }
  const auto& steps = recorder.steps();
  totals.steps += static_cast<int>(steps.size());

  std::mt19937 random(seed);
  std::vector<std::size_t> cuts;
  if (steps.size() + 1 <= static_cast<std::size_t>(max_cuts)) {
    for (std::size_t k = 0; k <= steps.size(); ++k) cuts.push_back(k);
  } else {
    const double stride = static_cast<double>(steps.size() + 1) / max_cuts;
    for (int i = 0; i < max_cuts; ++i) {
      const auto start = static_cast<std::size_t>(i * stride);
      const auto span = std::max<std::size_t>(1, static_cast<std::size_t>(stride));
      cuts.push_back(std::min(steps.size(), start + std::uniform_int_distribution<std::size_t>(0, span - 1)(random)));
    }
  }
  const fs::path replayed_root = reliability::LettersFolder(replayed);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const auto unsynced = i % 2 == 0 ? reliability::UnsyncedData::kLost : reliability::UnsyncedData::kCutShort;
    const auto image = two_disks ? reliability::ImageAfterCut(initial, root, steps, cuts[i], unsynced, random,
                                                              LettersOrPatients)
                                 : reliability::ImageAfterCut(initial, root, steps, cuts[i], unsynced, random);
    reliability::WriteImage(image, replayed_root);
    ++totals.cuts;
    const std::string where = std::string(by_copy ? (two_disks ? "copie sur deux disques" : "copie") : "renommage") + ", coupure à l'étape " +
                              std::to_string(cuts[i]) + "/" + std::to_string(steps.size());
    Check(replayed, letters, /*finished=*/false, where, totals);

    platform_linux::LinuxFileSystem files(replayed.string());
    files.SetMovesByCopy(by_copy);
    const auto outcome = reliability::RunInProcess(files, kDatabase, letters);
    if (!outcome.closed) {
      ++totals.unclosed;
      std::cout << where << ": le second passage ne s'est pas terminé\n";
    }
    for (const auto& error : outcome.errors) {
      ++totals.error_messages;
      std::cout << where << ": " << error << "\n";
    }
    Check(replayed, letters, /*finished=*/true, where + " puis second passage", totals);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int letters = 300, patients = 40, cuts = 400;
  unsigned seed = 11;
  std::string moves = "both";
  std::string disks = "one";
  bool skip_folder_syncs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--skip-folder-syncs") {
      skip_folder_syncs = true;
      continue;
    }
    if (i + 1 >= argc) Usage();
    const std::string value = argv[++i];
    if (arg == "--letters") letters = std::stoi(value);
    else if (arg == "--patients") patients = std::stoi(value);
    else if (arg == "--cuts") cuts = std::stoi(value);
    else if (arg == "--seed") seed = static_cast<unsigned>(std::stoul(value));
    else if (arg == "--moves") moves = value;
    else if (arg == "--disks") disks = value;
    else Usage();
  }
  if (letters < 1 || patients < 1 || cuts < 1 || (moves != "rename" && moves != "copy" && moves != "both") ||
      (disks != "one" && disks != "two")) {
    Usage();
  }
  const bool two_disks = disks == "two";

  const auto started = std::chrono::steady_clock::now();
  Totals totals;
  if (moves != "copy") Trial(false, false, skip_folder_syncs, letters, patients, cuts, seed, totals);
  if (moves != "rename") Trial(true, two_disks, skip_folder_syncs, letters, patients, cuts, seed + 1, totals);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "Courriers : " << letters << ", étapes enregistrées : " << totals.steps
            << ", coupures simulées : " << totals.cuts << ", durée " << seconds << " s\n";
  std::cout << "figures: power_cuts=" << totals.cuts << " lost=" << totals.lost << " damaged=" << totals.damaged
            << " leftovers=" << totals.leftovers << " unfinished=" << totals.unfinished
            << " error_messages=" << totals.error_messages << " crashes=" << totals.unclosed << "\n";
  const bool sound = totals.lost == 0 && totals.damaged == 0 && totals.leftovers == 0 &&
                     totals.unfinished == 0 && totals.error_messages == 0 && totals.unclosed == 0;
  if (skip_folder_syncs) {
    const bool caught = totals.lost + totals.damaged > 0;
    std::cout << (caught ? "Contrôle négatif : sans la synchronisation des dossiers, des courriers sont perdus.\n"
                         : "Contrôle négatif en échec : aucune perte vue sans la synchronisation des dossiers.\n");
    return caught ? 0 : 1;
  }
  return sound ? 0 : 1;
}
