// The authoring main window: owns the document, the editor area, the menus, tool bars and timers; the
// command bodies live in commands/.
#pragma once
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandIds.h"
#include "authoring/CommandState.h"
#include "authoring/DialogCache.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/commands/CommandContext.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace vellum {

class FormatToolbars;
class TKDXbox;
class TKDXframeSet;
class TKDXoggetto;
class TKDXset;
class TOvRuler;
class TOvSpellChecker;
class TOvToolBar97;
class TPageSetupDialog;

class TMainForm : public QMainWindow, public WindowServices {
  Q_OBJECT
 public:
  explicit TMainForm(const StartRequest& request, QWidget* parent = nullptr);
  ~TMainForm() override;  // FormDestroy: writes the last file, recent files and tool-bar positions

  // ---- state every command follows
  WindowState& State() { return state_; }
  TKDXset& Document() { return *document_; }
  TKDXset& ObjectLibrary() { return *library_; }
  RecentFiles& Recent() { return recent_; }
  DialogCache& Dialogs() { return cache_; }
  const ProgramFolders& Folders() const { return folders_; }
  CommandContext Context();

  // ---- the window's parts
  QAction* Action(CommandId id) const { return actions_[static_cast<size_t>(id)]; }
  QMenu* Menu(MenuId menu) const { return menus_[static_cast<size_t>(menu)]; }
  TOvToolBar97* Toolbar(ToolbarId bar) const { return toolbars_[static_cast<size_t>(bar)]; }
  // The panel the frame-set editor fills, and the editor.
  QWidget* EditorHost() const { return editorHost_; }
  TKDXframeSet* Editor() const { return editor_; }
  // The text box being edited (the editor's active control), or nullptr.
  TKDXbox* ActiveBox() const;
  // The arrow beside the undo button that drops down the list of undo steps.
  QToolButton* UndoDropButton() const { return undoDrop_; }
  // The controls of the format and paragraph tool bars.
  FormatToolbars* FormatBars() const { return formatBars_; }
  QTimer& TimerNextAction() { return timerNextAction_; }
  QTimer& TimerSave() { return timerSave_; }
  QTimer& TimerRuler() { return timerRuler_; }
  QList<QAction*> RecentFileActions() const { return recentActions_; }
  // The paragraph ruler above the editor, and the spell checker linked to the editor (made and loaded
  // on first use).
  TOvRuler* Ruler() const { return ruler_; }
  TOvSpellChecker& SpellChecker();

  // Runs a command as its menu item does.
  void Run(CommandId id);
  // Applies the program options (also after the options dialog).
  void ReadProgramOptions();
  // Enabled, visible and checked states of every command and menu from the window's state.
  void RefreshCommandState();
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

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void customEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Creation steps (TMainFormStartup.cpp)
  void BuildMenus();
  void BuildToolbars();
  void BuildFormatToolbars();
  void BuildStatusBar();
  void WriteNetworkDefaults();
  // First show and its steps (TMainFormLifeCycle.cpp)
  void FormShow();
  void OpenLastFile();
  void LoadObjectLibrary();
  bool FormCloseQuery();
  void FormClose();
  void TimerNextActionTimer();
  void TimerSaveTimer();
  void AppActivate();
  void AppDeActivate();
  // The editor and the Edit menu's commands on it (TMainFormEditor.cpp)
  void BuildEditor();
  void BuildUndoDrop();
  void ApplyEditMode();
  void EditorStateChanged();
  bool FormKeyDown(QKeyEvent* e);
  void UndoButtonClick();
  void UndoDropClick();
  void UpdateUndoState(QObject* toFocus, QWidget* previous);
  void ClipboardCommand(CommandId id);
  void JoinClipboardViewers();
  // A link activated in the editor (a click in preview, Ctrl+click or F2 while editing): a document link
  // to a page of the open document shows that page; a web address opens in preview.
  void EditorDoLink(TKDXoggetto* link);
  // The ruler and the spelling command (TMainFormRuler.cpp)
  void BuildRuler();
  void UpdateRuler();
  void SpellCheckCommand();

  StartRequest request_;
  WindowState state_;
  std::unique_ptr<TKDXset> document_;
  std::unique_ptr<TKDXset> library_;
  RecentFiles recent_;
  ProgramFolders folders_;
  DialogCache cache_;
  bool shown_ = false;
  bool mainClosing_ = false;
  bool savedReady_ = true;

  std::array<QAction*, static_cast<size_t>(CommandId::Count)> actions_{};
  std::array<QMenu*, 7> menus_{};
  std::array<TOvToolBar97*, 9> toolbars_{};
  QList<QAction*> recentActions_;
  QAction* recentSeparator_ = nullptr;
  QWidget* editorHost_ = nullptr;
  TKDXframeSet* editor_ = nullptr;
  std::unique_ptr<TPageSetupDialog> pageSetup_;  // printer, paper and margins of the print commands
  QToolButton* undoDrop_ = nullptr;
  FormatToolbars* formatBars_ = nullptr;
  bool examplesPresent_ = false;
  QLabel* modifiedPanel_ = nullptr;
  QLabel* pageModifiedPanel_ = nullptr;
  QTimer timerNextAction_, timerSave_, timerRuler_, splashTimer_;
  TOvRuler* ruler_ = nullptr;
  TOvSpellChecker* speller_ = nullptr;
  bool caretWasBlinking_ = false;
};

}  // namespace vellum
