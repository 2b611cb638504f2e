#include "platform/linux/NativeErrors.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/ErrorTexts.h"

namespace classement::platform_linux {
namespace {

struct Mapping {
  ErrorCode code;
  const char* text;  // nullptr: the system's own text
};

Mapping MapErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {ErrorCode::kNotFound, error_texts::kNotFound};
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
      return {ErrorCode::kAccessDenied, error_texts::kAccessDenied};
    case ENOSPC:
    case EDQUOT:
      return {ErrorCode::kDiskFull, error_texts::kDiskFull};
    case EFBIG:
      return {ErrorCode::kDiskFull, error_texts::kFileTooBig};
    case EEXIST:
    case ENOTEMPTY:
      return {ErrorCode::kAlreadyExists, error_texts::kAlreadyExists};
    case ENAMETOOLONG:
    case EILSEQ:
      return {ErrorCode::kInvalidName, error_texts::kInvalidName};
    case EROFS:
      return {ErrorCode::kReadOnly, error_texts::kReadOnlyDisk};
    case EIO:
      return {ErrorCode::kIoError, error_texts::kIoError};
    default:
      return {ErrorCode::kOther, nullptr};
  }
}

std::string SystemText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which may or may not live in `buffer`.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : "Erreur système " + std::to_string(error);
}

}  // namespace

std::string DescribeErrno(int error) {
  const Mapping mapping = MapErrno(error);
  return mapping.text != nullptr ? std::string(mapping.text) : SystemText(error);
}

Status StatusFromErrno(int error, std::string context) {
  return Status::Failure(MapErrno(error).code, std::move(context), DescribeErrno(error));
}

}  // namespace classement::platform_linux
