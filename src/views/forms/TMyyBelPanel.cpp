// The icon views of special objects.
#include "views/forms/TMyyBelPanel.h"

#include <QPainter>

#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {
// Draws objects as small icons whose look depends on kind and sub-type. ObjectChanged takes the
// icon, width and menu from BelPanelLookOf and enters anchors and link markers in their page's
// lists, which LeavePage undoes. UpdateView fills the hint, and Label cuts from it the text that
// paintEvent writes on wide views. In reading mode HiddenInMode and Drawn let the same few objects
// through, one for the layout and the other for painting, so a change to one must be matched in
// the other.
constexpr uint8_t kLinkMarker = 13, kAnchor = 14, kAlwaysShown = 15;
}

// A sub-type without a case falls back to no icon and 18 pixels. The width also decides on the
// label, since paintEvent writes one only above 36: shortObj with sub-type 27 gives 90 and has a
// label, sub-type 23 gives 36 and has none.
BelPanelLook BelPanelLookOf(int kind, int sub) {
  switch (kind) {
    case shortObj:
      switch (sub) {
        case 10: return {"notepad", 18, false};
        case 11: return {"html", 18, false};
        case 12: return {"binary", 18, false};
        case 13: return {"lancia", 18, false};
        case 14: return {"ancora", 18, false};
        case 15: return {"triang", 18, false};
        case 21: return {"imagelk", 36, false};
        case 22: return {"fogliolk", 36, false};
        case 23: return {"foglio", 36, false};
        case 24: return {"fond", 36, false};
        case 25: return {"xcoord", 36, false};
        case 26: return {"ycoord", 36, false};
        case 27: return {"par", 90, false};
        case 28: return {"fond", 90, false};
        default: return {"", 18, false};
      }
    case inputStat: return {"hidden", 18, true};
    case inputDin: return {sub == 12 ? "dinhtml" : "dinlist", 18, true};
    case inizioForm: return {"iniziof", 18, true};
    default: return {"", 18, false};
  }
}

TMyyBelPanel::TMyyBelPanel(QWidget* parent) : TMyyVisual(parent) {
  resize(18, 18);
  UndoLabel = "Modify object";
  Group()->SetSizeMode(0);
}

TMyyBelPanel::~TMyyBelPanel() { LeavePage(); }

void TMyyBelPanel::LeavePage() {
  // The QPointers turn null when a page is destroyed first, so only living pages are called.
  // Clearing them afterwards makes a second call harmless, as when ObjectChanged is followed by
  // the destructor.
  if (anchorPage_) anchorPage_->RemoveAnchor(this);
  if (markerPage_) markerPage_->RemoveLinkMarker(this);
  anchorPage_ = nullptr;
  markerPage_ = nullptr;
}

bool TMyyBelPanel::IsAnchor() const { return model_ && model_->Kind() == shortObj && model_->Status() == kAnchor; }

bool TMyyBelPanel::AnchorPreviewOn() const {
  auto* fs = dynamic_cast<TKDXCustomFrameSet*>(const_cast<TMyyBelPanel*>(this)->GetFrameSet());
  return fs && fs->AnchorPreview;
}

void TMyyBelPanel::ObjectChanged() {
  if (!model_) return;
  UpdateView();
  const BelPanelLook look = BelPanelLookOf(model_->Kind(), model_->Status());
  icon_ = look.icon;
  // iconWidth_ keeps the full width apart from the widget's own, which ControlSize may set to 0.
  iconWidth_ = look.width;
  resize(iconWidth_, height());
  auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet());
  // A form start has ownMenu set as well, so its kind must be tested first or it would get the
  // field menu.
  const TKindPopup kind = model_->Kind() == inizioForm ? TKindPopup::FormStart
                          : look.ownMenu                ? TKindPopup::Input
                                                        : TKindPopup::Comment;
  QMenu* menu = fs ? fs->Popup(kind) : nullptr;
  PopupMenu = menu;
  if (look.ownMenu) {
    HasOwnPopup = true;
    OwnPopup = menu;
  }
  // The sub-type or the page may have changed since the last call, so the old lists are left
  // before the view joins new ones. Otherwise it would stay listed under its former role.
  LeavePage();
  TKDXbox* box = ParentBox();
  TKDXpage* page = box ? box->Page() : nullptr;
  if (page && model_->Kind() == shortObj) {
    if (model_->Status() == kLinkMarker) {
      page->AddLinkMarker(this);
      markerPage_ = page;
    } else if (model_->Status() == kAnchor) {
      page->AddAnchor(this);
      anchorPage_ = page;
    }
  }
}

