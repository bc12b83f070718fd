// A clickable area of a placed picture: a see-through child of the picture with a link of its own.
#pragma once
#include <QPoint>
#include <string>

#include "textbox/controls/TDragCustomControl.h"
#include "views/objects/ImageAreas.h"

namespace vellum {

class TKDXoggetto;
class TKDXtesto;
class TMyyImage;

class TMyyZona : public TDragCustomControl {
  Q_OBJECT
 public:
  explicit TMyyZona(TMyyImage* picture);
  ~TMyyZona() override;

  int32_t AreaId() const { return id_; }
  void SetAreaId(int32_t id) { id_ = id; }
  TKDXoggetto* LinkObject() const { return link_; }

  // The area as a table entry: the link's page reference (0 without a link; a link without one shows
  // "e" and stores -1, an empty entry), then the bounds.
  TZonaRecord GetAreaRecord() const;
  // The link of the entry's reference on the picture's page, then the bounds.
  void SetAreaRecord(const TZonaRecord& zone);
  // The link chosen for the area: stored as the record's link is (TakeLink), and the page holding the
  // picture is marked changed, so the link is stored with it.
  void SetLinkObject(TKDXoggetto* link);
  // Posts the link's activation to the frame set, the area as source.
  void FollowLink();
  // Stacking, for the focused area only: one undo step, then the area goes to the front (end of the
  // picture's list) or the back.
  void BringToFront();
  void SendToBack();

  void SetSelected(bool on) override;
  void MoveStart() override;
  void MoveStop() override;
  void Activate() override;
  void Click() override;
  void DblClick() override;
  bool IsOpaque() const override { return false; }

  TMyyImage* Picture() const { return picture_; }
  TKDXtesto* PageText() const;

 protected:
  bool HasFrameSetTarget() const override { return false; }
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override {}

 private:
  void Stack(bool front);
  // Stores the link; on a page nil stands for the first page (reference 0); the link gets its page
  // reference and the hint becomes its description.
  void TakeLink(TKDXoggetto* link);

  TMyyImage* picture_;
  int32_t id_ = -1;
  bool dblSeen_ = false, clicked_ = false, hintSet_ = false;
  TKDXoggetto* link_ = nullptr;
  int32_t linkRef_ = 0;  // the link's page reference, as ReferenceFrom gave it (0 without a link)
  bool moving_ = false, pressed_ = false;
  QPoint press_, moveStart_;
  QRect boundsAtMove_;
};

// Puts a selected area's block on the clipboard ("Zettar30 zone") and makes it the active control; for an
// area that is not selected the picture copies itself instead.
void CopyAreaToClipboard(TMyyZona& area);

}  // namespace vellum
