// A tool bar with a visibility mode and a disabled state of its own.
#pragma once
#include <QToolBar>

namespace vellum {

enum TVisibleMode { vmEverInvisible = 0, vmEverVisible = 1, vmAuto = 2 };

class TOvToolBar97 : public QToolBar {
  Q_OBJECT
 public:
  explicit TOvToolBar97(const QString& title, QWidget* parent = nullptr);

  TVisibleMode VisibleMode() const { return mode_; }
  void SetVisibleMode(TVisibleMode mode);
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool disabled);

 private:
  void Apply();
  TVisibleMode mode_ = vmAuto;
  bool disabled_ = false;
};

}  // namespace vellum
