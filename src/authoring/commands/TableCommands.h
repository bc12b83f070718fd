// The table being worked on, for the Table menu, the table tool bar and the table's pop-up menu.
#pragma once
#include "authoring/commands/CommandContext.h"

namespace vellum {

class TKDXbox;
class TMyyTable;

struct TargetTable {
  TMyyTable* view = nullptr;
  TKDXbox* cell = nullptr;  // the cell being edited; nullptr when the table itself is the target
};

// The active control when it is a table view (no cell) or a cell's box; else the same tests on the
// control a pop-up menu was opened on. False when no table was found.
bool FindTargetTable(CommandContext& c, TargetTable& target);

// Insert > Table...: the new-table dialog; its table goes in at the caret.
void TableButtonClick(CommandContext& c);
// The table's properties dialog on the target table (and its cell).
void ProprietaTabellaClick(CommandContext& c);

}  // namespace vellum
