// What a command may touch: the document, the editor, the window's shared state, the prompts, the
// window's services.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/CommandIds.h"
#include "document/ModifiedMark.h"

class QWidget;

namespace vellum {

class BrowseHistory;
class FormatToolbars;
class TOvSpinEdit;
class TKDXCustomFrameSet;
class TKDXset;
class TOvSpellChecker;
class TPageSetupDialog;
class UserPrompts;
class RecentFiles;
class DialogCache;
class DialogServices;
struct ProgramFolders;

// The window state every command follows.
struct WindowState {
  bool ready = true;            // cleared while a command or timer action runs
  bool helpViewerMode = false;  // "/HELP": editing commands return at once
  bool editMode = false;
  ModifiedMark modified;         // the window's own mark that the e-book has changes
  bool closeQuery = false;      // a close is being asked
  bool recentEnabled = false;   // the first show has enabled the recent files
  bool saveSucceeded = false;   // result of the last save
  int nextAction = 7;
  int32_t lastAnchorNumber = -1;  // the anchor inserted last; -1 none
  std::string documentFileName = "Untitled";  // shown in the caption and the save question
  std::string currentFileName;  // file last opened or saved
};

// Raised by the save question's Cancel: the calling command ends without a message.
struct SilentAbort {};

// What the window does for the commands; a test double records the calls.
class WindowServices {
 public:
  virtual ~WindowServices() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void RecentFilesChanged() = 0;
  virtual void DocumentReplaced() = 0;  // a new or loaded document is shown (cover page)
  // The switch between edit mode and preview changed the mode; the editor follows it.
  virtual void EditModeChanged() { DocumentReplaced(); }
  // The editor's shown page holds edits not yet in the document.
  virtual bool EditorModified() const { return false; }
  virtual void ShowSaveErrors(const std::vector<std::string>& errors) = 0;
  // Opens a file with the desktop's default application (only ever on the user's own action).
  virtual void OpenWithDesktop(const std::string& path) = 0;
  virtual void RestartSaveTimer() = 0;
  virtual void CloseWindow() = 0;

  // The window's parts that some commands work on; a window without them (a test's) answers nullptr.
  virtual QWidget* DialogParent() { return nullptr; }
  virtual FormatToolbars* FormatBars() const { return nullptr; }
  virtual TPageSetupDialog* PageSetup() { return nullptr; }
  // The spell checker linked to the editor, made and loaded on first use.
  virtual TOvSpellChecker* Speller() { return nullptr; }
  // The control a pop-up menu of the editor was opened on while that menu's command runs (PopupTarget).
  virtual QWidget* PopupTarget() { return nullptr; }
  // The tool-bar control of a command (what drops down under it is placed there).
  virtual QWidget* ControlOf(CommandId) { return nullptr; }
  // Applies the program options as stored (after the options dialog's OK).
  virtual void ReadProgramOptions() {}
  // The page-number box of the page tool bar, and the history of the pages shown with its box.
  virtual TOvSpinEdit* PageNumberBox() { return nullptr; }
  virtual BrowseHistory* PageHistory() { return nullptr; }
  // Shows the history's entry and selects it in the history box.
  virtual void GoToHistoryEntry(int) {}
  // While held, the pages the editor shows go into no history; the last release records the page shown
  // then (a link into another e-book records the page it reaches, not the cover shown on the way).
  virtual void HoldPageHistory(bool) {}
  // The page joins the go-to-page and quick-special-link menus (the newest first).
  virtual void AddQuickLinkTargets(int) {}
  // A short message in the window's status bar (what a command did without a box).
  virtual void ShowStatusText(const std::string&) {}
  // The contents tree beside the editor ("See TOC tree"); a window without one answers false.
  virtual void SetContentsTreeVisible(bool) {}
  virtual bool ContentsTreeVisible() const { return false; }
  // The library of custom-object prototypes (option DefaultLib); a window without one answers nullptr.
  virtual TKDXset* PrototypeLibrary() { return nullptr; }
  // Reads file as the library and stores it as the one to use from now on; answers the library now in
  // force, or nullptr when the file could not be read (that was reported and the library in use stays).
  virtual TKDXset* OpenPrototypeLibrary(const std::string& file) { return (void)file, nullptr; }
};

// Sets Ready off while a command runs and back to what it was afterwards, also after an error.
class ReadyGuard {
 public:
  explicit ReadyGuard(WindowState& s) : s_(s), was_(s.ready) { s.ready = false; }
  ~ReadyGuard() { s_.ready = was_; }
  ReadyGuard(const ReadyGuard&) = delete;
  ReadyGuard& operator=(const ReadyGuard&) = delete;

 private:
  WindowState& s_;
  bool was_;
};

struct CommandContext {
  TKDXset& document;
  WindowState& state;
  RecentFiles& recent;
  UserPrompts& prompts;
  WindowServices& window;
  const ProgramFolders& folders;
  DialogCache* dialogs = nullptr;
  DialogServices* services = nullptr;  // the dialogs a command opens
  std::string applicationTitle = "Vellumark LITE!";
  TKDXCustomFrameSet* editor = nullptr;  // the frame set showing the document; none without a window
};

}  // namespace vellum
