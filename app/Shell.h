// The application object as the windows see it: its title, the request to terminate, and the
// default error handler that every handler entry goes through.
//
// An error that no handler catches must never reach the window toolkit's event dispatch: each
// entry point (show, clicks, close) runs its work through Guard, which hands anything thrown to
// HandleException. The default handler shows an error box captioned with the application title,
// with a full stop appended to the message when its last character sorts after "."; EAbort shows
// nothing. The program then goes on in the state reached.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Dialogs.h"

namespace classement {

// The message as the default error box shows it: a "." appended when the last byte sorts after
// "." (bytes compared unsigned, so any non-ASCII last character gets one); the empty message
// stays empty.
std::string DefaultErrorText(std::string_view message);

class ApplicationShell {
 public:
  ApplicationShell(std::string title, Dialogs& dialogs) : title_(std::move(title)), dialogs_(dialogs) {}

  const std::string& Title() const { return title_; }

  // Asks the message loop to end at its next turn. Harmless when asked twice or before the loop
  // has started (the loop then never starts).
  void RequestTerminate();
  bool TerminateRequested() const { return terminate_requested_; }

  // While a message loop runs, how to end it, so that a request made inside it ends it (empty when
  // no loop runs).
  void SetLoopQuit(std::function<void()> quit) { quit_loop_ = std::move(quit); }

  // The default error handler, for the exception being handled.
  void HandleException(std::exception_ptr error) noexcept;

  // Runs a handler's work; whatever it throws goes to the default error handler.
  template <typename Work>
  void Guard(Work&& work) noexcept {
    try {
      work();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }

 private:
  std::string title_;
  Dialogs& dialogs_;
  bool terminate_requested_ = false;
  std::function<void()> quit_loop_;
};

}  // namespace classement
