#include "app/Shell.h"

#include <cstdio>

#include "platform/Errors.h"

namespace classement {

std::string DefaultErrorText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text.push_back('.');
  }
  return text;
}

void ApplicationShell::RequestTerminate() {
  terminate_requested_ = true;
  if (quit_loop_) quit_loop_();
}

void ApplicationShell::HandleException(std::exception_ptr error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const EAbort&) {
      // The silent abort: nothing to show.
    } catch (const std::exception& e) {
      dialogs_.ShowApplicationError(DefaultErrorText(e.what()));
    } catch (...) {
      dialogs_.ShowApplicationError(DefaultErrorText("Erreur inattendue"));
    }
  } catch (...) {
    // The error box itself failed (out of memory, a broken display): the program goes on all the
    // same, as it would after the box; say so where someone may read it.
    std::fputs("classement: the default error box could not be shown\n", stderr);
  }
}

}  // namespace classement
