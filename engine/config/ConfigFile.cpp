/*
 * Loads and saves the engine configuration through the FileSystem, turning each failure into an
 * EDatabaseError that names the file. WriteFileAtomically does the same for a native path,
 * reporting the separate shown path instead.
 */
#include "engine/config/ConfigFile.h"

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

[[noreturn]] void SaveFailed(const std::string& shown_path, const std::string& reason) {
  throw EDatabaseError("Impossible d'enregistrer la configuration du moteur " + shown_path + " : " + reason);
}

}  // namespace

void WriteFileAtomically(const std::string& native_path, const std::string& text, const std::string& shown_path) {
  if (const int error = ReplaceFileAtomically(native_path, text); error != 0) {
    SaveFailed(shown_path, DescribeSystemError(error));
  }
}

ConfigDocument ConfigFile::Load() {
  // Tested before reading so that a missing file and an unreadable one give different messages.
  if (!files_.FileExists(path_)) throw EDatabaseError("Fichier de configuration du moteur introuvable : " + path_);
  const std::optional<std::string> text = files_.ReadWholeFile(path_);
  if (!text) throw EDatabaseError("Fichier de configuration du moteur illisible : " + path_);
  return ConfigDocument::Parse(*text, path_);
}

void ConfigFile::Save(const ConfigDocument& document) {
  // Serialize runs first: a document it refuses throws before the old file is touched.
  if (const Status saved = files_.ReplaceWholeFile(path_, document.Serialize()); !saved.ok()) {
    SaveFailed(path_, saved.description());
  }
}

}  // namespace classement::db
