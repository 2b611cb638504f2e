// The power-cut model: what a cut at each step keeps, and that the real file system's copy path
// keeps a letter whole at every step while a copy without its sync would not.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "platform/linux/AtomicFile.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tests/reliability/DiskModel.h"
#include "tests/reliability/Scratch.h"

namespace classement::reliability {
namespace {

namespace fs = std::filesystem;
using Kind = DiskStep::Kind;
using Files = std::map<std::string, std::string>;

const fs::path kRoot = "/disk";

DiskStep Step(Kind kind, const std::string& path, const std::string& second = {}, const std::string& data = {}) {
  return {kind, (kRoot / path).string(), second.empty() ? std::string() : (kRoot / second).string(), data};
}

Files Contents(const DiskImage& image) {
  Files files;
  for (const auto& [path, file] : image.files) files[path] = file.durable + file.pending;
  return files;
}

struct CutCase {
  const char* name;
  Files initial;
  std::vector<DiskStep> steps;
  std::size_t cut;
  Files expected;
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, KeepsWhatReachedTheDisk) {
  const CutCase& c = GetParam();
  DiskImage initial;
  for (const auto& [path, bytes] : c.initial) initial.files[path].durable = bytes;
  std::mt19937 random(1);
  EXPECT_EQ(Contents(ImageAfterCut(initial, kRoot, c.steps, c.cut, UnsyncedData::kLost, random)), c.expected);
}

const std::vector<DiskStep> kSyncedCopy = {
    Step(Kind::kFileCreated, "12/~t.tmp"), Step(Kind::kDataWritten, "12/~t.tmp", {}, "letter"),
    Step(Kind::kFileSynced, "12/~t.tmp"), Step(Kind::kRenamed, "12/~t.tmp", "12/a.doc"),
    Step(Kind::kFolderSynced, "12"), Step(Kind::kRemoved, "a.doc")};
const std::vector<DiskStep> kUnsyncedCopy = {
    Step(Kind::kFileCreated, "12/~t.tmp"), Step(Kind::kDataWritten, "12/~t.tmp", {}, "letter"),
    Step(Kind::kRenamed, "12/~t.tmp", "12/a.doc"), Step(Kind::kRemoved, "a.doc")};

INSTANTIATE_TEST_SUITE_P(
    Model, CutTest,
    ::testing::Values(
        CutCase{"NothingDoneBeforeTheFirstStep", {{"a.doc", "letter"}}, kSyncedCopy, 0, {{"a.doc", "letter"}}},
        CutCase{"CreatedFileIsEmptyUntilWritten", {{"a.doc", "letter"}}, kSyncedCopy, 1,
                {{"a.doc", "letter"}, {"12/~t.tmp", ""}}},
        CutCase{"WrittenBytesNotSyncedAreLost", {{"a.doc", "letter"}}, kSyncedCopy, 2,
                {{"a.doc", "letter"}, {"12/~t.tmp", ""}}},
        CutCase{"SyncedBytesStay", {{"a.doc", "letter"}}, kSyncedCopy, 3,
                {{"a.doc", "letter"}, {"12/~t.tmp", "letter"}}},
        CutCase{"SyncedCopyRenamedIntoPlace", {{"a.doc", "letter"}}, kSyncedCopy, 4,
                {{"a.doc", "letter"}, {"12/a.doc", "letter"}}},
        CutCase{"SourceRemovedAfterTheSyncedCopy", {{"a.doc", "letter"}}, kSyncedCopy, 6, {{"12/a.doc", "letter"}}},
        CutCase{"UnsyncedCopyRenamedIntoPlaceIsFoundEmpty", {{"a.doc", "letter"}}, kUnsyncedCopy, 4,
                {{"12/a.doc", ""}}},
        CutCase{"RenameReplacesItsTarget", {{"12/a.doc", "old"}, {"12/a.HED", "new"}},
                {Step(Kind::kRenamed, "12/a.HED", "12/a.doc")}, 1, {{"12/a.doc", "new"}}},
        CutCase{"DeleteAfterTheCutDidNotHappen", {{"12/a.doc", "old"}},
                {Step(Kind::kRemoved, "12/a.doc")}, 0, {{"12/a.doc", "old"}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CutModel, CutShortKeepsAProperBeginningOfTheUnsyncedBytes) {
  DiskImage initial;
  const std::vector<DiskStep> steps = {Step(Kind::kFileCreated, "x"), Step(Kind::kDataWritten, "x", {}, "abcdefgh")};
  std::mt19937 random(3);
  for (int i = 0; i < 20; ++i) {
    const auto image = ImageAfterCut(initial, kRoot, steps, 2, UnsyncedData::kCutShort, random);
    const std::string kept = image.files.at("x").durable;
    EXPECT_LT(kept.size(), 8u);
    EXPECT_EQ(kept, std::string("abcdefgh").substr(0, kept.size()));
  }
}

TEST(CutModel, RefusesStepsThatDoNotBelongToTheImage) {
  DiskImage initial;
  std::mt19937 random(1);
  const std::vector<std::vector<DiskStep>> wrong = {
      {{Kind::kFileCreated, "/elsewhere/x", {}, {}}},
      {Step(Kind::kDataWritten, "missing", {}, "x")},
      {Step(Kind::kRemoved, "missing")},
      {Step(Kind::kRenamed, "missing", "other")}};
  for (const auto& steps : wrong) {
    EXPECT_THROW(ImageAfterCut(initial, kRoot, steps, steps.size(), UnsyncedData::kLost, random), std::runtime_error);
  }
}

// Two disks: the letters folder's own files on one, the patient folders on the other.
int LettersOrPatients(const std::string& relative, bool folder) {
  return folder || relative.find('/') != std::string::npos ? 1 : 0;
}

bool WholeSomewhere(const DiskImage& image, const std::string& content) {
  for (const char* path : {"a.doc", "12/a.doc"}) {
    const auto it = image.files.find(path);
    if (it != image.files.end() && it->second.durable == content) return true;
  }
  return false;
}

// Every cut of `steps`, each with many draws of what each disk kept: true when some draw leaves
// the letter nowhere whole.
bool SomeCutLosesTheLetter(const std::vector<DiskStep>& steps, const DiskImage& initial,
                           const fs::path& root, const std::string& content, const DiskOf& disk_of) {
  std::mt19937 random(7);
  for (std::size_t cut = 0; cut <= steps.size(); ++cut) {
    for (int draw = 0; draw < 30; ++draw) {
      const auto mode = draw % 2 == 0 ? UnsyncedData::kLost : UnsyncedData::kCutShort;
      if (!WholeSomewhere(ImageAfterCut(initial, root, steps, cut, mode, random, disk_of), content)) return true;
    }
  }
  return false;
}

std::vector<DiskStep> Without(const std::vector<DiskStep>& steps, Kind kind) {
  std::vector<DiskStep> kept;
  for (const auto& step : steps) {
    if (step.kind != kind) kept.push_back(step);
  }
  return kept;
}

TEST(TwoDisks, TheFolderSyncAloneOrdersTheRenameBeforeTheDeleteOnTheOtherDisk) {
  DiskImage initial;
  initial.files["a.doc"].durable = "letter";
  initial.folders.insert("12");
  const DiskOf one_disk = [](const std::string&, bool) { return 0; };
  EXPECT_FALSE(SomeCutLosesTheLetter(kSyncedCopy, initial, kRoot, "letter", LettersOrPatients));
  const auto unsynced_folder = Without(kSyncedCopy, Kind::kFolderSynced);
  EXPECT_FALSE(SomeCutLosesTheLetter(unsynced_folder, initial, kRoot, "letter", one_disk));
  EXPECT_TRUE(SomeCutLosesTheLetter(unsynced_folder, initial, kRoot, "letter", LettersOrPatients));
}

TEST(TwoDisks, EachDiskKeepsABeginningOfItsOwnLog) {
  // A rename on the patients' disk, then a delete on the letters folder's disk, nothing synced:
  // all four combinations can be found after a cut at the end, and nothing else.
  DiskImage initial;
  initial.files["a.doc"].durable = "a";
  initial.files["12/x.HED"].durable = "x";
  const std::vector<DiskStep> steps = {Step(Kind::kRenamed, "12/x.HED", "12/x.doc"), Step(Kind::kRemoved, "a.doc")};
  std::set<Files> seen;
  std::mt19937 random(3);
  for (int draw = 0; draw < 200; ++draw) {
    seen.insert(Contents(ImageAfterCut(initial, kRoot, steps, steps.size(), UnsyncedData::kLost, random,
                                       LettersOrPatients)));
  }
  const std::set<Files> expected = {{{"a.doc", "a"}, {"12/x.HED", "x"}},
                                    {{"a.doc", "a"}, {"12/x.doc", "x"}},
                                    {{"12/x.HED", "x"}},
                                    {{"12/x.doc", "x"}}};
  EXPECT_EQ(seen, expected);
  // A folder sync between them makes the rename durable before the delete can be.
  const std::vector<DiskStep> synced = {steps[0], Step(Kind::kFolderSynced, "12"), steps[1]};
  for (int draw = 0; draw < 100; ++draw) {
    const Files files = Contents(ImageAfterCut(initial, kRoot, synced, synced.size(), UnsyncedData::kLost, random,
                                               LettersOrPatients));
    EXPECT_EQ(files.count("12/x.doc"), 1u);
  }
}

TEST(TwoDisks, RefusesARenameFromOneDiskToTheOther) {
  DiskImage initial;
  initial.files["a.doc"].durable = "a";
  std::mt19937 random(1);
  const std::vector<DiskStep> steps = {Step(Kind::kRenamed, "a.doc", "12/a.doc")};
  EXPECT_THROW(ImageAfterCut(initial, kRoot, steps, 1, UnsyncedData::kLost, random, LettersOrPatients),
               std::runtime_error);
}

// The platform's move by copy, recorded and cut at each of its steps: the letter is whole under
// its old name or its new one at every cut. The same recording with its sync removed loses it at
// some cut, which shows that the check can fail.
TEST(CutModel, RealMoveByCopyKeepsTheLetterAtEveryCut) {
  ScratchFolder scratch("diskmodel");
  const fs::path letters = scratch.path() / "drive_c" / "Base" / "Letters";
  fs::create_directories(letters / "12");
  const std::string content(70000, 'L');
  std::ofstream(letters / "a.doc", std::ios::binary) << content;
  const DiskImage initial = ScanImage(letters);

  StepRecorder recorder;
  platform_linux::LinuxFileSystem files(scratch.path().string());
  files.SetMovesByCopy(true);
  files.SetDiskCalls(recorder);
  ASSERT_TRUE(files.MoveFile("C:\\Base\\Letters\\a.doc", "C:\\Base\\Letters\\12\\a.doc").ok());
  ASSERT_GE(recorder.steps().size(), 5u);

  auto whole_somewhere = [&](const DiskImage& image) {
    for (const char* path : {"a.doc", "12/a.doc"}) {
      const auto it = image.files.find(path);
      if (it != image.files.end() && it->second.durable == content) return true;
    }
    return false;
  };
  std::vector<DiskStep> unsynced;
  for (const auto& step : recorder.steps()) {
    if (step.kind != Kind::kFileSynced) unsynced.push_back(step);
  }
  bool unsynced_lost_it = false;
  std::mt19937 random(5);
  for (std::size_t cut = 0; cut <= recorder.steps().size(); ++cut) {
    for (auto mode : {UnsyncedData::kLost, UnsyncedData::kCutShort}) {
      EXPECT_TRUE(whole_somewhere(ImageAfterCut(initial, letters, recorder.steps(), cut, mode, random)))
          << "cut at step " << cut;
      if (cut <= unsynced.size() &&
          !whole_somewhere(ImageAfterCut(initial, letters, unsynced, cut, mode, random))) {
        unsynced_lost_it = true;
      }
    }
  }
  EXPECT_TRUE(unsynced_lost_it);
  // Across two disks as well: the patient folder on one, the letters folder's files on the other.
  EXPECT_FALSE(SomeCutLosesTheLetter(recorder.steps(), initial, letters, content, LettersOrPatients));
  // And the image of the last cut is what the disk holds.
  std::mt19937 any(1);
  EXPECT_EQ(Contents(ImageAfterCut(initial, letters, recorder.steps(), recorder.steps().size(),
                                   UnsyncedData::kLost, any)),
            Contents(ScanImage(letters)));
}

// The order of the system calls themselves, as the kernel was asked them: the copy's data synced
// before its rename into place, the folder synced after the rename and before the source goes.
std::size_t IndexOf(const std::vector<DiskStep>& steps, Kind kind, const std::string& path_end) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& path = kind == Kind::kRenamed ? steps[i].second : steps[i].path;
    if (steps[i].kind == kind && path.ends_with(path_end)) return i;
  }
  ADD_FAILURE() << "no step of that kind on " << path_end;
  return steps.size();
}

TEST(ObservedCalls, MoveByCopySyncsTheDataThenRenamesThenSyncsTheFolderThenRemovesTheSource) {
  ScratchFolder scratch("diskcalls");
  const fs::path letters = scratch.path() / "drive_c" / "Letters";
  fs::create_directories(letters / "12");
  std::ofstream(letters / "a.doc", std::ios::binary) << "letter";
  StepRecorder recorder;
  platform_linux::LinuxFileSystem files(scratch.path().string());
  files.SetMovesByCopy(true);
  files.SetDiskCalls(recorder);
  ASSERT_TRUE(files.MoveFile("C:\\Letters\\a.doc", "C:\\Letters\\12\\a.doc").ok());
  const auto& steps = recorder.steps();
  const std::size_t synced = IndexOf(steps, Kind::kFileSynced, platform_linux::kTemporarySuffix);
  const std::size_t renamed = IndexOf(steps, Kind::kRenamed, "/12/a.doc");
  const std::size_t folder = IndexOf(steps, Kind::kFolderSynced, "/12");
  const std::size_t removed = IndexOf(steps, Kind::kRemoved, "/a.doc");
  ASSERT_LT(std::max({synced, renamed, folder, removed}), steps.size());
  EXPECT_EQ(steps[renamed].path, steps[synced].path);  // the file synced is the one renamed
  EXPECT_LT(synced, renamed);
  EXPECT_LT(renamed, folder);
  EXPECT_LT(folder, removed);
}

TEST(ObservedCalls, SettingsReplacementSyncsTheDataBeforeTheRenameAndTheFolderAfter) {
  ScratchFolder scratch("diskcalls");
  const fs::path file = scratch.path() / "Vantrope.ini";
  std::ofstream(file, std::ios::binary) << "old";
  StepRecorder recorder;
  ASSERT_EQ(platform_linux::ReplaceFileAtomically(file.string(), "new", recorder), 0);
  const auto& steps = recorder.steps();
  const std::size_t synced = IndexOf(steps, Kind::kFileSynced, platform_linux::kTemporarySuffix);
  const std::size_t renamed = IndexOf(steps, Kind::kRenamed, "/Vantrope.ini");
  EXPECT_LT(synced, renamed);
  EXPECT_LT(renamed, IndexOf(steps, Kind::kFolderSynced, scratch.path().filename().string()));
}

// A folder sync that fails leaves the move undone where it matters: the source stays, and the
// move reports the failure.
class FailingFolderSyncs final : public platform_linux::DiskCalls {
 public:
  int SyncFolder(const std::string&) override { return EIO; }
};

TEST(ObservedCalls, AFailedFolderSyncStopsTheMoveBeforeTheSourceGoes) {
  ScratchFolder scratch("diskcalls");
  const fs::path letters = scratch.path() / "drive_c" / "Letters";
  fs::create_directories(letters / "12");
  std::ofstream(letters / "a.doc", std::ios::binary) << "letter";
  FailingFolderSyncs failing;
  platform_linux::LinuxFileSystem files(scratch.path().string());
  files.SetMovesByCopy(true);
  files.SetDiskCalls(failing);
  const Status moved = files.MoveFile("C:\\Letters\\a.doc", "C:\\Letters\\12\\a.doc");
  EXPECT_FALSE(moved.ok());
  EXPECT_TRUE(fs::exists(letters / "a.doc"));
}

}  // namespace
}  // namespace classement::reliability
