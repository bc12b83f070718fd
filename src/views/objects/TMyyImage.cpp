// The view of a placed picture and its clickable areas.
#include "views/objects/TMyyImage.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>

#include "common/NameText.h"
#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "document/undo/TKDXbackup.h"
#include "document/TKDXoggetto.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KdxMessages.h"
#include "platform/OvClipbrd.h"
#include "platform/Win1252.h"
#include "textbox/FrameSetLink.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "views/objects/GifPlayer.h"
#include "views/objects/ObjectViewFactory.h"
#include "views/objects/PictureMenus.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyZona.h"
#include "views/objects/TimBackup.h"
#include "document/pictures/PictureCodecs.h"

namespace vellum {


// Shows a placed picture inside a text box and keeps its clickable areas as child widgets.
// ObjectChanged builds the view from the placement's record, and StoreIntoObject writes the areas
// back to it. The record holds the natural size at 15 and 17 and the shown size at 19 and 21;
// layout, zoom and resizing read and write these. Editing steps take an undo snapshot before they
// change anything. Painting picks the normal or mouse-over picture and runs a GifPlayer in reading
// mode, while links are looked up through the parent box and posted to the frame set.
TMyyImage::TMyyImage(QWidget* parent) : TMyyVisual(parent) {
  UndoLabel = "Modify image";
  setMouseTracking(true);
}

// Painting is switched off first, so a repaint asked for while the areas and the player go away
// draws nothing.
TMyyImage::~TMyyImage() {
  noMorePainting_ = true;
  ClearAreas();
  EndAnimation();
}

bool TMyyImage::Editing() const { return CurrentProgramProfile() != ProgramProfile::Reading; }

// Call it before the change, since the snapshot has to hold the state that undo returns to.
void TMyyImage::RecordStep(const std::string& caption) {
  if (Editing()) RecordUndoStep<TimBackup>(this, 0, caption);
}

// ---------------------------------------------------------------------------------------------- sizes

namespace {
// A side of the shown size; one never set (-1, or 0) is the natural side, as lines lay pictures out.
int ShownSide(const TKDXrecord& r, int shown, int natural) {
  // With -1 stored as shown side and 240 as natural side the result is 240; with 120 stored as
  // shown side it is 120.
  return r.I16(shown) > 0 ? r.I16(shown) : r.I16(natural);
}
}  // namespace

QSize TMyyImage::ShownSize() const {
  if (!model_) return size();
  const int w = ShownSide(model_->Record(), 19, 15), h = ShownSide(model_->Record(), 21, 17);
  // A side the record does not know falls back to the widget's own, each side separately.
  return QSize(w > 0 ? w : width(), h > 0 ? h : height());
}

// The width goes to the base class alone; the view's size comes from the record, which is why
// UpdateView can pass 0.
void TMyyImage::SetAvailableWidth(int32_t width) {
  TMyyVisual::SetAvailableWidth(width);
  if (!model_) return;
  int w, h;
  if (TKDXoggetto* picture = model_->GetPictureObject()) {
    model_->MeasurePicture();
    const int16_t pw = picture->Record().I16(85), ph = picture->Record().I16(87);
    const TKDXrecord& r = model_->Record();
    // A new picture drops the zoom: natural and shown size become the picture's.
    if (pw != r.I16(15) || ph != r.I16(17)) {
      // For example, a record with natural size 200 by 100 shown at 400 by 200, whose picture now
      // measures 300 by 150, ends with 300 by 150 in both places.
      TKDXrecord& m = model_->Record();
      m.SetI16(15, pw);
      m.SetI16(17, ph);
      m.SetI16(19, pw);
      m.SetI16(21, ph);
    }
    w = ShownSide(model_->Record(), 19, 15);
    h = ShownSide(model_->Record(), 21, 17);
  } else {
    w = ShownSide(model_->Record(), 19, 15);
    h = ShownSide(model_->Record(), 21, 17);
    // Without a picture object a side that is not known becomes 100 pixels, the same size SetZoom
    // uses in that case.
    if (w <= 0) w = 100;
    if (h <= 0) h = 100;
  }
  resize(std::max(w, 1), std::max(h, 1));
}

void TMyyImage::UpdateView() {
  FindLinkAndHint();
  SetAvailableWidth(0);
}

bool TMyyImage::IsOpaque() const {
  if (!model_) return false;
  const PictureRef picture = ShownPicture();
  return picture && PictureIsOpaque(picture.get());
}

// ---------------------------------------------------------------------------------------------- areas

void TMyyImage::ClearAreas() {
  // The list is emptied before the first delete, so code that runs during the deletions finds no
  // pointer to an area already gone.
  std::vector<TMyyZona*> areas;
  areas.swap(areas_);
  for (TMyyZona* a : areas) {
    a->SetReadOnly(true);
    delete a;
  }
}

// The area is created but neither listed nor shown; the caller does both, through ObjectChanged or
// ShowNewArea.
TMyyZona* TMyyImage::NewArea(const TZonaRecord& zone, int32_t id) {
  auto* area = new TMyyZona(this);
  area->SetAreaId(id);
  area->SetAreaRecord(zone);
  area->SetReadOnly(IsReadOnly() || IsInactive());
  return area;
}

// Existing area widgets are thrown away and made anew from the record, so pointers to them must
// not be kept across this call. Without a model the view is left with no areas.
void TMyyImage::ObjectChanged() {
  ClearAreas();
  if (!model_) return;
  UpdateView();
  for (const AreaEntry& e : ReadAreaTable(model_->Record())) {
    TMyyZona* area = NewArea(e.zone, e.id);
    areas_.push_back(area);
    area->show();
  }
  // Raising in list order leaves the last area of the list topmost.
  for (TMyyZona* a : areas_) a->raise();
  PopupMenu = KindMenu(TKindPopup::Image);
  if (IsSelected())
    for (TMyyZona* a : areas_) a->SetShowOutline(true);
}

void TMyyImage::StoreIntoObject() {
  if (!model_) return;
  std::vector<AreaEntry> entries;
  for (TMyyZona* a : areas_) entries.push_back({a->AreaId(), a->GetAreaRecord()});
  WriteAreaTable(entries, model_->Record());
  // The ids are read back from the entries after the table is written, so the widgets carry the
  // ids the entries have then. The second bound covers a list of entries shorter than that of the
  // areas.
  for (size_t i = 0; i < areas_.size() && i < entries.size(); ++i) areas_[i]->SetAreaId(entries[i].id);
}

int TMyyImage::AreaIndex(const TMyyZona* area) const {
  for (int i = static_cast<int>(areas_.size()) - 1; i >= 0; --i)
    if (areas_[size_t(i)] == area) return i;
  return -1;
}

TMyyZona* TMyyImage::AreaById(int32_t id) const {
  for (auto it = areas_.rbegin(); it != areas_.rend(); ++it)
    if ((*it)->AreaId() == id) return *it;
  return nullptr;
}

QObject* TMyyImage::FindArea(int32_t id) { return AreaById(id); }

int TMyyImage::SelectedAreaIndex() const {
  for (int i = static_cast<int>(areas_.size()) - 1; i >= 0; --i)
    if (areas_[size_t(i)]->IsSelected()) return i;
  return -1;
}

int32_t TMyyImage::SelectedAreaId() const {
  const int i = SelectedAreaIndex();
  return i >= 0 ? areas_[size_t(i)]->AreaId() : -1;
}

// The area joins the start of the list but is raised above the others at once, and becomes the
// active control with the keyboard focus.
void TMyyImage::ShowNewArea(TMyyZona* area) {
  areas_.insert(areas_.begin(), area);
  area->show();
  area->SetShowOutline(true);
  area->raise();
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(area);
  area->setFocus();
}

void TMyyImage::AddArea() {
  if (!Editing() || !model_) return;
  if (areas_.size() >= size_t(kMaxAreas)) {
    ShowInfo("No more areas available for this image.");
    return;
  }
  RecordStep("Click area add");
  int x = 0, y = 0;
  // LastMouse is (-1, -1) once the pointer has left the picture, as it does for a menu; the place
  // of the last press is then used. With the pointer at (40, 25) that point is taken instead.
  const QPoint at = LastMouse.x() >= 0 ? LastMouse : lastPress_;
  NewAreaPlace(at.x(), at.y(), width(), height(), x, y);
  TZonaRecord zone;
  zone.link = 0;
  zone.left = int16_t(x);
  zone.top = int16_t(y);
  zone.width = zone.height = 30;
  auto* area = new TMyyZona(this);
  // Its link is the one a stored area without a link of its own has, from the start.
  area->SetAreaRecord(zone);
  ShowNewArea(area);
}

// An index outside the list does nothing and records no step, so callers may pass a search result
// of -1.
void TMyyImage::DeleteArea(int listIndex) {
  if (listIndex < 0 || listIndex >= static_cast<int>(areas_.size())) return;
  RecordStep("Click area deletion");
  TMyyZona* area = areas_[size_t(listIndex)];
  // The frame set lets go of the active control before the area is deleted, so it is not left
  // pointing at a destroyed widget.
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(nullptr);
  area->Group()->SetMarked(true);
  area->Group()->SetMarked(false);
  area->SetShowOutline(false);
  // The pointer leaves the list before the object is destroyed, so nothing that walks areas_ can
  // meet it afterwards.
  areas_.erase(areas_.begin() + listIndex);
  delete area;
  if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus();
  update();
}

void TMyyImage::DeleteSelectedArea() {
  const int i = SelectedAreaIndex();
  if (i >= 0) DeleteArea(i);
  // The picture becomes the active control even when no area was selected.
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  setFocus();
}

void TMyyImage::MoveAreaInList(TMyyZona* area, bool toEnd) {
  const int i = AreaIndex(area);
  if (i < 0) return;
  areas_.erase(areas_.begin() + i);
  if (toEnd) areas_.push_back(area);
  else areas_.insert(areas_.begin(), area);
}

std::vector<uint8_t> TMyyImage::AreaBlock(const TMyyZona* area) const {
  return area ? ZoneBlock(area->GetAreaRecord()) : std::vector<uint8_t>();
}

// No undo step is recorded here; a caller that wants one records it first, as PasteFromClipboard
// does.
bool TMyyImage::PasteAreaBlock(const uint8_t* data, size_t size) {
  const std::optional<TZonaRecord> zone = ReadZoneBlock(data, size);
  if (!zone) return false;
  // The table has 30 entries: a paste beyond them is refused as adding is.
  if (areas_.size() >= size_t(kMaxAreas)) {
    ShowInfo("No more areas available for this image.");
    return false;
  }
  // An area copied from (100, 40) lands at (105, 45), so it does not cover its source exactly.
  // Near the 16-bit limit the sum is capped: 32765 becomes 32767 instead of wrapping to a negative
  // position.
  TZonaRecord moved = *zone;
  moved.left = int16_t(std::min<int>(moved.left + 5, INT16_MAX));
  moved.top = int16_t(std::min<int>(moved.top + 5, INT16_MAX));
  ShowNewArea(NewArea(moved, -1));
  return true;
}

// ---------------------------------------------------------------------------------------------- clipboard

void TMyyImage::CopyToClipboard() {
  if (player_) player_->Stop();
  // A selected area takes precedence over the picture. Otherwise the view is stored into its
  // object before the base class copies.
  const int i = SelectedAreaIndex();
  if (i >= 0) {
    CopyAreaToClipboard(*areas_[size_t(i)]);
    return;
  }
  StoreViewIntoObject();
  TMyyVisual::CopyToClipboard();
}

bool TMyyImage::AcceptsClipboardFormat(int) const {
  const TOvClipboard& board = OvClipboard();
  return board.HasFormat(kClipPictureFormat) || board.HasFormat(kClipZoneFormat) || board.HasPicture();
}

void TMyyImage::PasteFromClipboard() {
  if (!Editing()) return;
  const TOvClipboard& board = OvClipboard();
  // When the clipboard holds several formats, the picture format wins over the area format, and a
  // bare bitmap counts only when neither is there.
  const bool picture = board.HasFormat(kClipPictureFormat), zone = board.HasFormat(kClipZoneFormat);
  const bool bitmap = !picture && !zone && board.HasPicture();
  if (!picture && !zone && !bitmap) return;
  // A picture clip pasted onto a picture changes nothing and is no undo step; a bare picture goes to the
  // application, which makes it this placement's picture (its dialogs, not in a wrapper; the undo step is
  // recorded as their OK writes into the placement), and the view is laid out again.
  if (picture) return;
  // For an area fs stays null; the area branch returns before fs is used, and the bitmap case has
  // already returned if it found no frame set.
  TKDXCustomFrameSet* fs = bitmap ? dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet()) : nullptr;
  if (bitmap && (!fs || fs->Wrapper)) return;
  if (zone) {
    TMemoryStream block;
    board.GetStream(kClipZoneFormat, block);
    // A damaged block, or one that finds the areas full, adds nothing: no step (the paste says why).
    if (ReadZoneBlock(block.Memory(), block.Bytes().size()) && areas_.size() < size_t(kMaxAreas))
      RecordStep("Clipboard insertion");
    PasteAreaBlock(block.Memory(), block.Bytes().size());
    return;
  }
  // The handler gets a local pointer, so an object it puts there instead does not replace model_.
  TKDXoggetto* object = model_;
  fs->DoImageFromClip(this, object);
  if (object != model_) {
    // The handler answers for the placement it was given; another object in its place is not taken.
    if (object && !object->Registered()) delete object;
    return;
  }
  RequestPlacement(true);
}

