// The page's text box: loading and saving, background, painting, the caret's place, focus and undo
// steps (keys, mouse, menus and drag and drop are in BoxInput.cpp).
#include "textbox/TKDXbox.h"
#include "text/MarkupSource.h"
#include "text/ListNumbering.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

#include "common/Messages.h"
#include "common/system/ProgramProfile.h"
#include "document/PageRecord.h"
#include "document/undo/TKDXbackup.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"
#include "text/ParagraphMarkup.h"
#include "textbox/BoxCells.h"
#include "textbox/controls/PointerSet.h"
#include "textbox/FrameSetLink.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/undo/TboBackup.h"
#include "textbox/undo/TcancelBackup.h"
#include "textbox/undo/KeyEditBackup.h"
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {
// Owns a box that has no page widget to live in: the box goes when the site goes.
class BoxKeeper : public QObject {
 public:
  BoxKeeper(QWidget* box, QObject* site) : QObject(site), box_(box) {}
  ~BoxKeeper() override { delete box_.data(); }

 private:
  QPointer<QWidget> box_;
};
}  // namespace

TKDXbox::TKDXbox(PageViewSite& site, TKDXtesto* mainCopy, TKDXset* document, QWidget* parent)
    : TDragCustomControl(parent), site_(site), mainCopy_(mainCopy), document_(document), objects_(site.Registry(), mainCopy) {
  box_.measurer = site.Measurer();
  box_.inlines = &objects_;
  box_.styles = document;
  box_.objects = &objects_;
  box_.width = std::max<int32_t>(site.ClientWidth, 20);
  box_.height = site.ClientHeight;
  box_.readOnly = site.ReadOnly;
  caret_ = new TKDXcursor(this);
  dropCaret_ = new TKDXcursor(this);
  cellTemplate_ = box_;
  cellTemplate_.tableCell = true;
  objects_.CellTemplate = &cellTemplate_;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(TextCursor());
  setMouseTracking(true);  // the pointer's shape and the hint follow links while no button is down
  setAcceptDrops(true);
  if (site.ReadOnly) SetReadOnly(true);
}

TKDXbox::TKDXbox(PageViewSite& site, TKDXtesto* mainCopy, TKDXset* document,
                 std::vector<std::unique_ptr<TKDXparag>>& paragraphs, ParagraphBox& layout, QWidget* parent)
    : TDragCustomControl(parent), BoxText(paragraphs, layout), site_(site), mainCopy_(mainCopy), document_(document),
      objects_(site.Registry(), mainCopy) {
  caret_ = new TKDXcursor(this);
  dropCaret_ = new TKDXcursor(this);
  cellTemplate_ = box_;
  objects_.CellTemplate = &cellTemplate_;
  setFocusPolicy(Qt::StrongFocus);
  setCursor(TextCursor());
  setMouseTracking(true);
  setAcceptDrops(true);
  loaded_ = true;
  if (site.ReadOnly || layout.readOnly) SetReadOnly(true);
}

TKDXbox::~TKDXbox() {
  delete caret_;
  caret_ = nullptr;
  delete dropCaret_;
  dropCaret_ = nullptr;
  loaded_ = false;
  if (page_) page_->CancelSpelling();
  TextAttributes().EndRuns();
  if (OwnsText()) paragraphs_.clear();
  if (page_) site_.Registry().PutControl(nullptr, UndoIndex());
}

int32_t TKDXbox::UndoIndex() {
  if (undoIndex_ < 0) undoIndex_ = RegistryIndex >= 0 ? RegistryIndex : site_.Registry().Register(this);
  return undoIndex_;
}

