// The font-name box: every installed font family, scalable ones marked.
#include "authoring/widgets/TFFontComboBox.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>


namespace vellum {
namespace {

constexpr int kScalableRole = Qt::UserRole + 1;

QIcon ScalableMark() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  QFont f("Times New Roman");
  f.setPixelSize(13);
  f.setBold(true);
  g.setFont(f);
  g.setPen(QColor(0, 0, 128));
  g.drawText(QRect(0, 0, 11, 16), Qt::AlignCenter, "T");
  g.setPen(QColor(128, 128, 128));
  g.drawText(QRect(5, 2, 11, 14), Qt::AlignCenter, "T");
  return QIcon(p);
}

}  // namespace

TFFontComboBox::TFFontComboBox(QWidget* parent, bool fillOnFirstUse) : QComboBox(parent) {
  setInsertPolicy(QComboBox::NoInsert);
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { ChangeStep(); });
  connect(qApp, &QGuiApplication::fontDatabaseChanged, this, &TFFontComboBox::Reset);
  if (!fillOnFirstUse) PopulateList();
}

void TFFontComboBox::EnsureFilled() {
  if (!filled_) PopulateList();
}

void TFFontComboBox::showPopup() {
  EnsureFilled();
  QComboBox::showPopup();
}

void TFFontComboBox::focusInEvent(QFocusEvent* e) {
  EnsureFilled();
  QComboBox::focusInEvent(e);
}

void TFFontComboBox::wheelEvent(QWheelEvent* e) {
  EnsureFilled();
  QComboBox::wheelEvent(e);
}

void TFFontComboBox::keyPressEvent(QKeyEvent* e) {
  EnsureFilled();
  QComboBox::keyPressEvent(e);
}

void TFFontComboBox::ChangeStep() {
  if (!filling_) Q_EMIT Changed();
}

void TFFontComboBox::SetFontName(const QString& name) {
  if (!filled_) {
    // Until the list is there, an editable box shows the name as it is; the fill selects its entry.
    if (!isEditable()) PopulateList();
    else {
      if (name == currentText()) return;  // set again, the box would paint again at every key
      setEditText(name);
      ChangeStep();
      return;
    }
  }
  if (name == currentText() && currentIndex() >= 0) return;
  int found = -1;
  for (int i = 0; i < count(); ++i)
    if (itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
      found = i;
      break;
    }
  setCurrentIndex(found);
  ChangeStep();
}

void TFFontComboBox::SetOptions(int options) {
  options_ = options;
  Reset();
}

void TFFontComboBox::SetTrueTypeOnly(bool on) { SetOptions(on ? options_ | foTrueTypeOnly : options_ & ~foTrueTypeOnly); }

bool TFFontComboBox::IsTrueTypeFont(int index) const {
  const_cast<TFFontComboBox*>(this)->EnsureFilled();
  return itemData(index, kScalableRole).toBool();
}

void TFFontComboBox::Reset() { PopulateList(); }

void TFFontComboBox::PopulateList() {
  const bool first = !filled_;
  filled_ = true;
  filling_ = true;
  const QString remembered = currentText();
  clear();
  QStringList families = QFontDatabase::families();
  families.sort(Qt::CaseInsensitive);
  const QIcon mark = ScalableMark();
  for (const QString& family : families) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    const bool scalable = QFontDatabase::isSmoothlyScalable(family);
    addItem(scalable ? mark : QIcon(), family);
    setItemData(count() - 1, scalable, kScalableRole);
  }
  setCurrentIndex(-1);
  if (!remembered.isEmpty()) SetFontName(remembered);
  // A name shown before the list came stays shown when no installed font has it.
  if (first && isEditable() && currentIndex() < 0) setEditText(remembered);
  filling_ = false;
  if (currentText() != remembered) ChangeStep();
}

}  // namespace vellum
