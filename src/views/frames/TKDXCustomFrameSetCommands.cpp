// The frame set's commands on its active control: clipboard, selection, search, spelling, anchors,
// keyboard scrolling, and the notifications its boxes and views send.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/PageFrameView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {

FrameSetClipboardHandlers& Handlers() {
  static FrameSetClipboardHandlers h;
  return h;
}

}  // namespace

void SetFrameSetClipboardHandlers(FrameSetClipboardHandlers handlers) { Handlers() = std::move(handlers); }
const FrameSetClipboardHandlers& FrameSetClipboard() { return Handlers(); }

// ---- kind pop-up menus

bool TKDXCustomFrameSet::PopupShowsItself(TKindPopup kind) {
  switch (kind) {
    case TKindPopup::Inactive: case TKindPopup::Button: case TKindPopup::Multimedia: case TKindPopup::Input:
    case TKindPopup::Din: case TKindPopup::FormStart: case TKindPopup::Floating:
      return true;
    default: return false;
  }
}

void TKDXCustomFrameSet::SetPopup(TKindPopup kind, QMenu* menu) { popups_[static_cast<size_t>(kind)] = menu; }

// ---- active control

TKDXpage* TKDXCustomFrameSet::PageOfBox(TKDXbox* box) const { return box ? box->Page() : nullptr; }

TKDXbox* TKDXCustomFrameSet::ActiveBox() const {
  if (switching_) return nullptr;
  for (QWidget* w = active_.data(); w && w != this; w = w->parentWidget())
    if (auto* box = dynamic_cast<TKDXbox*>(w)) return box;
  if (FramePageView* v = root_ ? root_->PageView() : nullptr)
    if (auto* box = dynamic_cast<TKDXbox*>(v->MainBox())) return box;
  const auto list = FrameList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->PageObject())
      if (auto* box = dynamic_cast<TKDXbox*>((*it)->MainBox())) return box;
  return nullptr;
}

namespace {

bool IsInactiveText(QWidget* w) {
  auto* control = dynamic_cast<TDragCustomControl*>(w);
  return control && control->IsInactive() && !control->IsReadOnly();
}

}  // namespace

bool TKDXCustomFrameSet::FocusInInactiveText() const {
  QWidget* focus = FormActiveControl();
  if (focus && isAncestorOf(focus)) return IsInactiveText(focus);
  return InactiveFocus() != nullptr;
}

QWidget* TKDXCustomFrameSet::InactiveFocus() const {
  QWidget* w = inactiveFocus_.data();
  return w && !switching_ && isAncestorOf(w) && w->isVisible() && IsInactiveText(w) ? w : nullptr;
}

// The focus going to a menu, a tool bar or a dialog leaves the remembered place as it is.
void TKDXCustomFrameSet::FocusMoved(QWidget* now) {
  if (!now || !isAncestorOf(now)) return;
  inactiveFocus_ = IsInactiveText(now) ? now : nullptr;
}

void TKDXCustomFrameSet::DefocusActiveControl() {
  if (active_ && active_->parentWidget() && active_->hasFocus()) active_->clearFocus();
  active_ = nullptr;
}

void TKDXCustomFrameSet::SetSelectionBox(TKDXbox* box) {
  if (box == lastFocused_.data()) return;
  if (auto* old = dynamic_cast<TKDXbox*>(lastFocused_.data())) old->ClearSelection();
  lastFocused_ = readOnly_ ? box : nullptr;
}

void TKDXCustomFrameSet::SelectionTaken(QWidget* box) {
  if (auto* b = dynamic_cast<TKDXbox*>(box)) SetSelectionBox(b);
}

QWidget* TKDXCustomFrameSet::FormActiveControl() const {
  QWidget* form = window();
  return form ? form->focusWidget() : nullptr;
}

void TKDXCustomFrameSet::DoEditStart(QWidget* control) {
  // One selection at a time: the box that was worked in lets its selection go.
  if (auto* old = dynamic_cast<TKDXbox*>(active_.data()); old && old != control) old->ClearSelection();
  lastFocused_ = control;
  SetActiveControl(control);
  if (OnEditStart) OnEditStart(this, control);
}

