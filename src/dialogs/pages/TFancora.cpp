// The anchor dialog.
#include "dialogs/pages/TFancora.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "platform/ModalDialogs.h"

namespace vellum {

TFancora::TFancora(int32_t value, QWidget* parent) : QDialog(parent) {
  setObjectName("Fancora");
  setWindowTitle("Anchor");
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel("Insert a new value for the anchor:", this);
  layout->addWidget(label);
  Eancora = new TOvSpinEdit(this);
  Eancora->setObjectName("Eancora");
  // Goes in before the text is selected below, so the selection covers the given number.
  Eancora->SetValue(value);  // no limits: every 32-bit number is an anchor's
  label->setBuddy(Eancora);
  layout->addWidget(Eancora);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BOk = new QPushButton("&Ok", this);
  BOk->setObjectName("BOk");
  BOk->setDefault(true);
  BAnnulla = new QPushButton("Ca&ncel", this);
  BAnnulla->setObjectName("BAnnulla");
  buttons->addWidget(BOk);
  buttons->addWidget(BAnnulla);
  layout->addLayout(buttons);
  // The result codes are this dialog's own: 1 is OK, 2 is Cancel. Escape ends in QDialog's reject
  // with 0, which counts as a cancel too, since the service tests for 1.
  connect(BOk, &QPushButton::clicked, this, [this] { done(1); });
  connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
  connect(Eancora, &TOvSpinEdit::Return, this, [this] { done(1); });
  // With the number selected and focused, the first key typed replaces it.
  Eancora->selectAll();
  Eancora->setFocus();
  // expandedTo takes the larger of each side: a hint of 180 by 110 gives 260 by 110.
  setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

int32_t TFancora::Value() const { return Eancora->Value(); }

void InstallAnchorDialog(DialogServices& services) {
  // The caller's value is written on OK alone; otherwise it stays as it was and false is returned.
  services.SetAnchorValueDialog([](CommandContext& c, int32_t& value) {
    TFancora dialog(value, c.window.DialogParent());
    if (ExecModal(dialog) != 1) return false;
    value = dialog.Value();
    return true;
  });
}

}  // namespace vellum
