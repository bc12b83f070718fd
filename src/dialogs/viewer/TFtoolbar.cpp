// The toolbars dialog: a list of the tool bars and their visibility modes.
#include "dialogs/viewer/TFtoolbar.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "authoring/widgets/TOvToolBar97.h"

namespace vellum {

namespace {

// Builds a dialog in which each visibility mode picked for a tool bar takes effect at once. Radios
// numbers its buttons from 0 in caption order, and those ids are cast straight to TVisibleMode, so
// the captions must stay in the enum's order. SetToolbars fills the list and bars_ side by side,
// so a list row is also an index into bars_; selecting a row loads that bar's mode into the
// radios, and clicking a radio writes it back.
QButtonGroup* Radios(QGroupBox* box, const std::initializer_list<const char*>& captions) {
  auto* group = new QButtonGroup(box);
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const char* caption : captions) {
    auto* b = new QRadioButton(caption, box);
    group->addButton(b, id++);
    layout->addWidget(b);
  }
  return group;
}

}  // namespace

TFtoolbar::TFtoolbar(QWidget* parent) : QDialog(parent) {
  setObjectName("TFtoolbar");
  setWindowTitle("Toolbars");
  auto* layout = new QGridLayout(this);
  ListaTool = new QListWidget(this);
  layout->addWidget(ListaTool, 0, 0, 4, 1);
  auto* selected = new QGroupBox("Selected toolbar:", this);
  RGsel = Radios(selected, {"Hide", "Show", "Automatic"});
  layout->addWidget(selected, 0, 1);
  auto* global = new QGroupBox("Global:", this);
  RGglob = Radios(global, {"Hide all", "Show all", "Automatic"});
  // The ids of RGglob follow the caption order, so vmAuto picks the third button; with one always
  // checked, BapplicaGlob has a mode to apply from the start.
  RGglob->button(vmAuto)->setChecked(true);
  BapplicaGlob = new QPushButton("Apply global", global);
  global->layout()->addWidget(BapplicaGlob);
  layout->addWidget(global, 1, 1);
  layout->setRowStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  BOk = new QPushButton("&Ok", this);
  BAnnulla = new QPushButton("&Cancel", this);
  BOk->setDefault(true);
  buttons->addWidget(BOk);
  buttons->addWidget(BAnnulla);
  layout->addLayout(buttons, 3, 1);
  connect(ListaTool, &QListWidget::currentRowChanged, this, &TFtoolbar::ListaToolClick);
  connect(RGsel, &QButtonGroup::idClicked, this, &TFtoolbar::RGselClick);
  connect(BapplicaGlob, &QPushButton::clicked, this, &TFtoolbar::BapplicaGlobClick);
  connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BAnnulla, &QPushButton::clicked, this, &QDialog::reject);  // changes already made stay
}

// Null entries are skipped in both lists, which keeps rows and indexes equal: {A, null, B} gives B
// row 1.
void TFtoolbar::SetToolbars(const std::vector<TOvToolBar97*>& bars) {
  ListaTool->clear();
  bars_.clear();
  for (TOvToolBar97* bar : bars) {
    if (!bar) continue;
    bars_.emplace_back(bar);
    ListaTool->addItem(bar->windowTitle());
  }
  // Selecting the first row also runs ListaToolClick, which sets the radios.
  if (ListaTool->count()) ListaTool->setCurrentRow(0);
}

// Gives nullptr for a row out of range, such as -1 with nothing selected, and for a bar destroyed
// since it was listed.
TOvToolBar97* TFtoolbar::ToolbarAt(int row) const {
  return row >= 0 && row < static_cast<int>(bars_.size()) ? bars_[static_cast<size_t>(row)].data() : nullptr;
}

void TFtoolbar::ListaToolClick() {
  // setChecked does not emit idClicked, so showing the mode does not apply it again.
  if (TOvToolBar97* bar = ToolbarAt(ListaTool->currentRow())) RGsel->button(bar->VisibleMode())->setChecked(true);
}

void TFtoolbar::RGselClick() {
  TOvToolBar97* bar = ToolbarAt(ListaTool->currentRow());
  if (bar && RGsel->checkedId() >= 0) bar->SetVisibleMode(static_cast<TVisibleMode>(RGsel->checkedId()));
}

void TFtoolbar::BapplicaGlobClick() {
  const int mode = RGglob->checkedId();
  if (mode < 0) return;
  for (const QPointer<TOvToolBar97>& bar : bars_)
    if (bar) bar->SetVisibleMode(static_cast<TVisibleMode>(mode));
  // The selected bar may have a new mode now, so its radios are read again.
  ListaToolClick();
}

}  // namespace vellum