QMenu* TMyyImage::KindMenu(TKindPopup kind) const {
  auto* fs = dynamic_cast<TKDXCustomFrameSet*>(const_cast<TMyyImage*>(this)->GetFrameSet());
  return fs ? fs->Popup(kind) : nullptr;
}

// ---------------------------------------------------------------------------------------------- links

TKDXoggetto* TMyyImage::FindLinkAndHint() {
  TKDXbox* box = ParentBox();
  // Without a parent or a model the search ends with nullptr and leaves link_, pointer and tooltip
  // as they were.
  if (!parentWidget() || !model_) return nullptr;
  link_ = box ? box->LinkOfInlineObject(this, model_) : nullptr;
  // The hand shows where the picture is read-only or inactive; in an editable view a linked
  // picture gets the arrow.
  if (link_) setCursor((IsReadOnly() || IsInactive()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
  else unsetCursor();
  const std::string description = link_ && !IsReadOnly() ? link_->GetDescription(OwnerPageText(this), false) : "";
  std::string name = model_->GetName();
  if (!IsReadOnly() && model_->SecondStream() && model_->SecondStream()->Size() > 5)
    name += "\r\n----------\r\n" + StreamTextPreview(model_->SecondStream());
  // The tooltip shows the hint part of the link's "caption|hint" description, then the name.
  setToolTip(ToUnicode(description.empty() ? name : ToolTipOfHint(description) + " - " + name).replace("\r\n", "\n"));
  return link_;
}

void TMyyImage::FollowLink() {
  // The link is looked up again instead of using the remembered one, which may be out of date
  // after an edit of the text.
  if (FindLinkAndHint()) PostLink(this, link_);
}

void TMyyImage::PostLink(QObject* source, TKDXoggetto* link) {
  FrameSetLink* fs = GetFrameSet();
  if (!fs || !link) return;
  // The frame set hands the source on to its owner with the link.
  if (auto* frameSet = dynamic_cast<TKDXCustomFrameSet*>(fs)) frameSet->PostLinkActivation(source, link);
  else fs->PostLinkActivation(link);
}

void TMyyImage::DblClick() {
  FollowLink();
  TMyyVisual::DblClick();
}

// ---------------------------------------------------------------------------------------------- states

void TMyyImage::SetReadOnly(bool on) {
  if (on == IsReadOnly()) return;
  TMyyVisual::SetReadOnly(on);
  for (TMyyZona* a : areas_) {
    // An area is editable only when the picture is neither read-only nor inactive, the same rule
    // NewArea applies.
    a->SetReadOnly(on || IsInactive());
    a->setCursor(on || IsInactive() ? Qt::PointingHandCursor : Qt::SizeAllCursor);
  }
  if (parentWidget() && isVisible()) FindLinkAndHint();
  if (on) update();  // the animation starts at the next paint
  else EndAnimation();
}

void TMyyImage::SetAnimated(bool on) {
  TMyyVisual::SetAnimated(on);
  if (!on) EndAnimation();
}

void TMyyImage::SetSelected(bool on) {
  if (on == IsSelected()) return;
  TMyyVisual::SetSelected(on);
  // The outlines follow the state the base class ended up with, not the requested value.
  for (TMyyZona* a : areas_) a->SetShowOutline(IsSelected());
  // Selecting the picture brings back its normal picture, as enterEvent and leaveEvent leave the
  // mouse-over state alone while it is selected.
  if (on && mouseOver_) {
    mouseOver_ = false;
    update();
  }
}

void TMyyImage::MoveStart() {
  RecordStep("Image resize");
  TMyyVisual::MoveStart();
}

void TMyyImage::MoveStop() {
  // The record still holds the size from before the drag, so the areas must be scaled before the
  // new size is written. Dragging from 200 by 100 to 400 by 300 passes 400 and 300 as the new
  // sides and 200 and 100 as the old ones; storing first would make both pairs equal and leave the
  // areas unscaled.
  if (model_) {
    // The areas scale from the size the picture was shown at (its natural size when never set).
    const int oldW = ShownSide(model_->Record(), 19, 15), oldH = ShownSide(model_->Record(), 21, 17);
    std::vector<TZonaRecord> zones;
    for (TMyyZona* a : areas_) zones.push_back(a->GetAreaRecord());
    ScaleAreas(zones, width(), height(), oldW > 0 ? oldW : width(), oldH > 0 ? oldH : height());
    for (size_t i = 0; i < areas_.size(); ++i) areas_[i]->SetAreaRecord(zones[i]);
    TKDXrecord& r = model_->Record();
    // The clamp keeps the side within a positive 16-bit value, since 0 or less would be read as
    // never set.
    r.SetI16(19, int16_t(std::clamp(width(), 1, 32767)));
    r.SetI16(21, int16_t(std::clamp(height(), 1, 32767)));
  }
  TMyyVisual::MoveStop();
}

bool TMyyImage::SetZoom(int percent) {
  if (!Editing() || !model_) return false;
  TKDXbox* box = ParentBox();
  // Without a box the paragraph is -1 and the zoom is refused, so box is known to be non-null
  // further down.
  const ParaChar at = box ? box->FindInlineObject(this, model_) : ParaChar{-1, 0};
  if (at.paragraph < 0) return false;
  // The record and the size the zoom gives, compared with what the picture has: a zoom it is already
  // shown at changes nothing and records no step.
  TKDXrecord& r = model_->Record();
  int16_t naturalW = r.I16(15), naturalH = r.I16(17);
  QSize size(100, 100);
  TKDXoggetto* picture = model_->GetPictureObject();
  if (picture) {
    model_->MeasurePicture();
    if (picture->Record().I16(85) != naturalW) {
      naturalW = picture->Record().I16(85);
      naturalH = picture->Record().I16(87);
    }
    // A natural size of 200 by 100 at 150 percent gives 300 by 150. The check that follows needs
    // record and widget both to agree before it calls the zoom unchanged.
    size = QSize(ZoomedSide(naturalW, percent), ZoomedSide(naturalH, percent));
    if (naturalW == r.I16(15) && naturalH == r.I16(17) && size.width() == r.I16(19) && size.height() == r.I16(21) &&
        this->size() == size)
      return false;
  } else if (this->size() == size) {
    return false;
  }
  // The step comes after the checks and before the first write, so a refused zoom leaves no empty
  // step and undo gets the old size.
  RecordStep("Image resize");
  if (picture) {
    r.SetI16(15, naturalW);
    r.SetI16(17, naturalH);
    r.SetI16(19, int16_t(size.width()));
    r.SetI16(21, int16_t(size.height()));
  }
  resize(size);
  // The line heights may change with the picture, so its paragraph is laid out again before the
  // inline controls are placed.
  box->RelayoutParagraphs(at.paragraph, at.paragraph);
  box->PlaceInlineControls();
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  return true;
}

// ---------------------------------------------------------------------------------------------- painting

PictureRef TMyyImage::ShownPicture() const {
  if (!model_) return nullptr;
  // A placement without a mouse-over picture goes on showing its normal one.
  if (mouseOver_)
    if (PictureRef over = model_->MouseOverPicture()) return over;
  return model_->GetPicture();
}

bool TMyyImage::Animating() const { return player_ && player_->Running(); }

void TMyyImage::EndAnimation() {
  if (!player_) return;
  player_->Stop();
  player_.reset();
}

void TMyyImage::paintEvent(QPaintEvent*) {
  // painting_ stops a paint from starting inside another one, and nothing is drawn while a GIF
  // file is being rewritten.
  if (painting_ || !isVisible() || !parentWidget() || noMorePainting_ || GifRewriteActive) return;
  const PictureRef picture = ShownPicture();
  if (!picture || !picture->HasGraphic()) return;
  painting_ = true;
  QPainter p(this);
  const QRect target(QPoint(0, 0), ShownSize());
  if (picture->Format() == PictureFormat::Gif) {
    // The shown picture can change under a running player, for instance when the mouse enters, so
    // a player made for another picture is ended first.
    if (player_ && player_->Picture() != picture) EndAnimation();
    // A GIF of several frames plays in reading mode only.
    if (picture->FrameCount() > 1 && IsReadOnly() && IsAnimated()) {
      if (!player_) {
        player_ = std::make_unique<GifPlayer>(picture, [this] { update(); });
        // If the player cannot start it is dropped and the still image is drawn; the next paint
        // tries again.
        if (!player_->Start()) player_.reset();
      }
      p.drawImage(target, player_ ? player_->CurrentFrame() : picture->Image());
    } else {
      picture->Draw(p, target);
    }
  } else {
    picture->Draw(p, target);
  }
  // While no link is known each completed paint looks for one. painting_ is still set here, so a
  // paint set off by the new pointer or tooltip is ignored.
  if (!link_) FindLinkAndHint();
  painting_ = false;
}

void TMyyImage::enterEvent(QEnterEvent* e) {
  TMyyVisual::enterEvent(e);
  if (!IsSelected() && model_ && model_->Record().I32(9) >= 0 && window()->isActiveWindow()) {
    mouseOver_ = true;
    InvalidateThroughTransparent(this, rect());
  }
}

void TMyyImage::leaveEvent(QEvent* e) {
  TMyyVisual::leaveEvent(e);
  // The value (-1, -1) marks the pointer as outside the picture; AddArea tests for it.
  LastMouse = QPoint(-1, -1);
  if (!IsSelected() && mouseOver_ && window()->isActiveWindow()) {
    mouseOver_ = false;
    InvalidateThroughTransparent(this, rect());
  }
}

void TMyyImage::mousePressEvent(QMouseEvent* e) {
  // The position is stored before the base class handles the press, so it is already set if that
  // handling leads to AddArea.
  lastPress_ = e->position().toPoint();
  TMyyVisual::mousePressEvent(e);
}

void TMyyImage::mouseMoveEvent(QMouseEvent* e) {
  TMyyVisual::mouseMoveEvent(e);
  LastMouse = e->position().toPoint();
}

bool TMyyImage::event(QEvent* e) {
  // The object named in the message is compared with the listed areas and not used otherwise; one
  // that is no longer listed deletes nothing, and the message still counts as handled.
  if (e->type() == KdxMessageEvent::TypeOf(MSG_KDX_DELAREA)) {
    auto* m = static_cast<KdxMessageEvent*>(e);
    for (int i = static_cast<int>(areas_.size()) - 1; i >= 0; --i)
      if (areas_[size_t(i)] == m->wObject.data()) {
        DeleteArea(i);
        break;
      }
    return true;
  }
  return TMyyVisual::event(e);
}

void RegisterPictureViews() {
  RegisterPictureClipboard();
  // The box a view is made for becomes its parent widget, which Qt makes responsible for deleting
  // it.
  RegisterObjectViewMaker(ObjectViewClass::Image, [](TKDXbox& box) -> TMyyVisual* { return new TMyyImage(&box); });
}

}  // namespace vellum
