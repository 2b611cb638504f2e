// The three ways the Linux file system keeps its folder sets (FolderIndex.h), as test parameters
// whose names read in ctest.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/linux/FolderIndex.h"

namespace classement::platform_linux {
inline void PrintTo(FolderWatching watching, std::ostream* out) {
  *out << (watching == FolderWatching::kNotices ? "notices" : watching == FolderWatching::kShare ? "share" : "time stamps");
}
}  // namespace classement::platform_linux

namespace classement::testing {

inline const auto kEveryWatching =
    ::testing::Values(platform_linux::FolderWatching::kNotices, platform_linux::FolderWatching::kShare,
                      platform_linux::FolderWatching::kTimeStamps);

inline std::string WatchingName(const ::testing::TestParamInfo<platform_linux::FolderWatching>& row) {
  switch (row.param) {
    case platform_linux::FolderWatching::kNotices: return "WithNotices";
    case platform_linux::FolderWatching::kShare: return "OnAShare";
    case platform_linux::FolderWatching::kTimeStamps: return "ByTimeStamps";
  }
  return "Unknown";
}

// A share learns of other programs' changes only when one of its operations runs into them (see
// ShareModeTest.cpp): tests of how other programs' changes are followed are not for it.
#define SKIP_ON_A_SHARE()                                                                        \
  if (GetParam() == platform_linux::FolderWatching::kShare)                                      \
  GTEST_SKIP() << "on a share, others' changes are learnt from contradictions (ShareModeTest)"

}  // namespace classement::testing
