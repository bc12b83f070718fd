// The independent frame's view: its inner frame set, its size and the guard against endless nesting.
#include "views/media/TMyyFloating.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QResizeEvent>

#include "common/system/ProgramProfile.h"
#include "document/TKDXoggetto.h"
#include "textbox/CellBox.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/media/MediaSizes.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TimBackup.h"

namespace vellum {

TMyyFloating::TMyyFloating(QWidget* parent) : TMyyVisual(parent) {
  UndoLabel = "Modify independent frame";
  HasOwnPopup = true;
  setFocusPolicy(Qt::StrongFocus);
  Group()->SetSizeMode(2);
  inner_ = new TKDXCustomFrameSet(this);
  inner_->SetReadOnly(true);
  inner_->SetSaveOnExit(false);
  inner_->setGeometry(rect());
  inner_->installEventFilter(this);
  // A press on what the inner frame set shows (its text, a picture, a table's cell) may give the focus
  // to that control rather than to the frame set: the frame is selected all the same.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && inner_ && now != inner_ && inner_->isAncestorOf(now) &&
        QGuiApplication::mouseButtons() != Qt::NoButton && SelectedByClickInside())
      setFocus(Qt::MouseFocusReason);
  });
  // Found by the name of its object.
  inner_->RootNameFromOwner = [this] { return model_ ? model_->GetName() : std::string(); };
}

TMyyFloating::~TMyyFloating() {
  if (page_) page_->RemoveFloatingFrame(inner_);
  // The inner frame set leaves its pages before the view goes.
  delete inner_;
  inner_ = nullptr;
}

TKDXCustomFrameSet* TMyyFloating::OuterSet() const {
  return dynamic_cast<TKDXCustomFrameSet*>(const_cast<TMyyFloating*>(this)->GetFrameSet());
}

int32_t TMyyFloating::PageField() const {
  if (!model_) return -1;
  const int32_t n = model_->Record().I32(floatrec::Page);
  return n < 0 ? -1 : (n & 0xFFFFFF);
}

int TMyyFloating::ReferenceHeight() const {
  TKDXbox* box = ParentBox();
  if (!box) return 0;
  if (dynamic_cast<CellBox*>(box)) return box->height();
  if (TKDXpage* page = box->Page()) return page->viewport()->height();
  return box->height();
}

void TMyyFloating::ApplySettings() {
  TKDXCustomFrameSet* outer = OuterSet();
  // No auto-jump byte is stored with the frame: its links go to the frame set around it.
  inner_->SetAutoJump(false);
  inner_->SetSaveOnExit(false);
  inner_->ActivePreview = outer && outer->ActivePreview;
  inner_->PlaysMedia = !outer || outer->PlaysMedia;
  inner_->SetReadOnly(true);
}

void TMyyFloating::ObjectChanged() {
  TKDXCustomFrameSet* outer = OuterSet();
  if (!model_ || !outer) return;
  QMenu* menu = outer->Popup(TKindPopup::Floating);
  for (TKindPopup k : {TKindPopup::Image, TKindPopup::Table, TKindPopup::TableChild, TKindPopup::FrameChild,
                       TKindPopup::Frame, TKindPopup::Floating})
    inner_->SetPopup(k, menu);
  OwnPopup = menu;
  PopupMenu = menu;
  MenuPopsUpByItself = TKDXCustomFrameSet::PopupShowsItself(TKindPopup::Floating);
  ApplySettings();
  // The page lists the frame sets placed on it (frames are found by name inside them).
  TKDXbox* box = ParentBox();
  if (TKDXpage* page = box ? box->Page() : nullptr; page != page_) {
    if (page_) page_->RemoveFloatingFrame(inner_);
    page_ = page;
    if (page_) page_->AddFloatingFrame(inner_);
  }
  if (inner_->LinkedKDXset() != outer->LinkedKDXset()) inner_->SetLinkedKDXset(outer->LinkedKDXset());
  QPointer<TKDXCustomFrameSet> to(outer);
  inner_->OnDoLink = [to](QObject*, QObject* source, TKDXoggetto* link) {
    if (to && link) to->PostLinkActivation(source, link);
  };
  UpdateView();
}

