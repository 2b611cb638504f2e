// The Windows machine the utility works on, and the objects that reach it.
//
// On Windows it is the machine itself: the real drives and the real HKEY_LOCAL_MACHINE; the prefix
// is only the folder of the utility's own data, $CLASSEMENT_PREFIX or else %ProgramData%\Classement.
// On Linux it is emulated, and everything Windows-shaped lives under one folder, the prefix:
// $CLASSEMENT_PREFIX, else ~/.local/share/classement. "C:\" is <prefix>/drive_c/, "D:\"
// <prefix>/drive_d/, a UNC path "\\server\share\rest" is <prefix>/unc/server/share/rest, and
// HKEY_LOCAL_MACHINE is stored in <prefix>/system.reg. Only the platform layer knows which; everything
// above it speaks Windows paths, and native paths only where it opens a file itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

namespace classement {

// The prefix folder as a native path (no trailing separator).
std::string DefaultPrefix();

std::unique_ptr<FileSystem> NewFileSystem(const std::string& prefix);
std::unique_ptr<SettingsFiles> NewSettingsFiles(const std::string& prefix);
std::unique_ptr<Registry> NewRegistry(const std::string& prefix);

// A settings file by its native path, for the utility's own settings in the prefix (the file may
// not exist yet; its folder must when it is written).
std::unique_ptr<SettingsFile> OpenSettingsFileAt(const std::string& native_path);

// Replaces (or creates) a file by its native path so that readers see the old or the new content,
// never a mixture: a locked temporary file in the same folder, synced, renamed into place, the
// folder synced; leftovers of writers that died are removed first. 0, or the system's error code
// of the step that failed (errno, or GetLastError on Windows; nothing is left behind then).
int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes);

// A whole file by its native path; nullopt with `error` set to the system's code when it cannot be
// read.
std::optional<std::string> ReadFileAt(const std::string& native_path, int& error);
// Whether such a code means that the file (or its folder) does not exist.
bool IsMissingFileError(int error);
// The French description of such a code, as the file-system failures read (see ErrorTexts.h).
std::string DescribeSystemError(int error);

// The folder of the running executable as a Windows path ending in "\": "X:\...\" when the
// executable lies under <prefix>/drive_x/ (or under the folder that drive_x links to), otherwise "C:\Program Files\Classement\" (the place a
// Windows installation would have it; that folder may not exist and the caller may create it).
std::string ProgramFolder(const std::string& prefix);

}  // namespace classement
