// The Edit menu's commands: undo and its drop-down list, cut, copy and paste on the editor, and the
// switch between edit mode and preview with the document's edit password.
#include "authoring/commands/EditCommands.h"

#include <QApplication>
#include <algorithm>
#include <QPointer>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/EditorClipboard.h"
#include "authoring/FormatToolbars.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "common/Messages.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TUndoBox.h"

namespace vellum {
namespace {

bool CanTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// After undo steps: the control the step names takes the focus when it can, else the one the user
// was in; a step that names no control of its own leaves the caret where the user was.
// Where the user was before undo steps: the control, and when it is a table cell, its table, row and
// column and the box that holds the table (an undone step may take the cell's box away with its row).
struct UndoPlace {
  QPointer<QWidget> previous;
  QPointer<QWidget> table;
  QPointer<TKDXbox> holder;
  int row = -1, column = -1;
};

UndoPlace PlaceBeforeUndo(QWidget* previous) {
  UndoPlace place;
  place.previous = previous;
  if (auto* box = dynamic_cast<TKDXbox*>(previous))
    if (CellTable* table = TableOfCell(*box); table && table->CellPosition(box, place.row, place.column)) {
      place.table = dynamic_cast<QWidget*>(table);
      place.holder = table->HoldingBox();
    }
  return place;
}

// A cell whose box went away with the undone step: the cell now at its place (or the nearest one) of
// the same table, else the box that holds the table.
QWidget* CellPlaceAfterUndo(const UndoPlace& place) {
  if (auto* table = dynamic_cast<CellTable*>(place.table.data()); table && place.row >= 0) {
    const int rows = table->CellRows(), columns = table->CellColumns();
    if (rows > 0 && columns > 0) {
      QWidget* cell = table->CellBoxAt(std::min(place.row, rows - 1), std::min(place.column, columns - 1));
      if (CanTakeFocus(cell)) return cell;
    }
  }
  return CanTakeFocus(place.holder) ? place.holder.data() : nullptr;
}

void FocusAfterUndo(TKDXCustomFrameSet& editor, QObject* toFocus, const UndoPlace& place) {
  auto* control = toFocus == UndoNothingToSelect() ? nullptr : qobject_cast<QWidget*>(toFocus);
  if (control && !editor.isAncestorOf(control)) control = nullptr;
  QWidget* previous = place.previous;
  QWidget* target = CanTakeFocus(control) ? control : CanTakeFocus(previous) ? previous : CellPlaceAfterUndo(place);
  if (!target) return;
  target->setFocus();
  editor.SetActiveControl(target);
  if (auto* box = dynamic_cast<TKDXbox*>(target)) box->SetCaretBlinking(true);
}

QWidget* ActiveControlOf(const TKDXCustomFrameSet& editor) {
  QWidget* active = editor.ActiveControl();
  return active ? active : ActiveTextBox(editor);
}

enum class ClipboardEntry { Cut, Copy, Paste };

void RunClipboardEntry(CommandContext& c, ClipboardEntry entry) {
  if (!c.editor) return;
  const EditorClipboard& clipboard = CurrentEditorClipboard();
  if (entry != ClipboardEntry::Copy && (c.state.helpViewerMode || c.editor->ReadOnly())) return;
  // Cut and paste (the items, their keys and buttons) change nothing from text that is edited on its
  // own page, as the keys typed there: the page's own text keeps its caret and selection.
  if (entry != ClipboardEntry::Copy && c.editor->FocusInInactiveText()) return;
  QWidget* active = ActiveControlOf(*c.editor);
  if (!active) return;
  ReadyGuard ready(c.state);
  bool done = false;
  if (!dynamic_cast<TKDXbox*>(active) && active == c.editor->ActiveControl()) {
    // A picture, an area or another object: the editor's own commands act on its selected control. A cut
    // or paste that changed nothing (an empty clipboard) leaves the e-book unmodified.
    if (entry == ClipboardEntry::Cut) done = c.editor->CutToClipboard();
    else if (entry == ClipboardEntry::Copy) c.editor->CopyToClipboard();
    else done = c.editor->PasteFromClipboard();
    if (done && entry != ClipboardEntry::Copy && c.state.editMode) c.state.modified = true;
    return;
  }
  if (entry == ClipboardEntry::Cut && clipboard.cut) done = clipboard.cut(active);
  else if (entry == ClipboardEntry::Copy && clipboard.copy) done = clipboard.copy(active);
  else if (entry == ClipboardEntry::Paste && clipboard.paste) done = clipboard.paste(active);
  if (done && entry != ClipboardEntry::Copy && c.state.editMode) c.state.modified = true;
  if (CanTakeFocus(active)) active->setFocus();
}

bool UndoEnabled(const CommandStateInput& in) { return in.canUndo && !in.helpViewerMode; }
// A selected picture or area is cut, copied and pasted over by the editor's own commands; text is
// copied in every mode, cut and pasted in edit mode.
bool CutEnabled(const CommandStateInput& in) {
  return in.canCut && in.editMode && ((in.textActive && in.hasSelection) || in.objectActive);
}
bool CopyEnabled(const CommandStateInput& in) { return in.canCopy && (in.hasSelection || in.objectActive); }
bool PasteEnabled(const CommandStateInput& in) { return in.canPaste && (in.textActive || (in.editMode && in.objectActive)); }
// The symbol goes in at a caret: none in text the page shows but does not edit.
bool SymbolEnabled(const CommandStateInput& in) { return in.editMode && !in.helpViewerMode && !in.inactiveText; }
bool InPreview(const CommandStateInput& in) { return !in.editMode; }
bool InEditMode(const CommandStateInput& in) { return in.editMode; }

// Edit > Symbol...: the chosen character goes in at the caret of the text box being edited, which keeps
// the focus; the symbol grid shows the font of the format tool bar.
void Simbolo1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor || !c.services) return;
  ReadyGuard ready(c.state);
  TKDXbox* box = EditedTextBox(*c.editor);
  if (!box || box->ReadOnly()) return;
  std::string font = "Times New Roman";
  if (FormatToolbars* bars = c.window.FormatBars(); bars && !bars->FontName()->FontName().isEmpty())
    font = FromUnicode(bars->FontName()->FontName());
  unsigned char chosen = 0;
  if (!c.services->ChooseSymbol(c, font, chosen)) return;
  if (TKDXTextAttributes* ta = box->GetTextAttributes(); ta && ta->InsertChar(chosen)) box->MoveCaretRight();
  box->Anchor = box->End = box->CaretPos();
  box->ShiftExtend = false;
  c.editor->SetActiveControl(box);
  box->setFocus();
}

}  // namespace

