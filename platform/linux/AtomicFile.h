// Reading a whole file, and replacing one so that readers see the old or the new content, never
// a mixture: the new content goes to a temporary name in the same folder ("~classement-XXXXXX.tmp:",
// a name that no Windows path can name),
// reaches the disk, then is renamed over the old file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/DiskCalls.h"

namespace classement::platform_linux {

// The file's bytes; nullopt with `error` set (errno) when it cannot be read (ENOENT when missing).
std::optional<std::string> ReadWholeFile(const std::string& native_path, int& error);

// Removes the temporary files ("~classement-XXXXXX.tmp:") that no writer holds any more in a native
// folder: those of a process that died while writing. A writer keeps its temporary file locked
// (flock) until it is renamed into place, so a file that can be locked is a leftover. Returns the
// names removed; a folder that cannot be read removes nothing. The deletes go through `calls`.
std::vector<std::string> RemoveLeftovers(const std::string& native_folder, DiskCalls& calls = RealDiskCalls());
// The same among `candidates`, names known to be in the folder (other names are passed over).
std::vector<std::string> RemoveLeftovers(const std::string& native_folder,
                                         const std::vector<std::string>& candidates,
                                         DiskCalls& calls = RealDiskCalls());
// True for a name of the temporary files above.
bool IsTemporaryName(std::string_view name);

// Replaces (or creates) the file; 0 or the errno value of the step that failed. A replaced file
// keeps its permissions; a new one gets 0644. Nothing is left behind on failure, and the leftovers
// of earlier writers that died are removed from the folder first. Every change to the disk goes
// through `calls`.
int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes,
                          DiskCalls& calls = RealDiskCalls());

}  // namespace classement::platform_linux
