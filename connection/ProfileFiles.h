// The two file checks of the connection set-up: whether a folder holds the product's Paradox
// tables, and the removal of a stale engine lock file.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace classement {

// True when `folder` (a Windows path ending in "\") holds all five of the product's Paradox table
// files, whatever their letter case. Only existence counts; the check stops at the first one
// missing. A folder that cannot be reached reads as holding none.
bool HasParadoxTables(FileSystem& files, const std::string& folder);

// Deletes the file at `path` when one exists. A missing file, a file that cannot be deleted (locked,
// read-only, access denied) and any error while deleting are passed over silently: a stale lock
// file that stays is the engine's business, not a reason to stop.
void DeleteFileIfExists(FileSystem& files, const std::string& path);

}  // namespace classement
