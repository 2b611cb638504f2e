// The emulated Windows machine on this system: where it lives and the objects that reach it.
//
// On Linux everything Windows-shaped lives under one folder, the prefix: $CLASSEMENT_PREFIX, else
// ~/.local/share/classement. "C:\" is <prefix>/drive_c/, "D:\" <prefix>/drive_d/, a UNC path
// "\\server\share\rest" is <prefix>/unc/server/share/rest, and HKEY_LOCAL_MACHINE is stored in
// <prefix>/system.reg. Only the platform layer knows this; everything above it speaks Windows paths.
#pragma once

#include <memory>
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
// folder synced; leftovers of writers that died are removed first. 0, or the errno value of the
// step that failed (nothing is left behind then).
int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes);

// The folder of the running executable as a Windows path ending in "\": "X:\...\" when the
// executable lies under <prefix>/drive_x/ (or under the folder that drive_x links to), otherwise "C:\Program Files\Classement\" (the place a
// Windows installation would have it; that folder may not exist and the caller may create it).
std::string ProgramFolder(const std::string& prefix);

}  // namespace classement
