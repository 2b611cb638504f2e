/*
 * Creates files that are only appended to, makes the folders that hold them and reads a file's
 * size and last write time through Win32. Failures travel as Win32 error codes, returned or put in
 * `error`, with 0 for success. Folders have to exist before CreateAppendFileAt is called, since it
 * makes none. The object it returns owns the open handle; Append passes bytes to the system, and a
 * following Sync asks for them to be flushed to the disk.
 */
#include "platform/AppendFile.h"

#include "platform/windows/Win32.h"

#include <string>

#include "platform/windows/WideText.h"

namespace classement {
namespace {

std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class WindowsAppendFile final : public AppendFile {
 public:
  explicit WindowsAppendFile(HANDLE file) : file_(file) {}
  ~WindowsAppendFile() override { CloseHandle(file_); }
  // A copy would close the same handle a second time.
  WindowsAppendFile(const WindowsAppendFile&) = delete;
  WindowsAppendFile& operator=(const WindowsAppendFile&) = delete;

  // When a later round fails, the bytes of earlier rounds stay in the file; the result does not
  // tell how many were written.
  int Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      // WriteFile counts in a DWORD, so larger input goes in rounds of at most 1 GiB: 2.5 GiB
      // takes at least three.
      const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr)) return static_cast<int>(GetLastError());
      // A success that wrote nothing would otherwise repeat this loop for ever.
      if (written == 0) return ERROR_WRITE_FAULT;
      bytes.remove_prefix(written);
    }
    return 0;
  }

  // On NTFS flushing the file's buffers also writes its entry in the folder.
  int Sync() override { return FlushFileBuffers(file_) ? 0 : static_cast<int>(GetLastError()); }

 private:
  HANDLE file_;
};

}  // namespace

// CREATE_NEW makes the call fail on an existing file, which is left untouched;
// IsAlreadyExistsError recognises that case. `error` is set on both outcomes.
std::unique_ptr<AppendFile> CreateAppendFileAt(const std::string& native_path, int& error) {
  // Readers may open the file while it grows; no one may delete or rename it meanwhile.
  HANDLE file = CreateFileW(platform_windows::LongPath(WithBackslashes(native_path)).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return nullptr;
  }
  error = 0;
  return std::make_unique<WindowsAppendFile>(file);
}

bool IsAlreadyExistsError(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

int MakeFoldersAt(const std::string& native_path) {
  const std::string path = WithBackslashes(native_path);
  // Each level from the first after the drive or the share.
  std::size_t from = 0;
  // The server and the share cannot be made as folders: for "\\srv\share\a\b" the first level
  // tried is "\\srv\share\a".
  if (path.starts_with("\\\\")) {
    const std::size_t server_end = path.find('\\', 2);
    from = server_end == std::string::npos ? path.size() : path.find('\\', server_end + 1);
    if (from == std::string::npos) from = path.size();
  } else if (path.size() >= 2 && path[1] == ':') {
    from = 2;
  }
  while (from < path.size()) {
    std::size_t cut = path.find('\\', from + 1);
    if (cut == std::string::npos) cut = path.size();
    const std::string level = path.substr(0, cut);
    from = cut;
    // A doubled or final "\" yields a level such as "C:\a\", already handled as "C:\a".
    if (level.empty() || level.ends_with('\\')) continue;
    if (!CreateDirectoryW(platform_windows::LongPath(level).c_str(), nullptr)) {
      const DWORD failed = GetLastError();
      // An existing level is fine, but a plain file of that name gives the same error, which is
      // why the whole path's attributes are checked after the loop.
      if (failed != ERROR_ALREADY_EXISTS) return static_cast<int>(failed);
    }
  }
  const DWORD attributes = GetFileAttributesW(platform_windows::LongPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(GetLastError());
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
}

std::string NativeChild(const std::string& folder, const std::string& name) {
  // "C:" is not treated as ending in a separator: it gives "C:\name", as "C:name" would mean the
  // drive's current folder.
  if (folder.empty() || folder.ends_with('\\') || folder.ends_with('/')) return folder + name;
  return folder + "\\" + name;
}

}  // namespace classement

#include "platform/FileFacts.h"

namespace classement {

std::optional<FileFacts> FileFactsAt(const std::string& native_path, int& error) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(platform_windows::LongPath(WithBackslashes(native_path)).c_str(), GetFileExInfoStandard,
                            &data)) {
    error = static_cast<int>(GetLastError());
    return std::nullopt;
  }
  error = 0;
  const auto size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  const auto ticks = (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
  // Ticks of 100 ns become nanoseconds since 1970. The subtraction comes first because ticks
  // counted from 1601, multiplied by 100, overflow 64 bits for present-day dates.
  return FileFacts{size, (ticks - kTicksFrom1601To1970) * 100};
}

}  // namespace classement
