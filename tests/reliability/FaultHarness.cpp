// fault-harness: runs of the reclassification on a sample practice, each with one disk fault
// injected at a random call (which operation, which of its calls, which error), sometimes with
// moves by copy and a disk that fills up halfway through a letter. After each faulty run no letter
// may be lost or damaged, no temporary file left, every error box must be a folder or copy message
// carrying the injected error's text, and the run must reach its end; a second run without the
// fault must put every letter in place.
//
//   fault-harness [--letters N] [--patients N] [--faults K] [--seed S]
//
// The last line is "figures: faults_injected=... lost=... damaged=... leftovers=... unfinished=...
// wrong_messages=... crashes=..."; exits 0 when all but faults_injected are 0.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/reliability/InProcessRun.h"
#include "tests/reliability/Scratch.h"
#include "tools/sample-practice/Practice.h"

using namespace classement;
using testing::FsOperation;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabase = "C:\\Quorvane\\Base\\";

struct Fault {
  ErrorCode code;
  const char* description;
};

const Fault kFaults[] = {
    {ErrorCode::kDiskFull, "Il n'y a plus assez de place sur le disque."},
    {ErrorCode::kAccessDenied, "L'accès au fichier ou au dossier est refusé."},
    {ErrorCode::kAccessDenied, "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus."},
    {ErrorCode::kReadOnly, "Le disque est en lecture seule."},
    {ErrorCode::kIoError, "Le disque a signalé une erreur de lecture ou d'écriture."},
    {ErrorCode::kNotFound, "Le fichier ou le dossier n'existe pas."},
    {ErrorCode::kAlreadyExists, "Un fichier ou un dossier porte déjà ce nom."},
};

const FsOperation kOperations[] = {FsOperation::kCreateFolder, FsOperation::kMoveFile, FsOperation::kDeleteFile,
                                   FsOperation::kRenameFile,   FsOperation::kFileExists, FsOperation::kFolderExists,
                                   FsOperation::kSameFile};

const char* Name(FsOperation operation) {
  switch (operation) {
    case FsOperation::kCreateFolder: return "création de dossier";
    case FsOperation::kMoveFile: return "déplacement";
    case FsOperation::kDeleteFile: return "suppression";
    case FsOperation::kRenameFile: return "renommage";
    case FsOperation::kFileExists: return "existence d'un fichier";
    case FsOperation::kFolderExists: return "existence d'un dossier";
    case FsOperation::kSameFile: return "même fichier";
    default: return "autre";
  }
}

