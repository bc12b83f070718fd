// The stub's three windows: "E-book Setup", the overwrite question and the password question.
#pragma once
#include <QDialog>
#include <memory>

#include "stub/Unspool.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vellum::stub {

// "Insert Password...": a masked field of at most 79 characters; only "&Ok" ends it.
class TPasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordDialog(QWidget* parent = nullptr);
  QString Password() const;
  QLineEdit* Field() const { return field_; }
  QPushButton* OkButton() const { return ok_; }
  void reject() override {}  // Escape and the close box do not end it

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QLineEdit* field_;
  QPushButton* ok_;
};

// "Confirm overwrite of...": Yes overwrites, No (or Escape) skips; "Don't ask again" makes the answer
// the rule for the rest of the pass.
class TOverwriteDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TOverwriteDialog(const QString& fileName, QWidget* parent = nullptr);
  bool Overwrite() const { return result() == QDialog::Accepted; }
  bool DontAskAgain() const;
  QString Text() const;
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }
  QCheckBox* DontAskBox() const { return dontAsk_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QPlainTextEdit* text_;
  QPushButton* yes_;
  QPushButton* no_;
  QCheckBox* dontAsk_;
};

// "E-book Setup": lists the archive and shows the licence when started, installs on "&Install".
class TSetupDialog : public QDialog, public StubQuestions {
  Q_OBJECT
 public:
  enum State { Idle = 0, Installing = 1, Finished = 2 };

  TSetupDialog(const ArchiveSource& source, int64_t archiveOffset, StubLauncher& launcher, QWidget* parent = nullptr);
  ~TSetupDialog() override;
  // The list pass: fills the entry list, takes the command and shows the licence.
  void Start();

  State SetupState() const { return state_; }
  TUnspool& Core() { return *core_; }
  QLineEdit* PathField() const { return path_; }
  QPushButton* InstallButton() const { return install_; }
  QPushButton* ExitButton() const { return exit_; }
  QPlainTextEdit* LicenceBox() const { return licence_; }
  QLineEdit* StatusLine() const { return status_; }

  void Message(const std::string& caption, const std::string& text) override;
  std::string AskPassword() override;
  bool AskOverwrite(const std::string& fileName, bool& dontAskAgain) override;
  void Status(const std::string& text) override;
  void ShowLicence(const std::string& text) override;
  void reject() override { ExitClicked(); }  // Escape is Exit, and only while idle

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void InstallClicked();
  void ExitClicked();

  std::unique_ptr<TUnspool> core_;
  State state_ = Idle;
  QLineEdit* path_;
  QPushButton* install_;
  QPushButton* exit_;
  QPlainTextEdit* licence_;
  QLineEdit* status_;
};

// Places a window in the middle of its screen, keeping its size. The dialogs call it when they are
// shown, once their layout has given them their final size.
void CentreOnScreen(QWidget* w);

}  // namespace vellum::stub
