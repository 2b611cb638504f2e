/*
 * Turns an errno value into the program's own error code and a French text for the user. A first
 * table picks the code and, for the common failures, a shared text; when it gives none, a second
 * table supplies a more precise sentence under the code kOther. Both public functions go through
 * the first table, so the code and the text of a Status agree.
 */
#include "platform/linux/NativeErrors.h"

#include <cerrno>
#include <utility>

#include "platform/ErrorTexts.h"

namespace classement::platform_linux {
namespace {

struct Mapping {
  ErrorCode code;
  const char* text;  // nullptr: the system's own text
};

// Callers decide on the code, not only show it: releasing the run lock takes kNotFound as already
// released. Moving an errno value to another group therefore changes behaviour as well as wording.
Mapping MapErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // ENOTDIR means that a parent in the path is not a folder, so nothing can exist under it.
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
      // Same code as a full disk, but its own text, since freeing space would not help.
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

// The errors no kind above covers, still in French: the system's own texts follow the locale of
// the process, which is rarely French where the utility runs.
std::string SystemText(int error) {
  // ENOTSUP and EAGAIN share their values with EOPNOTSUPP and EWOULDBLOCK on Linux; adding those
  // as cases would not compile.
  switch (error) {
    case EISDIR: return "C'est un dossier, pas un fichier.";
    case ELOOP: return "Trop de liens symboliques à suivre dans le chemin.";
    case EMLINK: return "Le dossier ou le fichier a trop de liens.";
    case EXDEV: return "La source et la destination ne sont pas sur le même disque.";
    case EINVAL: return "L'opération n'est pas valable ici.";
    case ENOTSUP: return "Le système de fichiers ne permet pas cette opération.";
    case EMFILE:
    case ENFILE: return "Trop de fichiers sont ouverts.";
    case ENOMEM: return "La mémoire manque.";
    case EAGAIN: return "La ressource est momentanément indisponible ; réessayez.";
    case EINTR: return "L'opération a été interrompue.";
    case ETIMEDOUT: return "Le délai d'attente est dépassé.";
    case ESTALE: return "Le fichier n'est plus accessible sur le partage réseau.";
    case ENXIO:
    case ENODEV: return "Le périphérique n'existe pas ou n'est pas prêt.";
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN: return "Le serveur ou le réseau est injoignable.";
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN: return "La liaison avec le serveur a été perdue.";
    case EOVERFLOW: return "Le fichier est trop gros pour être lu ainsi.";
    case EBADF: return "Le fichier n'est pas ouvert comme il le faudrait.";
    // The number keeps an unlisted error identifiable: ENOTTY, 25 on Linux, gives "Erreur système
    // n° 25."
    default: return "Erreur système n° " + std::to_string(error) + ".";
  }
}

}  // namespace

std::string DescribeErrno(int error) {
  const Mapping mapping = MapErrno(error);
  return mapping.text != nullptr ? std::string(mapping.text) : SystemText(error);
}

// The error comes as an argument rather than from errno, so callers can save it before cleanup
// calls such as close or unlink overwrite it.
Status StatusFromErrno(int error, std::string context) {
  return Status::Failure(MapErrno(error).code, std::move(context), DescribeErrno(error));
}

}  // namespace classement::platform_linux
