// The toolbars dialog: the visibility mode of each of the main window's tool bars, or of all at once.
// A change applies at once (Cancel leaves it).
#pragma once
#include <QDialog>
#include <QPointer>
#include <vector>

class QButtonGroup;
class QListWidget;
class QPushButton;

namespace vellum {

class TOvToolBar97;

class TFtoolbar : public QDialog {
  Q_OBJECT
 public:
  explicit TFtoolbar(QWidget* parent = nullptr);

  // FormShow: one line per tool bar (its title), in the order given.
  void SetToolbars(const std::vector<TOvToolBar97*>& bars);
  TOvToolBar97* ToolbarAt(int row) const;

  void ListaToolClick();      // the selected bar's mode into RGsel
  void RGselClick();          // the selected bar takes the mode chosen
  void BapplicaGlobClick();   // every bar takes the mode of RGglob

  QListWidget* ListaTool = nullptr;
  QButtonGroup *RGsel = nullptr, *RGglob = nullptr;  // ids: 0 hide, 1 show, 2 automatic
  QPushButton *BapplicaGlob = nullptr, *BOk = nullptr, *BAnnulla = nullptr;

 private:
  std::vector<QPointer<TOvToolBar97>> bars_;
};

}  // namespace vellum
