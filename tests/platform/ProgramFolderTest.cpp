// The program's own folder as Windows sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "tests/platform/TempPrefix.h"

namespace classement {
namespace {

TEST(ProgramFolder, IsTheDriveFolderHoldingTheExecutableElseTheInstallationDefault) {
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  testing::TempPrefix prefix;
  EXPECT_EQ(ProgramFolder(prefix.root()), "C:\\Program Files\\Classement\\");
  EXPECT_EQ(ProgramFolder(prefix.Native("absent")), "C:\\Program Files\\Classement\\");

  prefix.MakeFolder("drive_c");
  std::filesystem::create_directory_symlink(folder.parent_path(), prefix.Native("drive_w"));
  EXPECT_EQ(ProgramFolder(prefix.root()), "W:\\" + folder.filename().string() + "\\");

  // The deepest drive holding the folder names it.
  std::filesystem::create_directory_symlink(folder, prefix.Native("drive_v"));
  EXPECT_EQ(ProgramFolder(prefix.root()), "V:\\");
}

TEST(DefaultPrefix, IsTheChosenFolderElseUnderHome) {
  const char* saved_prefix = std::getenv("CLASSEMENT_PREFIX");
  const std::string kept = saved_prefix ? saved_prefix : "";
  setenv("CLASSEMENT_PREFIX", "/srv/machine/", 1);
  EXPECT_EQ(DefaultPrefix(), "/srv/machine");
  unsetenv("CLASSEMENT_PREFIX");
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    EXPECT_EQ(DefaultPrefix(), std::string(home) + "/.local/share/classement");
  }
  if (saved_prefix != nullptr) setenv("CLASSEMENT_PREFIX", kept.c_str(), 1);
}

}  // namespace
}  // namespace classement
