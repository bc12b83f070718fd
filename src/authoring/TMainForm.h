// The authoring main window: owns the document, the editor area, the menus, tool bars and timers. It
// builds its menus and tool bars from the command table and runs their commands through the registry;
// the command bodies live in commands/, the editor's events are connected in TMainFormHooks.cpp.
#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandIds.h"
#include "authoring/CommandPopups.h"
#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/DialogCache.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/StatusPanels.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "common/BrowseHistory.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QFrame;
class QLineEdit;
class QSplitter;
class QToolButton;

namespace vellum {

// Where the main window's place is kept between runs.
inline constexpr const char* kAuthoringFormsKey = "\\SOFTWARE\\BR\\Vellumark_E\\forms";


class FormatToolbars;
class TKDXbox;
class TKDXframeSet;
class TKDXoggetto;
class TKDXpage;
class TKDXorderedTreeView;
class TKDXset;
class TOvRuler;
class TOvSpellChecker;
class TOvToolBar97;
class TOvSpinEdit;
class TPageSetupDialog;
struct PictureMenuHooks;

class TMainForm : public QMainWindow, public WindowServices {
  Q_OBJECT
 public:
  explicit TMainForm(const StartRequest& request, QWidget* parent = nullptr);
  ~TMainForm() override;  // FormDestroy: writes the last file, recent files and tool-bar positions

  // ---- state every command follows
  WindowState& State() { return state_; }
  TKDXset& Document() { return *document_; }
  TKDXset& ObjectLibrary() { return *PrototypeLibrary(); }
  TKDXset* PrototypeLibrary() override;
  TKDXset* OpenPrototypeLibrary(const std::string& file) override;
  RecentFiles& Recent() { return recent_; }
  DialogCache& Dialogs() { return cache_; }
  DialogServices& Services() { return services_; }
  const ProgramFolders& Folders() const { return folders_; }
  // The start window shown while this window was built: the tip window stays at the first show (as
  // "Tips") unless a switch action is pending or option AutoHideTip is "1"; the about box goes 1500 ms
  // after this call.
  void SetStartWindows(QWidget* tip, QWidget* splash);
  // Run once the quick presentation of the first show has ended (the tips of such a start).
  void SetAfterQuickPresentation(std::function<void()> then) { afterPresentation_ = std::move(then); }
  CommandContext Context();

  // ---- the window's parts
  QAction* Action(CommandId id) const { return actions_[static_cast<size_t>(id)]; }
  QMenu* Menu(MenuId menu) const { return menus_[static_cast<size_t>(menu)]; }
  // The pop-up menus the editor shows on its frames, objects and links.
  QMenu* Popup(PopupId popup) const { return popups_[static_cast<size_t>(popup)]; }
  // The handlers and rules the window's commands run by (the authoring program's areas).
  CommandRegistry& Commands() { return commands_; }
  TOvToolBar97* Toolbar(ToolbarId bar) const { return toolbars_[static_cast<size_t>(bar)]; }
  // The panel the frame-set editor fills, and the editor.
  QWidget* EditorHost() const { return editorHost_; }
  TKDXframeSet* Editor() const { return editor_; }
  // The text box being edited (the editor's active control), or nullptr.
  TKDXbox* ActiveBox() const;
  // The page view the user is working in: the one of the editor's active control, else the one found
  // last while it still exists; nullptr without an active control.
  TKDXpage* CurrentPageView();
  // The arrow beside the undo button that drops down the list of undo steps.
  QToolButton* UndoDropButton() const { return undoDrop_; }
  // The controls of the format and paragraph tool bars.
  FormatToolbars* FormatBars() const override { return formatBars_; }
  QTimer& TimerNextAction() { return timerNextAction_; }
  QTimer& TimerSave() { return timerSave_; }
  QTimer& TimerRuler() { return timerRuler_; }
  // How often the ruler timer tries again for a box that is not laid out before it gives up.
  static constexpr int kRulerTries = 20;
  QList<QAction*> RecentFileActions() const { return recentActions_; }
  // The paragraph ruler above the editor, and the spell checker linked to the editor (made and loaded
  // on first use).
  TOvRuler* Ruler() const { return ruler_; }
  TOvSpellChecker& SpellChecker();
  // The speller takes the language of the opened e-book when a dictionary of it is installed.
  void SpellerFollowsDocument();