PageTextView* TKDXbox::Make(TKDXtesto& page, PageViewSite& site) {
  auto* pageView = dynamic_cast<TKDXpage*>(site.parent());
  auto* box = new TKDXbox(site, &page, page.Owner());
  if (pageView) pageView->AttachBox(box);
  else new BoxKeeper(box, &site);
  box->RegistryIndex = site.Registry().Register(box);
  // The box shows the page's own background.
  const PageColours colours = PageColours::ReadFrom(page.Record());
  box->SetBackColor(colours.background);
  TKDXset* doc = page.Owner();
  box->SetBackPicture(doc && colours.backgroundPicture >= 0 ? doc->GetObject(immagine, colours.backgroundPicture)
                                                           : nullptr);
  box->SetFixedBackground(colours.FixedBackground());
  for (TKDXtesto* part : {&page, page.HeaderPart(), page.FooterPart()}) {
    if (!part) continue;
    for (size_t i = 0; i < part->PendingInlineCount(); ++i) {
      auto* view = new InlineObjectView(part->TakePendingInline(i), &site);
      view->RegistryIndex = site.Registry().Register(view);
      part->RewriteInlineMarker(i, view->RegistryIndex, kInlineMarkerKind);
      box->AttachInlineControl(view);
    }
    part->ClearPendingInlines();
  }
  box->LoadPageText(page);
  return box;
}

// ---------------------------------------------------------------------------------------------- loading

void TKDXbox::LoadPageText(TKDXtesto& page) {
  if (!page.HasFirstStream()) page.InitContent();
  TMemoryStream* text = page.FirstMemoryStream();
  if (!text) return;
  if (page.Record().U8(195) == 1) {
    ShowError("Bug: text of version 1 still present in the text box!");
    return;
  }
  UpdateLock lock(*this);
  paragraphs_.clear();
  MarkupReadState state;
  const MarkupSourceName source("page \"" + page.GetName() + "\"");
  auto read = [&](TMemoryStream& s, uint8_t origin) {
    s.SetPosition(0);
    auto paras = ReadMarkupStream(&box_, s, mmSave, {}, &state);
    for (auto& p : paras) p->Origin = origin;
    const auto n = static_cast<int32_t>(paras.size());
    for (auto& p : paras) paragraphs_.push_back(std::move(p));
    return n;
  };
  TMemoryStream* leading = page.HeaderPart() ? page.HeaderPart()->FirstMemoryStream() : nullptr;
  TMemoryStream* trailing = page.FooterPart() ? page.FooterPart()->FirstMemoryStream() : nullptr;
  LeadingCount = leading ? read(*leading, poLeadingShared) : 0;
  read(*text, poOwnText);
  TrailingCount = trailing ? read(*trailing, poTrailingShared) : 0;
  LayoutForPage();
  LockSharedTables();
  BoxText::MoveCaretToStart();  // the cells of a leading table are not laid out yet
  SetCaretBlinking(false);
  if (page_) page_->Modified = false;
  loaded_ = true;
}

namespace {
// The tables of a shared text's paragraph: their cells' paragraphs take its origin (at every depth) and
// the tables turn inactive, so their cells take no caret.
void LockTablesOf(PageMarkupObjects& objects, const TKDXparag& paragraph, uint8_t origin, int depth) {
  if (depth > 64) return;
  for (const int32_t ref : paragraph.Objects()) {
    InlineObjectView* view = objects.View(ref);
    if (!view || !view->ViewModel() || view->ViewModel()->Kind() != tabellaHtml) continue;
    if (auto* control = dynamic_cast<TDragCustomControl*>(view->Control())) control->SetInactive(true);
    for (const auto& cell : view->Cells())
      for (const auto& p : cell->paragraphs) {
        p->Origin = origin;
        LockTablesOf(objects, *p, origin, depth + 1);
      }
  }
}
}  // namespace

// The header and footer texts belong to the pages they come from: what lies in tables there can be
// neither found nor edited from this page, as their own paragraphs cannot.
void TKDXbox::LockSharedTables() {
  for (const auto& p : paragraphs_)
    if (p->Origin != poOwnText) LockTablesOf(objects_, *p, p->Origin, 0);
}

void TKDXbox::WriteOwnParagraphs(TStream& stream) const {
  for (int32_t i = LeadingCount; i < Count() - TrailingCount; ++i) WriteParagraph(*Paragraph(i), stream, mmSave);
}

