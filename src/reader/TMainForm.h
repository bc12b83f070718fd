// The reading program's main window: one document read-only, menus and tool bars as the reader sees them,
// the window lock that a document asks for, recent files and links handed over by other programs.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/search/TFcerca.h"
#include "reader/ReaderWindowState.h"
#include "reader/StartRequest.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace vellum {
class TKDXoggetto;
class TKDXset;
class TKDXframeSet;
class TPageSetupDialog;
}

namespace vellum::reader {

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  TMainForm(const StartRequest& request, const std::string& programFolder, QWidget* parent = nullptr);
  ~TMainForm() override;

  void OpenEbook(const std::string& file);
  // The window has closed (File > Exit, the window manager's close, an uninstall): it wrote what it keeps.
  bool Closed() const { return closed_; }
  // An uninstall asks: true when the window shows that e-book. With close, the e-book is being removed:
  // the window forgets it (recent files, last file) and, when it shows it, closes.
  bool ShowsEbook(const std::string& file, bool close);
  // An uninstall asks whether the program of this window lies in the folder (or one below it): the
  // e-book the window shows ("" for none) when it does. With close, the folder goes with the program:
  // the window closes. A closed window answers nothing.
  std::optional<std::string> RunsFrom(const std::string& folder, bool close);
  // Whether the window writes what it keeps as it closes (its place, tool bars, last and recent files,
  // search options): not when an uninstall closed it and no e-book is installed any more, for that
  // uninstall took the reading program's settings away.
  bool KeepsSettings() const;
  void ShowBlankEbook();
  void SetEbookCaption(const std::string& file);
  // A link handed over by another program: shown at the first show or by Timer1.
  void NeedHelpShowLink(const QString& link);
  void Resize1Click();
  void Resetpasswords1Click();
  void EditorDropFile(const QStringList& files);
  // The about box shown as a splash while the window is built; freed by the splash timer.
  void SetSplash(QWidget* splash);
  QWidget* Splash() const { return splash_.data(); }
  void SplashTimerTimer();
  // The about box, modal, with its OK button.
  void Info1Click();

