// The Windows machine itself: the program's folders, whole files read and replaced, system errors
// described. There is no prefix on Windows: the drives and the registry are the real ones, and the
// "prefix" the callers hand over is only the folder of the utility's own data.
#include "platform/windows/Win32.h"

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/windows/SystemErrors.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsFileSystem.h"

namespace classement {
namespace {

// ProgramFolder returns this when the path of the running executable cannot be had. It ends in a
// backslash, as the folder cut from a real path does.
constexpr char kDefaultProgramFolder[] = "C:\\Program Files\\Classement\\";

// Gives "" for a missing or empty variable. GetEnvironmentVariableW returns the length without the
// final null when the value fits, and the size needed with the null when it does not: a value of
// 300 characters gives 301 first, then 300 once the buffer holds 301.
std::string Environment(const wchar_t* name) {
  std::wstring value(256, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  }
  // A length that still reaches the buffer's size means the variable grew between the two calls;
  // it then counts as missing rather than being cut short.
  if (length == 0 || length >= value.size()) return "";
  value.resize(length);
  return platform_windows::Narrow(value);
}

std::string WithoutLongForm(std::string path) {
  // The UNC form is tested first because it also starts with the shorter prefix:
  // "\\?\UNC\srv\share" must give "\\srv\share", not "UNC\srv\share".
  if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + path.substr(8);
  if (path.starts_with("\\\\?\\")) return path.substr(4);
  return path;
}

}  // namespace

std::string DefaultPrefix() {
  // The trimming stops at three characters so that "D:\" keeps the backslash that makes it a root,
  // while "D:\data\" becomes "D:\data".
  if (std::string chosen = Environment(L"CLASSEMENT_PREFIX"); !chosen.empty()) {
    while (chosen.size() > 3 && (chosen.back() == '\\' || chosen.back() == '/')) chosen.pop_back();
    return chosen;
  }
  std::string data = Environment(L"ProgramData");
  if (data.empty()) data = "C:\\ProgramData";
  while (!data.empty() && data.back() == '\\') data.pop_back();
  return data + "\\Classement";
}

std::unique_ptr<FileSystem> NewFileSystem(const std::string& /*prefix*/) {
  return std::make_unique<platform_windows::WindowsFileSystem>();
}

std::string ProgramFolder(const std::string& /*prefix*/) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return kDefaultProgramFolder;
    // A path that does not fit returns the buffer's size, so only a smaller length means a whole
    // path. The buffer doubles from 260 characters; if 33280 are still too few, the default folder
    // is used.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() > 32768) return kDefaultProgramFolder;
    buffer.resize(buffer.size() * 2);
  }
  const std::string executable = WithoutLongForm(platform_windows::Narrow(buffer));
  const auto cut = executable.find_last_of('\\');
  if (cut == std::string::npos) return kDefaultProgramFolder;
  return executable.substr(0, cut + 1);
}

// On failure the result is nullopt and `error` holds the Win32 code; on success `error` is 0. An
// empty file gives an empty string, not nullopt. Full sharing lets other programs write, rename or
// delete the file meanwhile.
std::optional<std::string> ReadFileAt(const std::string& native_path, int& error) {
  HANDLE file = CreateFileW(platform_windows::LongPath(native_path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      // Taken before CloseHandle, which may change the last error.
      error = static_cast<int>(GetLastError());
      CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer.data(), got);
  }
  CloseHandle(file);
  error = 0;
  return bytes;
}

bool IsMissingFileError(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::string DescribeSystemError(int error) {
  return platform_windows::DescribeWin32Error(static_cast<unsigned long>(error));
}

// Returns 0 or a Win32 error code. The bytes go to a temporary file in the target's own folder,
// which takes the final name by a rename at the end: until then the old file stays whole, and the
// rename does not have to cross volumes.
int ReplaceFileAtomically(const std::string& native_path, const std::string& bytes) {
  using platform_windows::LongPath;
  std::string path = native_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  const auto cut = path.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  // Leftovers of writers that died: they held their file without sharing, so only theirs goes.
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(LongPath(folder + "\\" + platform_windows::kTemporaryPrefix + "*" +
                                        platform_windows::kTemporarySuffix).c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      DeleteFileW(LongPath(folder + "\\" + platform_windows::Narrow(data.cFileName)).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  // CREATE_NEW refuses a name that exists, and the next attempt shifts the number by 7919 to try
  // another. Any other error ends the search at once.
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + "\\" + platform_windows::kTemporaryPrefix +
                std::to_string((GetTickCount64() + attempt * 7919u + GetCurrentProcessId()) % 1000000) +
                platform_windows::kTemporarySuffix;
    file = CreateFileW(LongPath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return static_cast<int>(GetLastError());
  }
  if (file == INVALID_HANDLE_VALUE) return ERROR_FILE_EXISTS;
  const auto abandon = [&]() {
    // The error is saved before the cleanup can change it. The file is closed before it is
    // deleted, since it was opened without sharing.
    const DWORD failure = GetLastError();
    CloseHandle(file);
    DeleteFileW(LongPath(temporary).c_str());
    return static_cast<int>(failure == 0 ? ERROR_WRITE_FAULT : failure);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &put, nullptr)) return abandon();
    done += put;
  }
  // The bytes reach the disk before the rename, or a power cut could leave the final name on an
  // incomplete file.
  if (!FlushFileBuffers(file)) return abandon();
  CloseHandle(file);
  if (!MoveFileExW(LongPath(temporary).c_str(), LongPath(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    DeleteFileW(LongPath(temporary).c_str());
    return static_cast<int>(failure);
  }
  return 0;
}

}  // namespace classement
