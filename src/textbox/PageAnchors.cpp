// The page view's anchors and link markers, jumping to an anchor, and its display options.
#include <QApplication>
#include <QFrame>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "common/Messages.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "textbox/BoxCells.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {

constexpr uint8_t kAnchorSubtype = 14;

void AddOnce(std::vector<ModelView*>& list, ModelView* v) {
  if (v && std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}
void Remove(std::vector<ModelView*>& list, ModelView* v) { list.erase(std::remove(list.begin(), list.end(), v), list.end()); }

// The number an anchor object carries; -1 for anything that is not an anchor.
int32_t AnchorNumber(const ModelView* view) {
  const TKDXoggetto* o = view ? view->ViewModel() : nullptr;
  if (!o || o->Kind() != shortObj || o->Record().U8(4) != kAnchorSubtype) return -1;
  return o->Record().I32(5);
}

// Scrolls the page view to text of the box (the page's box or a table cell's): a place without length
// (an anchor) comes near the top of the view, a selection scrolls the view only as far as it must.
void ScrollToPlace(TKDXbox& box, ParaChar from, ParaChar to) {
  if (from == to) {
    // The caret control learns the place also while the caret does not run, so the page scrolls to it.
    box.SetCaret(box.MeasurePos(from));
    box.Caret()->ScrollPageToCaret();
    return;
  }
  const TKDXtextPos a = box.MeasurePos(from), b = box.MeasurePos(to);
  if (a.lineHeight < 0 || b.lineHeight < 0) return;
  // The view's scrolling brings the rectangle's bottom edge just to the view's end: one past the last
  // line's last row keeps that row inside.
  box.ScrollBoxRectIntoView(QRect(QPoint(std::min(a.x, b.x), a.y), QPoint(std::max(a.x, b.x), b.y + b.lineHeight)));
}

// A page shown at a place (an anchor, a word found) stays at it while its view is still being given its
// size and its text laid out (a window or frame shown after the page was put in it, a window sized after
// it shows, a text laid out again at the new width): each time the view or the text changes size, the
// place is gone to again. The reader's first click, key, wheel turn or scroll-bar move in the page ends
// it, as does another page in the view or another selection in the box.
class PlaceKeeper : public QObject {
 public:
  static constexpr const char* kName = "PlaceKeeper";

  // An anchor is looked for again each time (the text may have been laid out anew); a place is the
  // selection from..to in the box, kept while the box still selects it.
  static void Keep(TKDXpage& page, int32_t anchor, TKDXbox* in, ParaChar from, ParaChar to) {
    auto* keeper = page.findChild<PlaceKeeper*>(kName, Qt::FindDirectChildrenOnly);
    if (!keeper) keeper = new PlaceKeeper(page);
    keeper->anchor_ = anchor;
    keeper->box_ = page.Box();
    keeper->in_ = in;
    keeper->from_ = from;
    keeper->to_ = to;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Show:
        if (page_ && (o == page_->viewport() || o == page_->Box() || o == page_.data())) GoAgain();
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
        if (auto* w = qobject_cast<QWidget*>(o); w && page_ && (w == page_ || page_->isAncestorOf(w))) Release();
        break;
      default: break;
    }
    return false;
  }

 private:
  explicit PlaceKeeper(TKDXpage& page) : QObject(&page), page_(&page) {
    setObjectName(kName);
    qApp->installEventFilter(this);
    connect(page.verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &PlaceKeeper::Release);
    connect(page.horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &PlaceKeeper::Release);
  }
  ~PlaceKeeper() override {
    if (qApp) qApp->removeEventFilter(this);
  }

  // After the view and the box have handled the change (the text laid out at the new width).
  void GoAgain() {
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, [this] {
      queued_ = false;
      if (released_) return;
      if (!page_ || !box_ || page_->Box() != box_) return Release();
      if (anchor_ >= 0) {
        page_->GoToAnchor(anchor_);
        return;
      }
      if (!in_ || !in_->SelExists || in_->GetSelStart() != from_ || in_->GetSelEnd() != to_) return Release();
      in_->RefreshCaret();
      ScrollToPlace(*in_, from_, to_);
    }, Qt::QueuedConnection);
  }

  // Gone at the next turn of the event loop; a page taken to a place again meanwhile gets a new one.
  void Release() {
    if (released_) return;
    released_ = true;
    setObjectName(QString());
    qApp->removeEventFilter(this);
    deleteLater();
  }

  QPointer<TKDXpage> page_;
  QPointer<TKDXbox> box_;
  int32_t anchor_ = -1;
  QPointer<TKDXbox> in_;
  ParaChar from_, to_;
  bool queued_ = false;
  bool released_ = false;
};

}  // namespace

