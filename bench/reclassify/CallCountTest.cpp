// The counting of file-system calls: lines of strace's output sorted by kind and by folder, and a
// real process traced.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/reclassify/CallCount.h"

namespace classement::bench {
namespace {

// One line of strace output with the kind it should be sorted into.
struct LineCase {
  const char* line;
  std::optional<CallKind> kind;  // nothing: not counted under the folders
};

// Holds no state of its own; each LineCase runs as a separate test, so one failing line does not
// hide the others.
class ClassifyLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ClassifyLine, SortsByKindAndFolder) {
  // Two folders, so that a line may name one by its path and the other by its descriptor. Without
  // a trailing slash, "/r/drive_c" is also a plain text prefix of "/r/drive_cX/a", which must
  // still not count as under it.
  const std::vector<std::string> folders = {"/r/drive_c", "/mnt/r/share"};
  const auto kind = ClassifyTraceLine(GetParam().line, folders);
  // Has to be an ASSERT: it ends the test when only one side holds a kind, so the expected kind is
  // never dereferenced empty below.
  ASSERT_EQ(kind.has_value(), GetParam().kind.has_value()) << GetParam().line;
  if (kind) {
    // Compared by name so that a failure prints "stat" or "open" instead of a number; the
    // std::string makes it a comparison of text, not of pointers.
    EXPECT_EQ(CallKindName(*kind), std::string(CallKindName(*GetParam().kind))) << GetParam().line;
  }
}

// Some lines reach a folder only through a descriptor: unlinkat gives a bare file name, and its
// folder stands in the brackets after 6. The last line has no process number in front and a result
// outside the folders, yet counts because its starting directory is under one.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyLine,
    ::testing::Values(
        LineCase{R"(123 newfstatat(AT_FDCWD</>, "/r/drive_c/Base/Letters/1", {st_mode=S_IFDIR|0755, ...}, 0) = 0)", CallKind::kStat},
        LineCase{R"(123 statfs("/r/drive_c", {f_type=FUSE_SUPER_MAGIC, ...}) = 0)", CallKind::kStat},
        LineCase{R"(123 openat(AT_FDCWD</>, "/r/drive_cX/a", O_RDONLY) = 3</r/drive_cX/a>)", std::nullopt},
        LineCase{R"(123 openat(AT_FDCWD</>, "/r/drive_c/Base", O_RDONLY|O_DIRECTORY) = 5</mnt/r/share/Base>)", CallKind::kOpen},
        LineCase{R"(123 getdents64(5</mnt/r/share/Base/Letters>, 0x5581 /* 600 entries */, 32768) = 19200)", CallKind::kList},
        LineCase{R"(123 renameat2(AT_FDCWD</>, "/r/drive_c/L/A.doc", AT_FDCWD</>, "/r/drive_c/L/7/A.doc", RENAME_NOREPLACE) = 0)", CallKind::kRename},
        LineCase{R"(123 rename("/mnt/r/share/L/A.HED", "/mnt/r/share/L/7/A.doc") = 0)", CallKind::kRename},
        LineCase{R"(123 mkdir("/r/drive_c/L/9", 0777) = 0)", CallKind::kMkdir},
        LineCase{R"(123 unlinkat(6</r/drive_c/L/9>, "~classement-000001.tmp", 0) = 0)", CallKind::kUnlink},
        LineCase{R"(456 fdatasync(3</r/drive_c/Base/Classement.verrou>) = 0)", CallKind::kSync},
        LineCase{R"(123 read(4</r/drive_c/Base/LETTERS.DB>, "\0"..., 4096) = 4096)", CallKind::kReadWrite},
        LineCase{R"(123 pwrite64(4</r/drive_c/Base/x>, "a"..., 10, 0) = 10)", CallKind::kReadWrite},
        LineCase{R"(123 close(4</r/drive_c/Base/LETTERS.DB>) = 0)", CallKind::kOther},
        LineCase{R"(123 inotify_add_watch(3<anon_inode:inotify>, "/r/drive_c/L", IN_CREATE) = 1)", CallKind::kOther},
        LineCase{R"(123 <... openat resumed>) = 4</r/drive_c/x>)", std::nullopt},
        LineCase{R"(123 fsync(7</other/place>) = 0)", std::nullopt},
        LineCase{R"(123 write(1<pipe:[1234]>, "{"..., 10) = 10)", std::nullopt},
        LineCase{R"(123 +++ exited with 0 +++)", std::nullopt},
        LineCase{R"(openat(AT_FDCWD</r/drive_c>, "x", O_RDONLY) = 3</elsewhere/x>)", CallKind::kOpen}));

// Only the kinds under the folders add up, 5 + 2 = 7; the 100 reads and writes and the 1000 calls
// elsewhere must not show in the sum.
TEST(CallCounts, FileSystemCallsLeaveOutReadsAndWrites) {
  CallCounts counts;
  counts.under[static_cast<std::size_t>(CallKind::kStat)] = 5;
  counts.under[static_cast<std::size_t>(CallKind::kRename)] = 2;
  counts.under[static_cast<std::size_t>(CallKind::kReadWrite)] = 100;
  counts.elsewhere = 1000;
  EXPECT_EQ(counts.FileSystemCalls(), 7);
}

// The temporary folder is the one set aside, while only a, b, c and d inside it are counted, so
// "own" and the listing fall to the aside count although they lie next to the counted paths.
TEST(CallCounts, CountsARealProcessUnderItsFolderOnly) {
  std::string why;
  if (!CanCountCalls(why)) GTEST_SKIP() << why;
  std::string pattern = (std::filesystem::temp_directory_path() / "call-count-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer, and the
  // folder name can be copied only afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const CallCounts counts = CountCalls(
      {"/bin/sh", "-c",
       "mkdir \"$D/a\" && mkdir \"$D/b\" && mv \"$D/a\" \"$D/c\" && ls \"$D\" >/dev/null && "
       "mkdir \"$D/own\" && echo x >\"$D/own/f\" && rm \"$D/own/f\""},
      {{"D", folder}}, {folder + "/a", folder + "/b", folder + "/c", folder + "/d"}, {folder}, 60);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(counts.exit_status, 0) << counts.problem;
  // Exactly a and b; the mkdir of "own" goes to the aside count.
  EXPECT_EQ(counts.Get(CallKind::kMkdir), 2);
  // A lower bound, as mv itself decides how many rename calls it tries.
  EXPECT_GE(counts.Get(CallKind::kRename), 1);
  EXPECT_EQ(counts.Get(CallKind::kList), 0);     // the listing of the folder itself is aside
  // The move is a rename, with no copy to delete afterwards, and rm touches only the file in
  // "own".
  EXPECT_EQ(counts.Get(CallKind::kUnlink), 0);
  EXPECT_GE(counts.aside, 5);                    // the listing, "own", its file written and removed
  EXPECT_GT(counts.elsewhere, 0);  // the shell's and the programs' libraries
}

TEST(CallCounts, AProcessOverItsTimeLimitIsKilledAndSaysSo) {
  std::string why;
  if (!CanCountCalls(why)) GTEST_SKIP() << why;
  // The sleep outlasts the limit by 29 seconds, so it can only end by being killed. No folder
  // needs to exist, since only the status and the message are checked.
  const CallCounts counts = CountCalls({"/bin/sleep", "30"}, {}, {"/nowhere"}, {}, 1);
  EXPECT_NE(counts.exit_status, 0);
  EXPECT_FALSE(counts.problem.empty());
}

}  // namespace
}  // namespace classement::bench
