// Frames: records on controls, arranging, dividing and removing, page views, record reading and writing.
#include "views/frames/TKDXFrame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "common/HexText.h"
#include "common/Messages.h"
#include "common/system/ProgramProfile.h"
#include "document/FrameSetHtml.h"
#include "document/TKDXset.h"
#include "platform/KdxMessages.h"
#include "platform/KeyboardMenuRequest.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXcursor.h"
#include "views/frames/FramePageView.h"
#include "views/frames/FrameSizes.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {
// Numbers start at 1 and rise for the whole run of the program, so an identity never equals the -1
// that WriteRecords puts in a record as "no parent".
int32_t NextIdentity() {
  static int32_t next = 1;
  return next++;
}
}  // namespace

TKDXFrame::TKDXFrame(QWidget* parent, TKDXCustomFrameSet* frameSet)
    : TKDXFramePanel(parent), identity_(NextIdentity()), frameSet_(frameSet) {
  record_.SetOwnId(identity_);
  record_.SetName("Frame" + IntToHexDigits(static_cast<uint32_t>(identity_), 6));
  // The reading program shows its frames without a border around the page.
  if (CurrentProgramProfile() == ProgramProfile::Reading) record_.SetBorder(false);
  caption_ = new TNoBgPaintPanel(this);
  caption_->SetAlign(TAlign::alClient);
  // The page view is placed by hand, so each resize of the caption panel must pass its inner area
  // on to the view. The children of a divided frame are laid out again from their size rules at
  // the same moment.
  caption_->OnResize = [this](QWidget*) {
    if (page_) page_->setGeometry(caption_->contentsRect());
    ArrangeChildren();
  };
  caption_->OnMyClick = [this](QObject*) { Clicked(); };
}

TKDXFrame::~TKDXFrame() {
  delete ownSplitter_;  // it lives in the parent's caption panel
  ownSplitter_ = nullptr;
}

// While editing, a bar is at least 3 pixels wide so that it can still be grabbed: a recorded width
// of 0 gives 0 when read only and 3 when editable. The record itself keeps its 0.
int TKDXFrame::EffectiveBarWidth() const {
  return readOnly_ ? record_.BarWidth() : std::max<int>(record_.BarWidth(), 3);
}

// The flag has to be set before ApplySettings runs, because both the bar width and whether the
// splitters can be dragged are worked out from it.
void TKDXFrame::SetReadOnly(bool on) {
  readOnly_ = on;
  if (page_) page_->SetReadOnly(on);
  TKDXFramePanel::SetReadOnly(on);
  ApplySettings();
}

void TKDXFrame::SetAnimated(bool on) {
  if (page_) page_->SetBoxOption(on);
  TKDXFramePanel::SetAnimated(on);
}

void TKDXFrame::SetShowFramesOnly(bool on) {
  if (page_) page_->SetShowFramesOnly(on);
  TKDXFramePanel::SetShowFramesOnly(on);
}

void TKDXFrame::SetFrameMargin(bool on) {
  TKDXFramePanel::SetFrameMargin(on);
  caption_->SetMargin(on ? 10 : 0);
}

void TKDXFrame::SetBarWidth(int w) { TKDXFramePanel::SetBarWidth(w); }

// Carries the record over to the widgets: caption, bar colour, page border, scrolling and
// draggable bars. Nothing is read back from the widgets, so it can be called again after any
// change of the record.
void TKDXFrame::ApplySettings() {
  caption_->SetCaption(record_.Page() == -1 ? QString() : QString::fromLatin1(record_.Name().c_str()));
  const QColor bar = ColorFromRef(static_cast<int32_t>(record_.SplitterColor()));
  // A frame touches up to two bars: its own, which lies after it, and that of the sibling before
  // it. Both take this frame's colour, so the bar between two frames shows the colour of the one
  // applied last.
  for (TKDXSplit* s : {ownSplitter_, neighbourSplitter_.data()}) {
    if (!s) continue;
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, bar);
    s->setPalette(pal);
  }
  if (!IsDivided() && page_) {
    if (framesOnly_) {
      page_->SetBorder(true);
      caption_->SetCaption(QString::fromLatin1(record_.Name().c_str()));
    } else {
      page_->SetBorder(record_.Border());
    }
    page_->update();
  }
  // When reading, a frame that may not be resized locks the bars on both its sides. One that may
  // be resized leaves the neighbour's bar alone, since the sibling owning that bar may have locked
  // it.
  if (readOnly_) {
    if (ownSplitter_) ownSplitter_->SetSizeable(record_.Resizable());
    if (!record_.Resizable() && neighbourSplitter_) neighbourSplitter_->SetSizeable(false);
  } else {
    if (ownSplitter_) ownSplitter_->SetSizeable(true);
    if (neighbourSplitter_) neighbourSplitter_->SetSizeable(true);
  }
  scrollMode_ = record_.Scroll() ? 3 : 0;
  if (!IsDivided() && page_) page_->SetScrollMode(scrollMode_);
  const int bw = EffectiveBarWidth();
  // The children's bars lie in this frame's caption panel and so take this frame's width, not the
  // one in each child's own record.
  for (TKDXFrame* c : children_)
    if (c->ownSplitter_) c->ownSplitter_->resize(bw, bw);
  ArrangeChildren();
}

