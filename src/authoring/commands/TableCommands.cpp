// The Table menu's and the table tool bar's commands on the table being edited (the table view, or
// the table of the cell being edited), and Insert > Table.
//   InsertTable, TableProperties, SelectTable, AddColumn, AddRow, DeleteColumn, DeleteRow, AddRowsColumns.
#include "authoring/commands/TableCommands.h"

#include <algorithm>
#include <memory>

#include <QPointer>

#include "authoring/CommandState.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/EditCommands.h"
#include "document/undo/UndoGroup.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyTable.h"

namespace vellum {
namespace {

bool TargetOf(QWidget* control, TargetTable& target) {
  if (auto* view = dynamic_cast<TMyyTable*>(control)) {
    target = {view, nullptr};
    return true;
  }
  if (auto* cell = dynamic_cast<CellBox*>(control))
    if (auto* view = dynamic_cast<TMyyTable*>(&cell->Table())) {
      target = {view, cell};
      return true;
    }
  return false;
}

bool Editing(const CommandContext& c) { return c.editor && !c.state.helpViewerMode && !c.editor->ReadOnly(); }

void WithTable(CommandContext& c, void (*action)(CommandContext&, const TargetTable&)) {
  if (!Editing(c)) return;
  TargetTable t;
  if (!FindTargetTable(c, t)) return;
  ReadyGuard ready(c.state);
  action(c, t);
}

void Modified(CommandContext& c) {
  if (c.state.editMode) c.state.modified = true;
}

}  // namespace

bool FindTargetTable(CommandContext& c, TargetTable& target) {
  if (c.editor) {
    QWidget* active = EditedControl(*c.editor);
    if (TargetOf(active, target)) return true;
    if (!active || dynamic_cast<TKDXbox*>(active)) {
      if (TargetOf(EditedTextBox(*c.editor), target)) return true;
    }
  }
  return TargetOf(c.window.PopupTarget(), target);
}

void TableButtonClick(CommandContext& c) {
  if (!Editing(c) || !c.services) return;
  TKDXbox* box = EditedTextBox(*c.editor);
  if (!box || box->ReadOnly()) return;
  ReadyGuard ready(c.state);
  // The table placed and a transparency the picture chooser gave its picture are one undo step; Cancel
  // takes that picture back too.
  UndoGroup step(c.document, "Object insertion");
  const bool documentWasModified = c.document.Modified;
  NewTableResult answer = c.services->AskNewTable(c);
  std::unique_ptr<TKDXoggetto> image(answer.image && !answer.image->Registered() ? answer.image : nullptr);
  if (!answer.ok) {
    // The picture as it was: the e-book is as unmodified as before.
    if (step.TakeBack() && !documentWasModified) c.document.Modified = false;
    return;
  }
  int32_t imageIndex = -1;
  if (answer.image && answer.values.useImage && answer.values.layout >= 1) {
    if (!answer.image->Registered()) answer.image->Register(-1);
    image.release();
    imageIndex = answer.image->Index();
  }
  std::unique_ptr<TKDXoggetto> table = BuildNewTable(c.document, answer.values, imageIndex);
  box->setFocus();
  if (box->TextAttributes().InsertObject(std::move(table), true)) Modified(c);
}

void ProprietaTabellaClick(CommandContext& c) {
  WithTable(c, [](CommandContext& c, const TargetTable& t) {
    if (!c.services) return;
    TablePropertiesValues values = ReadTableProperties(*t.view, t.cell);
    const TKDXoggetto* tableImage = values.image;
    const TKDXoggetto* cellImage = values.cellImage;
    QPointer<TMyyTable> view = t.view;
    QPointer<TKDXbox> cell = t.cell;
    int row = -1, column = -1;
    if (t.cell) t.view->CellPosition(t.cell, row, column);
    const TablePropertiesValues shown = values;
    // What OK changes and a transparency the picture chooser took are one undo step; Cancel takes that
    // picture back too.
    UndoGroup step(c.document, "Modify table");
    const bool documentWasModified = c.document.Modified;
    const bool ok = c.services->EditTableProperties(c, values);
    // The table (or its cell) may have gone while the dialog was open: checked again before OK applies.
    // OK with the values as shown changes nothing and records no undo step. The cell page only being
    // the one open applies nothing: its background goes to cells only through a choice of where.
    TablePropertiesValues chosen = values;
    if (chosen.applyTo == ApplyTo::Nothing) chosen.cellPageActive = shown.cellPageActive;
    if (ok && view && (!t.cell || cell) && !(chosen == shown)) {
      ApplyTableProperties(*t.view, t.cell, values);
      Modified(c);
    }
    // The caret goes back into the cell it stood in (the window focuses it after the command), so
    // typing and the keys go on there.
    if (cell && c.editor) c.editor->SetActiveControl(cell);
    else if (view && row >= 0) view->RefocusCell(row, column);
    // Pictures chosen in the dialog and not kept by the table go.
    if (values.image && values.image != tableImage && !values.image->Registered()) delete values.image;
    if (values.cellImage && values.cellImage != cellImage && !values.cellImage->Registered()) delete values.cellImage;
    // Last: taking a picture back puts its object as it was in the e-book's place.
    if (!ok && step.TakeBack() && !documentWasModified) c.document.Modified = false;
  });
}

void RegisterTableCommands(CommandRegistry& r) {
  using C = CommandId;
  r.Register(C::InsertTable, TableButtonClick, [](const CommandStateInput& in) { return in.textActive; });
  r.Register(C::TableProperties, ProprietaTabellaClick);
  r.Register(C::SelectTable, [](CommandContext& c) {
    TargetTable t;
    if (c.editor && FindTargetTable(c, t)) SelectViewInBox(t.view);
  });
  auto atCell = [](bool (TMyyTable::*op)(const TKDXbox*)) {
    return [op](CommandContext& c) {
      if (!Editing(c)) return;
      TargetTable t;
      if (!FindTargetTable(c, t) || !t.cell) return;
      ReadyGuard ready(c.state);
      if ((t.view->*op)(t.cell)) Modified(c);
    };
  };
  r.Register(C::AddColumn, atCell(&TMyyTable::InsertColumnAtCell));
  r.Register(C::AddRow, atCell(&TMyyTable::InsertRowAtCell));
  // A table keeps at least one column and one row.
  r.Register(C::DeleteColumn, atCell(&TMyyTable::DeleteColumnOfCell), [](const CommandStateInput& in) { return in.tableColumns > 1; });
  r.Register(C::DeleteRow, atCell(&TMyyTable::DeleteRowOfCell), [](const CommandStateInput& in) { return in.tableRows > 1; });
  r.Register(C::AddRowsColumns, [](CommandContext& c) {
    WithTable(c, [](CommandContext& c, const TargetTable& t) {
      if (!c.services) return;
      // The insertion counts from the cell's row or column; a pop-up opened on a cell of this table names
      // that cell; for the table itself, rows and columns go at its start or its end.
      TKDXbox* cell = t.cell;
      TargetTable clicked;
      if (TargetOf(c.window.PopupTarget(), clicked) && clicked.view == t.view && clicked.cell) cell = clicked.cell;
      QPointer<TMyyTable> view = t.view;
      QPointer<TKDXbox> kept = cell;
      const AddInTableResult answer = c.services->AskAddInTable(c);
      if (!answer.ok || !view || (cell && !kept)) return;
      int row = -1, column = -1;
      if (cell && !view->CellPosition(cell, row, column)) return;
      const int count = std::clamp(answer.count, 1, 20);
      const int after = answer.position == 1 ? 1 : 0;
      if (!cell) {
        row = after ? view->RowCount() - 1 : 0;
        column = after ? view->ColumnCount() - 1 : 0;
      }
      if (answer.columns) view->AddColumns(column + after, count);
      else view->AddRows(row + after, count);
      Modified(c);
    });
  });
}

}  // namespace vellum