void TKDXCustomFrameSet::DoEditStop(QWidget* control) {
  if (OnEditStop) OnEditStop(this, control);
}

void TKDXCustomFrameSet::DoDropFile(const QStringList& files, QObject* box) {
  if (OnDropFile) OnDropFile(this, files, box);
}

void TKDXCustomFrameSet::DoImageFromClip(QObject* control, TKDXoggetto*& object) {
  if (OnImageFromClip && !Wrapper) OnImageFromClip(this, control, object);
}

void TKDXCustomFrameSet::DoRulerPosChanged(QObject* object) {
  if (OnRulerPosChanged) OnRulerPosChanged(this, object);
}

void TKDXCustomFrameSet::DoProperties(QObject* object) {
  if (OnProperties) OnProperties(this, object);
}

void TKDXCustomFrameSet::DoAddStyle() {
  if (OnAddStyle) OnAddStyle(this);
}

void TKDXCustomFrameSet::DoAddStyle(QWidget*) { DoAddStyle(); }

std::unique_ptr<TKDXoggetto> TKDXCustomFrameSet::DoImageFromClip(QWidget* control) {
  // The owner's handler makes a new object for the picture and hands it over.
  TKDXoggetto* object = nullptr;
  DoImageFromClip(control, object);
  return std::unique_ptr<TKDXoggetto>(object);
}

QString TKDXCustomFrameSet::DoGetHint(TKDXoggetto* object) {
  QString hint;
  if (OnGetHint) OnGetHint(this, object, hint);
  return hint;
}

// ---- clipboard

namespace {

ControlRole RoleOf(QWidget* control) {
  if (!control) return ControlRole::None;
  if (dynamic_cast<TKDXbox*>(control)) return ControlRole::TextBox;
  if (Handlers().roleOf) return Handlers().roleOf(*control);
  return dynamic_cast<ModelView*>(control) ? ControlRole::OtherView : ControlRole::None;
}

// An object view copies or pastes itself: through the installed handler, else its own commands.
void CopyView(QWidget& view) {
  if (Handlers().copyView) Handlers().copyView(view);
  else if (auto* v = dynamic_cast<TMyyVisual*>(&view)) v->CopyToClipboard();
}

void PasteView(QWidget& view) {
  if (Handlers().pasteView) Handlers().pasteView(view);
  else if (auto* v = dynamic_cast<TMyyVisual*>(&view)) v->PasteFromClipboard();
}

// The box whose text holds the view.
TKDXbox* BoxHolding(QWidget* view) {
  for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* box = dynamic_cast<TKDXbox*>(w)) return box;
  return nullptr;
}

// Whether the box a command works in marked a change while the command ran.
class BoxChangeWatch {
 public:
  explicit BoxChangeWatch(TKDXbox* box) : box_(box), before_(box ? box->ChangeMarks() : 0) {}
  bool Changed() const { return box_ && box_->ChangeMarks() != before_; }

 private:
  QPointer<TKDXbox> box_;
  uint64_t before_;
};

}  // namespace

bool TKDXCustomFrameSet::CutToClipboard() {
  QWidget* control = active_.data();
  const FrameSetClipboardHandlers& h = Handlers();
  const ControlRole role = RoleOf(control);
  const BoxChangeWatch watch(role == ControlRole::TextBox ? static_cast<TKDXbox*>(control)
                             : role == ControlRole::OtherView ? ActiveBox()
                                                              : BoxHolding(control));
  switch (role) {
    case ControlRole::TextBox:
      if (h.cutBox) h.cutBox(*static_cast<TKDXbox*>(control));
      else static_cast<TKDXbox*>(control)->CutToClipboard();
      break;
    case ControlRole::ClickableArea:
      if (Wrapper) break;
      if (h.deleteArea) {
        CopyView(*control);
        h.deleteArea(*control);
      }
      break;
    case ControlRole::Picture: {
      if (Wrapper) break;
      TKDXbox* box = BoxHolding(control);
      auto* view = dynamic_cast<ModelView*>(control);
      // The picture's character is cut with the box's own clipboard, so it comes back where pasted.
      if (box && view && box->SelectInlineObject(view)) {
        if (h.copyBox) h.copyBox(*box);
        else box->CopyToClipboard();
        box->TextAttributes().DeleteSelection();
      }
      break;
    }
    case ControlRole::OtherView: {
      TKDXbox* box = ActiveBox();
      if (box && (h.copyView || dynamic_cast<TMyyVisual*>(control))) {
        CopyView(*control);
        // The view's character goes when nothing else is selected.
        if (auto* view = dynamic_cast<ModelView*>(control); view && !box->SelExists) box->SelectInlineObject(view);
        if (box->SelExists) box->TextAttributes().DeleteSelection();
      }
      break;
    }
    case ControlRole::None: break;
  }
  if (watch.Changed()) Modified = true;
  return watch.Changed();
}

