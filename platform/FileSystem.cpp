/*
 * Fallback whole-file operations for back ends that supply only the path lookups and folder
 * creation. Each resolves the Windows path to a native one, then hands the work to the native-path
 * functions. The two readers drop the system's error code, so a missing file and an unreadable one
 * both come back as nullopt.
 */
#include "platform/FileSystem.h"

#include "platform/Platform.h"
#include "platform/WindowsPath.h"

namespace classement {

std::optional<std::string> FileSystem::ReadWholeFile(const std::string& path) {
  const std::optional<std::string> native = NativePathOfFile(path);
  if (!native) return std::nullopt;
  int error = 0;
  return ReadFileAt(*native, error);
}

std::optional<FileFacts> FileSystem::FactsOfFile(const std::string& path) {
  const std::optional<std::string> native = NativePathOfFile(path);
  if (!native) return std::nullopt;
  int error = 0;
  return FileFactsAt(*native, error);
}

Status FileSystem::ReplaceWholeFile(const std::string& path, const std::string& bytes) {
  const std::string context = "enregistrement de " + path;
  // A file that is found is replaced under its resolved native path; otherwise the path is built
  // from the folder and the name.
  std::optional<std::string> native = NativePathOfFile(path);
  if (!native) {
    const std::string folder = ExtractFilePath(path);
    const std::string name = ExtractFileName(path);
    if (name.empty()) return Status::Failure(ErrorCode::kInvalidName, context, "nom de fichier vide");
    if (!folder.empty()) {
      if (Status made = ForceFolders(folder); !made.ok()) return made;
    }
    // Resolved only after ForceFolders, since the lookup finds existing folders only; a bare name
    // goes to the working folder.
    const std::optional<std::string> native_folder = NativePathOfFolder(folder.empty() ? "." : folder);
    if (!native_folder) return Status::Failure(ErrorCode::kNotFound, context, "dossier introuvable");
    // The separator follows the folder's own style and is not doubled: "/" with "a.cfg" gives
    // "/a.cfg", "/base" gives "/base/a.cfg".
    const char separator = native_folder->find('/') != std::string::npos ? '/' : '\\';
    native = *native_folder + (native_folder->ends_with(separator) ? "" : std::string(1, separator)) + name;
  }
  if (const int error = ReplaceFileAtomically(*native, bytes); error != 0) {
    return Status::Failure(ErrorCode::kOther, context, DescribeSystemError(error));
  }
  return Status::Ok();
}

}  // namespace classement