// Lays the children out in one line, each followed by its bar except the last. With an area 400
// wide, two children and bars of 4, the space to share is 396; sizes of 100 and 296 put the first
// child at 0, the bar at 100 and the second child at 104, ending exactly at 400.
void TKDXFrame::ArrangeChildren() {
  if (children_.empty()) return;
  const bool byWidth = children_.front()->SplitMode() == smTopBar;
  const auto n = static_cast<int32_t>(children_.size());
  const int bw = EffectiveBarWidth();
  const QRect area = caption_->contentsRect();
  const int32_t space = (byWidth ? area.width() : area.height()) - bw * (n - 1);
  std::vector<FrameSizeRule> rules;
  for (TKDXFrame* c : children_) rules.push_back({c->record_.SizeKind(), c->record_.Percent(), c->record_.Pixels()});
  const std::vector<int32_t> sizes = ArrangeFrameSizes(rules, space);
  // Automatic alignment is held off until every child and bar has its new place, so that it does
  // not work from a half-moved row.
  caption_->DisableAlign();
  int pos = byWidth ? area.left() : area.top();
  for (int32_t i = 0; i < n; ++i) {
    TKDXFrame* c = children_[static_cast<size_t>(i)];
    // For a child sized in pixels, the pixels and percent left in its rule after the arranging go
    // back into its record. Children of the other kinds keep their recorded values, so laying them
    // out repeatedly does not alter their rule.
    if (c->record_.SizeKind() == szPixels) {
      c->record_.SetPixels(rules[static_cast<size_t>(i)].pixels);
      c->record_.SetPercent(rules[static_cast<size_t>(i)].percent);
    }
    const int s = sizes[static_cast<size_t>(i)];
    if (byWidth) c->setGeometry(pos, area.top(), s, area.height());
    else c->setGeometry(area.left(), pos, area.width(), s);
    pos += s;
    // Each splitter lies right after its frame, so the alignment keeps frame, bar, frame in order.
    if (i + 1 < n && c->ownSplitter_) {
      if (byWidth) c->ownSplitter_->setGeometry(pos, area.top(), bw, area.height());
      else c->ownSplitter_->setGeometry(area.left(), pos, area.width(), bw);
      pos += bw;
    }
  }
  caption_->EnableAlign();
}

// Kinds 3 and 5 fill what their siblings leave over; 0, 1, 2 and 4 are placed from the top or
// left, and are the same four for which ReadRecords makes a splitter. Any other kind leaves mode
// and alignment as they were.
void TKDXFrame::AlignFromSplitKind() {
  switch (record_.SplitKind()) {
    case 0: case 2: SetSplitMode(smLeftBar); SetAlign(TAlign::alTop); break;
    case 1: case 4: SetSplitMode(smTopBar); SetAlign(TAlign::alLeft); break;
    case 3: SetSplitMode(smLeftBar); SetAlign(TAlign::alClient); break;
    case 5: SetSplitMode(smTopBar); SetAlign(TAlign::alClient); break;
    default: break;
  }
}

// Makes a frame a child in looks and links, but does not add it to children_: the caller does that
// once the child is complete. The one size serves as width and height, and a size of 0 leaves the
// geometry alone. The explicit show is needed because Qt keeps a widget added to a visible parent
// hidden.
void TKDXFrame::PlaceChild(TKDXFrame* child, int left, int size, int top) {
  child->CopySettings(*this);
  child->frameSet_ = frameSet_;
  if (size > 0) child->setGeometry(left, top, size, size);
  child->setParent(caption_);
  child->parentFrame_ = this;
  child->show();
}