void TKDXbox::SaveBoxText(TKDXtesto& page) {
  auto s = std::make_unique<TMemoryStream>();
  WriteOwnParagraphs(*s);
  s->WriteU8(0);
  s->SetPosition(0);
  page.SetFirstStream(std::move(s));
  page.Record().SetU8(195, 2);
}

// ---------------------------------------------------------------------------------------------- background

void TKDXbox::SetBackColor(int32_t colour) {
  backColor_ = colour;
  update();
}

void TKDXbox::SetBackPicture(TKDXoggetto* picture) {
  backPicture_ = picture;
  backPictureIndex_ = picture && document_ && picture->Kind() == immagine && picture->Index() >= 0 &&
                              document_->GetObject(immagine, picture->Index()) == picture
                          ? picture->Index()
                          : -1;
  update();
}

TKDXoggetto* TKDXbox::BackPicture() const {
  if (backPictureIndex_ >= 0) return document_ ? document_->GetObject(immagine, backPictureIndex_) : nullptr;
  return backPicture_;
}

void TKDXbox::SetTransparent(bool on) {
  transparent_ = on;
  update();
}

void TKDXbox::SetFixedBackground(bool on) {
  fixedBackground_ = on;
  update();
}

void TKDXbox::ReadBackground(TStream& stream) {
  if (stream.Size() == 0) return;
  stream.SetPosition(0);
  SetBackColor(stream.ReadI32());
  SetBackPicture(nullptr);
  if (stream.Remaining() > 0 && document_) {
    auto picture = std::make_unique<TKDXoggetto>();
    picture->SetKind(immagine);
    picture->SetOwner(document_);
    try {
      picture->LoadFromStream(stream);
    } catch (const EStreamError&) {
      return;
    }
    TKDXoggetto* same = document_->GetObject(immagine, picture->Index());
    if (same && same->SameContent(*picture)) {
      SetBackPicture(same);
    } else if (TKDXoggetto* equal = document_->FindEqualObject(*picture)) {
      SetBackPicture(equal);
    } else {
      TKDXoggetto* raw = picture.release();
      raw->Register(-1);
      SetBackPicture(raw);
    }
  }
}

void WriteBoxBackground(const TKDXbox& box, TStream& stream) {
  stream.WriteI32(box.BackColor());
  if (box.BackPicture()) box.BackPicture()->SaveToStream(stream);
}

void TKDXbox::PaintBackground(QPainter& p, const QRect& r) {
  TKDXoggetto* const back = BackPicture();
  const PictureRef shown = back ? back->GetPicture() : nullptr;
  const QImage* picture = shown ? &shown->Image() : nullptr;
  if (picture && !picture->isNull()) {
    if (picture->hasAlphaChannel()) p.fillRect(r, ColorFromRef(backColor_));
    const int32_t w = back->Record().I16(85), h = back->Record().I16(87);
    if (w > 0 && h > 0) {
      int32_t x0 = (r.left() / w) * w, y0 = (r.top() / h) * h;
      if (fixedBackground_) {
        // The tiles stay where they are on the screen while the page scrolls.
        const QRect v = VisibleArea();
        x0 = v.left() + ((r.left() - v.left()) / w) * w - (r.left() < v.left() ? w : 0);
        y0 = v.top() + ((r.top() - v.top()) / h) * h - (r.top() < v.top() ? h : 0);
      }
      for (int32_t y = y0; y <= r.bottom(); y += h)
        for (int32_t x = x0; x <= r.right(); x += w) shown->Draw(p, QRectF(x, y, w, h));
    }
  } else if (!transparent_ || back) {
    p.fillRect(r, ColorFromRef(backColor_));
  }
  if (IsInactive() && !IsReadOnly()) {
    p.fillRect(r, QBrush(palette().color(QPalette::Light), Qt::FDiagPattern));
    p.fillRect(r, QBrush(palette().color(QPalette::Dark), Qt::BDiagPattern));
  }
}

