/*
 * Turns Win32 error codes into a kind of failure and a text for the user. One table, MapError,
 * gives both, so the code and the description of a Status agree. Errors the table does not know
 * take the system's message, asked for in French first, then in the language the system chooses.
 * If there is no message at all, the text is built from the error number.
 */
#include "platform/windows/SystemErrors.h"

#include "platform/windows/Win32.h"

#include <utility>

#include "platform/ErrorTexts.h"
#include "platform/windows/WideText.h"

namespace classement::platform_windows {
namespace {

// Not in every version of the mingw-w64 headers.
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

struct Mapping {
  ErrorCode code;
  const char* text;  // nullptr: the system's own text
};

// A new case must be added here alone: DescribeWin32Error and CodeOfWin32Error both read this
// table.
Mapping MapError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return {ErrorCode::kNotFound, error_texts::kNotFound};
    case ERROR_ACCESS_DENIED:
      return {ErrorCode::kAccessDenied, error_texts::kAccessDenied};
    // A file held by another program shares the kind of a refused access but has its own text,
    // since the user can close that program.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return {ErrorCode::kAccessDenied, error_texts::kInUse};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return {ErrorCode::kDiskFull, error_texts::kDiskFull};
    case ERROR_FILE_TOO_LARGE:
      return {ErrorCode::kDiskFull, error_texts::kFileTooBig};
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      return {ErrorCode::kAlreadyExists, error_texts::kAlreadyExists};
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_UNICODE_TRANSLATION:
      return {ErrorCode::kInvalidName, error_texts::kInvalidName};
    case ERROR_WRITE_PROTECT:
      return {ErrorCode::kReadOnly, error_texts::kReadOnlyDisk};
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return {ErrorCode::kIoError, error_texts::kIoError};
    default:
      return {ErrorCode::kOther, nullptr};
  }
}

// The system's message for `error` in `language` (0: the system's choice); empty when it has none.
std::string SystemText(unsigned long error, DWORD language) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function allocates the text itself and writes its address through the
  // cast pointer, so the buffer must go back through LocalFree. IGNORE_INSERTS leaves marks such
  // as %1 as they are, because no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return Narrow(text);
}

}  // namespace

std::string DescribeWin32Error(unsigned long error) {
  const Mapping mapping = MapError(error);
  if (mapping.text != nullptr) return mapping.text;
  // A system without French messages gives an empty text here, which leads to the next choice.
  std::string text = SystemText(error, MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
  if (text.empty()) text = SystemText(error, 0);
  if (text.empty()) text = "Erreur système " + std::to_string(error) + ".";
  return text;
}

ErrorCode CodeOfWin32Error(unsigned long error) { return MapError(error).code; }

Status StatusFromWin32(unsigned long error, std::string context) {
  return Status::Failure(MapError(error).code, std::move(context), DescribeWin32Error(error));
}

}  // namespace classement::platform_windows
