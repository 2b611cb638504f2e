#include "platform/IniSettingsFile.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/linux/AtomicFile.h"
#include "platform/text/IniText.h"
#include "platform/linux/NativeErrors.h"

namespace classement::platform_linux {

using platform_text::FindIniValue;
using platform_text::SetIniValue;

std::optional<int> ParseSettingsInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude > std::int64_t{1} << 32) return std::nullopt;  // far out of range already
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

IniSettingsFile::IniSettingsFile(Locator locate, std::string display_name,
                                 std::function<void(const std::string&)> written)
    : locate_(std::move(locate)), display_name_(std::move(display_name)), written_(std::move(written)) {}

std::optional<std::string> IniSettingsFile::Read(const std::string& section, const std::string& key) {
  const Location location = locate_();
  if (!location.failure.empty()) return std::nullopt;
  int error = 0;
  const auto bytes = ReadWholeFile(location.native, error);
  if (!bytes) return std::nullopt;
  return FindIniValue(*bytes, section, key);
}

std::string IniSettingsFile::ReadString(const std::string& section, const std::string& key,
                                        const std::string& fallback) {
  const auto value = Read(section, key);
  return (value && !value->empty()) ? *value : fallback;
}

int IniSettingsFile::ReadInteger(const std::string& section, const std::string& key, int fallback) {
  const auto value = Read(section, key);
  if (!value) return fallback;
  return ParseSettingsInteger(*value).value_or(fallback);
}

void IniSettingsFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  const std::string failure = "Impossible d'enregistrer le fichier de paramètres " + display_name_ + " : ";
  const Location location = locate_();
  if (!location.failure.empty()) throw EStoreError(failure + location.failure);
  int error = 0;
  auto bytes = ReadWholeFile(location.native, error);
  if (!bytes) {
    if (error != ENOENT) throw EStoreError(failure + DescribeErrno(error));
    bytes.emplace();
  }
  const std::string updated = SetIniValue(*bytes, section, key, std::to_string(value));
  if (const int write_error = ReplaceFileAtomically(location.native, updated); write_error != 0) {
    throw EStoreError(failure + DescribeErrno(write_error));
  }
  if (written_) written_(location.native);
}

IniSettingsFiles::IniSettingsFiles(std::string prefix)
    : fs_(std::make_shared<LinuxFileSystem>(std::move(prefix))) {}

std::unique_ptr<SettingsFile> IniSettingsFiles::Open(const std::string& path) {
  std::shared_ptr<LinuxFileSystem> fs = fs_;
  auto locate = [fs, path]() -> IniSettingsFile::Location {
    const LinuxFileSystem::Place place = fs->Locate(path);
    if (!place.status.ok()) return {"", place.status.description()};
    if (place.folder.empty()) return {"", "Ce nom de fichier ou de dossier n'est pas valable."};
    if (place.exists && !S_ISREG(place.info.st_mode)) return {"", "Un dossier porte ce nom."};
    return {place.native, ""};
  };
  auto written = [fs](const std::string& native) {
    const auto cut = native.find_last_of('/');
    fs->NoteAdded(native.substr(0, cut), native.substr(cut + 1));
  };
  return std::make_unique<IniSettingsFile>(std::move(locate), path, std::move(written));
}

}  // namespace classement::platform_linux

namespace classement {

std::unique_ptr<SettingsFiles> NewSettingsFiles(const std::string& prefix) {
  return std::make_unique<platform_linux::IniSettingsFiles>(prefix);
}

std::unique_ptr<SettingsFile> OpenSettingsFileAt(const std::string& native_path) {
  auto locate = [native_path]() { return platform_linux::IniSettingsFile::Location{native_path, ""}; };
  return std::make_unique<platform_linux::IniSettingsFile>(std::move(locate), native_path);
}

}  // namespace classement
