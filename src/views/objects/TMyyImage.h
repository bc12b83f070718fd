// The view of a placed picture: the picture (its mouse-over picture, its animation), zoom and resizing,
// and up to 30 clickable areas.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "document/pictures/TKDXpicture.h"
#include "views/objects/ImageAreas.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

class GifPlayer;
class TMyyZona;

class TMyyImage : public TMyyVisual {
  Q_OBJECT
 public:
  explicit TMyyImage(QWidget* parent = nullptr);
  ~TMyyImage() override;

  // ---- the view's operations
  void ObjectChanged() override;
  void UpdateView() override;
  void SetAvailableWidth(int32_t width) override;
  void StoreIntoObject() override;
  void ClickAction() override { FollowLink(); }
  void CopyToClipboard() override;
  bool AcceptsClipboardFormat(int format) const override;
  void PasteFromClipboard() override;
  int32_t SelectedAreaId() const override;
  QObject* FindArea(int32_t id) override;

  bool IsOpaque() const override;
  void SetReadOnly(bool on) override;
  void SetAnimated(bool on) override;
  void SetSelected(bool on) override;
  void MoveStart() override;
  void MoveStop() override;
  void DblClick() override;

  // The link over the picture's character (remembered; pointer and hint follow it), or nullptr.
  TKDXoggetto* FindLinkAndHint();
  void FollowLink();
  // Posts the activation of link to the frame set, source (the picture or one of its areas) naming the
  // control it came from.
  void PostLink(QObject* source, TKDXoggetto* link);
  // Shown at that percent of its natural size (one undo step, "Image resize"); false, with no step, when it already is.
  bool SetZoom(int percent);
  void AddArea();
  void DeleteSelectedArea();
  void DeleteArea(int listIndex);
  int SelectedAreaIndex() const;
  TMyyZona* AreaById(int32_t id) const;
  const std::vector<TMyyZona*>& Areas() const { return areas_; }
  int AreaIndex(const TMyyZona* area) const;
  // Moves an area to the end (front) or start (back) of the list.
  void MoveAreaInList(TMyyZona* area, bool toEnd);

  // The area clipboard block of an area, and a new area made from a block (placed 5 pixels right and
  // down of the copied one, in front of the others); false when the block is not one or 30 areas exist.
  std::vector<uint8_t> AreaBlock(const TMyyZona* area) const;
  bool PasteAreaBlock(const uint8_t* data, size_t size);

  // Records an undo snapshot of the picture (and its areas) under caption; nothing in the reading program.
  void RecordStep(const std::string& caption);
  bool Editing() const;
  // The picture painted now (the mouse-over picture while the mouse is over the picture).
  PictureRef ShownPicture() const;
  bool MouseOver() const { return mouseOver_; }
  bool Animating() const;
  // Ends the animation at once (frames advance on the main thread; nothing is waited for).
  void EndAnimation();
  void StopPainter() { EndAnimation(); }
  // The shown size of the record (0 read as the view's size).
  QSize ShownSize() const;
  // The frame set's menu of that kind (pictures and areas use theirs); nullptr without one.
  QMenu* KindMenu(TKindPopup kind) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void ClearAreas();
  TMyyZona* NewArea(const TZonaRecord& zone, int32_t id);
  void ShowNewArea(TMyyZona* area);

  std::unique_ptr<GifPlayer> player_;
  bool painting_ = false;
  bool mouseOver_ = false;
  TKDXoggetto* link_ = nullptr;
  std::vector<TMyyZona*> areas_;
  bool noMorePainting_ = false;
  // Where the picture was last pressed: a new area goes there when the pointer has left the picture
  // (for the menu that adds it).
  QPoint lastPress_{-1, -1};
};

// Makes TMyyImage the view of placed pictures (the views layer calls it at start-up).
void RegisterPictureViews();

}  // namespace vellum