void TMyyFloating::UpdateView() {
  if (!model_) return;
  const TKDXrecord& r = model_->Record();
  if (r.U8(floatrec::Percent) == 0) resize(std::max<int>(r.I16(floatrec::Width), 1), std::max<int>(r.I16(floatrec::Height), 1));
  ApplySettings();
  if (!parentWidget()) return;
  const bool nested = r.U8(floatrec::ShowNested) != 0;
  if (inner_->ShowNested() != nested) inner_->SetShowNested(nested);
  // A page that holds this frame (at any depth) is not built again inside it: that would never end.
  const int32_t page = PageField();
  refused_ = page >= 0 && inner_->PageOnOuterChain(page);
  // The page the frame showed before a new one was chosen for it is where "Previous" takes it back.
  const int shown = inner_->MainPageNumber();
  if (!refused_ && page >= 0 && shown >= 0 && shown != page) inner_->RecordPageLeft(shown);
  inner_->SetMainPageNumber(refused_ ? -1 : page);
  inner_->setVisible(inner_->MainPageNumber() >= 0);
  update();
}

void TMyyFloating::SetAvailableWidth(int32_t width) {
  TMyyVisual::SetAvailableWidth(width);
  if (!model_ || !parentWidget() || model_->Record().U8(floatrec::Percent) == 0) return;
  const TKDXrecord& r = model_->Record();
  resize(std::max(PercentOf(r.I16(floatrec::Width), AvailableWidth), 1),
         std::max(PercentOf(r.I16(floatrec::Height), ReferenceHeight()), 1));
}

void TMyyFloating::MoveStart() {
  if (CurrentProgramProfile() != ProgramProfile::Reading) RecordUndoStep<TimBackup>(this, 0, "Independent frame resize");
  TMyyVisual::MoveStart();
}

void TMyyFloating::MoveStop() {
  if (model_ && CurrentProgramProfile() != ProgramProfile::Reading) {
    TKDXrecord& r = model_->Record();
    int16_t w = int16_t(std::clamp(width(), 0, 32767)), h = int16_t(std::clamp(height(), 0, 32767));
    if (r.U8(floatrec::Percent) != 0) {
      // Without a reference to measure against the percentages stay as they were.
      if (!ToPercent(width(), AvailableWidth, w)) w = r.I16(floatrec::Width);
      if (!ToPercent(height(), ReferenceHeight(), h)) h = r.I16(floatrec::Height);
    }
    r.SetI16(floatrec::Width, w);
    r.SetI16(floatrec::Height, h);
  }
  TMyyVisual::MoveStop();
}

void TMyyFloating::resizeEvent(QResizeEvent* e) {
  TMyyVisual::resizeEvent(e);
  if (inner_) inner_->setGeometry(rect());
}

// The inner frame set fills the view and is read-only: a press on its page gives it the focus. While the
// page around is edited, that press selects the frame itself (its handles show, so it can be resized), as
// its pop-up menu is the frame's own; in reading mode the inner frame set keeps the focus.
bool TMyyFloating::SelectedByClickInside() const {
  return !IsReadOnly() && !IsInactive() && CurrentProgramProfile() != ProgramProfile::Reading &&
         focusPolicy() != Qt::NoFocus;
}

bool TMyyFloating::eventFilter(QObject* watched, QEvent* e) {
  if (watched == inner_ && e->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason && SelectedByClickInside())
    setFocus(Qt::MouseFocusReason);
  return TMyyVisual::eventFilter(watched, e);
}

// Behind the inner frame set: a frame that shows no page shows its place.
void TMyyFloating::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vellum
