// The font-name box: every installed font family, scalable ones marked.
#include "authoring/widgets/TFFontComboBox.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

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

TFFontComboBox::TFFontComboBox(QWidget* parent) : QComboBox(parent) {
  setInsertPolicy(QComboBox::NoInsert);
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { ChangeStep(); });
  connect(qApp, &QGuiApplication::fontDatabaseChanged, this, &TFFontComboBox::Reset);
  PopulateList();
}

void TFFontComboBox::ChangeStep() {
  if (!filling_) Q_EMIT Changed();
}

void TFFontComboBox::SetFontName(const QString& name) {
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

bool TFFontComboBox::IsTrueTypeFont(int index) const { return itemData(index, kScalableRole).toBool(); }

void TFFontComboBox::Reset() { PopulateList(); }

void TFFontComboBox::PopulateList() {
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
  filling_ = false;
  if (currentText() != remembered) ChangeStep();
}

}  // namespace vellum
