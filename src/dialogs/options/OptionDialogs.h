// The option dialogs' package: the program options and the e-mail set-up in a window's dialog services.
#pragma once

class QWidget;

namespace vellum {

class DialogServices;

void InstallOptionDialogs(DialogServices& services);
struct EmailSetupValues;
// The e-mail set-up form over parent, filled from values; after OK values holds what the user set.
bool ShowEmailSetup(QWidget* parent, EmailSetupValues& values);

}  // namespace vellum
