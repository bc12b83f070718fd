/*
 * Asks whether to add rows or columns, on which side of the current cell and how many. The
 * constructor builds the controls with their defaults, and the getters read those controls live,
 * so a caller can use them after the dialog has closed while the object still exists. OK ends the
 * dialog with 1 and Cancel with 2, so the caller has to compare with 1 and not just test for
 * nonzero.
 */
#include "dialogs/tables/TFaggInTab.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "authoring/widgets/TOvSpinEdit.h"

namespace vellum {

TFaggInTab::TFaggInTab(QWidget* parent) : QDialog(parent) {
  setObjectName("TFaggInTab");
  setWindowTitle("Add rows/columns");
  auto* tipo = new QGroupBox("Add", this);
  // Radio buttons exclude each other among siblings, so each pair needs its own group box as
  // parent.
  RBrows = new QRadioButton("Rows", tipo);
  RBcolumns = new QRadioButton("Columns", tipo);
  RBrows->setChecked(true);
  auto* t = new QVBoxLayout(tipo);
  t->addWidget(RBrows);
  t->addWidget(RBcolumns);
  auto* posiz = new QGroupBox("Position", this);
  RBbefore = new QRadioButton("before selected cell", posiz);
  RBafter = new QRadioButton("after", posiz);
  RBbefore->setChecked(true);
  auto* p = new QVBoxLayout(posiz);
  p->addWidget(RBbefore);
  p->addWidget(RBafter);
  Enum = new TOvSpinEdit(this);
  Enum->SetMinValue(1);
  Enum->SetMaxValue(20);
  Enum->SetValue(1);
  Enum->setMaximumWidth(70);
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  BOk->setDefault(true);
  auto* groups = new QHBoxLayout;
  groups->addWidget(tipo);
  groups->addWidget(posiz);
  auto* number = new QHBoxLayout;
  number->addWidget(new QLabel("Number:", this));
  number->addWidget(Enum);
  number->addStretch();
  number->addWidget(BOk);
  number->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(groups);
  all->addLayout(number);
  connect(BOk, &QPushButton::clicked, this, [this] { done(1); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
}

bool TFaggInTab::Columns() const { return RBcolumns->isChecked(); }
int TFaggInTab::Position() const { return RBafter->isChecked() ? 1 : 0; }
// Repeats the spin's limits, so the count stays within 1 to 20 whatever the control returns: 0
// would give 1.
int TFaggInTab::Count() const { return std::clamp<int>(Enum->Value(), 1, 20); }

}  // namespace vellum
