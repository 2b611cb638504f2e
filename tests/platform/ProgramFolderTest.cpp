// The program's own folder as Windows sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

TEST(ProgramFolder, IsTheDriveFolderHoldingTheExecutableElseTheInstallationDefault) {
  // The folder of the running test binary, wherever the build put it; the expected paths are
  // derived from it.
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  testing::TempPrefix prefix;
  // No drive of the prefix holds the binary yet, so the default answers, and likewise for a prefix
  // that does not exist.
  EXPECT_EQ(ProgramFolder(prefix.root()), "C:\\Program Files\\Classement\\");
  EXPECT_EQ(ProgramFolder(prefix.Native("absent")), "C:\\Program Files\\Classement\\");

  prefix.MakeFolder("drive_c");
  // W: leads to the parent of the binary's folder, which leaves that folder's own name after the
  // root.
  std::filesystem::create_directory_symlink(folder.parent_path(), prefix.Native("drive_w"));
  EXPECT_EQ(ProgramFolder(prefix.root()), "W:\\" + folder.filename().string() + "\\");

  // The deepest drive holding the folder names it.
  std::filesystem::create_directory_symlink(folder, prefix.Native("drive_v"));
  // W: still holds the folder too, but V: leads straight to it, so nothing is left after the root.
  EXPECT_EQ(ProgramFolder(prefix.root()), "V:\\");
}

// Files and folders both map back, a share under unc/ gets its two leading backslashes, and the
// case of the names on the disk is kept. A path outside the drives and shares, or one that does
// not exist, gives nullopt.
TEST(WindowsPathOfNative, MapsFilesOfTheDrivesAndSharesBackAndNothingElse) {
  testing::TempPrefix prefix;
  prefix.MakeFolder("drive_c/Quorvane/Base");
  prefix.MakeFolder("drive_e/Apps");
  prefix.MakeFolder("unc/srv/share/Base");
  prefix.MakeFolder("elsewhere");
  for (const char* file : {"drive_c/Quorvane/Base/VANTROPE.VER", "drive_e/Apps/other.exe",
                           "unc/srv/share/Base/x.ver", "elsewhere/y.ver"}) {
    std::ofstream(prefix.Native(file)) << "x";
  }
  auto files = NewFileSystem(prefix.root());
  struct Case {
    const char* native;
    std::optional<std::string> windows;
  };
  const Case cases[] = {
      {"drive_c/Quorvane/Base/VANTROPE.VER", "C:\\Quorvane\\Base\\VANTROPE.VER"},
      {"drive_e/Apps/other.exe", "E:\\Apps\\other.exe"},
      {"drive_c/Quorvane/Base", "C:\\Quorvane\\Base"},
      {"unc/srv/share/Base/x.ver", "\\\\srv\\share\\Base\\x.ver"},
      {"elsewhere/y.ver", std::nullopt},
      {"drive_c/absent.ver", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files->WindowsPathOfNative(prefix.Native(c.native)), c.windows) << c.native;
    // What comes back leads to the same file.
    if (c.windows && c.windows->ends_with(".ver")) {
      EXPECT_TRUE(files->FileExists(*c.windows)) << *c.windows;
    }
  }
}

TEST(DefaultPrefix, IsTheChosenFolderElseUnderHome) {
  const char* saved_prefix = std::getenv("CLASSEMENT_PREFIX");
  // Copied before setenv, which may invalidate the pointer; after that, saved_prefix only tells
  // whether there was a value.
  const std::string kept = saved_prefix ? saved_prefix : "";
  setenv("CLASSEMENT_PREFIX", "/srv/machine/", 1);
  EXPECT_EQ(DefaultPrefix(), "/srv/machine");
  unsetenv("CLASSEMENT_PREFIX");
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    EXPECT_EQ(DefaultPrefix(), std::string(home) + "/.local/share/classement");
  }
  // A variable that was unset at the start needs nothing here, as it was unset above.
  if (saved_prefix != nullptr) setenv("CLASSEMENT_PREFIX", kept.c_str(), 1);
}

}  // namespace
}  // namespace classement
