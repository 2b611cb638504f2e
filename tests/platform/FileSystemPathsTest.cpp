// Which file or folder a Windows path designates, checked against a real tree on disk.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"
#include "tests/platform/WatchingModes.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

struct PathCase {
  const char* path;
  bool file;                 // FileExists
  bool folder;               // FolderExists
  const char* native;        // NativePathOfFile or, for a folder, NativePathOfFolder (relative to
                             // the prefix); nullptr: none
};

const PathCase kPathCases[] = {
    // Letter case, in ASCII and beyond.
    {R"(C:\Quorvane\Base\Letters\Lettre.doc)", true, false, "drive_c/Quorvane/Base/Letters/Lettre.doc"},
    {R"(c:\QUORVANE\base\LETTERS\lettre.DOC)", true, false, "drive_c/Quorvane/Base/Letters/Lettre.doc"},
    {R"(C:\Quorvane\Base\Letters\ÉTÉ.TXT)", true, false, "drive_c/Quorvane/Base/Letters/été.txt"},
    {R"(C:\Quorvane\Base\Letters\ete.txt)", false, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\ÄRZTE.TXT)", true, false, "drive_c/Quorvane/Base/Letters/ärzte.txt"},
    {R"(C:\Quorvane\Base\Letters\ΣΟΦΊΑ.TXT)", true, false, "drive_c/Quorvane/Base/Letters/σοφία.txt"},
    {R"(C:\Quorvane\Base\Letters\пРИВЕТ.txt)", true, false, "drive_c/Quorvane/Base/Letters/Привет.txt"},
    {R"(C:\Quorvane\Base\Letters\ŒUVRE.TXT)", true, false, "drive_c/Quorvane/Base/Letters/œuvre.txt"},
    {R"(C:\Quorvane\Base\Letters\STRASSE.TXT)", false, false, nullptr},  // ß is not "ss"
    // Separators.
    {"C:\\\\Quorvane\\Base\\\\\\Letters\\\\Lettre.doc", true, false, "drive_c/Quorvane/Base/Letters/Lettre.doc"},
    {R"(C:\Quorvane\Base\Letters\Lettre.doc\)", false, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\)", false, true, "drive_c/Quorvane/Base/Letters"},
    {R"(C:\Quorvane\Base\Letters)", false, true, "drive_c/Quorvane/Base/Letters"},
    {R"(C:\)", false, true, "drive_c"},
    {"C:", false, true, "drive_c"},
    // The trailing dot.
    {R"(C:\Quorvane\Base\Letters\Lettre.doc.)", true, false, "drive_c/Quorvane/Base/Letters/Lettre.doc"},
    {R"(C:\Quorvane\Base\Letters\report.)", true, false, "drive_c/Quorvane/Base/Letters/report"},
    {R"(C:\Quorvane\Base\Letters\Lettre.doc..)", false, false, nullptr},
    {R"(C:\Quorvane\Base.\Letters.\Lettre.doc)", true, false, "drive_c/Quorvane/Base/Letters/Lettre.doc"},
    // A file where a folder is expected, a folder where a file is.
    {R"(C:\Quorvane\Base\Letters\Lettre.doc\x.doc)", false, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\sub)", false, true, "drive_c/Quorvane/Base/Letters/Sub"},
    {R"(C:\Quorvane\Base\Letters\SUB\INNER.txt)", true, false, "drive_c/Quorvane/Base/Letters/Sub/inner.txt"},
    // Two names differing only by case: present, but never picked.
    {R"(C:\Quorvane\Base\Letters\dup.txt)", true, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\Dup.Txt)", true, false, nullptr},
    {R"(C:\Quorvane\Base\Twins\x.txt)", true, false, nullptr},  // "twins" and "Twins" folders
    // Drives, UNC paths, paths from the working folder (drive_c/Quorvane).
    {R"(D:\data\X.TXT)", true, false, "drive_d/Data/x.txt"},
    {R"(d:\DATA)", false, true, "drive_d/Data"},
    {R"(E:\x.txt)", false, false, nullptr},
    {R"(\\server\share\F.TXT)", true, false, "unc/Server/Share/f.txt"},
    {R"(\\SERVER\SHARE\)", false, true, "unc/Server/Share"},
    {R"(\\server)", false, false, nullptr},
    {R"(Base\Letters\Lettre.doc)", true, false, "drive_c/Quorvane/Base/Letters/Lettre.doc"},
    {R"(vantrope.EXE)", true, false, "drive_c/Quorvane/Vantrope.exe"},
    {R"(\Quorvane\Vantrope.exe)", true, false, "drive_c/Quorvane/Vantrope.exe"},
    {R"(C:\Quorvane\Base\..\Vantrope.exe)", true, false, "drive_c/Quorvane/Vantrope.exe"},
    // Hostile names: never outside the drive, never a Linux separator, never a device.
    {R"(C:\..\..\..\drive_c\Quorvane\Vantrope.exe)", false, false, nullptr},
    {R"(C:\..\drive_d\Data\x.txt)", false, false, nullptr},
    {R"(\\server\share\..\..\..\drive_c\Quorvane\Vantrope.exe)", false, false, nullptr},
    {R"(C:\Quorvane/Vantrope.exe)", false, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\*.doc)", false, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\con)", false, false, nullptr},
    {R"(C:\Quorvane\Base\Letters\NUL.txt)", false, false, nullptr},
    {R"(\\?\C:\Quorvane\Vantrope.exe)", false, false, nullptr},
    {"", false, false, nullptr},
    // Names that are not valid UTF-8 still match byte for byte, and only themselves.
    {"C:\\Quorvane\\Base\\Letters\\BAD\xff.TXT", true, false, "drive_c/Quorvane/Base/Letters/bad\xff.txt"},
    {"C:\\Quorvane\\Base\\Letters\\bad\xfe.txt", false, false, nullptr},
    {"C:\\Quorvane\\Base\\Letters\\bad\xc3.txt", false, false, nullptr},
};

