// The windows dialog: a list of the program's other windows with Close, Show and Close all.
#include "dialogs/viewer/TFFinestre.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace vellum {

TFFinestre::TFFinestre(QWidget* parent) : QDialog(parent) {
  setObjectName("TFFinestre");
  setWindowTitle("Windows");
  auto* layout = new QGridLayout(this);
  ListBox1 = new QListWidget(this);
  layout->addWidget(ListBox1, 0, 0, 6, 1);
  Bchiudi = new QPushButton("C&lose", this);
  BMostra = new QPushButton("&Show", this);
  BchiudiTutto = new QPushButton("Close &all", this);
  BOk = new QPushButton("&Ok", this);
  BAnnulla = new QPushButton("&Cancel", this);
  BOk->setDefault(true);
  int row = 0;
  for (QPushButton* b : {Bchiudi, BMostra, BchiudiTutto}) layout->addWidget(b, row++, 1);
  layout->setRowStretch(3, 1);
  layout->addWidget(BOk, 4, 1);
  layout->addWidget(BAnnulla, 5, 1);
  connect(Bchiudi, &QPushButton::clicked, this, &TFFinestre::BchiudiClick);
  connect(BMostra, &QPushButton::clicked, this, &TFFinestre::BMostraClick);
  connect(BchiudiTutto, &QPushButton::clicked, this, &TFFinestre::BchiudiTuttoClick);
  // A double click acts like Show on the current row.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TFFinestre::BMostraClick);
  connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BAnnulla, &QPushButton::clicked, this, &QDialog::reject);  // closed windows stay closed
  resize(420, 260);
}

// Row i of the list and windows_[i] always describe the same window, so entries are skipped before
// either is filled and later removals must hit both.
void TFFinestre::SetWindows(const std::vector<QWidget*>& windows) {
  ListBox1->clear();
  windows_.clear();
  for (QWidget* w : windows) {
    if (!w || w == this) continue;
    windows_.emplace_back(w);
    ListBox1->addItem(w->windowTitle());
  }
  if (ListBox1->count()) ListBox1->setCurrentRow(0);
}

// Null means either a row out of range, such as -1 for no selection, or a window destroyed since
// the list was filled.
QWidget* TFFinestre::WindowAt(int row) const {
  return row >= 0 && row < static_cast<int>(windows_.size()) ? windows_[static_cast<size_t>(row)].data() : nullptr;
}

void TFFinestre::BchiudiClick() {
  const int row = ListBox1->currentRow();
  if (row < 0) return;
  if (QWidget* w = WindowAt(row)) w->close();
  // takeItem passes ownership of the item to the caller, hence the delete.
  delete ListBox1->takeItem(row);
  windows_.erase(windows_.begin() + row);
}

void TFFinestre::BMostraClick() {
  QWidget* w = WindowAt(ListBox1->currentRow());
  if (!w) return;
  // show() alone would leave a minimized window minimized.
  if (w->isMinimized()) w->showNormal();
  else w->show();
  w->raise();
  // Brings the dialog back above the window just raised, so the user can go on working in the
  // list.
  raise();
  activateWindow();
}

void TFFinestre::BchiudiTuttoClick() {
  while (ListBox1->count()) {
    // Takes a guarded copy before closing, since a window may delete itself on close. One that is
    // already gone counts as closed, and the loop keeps working on row 0 until the list is empty.
    QPointer<QWidget> w = windows_.front();
    const bool closed = !w || w->close();
    delete ListBox1->takeItem(0);
    windows_.erase(windows_.begin());
    if (!closed) return;  // it refused: the dialog stays open
  }
  accept();
}

}  // namespace vellum
