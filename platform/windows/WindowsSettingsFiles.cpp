// The settings files of SettingsFile.h on Windows: the portable reader and writer (IniSettingsFile.h)
// over files found by Windows path through the file system's rules.
#include <memory>
#include <string>
#include <utility>

#include "platform/ErrorTexts.h"
#include "platform/IniSettingsFile.h"
#include "platform/Platform.h"
#include "platform/windows/WindowsFileSystem.h"

namespace classement {
namespace {

class WindowsSettingsFiles : public SettingsFiles {
 public:
  std::unique_ptr<SettingsFile> Open(const std::string& path) override {
    std::shared_ptr<platform_windows::WindowsFileSystem> fs = fs_;
    auto locate = [fs, path]() -> IniSettingsFile::Location {
      const auto place = fs->Locate(path, path);
      if (!place.status.ok()) return {"", place.status.description()};
      if (place.trailing_separator) return {"", error_texts::kInvalidName};
      if (place.is_folder) return {"", error_texts::kFolderTaken};
      return {place.exists ? place.Path() : place.WrittenPath(), ""};
    };
    return std::make_unique<IniSettingsFile>(std::move(locate), path);
  }

 private:
  std::shared_ptr<platform_windows::WindowsFileSystem> fs_ = std::make_shared<platform_windows::WindowsFileSystem>();
};

}  // namespace

std::unique_ptr<SettingsFiles> NewSettingsFiles(const std::string& /*prefix*/) {
  return std::make_unique<WindowsSettingsFiles>();
}

}  // namespace classement
