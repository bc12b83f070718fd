// The colour box: sixteen named colours and a last "Custom" entry that takes any colour.
#include "authoring/widgets/TFColorComboBox.h"

#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

#include "authoring/widgets/ToolbarPictures.h"
#include "common/ColorDisplayName.h"
#include "platform/UserPrompts.h"

namespace vellum {
namespace {

constexpr int kColorRole = Qt::UserRole + 1;
constexpr uint32_t kNamed[TFColorComboBox::kNamedCount] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

QColor FromBgr(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The swatch the closed box shows beside the caption, painted the first time it is shown or measured: the
// closed box shows one entry, and the open list paints its own swatches.
class SwatchIconEngine : public DeferredIconEngine {
 public:
  explicit SwatchIconEngine(uint32_t c) : color_(c) {}
  QIconEngine* clone() const override { return new SwatchIconEngine(*this); }

 private:
  const QIcon& Icon() override {
    if (icon_.isNull()) {
      QPixmap p(24, 14);
      p.fill(FromBgr(color_));
      QPainter g(&p);
      g.setPen(Qt::black);
      g.drawRect(0, 0, 23, 13);
      g.end();
      icon_ = QIcon(p);
    }
    return icon_;
  }
  uint32_t color_;
  QIcon icon_;
};

QIcon SwatchIcon(uint32_t c) { return QIcon(new SwatchIconEngine(c)); }

// A swatch 24 pixels wide with the caption from 28, or a swatch across the item without names.
class SwatchDelegate : public QStyledItemDelegate {
 public:
  SwatchDelegate(TFColorComboBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
    QRect swatch = option.rect.adjusted(2, 2, 0, -2);
    swatch.setRight(box_->DisplayNames() ? option.rect.left() + 24 : option.rect.right() - 3);
    p->setPen(Qt::black);
    p->drawRect(swatch.adjusted(0, 0, -1, -1));
    p->fillRect(swatch.adjusted(1, 1, -1, -1), FromBgr(index.data(kColorRole).toUInt()));
    if (box_->DisplayNames()) {
      p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
      p->drawText(option.rect.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    }
  }

 private:
  TFColorComboBox* box_;
};

}  // namespace

TFColorComboBox::TFColorComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new SwatchDelegate(this));
  for (uint32_t c : kNamed) {
    addItem(SwatchIcon(c), QString::fromStdString(ColorDisplayName(c)));
    setItemData(count() - 1, c, kColorRole);
  }
  addItem(SwatchIcon(0xFFFFFF), "Custom");
  setItemData(count() - 1, 0xFFFFFFu, kColorRole);
  setCurrentIndex(-1);
  SetColorValue(0);
  connect(this, qOverload<int>(&QComboBox::activated), this, &TFColorComboBox::ClickEntry);
}

uint32_t TFColorComboBox::EntryColor(int index) const { return itemData(index, kColorRole).toUInt(); }

void TFColorComboBox::SetColorValue(uint32_t c) {
  if (currentIndex() >= 0 && c == color_) return;
  const int last = count() - 1;
  int at = last;
  for (int i = 0; i < last; ++i)
    if (EntryColor(i) == c) {
      at = i;
      break;
    }
  color_ = c;
  if (currentIndex() != at) setCurrentIndex(at);
  if (at == last) {
    setItemData(last, c, kColorRole);
    setItemIcon(last, SwatchIcon(c));
    update();
  }
  Q_EMIT Changed();
}

void TFColorComboBox::SetDisplayNames(bool on) {
  if (on == displayNames_) return;
  displayNames_ = on;
  update();
}

void TFColorComboBox::ClickEntry(int index) {
  if (index == count() - 1) {
    // "Custom" asks for the colour; only a colour the user picked is taken. Cancel puts the box back on
    // the colour it showed, and nothing changes.
    Q_EMIT CustomColor();
    uint32_t chosen = color_;
    if (Prompts().ChooseColor(chosen)) {
      ForceColorValue(chosen);
    } else {
      ShowColor(color_);
    }
    return;
  }
  if (currentIndex() >= 0) SetColorValue(EntryColor(currentIndex()));
}

void TFColorComboBox::ShowColor(uint32_t c) {
  const int last = count() - 1;
  int at = last;
  for (int i = 0; i < last; ++i)
    if (EntryColor(i) == c) {
      at = i;
      break;
    }
  if (at == last) {
    setItemData(last, c, kColorRole);
    setItemIcon(last, SwatchIcon(c));
  }
  setCurrentIndex(at);
  update();
}

void TFColorComboBox::ForceColorValue(uint32_t c) {
  color_ = c;
  ShowColor(c);
  Q_EMIT Changed();
}

}  // namespace vellum