  // Runs a command as its menu item does: its handler, then the command state, then the focus back to
  // the editor in edit mode. Nothing for a command without a handler.
  void Run(CommandId id);
  // The window's state as the command rules read it.
  CommandStateInput StateInput() const;
  // Applies the program options (also after the options dialog).
  void ReadProgramOptions() override;
  // The browser preview menu: after N28 (shown only with browsers) two items per listed browser.
  void ApplyBrowserPreviewItems();
  // Enabled, visible and checked states of every command and menu from the window's state.
  void RefreshCommandState();
  // The status bar's "HY modified" and "P modified" marks from the document and the editor.
  void ShowModifiedMarks();
  void HideObjectToolbars();
  // The status bar's hint text (empty: the hint panel is switched off).
  void AppShowHint(const QString& hint);

  // ---- WindowServices
  void SetCaption(const std::string& caption) override;
  void RecentFilesChanged() override;
  void DocumentReplaced() override;
  void EditModeChanged() override;
  bool EditorModified() const override;
  void ShowSaveErrors(const std::vector<std::string>& errors) override;
  void OpenWithDesktop(const std::string& path) override;
  void RestartSaveTimer() override;
  void CloseWindow() override;
  QWidget* DialogParent() override { return this; }
  TPageSetupDialog* PageSetup() override { return pageSetup_.get(); }
  TOvSpellChecker* Speller() override { return &SpellChecker(); }
  QWidget* PopupTarget() override { return popupTarget_; }
  QWidget* ControlOf(CommandId id) override;
  TOvSpinEdit* PageNumberBox() override { return pageNumber_; }
  BrowseHistory* PageHistory() override { return &history_; }
  void GoToHistoryEntry(int index) override;
  void HoldPageHistory(bool hold) override;
  void AddQuickLinkTargets(int page) override;
  void ShowStatusText(const std::string& text) override { AppShowHint(QString::fromLatin1(text.c_str())); }
  void ClearQuickLinkTargets();
  // The first pages (at most 15) join the quick-link menus; the go-to-page items are named after their
  // pages again (when the Hypertext menu opens).
  void AddFirstPagesToQuickLinks();
  void RenameQuickLinkItems();
  void RenameQuickLinkItems(QMenu* menu);
  QString QuickLinkCaption(int page) const;
  // The lists beside the editor that show pages by name (the contents tree) show them as the e-book
  // names them now: a page stored is named after its first words, an undo gives it its old name back.
  void RefreshPageNames();
  QComboBox* HistoryCombo() const { return historyCombo_; }
  // The status bar's panels 0 (caret place or object size) and 3 (the edited object).
  QLabel* PositionPanel() const { return positionPanel_; }
  QLabel* DescriptionPanel() const { return descriptionPanel_; }
  // The contents tree on the left of the editor, hidden until "See TOC tree" is checked; shown, it is
  // reloaded from the document with its first node expanded and selected.
  void SetContentsTreeVisible(bool on) override;
  bool ContentsTreeVisible() const override;
  // Null until the tree is first shown.
  TKDXorderedTreeView* ContentsTree() const { return contentsTree_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void customEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The text field of the window outside the editor that has the focus (a tool-bar field), or nullptr.
  QLineEdit* FieldWithFocus() const;
  // Creation steps: menus and tool bars from the command table (TMainFormMenus.cpp)
  void BuildMenus();
  void BuildPopups();
  // Gives a pop-up menu its items, set as the command state says, the first time it opens.
  void FillPopup(PopupId popup);
  struct PopupEntry;
  void ApplyPopupItemState(const PopupEntry& item, const CommandStateInput& in) const;
  void PrepareRelatedPageItems(QMenu* menu, QWidget* on);
  void PrepareEditFrameItem(QMenu* menu, QWidget* on);
  void PreparePropertiesItem(QMenu* menu, QWidget* on);
  void PrepareQuickLinkSubmenu(QMenu* menu);
  void PreparePageChoiceMenu(QMenu* menu);
  void BuildToolbars();
  // The drop-down buttons of the registered text and picture effects (hidden when none is registered).
  void BuildEffectButtons();
  void BuildFormatToolbars();
  void BuildStatusBar();
  void WriteNetworkDefaults();
  // First show and its steps (TMainFormLifeCycle.cpp)
  void FormShow();
  void OpenLastFile();
  void LoadObjectLibrary();
  void LoadPendingObjectLibrary();
  bool FormCloseQuery();
  void FormClose();
  void TimerNextActionTimer();
  void TimerSaveTimer();
  void AppActivate();
  void AppDeActivate();
  // The editor, edit mode and preview, the key preview (TMainFormEditor.cpp)
  void BuildEditor();
  // A click or key in the contents tree shows its page through the pending-action timer.
  void ShowTreePageLater();
  void ShowTreePage();
  void MakeContentsTree();
  void ApplyEditMode();
  void EditorStateChanged();
  // A control started (now) or stopped being edited: the command state follows, at once or queued.
  void EditedControlChanged(bool now);
  // A page is shown: the page-number box shows it and the page history records it.
  void EditorPageChanged();
  // The page and the anchor shown go into the history (not while the history itself is gone through).
  void RecordShownPlace();
  bool FormKeyDown(QKeyEvent* e);
  void JoinClipboardViewers();
  // Runs a command's handler and refreshes the command state; false without a handler.
  bool Dispatch(CommandId id);
  // The editor's events and the object menus' hooks, connected to the command areas (TMainFormHooks.cpp)
  void ConnectEditorHooks();
  void DisconnectEditorHooks();
  PictureMenuHooks PictureHooks();
  // The ruler (TMainFormRuler.cpp)
  void BuildRuler();
  void UpdateRuler();
  // The editor moved a text box: the ruler follows it once the box is laid out, trying again on the
  // ruler timer a bounded number of times while it is not.
  void EditorRulerPosChanged(QObject* box);
  void TimerRulerTimer();

  StartRequest request_;
  WindowState state_;
  std::unique_ptr<TKDXset> document_;
  std::unique_ptr<TKDXset> library_;
  bool libraryPending_ = false;  // read once the window is on the screen, or when first asked for
  RecentFiles recent_;
  ProgramFolders folders_;
  DialogCache cache_;
  DialogServices services_;
  QPointer<TKDXpage> pageView_;  // the page view found last
  bool shown_ = false;
  bool mainClosing_ = false;
  bool savedReady_ = true;
  bool editedRefreshQueued_ = false;
  bool modifiedMarksQueued_ = false;
  // While held (the window's first show), a refresh of the command state is only noted and runs once
  // when the hold ends.
  int commandStateHolds_ = 0;
  bool commandStatePending_ = false;

  CommandRegistry commands_;
  std::array<QAction*, static_cast<size_t>(CommandId::Count)> actions_{};
  std::array<QMenu*, static_cast<size_t>(MenuId::None)> menus_{};
  struct PopupEntry {
    QAction* action;
    CommandId id;
    uint8_t flags;
  };
  std::array<QMenu*, static_cast<size_t>(PopupId::Count)> popups_{};
  std::array<QPointer<QWidget>, static_cast<size_t>(PopupId::Count)> popupOpenedOn_{};
  std::vector<PopupEntry> popupItems_;
  std::array<bool, static_cast<size_t>(PopupId::Count)> popupFilled_{};
  std::array<TOvToolBar97*, 9> toolbars_{};
  QList<QAction*> recentActions_;
  QAction* recentSeparator_ = nullptr;
  QWidget* editorHost_ = nullptr;
  QSplitter* treeSplit_ = nullptr;
  QFrame* panelBordo_ = nullptr;        // the left border panel
  QAction* browserSeparator_ = nullptr;  // N28 in the browser preview menu; the browsers' items follow it
  TKDXorderedTreeView* contentsTree_ = nullptr;
  TKDXframeSet* editor_ = nullptr;
  std::unique_ptr<TPageSetupDialog> pageSetup_;  // printer, paper and margins of the print commands
  QToolButton* undoDrop_ = nullptr;
  QComboBox* historyCombo_ = nullptr;  // the pages shown, on the history tool bar
  BrowseHistory history_;
  bool showingHistory_ = false;        // a history entry is being shown: it is not recorded again
  int historyHolds_ = 0;               // pages shown meanwhile are not recorded (HoldPageHistory)
  TOvSpinEdit* pageNumber_ = nullptr;  // the page number box of the page tool bar
  QPointer<QWidget> popupTarget_;      // the control a pop-up menu's command runs on
  FormatToolbars* formatBars_ = nullptr;
  bool examplesPresent_ = false;
  TStatusPanel* positionPanel_ = nullptr;  // panel 0: the caret's place or the object's size
  TStatusPanel* modifiedPanel_ = nullptr;
  TStatusPanel* pageModifiedPanel_ = nullptr;
  QLabel* descriptionPanel_ = nullptr;  // panel 3: what the edited object is
  QTimer timerNextAction_, timerSave_, timerRuler_, splashTimer_;
  QPointer<QWidget> tipWindow_, splashWindow_;
  std::function<void()> afterPresentation_;
  TOvRuler* ruler_ = nullptr;
  QPointer<QWidget> rulerBox_;  // the box the ruler timer tries again for
  int rulerTries_ = 0;
  TOvSpellChecker* speller_ = nullptr;
  bool caretWasBlinking_ = false;
};

}  // namespace vellum
