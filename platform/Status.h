// The outcome of a file-system or store operation.
//
// File-system operations never throw: they return a Status. A failed Status keeps what failed (the
// operation and the Windows path) and a description for the user: a French text of our own for the
// failures that matter, the operating system's text otherwise. Only the windows turn it into a
// message box.
#pragma once

#include <string>
#include <utility>

namespace classement {

enum class ErrorCode {
  kOk,
  kNotFound,       // the file or folder does not exist
  kAccessDenied,   // no right to do it, or the file is in use
  kDiskFull,       // no space left on the device
  kAlreadyExists,  // the name is taken
  kInvalidName,    // a name the file system cannot hold
  kReadOnly,       // the file or the file system is read-only
  kIoError,        // the device failed while reading or writing
  kAmbiguous,      // two entries differ only by letter case: we never pick one silently
  kOther,          // anything else; the description is the system's own text
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status Ok() { return Status(); }
  static Status Failure(ErrorCode code, std::string context, std::string description) {
    Status s;
    s.code_ = code;
    s.context_ = std::move(context);
    s.description_ = std::move(description);
    return s;
  }

  bool ok() const { return code_ == ErrorCode::kOk; }
  ErrorCode code() const { return code_; }
  // The operation and path that failed, for logs and tests ("copie de C:\...").
  const std::string& context() const { return context_; }
  // What the user reads after "Erreur : " (the operating system's description of the failure).
  const std::string& description() const { return description_; }

 private:
  ErrorCode code_ = ErrorCode::kOk;
  std::string context_;
  std::string description_;
};

}  // namespace classement