void TKDXpage::AddAnchor(ModelView* view) { AddOnce(anchors_, view); }
void TKDXpage::RemoveAnchor(ModelView* view) { Remove(anchors_, view); }
void TKDXpage::AddLinkMarker(ModelView* view) { AddOnce(linkMarkers_, view); }
void TKDXpage::RemoveLinkMarker(ModelView* view) { Remove(linkMarkers_, view); }

void TKDXpage::AddFloatingFrame(QWidget* frameSet) {
  if (!frameSet) return;
  for (const QPointer<QWidget>& f : floatingFrames_)
    if (f == frameSet) return;
  floatingFrames_.emplace_back(frameSet);
}

void TKDXpage::RemoveFloatingFrame(QWidget* frameSet) {
  floatingFrames_.erase(std::remove_if(floatingFrames_.begin(), floatingFrames_.end(),
                                       [frameSet](const QPointer<QWidget>& f) { return !f || f == frameSet; }),
                        floatingFrames_.end());
}

std::vector<QWidget*> TKDXpage::FloatingFrames() const {
  std::vector<QWidget*> list;
  for (const QPointer<QWidget>& f : floatingFrames_)
    if (f) list.push_back(f.data());
  return list;
}

void TKDXpage::RefreshFloatingFrames() {
  for (QWidget* f : FloatingFrames()) f->update();
}

QWidget* TKDXpage::FindFramePanel(const std::string& name) const {
  for (QWidget* f : FloatingFrames())
    if (auto* frameSet = dynamic_cast<FrameSetLink*>(f))
      if (QWidget* found = frameSet->FrameNamed(name)) return found;
  return nullptr;
}

int32_t TKDXpage::NextAnchorNumber() const {
  if (anchors_.empty()) return 0;
  int32_t highest = -1;
  for (const ModelView* v : anchors_) highest = std::max(highest, AnchorNumber(v));
  return highest + 1;
}

bool TKDXpage::GoToAnchor(int32_t n) {
  const auto it = std::find_if(anchors_.begin(), anchors_.end(), [n](const ModelView* v) { return AnchorNumber(v) == n; });
  if (it == anchors_.end()) {
    if (!readOnly_) ShowWarning("Anchor not found: a" + std::to_string(n));
    return false;
  }
  if (!box_) return false;
  TKDXbox* box = box_;
  ParaChar at = box_->FindInlineObject(*it, (*it)->ViewModel());
  // An anchor inside a table cell is reached in the cell's box.
  if (at.paragraph < 0 && !FindInlineObjectInCells(*box_, (*it)->ViewModel(), box, at)) return false;
  ShowPlace(*box, at, at, n);
  return true;
}

void TKDXpage::ShowPlace(TKDXbox& in, ParaChar from, ParaChar to, int32_t anchor) {
  in.SelectRange(from, to);
  in.RefreshCaret();
  ScrollToPlace(in, from, to);
  PlaceKeeper::Keep(*this, anchor, &in, from, to);
}

void TKDXpage::ActivateLinkMarkers() {
  FrameSetLink* fs = FrameSetOfControl(this);
  if (!fs || !fs->ActivePreview()) return;
  for (ModelView* v : linkMarkers_)
    if (TKDXoggetto* o = v->ViewModel()) fs->PostLinkActivation(o);
}

void TKDXpage::SetBoxOption(bool on) {
  if (boxOption_ == on) return;
  boxOption_ = on;
  if (box_) box_->SetAnimated(on);
}

void TKDXpage::SetShowFramesOnly(bool on) {
  showFramesOnly_ = on;
  setFrameShape(on ? QFrame::NoFrame : QFrame::StyledPanel);
  if (on) SetReadOnly(true);
  const int32_t mode = scrollMode_;
  scrollMode_ = -1;
  SetScrollMode(mode);
  viewport()->update();
}

}  // namespace vellum
