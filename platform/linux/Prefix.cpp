// Where the emulated Windows machine lives, and the program's own folder in it.
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/LinuxFileSystem.h"

namespace classement {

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
  if (length > 0) {
    const std::string executable(buffer.data(), static_cast<std::size_t>(length));
    const std::string folder = executable.substr(0, executable.find_last_of('/'));
    // /proc/self/exe is resolved; so must the prefix be to compare them.
    std::string root = prefix;
    if (char* resolved = realpath(prefix.c_str(), nullptr); resolved != nullptr) {
      root = resolved;
      std::free(resolved);
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string drives = root + "/drive_";
    // <prefix>/drive_x[/rest]: the folder as seen from Windows.
    if (folder.size() > drives.size() && folder.starts_with(drives)) {
      const char letter = folder[drives.size()];
      const std::string rest = folder.substr(drives.size() + 1);
      if (letter >= 'a' && letter <= 'z' && (rest.empty() || rest.front() == '/')) {
        std::string windows(1, static_cast<char>(letter - 'a' + 'A'));
        windows += ":";
        for (const char c : rest) windows += (c == '/') ? '\\' : c;
        return windows + "\\";
      }
    }
  }
  return "C:\\Program Files\\Classement\\";
}

}  // namespace classement