// The bar is a child of this frame's caption panel and reports to this frame, because a drag
// changes the sizes of siblings, which only the parent can measure together. The child merely
// keeps the pointer and deletes the bar in its destructor.
void TKDXFrame::NewSplitter(TKDXFrame* child) {
  auto* s = new TKDXSplit(caption_);
  QPalette pal = s->palette();
  pal.setColor(QPalette::Window, ColorFromRef(static_cast<int32_t>(child->record_.SplitterColor())));
  s->setPalette(pal);
  s->setAutoFillBackground(true);
  // Negative widths are cut to 0 before the cast, since they would turn into huge unsigned limits.
  // A bar width of 4 gives the limits 2 and 4.
  s->Mintargetlimit = static_cast<uint32_t>(std::max(barWidth_ / 2, 0));
  s->MaxTargetLimit = static_cast<uint32_t>(std::max(barWidth_, 0));
  s->OnBeginSplit = [this](QObject*) { SplitStart(); };
  s->OnEndSplit = [this](QObject* sender) { SplitterMoved(static_cast<TWOvSplit*>(sender)); };
  s->SetTargetControl(child);
  const int bw = EffectiveBarWidth();
  s->resize(bw, bw);
  s->show();
  child->ownSplitter_ = s;
}

// ---- records

bool TKDXFrame::WriteRecords(TStream& stream, int pageMode) {
  try {
    // ReadRecords leaves the identity found in the stream in the record, while identity_ stays the
    // number given in this run. Own and parent numbers are both written from identity_, so the
    // links between the written records always match.
    record_.SetOwnId(identity_);
    // A layout of frames only has no pages loaded to ask, so the page number already in the record
    // is written as it is. Otherwise the number comes from the view, and an empty frame, or a new
    // page with pageMode 0, is written as -1.
    if (!frameSet_ || !frameSet_->ShowFramesOnly()) {
      TKDXoggetto* shown = PageObject();
      if (!page_ || !shown || (pageMode == 0 && page_->NewPage())) record_.SetPage(-1);
      else record_.SetPage(shown->Index());
    }
    record_.SetParentId(parentFrame_ ? parentFrame_->identity_ : -1);
    record_.SetDivided(IsDivided());
    stream.WriteBuffer(record_.Data(), kFrameRecordSize);
    // The parent is written before its children, and each child with its whole subtree before the
    // next one. ReadRecords depends on this order, as it only looks at the next record to find out
    // whether a child follows.
    for (TKDXFrame* c : children_)
      if (!c->WriteRecords(stream, pageMode)) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Rebuilds a subtree recursively from records in the order WriteRecords gives them. It returns
// false only when this frame's own record cannot be read; a child that fails is deleted and ends
// the list, and the siblings read before it stay.
bool TKDXFrame::ReadRecords(FrameRecordReader& reader, int depth) {
  TFrameRecord read = record_;
  if (!reader.ReadOver(read)) return false;
  if (parentFrame_ && read.ParentId() == -1) {
    // A layout shown inside a frame of another layout: the frame keeps its place, size and look among
    // its siblings (its split kind, split mode, alignment and size rule); it takes the layout's
    // identity, so that the layout's children find it, and the layout's bars.
    record_.SetOwnId(read.OwnId());
    record_.SetDivided(read.Divided());
    record_.SetPage(read.Page());
    record_.SetBarWidth(read.BarWidth());
  } else {
    record_ = read;
    AlignFromSplitKind();
  }
  scrollMode_ = record_.Scroll() ? 3 : 0;
  ApplySettings();
  // The top frame always fills the frame set and is named after the main page, so main page 12
  // gives "Pag12". The name is cut to 19 characters.
  if (!parentFrame_) {
    SetAlign(TAlign::alClient);
    const int main = frameSet_ ? frameSet_->MainPageNumber() : -1;
    record_.SetName(("Pag" + std::to_string(main)).substr(0, 19));
  }
  // The depth limit bounds the recursion for a stream nested very deeply: a frame at the limit is
  // kept, but gets no children.
  if (depth < kMaxFrameDepth) {
    // Children are matched by the number just read, not by identity_. This is why a frame showing
    // a nested layout had to take over that layout's own number above.
    while (reader.NextIsChildOf(record_.OwnId())) {
      auto* child = new TKDXFrame(caption_, frameSet_);
      PlaceChild(child, 0, 0, 0);
      if (!child->ReadRecords(reader, depth + 1)) {
        delete child;
        break;
      }
      children_.push_back(child);
      const uint8_t k = child->record_.SplitKind();
      if (k == 0 || k == 1 || k == 2 || k == 4) NewSplitter(child);
    }
  }
  ArrangeChildren();
  return true;
}

// ---- pages

TKDXoggetto* TKDXFrame::PageObject() const { return page_ ? page_->PageObject() : nullptr; }

QSize TKDXFrame::InnerSize() const {
  int w = width(), h = height();
  if (topBar_->isVisible()) h -= topBar_->height();
  if (leftBar_->isVisible()) w -= leftBar_->width();
  return {std::max(w, 0), std::max(h, 0)};
}

// Replaces the page view rather than reusing it. Asking for the page already shown does nothing,
// which keeps its caret and edits; a null page still builds a fresh view and hands null to
// LoadPage.
void TKDXFrame::ShowPageObject(TKDXoggetto* page) {
  try {
    if (page_ && page && page_->PageObject() == page) return;
    if (page_) {
      // The old page is stored or detached before its view is deleted, depending on the frame
      // set's SaveOnExit.
      if (frameSet_ && frameSet_->SaveOnExit()) page_->StorePage();
      else page_->DetachPage();
      delete page_;
      page_ = nullptr;
    }
    page_ = MakeFramePageView(*this, frameSet_);
    page_->setParent(caption_);
    page_->SetReadOnly(readOnly_);
    page_->SetBoxOption(animated_);
    page_->SetShowFramesOnly(framesOnly_);
    page_->SetScrollMode(scrollMode_);
    page_->setGeometry(caption_->contentsRect());
    if (!framesOnly_) page_->SetBorder(record_.Border());
    // In a layout of frames only the view exists but stays hidden and loads nothing, so the
    // frame's page is known from its record alone.
    page_->setVisible(!framesOnly_);
    if (!framesOnly_) page_->LoadPage(page);
  } catch (const std::exception&) {
  }
}

// Runs in two passes over the whole tree: stage 1 gives every undivided frame a new view with its
// background, any other stage loads the pages into those views. ShowNestedLayout calls 1 and then
// 2, so all frames stand in place before the first page loads.
void TKDXFrame::LoadAllViews(int stage) {
  if (framesOnly_) return;
  if (IsDivided()) {
    for (TKDXFrame* c : children_) c->LoadAllViews(stage);
    return;
  }
  TKDXset* doc = frameSet_ ? frameSet_->LinkedKDXset() : nullptr;
  TKDXoggetto* page = doc ? doc->GetObject(testoHtml, record_.Page()) : nullptr;
  if (stage == 1) {
    // Unlike ShowPageObject, this drops the old view without storing or detaching its page. A
    // caller that has edits to keep must deal with them first.
    delete page_;
    page_ = MakeFramePageView(*this, frameSet_);
    page_->setParent(caption_);
    page_->SetReadOnly(readOnly_);
    page_->SetBoxOption(animated_);
    page_->SetScrollMode(scrollMode_);
    page_->SetBorder(record_.Border());
    page_->setGeometry(caption_->contentsRect());
    page_->CreateBackground(page);
    page_->show();
  } else if (page_) {
    page_->LoadPage(page);
  }
}

void TKDXFrame::ShowAllPages() {
  if (IsDivided()) {
    for (TKDXFrame* c : children_) c->ShowAllPages();
    return;
  }
  TKDXset* doc = frameSet_ ? frameSet_->LinkedKDXset() : nullptr;
  ShowPageObject(doc ? doc->GetObject(testoHtml, record_.Page()) : nullptr);
}

// Without forget the page numbers stay in the records, so a later ShowAllPages brings the same
// pages back. With forget each undivided frame is left at -1.
void TKDXFrame::ClearAllPages(bool forget) {
  if (IsDivided()) {
    for (TKDXFrame* c : children_) c->ClearAllPages(forget);
    return;
  }
  ShowPageObject(nullptr);
  if (forget) record_.SetPage(-1);
}

// Only the recorded number changes; the view goes on showing what it shows until the pages are
// loaded again.
void TKDXFrame::ReplacePage(int32_t oldPage, int32_t newPage) {
  for (TKDXFrame* c : children_) c->ReplacePage(oldPage, newPage);
  if (!IsDivided() && record_.Page() == oldPage) record_.SetPage(newPage);
}

void TKDXFrame::DropChildren() {
  if (children_.empty()) return;
  if (frameSet_ && frameSet_->ActiveControl() && isAncestorOf(frameSet_->ActiveControl())) frameSet_->SetActiveControl(nullptr);
  for (TKDXFrame* c : children_) c->DetachAllPages();
  // The list is emptied before the frames are deleted, so that a resize arriving meanwhile finds
  // no children to arrange instead of half-deleted ones.
  const std::vector<TKDXFrame*> gone = std::move(children_);
  children_.clear();
  for (TKDXFrame* c : gone) delete c;
  // An undivided top frame can be split either way again, so it gets both bars back. SplitFrame
  // recognises this state by smBothBars.
  if (!parentFrame_) SetSplitMode(smBothBars);
}

// An empty or missing layout is refused before anything is touched, so the frame then keeps its
// page and children. Once past that check the old content is gone, even when reading the records
// fails.
bool TKDXFrame::ShowNestedLayout(TKDXoggetto* map) {
  TMemoryStream layout;
  if (!map || !map->CopyFirstStreamTo(layout) || layout.Size() == 0) return false;
  layout.SetPosition(0);
  DropChildren();
  if (page_) {
    page_->UnloadPage();
    delete page_;
    page_ = nullptr;
  }
  // This comes before ReadRecords because PlaceChild copies this frame's settings to each child it
  // makes.
  SetReadOnly(true);
  FrameRecordReader reader(layout, map->Record().I32(kFrameLayoutRecordSizeField));
  if (!ReadRecords(reader)) return false;
  ArrangeChildren();
  LoadAllViews(1);
  LoadAllViews(2);
  return true;
}

QMenu* TKDXFrame::FramePopup() const {
  return frameSet_ ? frameSet_->Popup(parentFrame_ ? TKindPopup::FrameChild : TKindPopup::Frame) : nullptr;
}

QMenu* TKDXFrame::TablePopup() const {
  return frameSet_ ? frameSet_->Popup(parentFrame_ ? TKindPopup::TableChild : TKindPopup::Table) : nullptr;
}

void TKDXFrame::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = FramePopup();
  if (!menu) {
    e->ignore();
    return;
  }
  // The text box under the click (else the frame) is what the menu's commands act on. Asked for from
  // the keyboard, the menu is the focused box's and opens at its caret.
  QObject* on = this;
  QPoint at = e->globalPos();
  if (e->reason() == QContextMenuEvent::Keyboard) {
    // The focused box, else (a page only read takes no focus) the text of the page this frame shows.
    auto* box = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
    if (!box || !isAncestorOf(box)) box = page_ ? dynamic_cast<TKDXbox*>(page_->MainBox()) : nullptr;
    if (box && isAncestorOf(box) && box->isVisible()) {
      on = box;
      at = box->mapToGlobal(box->KeyboardMenuAt());
    } else {
      at = mapToGlobal(KeyboardMenuPoint(*this, QRect()));
    }
  } else {
    for (QWidget* w = childAt(e->pos()); w && w != this; w = w->parentWidget())
      if (auto* box = dynamic_cast<TKDXbox*>(w)) {
        on = box;
        break;
      }
  }
  // The target travels as a property of the menu, set before popup, because popup returns at once
  // and the command is chosen only later.
  menu->setProperty("popupComponent", QVariant::fromValue(on));
  // Not exec(): the menu runs in the window's own event loop.
  menu->popup(at);
  e->accept();
}

// ---- sizes

void TKDXFrame::ComputeSizePercent() {
  if (!parentFrame_) return;
  // There is one bar fewer than there are children: three children with bars of 4 lose 8 pixels to
  // them.
  const int bars = (static_cast<int>(parentFrame_->children_.size()) - 1) * EffectiveBarWidth();
  const QRect area = parentFrame_->caption_->contentsRect();
  if (SplitMode() == smTopBar) {
    // Pixels and percent are both noted, whichever of them the size rule uses, so that changing
    // the kind later starts from the size now on screen.
    record_.SetPixels(width());
    record_.SetPercent(FrameSizePercent(width(), area.width(), bars));
  } else if (SplitMode() == smLeftBar) {
    record_.SetPixels(height());
    record_.SetPercent(FrameSizePercent(height(), area.height(), bars));
  } else {
    record_.SetPercent(100);
  }
}

// The value is read in the unit of the frame's current size kind. A frame that takes the rest
// ignores it, and a top frame always stays at 100 percent.
void TKDXFrame::SetFrameSize(int32_t value) {
  if (!parentFrame_) {
    record_.SetPercent(100);
    record_.SetSizeKind(szPercent);
    return;
  }
  if (record_.SizeKind() == szPercent) record_.SetPercent(value);
  else if (record_.SizeKind() == szPixels) record_.SetPixels(value);
  auto& siblings = parentFrame_->children_;
  const bool anyPercent = std::any_of(siblings.begin(), siblings.end(),
                                      [](TKDXFrame* f) { return f->record_.SizeKind() == szPercent; });
  // One child always takes the rest.
  if (!anyPercent && siblings.back() == this) siblings.front()->record_.SetSizeKind(szRest);
  parentFrame_->ArrangeChildren();
}

// ---- dividing and removing

void TKDXFrame::TakePageView(TKDXFrame& from) {
  // The view is taken out of the other frame and given a new Qt parent, so deleting that frame
  // afterwards does not delete the view with it.
  page_ = from.page_;
  from.page_ = nullptr;
  if (page_) {
    page_->setParent(caption_);
    page_->setGeometry(caption_->contentsRect());
    // A layout of frames only shows the frames' names, never their pages.
    page_->setVisible(!framesOnly_);
  }
}

namespace {
// The focused control of the window holding the widget.
QWidget* WindowFocus(const QWidget* w) {
  QWidget* window = w ? w->window() : nullptr;
  return window ? window->focusWidget() : nullptr;
}
bool CanTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }
}  // namespace

