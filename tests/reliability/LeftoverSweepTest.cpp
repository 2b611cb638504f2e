// The temporary files of a copy that a crash interrupted are removed by the next copy or move into
// their folder; a copy under way (its file locked) and every other name are left alone, a letter
// named as temporary files were named before (without the final ':') included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "platform/linux/AtomicFile.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tests/reliability/Scratch.h"

namespace classement::reliability {
namespace {

namespace fs = std::filesystem;

struct SweepCase {
  const char* name;
  const char* entry;   // laid in the patient folder before the move
  bool folder;         // the entry is a folder
  bool locked;         // a copy under way holds it
  bool by_copy;        // the move takes the copy path
  bool removed;        // expected
};

class SweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, RemovesOnlyLeftovers) {
  const SweepCase& c = GetParam();
  ScratchFolder scratch("sweep");
  const fs::path letters = scratch.path() / "drive_c" / "Base" / "Letters";
  fs::create_directories(letters / "12");
  std::ofstream(letters / "a.doc") << "letter";
  const fs::path entry = letters / "12" / c.entry;
  int held = -1;
  if (c.folder) {
    fs::create_directory(entry);
  } else {
    std::ofstream(entry) << "partial";
    if (c.locked) {
      held = open(entry.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(held, 0);
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
  }

  platform_linux::LinuxFileSystem files(scratch.path().string());
  files.SetMovesByCopy(c.by_copy);
  ASSERT_TRUE(files.MoveFile("C:\\Base\\Letters\\a.doc", "C:\\Base\\Letters\\12\\a.doc").ok());
  EXPECT_EQ(!fs::exists(entry), c.removed);
  EXPECT_TRUE(fs::exists(letters / "12" / "a.doc"));
  // What the move itself wrote is gone too: only the entry laid above may remain.
  const std::string name = c.entry;
  const bool looks_temporary = platform_linux::IsTemporaryName(name);
  EXPECT_EQ(CountTemporaryFiles(letters), !c.removed && looks_temporary ? 1 : 0);
  if (held >= 0) close(held);
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, SweepTest,
    ::testing::Values(
        SweepCase{"LeftoverOfACrash", "~classement-Ab12Cd.tmp:", false, false, false, true},
        SweepCase{"LeftoverBeforeAMoveByCopy", "~classement-Ab12Cd.tmp:", false, false, true, true},
        SweepCase{"CopyUnderWay", "~classement-Ab12Cd.tmp:", false, true, false, false},
        SweepCase{"CopyUnderWayBeforeAMoveByCopy", "~classement-Ab12Cd.tmp:", false, true, true, false},
        SweepCase{"LetterNamedLikeAnOldTemporary", "~classement-Ab12Cd.tmp", false, false, false, false},
        SweepCase{"LetterNamedLikeAnOldTemporaryBeforeAMoveByCopy", "~classement-Ab12Cd.tmp", false, false, true,
                  false},
        SweepCase{"LetterWithASimilarName", "~classement-Ab12Cd.tmp.doc", false, false, false, false},
        SweepCase{"LongerRandomPart", "~classement-Ab12Cd7.tmp:", false, false, false, false},
        SweepCase{"NameWithoutTheMark", "classement-Ab12Cd.tmp:", false, false, false, false},
        SweepCase{"FolderWithATemporaryName", "~classement-Ab12Cd.tmp:", true, false, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Sweep, CopyFileSweepsItsTargetFolderOnce) {
  ScratchFolder scratch("sweep");
  const fs::path letters = scratch.path() / "drive_c" / "Base" / "Letters";
  fs::create_directories(letters / "12");
  std::ofstream(letters / "a.doc") << "letter";
  std::ofstream(letters / "12" / "~classement-000001.tmp:") << "partial";
  platform_linux::LinuxFileSystem files(scratch.path().string());
  ASSERT_TRUE(files.CopyFile("C:\\Base\\Letters\\a.doc", "C:\\Base\\Letters\\12\\b.doc").ok());
  EXPECT_EQ(CountTemporaryFiles(letters), 0);
  EXPECT_TRUE(fs::exists(letters / "a.doc"));
}

// Settings files and the registry store are replaced through a temporary file too: their writer
// removes the leftovers of a writer that died, and leaves one that is still writing.
TEST(Sweep, SettingsWriterRemovesLeftoversBesideIt) {
  for (const bool locked : {false, true}) {
    ScratchFolder scratch("sweep");
    const fs::path leftover = scratch.path() / "~classement-Zz9981.tmp:";
    std::ofstream(leftover) << "[Database]\r\nSer";
    int held = -1;
    if (locked) {
      held = open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    ASSERT_EQ(platform_linux::ReplaceFileAtomically((scratch.path() / "Vantrope.ini").string(), "[Database]\r\n"), 0);
    EXPECT_EQ(fs::exists(leftover), locked);
    EXPECT_EQ(CountTemporaryFiles(scratch.path()), locked ? 1 : 0);
    if (held >= 0) close(held);
  }
}

}  // namespace
}  // namespace classement::reliability
