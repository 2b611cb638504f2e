// The settings files of the prefix, bound by Windows path: the portable reader and writer
// (IniSettingsFile.h) over files found through the Linux file system's rules.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/ErrorTexts.h"
#include "platform/IniSettingsFile.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"

namespace classement {
namespace {

// All the settings files opened here share one file system object, so a name noted after one write
// is known to the next lookup. The shared pointer is copied into both callbacks, which keeps that
// object alive even if this one is destroyed first.
class LinuxSettingsFiles : public SettingsFiles {
 public:
  explicit LinuxSettingsFiles(std::string prefix)
      : fs_(std::make_shared<platform_linux::LinuxFileSystem>(std::move(prefix))) {}

  std::unique_ptr<SettingsFile> Open(const std::string& path) override {
    std::shared_ptr<platform_linux::LinuxFileSystem> fs = fs_;
    auto locate = [fs, path]() -> IniSettingsFile::Location {
      const platform_linux::LinuxFileSystem::Place place = fs->Locate(path);
      if (!place.status.ok()) return {"", place.status.description()};
      // A drive or share root such as "C:\" has no containing folder, hence no file name to open.
      if (place.folder.empty()) return {"", error_texts::kInvalidName};
      // The kind in st_mode is filled even when the place is not identified, so no further stat is
      // needed. An absent file passes, with the path where it would be created.
      if (place.exists && !S_ISREG(place.info.st_mode)) return {"", "Un dossier porte ce nom."};
      return {place.native, ""};
    };
    auto written = [fs](const std::string& native) {
      // For "/p/drive_c/a.ini", the index is told of "a.ini" in "/p/drive_c".
      const auto cut = native.find_last_of('/');
      fs->NoteAdded(native.substr(0, cut), native.substr(cut + 1));
    };
    return std::make_unique<IniSettingsFile>(std::move(locate), path, std::move(written));
  }

 private:
  std::shared_ptr<platform_linux::LinuxFileSystem> fs_;
};

}  // namespace

std::unique_ptr<SettingsFiles> NewSettingsFiles(const std::string& prefix) {
  return std::make_unique<LinuxSettingsFiles>(prefix);
}

}  // namespace classement
