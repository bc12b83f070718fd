// The seam for a dialog shown modally.
#include "platform/ModalDialogs.h"

#include <QDialog>
#include <QPushButton>
#include <utility>

namespace vellum {

namespace {

ModalAnswerer& Answerer() {
  static ModalAnswerer answerer;
  return answerer;
}

}  // namespace

int ExecModal(QDialog& dialog) {
  if (!Answerer()) return dialog.exec();
  dialog.setResult(QDialog::Rejected);
  const ModalAnswerer answerer = Answerer();  // the dialog may install another one meanwhile
  answerer(dialog);
  if (dialog.isVisible()) dialog.hide();
  return dialog.result();
}

void MakeOkTheDefault(QDialog& dialog, QPushButton& ok) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b != &ok) b->setAutoDefault(false);
  ok.setAutoDefault(true);
  ok.setDefault(true);
}

ModalAnswerer SetModalAnswerer(ModalAnswerer answerer) { return std::exchange(Answerer(), std::move(answerer)); }

}  // namespace vellum