void TKDXCustomFrameSet::CopyToClipboard() {
  QWidget* control = active_.data();
  const FrameSetClipboardHandlers& h = Handlers();
  switch (RoleOf(control)) {
    case ControlRole::TextBox:
      if (h.copyBox) h.copyBox(*static_cast<TKDXbox*>(control));
      else static_cast<TKDXbox*>(control)->CopyToClipboard();
      break;
    case ControlRole::ClickableArea:
      if (!Wrapper) CopyView(*control);
      break;
    case ControlRole::Picture:
    case ControlRole::OtherView:
      CopyView(*control);
      break;
    case ControlRole::None: break;
  }
}

bool TKDXCustomFrameSet::PasteFromClipboard() {
  QWidget* control = active_.data();
  const FrameSetClipboardHandlers& h = Handlers();
  const ControlRole role = RoleOf(control);
  const BoxChangeWatch watch(role == ControlRole::TextBox ? static_cast<TKDXbox*>(control) : BoxHolding(control));
  switch (role) {
    case ControlRole::TextBox:
      if (h.pasteBox) h.pasteBox(*static_cast<TKDXbox*>(control));
      else static_cast<TKDXbox*>(control)->PasteFromClipboard();
      break;
    case ControlRole::Picture:
      if (Wrapper) break;
      PasteView(*control);
      break;
    case ControlRole::ClickableArea:
      if (Wrapper) break;
      if (control->parentWidget()) PasteView(*control->parentWidget());
      break;
    default: break;
  }
  if (watch.Changed()) Modified = true;
  return watch.Changed();
}

bool TKDXCustomFrameSet::SelectAll() {
  FocusActiveControl();
  auto* box = dynamic_cast<TKDXbox*>(active_.data());
  if (!box) return false;
  box->SelectAll();
  return true;
}

bool TKDXCustomFrameSet::Deselect() {
  FocusActiveControl();
  auto* box = dynamic_cast<TKDXbox*>(active_.data());
  if (!box) return false;
  box->ClearSelection();
  return true;
}

TKDXTextAttributes* TKDXCustomFrameSet::TextAttributes() const {
  if (switching_) return nullptr;
  auto* box = dynamic_cast<TKDXbox*>(active_.data());
  return box ? box->GetTextAttributes() : nullptr;
}

TKDXParaAttributes* TKDXCustomFrameSet::ParaAttributes() const {
  if (switching_) return nullptr;
  auto* box = dynamic_cast<TKDXbox*>(active_.data());
  return box ? box->GetParaAttributes() : nullptr;
}

void TKDXCustomFrameSet::CaretToTop() {
  TKDXpage* page = PageOfBox(ActiveBox());
  if (page && page->Box()) page->Box()->FocusAtStart();
}

// ---- search

bool TKDXCustomFrameSet::FindIn(TKDXbox* box, const std::string& text) {
  TKDXpage* page = PageOfBox(box);
  if (!page) return false;
  page->SearchOptions = SearchOptions;
  page->ResetSearch();
  box->ClearSelection();
  return FoundIn(*page, page->FindNext(text));
}

bool TKDXCustomFrameSet::FoundIn(TKDXpage& page, bool found) {
  // The box holding the find (a table cell's, say) becomes the one the commands act on and the next
  // search goes on from, also while the focus is in another window and the box gets no focus event.
  TKDXbox* in = found ? page.FoundBox() : nullptr;
  if (!in || in == ActiveBox()) return found;
  if (ReadOnly() || in->ReadOnly() || !in->isEnabled()) {
    SelectionTaken(in);
    SetActiveControl(in);
  } else {
    DoEditStart(in);
  }
  return found;
}

