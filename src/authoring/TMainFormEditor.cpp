// The main window's editor: the frame set showing the document's pages, edit mode and preview, the
// window's modified state, and the Edit menu's commands on the editor (undo and its drop-down list,
// cut, copy, paste and the keys that go with them).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "authoring/EditorClipboard.h"
#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/PrintCommands.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "textbox/LinkAddress.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/print/PageSetup.h"
#include "views/objects/PictureMenus.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TUndoBox.h"

namespace vellum {

namespace {

// Keys that, in a read-only editor, bring the focus into it.
bool IsScrollKey(int key) { return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down; }

bool CanTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

}  // namespace

void TMainForm::BuildEditor() {
  editorHost_ = new QWidget(this);
  editorHost_->setObjectName("PanelSottoInsiemeCornici");
  auto* layout = new QVBoxLayout(editorHost_);
  layout->setContentsMargins(0, 0, 0, 0);
  editor_ = new TKDXframeSet(editorHost_);
  editor_->setObjectName("Editor");
  editor_->SetHintMoveToCreate("Move this for creating frames");
  editor_->SetReadOnly(true);
  // Edits reach the document whenever a page is left: on a page change, before saving, at closing.
  editor_->SetSaveOnExit(true);
  editor_->SetLinkedKDXset(document_.get());
  pageSetup_ = std::make_unique<TPageSetupDialog>();
  InitMainPageSetup(*pageSetup_);
  editor_->PageSetupDialog = pageSetup_.get();
  layout->addWidget(editor_);
  editor_->OnSelectionChange = [this](QObject*, QObject*) { EditorStateChanged(); };
  editor_->OnPageChanged = [this](QObject*) { EditorStateChanged(); };
  editor_->OnFrameSetChanged = [this](QObject*) { EditorStateChanged(); };
  editor_->OnDoLink = [this](QObject*, QObject*, TKDXoggetto* link) { EditorDoLink(link); };
  // Pictures and their areas: clipboard, links, areas, zoom and stacking (the items of the picture
  // dialogs come with those dialogs).
  BuildPictureMenus(*editor_, this, PictureMenuSet::Editing);
  BuildRuler();
  setCentralWidget(editorHost_);
  // Key preview: the window sees the keys of the editor's controls first (FormKeyDown).
  qApp->installEventFilter(this);
}

void TMainForm::BuildUndoDrop() {
  TOvToolBar97* bar = Toolbar(ToolbarId::File);
  undoDrop_ = new QToolButton(bar);
  undoDrop_->setObjectName("UndoDrop");
  undoDrop_->setArrowType(Qt::DownArrow);
  undoDrop_->setAutoRaise(true);
  undoDrop_->setFixedWidth(14);
  undoDrop_->setToolTip("Undo several steps");
  connect(undoDrop_, &QToolButton::clicked, this, [this] {
    UndoDropClick();
    RefreshCommandState();
  });
  bar->insertWidget(Action(CommandId::EditCut), undoDrop_)->setObjectName("UndoDropAction");
}

TKDXbox* TMainForm::ActiveBox() const {
  if (!editor_) return nullptr;
  QWidget* control = editor_->ActiveControl();
  if (!control) control = editor_->LastFocusedBox();
  if (auto* box = dynamic_cast<TKDXbox*>(control)) return box;
  auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
  return focused && editor_->isAncestorOf(focused) ? focused : nullptr;
}

bool TMainForm::EditorModified() const {
  if (!editor_ || state_.helpViewerMode) return false;
  if (editor_->Modified) return true;
  for (FramePageView* view : editor_->FrameList())
    if (view->PageModified()) return true;
  return false;
}

void TMainForm::DocumentReplaced() {
  // A new or loaded document opens on its cover page; the mode decides whether it can be edited.
  editor_->SetReadOnly(true);
  editor_->ShowCoverPage();
  ApplyEditMode();
  if (formatBars_) formatBars_->FillStyleCombo();
  RefreshCommandState();
}

void TMainForm::EditModeChanged() {
  ApplyEditMode();
  RefreshCommandState();
}

void TMainForm::ApplyEditMode() {
  const bool edit = state_.editMode && !state_.helpViewerMode;
  // Edits made before a switch to preview still reach the document when their page is left; the help
  // viewer never edits, so it never stores.
  editor_->SetSaveOnExit(!state_.helpViewerMode);
  if (editor_->ReadOnly() != !edit) editor_->SetReadOnly(!edit);
  Toolbar(ToolbarId::Edit)->setVisible(edit);
  Toolbar(ToolbarId::Edit)->setEnabled(edit);
  if (!edit) {
    HideObjectToolbars();
    statusBar()->clearMessage();
  } else {
    editor_->FocusActiveControl();
    // Background spelling starts with editing; the dictionary loads once the switch is on screen.
    QTimer::singleShot(0, this, [this] {
      if (state_.editMode && !mainClosing_) SpellChecker();
    });
  }
}

// What the editor reports (a control edited, a page shown, the frames changed, a key or click done):
// edits shown in the editor count for the window's modified state, which stays on until a save or
// another document, also after the edited page was stored and left.
void TMainForm::EditorStateChanged() {
  if (mainClosing_ || state_.helpViewerMode) return;
  if (state_.editMode && EditorModified()) state_.modified = true;
  RefreshCommandState();
}

void TMainForm::EditorDoLink(TKDXoggetto* link) {
  if (mainClosing_ || !link || link->Kind() != internetLink || editor_->MainPageNumber() < 0) return;
  const std::string text = link->GetName();
  if (text.rfind("zettar:", 0) != 0) {
    // While editing, the box itself opens a web address (F2); in preview the click opens it here.
    if (editor_->ReadOnly()) OpenLinkAddress(text);
    return;
  }
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (!document_->ParseDocumentLink(text, file, same, page)) return;
  // Another document is not opened from a link here.
  if (!same && !file.empty() && file != document_->KDXFileName()) return;
  if (page == -2) {
    editor_->ShowCoverPage();
  } else {
    // Only a page the document has: showing any other number would add an empty page to it.
    TKDXoggetto* target = page >= 0 ? document_->GetObject(testoHtml, page) : nullptr;
    if (!target || target->IsDeleted() || page == editor_->MainPageNumber()) return;
    editor_->SetMainPageNumber(page);
  }
  if (!state_.helpViewerMode) RefreshCommandState();
  if (!editor_->ReadOnly()) editor_->FocusActiveControl();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !editor_ || w->window() != this) return false;
  if (type == QEvent::KeyPress) return FormKeyDown(static_cast<QKeyEvent*>(e));
  // A key release passes up through the parents of the control that had it: only that control counts.
  if (type == QEvent::KeyRelease && w != QApplication::focusWidget()) return false;
  if (editor_->isAncestorOf(w)) EditorStateChanged();
  return false;
}

