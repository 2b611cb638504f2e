/*
 * Reads and writes single values of a settings file, keeping none of its bytes between calls. Each
 * access asks the locator for the path again, loads the whole file and leaves the text work to
 * FindIniValue or SetIniValue. Reading treats a failure as an absent value, so callers get their
 * fallback, whereas writing throws EStoreError.
 */
#include "platform/IniSettingsFile.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/text/IniText.h"

namespace classement {

using platform_text::FindIniValue;
using platform_text::SetIniValue;

std::optional<int> ParseSettingsInteger(std::string_view text) {
  bool negative = false;
  // The sign comes before the base prefix: "-$1F" gives -31, while "$-1F" is refused at the '-'.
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
  // Also refuses a sign or prefix with no digits after it, such as "-" or "0x".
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
    // Stopping here keeps the 64-bit magnitude from overflowing however many digits follow; the
    // exact int range is checked after the loop.
    if (magnitude > std::int64_t{1} << 32) return std::nullopt;  // far out of range already
  }
  // The sign is applied in 64 bits so that "-2147483648" is accepted while "2147483648" is
  // refused.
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
  const auto bytes = ReadFileAt(location.native, error);
  if (!bytes) return std::nullopt;
  return FindIniValue(*bytes, section, key);
}

std::string IniSettingsFile::ReadString(const std::string& section, const std::string& key,
                                        const std::string& fallback) {
  const auto value = Read(section, key);
  // A key that is present but empty gives the fallback too, unlike Read, which returns the empty
  // text.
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
  auto bytes = ReadFileAt(location.native, error);
  if (!bytes) {
    // Only a missing file may count as empty text. Going on after another read error would replace
    // the file with one holding just this key.
    if (!IsMissingFileError(error)) throw EStoreError(failure + DescribeSystemError(error));
    bytes.emplace();
  }
  const std::string updated = SetIniValue(*bytes, section, key, std::to_string(value));
  if (const int write_error = ReplaceFileAtomically(location.native, updated); write_error != 0) {
    throw EStoreError(failure + DescribeSystemError(write_error));
  }
  // Reached only once the replacement has succeeded, so the callback is never told of a failed
  // write.
  if (written_) written_(location.native);
}

std::unique_ptr<SettingsFile> OpenSettingsFileAt(const std::string& native_path) {
  // The path is captured by value because the locator outlives this call; its empty failure text
  // means the location is usable.
  auto locate = [native_path]() { return IniSettingsFile::Location{native_path, ""}; };
  return std::make_unique<IniSettingsFile>(std::move(locate), native_path);
}

}  // namespace classement
