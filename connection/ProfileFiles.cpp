/*
 * Checks for and deletes files solely through the FileSystem passed in, keeping no state between
 * calls.
 */
#include "connection/ProfileFiles.h"

#include <exception>

namespace classement {

bool HasParadoxTables(FileSystem& files, const std::string& folder) {
  static constexpr const char* kTableFiles[] = {"metatable.db", "metafield.db", "tablelink.db",
                                                "patients.db", "medecins.db"};
  for (const char* name : kTableFiles) {
    // Joined without a separator: a folder "C:\Base" lacking its final backslash would look for
    // "C:\Basemetatable.db".
    if (!files.FileExists(folder + name)) return false;
  }
  return true;
}

void DeleteFileIfExists(FileSystem& files, const std::string& path) {
  try {
    if (files.FileExists(path)) static_cast<void>(files.DeleteFile(path));
  } catch (const std::exception&) {
    // Absorbed on purpose: see the header.
  }
}

}  // namespace classement
