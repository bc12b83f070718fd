// The view of one-line form fields.
#include "views/forms/TMyyEdit.h"

#include <QLineEdit>

#include "common/system/ProgramFlags.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {
constexpr uint8_t kPasswordBox = 2;
}

TMyyEdit::TMyyEdit(QWidget* parent) : TMyyFieldView(parent), edit_(new QLineEdit) {
  UndoLabel = "Modify edit box";
  SetInner(edit_);
}

void TMyyEdit::ObjectChanged() {
  UpdateView();
  BindKindMenu();
}

void TMyyEdit::UpdateView() {
  if (!model_) return;
  const TKDXrecord& r = model_->Record();
  // With a charWidth of 8, a size of 20 makes the view 160 pixels wide.
  const int w = FormFieldMetrics().charWidth * r.U8(formrec::Size);
  if (model_->Kind() == inputStat) {
    if (model_->Status() == kPasswordBox) {
      // Typed text shows as "#"; the text never leaves the control but through GetValue.
      edit_->setEchoMode(QLineEdit::Password);
      edit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));
    } else {
      // Both settings are undone because the same view can be updated after its object changed;
      // otherwise a former password box would go on masking.
      edit_->setEchoMode(QLineEdit::Normal);
      edit_->setStyleSheet(QString());
    }
    // With no initial value given, the control's text is left alone, so an update keeps what was
    // typed.
    if (r.U8(formrec::ValueGiven)) edit_->setText(ToUnicode(r.Str(formrec::Value, 79)));
  }
  resize(w, FormFieldMetrics().lineFieldHeight);
  SetHint(model_->GetDescription(OwnerPageText(this), true));
}

// text() gives the typed characters whatever the echo mode, so a password box returns its real
// text.
std::string TMyyEdit::GetValue() const { return FromUnicode(edit_->text()); }

void TMyyEdit::SetValue(const std::string& value) { edit_->setText(ToUnicode(value)); }

}  // namespace vellum
