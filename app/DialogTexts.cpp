/*
 * Picks a box's caption from its message kind; only the plain kind takes the caller's title.
 */
#include "app/DialogTexts.h"

#include "app/AppTexts.h"

namespace classement {

std::string CaptionOf(MessageKind kind, const std::string& application_title) {
  switch (kind) {
    case MessageKind::kError:
      return app_texts::kErrorCaption;
    case MessageKind::kWarning:
      return app_texts::kWarningCaption;
    case MessageKind::kInformation:
      return app_texts::kInformationCaption;
    case MessageKind::kPlain:
      return application_title;
  }
  // A value that matches no case still gets a caption.
  return application_title;
}

}  // namespace classement
