/*
 * Builds a question with two radio buttons and turns the button pressed, with the radio choice at
 * that moment, into the dialog's result code.
 */
#include "dialogs/styles/TFstileRif.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vellum {

TFstileRif::TFstileRif(QWidget* parent) : QDialog(parent) {
  setObjectName("TFstileRif");
  setWindowTitle("Style");
  auto* v = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  v->addWidget(Label1);
  RadioButton1 = new QRadioButton("Modify style by using selected text as example", this);
  RadioButton2 = new QRadioButton("Reformat selection by using style", this);
  RadioButton2->setChecked(true);
  v->addWidget(RadioButton1);
  v->addWidget(RadioButton2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BOk = new QPushButton("&Ok", this);
  BOk->setDefault(true);
  BCancel = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  v->addLayout(buttons);
  connect(BOk, &QPushButton::clicked, this, [this] { done(RadioButton1->isChecked() ? 1 : 3); });
  // Escape or the window's close button ends in QDialog::reject with result 0, not 2, so a caller
  // must take both values as a cancel.
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
}

}  // namespace vellum
