// The e-mail set-up: the user's address and the outgoing SMTP server the form mails go through. The
// password is typed into a masked box and never shown: the box starts empty and says whether one is kept.
#pragma once
#include <QDialog>

#include "authoring/commands/DialogServices.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vellum {

class TFemail : public QDialog {
  Q_OBJECT
 public:
  explicit TFemail(QWidget* parent = nullptr);

  // FormShow: the boxes from the stored set-up (its password is not given).
  void SetValues(const EmailSetupValues& values);
  // The set-up as the boxes hold it: the result after OK. A password comes back only when one was typed
  // (or the stored one is to be forgotten).
  EmailSetupValues Values() const;

  QLineEdit *Email = nullptr, *Esmtp = nullptr, *Elogin = nullptr, *Epassword = nullptr;
  QSpinBox* Eport = nullptr;
  QCheckBox *CBtls = nullptr, *CBforget = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;
};

}  // namespace vellum
