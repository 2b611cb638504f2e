// The run lock's calls on Windows: CreateFileW with CREATE_NEW, FlushFileBuffers, MoveFileExW
// without replacing, OpenProcess for a process's life. The lock file stays open for the run's life
// without delete sharing, so that no other process (on this machine or on another one through the
// share) can rename or delete it while its run lives.
#include "platform/windows/Win32.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/RunLock.h"
#include "platform/windows/SystemErrors.h"
#include "platform/windows/WideText.h"

namespace classement {
namespace {

using platform_windows::LongPath;
using platform_windows::StatusFromWin32;

// Equal to 11,644,473,600 seconds of 10,000,000 ticks each. It comes off before a FILETIME is
// divided into Unix seconds and goes back on after the multiplication the other way.
constexpr std::int64_t kFileTimeOf1970 = 116444736000000000LL;  // 100 ns units since 1601

// held_ ties CreateLockFile to ReleaseLockFile. A handle kept there was opened without delete
// sharing, so even this process can neither rename nor delete the file until that handle is
// closed.
class WindowsRunLockPlatform final : public RunLockPlatform {
 public:
  // Closes the handles only: a lock file never released stays on disk, from then on open to
  // renaming and deletion.
  ~WindowsRunLockPlatform() override {
    for (auto& [path, handle] : held_) CloseHandle(handle);
  }

  std::string HostName() override {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Goes in counting the final zero and comes back without it, so the view below covers the name
    // alone.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size) || size == 0) return "?";
    return platform_windows::Narrow(std::wstring_view(name, size));
  }

  std::int64_t ProcessId() override { return static_cast<std::int64_t>(GetCurrentProcessId()); }

  bool ProcessAlive(std::int64_t pid) override {
    // A Windows process id is a DWORD. Without the upper bound the cast would wrap: 4294967300
    // would become 4 and ask about another process.
    if (pid <= 0 || pid > 0xFFFFFFFFLL) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Access denied means that the process exists but may not be opened, so it counts as alive;
    // any other error counts as not running.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process object outlives its process as long as someone holds a handle to it, so a
    // successful open proves nothing and the exit code decides.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
  }

  std::int64_t Now() override {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Seconds(now);
  }

  LocalTime ToLocalTime(std::int64_t seconds) override {
    const ULONGLONG ticks = static_cast<ULONGLONG>(seconds * 10000000LL + kFileTimeOf1970);
    FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
      // A time the system cannot convert gives a default LocalTime, with no error reported.
      return {};
    }
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
  }

  std::string PathIn(const std::string& folder, const std::string& name) override {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
  }

  Status CreateLockFile(const std::string& path, const std::string& content) override {
    const std::string context = "création de " + path;
    // CREATE_NEW tests and creates in one step: of several processes trying the same path, one
    // succeeds and the others get the error as a Status.
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return StatusFromWin32(GetLastError(), context);
    DWORD error = 0;
    std::size_t done = 0;
    while (error == 0 && done < content.size()) {
      DWORD written = 0;
      // Pieces of at most 1 MiB keep the cast to DWORD exact whatever the content's size.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
      if (!WriteFile(file, content.data() + done, chunk, &written, nullptr)) error = GetLastError();
      done += written;
    }
    // Flushed before Ok is returned, so that a lock reported as taken has its content on disk.
    if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
    if (error != 0) {
      // Closed first, since the handle shares no deletion and DeleteFileW would fail while it is
      // open.
      CloseHandle(file);
      DeleteFileW(LongPath(path).c_str());  // ours, created a moment ago and never complete
      return StatusFromWin32(error, context);
    }
    held_[path] = file;
    return Status::Ok();
  }

  Status ReadLockFile(const std::string& path, std::string& content, std::int64_t& modified) override {
    const std::string context = "lecture de " + path;
    // Write sharing is needed to read a lock that is still held: its creator's handle has write
    // access, and an open that did not allow for it would be refused.
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return StatusFromWin32(GetLastError(), context);
    FILETIME written{};
    if (!GetFileTime(file, nullptr, nullptr, &written)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return StatusFromWin32(error, context);
    }
    modified = Seconds(written);
    content.clear();
    constexpr std::size_t kLimit = 64 * 1024;
    char buffer[4096];
    // Tested before each read, so 16 full reads of 4096 bytes end the loop; a longer file comes
    // back cut, with Ok.
    while (content.size() < kLimit) {
      DWORD got = 0;
      if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return StatusFromWin32(error, context);
      }
      if (got == 0) break;
      content.append(buffer, got);
    }
    CloseHandle(file);
    return Status::Ok();
  }

  Status RenameLockFile(const std::string& from, const std::string& to) override {
    // With no replace flag, an existing `to` makes the call fail and both files stay as they are.
    if (MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return Status::Ok();
    }
    return StatusFromWin32(GetLastError(), "renommage de " + from);
  }

  Status ReleaseLockFile(const std::string& path, const std::string& expected) override {
    // Our own handle must go before the deletion below can work. The path must be spelled as it
    // was for CreateLockFile, since held_ compares the text.
    if (auto held = held_.find(path); held != held_.end()) {
      CloseHandle(held->second);
      held_.erase(held);
    }
    std::string content;
    std::int64_t modified = 0;
    const Status read = ReadLockFile(path, content, modified);
    if (read.code() == ErrorCode::kNotFound) return Status::Ok();
    if (!read.ok()) return read;
    // Once the handle is closed another process may have put its own lock here, so only a file
    // with exactly the expected content is deleted.
    if (content != expected) {
      return Status::Failure(ErrorCode::kAlreadyExists, "suppression de " + path,
                             "le fichier n'est plus celui de ce traitement");
    }
    if (!DeleteFileW(LongPath(path).c_str())) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return StatusFromWin32(error, "suppression de " + path);
    }
    return Status::Ok();
  }

 private:
  static std::int64_t Seconds(const FILETIME& time) {
    // The high half is widened before the shift; as a 32-bit value it would lose its bits.
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kFileTimeOf1970) / 10000000LL;
  }

  std::map<std::string, HANDLE> held_;  // the lock files this process created and keeps open
};

}  // namespace

std::unique_ptr<RunLockPlatform> NewRunLockPlatform() { return std::make_unique<WindowsRunLockPlatform>(); }

}  // namespace classement
