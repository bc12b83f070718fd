// The insert-symbol dialog: every character from code 32 to 255 of a font in a grid of 32 columns and 7
// rows (the codes read through the Windows-1252 table); OK returns the chosen one. A cached dialog.
#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vellum {

class DialogServices;

class TFInsSym : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kColumns = 32, kRows = 7, kFirstCode = 32;

  explicit TFInsSym(QWidget* parent = nullptr);

  // Set by the opener before showing.
  std::string SymbolFont = "Times New Roman";
  // The chosen character's code, after OK.
  unsigned char ChosenChar = 0;

  // FormShow: the cells sized from the grid's size and filled in SymbolFont; the magnifier hidden.
  void FormShow();
  // The code a cell shows.
  static int CodeAt(int column, int row) { return row * kColumns + column + kFirstCode; }

  void Button2Click();  // OK: the current cell's character

  QTableWidget* StringGrid1 = nullptr;
  QLabel* Panel1 = nullptr;  // the magnifier
  QPushButton *Button1 = nullptr, *Button2 = nullptr;

 private:
  void ShowMagnifier(int row, int column);
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool filled_ = false;
};

// Puts the symbol dialog into a window's dialog services.
void InstallSymbolDialog(DialogServices& services);

}  // namespace vellum