// Direction 0 stacks frames in rows, any other value sets them side by side. An undivided frame
// gets two children, an empty first one and a rest frame that takes the page; a divided one gets a
// new empty child in front of the others.
void TKDXFrame::SplitFrame(int direction, int size) {
  constructing_ = true;
  // The control that had the focus has it again afterwards (the page moving into the new rest frame
  // loses it on the way).
  QPointer<QWidget> remembered = WindowFocus(this);
  auto make = [&](bool first) {
    auto* f = new TKDXFrame(caption_, frameSet_);
    PlaceChild(f, 0, size, 0);
    f->record_.SetBarWidth(record_.BarWidth());
    if (first) {
      f->record_.SetSplitKind(direction == 0 ? skRowFirst : skColFirst);
      f->SetAlign(direction == 0 ? TAlign::alTop : TAlign::alLeft);
    } else {
      f->record_.SetSplitKind(direction == 0 ? skRowRest : skColRest);
      f->SetAlign(TAlign::alClient);
    }
    f->SetSplitMode(direction == 0 ? smLeftBar : smTopBar);
    if (first) NewSplitter(f);
    return f;
  };
  if (!IsDivided()) {
    if (!framesOnly_ && page_)
      if (QWidget* box = page_->MainBox(); CanTakeFocus(box)) box->setFocus();
    // The top frame keeps the bar that splits in the same direction again, while its children get
    // the other one. Dragging the top frame's bar thus adds another row or column, and dragging a
    // child's bar divides that child crosswise.
    if (SplitMode() == smBothBars) {
      SetSplitMode(direction == 0 ? smTopBar : smLeftBar);
      record_.SetSplitKind(direction == 0 ? skColFirst : skRowFirst);
    }
    TKDXFrame* c1 = make(true);
    c1->ApplySettings();
    c1->ShowPageObject(nullptr);
    TKDXFrame* c2 = make(false);
    c2->neighbourSplitter_ = c1->ownSplitter_;
    c2->ApplySettings();
    // The rest frame goes on showing the page (in a layout of frames only, by its record).
    c2->record_.SetPage(record_.Page());
    if (page_) c2->TakePageView(*this);
    else ShowError("Error creating the frame: it has no page.");
    page_ = nullptr;
    children_ = {c1, c2};
    ArrangeChildren();
    c1->ComputeSizePercent();
    c2->ComputeSizePercent();
  } else {
    if (direction != SplitMode()) ShowError("?");
    TKDXFrame* f = make(true);
    // The old first child had no bar before it; now the new frame's bar lies there, and the child
    // needs to know it for its colour and its resize lock.
    children_.front()->neighbourSplitter_ = f->ownSplitter_;
    f->ApplySettings();
    f->ShowPageObject(nullptr);
    children_.insert(children_.begin(), f);
    f->move(-1, -1);  // before the old first child in the alignment order
    ArrangeChildren();
    for (TKDXFrame* c : children_) c->ComputeSizePercent();
  }
  if (framesOnly_) {
    if (frameSet_) frameSet_->ClickFrame(this);
  } else {
    if (CanTakeFocus(remembered)) remembered->setFocus();
    if (frameSet_) frameSet_->FocusActiveControl();
  }
  constructing_ = false;
}

