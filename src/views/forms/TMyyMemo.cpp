// The view of text areas.
#include "views/forms/TMyyMemo.h"

#include <QPlainTextEdit>

#include "common/system/ProgramFlags.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"
#include "views/forms/FormFieldItems.h"

namespace vellum {

TMyyMemo::TMyyMemo(QWidget* parent) : TMyyFieldView(parent), memo_(new QPlainTextEdit) {
  UndoLabel = "Modify text box";
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Long lines are not broken to the view's width, so they are reached with the horizontal bar.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  SetInner(memo_);
}

void TMyyMemo::ObjectChanged() {
  UpdateView();
  BindKindMenu();
}

void TMyyMemo::UpdateView() {
  if (!model_) return;
  const TKDXrecord& r = model_->Record();
  // With a charWidth of 8 and a line height of 16, 40 columns and 3 rows give 320 by 52 pixels.
  resize(FormFieldMetrics().charWidth * r.U8(formrec::Columns), FormFieldMetrics().listLineHeight * r.U8(formrec::Rows) + 4);
  // When a condition fails, the text in the control stays; when all hold, the stored text replaces
  // what was typed.
  if (model_->Kind() == inputStat && r.U8(formrec::ValueGiven) && ParentBox())
    memo_->setPlainText(ToUnicode(FieldStreamText(*model_)).replace("\r\n", "\n").replace('\r', '\n'));
  SetHint(model_->GetDescription(OwnerPageText(this), true));
}

// Lines are sent ended by CR LF, as a text area's lines always were.
std::string TMyyMemo::GetValue() const { return FromUnicode(memo_->toPlainText().replace('\n', "\r\n")); }

void TMyyMemo::SetValue(const std::string& value) {
  // CR LF pairs go first: replacing single CRs first would turn each pair into two line ends and
  // add an empty line.
  memo_->setPlainText(ToUnicode(value).replace("\r\n", "\n").replace('\r', '\n'));
}

}  // namespace vellum
