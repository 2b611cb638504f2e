// The engine's configuration file on disk: a ConfigDocument at a Windows path.
//
// The path is translated only through the FileSystem, so the file lives in the prefix like every
// other Windows file and its name matches without regard to case. Every save is atomic: the text
// goes to a temporary file in the same folder, reaches the disk (fsync), then is renamed over the
// old file, so a crash leaves either the old or the new configuration, never half of one.
#pragma once

#include <string>

#include "engine/config/ConfigDocument.h"
#include "platform/FileSystem.h"

namespace classement::db {

class ConfigFile {
 public:
  ConfigFile(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  bool Exists() { return files_.FileExists(path_); }

  // Throws EDatabaseError naming the file when it is missing, unreadable or malformed.
  ConfigDocument Load();

  // Creates the missing folders, then replaces the file atomically. Throws EDatabaseError naming
  // the file and the system's reason when it cannot be written; the old file is then unchanged.
  void Save(const ConfigDocument& document);

 private:
  FileSystem& files_;
  std::string path_;
};

// Writes `text` to `native_path` atomically (a locked temporary file, fsync, rename, fsync of the
// folder; leftovers of a writer that died are removed).
// Throws EDatabaseError naming `shown_path` on failure.
void WriteFileAtomically(const std::string& native_path, const std::string& text, const std::string& shown_path);

}  // namespace classement::db
