/*
 * Turns the text of a Windows path into a native base folder plus a list of checked names, working
 * on the text alone without looking at the disk. ParseWindowsPath picks the base from how the path
 * begins, then cuts the rest at backslashes and hands each piece to AddName, which skips it, goes
 * up a level, or checks and appends it. WithName sends a single piece through the same AddName, so
 * both routes apply the same name rules. The valid flag is set last, so a result refused halfway
 * may hold a base and some names that must not be used.
 */
#include "platform/text/PathParser.h"

#include <array>

#include "platform/WindowsPath.h"

namespace classement::platform_text {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

// Only the part before the first dot counts, in either case: "nul.txt" gives the stem "nul" and is
// a device, while "COM10" has a five-byte stem and is not.
bool IsDeviceName(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  if (stem.size() != 3 && stem.size() != 4) return false;
  const std::string_view first3 = stem.substr(0, 3);
  if (stem.size() == 3) {
    static constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view device : kDevices) {
      if (SameTextAscii(first3, device)) return true;
    }
    return false;
  }
  return (SameTextAscii(first3, "COM") || SameTextAscii(first3, "LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

char DriveOfWorkingFolder(const std::string& prefix, const std::string& working_folder) {
  const std::string drives = prefix + "/drive_";
  if (working_folder.size() > drives.size() && working_folder.starts_with(drives)) {
    const char letter = working_folder[drives.size()];
    // The letter must be the whole folder name: "/drive_d/x" gives 'd', but "/drive_data" falls
    // back to 'c'.
    const bool ends = working_folder.size() == drives.size() + 1 ||
                      working_folder[drives.size() + 1] == '/';
    if (letter >= 'a' && letter <= 'z' && ends) return letter;
  }
  return 'c';
}

}  // namespace

std::string_view WithoutTrailingDot(std::string_view name) {
  if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') {
    name.remove_suffix(1);
  }
  return name;
}

// The bytes no name may hold: control characters and < > : " / \ | ? *.
constexpr std::array<bool, 256> kForbiddenBytes = [] {
  std::array<bool, 256> forbidden{};
  for (int byte = 0; byte < 0x20; ++byte) forbidden[static_cast<std::size_t>(byte)] = true;
  // The cast keeps UTF-8 bytes from 0x80 up from becoming negative indexes where char is signed.
  for (const char c : std::string_view("<>:\"/\\|?*")) forbidden[static_cast<unsigned char>(c)] = true;
  return forbidden;
}();

bool IsValidWindowsName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  if (name.back() == '.') return false;  // ".", "..", and any name ending in "." or ".."
  for (const char c : name) {
    if (kForbiddenBytes[static_cast<unsigned char>(c)]) return false;
  }
  return !IsDeviceName(name);
}

namespace {

// One name of a path, between two "\\": "" and "." add nothing, ".." goes up one level. False when
// the name cannot be a Windows name (the path is then invalid).
bool AddName(ParsedPath& parsed, std::string_view raw, bool relative) {
  if (raw.empty() || raw == ".") return true;
  if (raw == "..") {
    // The fixed names act as a floor: in "\\srv\share\..\x" the ".." is dropped and the names are
    // srv, share, x.
    if (parsed.names.size() > parsed.fixed) {
      parsed.names.pop_back();
    } else if (relative && parsed.names.empty()) {
      // Going up from the working folder itself: lexically, never above "/".
      const auto cut = parsed.base.find_last_of('/');
      // "/home/u" becomes "/home", and "/home" becomes "/" because its only slash is at 0.
      parsed.base.resize((cut != std::string::npos && cut > 0) ? cut : 1);
      if (cut == std::string::npos || cut == 0) parsed.base[0] = '/';
    }
    return true;
  }
  const std::string_view name = WithoutTrailingDot(raw);
  if (!IsValidWindowsName(name)) return false;
  parsed.names.emplace_back(name);
  return true;
}

}  // namespace

ParsedPath ParseWindowsPath(std::string_view path, const std::string& prefix,
                            const std::string& working_folder) {
  ParsedPath parsed;
  if (path.empty() || path.find('\0') != std::string_view::npos) return parsed;

  std::string_view rest;
  bool relative = false;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    rest = path.substr(2);
    while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
    // Tested before the split, because AddName would skip a "." piece and read "\\.\srv\share" as
    // an ordinary share.
    if (rest.starts_with("?\\") || rest.starts_with(".\\") || rest == "?" || rest == ".") {
      return parsed;
    }
    parsed.base = prefix + "/unc";
    parsed.fixed = 2;
  } else if (path.size() >= 2 && path[1] == ':' &&
             ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    // Setting bit 0x20 lower-cases an ASCII letter, so "C:" and "c:" share one base.
    const char letter = static_cast<char>(path[0] | 0x20);
    parsed.base = prefix + "/drive_" + letter;
    rest = path.substr(2);
  } else if (path[0] == '\\') {
    parsed.base = prefix + "/drive_" + DriveOfWorkingFolder(prefix, working_folder);
    rest = path;
  } else {
    parsed.base = working_folder;
    rest = path;
    relative = true;
  }
  parsed.trailing_separator = !rest.empty() && rest.back() == '\\';
  parsed.names.reserve(8);

  std::size_t start = 0;
  // The bound includes rest.size(), so an empty rest, as in "D:", still makes one pass with an
  // empty name and yields the drive's root.
  while (start <= rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view raw = rest.substr(start, end - start);
    start = end + 1;
    if (!AddName(parsed, raw, relative)) return parsed;
  }
  if (parsed.names.size() < parsed.fixed) return parsed;  // "\\server" alone names no share
  parsed.valid = true;
  return parsed;
}

ParsedPath WithName(const ParsedPath& folder, std::string_view name) {
  ParsedPath parsed;
  WithName(folder, name, parsed);
  return parsed;
}

void WithName(const ParsedPath& folder, std::string_view name, ParsedPath& parsed) {
  parsed = folder;  // keeps the storage `parsed` had
  // The copy brought the folder's true flag along; it is cleared so that a refused name leaves the
  // result invalid.
  parsed.valid = false;
  if (!folder.valid || !AddName(parsed, name, false)) return;
  parsed.trailing_separator = name.empty();
  parsed.valid = parsed.names.size() >= parsed.fixed;
}

}  // namespace classement::platform_text
