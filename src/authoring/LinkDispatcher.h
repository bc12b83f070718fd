// Following an activated link, for both programs: a page here or in a named frame or separate window,
// another e-book, a program, a stored file, a web or mail address, closing a window, slides and
// markers. The window supplies what differs between the programs through LinkHost.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace vellum {

class LinkWindows;
class TKDXCustomFrameSet;
class TKDXoggetto;
class TKDXset;

class LinkHost {
 public:
  virtual ~LinkHost() = default;
  virtual TKDXset& LinkDocument() = 0;
  // The window's main viewer (the editor in the authoring program).
  virtual TKDXCustomFrameSet* LinkViewer() = 0;
  // The main window: hidden by a close-window link with anchor -2.
  virtual QWidget* LinkWindow() = 0;
  // True when file is the open document; otherwise the window opens it (asking to save its own first
  // where it can be modified) and answers false.
  virtual bool EnsureDocumentOpen(const std::string& file) = 0;
  // A "zettar:" link: its e-book at the page it names, or at its cover.
  virtual void OpenLinkedDocument(const std::string& link) = 0;
  // An ordinary web or mail address activated while editing (the authoring window's own way).
  virtual void ShowAddressWhileEditing(const std::string& /*address*/) {}
  // The keyword search of a special link: the main window's, as from its search button.
  virtual void ShowLinkSearch();
  // A placeholder link of a local file that no page holds yet (edit mode).
  virtual void ImportLinkedFile(TKDXoggetto& /*link*/) {}
  // True when the shown page holds edits and the link must wait (the window asked about them).
  virtual bool HoldLinkForEdits() { return false; }
  // The main window's viewer (a separate window answers its owner's): pop-ups hand their links there.
  virtual TKDXCustomFrameSet* MainViewer() { return LinkViewer(); }
  // A close link for the main window: hides it while another window shows (a separate window closes).
  virtual void CloseForLink();
  // A file stored in the document.
  virtual void OpenPackedFileLink(TKDXoggetto& link) = 0;
  // The separate windows links open; nullptr: none in this version (the user is told).
  virtual LinkWindows* Windows() = 0;
};

// What the program's main window does for its separate windows and the player: the keyword search (as
// from its search button) and the printer and margins set-up on its saved printer profile.
struct MainWindowCommands {
  std::function<void()> keywordSearch;
  std::function<void()> printerSetup;
  std::function<void()> marginsSetup;
};
// The main window registers its commands; they are forgotten once owner is destroyed or registers none.
void SetMainWindowCommands(QObject* owner, MainWindowCommands commands);
// The registered commands; empty while no main window lives.
MainWindowCommands MainCommands();

// The link event of a window's viewer: sender is the frame set that raised it, source the control.
void DispatchLink(LinkHost& host, QObject* sender, QObject* source, TKDXoggetto* link);
void FollowTarget(LinkHost& host, QObject* sender, TKDXoggetto* target, int32_t anchor);
void FollowSpecialLink(LinkHost& host, QObject* sender, QObject* source, TKDXoggetto& link);

// "run:" and "prog:" links. Whatever would start a program is asked first, showing the program and its
// arguments; programs start from an argument list, never through a shell, and the working folder stays.
// "run:" names a file (relative to the e-book's folder): an executable file starts, any other opens with
// the desktop's application after the address question. "prog:" names the option (a value path of the
// option store, "\key\value", optionally "?" and arguments) that holds a program; it starts with its
// arguments and the link's field list in a file, only when the option holds a program. A "prog:" link
// without a "\" hands a parameter file of its extension to the desktop, after the address question.
void RunLinkProgram(TKDXset& doc, const std::string& text, TKDXoggetto* link);
// The question before a program starts: true on Yes.
bool AskToStartProgram(const std::string& program, const std::vector<std::string>& arguments);

// Hides the main window for a close link only while a separate window shows, so the program never goes on
// without a window.
void HideMainWindowForLink(QWidget* main, LinkWindows* windows);

}  // namespace vellum
