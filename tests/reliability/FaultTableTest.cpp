// Faults of the disk during a run, one case a row: what the windows show (exact texts), what the
// disk holds afterwards, that no letter is lost or damaged, that the run goes on to its end, and
// that a second run without the fault finishes the job.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/reliability/InProcessRun.h"
#include "tests/reliability/Scratch.h"
#include "tools/sample-practice/Practice.h"

namespace classement::reliability {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFileSystem;
using testing::FsOperation;
using practice::Placement;

constexpr const char* kDatabase = "C:\\Base\\";
constexpr const char* kDone = "La modification des courriers est terminée. Le programme va être fermé.";
constexpr std::uint32_t kLetterSize = 3000;

const char kDiskFull[] = "Il n'y a plus assez de place sur le disque.";
const char kTooBig[] = "Le fichier est trop gros pour ce disque.";
const char kDenied[] = "L'accès au fichier ou au dossier est refusé.";
const char kInUse[] = "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus.";
const char kReadOnly[] = "Le disque est en lecture seule.";
const char kIo[] = "Le disque a signalé une erreur de lecture ou d'écriture.";
const char kTaken[] = "Un fichier ou un dossier porte déjà ce nom.";
const char kNoFolder[] = "Le fichier ou le dossier n'existe pas.";

std::string CopyText(const std::string& candidate, const std::string& patient, const std::string& why) {
  return "Erreur lors de la copie du courrier \"" + candidate + "\" vers le sous-répertoire \"" + patient +
         "\". Il vous suffira d'ouvrir ce dossier dans Quorvane SQL pour effectuer le transfert de ses "
         "courriers.\rErreur : " + why;
}

std::string FolderText(const std::string& patient, const std::string& why) {
  return "Erreur lors de la création du répertoire \"C:\\Base\\Letters\\" + patient +
         "\". Il vous suffira d'ouvrir ce dossier dans Quorvane SQL pour effectuer le transfert de ses "
         "courriers.\rErreur : " + why;
}

// Four letters: two of patient 12 in the letters folder (one under a derived name), one of patient
// 7 already in its folder under a derived name, one of patient 9 in the letters folder.
std::vector<practice::Letter> Letters() {
  return {{1, "12", "a.doc", "a.doc", Placement::kLettersFolder, kLetterSize},
          {2, "12", "b.doc", "b.HED", Placement::kLettersFolder, kLetterSize},
          {3, "7", "c.doc", "c.HE", Placement::kPatientFolder, kLetterSize},
          {4, "9", "d.doc", "d.doc", Placement::kLettersFolder, kLetterSize}};
}

struct Rule {
  FsOperation operation;
  const char* path;
  ErrorCode code;
  const char* description;
};

struct FaultCase {
  const char* name;
  std::vector<Rule> rules;
  std::vector<std::string> errors;     // the error boxes, in order
  int waiting;                         // letters intact but not yet in place after the run
  int waiting_after_second_run = 0;    // with the fault gone (the obstacles of `lay` stay)
  bool by_copy = false;                // moves take the path between two disks
  std::uint64_t file_size_limit = 0;   // > 0: writes past this size fail as on a full disk
  std::function<void(const fs::path& letters)> lay = nullptr;  // what the case adds to the disk
  std::function<void(const fs::path& letters)> check = nullptr;  // what the case expects of the disk
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, NothingLostAndTheRunGoesOn) {
  const FaultCase& c = GetParam();
  ScratchFolder scratch("faults");
  const fs::path letters_folder = scratch.path() / "drive_c" / "Base" / "Letters";
  auto letters = Letters();
  for (const auto& letter : letters) {
    const fs::path folder = letter.placement == Placement::kPatientFolder ? letters_folder / letter.patient_id
                                                                            : letters_folder;
    fs::create_directories(folder);
    std::ofstream(folder / letter.name_on_disk, std::ios::binary) << practice::LetterContent(letter);
  }
  if (c.lay) c.lay(letters_folder);

  platform_linux::LinuxFileSystem disk(scratch.path().string());
  disk.SetMovesByCopy(c.by_copy);
  FaultyFileSystem files(disk);
  for (const Rule& rule : c.rules) files.FailOn(rule.operation, rule.path, rule.code, rule.description);
  RunOutcome outcome;
  {
    std::optional<testing::FileSizeLimit> limit;
    if (c.file_size_limit > 0) limit.emplace(c.file_size_limit);
    outcome = RunInProcess(files, kDatabase, letters);
  }
  EXPECT_TRUE(outcome.closed);
  EXPECT_EQ(outcome.infos, std::vector<std::string>{kDone});
  EXPECT_EQ(outcome.errors, c.errors);
  if (c.check) c.check(letters_folder);
  auto report = practice::CheckLetters(disk, kDatabase, letters);
  EXPECT_EQ(report.lost, 0) << ::testing::PrintToString(report.problems);
  EXPECT_EQ(report.damaged, 0) << ::testing::PrintToString(report.problems);
  EXPECT_EQ(report.still_waiting, c.waiting);
  EXPECT_EQ(report.in_place, static_cast<int>(letters.size()) - c.waiting);
  EXPECT_EQ(CountTemporaryFiles(letters_folder), 0);

  platform_linux::LinuxFileSystem again(scratch.path().string());
  const auto second = RunInProcess(again, kDatabase, letters);
  EXPECT_TRUE(second.closed);
  report = practice::CheckLetters(again, kDatabase, letters);
  EXPECT_EQ(report.lost + report.damaged, 0) << ::testing::PrintToString(report.problems);
  EXPECT_EQ(report.still_waiting, c.waiting_after_second_run);
}

const std::string kLetters = "C:\\Base\\Letters\\";

INSTANTIATE_TEST_SUITE_P(
    Disk, FaultTest,
    ::testing::Values(
        // The copy between two disks runs out of room halfway through each letter.
        FaultCase{"DiskFullDuringACopy", {},
                  {CopyText("a.doc", "12", kTooBig), CopyText("b.HED", "12", kTooBig), CopyText("d.doc", "9", kTooBig)},
                  3, 0, true, kLetterSize / 2},
        FaultCase{"DiskFullReportedByTheMove",
                  {{FsOperation::kMoveFile, "C:\\Base\\Letters\\a.doc", ErrorCode::kDiskFull, kDiskFull}},
                  {CopyText("a.doc", "12", kDiskFull)}, 1},
        FaultCase{"AccessDeniedCreatingThePatientFolder",
                  {{FsOperation::kCreateFolder, "C:\\Base\\Letters\\12", ErrorCode::kAccessDenied, kDenied}},
                  {FolderText("12", kDenied), FolderText("12", kDenied)}, 2, 0, false, 0, nullptr,
                  [](const fs::path& l) { EXPECT_FALSE(fs::exists(l / "12")); }},
        // An older copy (the same bytes) under the derived name in the patient folder cannot be
        // deleted: the letter still goes into place, the older copy stays beside it.
        FaultCase{"AccessDeniedDeletingAnOlderCopy",
                  {{FsOperation::kDeleteFile, "", ErrorCode::kAccessDenied, kDenied}}, {}, 0, 0, false, 0,
                  [](const fs::path& l) {
                    fs::create_directories(l / "12");
                    std::ofstream(l / "12" / "b.HED", std::ios::binary) << practice::LetterContent(Letters()[1]);
                  },
                  [](const fs::path& l) { EXPECT_TRUE(fs::exists(l / "12" / "b.HED")); }},
        // A different file under the derived name in the patient folder cannot be set aside: the
        // letter still goes into place under its stored name, the other file stays beside it.
        FaultCase{"AccessDeniedSettingAsideAnotherFile",
                  {{FsOperation::kMoveFile, "C:\\Base\\Letters\\12\\b.HED", ErrorCode::kAccessDenied, kDenied}},
                  {}, 0, 0, false, 0,
                  [](const fs::path& l) {
                    fs::create_directories(l / "12");
                    std::ofstream(l / "12" / "b.HED") << "another letter";
                  },
                  [](const fs::path& l) {
                    std::ifstream in(l / "12" / "b.HED");
                    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another letter");
                  }},
        FaultCase{"AccessDeniedRenamingInThePatientFolder",
                  {{FsOperation::kRenameFile, "", ErrorCode::kAccessDenied, kDenied}}, {}, 1, 0, false, 0, nullptr,
                  [](const fs::path& l) { EXPECT_TRUE(fs::exists(l / "7" / "c.HE")); }},
        FaultCase{"LetterInUse",
                  {{FsOperation::kMoveFile, "C:\\Base\\Letters\\d.doc", ErrorCode::kAccessDenied, kInUse}},
                  {CopyText("d.doc", "9", kInUse)}, 1, 0, false, 0, nullptr,
                  [](const fs::path& l) { EXPECT_TRUE(fs::exists(l / "d.doc")); }},
        // A read-only letter moves like any other, by rename and by copy.
        FaultCase{"ReadOnlyLetter", {}, {}, 0, 0, false, 0,
                  [](const fs::path& l) { fs::permissions(l / "a.doc", fs::perms::owner_read | fs::perms::group_read); }},
        FaultCase{"ReadOnlyLetterMovedByCopy", {}, {}, 0, 0, true, 0,
                  [](const fs::path& l) { fs::permissions(l / "a.doc", fs::perms::owner_read | fs::perms::group_read); }},
        FaultCase{"ReadOnlyDisk",
                  {{FsOperation::kMoveFile, "", ErrorCode::kReadOnly, kReadOnly},
                   {FsOperation::kRenameFile, "", ErrorCode::kReadOnly, kReadOnly}},
                  {CopyText("a.doc", "12", kReadOnly), CopyText("b.HED", "12", kReadOnly), CopyText("d.doc", "9", kReadOnly)},
                  4},
        FaultCase{"IoErrorReadingALetter",
                  {{FsOperation::kMoveFile, "C:\\Base\\Letters\\b.HED", ErrorCode::kIoError, kIo}},
                  {CopyText("b.HED", "12", kIo)}, 1},
        // A file bears the patient folder's name: both rows of patient 12 show the folder message
        // and their letters wait; the file is left as it is.
        FaultCase{"PatientFolderNameTakenByAFile", {}, {FolderText("12", kTaken), FolderText("12", kTaken)}, 2, 2,
                  false, 0, [](const fs::path& l) { std::ofstream(l / "12") << "not a folder"; },
                  [](const fs::path& l) {
                    EXPECT_TRUE(fs::is_regular_file(l / "12"));
                    EXPECT_EQ(fs::file_size(l / "12"), 12u);
                  }},
        FaultCase{"LettersFolderMissing", {},
                  {FolderText("12", kNoFolder), FolderText("12", kNoFolder), FolderText("7", kNoFolder),
                   FolderText("9", kNoFolder)},
                  4, 0, false, 0,
                  [](const fs::path& l) { fs::rename(l, l.parent_path() / "Letters-away"); },
                  [](const fs::path& l) {
                    EXPECT_FALSE(fs::exists(l));
                    fs::rename(l.parent_path() / "Letters-away", l);  // back, for the checks that follow
                  }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace classement::reliability
