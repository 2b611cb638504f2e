// The texts of the dialogs that every front end shares.
#pragma once

#include <string>

#include "platform/Dialogs.h"

namespace classement {

// The caption of a box of that kind: "Erreur", "Avertissement", "Information", and
// `application_title` for the plain box.
std::string CaptionOf(MessageKind kind, const std::string& application_title);

}  // namespace classement
