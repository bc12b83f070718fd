// Storage of the program-wide flags.
#include "common/system/ProgramFlags.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <optional>

namespace vellum {

// Holds flags shared across the program and measures form fields on demand. SetFormFieldFont only
// notes a font; the next FormFieldMetrics call measures it and keeps the result for later calls.
std::atomic<bool> ProgramClosing{false};
int TextCursor = crSetTextCursor;
bool ObjectMoving = false;

namespace {

struct FormFields {
  TFormFieldMetrics metrics;
  std::optional<QFont> toMeasure;  // set, not yet measured
};
FormFields& Fields() {
  static FormFields f;
  return f;
}

}  // namespace

void SetFormFieldFont(const QFont& font) { Fields().toMeasure = font; }

const TFormFieldMetrics& FormFieldMetrics() {
  FormFields& f = Fields();
  if (!f.toMeasure) return f.metrics;
  const QFont font = *f.toMeasure;
  // Clearing the request makes later calls return the stored metrics until another font is set.
  f.toMeasure.reset();
  TFormFieldMetrics& m = f.metrics;
  m.charWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('h'));
  QLineEdit edit;
  edit.setFont(font);
  m.lineFieldHeight = edit.sizeHint().height();
  QComboBox combo;
  combo.setFont(font);
  m.comboHeight = combo.sizeHint().height();
  QListWidget list;
  list.setFont(font);
  // sizeHintForRow gives -1 for a list without rows, so one row is added before measuring.
  list.addItem(QStringLiteral("h"));
  m.listLineHeight = list.sizeHintForRow(0);
  m.listWidth = list.sizeHint().width();
  return m;
}

}  // namespace vellum
