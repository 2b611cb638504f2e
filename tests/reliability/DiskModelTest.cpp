// The power-cut model: what a cut at each step keeps, and that the real file system's copy path
// keeps a letter whole at every step while a copy without its sync would not.
#include <gtest/gtest.h>

#include <fstream>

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
  files.SetDiskSteps(&recorder);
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
  // And the image of the last cut is what the disk holds.
  std::mt19937 any(1);
  EXPECT_EQ(Contents(ImageAfterCut(initial, letters, recorder.steps(), recorder.steps().size(),
                                   UnsyncedData::kLost, any)),
            Contents(ScanImage(letters)));
}

}  // namespace
}  // namespace classement::reliability