bool TKDXCustomFrameSet::FindFirst(const std::string& text) { return FindIn(ActiveBox(), text); }

bool TKDXCustomFrameSet::FindFirstInMainPage(const std::string& text) {
  TKDXbox* box = nullptr;
  if (FramePageView* v = root_ && !switching_ ? root_->PageView() : nullptr) box = dynamic_cast<TKDXbox*>(v->MainBox());
  if (!box && doc_ && !switching_) {
    TKDXoggetto* main = doc_->GetObject(testoHtml, mainPage_);
    const auto list = FrameList();
    for (auto it = list.rbegin(); it != list.rend() && !box; ++it)
      if (main && (*it)->PageObject() == main) box = dynamic_cast<TKDXbox*>((*it)->MainBox());
  }
  return FindIn(box, text);
}

bool TKDXCustomFrameSet::FindNext(const std::string& text) {
  if (text.empty()) return false;
  TKDXbox* box = ActiveBox();
  TKDXpage* page = PageOfBox(box);
  if (!page) return false;
  // A page shown without its protected text is read again first (the reading program asks its password
  // again): opened now, it is shown anew and searched from its top.
  if (TKDXtesto* copy = page->EditCopy(); copy && LockedCopyOpensNow(*copy, page->SourcePage())) {
    SetMainPageNumber(mainPage_);
    box = ActiveBox();
    page = PageOfBox(box);
    if (!page) return false;
  }
  page->SearchOptions = SearchOptions;
  page->ResetSearch();
  // The search goes on after the current selection (or the caret).
  const ParaChar end = box->SelExists ? box->GetSelEnd() : box->GetSelStart();
  page->StartSearchAt(box, end, end);
  box->ClearSelection();
  return FoundIn(*page, page->FindNext(text));
}

// ---- spelling

void TKDXCustomFrameSet::RecheckSpelling() {
  if (!speller_ || !speller_->Loaded()) return;
  if (TKDXpage* page = PageOfBox(ActiveBox())) page->StartSpellCheck();
}

void TKDXCustomFrameSet::SpellCheckFromCaret() {
  if (!speller_ || !speller_->Loaded()) return;
  if (TKDXbox* box = ActiveBox()) SpellCheckBox(box, box->GetSelStart());
}

void TKDXCustomFrameSet::SpellCheckBox(TKDXbox* box, const ParaChar& position) {
  TKDXpage* page = PageOfBox(box);
  if (!page || !speller_) return;
  const bool autoCheck = AutoSpellCheck;
  AutoSpellCheck = false;
  page->AutoSpellCheck = false;
  page->CancelSpelling();
  page->StartSearchAt(box, position, position);
  speller_->Check(*page, false);
  AutoSpellCheck = autoCheck;
  // The checker may have changed the page (or the frame set may be gone from it): look it up again.
  if (TKDXpage* now = PageOfBox(box)) {
    now->AutoSpellCheck = autoCheck;
    now->StartSpellTimer(0);
  }
}

void TKDXCustomFrameSet::SpellCheckDocument() {
  if (!speller_ || !speller_->Loaded() || !doc_) return;
  const bool nested = showNested_, autoCheck = AutoSpellCheck;
  const int main = mainPage_;
  // One page at a time without its frames: every page of the document is checked once.
  AutoSpellCheck = false;
  SetShowNested(false);
  for (int i = 0, n = doc_->ObjectCount(testoHtml); i < n && speller_; ++i) {
    TKDXoggetto* p = doc_->GetObject(testoHtml, i);
    if (!p || p->IsDeleted()) continue;
    SetMainPageNumber(i);
    TKDXpage* page = PageOfBox(ActiveBox());
    if (!page) continue;
    page->AutoSpellCheck = false;
    page->CancelSpelling();
    page->ResetSearch();
    if (!speller_->Check(*page, true)) break;
  }
  AutoSpellCheck = autoCheck;
  // The page shown before, with its frames when they were shown.
  if (mainPage_ == main) {
    SetShowNested(nested);
  } else {
    showNested_ = nested;
    SetMainPageNumber(main);
  }
  if (TKDXpage* page = PageOfBox(ActiveBox())) {
    page->AutoSpellCheck = autoCheck;
    page->StartSpellTimer(0);
  }
}

