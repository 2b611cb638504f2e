/*
 * Lays out a uniquely named temporary folder for one test and deletes it with the object. The
 * constructor derives the other paths from that folder: on Windows the prefix and the native root
 * are the same place, elsewhere the native root is drive_c inside the prefix. The helpers reach
 * the files directly through the native root, while the back ends are built on the prefix, so a
 * test can prepare or check by one route what it does by the other.
 */
#include "tests/support/ScratchMachine.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/Platform.h"

#ifdef _WIN32
#include "platform/windows/Win32.h"
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace classement::testing {
namespace {

namespace fs = std::filesystem;

// The char8_t string tells the path that the bytes are UTF-8; on Windows a plain char string would
// be read in the system's code page.
fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The counter separates names made within one process, and being atomic it does so across threads
// too. The constructor calls this twice, so the folder and the key end in different numbers, such
// as 0 and 1.
std::string UniqueName() {
  static std::atomic<int> counter{0};
  // Drawn once a process: a process id alone may come back under Wine, and so may the time.
  static const unsigned long long draw = std::random_device{}();
#ifdef _WIN32
  const unsigned long long stamp = GetTickCount64();
  return "classement-scratch-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(stamp) + "-" +
         std::to_string(draw % 1000000) + "-" + std::to_string(counter++);
#else
  return "classement-scratch-" + std::to_string(getpid()) + "-" + std::to_string(draw % 1000000) + "-" +
         std::to_string(counter++);
#endif
}

}  // namespace

ScratchMachine::ScratchMachine() {
  const fs::path folder = fs::temp_directory_path() / FromUtf8(UniqueName());
  fs::create_directories(folder);
  native_root_ = ToUtf8(folder);
  // Only the name is chosen here; the key itself is not created.
  key_root_ = "SOFTWARE\\Classement-tests\\" + UniqueName();
#ifdef _WIN32
  prefix_ = native_root_;
  root_ = native_root_;
  for (char& c : root_) {
    if (c == '/') c = '\\';
  }
  if (!root_.ends_with('\\')) root_ += "\\";
#else
  prefix_ = native_root_;
  fs::create_directories(folder / "drive_c");
  native_root_ = ToUtf8(folder / "drive_c");
  root_ = "C:\\";
#endif
  // Set last, because the branch above may have changed native_root_.
  native_path_ = FromUtf8(native_root_);
}

fs::path ScratchMachine::Native(const std::string& relative) const { return FromUtf8(native_root_ + "/" + relative); }

ScratchMachine::~ScratchMachine() {
  // Passed to the filesystem calls so that a failed clean-up reports here instead of throwing out
  // of the destructor.
  std::error_code ignored;
#ifdef _WIN32
  // Read-only files cannot be deleted on Windows: their attribute goes first.
  for (fs::recursive_directory_iterator it(FromUtf8(native_root_), ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  // Widening char by char is enough because the key's name holds only ASCII characters.
  const std::wstring key(key_root_.begin(), key_root_.end());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
  fs::remove_all(FromUtf8(native_root_), ignored);
#else
  // Removes the prefix, not just drive_c, so that the registry file beside it goes too.
  fs::remove_all(FromUtf8(prefix_), ignored);
#endif
}

std::unique_ptr<FileSystem> ScratchMachine::Files() const { return NewFileSystem(prefix_); }
std::unique_ptr<SettingsFiles> ScratchMachine::Settings() const { return NewSettingsFiles(prefix_); }
// The qualifier is needed: inside the class the plain name finds this member, which takes no
// argument.
std::unique_ptr<Registry> ScratchMachine::NewRegistry() const { return classement::NewRegistry(prefix_); }

void ScratchMachine::Write(const std::string& relative, const std::string& content) const {
  const fs::path path = FromUtf8(native_root_ + "/" + relative);
  fs::create_directories(path.parent_path());
  // Binary mode keeps line ends exactly as the test gave them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Catches a failed open as well, since writing to an unopened stream sets its failure state.
  if (!out) throw std::runtime_error("cannot write " + relative);
}

void ScratchMachine::MakeFolder(const std::string& relative) const {
  fs::create_directories(FromUtf8(native_root_ + "/" + relative));
}

std::string ScratchMachine::Read(const std::string& relative) const {
  // A file that cannot be opened reads as an empty string; Exists() tells the two cases apart.
  std::ifstream in(FromUtf8(native_root_ + "/" + relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScratchMachine::Exists(const std::string& relative) const {
  std::error_code ignored;
  // Looks at the link itself, so a symbolic link whose target is gone still counts as existing.
  return fs::exists(fs::symlink_status(FromUtf8(native_root_ + "/" + relative), ignored));
}

// Sorted because the directory iterator promises no order. A missing folder throws.
std::vector<std::string> ScratchMachine::Names(const std::string& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FromUtf8(native_root_ + "/" + relative))) {
    names.push_back(ToUtf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ScratchMachine::MakeReadOnly(const std::string& relative) const {
  fs::permissions(FromUtf8(native_root_ + "/" + relative),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
}

void ScratchMachine::WriteNumberValue(const std::string& key, const std::string& name) const {
#ifdef _WIN32
  const std::string path = key_root_ + "\\" + key;
  const std::wstring wide_key(path.begin(), path.end());
  const std::wstring wide_name(name.begin(), name.end());
  const DWORD value = 1;
  HKEY handle = nullptr;
  // Opens the key or creates it along with its missing parents, in the 32-bit view of the registry
  // whether the test is a 32-bit or a 64-bit program.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create the key " + path);
  }
  RegSetValueExW(handle, wide_name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(handle);
#else
  // Writes the whole registry file anew, so a second call leaves only its own value there and
  // anything stored earlier is lost.
  std::ofstream(FromUtf8(prefix_ + "/system.reg"), std::ios::binary | std::ios::trunc)
      << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" << key_root_ << "\\" << key << "]\r\n\""
      << name << "\"=dword:00000001\r\n";
#endif
}

bool ScratchMachine::CanMakeCaseTwins() const {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

}  // namespace classement::testing
