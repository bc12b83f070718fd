// How commands and dialogs reach each other without including each other: a command (or a dialog) asks
// the window's services for a dialog's answer, and each dialog package puts its dialog into the slot of
// its service.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/requests/MailSettings.h"
#include "document/ObjectKinds.h"

class QObject;
class QWidget;

namespace vellum {

struct CommandContext;
class TKDXoggetto;
class TKDXpage;
class TKDXtesto;
class TOvToolBar97;
struct ProgramOptionValues;

// The link editor opened in a mode: 0 to 11 choose its tabs, caption and buttons.
struct LinkEditorRequest {
  uint8_t mode = 0;
  int32_t anchor = -1;                  // the anchor shown (modes 1 to 3); -1 none
  TKDXoggetto* editedObject = nullptr;  // the current target, preselected
  // Called with the chosen object just before the editor closes with OK; empty when not needed.
  std::function<void(TKDXoggetto*)> onChoose;
  std::string pasteFile;                // mode 10: a document file and its page to preselect
  int32_t pastePage = -1;
};

struct LinkEditorResult {
  bool ok = false;                      // closed with OK; everything below is meaningful only then
  TKDXoggetto* chosenObject = nullptr;  // the page, new page, link object or stored file chosen
  bool jumpAfterOk = false;             // false after "Ok, but don't jump now"
  int32_t anchor = -1;                  // the anchor chosen (modes 1 to 3)
};

// The image chooser opened in a mode: 0 every source; 1 the document's own images; 2 a new image (disk
// or another document); 3 disk only, initialFile searched at once; 4 several images at once.
struct ImageChoiceRequest {
  uint8_t mode = 0;
  ObjectNumber initialImage = -1;       // selected in the album list when it opens; -1 none
  std::string initialFile;              // mode 3
};

struct ImageChoiceResult {
  bool ok = false;
  // An image made from a disk file or copied from another document is not yet registered in the
  // document: the opener registers it when it keeps it and deletes it otherwise.
  TKDXoggetto* chosenImage = nullptr;
  std::vector<TKDXoggetto*> chosenImages;  // mode 4, and several disk files taken at once (registered)
};

// The page chooser's answer: the object numbers of the chosen pages in the order the user added them.
struct PageChoiceResult {
  bool ok = false;
  std::vector<ObjectNumber> pages;
};

// The find-files dialog in a mode (0 e-books, 1 pictures, 2 object libraries, 3 HTML pages), searching
// for name when one is given.
struct FindFileRequest {
  uint8_t mode = 0;
  std::string name;
};
struct FindFileResult {
  bool ok = false;
  std::string file;  // the chosen file's full name
};

// The new-e-book dialog, starting from a document when chosenFile names one.
struct NewHypertextRequest {
  std::string chosenFile;
};
struct NewHypertextResult {
  bool ok = false;
  std::string chosenFile;  // the template or document to start from; empty for an empty document
};

// The tabs the search window opens on: pages for a keyword, a word, replace.
enum class SearchTab { Keyword, Word, Replace };

// The request codes of the property panels' reference event: a picture, or a link target (22 to 24).
enum ReferenceRequest : int { RefPicture = 21, RefLinkFirst = 22, RefLinkLast = 24 };

// The program options open on their editor tab, the browsers' tab, or the extensions' tab.
enum class ProgramOptionsTab { Editor, Browsers, Extensions };

// The e-mail set-up's values: the password comes back only when the user typed a new one.
struct EmailSetupValues {
  MailSettings settings;         // in: the password empty (it is never shown)
  bool passwordStored = false;   // in: a password is stored
  bool passwordChanged = false;  // out: settings.password replaces the stored one (empty: forget it)
};

// One object per main window. Each slot starts with a stand-in that says plainly, in an information
// box, that its dialog is not in this version yet, and answers "cancelled"; a dialog package replaces
// the stand-in with its dialog (see AddDialogPackage).
class DialogServices {
 public:
  using LinkEditor = std::function<LinkEditorResult(CommandContext&, const LinkEditorRequest&)>;
  using ImageChooser = std::function<ImageChoiceResult(CommandContext&, const ImageChoiceRequest&)>;
  using PageChooser = std::function<PageChoiceResult(CommandContext&)>;
  using ObjectDeletion = std::function<void(CommandContext&, const std::vector<TKDXoggetto*>&)>;
  using SearchWindow = std::function<void(CommandContext&, SearchTab)>;
  using PageViewFinder = std::function<TKDXpage*()>;
  using FileFinder = std::function<FindFileResult(CommandContext&, const FindFileRequest&)>;
  using NewHypertext = std::function<NewHypertextResult(CommandContext&, const NewHypertextRequest&)>;
  using ProgramOptionsDialog = std::function<bool(CommandContext&, ProgramOptionsTab, ProgramOptionValues&)>;
  using EmailSetupDialog = std::function<bool(CommandContext&, EmailSetupValues&)>;
  using SymbolChooser = std::function<bool(CommandContext&, const std::string& font, unsigned char& chosen)>;
  using WindowsDialog = std::function<void(CommandContext&, const std::vector<QWidget*>& windows)>;
  using ToolbarsDialog = std::function<void(CommandContext&, const std::vector<TOvToolBar97*>& bars)>;

