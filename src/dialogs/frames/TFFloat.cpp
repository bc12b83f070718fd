#include "dialogs/frames/TFFloat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"

namespace vellum {
namespace {

TOvSpinEdit* Spin(QWidget* parent, int min, int max, int value) {
  auto* e = new TOvSpinEdit(parent);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->SetValue(value);
  e->setMaximumWidth(80);
  return e;
}

}  // namespace

TFFloat::TFFloat(QWidget* parent) : QDialog(parent) {
  setObjectName("TFFloat");
  setWindowTitle("Insert independent frame");
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget;
  BscegliPag = new QPushButton("browse page...", page);
  LabelPag = new QLabel(page);
  EditX = Spin(page, 0, 10000, 70);
  EditY = Spin(page, 0, 10000, 70);
  CBpercent = new QCheckBox("Percent", page);
  EditMH = Spin(page, 0, 100, 2);
  EditMW = Spin(page, 0, 100, 2);
  BBorderCol = new QPushButton(page);
  Ename = new QLineEdit(page);
  Ename->setMaxLength(79);
  CBscroll = new QCheckBox("Scrolling", page);
  CBuseframeset = new QCheckBox("show frames", page);
  auto* g = new QGridLayout(page);
  g->addWidget(BscegliPag, 0, 0);
  g->addWidget(LabelPag, 0, 1, 1, 3);
  g->addWidget(new QLabel("Size (X,Y):", page), 1, 0);
  g->addWidget(EditX, 1, 1);
  g->addWidget(EditY, 1, 2);
  g->addWidget(CBpercent, 1, 3);
  g->addWidget(new QLabel("Margins:", page), 2, 0);
  g->addWidget(EditMH, 2, 1);
  g->addWidget(EditMW, 2, 2);
  g->addWidget(new QLabel("Margin color:", page), 3, 0);
  g->addWidget(BBorderCol, 3, 1);
  g->addWidget(new QLabel("Name:", page), 4, 0);
  g->addWidget(Ename, 4, 1, 1, 3);
  g->addWidget(CBscroll, 5, 0);
  g->addWidget(CBuseframeset, 5, 1, 1, 2);
  g->setRowStretch(6, 1);
  tabs->addTab(page, "Parameters:");
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tabs, 1);
  all->addLayout(buttons);
  resize(430, 300);
  Warn = [](const char* text) { ShowWarning(text); };
  connect(BscegliPag, &QPushButton::clicked, this, [this] {
    if (!ChoosePage) return;
    const int32_t chosen = ChoosePage(page_);
    if (chosen >= 0) SetPage(chosen);
  });
  connect(CBpercent, &QCheckBox::toggled, this, [this](bool on) {
    if (on) LowerToPercent();
  });
  connect(CBscroll, &QCheckBox::clicked, this, [this] {
    if (CBpercent->isChecked()) LowerToPercent();
  });
  connect(BBorderCol, &QPushButton::clicked, this, [this] {
    uint32_t c = marginColour_;
    if (ChooseColour && ChooseColour(c)) {
      marginColour_ = c & 0xFFFFFF;
      ShowColour();
    }
  });
  connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
  ShowColour();
}

void TFFloat::SetFloating(const FloatingValues& v, bool existing) {
  setWindowTitle(existing ? "Independent frame properties" : "Insert independent frame");
  EditX->SetValue(v.width);
  EditY->SetValue(v.height);
  CBpercent->setChecked(v.percent);
  EditMH->SetValue(v.marginHeight);
  EditMW->SetValue(v.marginWidth);
  marginColour_ = v.marginColour;
  Ename->setText(QString::fromLocal8Bit(v.name.c_str()));
  CBscroll->setChecked(v.scrolling);
  CBuseframeset->setChecked(v.showFrames);
  ShowColour();
  SetPage(v.page);
}

FloatingValues TFFloat::Floating() const {
  FloatingValues v;
  v.width = EditX->Value();
  v.height = EditY->Value();
  v.percent = CBpercent->isChecked();
  v.marginHeight = EditMH->Value();
  v.marginWidth = EditMW->Value();
  v.marginColour = marginColour_;
  v.name = Ename->text().toLocal8Bit().toStdString();
  v.scrolling = CBscroll->isChecked();
  v.showFrames = CBuseframeset->isChecked();
  v.page = page_;
  return v;
}

void TFFloat::SetPage(int32_t page) {
  page_ = page;
  const std::string name = page >= 0 && PageName ? PageName(page) : std::string();
  LabelPag->setText(page >= 0 ? "(" + QString::fromLocal8Bit(name.c_str()) + ")" : QString());
}

void TFFloat::OkClick() {
  if (HoldsHost && HoldsHost(page_)) {
    if (Warn) Warn(kPageInSelf);
    return;
  }
  done(1);
}

void TFFloat::ShowColour() {
  QPixmap swatch(24, 14);
  swatch.fill(QColor(marginColour_ & 0xFF, (marginColour_ >> 8) & 0xFF, (marginColour_ >> 16) & 0xFF));
  BBorderCol->setIcon(QIcon(swatch));
}

void TFFloat::LowerToPercent() {
  if (EditX->Value() > 100) EditX->SetValue(100);
  if (EditY->Value() > 100) EditY->SetValue(100);
}

}  // namespace vellum
