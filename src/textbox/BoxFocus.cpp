// Giving a box the focus with its caret at one end of its own text.
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXbox.h"

namespace vellum {

// When the text opens with a table, the call repeats in the box of cell (0, 0), descending through
// nested tables; without a table view or cell box the caret stays where the base call put it.
void TKDXbox::MoveCaretToStart() {
  BoxText::MoveCaretToStart();
  const int32_t first = StartOfText().paragraphIndex;
  if (!IsTableParagraph(first)) return;
  CellTable* table = TableOfParagraph(*this, first);
  if (TKDXbox* cell = table ? table->CellBoxAt(0, 0) : nullptr) cell->MoveCaretToStart();
}

void TKDXbox::RebuildAllParagraphs() {
  {
    // The lock ends with this block, so the closing relayout runs after the cells have been laid
    // out anew.
    UpdateLock lock(*this);
    ReloadParagraphs(0, Count() - 1);
    for (int32_t i = 0; i < Count(); ++i)
      if (CellTable* table = IsTableParagraph(i) ? TableOfParagraph(*this, i) : nullptr) table->RelayoutAllCells();
  }
  RelayoutParagraphsAndCaret(0, Count() - 1);
}

void TKDXbox::FocusAtStart() {
  ClearSelection();
  bool gave = false;
  if (focusPolicy() != Qt::NoFocus && isEnabled() && !hasFocus() && !IsReadOnly() && !IsInactive()) {
    setFocus(Qt::OtherFocusReason);
    // Asking for the focus may not bring it, so the caret blinks below only if it really arrived.
    gave = hasFocus();
  }
  const TKDXtextPos start = StartOfText();
  // A text that starts with a table starts in its first cell.
  if (IsTableParagraph(start.paragraphIndex) && FocusFirstCell(*this, start.paragraphIndex)) return;
  // Also reached when FocusFirstCell refuses, as for a table without cells.
  Anchor = End = start;
  StoreCaret(start);
  if (gave) SetCaretBlinking(true);
  RefreshCaret();
}

// Leaving leftwards or upwards lands at the end of the target's text, rightwards or downwards at
// its start; any other code may still move the focus but leaves caret and selection alone.
void TKDXbox::CaretToEdge(TKDXbox* box, uint8_t code) {
  if (!box) return;
  if (box->focusPolicy() != Qt::NoFocus && box->isEnabled()) box->setFocus(Qt::OtherFocusReason);
  TKDXtextPos at;
  switch (code) {
    case ecLeftOfText:
    case ecAboveText: at = box->EndOfText(); break;
    case ecRightOfText:
    case ecBelowText: at = box->StartOfText(); break;
    default: return;
  }
  box->ClearSelection();
  box->Anchor = box->End = at;
  box->SetCaret(at);
}

}  // namespace vellum