// ---------------------------------------------------------------------------------------------- painting

void TKDXbox::PaintRect(QPainter& p, const QRect& r) {
  if (UpdateCount() > 0) return;
  PaintBackground(p, r);
  // A list paragraph's number and level count from the first paragraph of its list; a paragraph
  // outside lists ends them all. So only the list paragraphs just before a painted one are counted,
  // not every paragraph above it (a key typed at the end of a long page paints one line).
  auto isList = [this](int32_t i) {
    const uint8_t numbering = paragraphs_[static_cast<size_t>(i)]->Format().Numbering();
    return numbering == nbNumbered || numbering == nbBullet;
  };
  ListNumbering lists;
  int32_t counted = 0;  // the paragraphs before this one have been counted
  for (int32_t i = 0; i < Count(); ++i) {
    TKDXparag& para = *paragraphs_[static_cast<size_t>(i)];
    if (para.Bottom() < r.top() || para.Top() > r.bottom()) continue;
    int32_t from = i;
    while (from > counted && isList(from - 1)) --from;
    if (from > counted) lists.Reset();  // a paragraph outside lists lies between
    for (int32_t k = from; k < i; ++k) {
      const TKDXparag& before = *paragraphs_[static_cast<size_t>(k)];
      lists.Next(before.Format().Numbering(), before.Format().LeftMargin(), before.Format().ListStart());
    }
    const ListNumbering::Item item = lists.Next(para.Format().Numbering(), para.Format().LeftMargin(), para.Format().ListStart());
    counted = i + 1;
    para.Number = item.number;
    para.ListLevel = item.level;
    para.Paint(p, i, INT64_MIN, INT64_MAX, &r);
  }
  if (caret_) caret_->PaintInBox(p);
  if (dropCaret_) dropCaret_->PaintInBox(p);
}

void TKDXbox::paintEvent(QPaintEvent* e) {
  PlaceInlineControls();
  QPainter p(this);
  PaintRect(p, e->rect());
}

void TKDXbox::Repaint(const QRect& r) {
  if (r.isEmpty()) return;
  requested_ += r;
  update(r);
}

QRegion TKDXbox::TakeRequestedRepaint() {
  QRegion r = requested_;
  requested_ = QRegion();
  return r;
}

// ---------------------------------------------------------------------------------------------- BoxText

bool TKDXbox::CaretAllowed() const { return hasFocus() && !IsReadOnly() && !IsInactive(); }

// Only what the page shows is repainted; the rest is painted when it scrolls into view.
void TKDXbox::InvalidateBand(const QRect& r, bool) { Repaint(r.intersected(VisibleArea())); }

// The frame sets inside the page lie over its text: they are repainted after a selection change under them.
void TKDXbox::RangeInvalidated() {
  if (page_) page_->RefreshFloatingFrames();
}

QRect TKDXbox::VisibleArea() const {
  if (!parentWidget()) return QRect(0, 0, width(), height());
  return QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
}

int32_t TKDXbox::HorzScrollPos() const {
  if (IsTableCell() || !page_) return 0;
  return page_->horizontalScrollBar()->value();
}

// The caret control mirrors the place and the running state the box text keeps.
void TKDXbox::CaretChanged(bool scrollIntoView) {
  if (!caret_) return;
  TKDXtextPos at = CaretPos();
  if (caret_->Blinking() != CaretRunning()) {
    caret_->StorePos(at);
    caret_->SetBlinking(CaretRunning());
  } else if (CaretRunning()) {
    caret_->MoveTo(at, scrollIntoView);
  } else {
    caret_->StorePos(at);
  }
}

void TKDXbox::CaretKeepInView() {
  if (caret_) caret_->KeepInView();
}

void TKDXbox::ScrollBoxRectIntoView(const QRect& r) {
  if (page_) page_->ScrollBoxRectIntoView(r);
}

