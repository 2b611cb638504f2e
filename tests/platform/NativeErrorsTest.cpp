// Each system error the user can act on reads as its own kind, in French.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <set>

#include "platform/linux/NativeErrors.h"

namespace classement::platform_linux {
namespace {

TEST(NativeErrors, MapsEachErrnoToItsKind) {
  const struct {
    int error;
    ErrorCode code;
  } cases[] = {
      {ENOENT, ErrorCode::kNotFound},      {ENOTDIR, ErrorCode::kNotFound},
      {EACCES, ErrorCode::kAccessDenied},  {EPERM, ErrorCode::kAccessDenied},
      {ENOSPC, ErrorCode::kDiskFull},      {EDQUOT, ErrorCode::kDiskFull},
      {EFBIG, ErrorCode::kDiskFull},       {EEXIST, ErrorCode::kAlreadyExists},
      {ENAMETOOLONG, ErrorCode::kInvalidName},
      {EROFS, ErrorCode::kReadOnly},       {EIO, ErrorCode::kIoError},
      {EMLINK, ErrorCode::kOther},
  };
  std::set<std::string> texts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const Status status = StatusFromErrno(c.error, "copie de C:\\a");
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.context(), "copie de C:\\a");
    EXPECT_FALSE(status.description().empty());
    texts.insert(status.description());
  }
  // One text per kind (disk full and quota read alike, a file too big has its own), and the
  // system's own text for the rest.
  EXPECT_EQ(texts.size(), 9u);
}

TEST(NativeErrors, NoSystemErrorReachesTheUserInTheSystemsOwnWords) {
  // Whatever the locale of the process, never the C library's English text.
  for (int error = 1; error < 134; ++error) {
    SCOPED_TRACE(error);
    const std::string text = DescribeErrno(error);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, std::string(strerror(error)));
  }
  EXPECT_EQ(DescribeErrno(EISDIR), "C'est un dossier, pas un fichier.");
}

}  // namespace
}  // namespace classement::platform_linux
