// Reading a whole file, and replacing one so that readers see the old or the new content, never
// a mixture: the new content goes to a temporary name in the same folder ("~classement-XXXXXX.tmp"),
// reaches the disk, then is renamed over the old file.
#pragma once

#include <optional>
#include <string>

namespace classement::platform_linux {

// The file's bytes; nullopt with `error` set (errno) when it cannot be read (ENOENT when missing).
std::optional<std::string> ReadWholeFile(const std::string& native_path, int& error);

// Replaces (or creates) the file; 0 or the errno value of the step that failed. A replaced file
// keeps its permissions; a new one gets 0644. Nothing is left behind on failure.
int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes);

}  // namespace classement::platform_linux