int32_t TKDXbox::PageClientHeight() const { return page_ ? page_->viewport()->height() : height(); }

void TKDXbox::RangesChanged() {
  const int32_t h = std::max<int32_t>(TextEnd(), box_.height);
  const int32_t w = std::max<int32_t>(TextWidth, box_.width);
  if (w == width() && h == height()) return;
  // What the box shows stays where it was when the box grows or shrinks (the layout paints the bands
  // it changed): the resize paints only the strip it adds, not the whole page in view.
  const bool wasStatic = testAttribute(Qt::WA_StaticContents);
  setAttribute(Qt::WA_StaticContents, true);
  resize(w, h);
  setAttribute(Qt::WA_StaticContents, wasStatic);
}

void TKDXbox::SetLayoutWidth(int32_t width, int32_t minHeight) {
  width = std::max(width, 20);
  box_.height = minHeight;
  const QSize view(width, page_ ? page_->WholeViewSize().height() : minHeight);
  // The box resized by its own layout shows or hides a bar: the layout under way is for this view.
  if (layingOut_ && view == view_) return;
  const bool widthChanged = view.width() != view_.width(), heightChanged = view.height() != view_.height();
  view_ = view;
  // A view of another size takes the layout the page would get if it were shown afresh at that size; a
  // scroll bar coming or going alone (after an edit, say) lays out again only a text that no longer suits
  // its width.
  bool suits = !widthChanged && !paragraphs_.empty() && (heightChanged ? LaidOutForView() : SuitsView());
  if (suits && heightChanged) keptBesideBar_ = box_.width != view_.width() && FitsView();
  if (!suits) {
    LayoutForPage();
    RefreshCaret();
  }
  RangesChanged();
  update();
}

void TKDXbox::LayoutForPage() {
  const QScopedValueRollback<bool> busy(layingOut_, true);
  keptBesideBar_ = false;
  wholeWidth_ = {};
  if (view_.isValid()) box_.width = cellTemplate_.width = view_.width();
  const int32_t besideBar = page_ && view_.isValid() ? page_->WidthBesideScrollBar() : 0;
  if (besideBar >= 20 && besideBar < box_.width) {
    // A text taller than the view is laid out at the whole width only some way past the view's bottom:
    // enough to tell whether the side bar shows, and for a view grown up to twice as tall, without
    // laying the text out again.
    const int64_t reach = 2 * int64_t(std::max(view_.height(), 0));
    const bool whole = LayoutAllAbove(reach);
    if (whole && !ShowsSideBar()) return;  // no side bar will show
    wholeWidth_.end = whole ? TextEnd() : static_cast<int32_t>(std::min<int64_t>(reach + 1, INT32_MAX));
    wholeWidth_.complete = whole;
    wholeWidth_.wider = whole && TextWidth > view_.width();
    box_.width = cellTemplate_.width = besideBar;
    LayoutAll();
    wholeWidth_.runs = LayoutRuns();
    wholeWidth_.width = view_.width();
    // Beside the bar it fits the view (a table wider than its line, say): no bar will show, and the
    // text keeps this width while the view keeps its size.
    keptBesideBar_ = FitsView();
    return;
  }
  LayoutAll();
}

bool TKDXbox::FitsView() const { return TextWidth <= view_.width() && TextEnd() <= view_.height(); }

bool TKDXbox::ShowsSideBar(int32_t end, bool wider) const {
  return end > view_.height() || (wider && end > (page_ ? page_->HeightAboveScrollBar() : view_.height()));
}

bool TKDXbox::ShowsSideBar() const { return ShowsSideBar(TextEnd(), TextWidth > view_.width()); }

