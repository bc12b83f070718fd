// The selection look of a page object: eight sizing handles, the dotted outline and the rubber band of a move.
#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "textbox/controls/DragOverlay.h"
#include "textbox/controls/TOvTransCustomControl.h"

namespace vellum {

class TDragBorderGroup;
class TDragCustomControl;

// One strip of the dotted outline, one pixel outside the object's rectangle.
class TBoxBorder : public TTransNoEventsControl {
  Q_OBJECT
 public:
  TBoxBorder(TDragCustomControl* pageObject, uint8_t side, QWidget* parent);
  uint8_t Side() const { return side_; }
  TDragCustomControl* PageObject() const { return pageObject_; }
  // Places the strip on its side of the group's rectangle (side 0 is not placed).
  void Place(const QRect& r);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  uint8_t side_;
  TDragCustomControl* pageObject_;
};

// One 8 x 8 sizing handle. Pressing it starts a move phase of its group; dragging it in size mode 2
// resizes the group's rectangle, so only the rubber band moves until the release.
class TDragBorder : public TTransMouseControl {
  Q_OBJECT
 public:
  TDragBorder(TDragCustomControl* pageObject, uint8_t kind, QWidget* parent);
  uint8_t Kind() const { return kind_; }
  uint8_t SizeMode() const { return sizeMode_; }
  void SetSizeMode(uint8_t m) { sizeMode_ = m; }
  bool Dragging() const { return dragging_; }
  TDragCustomControl* PageObject() const { return pageObject_; }
  // While the group moves the handle stays in place for the mouse but draws nothing: hiding it would
  // end the mouse grab of the press that started the move.
  void SetDrawn(bool on);
  bool Drawn() const { return drawn_; }
  void Place(const QRect& r);
  // The widget a press on the handle leaves the focus with: the focused widget inside the object (a
  // table's cell being edited), else the object.
  static QWidget* FocusStandIn(TDragCustomControl* pageObject);
  // The handle stands for the widget that has the focus inside its object now.
  void FollowFocus();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TDragBorderGroup* Group() const;

  uint8_t kind_;
  uint8_t sizeMode_ = 1;
  bool dragging_ = false;
  bool drawn_ = true;
  QRect boundsAtPress_;
  QPoint pressPoint_;
  TDragCustomControl* pageObject_;
};

// The handles and strips of one page object. They are children of the object's parent, never of the
// object itself, so they can stand outside its rectangle; the group owns them.
class TDragBorderGroup : public QObject {
  Q_OBJECT
 public:
  explicit TDragBorderGroup(TDragCustomControl* pageObject);
  ~TDragBorderGroup() override;

  std::function<void(TDragBorderGroup*)> OnMoveStart, OnMoveStop;
  // The handles were placed again because a widget between the object and their host moved.
  std::function<void(TDragBorderGroup*)> OnPlaced;

  // The widget the handles, the outline and the band stand in: the object's parent, or for an object
  // inside a table's cell the box that holds the table (see Host in the .cpp).
  QWidget* Host() const;
  // Where the object's parent's origin lies in the host.
  QPoint HostOffset() const;

  TDragCustomControl* PageObject() const { return pageObject_; }
  // In the client coordinates of the object's parent (the handles stand where it lies in their host).
  void SetRect(int left, int top, int width, int height);
  void SetRect(const QRect& r) { SetRect(r.x(), r.y(), r.width(), r.height()); }
  QRect GetRect() const { return rect_; }

  // Active: white handles and the outline. Marked: grey handles and the outline (an object inside a text
  // selection). They exclude each other; ending either frees the handles.
  void SetActive(bool on);
  void SetMarked(bool on);
  // The outline alone, kept while active or marked come and go.
  void SetOutlined(bool on);
  // From a handle's first move to its release: only the rubber band shows; at the end the object takes
  // the band's rectangle. OnMoveStart and OnMoveStop come then, around the change, and only when the
  // band's rectangle differs from the object's.
  void SetMoving(bool on);
  // 2: dragging a handle resizes the object; 0 and 1 show the handles but a drag changes nothing.
  void SetSizeMode(uint8_t m);
  void BringToFront();
  void SendToBack();

  bool Active() const { return active_; }
  bool Marked() const { return marked_; }
  bool Outlined() const { return outlined_; }
  bool Moving() const { return moving_; }
  uint8_t SizeMode() const { return sizeMode_; }
  // The handles (kinds 1 to 8) and strips (sides 1 to 4); nullptr while they do not exist.
  TDragBorder* Handle(uint8_t kind) const;
  TBoxBorder* Strip(uint8_t side) const;
  bool HasHandles() const { return handles_[0] != nullptr; }
  bool HasStrips() const { return strips_[0] != nullptr; }
  // The layer that shows the rubber band while moving; nullptr otherwise.
  DragOverlay* Overlay() const { return overlay_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void WatchWayToHost();
  void PlaceHandles();
  void PlaceOutline();
  void ShowHandles(bool show, bool enabled);
  void ShowOutline(bool show);
  void FreeHandles();
  void ShowOwner();
  void BeginRubberBand();
  void DrawRubberBand();
  void EndRubberBand();
  QRect ObjectBounds() const;

  TDragCustomControl* pageObject_;
  uint8_t sizeMode_ = 1;
  bool marked_ = false, active_ = false, outlined_ = false, moving_ = false;
  std::array<QPointer<TBoxBorder>, 4> strips_{};
  std::array<QPointer<TDragBorder>, 8> handles_{};
  QRect rect_{0, 0, 0, -1};
  QRect boundsAtStart_;  // the object's rectangle when the band started
  QPointer<DragOverlay> overlay_;
  std::vector<QPointer<QWidget>> watched_;  // from the object's parent up to the host, the host left out
};

}  // namespace vellum