  DialogServices();

  // ---- the slots; an empty function brings back the stand-in
  void SetLinkEditor(LinkEditor f);
  void SetImageChooser(ImageChooser f);
  void SetPageChooser(PageChooser f);
  // The deletion dialog for objects of the album: lists where each is used; OK deletes them.
  void SetObjectDeletion(ObjectDeletion f);
  // Shows the modeless search window on a tab.
  void SetSearchWindow(SearchWindow f);
  // The page view the user is working in (the main window sets it); without one there is none.
  void SetPageViewFinder(PageViewFinder f);
  void SetFileFinder(FileFinder f);
  void SetNewHypertext(NewHypertext f);
  // The program options and the e-mail set-up: true on OK, the values then hold the user's answer.
  void SetProgramOptionsDialog(ProgramOptionsDialog f);
  void SetEmailSetupDialog(EmailSetupDialog f);
  // The symbol grid in a font: true on OK with the chosen code (32 to 255).
  void SetSymbolChooser(SymbolChooser f);
  // The list of the program's other windows, and the tool bars' visibility modes: both act at once.
  void SetWindowsDialog(WindowsDialog f);
  void SetToolbarsDialog(ToolbarsDialog f);

  // ---- what commands and dialogs call
  LinkEditorResult OpenLinkEditor(CommandContext& c, const LinkEditorRequest& request) const;
  ImageChoiceResult ChooseImages(CommandContext& c, const ImageChoiceRequest& request) const;
  PageChoiceResult ChoosePages(CommandContext& c) const;
  void ShowSearch(CommandContext& c, SearchTab tab) const;
  FindFileResult FindFile(CommandContext& c, const FindFileRequest& request) const;
  NewHypertextResult ChooseNewHypertext(CommandContext& c, const NewHypertextRequest& request) const;
  bool EditProgramOptions(CommandContext& c, ProgramOptionsTab tab, ProgramOptionValues& values) const;
  bool EditEmailSetup(CommandContext& c, EmailSetupValues& values) const;
  bool ChooseSymbol(CommandContext& c, const std::string& font, unsigned char& chosen) const;
  void ShowWindowList(CommandContext& c, const std::vector<QWidget*>& windows) const;
  void ShowToolbarModes(CommandContext& c, const std::vector<TOvToolBar97*>& bars) const;

  // The reference event of a property panel (sender): code 21 lets the user choose one of the document's
  // images, starting from number; codes 22 to 24 a target in the link editor (mode 4), starting from the
  // object with that number. On OK number becomes the chosen object's number (an image not yet in the
  // document is registered first); otherwise, for other codes and in help-viewer mode it stays. Ready is
  // off meanwhile.
  void ChooseObjectReference(CommandContext& c, QObject* sender, int code, int32_t& number) const;
  // Shows the deletion dialog for the objects (nothing in help-viewer mode; Ready off meanwhile); 0.
  int DeleteAlbumObjects(CommandContext& c, const std::vector<TKDXoggetto*>& objects) const;

  // The page view being edited and its text object (the view's edit copy), or nullptr.
  TKDXpage* CurrentPageView() const;
  TKDXtesto* CurrentPageText() const;

 private:
  LinkEditor linkEditor_;
  ImageChooser imageChooser_;
  PageChooser pageChooser_;
  ObjectDeletion objectDeletion_;
  SearchWindow searchWindow_;
  PageViewFinder pageView_;
  FileFinder fileFinder_;
  NewHypertext newHypertext_;
  ProgramOptionsDialog programOptions_;
  EmailSetupDialog emailSetup_;
  SymbolChooser symbolChooser_;
  WindowsDialog windowsDialog_;
  ToolbarsDialog toolbarsDialog_;
};

// A dialog package puts its dialogs into a window's services. The program registers each package once at
// start-up, before its window is made; every main window made afterwards installs them all.
using DialogPackage = void (*)(DialogServices&);
void AddDialogPackage(DialogPackage install);
void InstallDialogPackages(DialogServices& services);

// The texts of the stand-ins.
inline constexpr const char* kNoLinkEditor = "The link editor is not in this version yet.";
inline constexpr const char* kNoImageChooser = "The image chooser is not in this version yet.";
inline constexpr const char* kNoPageChooser = "The page chooser is not in this version yet.";
inline constexpr const char* kNoObjectDeletion = "Deleting objects from the internal archives is not in this version yet.";
inline constexpr const char* kNoSearchWindow = "The search window is not in this version yet.";
inline constexpr const char* kNoFileFinder = "The file search is not in this version yet.";
inline constexpr const char* kNoNewHypertext = "The new ebook dialog is not in this version yet.";
inline constexpr const char* kNoProgramOptions = "The program options are not in this version yet.";
inline constexpr const char* kNoEmailSetup = "The e-mail set-up is not in this version yet.";
inline constexpr const char* kNoSymbolChooser = "The symbol dialog is not in this version yet.";
inline constexpr const char* kNoWindowsDialog = "The windows dialog is not in this version yet.";
inline constexpr const char* kNoToolbarsDialog = "The toolbars dialog is not in this version yet.";

}  // namespace vellum
