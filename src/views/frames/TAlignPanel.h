// A panel whose children can be aligned to its edges or its client area, stacked in their order.
#pragma once
#include <QFrame>
#include <functional>

namespace vellum {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Children that are TAlignPanels with an alignment are placed inside the contents rectangle: top ones
// from the top in the order of their current tops, then bottom, left, right, and the client ones fill
// what is left. Hidden children take no room.
class TAlignPanel : public QFrame {
 public:
  explicit TAlignPanel(QWidget* parent = nullptr);

  TAlign Align() const { return align_; }
  // Changing the alignment re-aligns the parent.
  void SetAlign(TAlign a);
  // While suspended (counted), AlignControls does nothing; resuming aligns once.
  void DisableAlign() { ++alignLock_; }
  void EnableAlign();
  void AlignControls();
  // Fired after every resize, once the children are aligned.
  std::function<void(QWidget*)> OnResize;

  // Aligns the children of w when it is a TAlignPanel.
  static void RealignParentOf(QWidget* w);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  TAlign align_ = TAlign::alNone;
  int alignLock_ = 0;
};

}  // namespace vellum
