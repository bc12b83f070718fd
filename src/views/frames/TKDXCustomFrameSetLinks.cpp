// The frame set's link following, back history, timed page change and private messages.
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QWidget>

#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KdxMessages.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/PlaceBackList.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {
FramePageView* PageViewOf(QObject* source) {
  for (auto* w = dynamic_cast<QWidget*>(source); w; w = w->parentWidget())
    if (auto* v = dynamic_cast<FramePageView*>(w)) return v;
  return nullptr;
}
}  // namespace

void TKDXCustomFrameSet::PostLinkActivation(QObject* source, TKDXoggetto* link) {
  PostKdxMessage(this, MSG_KDX_LINK, reinterpret_cast<intptr_t>(link), link ? link->Number() : -1, nullptr, source);
}

void TKDXCustomFrameSet::ActivateLink(ObjectNumber number) {
  TKDXoggetto* link = doc_ ? doc_->ObjectByNumber(number) : nullptr;
  QObject* source = ActiveBox();
  PostLinkActivation(source ? source : static_cast<QObject*>(this), link);
}

bool TKDXCustomFrameSet::LinkStillThere(TKDXoggetto* link, ObjectNumber number) const {
  if (!link) return false;
  // The object travelled as a plain pointer: it is used only when it is still one of the document's
  // objects or a link of a page copy shown here (the page change it causes may have freed it).
  if (doc_ && number >= 0 && doc_->ObjectByNumber(number) == link) return true;
  for (FramePageView* v : FrameList()) {
    if (TKDXtesto* copy = v->EditCopy()) {
      const auto& local = copy->LocalObjects();
      if (std::find(local.begin(), local.end(), link) != local.end()) return true;
    }
  }
  return false;
}

std::vector<int> TKDXCustomFrameSet::History() const {
  std::vector<int> pages;
  for (const Place& p : history_) pages.push_back(p.page);
  return pages;
}

int TKDXCustomFrameSet::ShowLastVisitedPage() {
  nextLinkTimer_.stop();
  if (history_.empty()) return mainPage_;
  const Place place = history_.back();
  try {
    ShowPlace(place.page, place.anchor);
  } catch (const std::exception&) {
  }
  return place.page;
}

void PlaceBackList::Shown(const TKDXCustomFrameSet& view) {
  const int page = view.MainPageNumber();
  if (page < 0) return;
  const TKDXCustomFrameSet::Place now{page, view.ShownAnchor()};
  if (!goingBack_ && shown_.page >= 0) {
    // A page left keeps the anchor it was shown at when it was left; the page shown, the place it had.
    if (page != shown_.page) places_.push_back(view.PlaceLeft(shown_.page));
    else if (now.anchor != shown_.anchor) places_.push_back(shown_);
  }
  shown_ = now;
}

bool PlaceBackList::Back(TKDXCustomFrameSet& view) {
  if (places_.empty()) return false;
  const TKDXCustomFrameSet::Place place = places_.back();
  places_.pop_back();
  goingBack_ = true;
  try {
    view.ShowPlace(place.page, place.anchor);
  } catch (const std::exception&) {
  }
  goingBack_ = false;
  return true;
}

int TKDXCustomFrameSet::GoBack() {
  goingBack_ = true;
  nextLinkTimer_.stop();
  if (history_.empty()) {
    goingBack_ = false;
    return mainPage_;
  }
  const Place place = history_.back();
  history_.pop_back();
  // A page deleted meanwhile is skipped: taken off, not shown.
  TKDXoggetto* p = doc_ ? doc_->GetObject(testoHtml, place.page) : nullptr;
  if (p && !p->IsDeleted()) {
    try {
      ShowPlace(place.page, place.anchor);
    } catch (const std::exception&) {
    }
  }
  goingBack_ = false;
  return place.page;
}