bool TKDXbox::LaidOutForView() const {
  const int32_t besideBar = page_ ? page_->WidthBesideScrollBar() : 0;
  if (besideBar < 20 || besideBar >= view_.width()) return box_.width == view_.width();
  if (box_.width == view_.width()) return !ShowsSideBar();
  if (box_.width != besideBar || wholeWidth_.runs != LayoutRuns() || wholeWidth_.width != view_.width()) return false;
  // Beside the bar: the text at the whole width, as measured when it went there, shows the side bar.
  if (!wholeWidth_.complete) return wholeWidth_.end > view_.height();
  return ShowsSideBar(wholeWidth_.end, wholeWidth_.wider);
}

bool TKDXbox::SuitsView() const {
  if (LaidOutForView()) return true;
  const int32_t besideBar = page_ ? page_->WidthBesideScrollBar() : 0;
  if (besideBar < 20 || besideBar >= view_.width() || box_.width != besideBar) return false;
  // Edited since it went beside the bar: it stays there while it still needs a bar there, or while it was
  // kept there fitting the view; a text that fits now (a paragraph deleted, say) is laid out afresh.
  return keptBesideBar_ || !FitsView();
}

void TKDXbox::UpdateStarted() {
  if (page_) page_->CancelSpelling();
}

void TKDXbox::UpdateEnded() {
  if (page_ && (loaded_ || box_.tableCell)) page_->StartSpellTimer(0);
}

void TKDXbox::RecordStep(StepKind kind, const std::string& caption) {
  lastStep_ = nullptr;
  editStep_ = nullptr;
  if (kind == StepKind::Paragraphs) {
    lastStep_ = RecordUndoStep<TboBackup>(this, 0, caption);
  } else if (kind == StepKind::Edits) {
    editStep_ = RecordUndoStep<KeyEditBackup>(this, 0, caption);
    editStepGeneration_ = TKDXundoList::Generation();
  } else {
    RecordUndoStep<TcancelBackup>(this, 0, caption);
  }
}

KeyEditLog* TKDXbox::OpenEditLog() {
  if (!editStep_ || editStepGeneration_ != TKDXundoList::Generation()) return nullptr;
  return &editStep_->Log();
}

void TKDXbox::SetStepSelection(ParaChar first, ParaChar last) {
  if (lastStep_) lastStep_->SetSelection(first, last);
}

void TKDXbox::SetStepRestoredSelection(ParaChar start, ParaChar end) {
  if (lastStep_) lastStep_->SetRestoredSelection(start, end);
}

TKDXoggetto* TKDXbox::InlineModel(int32_t ref) const { return objects_.InlineModel(ref); }

void TKDXbox::FreeInlineObject(int32_t ref) {
  InlineObjectView* view = objects_.View(ref);
  if (!view) return;
  site_.Registry().PutControl(nullptr, ref);
  delete view;
}

int32_t TKDXbox::CreateInlineView(std::unique_ptr<TKDXoggetto> object, int32_t ref) {
  if (!object) return -1;
  if (!object->Owner()) object->SetOwner(document_);
  auto* view = new InlineObjectView(std::move(object), &site_);
  if (ref >= 0) site_.Registry().PutControl(view, ref);
  else ref = site_.Registry().Register(view);
  view->RegistryIndex = ref;
  AttachInlineControl(view);
  return ref;
}

void TKDXbox::AttachInlineControl(InlineObjectView* view) {
  if (!view || view->Control()) return;
  view->SetModeReadOnly(IsReadOnly());
  if (InlineControlFactory make = CurrentInlineControlFactory()) view->SetControl(make(*view, *this));
  // A table's view made anew for cells that had boxes gives them back.
  RestoreCellBoxes(*view);
}

void TKDXbox::PlaceInlineControls() {
  if (UpdateCount() > 0) return;
  for (const auto& para : paragraphs_) {
    if (para->Objects().empty()) continue;
    for (const InlinePlacement& place : para->InlinePlacements()) {
      InlineObjectView* view = objects_.View(place.reference);
      QWidget* c = view ? view->Control() : nullptr;
      if (!c || c->parentWidget() != this) continue;
      auto* ic = dynamic_cast<InlineControl*>(c);
      const bool pending = ic && ic->PlacementPending();
      const QPoint at(place.x, place.y + (ic ? ic->RoomAbove() : 0));
      if (c->pos() != at) c->move(at);
      if (c->isHidden() && c->width() > 0) c->show();
      if (pending) ic->Placed();
    }
  }
}


