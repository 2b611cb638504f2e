// Where the emulated Windows machine lives, and the program's own folder in it.
#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"

namespace classement {
namespace {
constexpr char kDefaultProgramFolder[] = "C:\\Program Files\\Classement\\";
}  // namespace

std::string DefaultPrefix() {
  // An empty variable counts as unset. Trailing slashes go, but a lone "/" stays: "/data/p//"
  // gives "/data/p".
  if (const char* chosen = std::getenv("CLASSEMENT_PREFIX"); chosen != nullptr && *chosen != '\0') {
    std::string prefix(chosen);
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    return prefix;
  }
  std::string home;
  if (const char* env_home = std::getenv("HOME"); env_home != nullptr && *env_home != '\0') {
    home = env_home;
  } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    home = entry->pw_dir;
  } else {
    home = "/tmp";
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.local/share/classement";
}

std::unique_ptr<FileSystem> NewFileSystem(const std::string& prefix) {
  return std::make_unique<platform_linux::LinuxFileSystem>(prefix);
}

namespace platform_linux {

std::optional<std::string> WindowsPathInPrefix(const std::string& prefix, const std::string& native) {
  // realpath allocates its answer, which must be freed, and fails when the path does not exist, so
  // only an existing path gets a Windows name.
  char* resolved_native = realpath(native.c_str(), nullptr);
  if (resolved_native == nullptr) return std::nullopt;
  const std::string path(resolved_native);
  std::free(resolved_native);
  // Resolved paths on both sides: a drive may be a symbolic link to a disk mounted elsewhere. The
  // deepest drive holding the path wins.
  std::string best_root;
  char best_letter = 0;
  if (DIR* dir = opendir(prefix.c_str()); dir != nullptr) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      // Seven characters with a lower-case letter last: "drive_d" counts, "drive_D" and "drive_dd"
      // are passed over.
      if (name.size() != 7 || !name.starts_with("drive_") || name[6] < 'a' || name[6] > 'z') continue;
      char* resolved = realpath((prefix + "/" + std::string(name)).c_str(), nullptr);
      if (resolved == nullptr) continue;
      std::string root(resolved);
      std::free(resolved);
      // The slash test keeps "/mnt/disk10" out of a drive rooted at "/mnt/disk1". The root "/"
      // needs its own case, as no second slash follows it.
      const bool inside = path == root || root == "/" ||
                          (path.starts_with(root) && path[root.size()] == '/');
      if (inside && root.size() > best_root.size()) {
        best_root = root;
        best_letter = name[6];
      }
    }
    closedir(dir);
  }
  std::string windows;
  std::string rest;
  if (best_letter != 0) {
    windows = std::string(1, static_cast<char>(best_letter - 'a' + 'A')) + ":\\";
    // With root "/mnt/d", the path "/mnt/d/Jeux/a.txt" leaves "Jeux/a.txt". When the path is the
    // root itself, size + 1 lies past the end and substr would throw; min makes the rest empty
    // instead.
    rest = best_root == "/" ? path.substr(1) : path.substr(std::min(path.size(), best_root.size() + 1));
  } else {
    // Tried when no drive holds the path: "srv/share/x" under the unc folder becomes
    // "\\srv\share\x".
    char* unc = realpath((prefix + "/unc").c_str(), nullptr);
    if (unc == nullptr) return std::nullopt;
    const std::string unc_root(unc);
    std::free(unc);
    if (!path.starts_with(unc_root + "/")) return std::nullopt;
    windows = "\\\\";
    rest = path.substr(unc_root.size() + 1);
  }
  for (const char c : rest) windows += (c == '/') ? '\\' : c;
  return windows;
}

}  // namespace platform_linux

std::string ProgramFolder(const std::string& prefix) {
  std::vector<char> buffer(4096);
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return kDefaultProgramFolder;
  const std::string executable(buffer.data(), static_cast<std::size_t>(length));
  const auto folder = platform_linux::WindowsPathInPrefix(
      prefix, executable.substr(0, executable.find_last_of('/')));
  if (!folder) return kDefaultProgramFolder;
  // A drive's root already ends in a separator ("D:\"); other folders get one, so that a file name
  // can be appended directly.
  return folder->back() == '\\' ? *folder : *folder + "\\";
}

}  // namespace classement