void TMyyBelPanel::UpdateView() {
  // Without a parent or an object the previous hint stays as it was.
  if (!parentWidget() || !model_) return;
  if (model_->Kind() == shortObj && model_->Status() == 28) {
    auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet());
    hint_ = fs ? FromUnicode(fs->DoGetHint(model_)) : std::string();
  } else {
    hint_ = model_->GetDescription(OwnerPageText(this), true);
  }
  setToolTip(ToUnicode(hint_).replace("\r\n", "\n"));
}

bool TMyyBelPanel::HiddenInMode(bool readOnly) const {
  if (!model_) return readOnly;
  // This test comes before the mode is looked at, so these objects stay visible in reading mode
  // whatever the preview setting is.
  if (model_->Kind() == shortObj && model_->Status() == kAlwaysShown) return false;
  if (IsAnchor() && AnchorPreviewOn()) return false;
  return readOnly;
}

InlineSize TMyyBelPanel::ControlSize(int32_t availableWidth, bool readOnly) {
  // A view hidden in the box's mode keeps no width, so the box neither shows it nor lets it take clicks
  // meant for the text beneath.
  const int w = HiddenInMode(readOnly) ? 0 : iconWidth_;
  // Working from iconWidth_ lets a view that was shrunk to 0 get its 18, 36 or 90 pixels back when
  // the mode changes.
  if (width() != w) resize(w, height());
  return TMyyVisual::ControlSize(availableWidth, readOnly);
}

void TMyyBelPanel::SetReadOnly(bool on) {
  TMyyVisual::SetReadOnly(on);
  update();
}

bool TMyyBelPanel::Drawn() const {
  return !IsReadOnly() || icon_ == "triang" || (icon_ == "ancora" && AnchorPreviewOn());
}

std::string TMyyBelPanel::Label() const {
  // The first separator counts: "A: b: c" gives "b: c". Without one only the first character is
  // dropped, so "#top" gives "top", and a hint of one character or none gives an empty label.
  const size_t colon = hint_.find(": ");
  if (colon != std::string::npos) return hint_.substr(colon + 2);
  return hint_.size() > 1 ? hint_.substr(1) : std::string();
}

void TMyyBelPanel::Click() {
  if (IsAnchor() && IsReadOnly()) {
    // The view shows the page copy's object; the frame set follows only objects it can still find, so
    // the anchor goes as the document's object of the same number when there is one.
    TKDXoggetto* anchor = model_;
    if (TKDXset* doc = model_->Owner())
      if (TKDXoggetto* stored = doc->ObjectByNumber(model_->Number())) anchor = stored;
    if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet())) fs->PostLinkActivation(this, anchor);
    else if (FrameSetLink* link = GetFrameSet()) link->PostLinkActivation(anchor);
  }
  TMyyVisual::Click();
}

void TMyyBelPanel::DblClick() {
  if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet())) fs->DoProperties(this);
  TMyyVisual::DblClick();
}

void TMyyBelPanel::paintEvent(QPaintEvent*) {
  if (!Drawn() || width() <= 0) return;
  QPainter p(this);
  if (width() > 36) {
    QFont f = font();
    f.setPointSize(8);
    p.setFont(f);
    const QString label = ToUnicode(Label());
    // The label starts right of the 18-pixel icon, which leaves it 72 pixels of a 90-pixel view.
    const QRect band(18, 0, width() - 18, height());
    p.fillRect(band, Qt::white);
    p.setPen(Qt::black);
    p.drawText(band.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    p.setPen(Qt::blue);
    p.drawLine(0, 0, width() - 1, 0);
  }
  const QImage& icon = SharedIcon(icon_);
  if (!icon.isNull()) {
    p.drawImage(QRect(0, 0, 18, 18), icon);
  } else {
    p.fillRect(rect(), palette().window());
    p.setPen(Qt::black);
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height, so
    // it is shrunk to keep the right and bottom edges inside the view.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace vellum
