// A tool bar with a visibility mode and a disabled state of its own. The window shows and hides its bars
// as it needs them; a bar set to "always shown" or "always hidden" keeps to that instead, and an
// automatic one follows the window while it is not disabled.
#pragma once
#include <QToolBar>

#include <functional>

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
  void setVisible(bool visible) override;
  // A bar hidden at start gets its buttons when it first shows, by whatever route (the window, the
  // tool bars' pop-up menu, the toolbars dialog, a restored layout): it stands in the window empty, in
  // its place, until then.
  void FillWhenFirstShown(std::function<void(TOvToolBar97&)> fill);
  // Gives the bar its buttons now if it has not got them yet.
  void Fill();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Apply();
  std::function<void(TOvToolBar97&)> fill_;
  TVisibleMode mode_ = vmAuto;
  bool disabled_ = false;
  bool wanted_ = true;  // what the window asked for last
};

// Tool bars of a window on the screen shown and hidden together: while it lives, the window's layout waits,
// and it lays the window out once when it goes, instead of once for every bar that came or went.
class ToolbarLayoutBatch {
 public:
  explicit ToolbarLayoutBatch(QWidget& window);
  ~ToolbarLayoutBatch();
  ToolbarLayoutBatch(const ToolbarLayoutBatch&) = delete;
  ToolbarLayoutBatch& operator=(const ToolbarLayoutBatch&) = delete;

 private:
  QLayout* layout_ = nullptr;
};

}  // namespace vellum
