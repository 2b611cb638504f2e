// powercut-harness: the run recorded step by step on the disk, the power cut at many steps (see
// DiskModel.h for what a cut keeps), then a second run on what the disk kept; after the cut every
// letter must be intact, and after the second run in place with no temporary file left behind.
//
//   powercut-harness [--letters N] [--patients N] [--cuts C] [--seed S] [--moves rename|copy|both]
//                    [--disks one|two] [--skip-folder-syncs] [--undo]
//
// "copy" makes every move take the path of a move between two disks (copy, sync, rename into
// place, delete the source), which is where unsynced data matters; "rename" is the ordinary move
// within one disk. Cuts are every step when the run has no more than C steps, else C steps spread
// evenly with a random offset each; bytes not synced are lost wholly at even cuts and cut short at
// a random point at odd ones. "--disks two" puts the patient folders on a disk of their own for the
// copy path: each disk then keeps its own beginning of its name changes at a cut (DiskModel.h).
// "--skip-folder-syncs" is the negative control: the recorded run's folder syncs are not made (the
// system call is skipped, see SkippedFolderSyncs), and the harness then succeeds only when letters
// were lost, which shows that the model and the check see a missing sync.
// "--undo" cuts the undo instead: the run goes to its end with its journal, then the undo of that
// run (reclassify/Undo.h) is recorded on the database folder and cut; after each cut every letter
// must be intact where a run finds it, and after a second undo the database folder must hold
// exactly what it held before the run ("differences" counts the paths that are not). The last line is "figures: power_cuts=... lost=... damaged=...
// leftovers=... unfinished=... error_messages=..."; exits 0 when all of them but power_cuts are 0.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/Platform.h"
#include "reclassify/JournalContent.h"
#include "reclassify/Undo.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tests/reliability/DiskModel.h"
#include "tests/reclassify/Fakes.h"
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
  int differences = 0;  // --undo: paths not as before the run after the second undo
  int moved = 0;        // letters found moved after a cut (one disk)
  int unjournaled = 0;  // of those, letters the journal on the disk does not name
};

// After a cut (one disk): every letter that has left the letters folder for its patient folder is
// named by an intention of the journal as the disk kept it.
void CheckJournal(const reliability::DiskImage& image, const std::vector<practice::Letter>& letters,
                  const std::string& where, Totals& totals) {
  std::set<std::string> intended;
  for (const auto& [path, file] : image.files) {
    if (!path.starts_with("Rapports/journal-")) continue;
    std::string problem;
    if (const auto journal = ParseJournal(file.durable, problem)) {
      for (const JournalIntention& intention : journal->intentions) {
        intended.insert(intention.patient_id + ";" + intention.stored_name);
      }
    }
  }
  for (const practice::Letter& letter : letters) {
    if (letter.placement != practice::Placement::kLettersFolder) continue;
    if (image.files.contains(letter.name_on_disk)) continue;
    if (!image.files.contains(letter.patient_id + "/" + letter.file_name)) continue;
    ++totals.moved;
    if (!intended.contains(letter.patient_id + ";" + letter.file_name)) {
      ++totals.unjournaled;
      std::cout << where << ": " << letter.file_name << " a été déplacé sans que le journal le nomme\n";
    }
  }
}

class SilentRecorder final : public UndoRecorder {
 public:
  void Step(const UndoRecord&) override {}
};

// The undo of a journal through `files`; the count of operations it could not undo.
long long UndoFrom(FileSystem& files, const std::string& journal_text) {
  std::string problem;
  const auto journal = ParseJournal(journal_text, problem);
  if (!journal) throw std::runtime_error("journal illisible : " + problem);
  SilentRecorder recorder;
  return UndoRun(files, *journal, recorder).Problems();
}

// Every file and folder below `root`, relative path -> bytes ("/" for a folder).
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  const reliability::DiskImage image = reliability::ScanImage(root);
  for (const std::string& folder : image.folders) tree[folder] = "/";
  for (const auto& [path, file] : image.files) tree[path] = file.durable;
  return tree;
}