void TKDXFrame::TopSplitDone() {
  const int dragged = hiddenTop_->height();
  // A short drag counts as a slip: with a bar width of 4, dragging 16 pixels does nothing and 17
  // splits the frame. The drag panel is folded back to 0 in both cases, ready for the next drag.
  if (dragged > 4 * barWidth_) SplitFrame(0, dragged);
  hiddenTop_->resize(hiddenTop_->width(), 0);
  if (frameSet_) {
    if (CurrentProgramProfile() != ProgramProfile::Reading) frameSet_->Modified = true;
    frameSet_->FireFrameSetChanged(this);
  }
  ResumeBlinkTimer();
}

void TKDXFrame::LeftSplitDone() {
  const int dragged = hiddenLeft_->width();
  if (dragged > 4 * barWidth_) SplitFrame(1, dragged);
  hiddenLeft_->resize(0, hiddenLeft_->height());
  if (frameSet_) {
    if (CurrentProgramProfile() != ProgramProfile::Reading) frameSet_->Modified = true;
    frameSet_->FireFrameSetChanged(this);
  }
  ResumeBlinkTimer();
}

void TKDXFrame::SplitStart() {
  // The caret would draw over the drag line: it stops blinking while a bar is dragged.
  QTimer* blink = TKDXcursor::SharedBlinkTimer();
  // Whether the timer was running is remembered, so that ResumeBlinkTimer never starts a caret
  // that was not blinking before the drag.
  blinkWasOn_ = blink && blink->isActive();
  if (blink) blink->stop();
}