void TKDXbox::ParagraphFormatApplied() {
  if (FrameSetLink* fs = GetFrameSet()) {
    fs->SetActiveControl(this);
    fs->RulerPosChanged(this);
  }
}

void TKDXbox::SetModified() {
  ++changeMarks_;
  if (page_) page_->Modified = true;
  // The reading program marks only the page: its frame set never holds edits.
  if (CurrentProgramProfile() == ProgramProfile::Reading) return;
  if (FrameSetLink* fs = GetFrameSet()) fs->MarkModified();
}

// ---------------------------------------------------------------------------------------------- locks

void TKDXbox::SetReadOnly(bool on) {
  if (IsReadOnly() != on) {
    TDragCustomControl::SetReadOnly(on);
    box_.readOnly = on;
    cellTemplate_.readOnly = on;  // cells made from now on
    if (on) ClearSelection();
    for (int32_t i = 0; i < site_.Registry().Count(); ++i)
      if (InlineObjectView* v = objects_.View(i); v && v->Control() && v->Control()->parentWidget() == this)
        v->SetModeReadOnly(on);
    // Views placed in the text follow the box (a child may leave the list while it changes).
    const auto children = findChildren<TDragCustomControl*>(Qt::FindDirectChildrenOnly);
    for (const QPointer<TDragCustomControl> c : children)
      if (c) c->SetReadOnly(on);
    update();
  }
  if (IsReadOnly()) {
    if (page_) page_->CancelSpelling();
    SetCaretBlinking(false);
  }
}

void TKDXbox::SetInactive(bool on) {
  TDragCustomControl::SetInactive(on);
  if (on) SetCaretBlinking(false);
  update();
}

void TKDXbox::SetAnimated(bool on) {
  if (IsAnimated() == on) return;
  TDragCustomControl::SetAnimated(on);
  for (TDragCustomControl* c : findChildren<TDragCustomControl*>(Qt::FindDirectChildrenOnly)) c->SetAnimated(on);
}

bool TKDXbox::IsOpaque() const {
  if (transparent_) return false;
  TKDXoggetto* const back = BackPicture();
  const PictureRef picture = back ? back->GetPicture() : nullptr;
  return !picture || !picture->Image().hasAlphaChannel();
}

// ---------------------------------------------------------------------------------------------- focus

void TKDXbox::Activate() {
  SelectingByMouse = false;
  if (IsReadOnly() || IsInactive()) return;
  if (page_) page_->CancelSpelling();
  if (FrameSetLink* fs = GetFrameSet()) fs->DoEditStart(this);
  if (SelExists) {
    CaretKeepInView();
  } else {
    SetCaretBlinking(true);
    SetCaret(MeasurePos(CaretPos()));
  }
  ShowSelection();
  if (page_) page_->StartSpellTimer(0);
}

void TKDXbox::Deactivate() {
  if (FrameSetLink* fs = GetFrameSet()) fs->DoEditStop(this);
  // A box that loses the focus stops its carets, so nothing of it asks for the focus back.
  SetCaretBlinking(false);
  if (dropCaret_) dropCaret_->SetBlinking(false);
  PressPending = SelectingByMouse = ShiftExtend = false;
  mouseSelecting_ = false;
  // Keys typed when the box has the focus again make a step of their own, whatever brought the caret
  // back (a click, the keys leaving a table's cells): the step of the run before holds only its own keys.
  TextAttributes().BreakRuns();
}

// ---------------------------------------------------------------------------------------------- snapshot

void WriteBoxSelection(const TKDXbox& box, TStream& stream) { box.WriteSelection(stream); }

void ReadBoxSelection(TKDXbox& box, TStream& stream) { box.ReadSelection(stream); }

}  // namespace vellum
