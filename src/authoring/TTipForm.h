// The tip window: a random tip about the program, "Next" for another, and the check box that keeps it
// showing at the next start. At start it stands in while the main window is built.
#pragma once
#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vellum {

class TTipForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTipForm(QWidget* parent = nullptr);

  // The tips, one a line ("\r\n" between them); the program's own list when not set.
  void SetTips(const std::string& block);
  const std::vector<std::string>& Tips() const { return tips_; }
  void NextClick();
  // "Close": the check box decides whether the window shows at the next start (option TipOfTheDay, as
  // the program options keep it). Closing by the title bar writes nothing.
  void OkClick();

  QLabel* Header() const { return header_; }
  QLabel* TipText() const { return tipText_; }
  QCheckBox* ShowAtStart() const { return showAtStart_; }
  QPushButton* Next() const { return next_; }
  QPushButton* CloseBtn() const { return closeBtn_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::vector<std::string> tips_;
  QLabel* header_;
  QLabel* tipText_;
  QCheckBox* showAtStart_;
  QPushButton* next_;
  QPushButton* closeBtn_;
};

// The program's tips, one a line.
const std::string& ProgramTips();

}  // namespace vellum
