// Start-up of the authoring program: the command line read into a start request, the crash guard,
// the exit action and the program block.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace vellum {

class TMainForm;

// Pending actions of the main window's one-shot timer.
enum NextActionCode : int {
  naDetectWord = 0,
  naPrint = 1,
  naPublishServer = 2,
  naPublishFtp = 3,
  naRepaintFrames = 6,
  naIdle = 7,
  naCloseWithoutSaving = 8,
  naShowTreePage = 9,
};

// What the command line asks for. Arguments are the ones after the program name.
struct StartRequest {
  bool isInstallSwitch = false;  // "/INIT" or "/DEINST"
  bool isInitSwitch = false;
  bool isDeinstSwitch = false;
  bool helpViewerMode = false;   // "/HELP"
  bool quickPresentation = false;  // "/INIT": the quick presentation at first show
  int nextAction = naDetectWord;   // "/PRINT" 1, "/PZETTAR" 2, "/PFTP" 3
  bool hasArguments = false;       // a start window is shown only without arguments
  std::string document;            // native path (locale bytes as given); empty: the last file
  std::string title;               // the application title
};

// Argument k, then each following argument up to the first empty one, joined with single blanks, so a
// path with blanks typed without quotes still names one file. Empty when k is past the end.
std::string JoinArguments(const std::vector<std::string>& args, size_t k);

// Reads the command line. Switch words are compared without regard to case. An argument that begins
// with "/" and is no switch word counts as an unknown switch (the document is argument 2) unless it
// holds a further "/": then it is an absolute path and names the document like any other file.
StartRequest ParseCommandLine(const std::vector<std::string>& args);
// A relative document name made absolute against the folder the program was started in.
void MakeDocumentAbsolute(StartRequest& request, const std::string& currentFolder);

// The program run after the main loop; set only by the removal of the registration.
struct ExitAction {
  std::string file;
  std::vector<std::string> arguments;  // the action runs only when this is not empty
};
ExitAction& CurrentExitAction();

// Registration ("/INIT") or its removal ("/DEINST"), then the crash guard and start-up checks; true when
// the program may go on. The resource check of old systems cannot fail here: memory and handles are the
// system's business, so it is not made.
bool AuthoringStartup(const StartRequest& request);

// Writes TryRun "0" and starts the exit action's program with its argument list (never through a
// shell); the start is not waited for and its result not checked.
void RunExitAction();
// Starts the exit action alone: a "/DEINST" run has no window to guard and writes no setting (the
// deinstall took the settings away).
void StartExitAction();

// The crash-guard step alone: a previous run that did not end through the exit action left TryRun "1";
// then a Word probe that was never made or whose state is unreadable is not tried again.
void ApplyCrashGuard();

// The window shown while the main window is built, only when the program has no arguments and plays no
// quick presentation: the tip window when option TipOfTheDay is "1" or empty, else the about box. Both
// are nullptr otherwise.
struct StartWindows {
  QWidget* tip = nullptr;
  QWidget* splash = nullptr;
};
StartWindows ShowStartWindow(const StartRequest& request);

// Whether a start plays the quick presentation of the demonstration e-book: after "/INIT", and on a start
// without arguments while option demoShown is not "1"; never when an e-book is named on the command line
// nor in the help viewer.
bool PlaysQuickPresentation(const StartRequest& request);

// The windows of a start that goes on to the message loop: the start window, then the main window
// shown. The quick presentation follows the main window's first show when PlaysQuickPresentation says
// so; such a start shows no start window, and its tips (when they are on) follow the presentation. The
// session's end removes the start windows, then the main window.
struct AuthoringSession {
  AuthoringSession();
  AuthoringSession(AuthoringSession&&) noexcept;
  ~AuthoringSession();
  std::unique_ptr<TMainForm> form;
  QPointer<QWidget> tip, splash;
};
AuthoringSession OpenAuthoringWindows(StartRequest request);

// The program block; returns the exit code.
int RunAuthoring(int argc, char** argv);

}  // namespace vellum
