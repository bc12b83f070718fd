// Storage of the program-wide flags.
#include "common/system/ProgramFlags.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>

namespace vellum {

std::atomic<bool> ProgramClosing{false};
int TextCursor = crSetTextCursor;
TFormFieldMetrics FormFieldMetrics;
bool ObjectMoving = false;

void MeasureFormFieldMetrics(const QFont& font) {
  FormFieldMetrics.charWidth = QFontMetrics(font).horizontalAdvance(QLatin1Char('h'));
  QLineEdit edit;
  edit.setFont(font);
  FormFieldMetrics.lineFieldHeight = edit.sizeHint().height();
  QComboBox combo;
  combo.setFont(font);
  FormFieldMetrics.comboHeight = combo.sizeHint().height();
  QListWidget list;
  list.setFont(font);
  list.addItem(QStringLiteral("h"));
  FormFieldMetrics.listLineHeight = list.sizeHintForRow(0);
  FormFieldMetrics.listWidth = list.sizeHint().width();
}

}  // namespace vellum