bool EditButtonClick(CommandContext& c, bool wantEdit) {
  if (c.state.helpViewerMode) return false;
  ReadyGuard ready(c.state);
  if (wantEdit) {
    const std::string password = c.document.GetEditPassword();
    if (password != "." && !password.empty()) {
      std::string answer;
      const bool ok = c.prompts.InputBox("Editor mode", "Please insert edit password", answer, true);
      if (!ok || answer != password) {
        ShowError("Password KO!");
        c.state.editMode = false;
        c.window.EditModeChanged();
        return false;
      }
    }
  }
  c.state.editMode = wantEdit;
  c.window.EditModeChanged();
  return wantEdit;
}

void ToggleEditMode(CommandContext& c) { EditButtonClick(c, !c.state.editMode); }

TKDXbox* ActiveTextBox(const TKDXCustomFrameSet& editor) {
  QWidget* control = editor.ActiveControl();
  if (!control) control = editor.LastFocusedBox();
  if (auto* box = dynamic_cast<TKDXbox*>(control)) return box;
  auto* focused = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
  return focused && editor.isAncestorOf(focused) ? focused : nullptr;
}

TKDXbox* EditedTextBox(const TKDXCustomFrameSet& editor) {
  return editor.FocusInInactiveText() ? nullptr : ActiveTextBox(editor);
}

