#include "engine/config/ConfigFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/paradox/NativePath.h"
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
  const std::optional<std::string> native = files_.NativePathOfFile(path_);
  if (!native) throw EDatabaseError("Fichier de configuration du moteur introuvable : " + path_);
  std::ifstream in(paradox::PathFromUtf8(*native), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw EDatabaseError("Fichier de configuration du moteur illisible : " + path_);
  return ConfigDocument::Parse(text.str(), path_);
}

void ConfigFile::Save(const ConfigDocument& document) {
  std::optional<std::string> native = files_.NativePathOfFile(path_);
  if (!native) {
    const std::string folder = ExtractFilePath(path_);
    const std::string name = ExtractFileName(path_);
    if (name.empty()) SaveFailed(path_, "nom de fichier vide");
    if (!folder.empty()) {
      const Status made = files_.ForceFolders(folder);
      if (!made.ok()) SaveFailed(path_, made.description());
    }
    const std::optional<std::string> native_folder = files_.NativePathOfFolder(folder.empty() ? "." : folder);
    if (!native_folder) SaveFailed(path_, "dossier introuvable");
    const char separator = native_folder->find('/') != std::string::npos ? '/' : '\\';
    native = *native_folder + (native_folder->ends_with(separator) ? "" : std::string(1, separator)) + name;
  }
  WriteFileAtomically(*native, document.Serialize(), path_);
}

}  // namespace classement::db
