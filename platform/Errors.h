// Errors that carry a message text.
//
// The database engine, the settings files and the registry report failure by throwing one of these;
// the handlers either show "Erreur : " followed by what() or absorb it. An error that nothing
// catches reaches the application's default error box. EAbort is the silent abort: the default
// handler shows nothing for it.
#pragma once

#include <stdexcept>
#include <string>

namespace classement {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// Raised by the database engine and by the engine configuration unit.
class EDatabaseError : public Failure {
 public:
  using Failure::Failure;
};

// A settings file or the registry store could not be read or written.
class EStoreError : public Failure {
 public:
  using Failure::Failure;
};

// A value read as a number was not one.
class EConvertError : public Failure {
 public:
  using Failure::Failure;
};

// A silent abort: nothing is shown.
class EAbort : public Failure {
 public:
  EAbort() : Failure("Opération abandonnée") {}
};

}  // namespace classement
