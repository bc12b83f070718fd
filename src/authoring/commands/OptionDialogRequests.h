// The program options' and the e-mail set-up's requests and answers.
#pragma once

#include "common/requests/MailSettings.h"

namespace vellum {

// The program options open on their editor tab, the browsers' tab, or the extensions' tab (headed for
// the image editor when the picture editing dialog opens it).
enum class ProgramOptionsTab { Editor, Browsers, Extensions, ImageEditorExtensions };

// The e-mail set-up's values: the password comes back only when the user typed a new one.
struct EmailSetupValues {
  MailSettings settings;         // in: the password empty (it is never shown)
  bool passwordStored = false;   // in: a password is stored
  bool passwordChanged = false;  // out: settings.password replaces the stored one (empty: forget it)
};

}  // namespace vellum
