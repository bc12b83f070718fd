// The authoring program's registration with the desktop under "/INIT" and its removal under "/DEINST".
#pragma once
#include <string>

#include "install/InstallRecords.h"  // kAuthoringItemName

namespace vellum {
struct ExitAction;
}

namespace vellum::install {

// The uninstaller beside the program.
inline constexpr const char* kUninstallerName = "purgel";

// The installation folder the uninstaller may delete: the program folder or the folder above it,
// whichever holds the install marker; empty when neither does.
std::string InstallFolderOf(const std::string& programPath);

// "/INIT": the quick presentation plays at the next first show, the last file is forgotten, the
// program's two menu items (open, uninstall) are written, .kdx documents are registered to open with it,
// and the setup values (program path, uninstall command) are written. Problems are reported in boxes
// and never stop the start-up.
bool DoInit(const std::string& programPath);

// The question of "/DEINST": the folder that will be deleted, or, when none is marked, that the
// program folder stays.
std::string DeinstallQuestion(const std::string& programPath, const std::string& installFolder);

// An authoring program that runs with its windows holds this for its whole run, until its settings
// are written at its end: a deinstall meanwhile would see them written back. The marker is a file in
// the user's runtime folder (the temporary folder without one) that each running program locks shared.
class AuthoringRuns {
 public:
  AuthoringRuns();
  ~AuthoringRuns();
  AuthoringRuns(const AuthoringRuns&) = delete;
  AuthoringRuns& operator=(const AuthoringRuns&) = delete;

 private:
  int fd_ = -1;
};
// Whether an authoring program of the user runs (holds AuthoringRuns).
bool AuthoringProgramRuns();
// What "/DEINST" says, and does nothing else, while an authoring program runs.
inline constexpr const char* kCloseAuthoringFirst =
    "Close the authoring program first: Vellumark is running, and would write its settings back as it closes. "
    "Deinstall again once every Vellumark window is closed.";

// "/DEINST": refused while an authoring program runs (kCloseAuthoringFirst); after the question, removes the menu items and the setup values, hands the file type to an
// installed e-book's program or takes it away (HandOverKdxTypeOf), takes the program's settings and
// data away (ForgetAuthoringSettings; the library of objects goes only while it is as the program made
// it), copies the uninstaller into the private temporary folder and
// arms the exit action that starts it on the installation folder. No removes nothing and arms nothing.
bool DoDeinst(const std::string& programPath, ExitAction& exitAction);

}  // namespace vellum::install
