// The fault-injecting wrapper fails what it is told to, passes the rest, and records every call.
#include <gtest/gtest.h>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "tests/support/TempPrefix.h"

namespace classement::testing {
namespace {

// Drives the wrapper over a LinuxFileSystem on a temporary tree, so a result can be checked twice:
// in what the call returns and in what prefix_ then shows on disk. FailOn registers a fault by
// operation, path, code and text; an empty path matches any path, and two optional numbers pick
// the nth call or cap how often the fault strikes. The members are built in declaration order,
// prefix_, then real_ on its root, then fs_ on real_, so reordering them would hand a constructor
// an object not yet built.
class FaultyFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.Write("drive_c/L/a.doc", "a");
    prefix_.Write("drive_c/L/b.doc", "b");
  }
  TempPrefix prefix_;
  platform_linux::LinuxFileSystem real_{prefix_.root()};
  FaultyFileSystem fs_{real_};
};

TEST_F(FaultyFileSystemTest, FailsTheChosenPathOnlyAndNeverReachesTheDisk) {
  fs_.FailOn(FsOperation::kCopyFile, R"(C:\L\a.doc)", ErrorCode::kDiskFull, "Disque plein");
  // The fault names C:\L\a.doc and the call says c:\l\A.DOC, so matching ignores case, while the
  // log keeps the caller's spelling.
  const Status failed = fs_.CopyFile(R"(c:\l\A.DOC)", R"(C:\L\c.doc)");
  EXPECT_EQ(failed.code(), ErrorCode::kDiskFull);
  EXPECT_EQ(failed.description(), "Disque plein");
  EXPECT_FALSE(prefix_.Exists("drive_c/L/c.doc"));
  EXPECT_TRUE(fs_.CopyFile(R"(C:\L\b.doc)", R"(C:\L\c.doc)").ok());
  EXPECT_EQ(prefix_.Read("drive_c/L/c.doc"), "b");
  EXPECT_EQ(fs_.calls(), (std::vector<FsCall>{
                             {FsOperation::kCopyFile, R"(c:\l\A.DOC)", R"(C:\L\c.doc)", true},
                             {FsOperation::kCopyFile, R"(C:\L\b.doc)", R"(C:\L\c.doc)", false},
                         }));
}

TEST_F(FaultyFileSystemTest, FailsTheNthCallOrAFewTimes) {
  fs_.FailOn(FsOperation::kCreateFolder, "", ErrorCode::kAccessDenied, "Refusé", /*nth_call=*/2);
  // With nth_call at 0 and times at 1, the first delete fails and the second goes through.
  fs_.FailOn(FsOperation::kDeleteFile, "", ErrorCode::kIoError, "E/S", 0, /*times=*/1);
  EXPECT_TRUE(fs_.CreateFolder(R"(C:\L\1)").ok());
  EXPECT_EQ(fs_.CreateFolder(R"(C:\L\2)").code(), ErrorCode::kAccessDenied);
  EXPECT_TRUE(fs_.CreateFolder(R"(C:\L\3)").ok());
  EXPECT_EQ(prefix_.Names("drive_c/L"), (std::vector<std::string>{"1", "3", "a.doc", "b.doc"}));
  EXPECT_EQ(fs_.DeleteFile(R"(C:\L\a.doc)").code(), ErrorCode::kIoError);
  EXPECT_TRUE(prefix_.Exists("drive_c/L/a.doc"));
  EXPECT_TRUE(fs_.DeleteFile(R"(C:\L\a.doc)").ok());
  EXPECT_FALSE(prefix_.Exists("drive_c/L/a.doc"));
  EXPECT_EQ(fs_.CallsOf(FsOperation::kCreateFolder).size(), 3u);
  EXPECT_TRUE(fs_.CallsOf(FsOperation::kCreateFolder)[1].failed);
}

TEST_F(FaultyFileSystemTest, QuestionsAnswerNoWhenMadeToFail) {
  fs_.FailOn(FsOperation::kFileExists, R"(C:\L\b.doc)", ErrorCode::kIoError, "");
  // These calls return no Status, so the code is lost and the fault shows as false or nullopt.
  fs_.FailOn(FsOperation::kNativePathOfFile, "", ErrorCode::kIoError, "");
  EXPECT_FALSE(fs_.FileExists(R"(C:\L\b.doc)"));
  EXPECT_TRUE(fs_.FileExists(R"(C:\L\a.doc)"));
  EXPECT_EQ(fs_.NativePathOfFile(R"(C:\L\a.doc)"), std::nullopt);
  EXPECT_EQ(fs_.NativePathOfFolder(R"(C:\L)"), prefix_.Native("drive_c/L"));
  fs_.ClearFaults();
  EXPECT_TRUE(fs_.FileExists(R"(C:\L\b.doc)"));
  EXPECT_EQ(fs_.NativePathOfFile(R"(C:\L\a.doc)"), prefix_.Native("drive_c/L/a.doc"));
}

}  // namespace
}  // namespace classement::testing