class FileSystemPaths : public ::testing::TestWithParam<platform_linux::FolderWatching> {
 protected:
  void SetUp() override {
    for (const char* name :
         {"Lettre.doc", "été.txt", "ärzte.txt", "σοφία.txt", "Привет.txt", "œuvre.txt", "straße.txt",
          "report", "dup.txt", "DUP.TXT", "Sub/inner.txt", "bad\xff.txt"}) {
      prefix_.Write(std::string("drive_c/Quorvane/Base/Letters/") + name, name);
    }
    prefix_.Write("drive_c/Quorvane/Base/twins/x.txt", "1");
    prefix_.Write("drive_c/Quorvane/Base/Twins/y.txt", "2");
    prefix_.Write("drive_c/Quorvane/Vantrope.exe", "exe");
    prefix_.Write("drive_d/Data/x.txt", "d");
    prefix_.Write("unc/Server/Share/f.txt", "f");
  }

  testing::TempPrefix prefix_;
};

TEST_P(FileSystemPaths, EachPathDesignatesWhatWindowsWould) {
  platform_linux::LinuxFileSystem fs(prefix_.root(), GetParam());
  testing::WorkingFolder in(prefix_.Native("drive_c/Quorvane"));
  // Twice: the first round lists the folders, the second answers from the sets.
  for (int round = 0; round < 2; ++round) {
    for (const PathCase& c : kPathCases) {
      SCOPED_TRACE(std::string("path: ") + c.path + " round " + std::to_string(round));
      EXPECT_EQ(fs.FileExists(c.path), c.file);
      EXPECT_EQ(fs.FolderExists(c.path), c.folder);
      const std::optional<std::string> native =
          c.folder ? fs.NativePathOfFolder(c.path) : fs.NativePathOfFile(c.path);
      if (c.native == nullptr) {
        EXPECT_EQ(native, std::nullopt);
      } else {
        EXPECT_EQ(native, prefix_.Native(c.native));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWatching, FileSystemPaths, testing::kEveryWatching, testing::WatchingName);

}  // namespace
}  // namespace classement
