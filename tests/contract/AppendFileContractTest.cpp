// The files the run writes a piece at a time (its report), by native path, checked on the back end
// of this build: Linux here, Windows under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/AppendFile.h"
#include "platform/FileFacts.h"
#include "platform/Platform.h"
#include "tests/support/ScratchMachine.h"

namespace classement {
namespace {

// The scratch folder's native path as UTF-8 text, as the platform's native-path calls take it.
std::string RootText(const testing::ScratchMachine& scratch) {
  // u8string gives UTF-8 on either platform, but in char8_t characters, so the bytes are copied
  // one by one into a plain string.
  const std::u8string text = scratch.NativeRoot().u8string();
  return std::string(text.begin(), text.end());
}

// Follows one file from creation to closing, and tries to create it a second time while it is
// still open.
TEST(AppendFileContract, ANewFileTakesItsPiecesInOrderAndNeverReplacesAnother) {
  testing::ScratchMachine scratch;
  const std::string folder = NativeChild(NativeChild(RootText(scratch), "Rapports"), "Été");
  // Both levels are missing at first and one call makes them; the repeat below must succeed as
  // well, so callers need not check beforehand.
  ASSERT_EQ(MakeFoldersAt(folder), 0);
  EXPECT_EQ(MakeFoldersAt(folder), 0);  // already there
  EXPECT_EQ(scratch.Names("Rapports"), std::vector<std::string>{"Été"});

  const std::string path = NativeChild(folder, "2026-12-17 16h54m03.csv");
  // Starts at -1 so that the 0 checked after the call must have been set by it.
  int error = -1;
  auto file = CreateAppendFileAt(path, error);
  ASSERT_NE(file, nullptr) << DescribeSystemError(error);
  EXPECT_EQ(error, 0);
  // The piece begins with the three bytes of the UTF-8 byte order mark, which must reach the disk
  // as given.
  EXPECT_EQ(file->Append("\xEF\xBB\xBFLigne;"), 0);
  EXPECT_EQ(file->Append(""), 0);
  EXPECT_EQ(scratch.Read("Rapports/Été/2026-12-17 16h54m03.csv"), "\xEF\xBB\xBFLigne;");  // readable while written
  // A long piece has to arrive whole and unchanged, line end included, behind what was written
  // before.
  EXPECT_EQ(file->Append(std::string(100000, 'x') + "\r\n"), 0);
  EXPECT_EQ(file->Sync(), 0);
  EXPECT_EQ(file->Sync(), 0);

  // A name that is taken is refused, whatever holds it, and nothing changes there.
  auto again = CreateAppendFileAt(path, error);
  EXPECT_EQ(again, nullptr);
  EXPECT_TRUE(IsAlreadyExistsError(error)) << DescribeSystemError(error);
  scratch.Write("Rapports/Été/other.csv", "someone else's");
  EXPECT_EQ(CreateAppendFileAt(NativeChild(folder, "other.csv"), error), nullptr);
  EXPECT_TRUE(IsAlreadyExistsError(error));
  EXPECT_EQ(scratch.Read("Rapports/Été/other.csv"), "someone else's");
  // Closes the file before the last read, which also shows that the refused second creation did
  // not cut it short.
  file.reset();
  EXPECT_EQ(scratch.Read("Rapports/Été/2026-12-17 16h54m03.csv"),
            "\xEF\xBB\xBFLigne;" + std::string(100000, 'x') + "\r\n");
}

// Creating a file does not make its folder: that is reported as a missing file, which callers can
// tell from a name already taken.
TEST(AppendFileContract, AMissingFolderOrAFileInItsPlaceIsAnError) {
  testing::ScratchMachine scratch;
  int error = 0;
  EXPECT_EQ(CreateAppendFileAt(NativeChild(NativeChild(RootText(scratch), "Missing"), "r.csv"), error), nullptr);
  EXPECT_TRUE(IsMissingFileError(error)) << DescribeSystemError(error);
  EXPECT_FALSE(IsAlreadyExistsError(error));

  scratch.Write("Rapports", "a file where the folder should be");
  // A plain file blocks the call both as the last part of the path and as a parent further up, and
  // keeps its content either way.
  EXPECT_NE(MakeFoldersAt(NativeChild(RootText(scratch), "Rapports")), 0);
  EXPECT_NE(MakeFoldersAt(NativeChild(NativeChild(RootText(scratch), "Rapports"), "below")), 0);
  EXPECT_EQ(scratch.Read("Rapports"), "a file where the folder should be");
}

TEST(FileFactsContract, SizeAndLastWriteTimeOfAFileAndNothingForAMissingOne) {
  testing::ScratchMachine scratch;
  scratch.Write("Letters/a.doc", std::string(12345, 'a'));
  const auto now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  int error = -1;
  const std::optional<FileFacts> facts =
      FileFactsAt(NativeChild(NativeChild(RootText(scratch), "Letters"), "a.doc"), error);
  ASSERT_TRUE(facts.has_value()) << DescribeSystemError(error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(facts->size, 12345);
  // The clock is read just after the write, so the two times should nearly agree. The margin is
  // 120 seconds in nanoseconds, either way, to allow for coarse file times; a wrong epoch or unit
  // would be far outside it.
  EXPECT_LT(std::llabs(facts->modified_ns - now_ns), 120LL * 1000000000) << facts->modified_ns << " " << now_ns;
  EXPECT_FALSE(FileFactsAt(NativeChild(NativeChild(RootText(scratch), "Letters"), "b.doc"), error).has_value());
  EXPECT_TRUE(IsMissingFileError(error)) << DescribeSystemError(error);
}

}  // namespace
}  // namespace classement
