// The windows dialog: the program's other open windows, shown or closed from a list.
#pragma once
#include <QDialog>
#include <QPointer>
#include <vector>

class QListWidget;
class QPushButton;

namespace vellum {

class TFFinestre : public QDialog {
  Q_OBJECT
 public:
  explicit TFFinestre(QWidget* parent = nullptr);

  // FormShow: one line per window (its caption); windows already gone and the dialog itself are left out.
  void SetWindows(const std::vector<QWidget*>& windows);
  // The window of a line (nullptr once it is gone).
  QWidget* WindowAt(int row) const;

  void BchiudiClick();       // closes the selected window and removes its line
  void BMostraClick();       // shows the selected window; the dialog stays in front
  void BchiudiTuttoClick();  // closes them all in order; one that refuses stops it, its line removed

  QListWidget* ListBox1 = nullptr;
  QPushButton *Bchiudi = nullptr, *BMostra = nullptr, *BchiudiTutto = nullptr, *BOk = nullptr, *BAnnulla = nullptr;

 private:
  std::vector<QPointer<QWidget>> windows_;  // per line
};

}  // namespace vellum
