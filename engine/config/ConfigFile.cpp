#include "engine/config/ConfigFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Errors.h"
#include "platform/WindowsPath.h"

namespace classement::db {
namespace {

std::string SystemReason() { return std::strerror(errno); }

[[noreturn]] void SaveFailed(const std::string& shown_path, const std::string& reason) {
  throw EDatabaseError("Impossible d'enregistrer la configuration du moteur " + shown_path + " : " + reason);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::string& native_path, const std::string& text, const std::string& shown_path) {
  const std::size_t slash = native_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native_path.substr(0, slash == 0 ? 1 : slash);
  std::string temp = native_path + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) SaveFailed(shown_path, SystemReason());
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    const std::string reason = SystemReason();
    ::close(fd);
    ::unlink(temp.c_str());
    SaveFailed(shown_path, reason);
  }
  if (::close(fd) != 0 || ::rename(temp.c_str(), native_path.c_str()) != 0) {
    const std::string reason = SystemReason();
    ::unlink(temp.c_str());
    SaveFailed(shown_path, reason);
  }
  // The rename itself must reach the disk too, or a crash could bring back the old file.
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
}

ConfigDocument ConfigFile::Load() {
  const std::optional<std::string> native = files_.NativePathOfFile(path_);
  if (!native) throw EDatabaseError("Fichier de configuration du moteur introuvable : " + path_);
  std::ifstream in(*native, std::ios::binary);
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
    native = *native_folder + (native_folder->ends_with('/') ? "" : "/") + name;
  }
  WriteFileAtomically(*native, document.Serialize(), path_);
}

}  // namespace classement::db
