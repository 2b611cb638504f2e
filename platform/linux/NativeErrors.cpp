#include "platform/linux/NativeErrors.h"

#include <cerrno>
#include <cstring>
#include <utility>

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
      return {ErrorCode::kNotFound, "Le fichier ou le dossier n'existe pas."};
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
      return {ErrorCode::kAccessDenied, "L'accès au fichier ou au dossier est refusé."};
    case ENOSPC:
    case EDQUOT:
      return {ErrorCode::kDiskFull, "Il n'y a plus assez de place sur le disque."};
    case EFBIG:
      return {ErrorCode::kDiskFull, "Le fichier est trop gros pour ce disque."};
    case EEXIST:
    case ENOTEMPTY:
      return {ErrorCode::kAlreadyExists, "Un fichier ou un dossier porte déjà ce nom."};
    case ENAMETOOLONG:
    case EILSEQ:
      return {ErrorCode::kInvalidName, "Ce nom de fichier ou de dossier n'est pas valable."};
    case EROFS:
      return {ErrorCode::kReadOnly, "Le disque est en lecture seule."};
    case EIO:
      return {ErrorCode::kIoError, "Le disque a signalé une erreur de lecture ou d'écriture."};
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