void TKDXFrame::ResumeBlinkTimer() {
  QTimer* blink = TKDXcursor::SharedBlinkTimer();
  if (blink && blinkWasOn_ && frameSet_ && !frameSet_->ReadOnly()) blink->start();
  blinkWasOn_ = false;
}

void TKDXFrame::SplitterMoved(TWOvSplit* splitter) {
  auto* t = dynamic_cast<TKDXFrame*>(splitter ? splitter->TargetControl() : nullptr);
  if (!t) return;
  // A frame dragged smaller than a bar in either direction is taken as a request to remove it;
  // anything larger is a plain resize.
  if (t->width() >= barWidth_ && t->height() >= barWidth_) {
    if (frameSet_ && CurrentProgramProfile() != ProgramProfile::Reading) frameSet_->Modified = true;
    if (children_.empty()) return;
    const bool byWidth = children_.front()->SplitMode() == smTopBar;
    auto extent = [&](TKDXFrame* f) { return byWidth ? f->width() : f->height(); };
    // Keep the last child visible: the nearest earlier child with room gives up 30 pixels.
    if (extent(children_.back()) < 20) {
      for (size_t i = children_.size() - 1; i-- > 0;) {
        TKDXFrame* c = children_[i];
        if (extent(c) > 50) {
          if (byWidth) c->resize(c->width() - 30, c->height());
          else c->resize(c->width(), c->height() - 30);
          caption_->AlignControls();
          break;
        }
      }
    }
    // The dragged sizes become the recorded ones, otherwise the next ArrangeChildren would put the
    // bars back.
    for (TKDXFrame* c : children_) c->ComputeSizePercent();
    ResumeBlinkTimer();
    if (frameSet_) frameSet_->FireFrameSetChanged(this);
  } else {
    // The removal is posted, not called, because it deletes the splitter whose own callback is
    // running at this point. The event method picks the message up afterwards.
    if (!readOnly_ || framesOnly_) PostKdxMessage(this, MSG_KDX_REMOVEFRAME, 0, 0, t);
    if (frameSet_) {
      frameSet_->Modified = true;
      frameSet_->FireFrameSetChanged(this);
    }
  }
}

