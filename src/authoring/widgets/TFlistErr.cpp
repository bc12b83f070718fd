// The dialog that lists error lines (for example the errors of a save that failed).
#include "authoring/widgets/TFlistErr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Win1252.h"

namespace vellum {

TFlistErr::TFlistErr(QWidget* parent)
    : QDialog(parent),
      label_(new QLabel(tr("Error list:"), this)),
      list_(new QListWidget(this)),
      ok_(new QPushButton(tr("&Ok"), this)),
      cancel_(new QPushButton(tr("&Cancel"), this)) {
  setWindowTitle("Errors");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  cancel_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(2); });
  resize(306, 238);
}

void TFlistErr::SetErrors(const std::vector<std::string>& lines) {
  list_->clear();
  for (const std::string& line : lines) list_->addItem(ToUnicode(line));
}

}  // namespace vellum
