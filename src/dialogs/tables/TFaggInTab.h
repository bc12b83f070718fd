// "Add rows/columns": how many rows or columns go before or after the current cell.
#pragma once
#include <QDialog>

class QPushButton;
class QRadioButton;

namespace vellum {

class TOvSpinEdit;

class TFaggInTab : public QDialog {
  Q_OBJECT
 public:
  explicit TFaggInTab(QWidget* parent = nullptr);
  bool Columns() const;
  int Position() const;  // 0 before the selected cell, 1 after
  int Count() const;

  QRadioButton* RBrows = nullptr;
  QRadioButton* RBcolumns = nullptr;
  QRadioButton* RBbefore = nullptr;
  QRadioButton* RBafter = nullptr;
  TOvSpinEdit* Enum = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;
};

}  // namespace vellum