// Does not touch children_: the caller has to take the child out of the list itself, before or
// right after this call.
void TKDXFrame::DeleteChild(TKDXFrame* child) {
  // A page of the document is always stored; a new page only when it was edited and the user wants it.
  if (FramePageView* v = child->page_) {
    if (!v->NewPage())
      v->StorePage();
    else if (v->PageModified() &&
             AskYesNo("Save deleted frame?\nIf you save, you shall reuse the page  in another frame set, or as a "
                      "single page. If not, frame will be lost.") == IDYES)
      v->StorePage();
  }
  delete child;
}

void TKDXFrame::RemoveChildFrame(TKDXFrame* child) {
  const auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  if (child->IsDivided()) {
    // A divided child is refused. It was probably dragged to almost nothing, so it is made 60 by
    // 60 to be visible and usable again.
    child->resize(60, 60);
    ShowInfo("You should delete children before!");
    return;
  }
  constructing_ = true;
  QPointer<QWidget> remembered = WindowFocus(this);
  if (!framesOnly_) {
    if (child->page_)
      if (QWidget* box = child->page_->MainBox(); CanTakeFocus(box)) box->setFocus();
    // Nothing inside the child keeps the commands or the focus once it is gone.
    if (frameSet_ && frameSet_->ActiveControl() && child->isAncestorOf(frameSet_->ActiveControl()))
      frameSet_->SetActiveControl(nullptr);
    if (remembered && child->isAncestorOf(remembered)) remembered = nullptr;
  }
  if (children_.size() == 2) {
    TKDXFrame* other = children_[0] == child ? children_[1] : children_[0];
    // With two children, the one that stays hands its page view up to this frame, which becomes
    // undivided. Only a view can move up, not a subtree, so a divided sibling stops the removal
    // before anything is deleted.
    if (other->IsDivided()) {
      child->resize(60, 60);
      ShowInfo("You should modify another frame before.");
      constructing_ = false;
      return;
    }
    DeleteChild(child);
    other->hide();
    TakePageView(*other);
    delete other;
    children_.clear();
    if (!parentFrame_) {
      SetSplitMode(smBothBars);
      TKDXset* doc = frameSet_ ? frameSet_->LinkedKDXset() : nullptr;
      TKDXoggetto* main = doc && frameSet_ ? doc->GetObject(testoHtml, frameSet_->MainPageNumber()) : nullptr;
      // An undivided top frame must show the main page. When the surviving view holds another page
      // it is replaced, and the remembered control is dropped since it may have gone with that
      // view.
      if (!page_ || page_->PageObject() != main) {
        ShowPageObject(main);
        remembered = nullptr;
      }
    }
    ApplySettings();
  } else {
    // Asked before the erase, which changes the last element. The child leaves the list before it
    // is deleted, so the list never holds a dead frame.
    const bool wasLast = children_.back() == child;
    child->hide();
    if (child->ownSplitter_) child->ownSplitter_->hide();
    children_.erase(it);
    DeleteChild(child);
    if (wasLast) {
      // The new last child fills the rest and has no splitter after it.
      TKDXFrame* last = children_.back();
      // Removing C from the columns A, B, C leaves B last: the bar after B goes, B becomes the
      // rest column and fills the space. When an earlier child is removed, its bar goes with it
      // through its destructor.
      delete last->ownSplitter_;
      last->ownSplitter_ = nullptr;
      last->record_.SetSplitKind(last->record_.SplitKind() == skColFirst ? skColRest : skRowRest);
      last->SetAlign(TAlign::alClient);
    }
    ArrangeChildren();
    for (TKDXFrame* c : children_) c->ComputeSizePercent();
  }
  if (framesOnly_) {
    if (frameSet_) frameSet_->ClickFrame(this);
  } else if (!remembered) {
    if (frameSet_) {
      frameSet_->SetActiveControl(nullptr);
      frameSet_->FocusActiveControl();
    }
  } else if (CanTakeFocus(remembered) && !remembered->hasFocus()) {
    remembered->setFocus();
  }
  constructing_ = false;
}

void TKDXFrame::Clicked() {
  if (frameSet_) frameSet_->ClickFrame(this);
}

bool TKDXFrame::event(QEvent* e) {
  if (KdxMessageEvent::IsKdxMessage(e)) {
    auto* m = static_cast<KdxMessageEvent*>(e);
    // A target that is no frame becomes null here, is not found among the children, and the
    // removal returns without effect. Other messages of this family are taken as handled too and
    // do not reach the base class.
    if (m->id == MSG_KDX_REMOVEFRAME) RemoveChildFrame(dynamic_cast<TKDXFrame*>(m->wObject.data()));
    return true;
  }
  return TKDXFramePanel::event(e);
}

// The search stops at the nearest frame set, because a frame set can itself lie inside a page of
// another one, and the outer frame must not be taken for the owner of the inner view.
TKDXFrame* OwnerFrame(const QWidget* pageView) {
  for (QWidget* w = pageView ? pageView->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* frame = dynamic_cast<TKDXFrame*>(w)) return frame;
    if (dynamic_cast<TKDXCustomFrameSet*>(w)) break;
  }
  return nullptr;
}

}  // namespace vellum
