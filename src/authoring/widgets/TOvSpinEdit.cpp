// An integer box with an up/down button pair inside it, bounded and stepped.
#include "authoring/widgets/TOvSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include "authoring/widgets/TOvSpinButton.h"

namespace vellum {

int32_t ClampSpinValue(int64_t value, int32_t minValue, int32_t maxValue) {
  if (minValue != maxValue) {
    if (value < minValue) return minValue;
    if (value > maxValue) return maxValue;
  }
  // Unbounded: the value still has to fit the box's 32 bits.
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

TOvSpinEdit::TOvSpinEdit(QWidget* parent) : QLineEdit(parent), button_(new TOvSpinButton(this)) {
  setText("0");
  button_->resize(15, 17);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->SetFocusControl(this);
  button_->setCursor(Qt::ArrowCursor);
  connect(button_, &TOvSpinButton::UpClick, this, [this] { UpClick(); });
  connect(button_, &TOvSpinButton::DownClick, this, [this] { DownClick(); });
}

void TOvSpinEdit::SetEditorEnabled(bool on) {
  editorEnabled_ = on;
  setAcceptDrops(on);
  setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

int32_t TOvSpinEdit::Value() const {
  // A number typed past the bounds reads as the bound it passed, as leaving the box shows it: a dialog
  // closed by Enter or a shortcut before the box lost the focus gets no value the box would refuse.
  bool ok = false;
  const qlonglong v = text().trimmed().toLongLong(&ok);
  if (!ok) return min_;
  return ClampSpinValue(v, min_, max_);
}

void TOvSpinEdit::ShowInBounds() {
  bool ok = false;
  const qlonglong typed = text().trimmed().toLongLong(&ok);
  if (ok && typed != Value()) SetValue(typed);
}

void TOvSpinEdit::SetValue(int64_t v) { setText(QString::number(ClampSpinValue(v, min_, max_))); }

void TOvSpinEdit::Step(int64_t delta) {
  if (isReadOnly())
    QApplication::beep();
  else
    SetValue(int64_t(Value()) + delta);
  Q_EMIT BtnClick();
}

void TOvSpinEdit::UpClick() { Step(increment_); }
void TOvSpinEdit::DownClick() { Step(-int64_t(increment_)); }

bool TOvSpinEdit::IsValidChar(QChar c) const {
  // Delete comes with the text 0x7F on X11: an editing key like Backspace, not a character.
  const bool erase = c.unicode() == 8 || c.unicode() == 0x7F;
  const bool control = c.unicode() < 32 || erase;
  const bool allowed = c == '+' || c == '-' || (c >= '0' && c <= '9') || c == QLocale().decimalPoint().front() || control;
  if (!editorEnabled_ && allowed && (!control || erase)) return false;
  return allowed;
}

void TOvSpinEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Up) return UpClick();
  if (key == Qt::Key_Down) return DownClick();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ShowInBounds();
    Q_EMIT Return();
    if (QWidget* p = parentWidget()) QCoreApplication::postEvent(p, new QKeyEvent(QEvent::KeyPress, key, e->modifiers()));
    return;
  }
  if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
    if (editorEnabled_ && !isReadOnly()) QLineEdit::keyPressEvent(e);
    return;
  }
  if (key == Qt::Key_Backspace && !IsValidChar(QChar(8))) return QApplication::beep();
  if (key == Qt::Key_Delete && !IsValidChar(QChar(0x7F))) return QApplication::beep();
  const QString typed = e->text();
  if (!typed.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    for (QChar c : typed)
      if (!IsValidChar(c)) return QApplication::beep();
  }
  QLineEdit::keyPressEvent(e);
}

void TOvSpinEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  const int w = button_->width();
  button_->setGeometry(width() - w - 2, 2, w, height() - 4);
  setTextMargins(0, 0, w + 2, 0);
}

void TOvSpinEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (autoSelect_ && !(QApplication::mouseButtons() & Qt::LeftButton)) selectAll();
}

void TOvSpinEdit::focusOutEvent(QFocusEvent* e) {
  ShowInBounds();
  QLineEdit::focusOutEvent(e);
}

}  // namespace vellum