bool TKDXCustomFrameSet::WithinEditedSet() const {
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (const auto* set = dynamic_cast<const TKDXCustomFrameSet*>(w); set && !set->ReadOnly()) return true;
  return false;
}

void TKDXCustomFrameSet::StartNextLinkTimer(TKDXoggetto* page) {
  if (!page || mainPage_ == -1 || !readOnly_ || !ActivePreview || WithinEditedSet()) return;
  const TimedChange change = TimedChange::ReadFrom(page->Record());
  // A negative time ends the chain: the page stays until the reader moves on.
  if (!change.Set() || change.seconds < 0) return;
  // A timed change only ever shows a page; any other target waits for a click.
  if (KindOfNumber(change.target) != testoHtml) return;
  nextLink_ = change.target;
  const int64_t ms = int64_t(change.seconds) * DelayUnit;
  nextLinkTimer_.setInterval(static_cast<int>(std::clamp<int64_t>(ms, 100, INT32_MAX)));
  nextLinkTimer_.start();
}

void TKDXCustomFrameSet::StartTimedChangeOfShownPage() {
  if (nextLinkTimer_.isActive() || mainPage_ == -1 || !doc_) return;
  TKDXoggetto* page = doc_->GetObject(testoHtml, mainPage_);
  if (!page) return;
  // A page being edited holds its record as it now is in its copy.
  for (FramePageView* v : FrameList())
    if (v->PageObject() == page && v->EditCopy()) {
      page = v->EditCopy();
      break;
    }
  StartNextLinkTimer(page);
}

void TKDXCustomFrameSet::NextLinkTick() {
  if (SlideShowPaused) return;  // the timer keeps running; the change comes at the first tick after
  nextLinkTimer_.stop();
  if (WithinEditedSet()) return;  // the page around the frame went into editing meanwhile
  if (autoJump_ && !goingBack_) RecordShownPlace();
  if (ActivePreview) {
    TKDXoggetto* target = doc_ ? doc_->ObjectByNumber(nextLink_) : nullptr;
    if (target && target->Kind() != testoHtml) return;
    AutoLinkPending = true;
    PostLinkActivation(this, target);
  }
}