// The window's key preview: Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z run the Edit menu's commands (Ctrl+Z
// also in preview); in a read-only editor the page and arrow keys bring the focus into it.
bool TMainForm::FormKeyDown(QKeyEvent* e) {
  if (mainClosing_) return false;
  if (editor_->ReadOnly() && IsScrollKey(e->key()) && !editor_->isAncestorOf(QApplication::focusWidget())) {
    editor_->FocusActiveControl();
    return false;
  }
  if ((e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::ControlModifier)
    return false;
  switch (e->key()) {
    case Qt::Key_Z:
      UndoButtonClick();
      break;
    case Qt::Key_C:
      ClipboardCommand(CommandId::EditCopy);
      break;
    case Qt::Key_V:
      ClipboardCommand(CommandId::EditPaste);
      break;
    case Qt::Key_X:
      ClipboardCommand(CommandId::EditCut);
      break;
    default:
      return false;
  }
  RefreshCommandState();
  return true;
}

void TMainForm::UndoButtonClick() {
  if (state_.helpViewerMode) return;
  ReadyGuard ready(state_);
  QPointer<QWidget> previous = editor_->ActiveControl();
  if (!previous) previous = ActiveBox();
  if (previous) {
    if (auto* box = dynamic_cast<TKDXbox*>(previous.data())) box->ClearSelection();
    setFocus();
  }
  editor_->SetActiveControl(nullptr);
  QObject* toFocus = document_->UndoHistory().Undo();
  UpdateUndoState(toFocus, previous);
}

void TMainForm::UndoDropClick() {
  if (state_.helpViewerMode || document_->UndoHistory().Busy()) return;
  ReadyGuard ready(state_);
  QPointer<QWidget> previous = editor_->ActiveControl();
  if (!previous) previous = ActiveBox();
  // The list drops down under the arrow, which it disables when it closes; the undo state below enables
  // it again while steps remain.
  QObject* toFocus = TUndoBox::ChooseSteps(document_->UndoHistory(), 0, undoDrop_);
  UpdateUndoState(toFocus, previous);
}

void TMainForm::UpdateUndoState(QObject* toFocus, QWidget* previous) {
  const bool canUndo = document_->UndoHistory().CanUndo() && !state_.helpViewerMode;
  Action(CommandId::EditUndo)->setEnabled(canUndo);
  undoDrop_->setEnabled(canUndo);
  // A step that names no control of its own leaves the caret where the user was.
  auto* control = toFocus == UndoNothingToSelect() ? nullptr : qobject_cast<QWidget*>(toFocus);
  if (control && !editor_->isAncestorOf(control)) control = nullptr;
  QWidget* target = CanTakeFocus(control) ? control : CanTakeFocus(previous) ? previous : nullptr;
  if (!target) return;
  target->setFocus();
  editor_->SetActiveControl(target);
  if (auto* box = dynamic_cast<TKDXbox*>(target)) box->SetCaretBlinking(true);
}

// A change of the clipboard refreshes the paste commands (they are enabled whatever it holds, once the
// editor has a text box to paste into).
void TMainForm::JoinClipboardViewers() {
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    if (!mainClosing_) RefreshCommandState();
  });
}

void TMainForm::ClipboardCommand(CommandId id) {
  const EditorClipboard& clipboard = CurrentEditorClipboard();
  if (id != CommandId::EditCopy && state_.helpViewerMode) return;
  if (id != CommandId::EditCopy && editor_->ReadOnly()) return;
  QWidget* active = editor_->ActiveControl();
  if (!active) active = ActiveBox();
  if (!active) return;
  ReadyGuard ready(state_);
  bool done = false;
  if (id == CommandId::EditCut && clipboard.cut) done = clipboard.cut(active);
  else if (id == CommandId::EditCopy && clipboard.copy) done = clipboard.copy(active);
  else if (id == CommandId::EditPaste && clipboard.paste) done = clipboard.paste(active);
  if (done && id != CommandId::EditCopy && state_.editMode) state_.modified = true;
  if (CanTakeFocus(active)) active->setFocus();
}

}  // namespace vellum
