// The two-way style question: the text picked again in the style box either redefines its style or is
// reformatted by it. "&Ok" closes with 1 (redefine) or 3 (reformat), "&Cancel" with 2. Reformatting, the
// change that stays within the selection, is the preselected answer. A cached dialog.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vellum {

class TFstileRif : public QDialog {
  Q_OBJECT
 public:
  explicit TFstileRif(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;  // the style's name, written by the opener
  QRadioButton* RadioButton1 = nullptr;  // "Modify style by using selected text as example"
  QRadioButton* RadioButton2 = nullptr;  // "Reformat selection by using style"
  QPushButton *BOk = nullptr, *BCancel = nullptr;
};

}  // namespace vellum
