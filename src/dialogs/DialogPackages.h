// The dialog packages of the authoring program, registered with the window's dialog services at start-up.
#pragma once

namespace vellum {

// Registers every dialog package (AddDialogPackage): each package's dialogs then take their slots in the
// dialog services of every main window made afterwards. A package adds its one line here; until then its
// service keeps the stand-in that says the dialog is not there yet.
void RegisterDialogPackages();

}  // namespace vellum
