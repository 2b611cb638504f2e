// Where the emulated Windows machine lives, and the program's own folder in it.
#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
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

std::string ProgramFolder(const std::string& prefix) {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return kDefaultProgramFolder;
  const std::string executable(buffer.data(), static_cast<std::size_t>(length));
  const std::string folder = executable.substr(0, executable.find_last_of('/'));
  // /proc/self/exe is resolved, so each drive folder is resolved too before comparing: a drive may
  // be a symbolic link to a disk mounted elsewhere. The deepest drive holding the folder wins.
  std::string best_root;
  char best_letter = 0;
  if (DIR* dir = opendir(prefix.c_str()); dir != nullptr) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name.size() != 7 || !name.starts_with("drive_") || name[6] < 'a' || name[6] > 'z') continue;
      char* resolved = realpath((prefix + "/" + std::string(name)).c_str(), nullptr);
      if (resolved == nullptr) continue;
      std::string root(resolved);
      std::free(resolved);
      const bool inside = folder == root || (folder.starts_with(root) && folder[root.size()] == '/') || root == "/";
      if (inside && root.size() > best_root.size()) {
        best_root = root;
        best_letter = name[6];
      }
    }
    closedir(dir);
  }
  if (best_letter == 0) return kDefaultProgramFolder;
  std::string windows(1, static_cast<char>(best_letter - 'a' + 'A'));
  windows += ":\\";
  const std::string rest = best_root == "/" ? folder.substr(1) : folder.substr(std::min(folder.size(), best_root.size() + 1));
  for (const char c : rest) windows += (c == '/') ? '\\' : c;
  if (windows.back() != '\\') windows += '\\';
  return windows;
}

}  // namespace classement
