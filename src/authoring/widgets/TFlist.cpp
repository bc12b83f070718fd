// The dialog in which the user chooses one item of a list.
#include "authoring/widgets/TFlist.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/OptionStore.h"

namespace vellum {
namespace {
const char* kFormsKey = "\\SOFTWARE\\BR\\Vellumark_E\\forms\\TFlist";
}

TFlist::TFlist(QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), ok_(new QPushButton(tr("&Ok"), this)), cancel_(new QPushButton(tr("&Cancel"), this)) {
  setWindowTitle("Choose:");
  setMinimumSize(200, 250);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 25, 4, 4);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(2); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
  resize(415, 263);
  // Only the position is kept, as "x,y".
  const QStringList pos = QString::fromStdString(ReadRegistryValue(kFormsKey, "Pos")).split(',');
  bool okX = false, okY = false;
  if (pos.size() == 2) {
    const int x = pos[0].toInt(&okX), y = pos[1].toInt(&okY);
    if (okX && okY) move(x, y);
  }
}

TFlist::~TFlist() {
  if (!WindowSettingsReset()) WriteRegistryValue(kFormsKey, "Pos", QString("%1,%2").arg(x()).arg(y()).toStdString());
}

}  // namespace vellum
