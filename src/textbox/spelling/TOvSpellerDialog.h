// The spelling dialog: walks the texts its checker hands out and lets the user change, skip, ignore,
// add or delete each problem word.
#pragma once
#include <QDialog>
#include <set>
#include <string>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;

namespace vellum {

class TOvSpellChecker;

class TOvSpellerDialog : public QDialog {
 public:
  explicit TOvSpellerDialog(TOvSpellChecker& checker, QWidget* parent = nullptr);

  // One run: the first text, then the check loop; it waits for the user (through the checker's runner,
  // else modally or modelessly as the checker says) until the run has finished.
  void Begin();
  bool Running() const { return running_; }
  void Recaption();
  // The correction typed into the red span; empty while the user has typed nothing.
  std::string TypedCorrection() const;
  // Replaces the red span's text as if the user had typed it.
  void TypeCorrection(const QString& text);

  QLabel* InfoMsg;
  QTextEdit* Misspelling;
  QLabel* Label2;
  QListWidget* Variants;
  QPushButton *ChangeButton, *ChangeAllButton, *SkipButton, *SkipAllButton, *AddButton, *DelButton,
      *CancelButton, *CancelEdit, *StartButton, *Bresume, *BSalta;
  QWidget* Panel1;
  QProgressBar* ProgressBar1;

 private:
  void CheckLoop();
  void ShowProblem(int32_t status);
  void Finish();
  void Wait();
  void ShowLine();
  void TextEdited();
  void EndEdit();
  std::string SelectedSuggestion() const;
  void Change();
  void ChangeAll();
  void Act(void (TOvSpellChecker::*op)());

  TOvSpellChecker& checker_;
  bool running_ = false;
  bool waiting_ = false;
  // The line shown around the problem: text before, the problem word, text after.
  QString before_, word_, after_, typed_;
  bool editing_ = false, restoring_ = false;
  struct ButtonState {
    bool changeEnabled, changeAllEnabled, skipAllEnabled, addEnabled, delVisible;
  } saved_{};
  // Change-always replacements made at one place, so that two words changing into each other end.
  int32_t cycleOffset_ = -1;
  std::set<std::string> cycleWords_;
};

}  // namespace vellum