void TKDXCustomFrameSet::FollowLink(TKDXoggetto* object, QObject* sourceControl) {
  // The control worked in is not the active one while the link is followed here. When it is still
  // there afterwards (the link showed no other page: an address, a file, the album, a place of the page
  // shown) it is the active one again before the owner is told, so that what the owner opens keeps the
  // caret's place and puts it back.
  const QPointer<QWidget> wasActive = active_, wasFocused = lastFocused_;
  active_ = nullptr;
  lastFocused_ = nullptr;
  // The page change below frees the boxes and views of the page left, the source among them: the
  // owner learns of a source that is gone as none.
  QPointer<QObject> source(sourceControl);
  const bool fromFrameSet = dynamic_cast<TKDXCustomFrameSet*>(sourceControl) != nullptr;
  try {
    if (object && object->Owner() == doc_ && doc_) {
      // The page left goes into the back history at the anchor it was shown at; the page shown goes to
      // its anchor before its change is told, so that every history of it keeps the anchor.
      auto showPage = [&](int page, int32_t anchor) {
        if (!goingBack_) RecordShownPlace();
        ShowPageAt(page, anchor);
      };
      if (object->Kind() == testoHtml && !fromFrameSet) {
        // Showing the page stores the page left, which may put a new object in the place of the one
        // the link named (a link to the page being shown): the page is read again by its number.
        if (autoJump_) {
          const int page = object->Index();
          showPage(page, -1);
          object = doc_->GetObject(testoHtml, page);
        }
      } else if (object->Kind() == speclink && !fromFrameSet && autoJump_) {
        int32_t target = -1;
        FramePageView* view = PageViewOf(sourceControl);
        TKDXtesto* copy = view ? view->EditCopy() : nullptr;
        TKDXoggetto* shown = view ? view->PageObject() : nullptr;
        const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(object->Record());
        switch (link.subType) {
          // A jump into a named, separate, new or pop-up window leaves this page where it is.
          case SpecialLinkRecord::Jump:
            if (copy && (link.targetWindow == SpecialLinkRecord::ReplaceCurrent ||
                         link.targetWindow == SpecialLinkRecord::CurrentWindow)) {
              TKDXoggetto* o = copy->ObjectByReference(link.target);
              if (o && o->Kind() == testoHtml) target = o->Index();
            }
            break;
          // Previous and next slide of the page holding the link (the document's page, not its copy).
          case SpecialLinkRecord::PreviousPage:
            if (shown) target = shown->PreviousSlide();
            break;
          case SpecialLinkRecord::NextPage:
            if (shown) target = shown->NextSlide();
            break;
          default: break;
        }
        // Page 0 and numbers with kind bits are not followed here.
        if (target > 0 && target < 0x1000000) {
          // A jump to an anchor shows the page at it: what follows the link is given the page alone.
          showPage(target, link.subType == SpecialLinkRecord::Jump ? link.anchor : -1);
          object = doc_->GetObject(testoHtml, target);
        }
      }
      // The one script a link may carry: "print(1)" in its onclick prints the page (the source's, when
      // the source is still there).
      if (object) {
        const QString onclick = QString::fromLatin1(object->GetAttribute("onclick").c_str()).toLower();
        if (onclick.contains(QLatin1String("print(1)"))) PrintPage(qobject_cast<QWidget*>(source.data()));
      }
    }
  } catch (const std::exception&) {
  }
  if (!active_ && wasActive && isAncestorOf(wasActive)) {
    active_ = wasActive;
    if (!lastFocused_ && wasFocused && isAncestorOf(wasFocused)) lastFocused_ = wasFocused;
  }
  try {
    if (OnDoLink) OnDoLink(this, source.data(), object);
  } catch (const std::exception&) {
  }
  AutoLinkPending = false;
}

bool TKDXCustomFrameSet::event(QEvent* e) {
  if (e->type() == QEvent::ContextMenu && !forwardingMenuRequest_ &&
      static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
    // The menu key or Shift+F10 while the frame set itself has the focus (a page only read takes none):
    // the menu of the text being read or edited, at its caret, as the right button gives it on the page.
    if (TKDXbox* box = ActiveBox(); box && box->isVisible()) {
      const QPoint at = box->KeyboardMenuAt();
      QContextMenuEvent request(QContextMenuEvent::Keyboard, at, box->mapToGlobal(at),
                                static_cast<QContextMenuEvent*>(e)->modifiers());
      forwardingMenuRequest_ = true;
      QApplication::sendEvent(box, &request);
      forwardingMenuRequest_ = false;
      if (request.isAccepted()) return true;
    }
  }
  if (!KdxMessageEvent::IsKdxMessage(e)) return TKDXFramePanel::event(e);
  auto* m = static_cast<KdxMessageEvent*>(e);
  switch (m->id) {
    case MSG_KDX_LINK: {
      auto* link = reinterpret_cast<TKDXoggetto*>(m->wParam);
      FollowLink(LinkStillThere(link, static_cast<ObjectNumber>(m->lParam)) ? link : nullptr, m->lObject.data());
      break;
    }
    case MSG_KDX_SHOWPAGE: {
      const int page = m->wParam < 0 ? mainPage_ : static_cast<int>(m->wParam);
      // -2: the document's page changed under the frame set (an undo step put it back): the pages shown
      // are dropped, not stored over it.
      if (m->wParam == -2 && root_) DropShownPages();
      ClosePage();
      SetMainPageNumber(page);
      break;
    }
    case MSG_KDX_RULERPOS:
      if (OnRulerPosChanged) OnRulerPosChanged(this, m->wObject.data());
      break;
    default: break;
  }
  return true;
}

}  // namespace vellum