[[noreturn]] void Usage() {
  std::cerr << "usage: powercut-harness [--letters N] [--patients N] [--cuts C] [--seed S]"
               " [--moves rename|copy|both] [--disks one|two] [--skip-folder-syncs]\n";
  std::exit(2);
}

void Check(const fs::path& prefix, const std::vector<practice::Letter>& letters, bool finished,
           const std::string& where, Totals& totals) {
  // Without change notices: closing a notice queue costs the kernel some milliseconds, and the
  // check needs none.
  platform_linux::LinuxFileSystem files(prefix.string(), platform_linux::FolderWatching::kTimeStamps);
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

// A sample practice of letters of 3,000 bytes laid out in the prefix `prefix`.
std::vector<practice::Letter> LayPractice(const fs::path& prefix, int letters, int patients, unsigned seed) {
  fs::create_directories(prefix / "drive_c");
  auto files = NewFileSystem(prefix.string());
  auto registry = NewRegistry(prefix.string());
  practice::PracticeOptions options;
  options.letters = letters;
  options.patients = patients;
  options.letter_size = 3000;
  options.seed = seed;
  return practice::BuildPractice(*files, *registry, options);
}

void Trial(bool by_copy, bool two_disks, bool skip_folder_syncs, int letters_count, int patients, int max_cuts, unsigned seed, Totals& totals) {
  reliability::ScratchFolder scratch("powercut");
  const fs::path recorded = scratch.path() / "recorded";
  const fs::path replayed = scratch.path() / "replayed";
  const std::vector<practice::Letter> letters = LayPractice(recorded, letters_count, patients, seed);
  reliability::CopyTree(recorded, replayed, "");
  const fs::path root = reliability::LettersFolder(recorded);
  fs::create_directories(root / "Rapports");  // where the journal goes, on the letters' disk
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
    // On one disk the run keeps its journal there too, so that a cut shows what reached the disk
    // of it beside the letters.
    platform_linux::DiskCalls& calls = skip_folder_syncs ? static_cast<platform_linux::DiskCalls&>(skipping) : recorder;
    const auto outcome = reliability::RunInProcess(
        files, kDatabase, letters,
        two_disks ? nullptr : std::make_unique<reliability::RecordedAppendFile>(calls, (root / "Rapports").string()));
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
    if (!two_disks) CheckJournal(image, letters, where, totals);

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

// The run to its end, then its undo recorded and cut; a second undo after each cut.
void UndoTrial(bool by_copy, int letters_count, int patients, int max_cuts, unsigned seed, Totals& totals) {
  reliability::ScratchFolder scratch("powercut-undo");
  const fs::path recorded = scratch.path() / "recorded";
  const fs::path replayed = scratch.path() / "replayed";
  const std::vector<practice::Letter> letters = LayPractice(recorded, letters_count, patients, seed);
  const fs::path root = reliability::LettersFolder(recorded).parent_path();  // the database folder
  const auto before = TreeOf(root);
  std::string journal;
  {
    platform_linux::LinuxFileSystem files(recorded.string());
    const auto outcome = reliability::RunInProcess(files, kDatabase, letters, testing::MemoryAppendFile(journal));
    if (!outcome.closed || !outcome.errors.empty()) ++totals.unclosed;
  }
  reliability::CopyTree(recorded, replayed, "");
  const reliability::DiskImage after_run = reliability::ScanImage(root);

  reliability::StepRecorder recorder;
  {
    platform_linux::LinuxFileSystem files(recorded.string());
    files.SetMovesByCopy(by_copy);
    files.SetDiskCalls(recorder);
    if (UndoFrom(files, journal) != 0) {
      std::cout << "l'annulation enregistrée n'a pas tout remis en place\n";
      ++totals.unclosed;
    }
  }
  const auto& steps = recorder.steps();
  totals.steps += static_cast<int>(steps.size());
  std::mt19937 random(seed);
  std::vector<std::size_t> cuts;
  const std::size_t stride = std::max<std::size_t>(1, (steps.size() + 1) / static_cast<std::size_t>(max_cuts));
  for (std::size_t k = std::uniform_int_distribution<std::size_t>(0, stride - 1)(random); k <= steps.size(); k += stride) {
    cuts.push_back(k);
  }
  const fs::path replayed_root = reliability::LettersFolder(replayed).parent_path();
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const auto unsynced = i % 2 == 0 ? reliability::UnsyncedData::kLost : reliability::UnsyncedData::kCutShort;
    reliability::WriteImage(reliability::ImageAfterCut(after_run, root, steps, cuts[i], unsynced, random), replayed_root);
    ++totals.cuts;
    const std::string where = std::string("annulation par ") + (by_copy ? "copie" : "renommage") +
                              ", coupure à l'étape " + std::to_string(cuts[i]) + "/" + std::to_string(steps.size());
    Check(replayed, letters, /*finished=*/false, where, totals);
    platform_linux::LinuxFileSystem files(replayed.string());
    files.SetMovesByCopy(by_copy);
    if (const long long problems = UndoFrom(files, journal); problems != 0) {
      ++totals.error_messages;
      std::cout << where << ": la seconde annulation laisse " << problems << " opération(s)\n";
    }
    const auto after = TreeOf(replayed_root);
    for (const auto& [path, bytes] : before) {
      const auto found = after.find(path);
      if (found == after.end() || found->second != bytes) {
        ++totals.differences;
        std::cout << where << ": " << path << (found == after.end() ? " manque" : " a changé") << "\n";
      }
    }
    for (const auto& [path, bytes] : after) {
      if (!before.contains(path)) {
        ++totals.differences;
        std::cout << where << ": " << path << " en trop\n";
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int letters = 300, patients = 40, cuts = 400;
  unsigned seed = 11;
  std::string moves = "both";
  std::string disks = "one";
  bool skip_folder_syncs = false;
  bool undo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--skip-folder-syncs") {
      skip_folder_syncs = true;
      continue;
    }
    if (arg == "--undo") {
      undo = true;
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
  if (undo) {
    if (moves != "copy") UndoTrial(false, letters, patients, cuts, seed, totals);
    if (moves != "rename") UndoTrial(true, letters, patients, cuts, seed + 1, totals);
  } else {
    if (moves != "copy") Trial(false, false, skip_folder_syncs, letters, patients, cuts, seed, totals);
    if (moves != "rename") Trial(true, two_disks, skip_folder_syncs, letters, patients, cuts, seed + 1, totals);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "Courriers : " << letters << ", étapes enregistrées : " << totals.steps
            << ", coupures simulées : " << totals.cuts << ", durée " << seconds << " s\n";
  std::cout << "figures: power_cuts=" << totals.cuts << " lost=" << totals.lost << " damaged=" << totals.damaged
            << " leftovers=" << totals.leftovers << " unfinished=" << totals.unfinished
            << " error_messages=" << totals.error_messages << " crashes=" << totals.unclosed
            << " differences=" << totals.differences << " moved_after_cut=" << totals.moved
            << " unjournaled=" << totals.unjournaled << "\n";
  const bool sound = totals.lost == 0 && totals.damaged == 0 && totals.leftovers == 0 &&
                     totals.unfinished == 0 && totals.error_messages == 0 && totals.unclosed == 0 &&
                     totals.differences == 0 && totals.unjournaled == 0;
  if (skip_folder_syncs) {
    const bool caught = totals.lost + totals.damaged > 0;
    std::cout << (caught ? "Contrôle négatif : sans la synchronisation des dossiers, des courriers sont perdus.\n"
                         : "Contrôle négatif en échec : aucune perte vue sans la synchronisation des dossiers.\n");
    return caught ? 0 : 1;
  }
  return sound ? 0 : 1;
}
