// The e-mail set-up: the address, the server, its port, TLS and login; the password in a masked box.
#include "dialogs/options/TFemail.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/system/ProgramProfile.h"
#include "platform/Win1252.h"

namespace vellum {

// The dialog starts with empty boxes; SetValues fills them before it is shown, and Values reads
// them after OK.
TFemail::TFemail(QWidget* parent) : QDialog(parent) {
  setObjectName("TFemail");
  setWindowTitle("Email configuration");
  auto* layout = new QVBoxLayout(this);
  // The reading program has no menu item for the set-up: it is offered again when a mail cannot be sent.
  auto* intro = new QLabel(CurrentProgramProfile() == ProgramProfile::Reading
                               ? "This is a one-time setup you should do for sending emails. When an email cannot "
                                 "be sent, you will be offered to change it."
                               : "This is a one-time setup you should do for sending emails. You can change this "
                                 "later in Tools >Email options.",
                           this);
  intro->setObjectName("Intro");
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  Email = new QLineEdit(this);
  Email->setPlaceholderText("name@example.org");
  Esmtp = new QLineEdit(this);
  Esmtp->setPlaceholderText("smtp.example.org");
  Eport = new QSpinBox(this);
  // Port 0 is the lowest value, and a QSpinBox shows its special text at the minimum. So 0 reads
  // "standard", and Values() hands 0 back for it.
  Eport->setRange(0, 65535);
  Eport->setSpecialValueText("standard");
  CBtls = new QCheckBox("TLS from the start (SMTPS); otherwise STARTTLS when the server offers it", this);
  Elogin = new QLineEdit(this);
  Elogin->setPlaceholderText("none");
  Epassword = new QLineEdit(this);
  Epassword->setEchoMode(QLineEdit::Password);
  // Keeps the password out of input method composition, which would handle the typed characters
  // outside this box.
  Epassword->setAttribute(Qt::WA_InputMethodEnabled, false);
  CBforget = new QCheckBox("Forget the stored password", this);
  form->addRow("Your e-mail address:", Email);
  form->addRow("Outgoing SMTP server name:", Esmtp);
  form->addRow("Port:", Eport);
  form->addRow(QString(), CBtls);
  form->addRow("Login:", Elogin);
  form->addRow("Password:", Epassword);
  form->addRow(QString(), CBforget);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  Button1 = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
  Button2 = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Ticking the box empties and disables the password box, so a new password and the wish to
  // forget the old one cannot be given together. Unticking enables it again but does not bring the
  // typed text back.
  connect(CBforget, &QCheckBox::toggled, Epassword, [this](bool on) {
    Epassword->setEnabled(!on);
    if (on) Epassword->clear();
  });
  layout->addWidget(buttons);
  resize(520, sizeHint().height());
}

void TFemail::SetValues(const EmailSetupValues& v) {
  Email->setText(ToUnicode(v.settings.sender));
  Esmtp->setText(ToUnicode(v.settings.host));
  Eport->setValue(v.settings.port);
  CBtls->setChecked(v.settings.tls);
  Elogin->setText(QString::fromStdString(v.settings.login));
  Epassword->clear();
  Epassword->setPlaceholderText(v.passwordStored ? "(kept; type to replace it)" : QString());
  // Unticking also enables the password box again, through the toggled handler. It comes before
  // the hiding below, so a hidden box cannot ask for the password to be forgotten.
  CBforget->setChecked(false);
  CBforget->setVisible(v.passwordStored);
}

// The password has three outcomes: the box ticked gives passwordChanged with no password set
// (forget), typed text gives passwordChanged with that text (replace), and neither leaves both
// fields untouched (keep).
EmailSetupValues TFemail::Values() const {
  EmailSetupValues v;
  v.settings.sender = FromUnicode(Email->text().trimmed());
  v.settings.host = FromUnicode(Esmtp->text().trimmed());
  v.settings.port = Eport->value();
  v.settings.tls = CBtls->isChecked();
  // The login travels as UTF-8 here and in SetValues, unlike the address and server, which go
  // through ToUnicode and FromUnicode; both directions have to stay paired.
  v.settings.login = Elogin->text().trimmed().toStdString();
  if (CBforget->isChecked()) {
    v.passwordChanged = true;
  } else if (!Epassword->text().isEmpty()) {
    // Not trimmed like the other boxes: a space at either end belongs to the password.
    v.settings.password = Epassword->text().toStdString();
    v.passwordChanged = true;
  }
  return v;
}

}  // namespace vellum