QWidget* EditedControl(const TKDXCustomFrameSet& editor) {
  return editor.FocusInInactiveText() ? nullptr : editor.ActiveControl();
}

namespace {

// Before steps are undone the control being edited lets go of its selection, the focus and its place as
// the active control, so that it shows its caret again only where the undone steps put it. The control.
QPointer<QWidget> LeaveControlForUndo(TKDXCustomFrameSet& editor) {
  QPointer<QWidget> previous = ActiveControlOf(editor);
  if (previous) {
    if (auto* box = dynamic_cast<TKDXbox*>(previous.data())) box->ClearSelection();
    if (QWidget* window = editor.window()) window->setFocus();
  }
  editor.SetActiveControl(nullptr);
  return previous;
}

// The style box lists the e-book's styles as the undone steps leave them (a new or imported style
// taken away, a renamed one named as before).
class StyleBoxFollowsUndo {
 public:
  explicit StyleBoxFollowsUndo(CommandContext& c) : c_(c), names_(c.document.StyleNames()) {}
  ~StyleBoxFollowsUndo() {
    FormatToolbars* bars = c_.window.FormatBars();
    if (bars && c_.document.StyleNames() != names_) bars->FillStyleCombo();
  }
  StyleBoxFollowsUndo(const StyleBoxFollowsUndo&) = delete;
  StyleBoxFollowsUndo& operator=(const StyleBoxFollowsUndo&) = delete;

 private:
  CommandContext& c_;
  const std::vector<std::string> names_;
};

}  // namespace

void UndoButtonClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor) return;
  ReadyGuard ready(c.state);
  TKDXCustomFrameSet& editor = *c.editor;
  const UndoPlace place = PlaceBeforeUndo(ActiveControlOf(editor));
  LeaveControlForUndo(editor);
  StyleBoxFollowsUndo styleBox(c);
  QObject* toFocus = c.document.UndoHistory().Undo();
  FocusAfterUndo(editor, toFocus, place);
}

void UndoDropClick(CommandContext& c) {
  if (c.state.helpViewerMode || !c.editor || c.document.UndoHistory().Busy()) return;
  ReadyGuard ready(c.state);
  const UndoPlace place = PlaceBeforeUndo(ActiveControlOf(*c.editor));
  // The list drops down under the arrow, which it disables when it closes; the command state enables
  // it again while steps remain. A list closed without a choice leaves the control as it was.
  TKDXCustomFrameSet& editor = *c.editor;
  StyleBoxFollowsUndo styleBox(c);
  QObject* toFocus = TUndoBox::ChooseSteps(c.document.UndoHistory(), 0, c.window.ControlOf(CommandId::UndoDrop),
                                           [&editor] { LeaveControlForUndo(editor); });
  FocusAfterUndo(*c.editor, toFocus, place);
}

void EditCut(CommandContext& c) { RunClipboardEntry(c, ClipboardEntry::Cut); }
void EditCopy(CommandContext& c) { RunClipboardEntry(c, ClipboardEntry::Copy); }
void EditPaste(CommandContext& c) { RunClipboardEntry(c, ClipboardEntry::Paste); }

// The symbol dialog comes with its dialog; redo has no effect in this system and stays hidden.
void RegisterEditCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::EditUndo, UndoButtonClick, UndoEnabled);
  r.Register(C::UndoDrop, UndoDropClick, UndoEnabled);
  r.Register(C::EditCut, EditCut, CutEnabled);
  r.Register(C::EditCopy, EditCopy, CopyEnabled);
  r.Register(C::EditPaste, EditPaste, PasteEnabled);
  r.Register(C::Symbol, Simbolo1Click, SymbolEnabled);
  // "Read only" is checked in preview, the edit button is down in edit mode.
  r.Register(C::ReadOnly, ToggleEditMode, nullptr, InPreview);
  r.Register(C::EditButton, ToggleEditMode, nullptr, InEditMode);
}

}  // namespace vellum