// ---- anchors and frames

FramePageView* TKDXCustomFrameSet::MainPageView() const {
  TKDXoggetto* main = doc_ ? doc_->GetObject(testoHtml, mainPage_) : nullptr;
  if (!main) return nullptr;
  for (FramePageView* v : FrameList())
    if (v->PageObject() == main) return v;
  return nullptr;
}

bool TKDXCustomFrameSet::ReachAnchor(int32_t anchor, bool& mainView) {
  mainView = false;
  if (anchor == -1) return false;
  FramePageView* view = MainPageView();
  mainView = view != nullptr;
  if (!view) {
    for (QWidget* w = ActiveBox(); w && !view; w = w->parentWidget()) view = dynamic_cast<FramePageView*>(w);
  }
  if (!view || !view->GoToAnchor(anchor)) {
    mainView = false;
    return false;
  }
  if (mainView) shownAnchor_ = anchor;
  return true;
}

bool TKDXCustomFrameSet::GoToAnchor(int32_t anchor) {
  bool mainView = false;
  if (!ReachAnchor(anchor, mainView)) return false;
  if (mainView && OnPlaceShown) OnPlaceShown(this);
  return true;
}

void TKDXCustomFrameSet::LeaveAnchor() {
  if (shownAnchor_ < 0) return;
  FramePageView* view = MainPageView();
  auto* box = view ? dynamic_cast<TKDXbox*>(view->MainBox()) : nullptr;
  TKDXpage* page = nullptr;
  for (QWidget* w = box; w && !page; w = w->parentWidget()) page = dynamic_cast<TKDXpage*>(w);
  if (!page) return;
  // The caret at the start of the text: the place kept at the anchor is let go with it.
  page->ShowPlace(*box, ParaChar{}, ParaChar{});
  page->verticalScrollBar()->setValue(0);
  page->horizontalScrollBar()->setValue(0);
  shownAnchor_ = -1;
  if (OnPlaceShown) OnPlaceShown(this);
}

void TKDXCustomFrameSet::RelayoutFrames() {
  for (FramePageView* v : FrameList())
    if (auto* box = dynamic_cast<TKDXbox*>(v->MainBox())) box->RebuildAllParagraphs();
  // The independent frames on these pages show pages of the same e-book: they take its styles as they
  // are now too (every nested frame set, at any depth, is among the children).
  // The frame set class carries no meta-object of its own, so the children are told apart by their
  // real type, never by findChildren's cast.
  for (QWidget* child : findChildren<QWidget*>()) {
    auto* inner = dynamic_cast<TKDXCustomFrameSet*>(child);
    if (!inner) continue;
    for (FramePageView* v : inner->FrameList())
      if (auto* box = dynamic_cast<TKDXbox*>(v->MainBox())) box->RebuildAllParagraphs();
  }
}

void TKDXCustomFrameSet::InvalidateFrames() {
  for (FramePageView* v : FrameList())
    if (QWidget* box = v->MainBox()) box->update();
}

// ---- keyboard

void TKDXCustomFrameSet::keyPressEvent(QKeyEvent* e) {
  auto* box = dynamic_cast<TKDXbox*>(lastFocused_.data());
  TKDXpage* page = PageOfBox(box);
  if (!page) {
    TKDXFramePanel::keyPressEvent(e);
    return;
  }
  const int step = std::max(page->height() - 20, 10);
  QScrollBar* v = page->verticalScrollBar();
  QScrollBar* h = page->horizontalScrollBar();
  switch (e->key()) {
    case Qt::Key_PageUp: v->setValue(v->value() - step); break;
    case Qt::Key_PageDown: v->setValue(v->value() + step); break;
    case Qt::Key_Up: v->setValue(v->value() - 20); break;
    case Qt::Key_Down: v->setValue(v->value() + 20); break;
    case Qt::Key_Left: h->setValue(h->value() - 20); break;
    case Qt::Key_Right: h->setValue(h->value() + 20); break;
    default: TKDXFramePanel::keyPressEvent(e); return;
  }
  e->accept();
}

}  // namespace vellum
