// Where a Windows path lies in the prefix, before any name is matched on the disk.
//
// "C:\a\b" starts at <prefix>/drive_c with the names "a", "b"; "\\srv\share\x" starts at
// <prefix>/unc with "srv", "share", "x" (the first two name the share and are never created); a path
// starting with one "\" starts at the root of the working folder's drive (C: when the working folder
// lies outside the prefix's drives); "D:x" counts as "D:\x"; any other path starts at the working
// folder. Empty names (a doubled "\") are skipped, "." is skipped, ".." goes up one level without
// ever leaving the drive or the share, and a name ending in a single "." loses it.
//
// Names a Windows file system cannot hold are refused here, so nothing below ever creates them or
// reads them as something else: control characters, < > : " / | ? *, names ending in "..", the
// device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension), names longer
// than 255 bytes and the "\\?\" and "\\.\" device forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace classement::platform_text {

struct ParsedPath {
  bool valid = false;
  std::string base;                     // native folder the names start from, taken as it is
  std::vector<std::string> names;       // to match without regard to case
  std::size_t fixed = 0;                // leading names never created (a UNC path's server and share)
  bool trailing_separator = false;      // the path ends in "\": it designates no file
  // Set by whoever keeps parses, for memos of what was found along them: a number no other parse
  // kept in the same place bears (0: none); and that of the parse of the path's folder, when this
  // path is that folder's path with one more name (its names one more than the folder's).
  std::uint64_t serial = 0;
  std::uint64_t folder_serial = 0;
};

// `working_folder` is the native working folder (getcwd).
ParsedPath ParseWindowsPath(std::string_view path, const std::string& prefix,
                            const std::string& working_folder);

// The parse of `folder` + "\" + `name` from the valid parse of `folder`, a path with its drive or
// share (one that needs no working folder): what ParseWindowsPath gives for the longer path. An
// invalid `folder` gives an invalid result (parse the whole path then: "\\server" alone is invalid,
// "\\server\share" is not).
ParsedPath WithName(const ParsedPath& folder, std::string_view name);
// The same, written into `parsed` (`folder` must be another object), reusing its storage.
void WithName(const ParsedPath& folder, std::string_view name, ParsedPath& parsed);

// True when `name` may be the name of a file or folder (after the trailing-dot rule).
bool IsValidWindowsName(std::string_view name);

// The name as it designates an entry: a single trailing "." removed (a view into `name`).
std::string_view WithoutTrailingDot(std::string_view name);

}  // namespace classement::platform_text