[[noreturn]] void Usage() {
  std::cerr << "usage: fault-harness [--letters N] [--patients N] [--faults K] [--seed S]\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int letters_count = 200, patients = 30, faults = 60;
  unsigned seed = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage();
    const std::string value = argv[++i];
    if (arg == "--letters") letters_count = std::stoi(value);
    else if (arg == "--patients") patients = std::stoi(value);
    else if (arg == "--faults") faults = std::stoi(value);
    else if (arg == "--seed") seed = static_cast<unsigned>(std::stoul(value));
    else Usage();
  }
  if (letters_count < 1 || patients < 1 || faults < 1) Usage();
  const auto started = std::chrono::steady_clock::now();

  reliability::ScratchFolder scratch("faults");
  const fs::path pristine = scratch.path() / "pristine";
  const fs::path work = scratch.path() / "work";
  std::vector<practice::Letter> letters;
  {
    fs::create_directories(pristine / "drive_c");
    platform_linux::LinuxFileSystem files(pristine.string(), platform_linux::FolderWatching::kTimeStamps);
    auto registry_prefix = pristine.string();
    practice::PracticeOptions options;
    options.letters = letters_count;
    options.patients = patients;
    options.letter_size = 4000;
    options.seed = seed;
    auto registry = NewRegistry(registry_prefix);
    letters = practice::BuildPractice(files, *registry, options);
  }
  // How many calls of each operation a faultless run makes: faults are placed among them.
  std::map<FsOperation, int> calls_of;
  {
    reliability::CopyTree(pristine, work, "drive_c/Quorvane/Base/Letters/");
    platform_linux::LinuxFileSystem disk(work.string());
    testing::FaultyFileSystem files(disk);
    (void)reliability::RunInProcess(files, kDatabase, letters);
    for (const auto& call : files.calls()) ++calls_of[call.operation];
  }

  std::mt19937 random(seed);
  int injected = 0, lost = 0, damaged = 0, leftovers = 0, unfinished = 0, wrong_messages = 0, crashes = 0;
  for (int trial = 0; trial < faults; ++trial) {
    reliability::CopyTree(pristine, work, "drive_c/Quorvane/Base/Letters/");
    const FsOperation operation = kOperations[random() % std::size(kOperations)];
    const Fault fault = kFaults[random() % std::size(kFaults)];
    const int nth = 1 + static_cast<int>(random() % std::max(1, calls_of[operation]));
    const bool by_copy = random() % 3 == 0;
    const bool fills_up = by_copy && random() % 2 == 0;  // the disk fills up on every copy
    const int times = 1 + static_cast<int>(random() % 3);  // the n-th call and maybe the next ones

    platform_linux::LinuxFileSystem disk(work.string());
    disk.SetMovesByCopy(by_copy);
    testing::FaultyFileSystem files(disk);
    for (int t = 0; t < times; ++t) files.FailOn(operation, "", fault.code, fault.description, nth + t);
    reliability::RunOutcome outcome;
    {
      std::optional<testing::FileSizeLimit> limit;
      if (fills_up) limit.emplace(2000);
      outcome = reliability::RunInProcess(files, kDatabase, letters);
    }
    int failed_calls = 0;
    for (const auto& call : files.calls()) failed_calls += call.failed ? 1 : 0;
    injected += failed_calls + (fills_up ? 1 : 0);
    const std::string where = "essai " + std::to_string(trial) + " (" + Name(operation) + " n°" +
                              std::to_string(nth) + ", " + fault.description + (by_copy ? ", par copie" : "") +
                              (fills_up ? ", disque plein" : "") + ")";
    if (!outcome.closed) {
      ++crashes;
      std::cout << where << ": le traitement ne s'est pas terminé\n";
    }
    // Every box is a folder or a copy message with the system's description after "Erreur : " (a
    // wrong existence answer brings out the real error of the step it misleads), and a failed
    // folder creation or move is always reported with the injected description.
    bool reported = false;
    for (const auto& error : outcome.errors) {
      const auto cut = error.find("\rErreur : ");
      const bool known = (error.starts_with("Erreur lors de la création du répertoire \"") ||
                          error.starts_with("Erreur lors de la copie du courrier \"")) &&
                         cut != std::string::npos && cut + 10 < error.size();
      if (error.ends_with(std::string("\rErreur : ") + fault.description)) reported = true;
      if (!known) {
        ++wrong_messages;
        std::cout << where << ": message inattendu : " << error << "\n";
      }
    }
    const bool must_report = (operation == FsOperation::kCreateFolder || operation == FsOperation::kMoveFile) &&
                             failed_calls > 0;
    if (must_report && !reported) {
      ++wrong_messages;
      std::cout << where << ": l'erreur injectée n'a pas été signalée\n";
    }
    platform_linux::LinuxFileSystem check(work.string(), platform_linux::FolderWatching::kTimeStamps);
    auto report = practice::CheckLetters(check, kDatabase, letters);
    lost += report.lost;
    damaged += report.damaged;
    for (const auto& problem : report.problems) std::cout << where << ": " << problem << "\n";
    const int temporary = reliability::CountTemporaryFiles(reliability::LettersFolder(work));
    leftovers += temporary;
    if (temporary > 0) std::cout << where << ": " << temporary << " fichier(s) temporaire(s)\n";

    platform_linux::LinuxFileSystem again(work.string());
    const auto second = reliability::RunInProcess(again, kDatabase, letters);
    if (!second.closed || !second.errors.empty()) {
      ++crashes;
      std::cout << where << ": le second passage ne s'est pas terminé proprement\n";
    }
    report = practice::CheckLetters(check, kDatabase, letters);
    lost += report.lost;
    damaged += report.damaged;
    unfinished += report.still_waiting;
    if (report.still_waiting > 0) std::cout << where << ": " << report.still_waiting << " courrier(s) non classé(s)\n";
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "Courriers : " << letters_count << ", essais : " << faults << ", durée " << seconds << " s\n";
  std::cout << "figures: faults_injected=" << injected << " lost=" << lost << " damaged=" << damaged
            << " leftovers=" << leftovers << " unfinished=" << unfinished << " wrong_messages=" << wrong_messages
            << " crashes=" << crashes << "\n";
  return lost + damaged + leftovers + unfinished + wrong_messages + crashes == 0 ? 0 : 1;
}