  TKDXset& Document() { return *mainKDXset_; }
  int LockLevelValue() const { return lockLevel_; }
  const RecentFiles& Recent() const { return recent_; }
  const std::string& CurrentFile() const { return currentFile_; }
  // The frame-set viewer: the open document, read-only.
  TKDXframeSet* Editor() const { return editor_; }
  // Read-only presentation after every open: no editing commands, the focus off the page's box.
  void EditButtonClick();
  // Ebook menu: the cover page, the contents page, and the place shown before or after the current one
  // in the history of places shown (Alt+Left, Alt+Right).
  void CoverButtonClick();
  void SummaryButtonClick();
  void BPrecedenteClick();
  void BseguenteClick();
  // Shows a place given as a "zettar:" link: its document (opened when it is not the open one) at the
  // page it names, or at the cover page when it names none; the page at the anchor given.
  void FollowZettarLink(const std::string& link, int32_t anchor = -1);
  // A link of the viewer that the viewer does not follow itself (sender: the frame set, source: the control).
  void EditorDoLink(QObject* sender, QObject* source, TKDXoggetto* link);
  const BrowseHistory& History() const { return history_; }
  QComboBox* HistoryCombo() const { return historyCombo_; }
  QAction* NestedButton() const { return nestedAction_; }
  // Search menu and key button (TMainFormSearch.cpp): the search window, made on first use and kept,
  // on a tab; F3 and F4 search again (without a window they open it as "&Search..." does).
  void ShowSearch(SearchTab tab);
  void CercaKeyButtonClick(bool fromButton);
  void Ripetiultimaricerca1Click();
  void Ripetinellipertesto1Click();
  TFcerca* SearchForm() const { return searchForm_.data(); }
  // Copy menu: the selection to the clipboard, the whole text of the box, the page's background picture.
  void EditCopy();
  void Selezionabrano1Click();
  void CopiaSfondoincartellaappuntiClick();
  // Pop-up menus (TMainFormPopups.cpp): the button's or the special link's own link; the floating frame's
  // previous page.
  void SeguicollegamentoBtnClick();
  void Seguicollegamento1Click();
  void PrecedenteFloatClick();
  void ShowStatusText(const QString& text);
  QString StatusText() const;
  // Runs the pending action of Timer1 now (tests call it instead of waiting).
  void Timer1Timer();
  int PendingTimerTag() const { return timerTag_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // Key preview: scrolling keys that reach another control of the window go to the page instead.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  enum class PopupItem { Copy, SelectAll, SelectInCell, CopyBackground, FollowButton, FollowSpecial, Previous, Resize, Exit, Info };
  void BuildPopups();
  QMenu* NewPopup(const char* name, const std::vector<PopupItem>& items);
  QAction* AddPopupCommand(QMenu* menu, const char* caption, void (TMainForm::*command)());
  void FileOpen();
  void UpdateRecentFiles(const std::string& file);
  void RemoveRecentFile(const std::string& file);
  void RebuildRecentMenu();
  void ShowPendingLink();
  // Closes the window for an e-book being uninstalled once no box of this program is open.
  void CloseForRemovedEbook();
  // Closes every other window of the program (the window itself is closing).
  void CloseOtherWindows();
  void About();
  void UpdatePageCommands();
  void EditorPageChanged();
  // The page shown now joins the history after the selected place (unless it is that place).
  void RecordShownPage();
  // The page a link names in the open document (-2 the cover page; a page it lacks shows nothing), at
  // the anchor.
  void ShowLinkedPage(int32_t page, int32_t anchor = -1);
  void ShowHistoryItem(int i);
  // The history's link of the page shown (no anchor); empty when none is shown.
  std::string ShownPageLink() const;
  // The page box (the address box of the history) names the page shown; overTyped: also in place of
  // what the reader typed into it.
  void ShowPlaceInPageBox(bool overTyped);
  // The address box: a place typed and confirmed with Enter (an item's text, a "zettar:" address, a
  // page number or a page title of the open e-book).
  void ShowTypedAddress(const QString& text);
  // What the address box shows for a history entry: the page's title and number, and its anchor.
  QString HistoryItemText(const std::string& entry) const;
  void RestorePlacement();
  void SavePlacement();

  std::unique_ptr<TKDXset> mainKDXset_;
  StartRequest request_;
  std::string programFolder_;
  std::string currentFile_, captionFile_;
  std::vector<std::string> removedEbooks_;  // uninstalled while the window was open: never written back
  RecentFiles recent_;
  BrowseHistory history_;
  bool recording_ = true, navigating_ = false;
  bool closed_ = false;
  bool closedByUninstall_ = false;  // told by an uninstall to close (its e-book or its program goes)
  std::string pendingLink_;
  bool linkPending_ = false, windowShown_ = false;
  int lockLevel_ = 0;
  int timerTag_ = 0;
  bool resizeChecked_ = false;
  QTimer timer1_;
  QTimer splashTimer_;
  QPointer<QWidget> splash_;
  QPointer<TFcerca> searchForm_;
  TKDXframeSet* editor_;
  std::unique_ptr<TPageSetupDialog> pageSetup_;  // printer, paper and margins of the print commands
  QMenu* copyMenu_;
  QAction *coverAction_, *contentsAction_, *previousAction_, *nextAction_, *nestedAction_;
  std::vector<std::pair<QAction*, QAction*>> toolButtons_;  // tool-bar button, the menu item it triggers
  QMenu *fileMenu_, *recentPopup_ = nullptr;
  QAction* nrecent_;
  std::vector<QAction*> recentActions_;
  std::vector<QAction*> resizeActions_;
  QPointer<QWidget> popupOn_;  // the control the pop-up menu shown last was opened on
  QToolBar *toolbarFile_, *toolbarHistory_;
  QComboBox* historyCombo_;
  QLabel* statusText_;
};

}  // namespace vellum::reader
