// The page view: loading, storing and unloading a page, its background, search and background spelling.
#include "textbox/TKDXpage.h"

#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <map>

#include "document/undo/TKDXundoList.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/FrameSetLink.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/controls/TKDXsfondo.h"
#include "textbox/spelling/TOvSpellThread.h"
#include "textbox/TKDXbox.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/undo/BoxTextBackup.h"
#include "textbox/undo/ParagraphsSnapshot.h"
#include "text/ParagraphMarkup.h"
#include "text/ParagraphObjects.h"

namespace vellum {

namespace {

// The registry indexes of the inline objects of the box's text in text order, each table's followed by
// those in its cells.
std::vector<int32_t> AllInlineObjects(const TKDXbox* box) {
  std::vector<int32_t> ids;
  if (box)
    for (const auto& p : box->Paragraphs()) CollectInlineObjectIds(*p, ids, 0, -1);
  return ids;
}

// The paragraphs, and the cells of their tables, name each renamed object by its new index.
void RenameInlineObjects(TKDXbox& box, std::vector<std::unique_ptr<TKDXparag>>& paragraphs,
                         const std::map<int32_t, int32_t>& renamed, size_t depth) {
  if (depth >= kMaxTableNesting) return;
  for (auto& p : paragraphs)
    for (int32_t& ref : p->Objects()) {
      if (const auto found = renamed.find(ref); found != renamed.end()) ref = found->second;
      if (InlineObjectView* view = box.Objects().View(ref))
        for (auto& cell : view->Cells()) RenameInlineObjects(box, cell->paragraphs, renamed, depth + 1);
    }
}

}  // namespace

TKDXpage::TKDXpage(TKDXset* document, QObject* frameSet, QWidget* parent, TextMeasurer* measurer)
    : QScrollArea(parent),
      document_(document),
      frameSet_(frameSet),
      site_(new PageViewSite(measurer ? measurer : &measurer_, this)) {
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  horizontalScrollBar()->setSingleStep(10);
  verticalScrollBar()->setSingleStep(10);
  spellTimer_.setInterval(2000);
  spellTimer_.setSingleShot(true);
  connect(&spellTimer_, &QTimer::timeout, this, [this] { SpellTimerFired(); });
  Modified.SetOnChange([this] {
    if (auto* link = dynamic_cast<FrameSetLink*>(frameSet_.data())) link->PageMarkChanged();
  });
}

TKDXpage::~TKDXpage() { UnloadPage(); }

TKDXundoIndiciList* TKDXpage::UndoChildRegistry() { return &site_->Registry(); }

// ---------------------------------------------------------------------------------------------- page life

TKDXtesto* TKDXpage::LoadPage(TKDXtesto* page) {
  ++loading_;
  const auto loaded = qScopeGuard([] { --loading_; });
  StopSpelling();
  if (auto* link = dynamic_cast<UndoChainLink*>(frameSet_.data()))
    if (TKDXundoIndiciList* views = link->UndoChildRegistry()) pageNumber_ = views->Register(this);
  // A page loaded again over the one shown (stored without leaving) lets go of the old box first.
  const int32_t keptBoxIndex = ReloadingSamePage && box_ ? box_->RegistryIndex : -1;
  const std::vector<int32_t> keptObjects = ReloadingSamePage && box_ ? AllInlineObjects(box_.data()) : std::vector<int32_t>();
  TMemoryStream keptCells;
  for (const int32_t ref : keptObjects) {
    if (InlineObjectView* view = box_->Objects().View(ref)) WriteCellIndexes(*view, keptCells);
    else keptCells.WriteI32(0);
  }
  if (box_) {
    TKDXbox* box = box_.data();
    box_ = nullptr;
    takeWidget();
    delete box;
  }
  DropInlineViews();
  // The page just stored, read again: its links keep the references the undo steps name them by.
  LocalReferenceLayout* layout = ReloadingSamePage && page && page == storedCopy_ ? storedLocals_.get() : nullptr;
  // Only the page read again to go on editing it keeps the name its words gave it.
  if (!ReloadingSamePage) {
    wordGivenName_.clear();
    replacedName_.clear();
  }
  if (page && page->Registered()) {
    auto copy = MakeEditCopy(*page, 0, nullptr, frameSet_.data(), layout);
    ownedCopy_ = std::move(copy);
    source_ = page;
    sourceIndex_ = page->Index();
    NewPage = false;
  } else {
    auto copy = std::make_unique<TKDXtesto>();
    copy->SetOwner(document_);
    copy->ResetToDefaults();
    copy->InitContent();
    ownedCopy_ = std::move(copy);
    source_ = nullptr;
    sourceIndex_ = -1;
    NewPage = true;
  }
  editCopy_ = ownedCopy_.get();
  editable_ = !readOnly_;
  site_->ClientWidth = viewport()->width();
  site_->ClientHeight = viewport()->height();
  site_->ReadOnly = readOnly_;
  if (editCopy_) {
    // The factory of the text box layer makes the box and puts it on this page (AttachBox).
    editCopy_->CreateVisual(*site_);
    if (box_ && keptBoxIndex >= 0 && box_->RegistryIndex != keptBoxIndex) {
      site_->Registry().PutControl(nullptr, box_->RegistryIndex);
      site_->Registry().PutControl(box_, keptBoxIndex);
      box_->RegistryIndex = keptBoxIndex;
    }
    if (box_ && ReloadingSamePage) KeepInlineIndexes(keptObjects, keptCells);
    if (box_) box_->MoveCaretToStart();
    ActivateLinkMarkers();
  }
  storedLocals_.reset();
  storedCopy_ = nullptr;
  StartSpellTimer(0);
  delete background_.data();
  return editCopy_;
}

void TKDXpage::AttachBox(TKDXbox* box) {
  box_ = box;
  box->SetPage(this);
  box->SetReadOnly(readOnly_);
  if (boxOption_) box->SetAnimated(true);
  setWidget(box);
  box->SetLayoutWidth(WholeViewSize().width(), viewport()->height());
}

namespace {
// The edit copy of the page shown in box: the page's own text box or a table cell's on it (the words of
// a table at the page's start name it too).
TKDXtesto* PageCopyOfBox(QObject* control) {
  auto* box = dynamic_cast<TKDXbox*>(control);
  TKDXpage* page = box ? box->Page() : nullptr;
  return page ? page->EditCopy() : nullptr;
}
}  // namespace

std::string GivenPageNameOfBox(QObject* control) {
  const TKDXtesto* copy = PageCopyOfBox(control);
  if (!copy) return std::string();
  std::string name = copy->GetName();
  return name.rfind("Untitled", 0) == 0 ? name : std::string();
}

void RestoreGivenPageName(QObject* box, const std::string& name) {
  if (name.empty() || !PageCopyOfBox(box)) return;
  dynamic_cast<TKDXbox*>(box)->Page()->TakeBackWordGivenName(name);
}

bool TKDXpage::TakeBackWordGivenName(const std::string& untitled) {
  if (untitled.empty() || untitled != replacedName_ || !editCopy_ || editCopy_->GetName() != wordGivenName_) return false;
  editCopy_->SetName(untitled);
  if (TKDXoggetto* stored = SourcePage(); stored && stored != editCopy_ && stored->GetName() == wordGivenName_)
    stored->SetName(untitled);
  wordGivenName_.clear();
  replacedName_.clear();
  return true;
}

TKDXoggetto* TKDXpage::SourcePage() const {
  if (source_ && document_) {
    TKDXoggetto* now = document_->GetObject(testoHtml, sourceIndex_);
    if (now != source_) return now;
  }
  return source_;
}

void TKDXpage::StorePage() {
  StopSpelling();
  if (Stored) return;
  Stored = true;
  int32_t target = -1;
  if (source_ && document_) {
    TKDXoggetto* now = document_->GetObject(testoHtml, sourceIndex_);
    if (now && now != source_) {
      source_ = nullptr;  // the page was replaced meanwhile: nothing is stored over the other one
      return;
    }
    if (source_->Registered()) target = sourceIndex_;
  }
  // The store-back resets the old page before the copy takes its slot; the document owns the copy then.
  // A page only looked at (unchanged, in preview or in edit mode) leaves the document as unmodified as it
  // found it; a new page stored is a change.
  const bool onlyShown = !Modified && document_ && (readOnly_ || source_);
  const bool documentWasModified = document_ && document_->Modified;
  TKDXtesto* storing = ownedCopy_.get();
  const std::string nameBefore = storing ? storing->GetName() : std::string();
  auto layout = std::make_unique<LocalReferenceLayout>();
  if (ownedCopy_ && StorePageText(ownedCopy_, target, Modified, layout.get())) {
    editCopy_ = nullptr;
    storedLocals_ = std::move(layout);
    storedCopy_ = storing;
    // Storing names a page the program named after its first words; undoing them takes that back.
    if (storing->GetName() != nameBefore && nameBefore.rfind("Untitled", 0) == 0) {
      replacedName_ = nameBefore;
      wordGivenName_ = storing->GetName();
    }
  }
  if (onlyShown) document_->Modified = documentWasModified;
  source_ = nullptr;
}

void TKDXpage::KeepInlineIndexes(const std::vector<int32_t>& before, TMemoryStream& cells) {
  // The undo steps of the page name its inline objects and its cells' boxes by their registry indexes.
  // The page read again holds the same objects in the same order, so each takes back the index it had;
  // where the objects differ, the steps cannot find theirs again and go.
  const std::vector<int32_t> now = AllInlineObjects(box_.data());
  TKDXundoIndiciList& registry = site_->Registry();
  auto keepCells = [&] {
    cells.SetPosition(0);
    for (const int32_t ref : before) {
      if (InlineObjectView* view = box_->Objects().View(ref)) {
        ReadCellIndexes(*view, cells);
      } else {
        const int64_t size = std::clamp<int64_t>(cells.ReadI32(), 0, cells.Remaining());
        cells.SetPosition(cells.Position() + size);
      }
    }
  };
  if (now == before) {
    keepCells();
    return;
  }
  if (now.size() != before.size()) {
    if (document_ && editable_) document_->UndoHistory().Clear();
    return;
  }
  std::map<int32_t, int32_t> renamed;
  for (size_t k = 0; k < now.size(); ++k) {
    if (now[k] == before[k]) continue;
    const auto [at, fresh] = renamed.emplace(now[k], before[k]);
    if (!fresh && at->second != before[k]) {  // one object standing for two: nothing to map safely
      if (document_ && editable_) document_->UndoHistory().Clear();
      return;
    }
  }
  for (const auto& [fresh, old] : renamed) {
    auto* view = dynamic_cast<InlineObjectView*>(registry.GetControl(fresh));
    if (!view) continue;
    registry.PutControl(nullptr, fresh);
    registry.PutControl(view, old);
    view->RegistryIndex = old;
    if (auto* control = dynamic_cast<InlineControl*>(view->Control())) control->SetRegistryIndex(old);
  }
  RenameInlineObjects(*box_, box_->Paragraphs(), renamed, 0);
  keepCells();
}

void TKDXpage::DropInlineViews() {
  for (InlineObjectView* view : site_->findChildren<InlineObjectView*>(Qt::FindDirectChildrenOnly)) {
    if (view->RegistryIndex >= 0) site_->Registry().PutControl(nullptr, view->RegistryIndex);
    delete view;
  }
}

void TKDXpage::DetachPage() {
  CancelSpelling();
  source_ = nullptr;
}

void TKDXpage::UnloadPage() {
  StopSpelling();
  root_.reset();
  current_ = nullptr;
  spellRun_.reset();
  if (box_) {
    TKDXbox* box = box_.data();
    takeWidget();
    delete box;
  }
  DropInlineViews();
  // The anchor and marker views went with the box.
  anchors_.clear();
  linkMarkers_.clear();
  if (editCopy_ && editCopy_->Registered()) editCopy_->ReleaseSharedTexts();
  ownedCopy_.reset();
  storedLocals_.reset();
  storedCopy_ = nullptr;
  editCopy_ = nullptr;
  wordGivenName_.clear();
  replacedName_.clear();
  // The undo steps recorded on the page go with it; deletions of whole objects stay. A page only ever
  // shown read-only recorded none: it leaves the list alone (a preview beside the editor must not take
  // the editor's steps away).
  if (document_ && editable_) document_->UndoHistory().DropPageSteps();
  editable_ = false;
  source_ = nullptr;
}

void TKDXpage::CreateBackground(TKDXoggetto* page) {
  delete background_.data();
  if (!page) return;
  // The text box paints the page's background itself: it takes the new one at once.
  if (box_) {
    const PageColours colours = PageColours::ReadFrom(page->Record());
    box_->SetBackColor(colours.background);
    box_->SetBackPicture(document_ && colours.backgroundPicture >= 0 ? document_->GetObject(immagine, colours.backgroundPicture)
                                                                     : nullptr);
    box_->SetFixedBackground(colours.FixedBackground());
  }
  auto* b = new TKDXsfondo(viewport());
  b->setGeometry(viewport()->rect());
  const PageColours colours = PageColours::ReadFrom(page->Record());
  b->Document = document_;
  b->PictureIndex = colours.backgroundPicture;
  b->Color = colours.background;
  b->lower();
  b->show();
  background_ = b;
}

void TKDXpage::SetReadOnly(bool on) {
  if (readOnly_ == on) return;
  readOnly_ = on;
  if (!on && editCopy_) editable_ = true;
  if (box_) box_->SetReadOnly(on);
  const int32_t mode = scrollMode_;
  scrollMode_ = -1;
  SetScrollMode(mode);
}

void TKDXpage::SetScrollMode(int32_t mode) {
  if (mode == scrollMode_) return;
  scrollMode_ = mode;
  const bool hidden = readOnly_ && (mode == 0 || mode == 1);
  const Qt::ScrollBarPolicy policy = hidden ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setHorizontalScrollBarPolicy(policy);
  // Showing only the frames leaves the page no vertical range.
  setVerticalScrollBarPolicy(showFramesOnly_ ? Qt::ScrollBarAlwaysOff : policy);
}

int32_t TKDXpage::WidthBesideScrollBar() const {
  const QScrollBar* bar = verticalScrollBar();
  if (verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) return 0;
  if (style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar)) return 0;
  // As the scroll area makes room for the bar.
  int32_t extent = bar->sizeHint().width();
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
    extent += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
  return WholeViewSize().width() - extent;
}

int32_t TKDXpage::HeightAboveScrollBar() const {
  const QScrollBar* bar = horizontalScrollBar();
  const int32_t whole = WholeViewSize().height();
  if (horizontalScrollBarPolicy() != Qt::ScrollBarAsNeeded) return whole;
  if (style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar)) return whole;
  int32_t extent = bar->sizeHint().height();
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
    extent += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
  return whole - extent;
}

void TKDXpage::ScrollBoxRectIntoView(const QRect& r) {
  // The scroll area counts a point on the view's far edge as seen: the point just past the rectangle's
  // last pixel brings that pixel in.
  ensureVisible(r.right() + 1, r.bottom() + 1, 0, 0);
  ensureVisible(r.left(), r.top(), 0, 0);
}

bool TKDXpage::viewportEvent(QEvent* e) {
  const bool handled = QScrollArea::viewportEvent(e);
  if (e->type() != QEvent::Resize) return handled;
  site_->ClientWidth = viewport()->width();
  site_->ClientHeight = viewport()->height();
  if (background_) background_->setGeometry(viewport()->rect());
  if (box_) box_->SetLayoutWidth(WholeViewSize().width(), viewport()->height());
  return handled;
}

void TKDXpage::scrollContentsBy(int dx, int dy) {
  QScrollArea::scrollContentsBy(dx, dy);
  if (box_ && box_->FixedBackground()) box_->update();
}

// ---------------------------------------------------------------------------------------------- search

bool TKDXpage::ResetSearch() {
  startInside_ = false;
  root_.reset();
  current_ = nullptr;
  if (box_) {
    root_ = std::make_unique<TKDXpar>(&box_->Paragraphs(), &box_->Objects());
    current_ = root_.get();
  }
  return true;
}

void TKDXpage::StartSearchAt(TKDXbox* box, ParaChar start, ParaChar second) {
  if (!root_) ResetSearch();  // before the start is noted: a reset forgets it
  startPos_ = start;
  secondPos_ = second;
  startInside_ = true;
  if (!box || !box_ || !root_) return;
  if (TKDXpar* it = IteratorOfBox(box, 0)) {
    it->MoveTo(start.paragraph);
    current_ = it;
  }
}

TKDXpar* TKDXpage::IteratorOfBox(TKDXbox* box, int depth) {
  if (box == box_.data()) return root_.get();
  CellTable* table = box && depth < 64 ? TableOfCell(*box) : nullptr;
  TKDXbox* holder = table ? table->HoldingBox() : nullptr;
  TKDXpar* outer = holder ? IteratorOfBox(holder, depth + 1) : nullptr;
  const int32_t at = outer ? ParagraphOfTable(*holder, table->TableObject()) : -1;
  if (at < 0) return nullptr;
  // The cells of the table's paragraph are handed out up to this box's cell: the walk takes the cells
  // after it, then the paragraph, as it would have coming from above.
  outer->MoveTo(at);
  if (!outer->PrepareCells()) return nullptr;
  while (TKDXpar* cell = outer->NextCell())
    if (cell->Paragraphs() == &box->Paragraphs()) return cell;
  return nullptr;
}

bool TKDXpage::NextParagraphText(int32_t mode, std::string& text) {
  text.clear();
  if (!current_) {
    root_.reset();
    return false;
  }
  // The cells of the current paragraph's tables come before the paragraph itself.
  while (current_->PrepareCells()) {
    TKDXpar* cell = current_->NextCell();
    if (!cell) break;
    current_ = cell;
  }
  TKDXpar* it = current_;
  const TKDXparag* p = it->CurrentParagraph();
  if (p) {
    const bool given = mode == 5 || p->Origin == poOwnText || p->Origin == 3 || p->Origin == 4;
    if (given) {
      text = p->Text();
      lastDelivered_ = it->Index;
      lastList_ = it->Paragraphs();
    }
    it->NextParagraph();
  }
  if (!it->CurrentParagraph()) current_ = it->ParentIterator();
  return true;
}

int32_t TKDXpage::FindInText(const std::string& text, const std::string& what, int32_t start) const {
  if (what.empty()) return 0;
  const bool matchCase = SearchOptions & stMatchCase;
  const std::string t = matchCase ? text : LowerCase1252(text);
  const std::string w = matchCase ? what : LowerCase1252(what);
  auto separates = [](unsigned char c) {
    return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
  };
  const auto n = static_cast<int32_t>(t.size()), m = static_cast<int32_t>(w.size());
  for (int32_t p = std::max(start, 1); p + m - 1 <= n; ++p) {
    if (t.compare(static_cast<size_t>(p) - 1, static_cast<size_t>(m), w) != 0) continue;
    if (SearchOptions & stWholeWord) {
      if (p > 1 && !separates(static_cast<unsigned char>(t[static_cast<size_t>(p) - 2]))) continue;
      if (p - 1 + m < n && !separates(static_cast<unsigned char>(t[static_cast<size_t>(p - 1 + m)])))
        continue;
    }
    return p;
  }
  return 0;
}

bool TKDXpage::FindNext(const std::string& what) {
  int32_t found = 0;
  std::string text;
  while (NextParagraphText(0, text)) {
    int32_t from = 1;
    if (startInside_) {
      startInside_ = false;
      from = secondPos_.character + 1;
    }
    if (text.empty()) continue;
    found = FindInText(text, what, from);
    if (found) break;
  }
  const int32_t length = found ? static_cast<int32_t>(what.size()) : 0;
  if (!found) found = 1;
  // A find in a table cell is shown in the cell's box.
  TKDXbox* in = !box_ || lastDelivered_ < 0 ? nullptr
                : lastList_ == &box_->Paragraphs() ? box_.data()
                                                    : CellBoxOfParagraphs(*box_, lastList_);
  foundBox_ = length > 0 ? in : nullptr;
  if (in) {
    const ParaChar from{lastDelivered_, found - 1}, to{lastDelivered_, found - 1 + length};
    if (length > 0) {
      ShowPlace(*in, from, to);
    } else {
      in->SelectRange(from, to);
      in->RefreshCaret();
    }
    if (in->isEnabled() && !in->ReadOnly()) in->setFocus();
  }
  root_.reset();
  current_ = nullptr;
  return length > 0;
}

// ---------------------------------------------------------------------------------------------- spelling

void TKDXpage::StartSpellTimer(int32_t mode) {
  spellTag_ = mode & 0x7F;
  if (!spellTimer_.isActive()) spellTimer_.start();
}

void TKDXpage::CancelSpelling() {
  spellTimer_.stop();
  spellTag_ = -1;
  // The run is told to stop without waiting (an edit must not wait for a word being checked): it
  // reports nothing more, and StopSpelling joins it before the page changes or goes.
  TOvSpellThread::Retire(std::move(spellThread_), this);
  spellRun_.reset();
}

void TKDXpage::StopSpelling() {
  threadEnded_ = false;
  CancelSpelling();
  TOvSpellThread::JoinRetired(this);
}

void TKDXpage::SetSpeller(FrameSetSpeller* speller) { speller_ = speller; }

FrameSetSpeller* TKDXpage::Speller() const {
  if (speller_) return speller_.data();
  auto* link = dynamic_cast<FrameSetLink*>(frameSet_.data());
  return link ? link->LinkedSpellChecker() : nullptr;
}

void TKDXpage::SpellTimerFired() {
  spellTimer_.stop();
  if (spellTag_ >= 0) RunSpellThread(spellTag_);
}

void TKDXpage::RunSpellThread(int32_t mode) {
  if (!box_) return;
  CancelSpelling();
  auto* link = dynamic_cast<FrameSetLink*>(frameSet_.data());
  const bool on = AutoSpellCheck || (link && link->BackgroundSpelling());
  FrameSetSpeller* speller = Speller();
  if (!on || readOnly_ || !speller || !speller->Loaded()) return;
  auto run = std::make_unique<TParInfoForThread>();
  run->root = std::make_unique<TKDXpar>(&box_->Paragraphs(), &box_->Objects());
  run->current = run->root.get();
  run->mode = static_cast<uint8_t>(mode);
  run->generation = ++spellGeneration_;
  // The texts are taken here, on the main thread; the worker only reads its own copies.
  std::vector<TOvSpellThread::Job> jobs;
  std::string text;
  while (ThreadGetPar(*run, text)) {
    jobs.push_back({static_cast<int32_t>(run->delivered.size()), text});
    run->delivered.emplace_back(run->paragraph, text);
  }
  const uint32_t generation = run->generation;
  spellRun_ = std::move(run);
  threadEnded_ = false;
  spellThread_ = std::make_unique<TOvSpellThread>(
      speller, std::move(jobs), this, [this, generation](int32_t id, std::vector<MisspeltSpan> spans) {
        TParInfoForThread* s = spellRun_.get();
        if (!s || s->generation != generation) return;
        if (id < 0) {
          ThreadDone();
          return;
        }
        if (static_cast<size_t>(id) >= s->delivered.size()) return;
        auto& [paragraph, checked] = s->delivered[static_cast<size_t>(id)];
        if (paragraph->Text() != checked) return;
        s->paragraph = paragraph;
        // The paragraph's marks change only with its report: a run cancelled before it leaves them as
        // they were, so the next run still finds the paragraphs it never checked.
        paragraph->Marks.assign(paragraph->Text().size(), ' ');
        for (const MisspeltSpan& span : spans) ThreadMarkError(*s, span.first, span.second);
        ThreadParDone(*s);
      });
  spellThread_->start(QThread::LowestPriority);
}

void TKDXpage::ThreadDone() {
  threadEnded_ = true;
  if (spellRun_) {
    spellRun_->root.reset();
    spellRun_->current = nullptr;
    spellRun_->paragraph = nullptr;
    spellRun_->delivered.clear();
  }
}

bool TKDXpage::ThreadGetPar(TParInfoForThread& s, std::string& text) {
  text.clear();
  while (s.current) {
    while (s.current->PrepareCells()) {
      TKDXpar* cell = s.current->NextCell();
      if (!cell) break;
      s.current = cell;
    }
    TKDXpar* it = s.current;
    TKDXparag* p = it->CurrentParagraph();
    if (p) {
      s.index = it->Index;
      s.paragraph = p;
      const bool deliver = p->Marks.empty() || s.mode != 0;
      it->NextParagraph();
      if (!it->CurrentParagraph()) s.current = it->ParentIterator();
      if (deliver) {
        text = p->Text();
        if (!text.empty()) return true;
      }
      continue;
    }
    s.current = it->ParentIterator();
  }
  return false;
}

void TKDXpage::ThreadMarkError(TParInfoForThread& s, int32_t offset, int32_t length) {
  TKDXparag* p = s.paragraph;
  if (!p || offset < 0 || length < 0) return;
  const auto n = static_cast<int32_t>(p->Text().size());
  if (p->Marks.empty()) p->Marks.assign(static_cast<size_t>(n), ' ');
  if (int64_t(offset) + length > n) return;
  std::fill(p->Marks.begin() + offset, p->Marks.begin() + offset + length, '!');
}

void TKDXpage::ThreadParDone(TParInfoForThread& s) {
  if (!s.paragraph || !box_ || s.paragraph->Text() == " ") return;
  box_->update(QRect(0, s.paragraph->Top(), box_->width(), s.paragraph->Bottom() - s.paragraph->Top() + 1));
}

// ---------------------------------------------------------------------------------------------- spelling dialog

void TKDXpage::HookSpellChecker(TOvSpellChecker& checker) {
  checker.OnMisspelling = [this](int32_t status, int32_t length, int32_t position) {
    SpellMisspelling(status, length, position);
  };
  checker.OnChangeText = [this](int32_t position, int32_t kind, const std::string& t, int32_t oldLength) {
    SpellChangeText(position, kind, t, oldLength);
  };
  checker.OnGetPar = [this](std::string& text, int32_t& start) { SpellGetPar(text, start); };
  checker.OnEnd = [this] { SpellEnd(); };
  checker.OnOpen = nullptr;
  checker.OnClose = nullptr;
  // The walk starts where the frame set put the search (StartSearchAt), else at the text's start.
  if (!root_) {
    const bool inside = startInside_;
    ResetSearch();
    startInside_ = inside;
  }
}

void TKDXpage::SpellGetPar(std::string& text, int32_t& start) {
  text.clear();
  start = 0;
  spellBox_ = nullptr;
  spellParagraph_ = -1;
  while (NextParagraphText(hmAllText, text))
    if (!text.empty()) break;
  if (text.empty()) return;
  // A word in a table cell is shown and changed in the cell's box.
  if (box_ && lastDelivered_ >= 0) {
    spellBox_ = lastList_ == &box_->Paragraphs() ? box_.data() : CellBoxOfParagraphs(*box_, lastList_);
    if (spellBox_) spellParagraph_ = lastDelivered_;
  }
  if (startInside_) {
    startInside_ = false;
    // From the blank before the word that holds the start character.
    auto k = static_cast<size_t>(std::clamp<int32_t>(startPos_.character, 0, static_cast<int32_t>(text.size())));
    while (k > 0 && text[k - 1] != ' ') --k;
    start = static_cast<int32_t>(k) - 1;
  }
}

void TKDXpage::SpellMisspelling(int32_t /*status*/, int32_t length, int32_t position) {
  if (shownBox_ && shownBox_ != spellBox_) shownBox_->ClearSelection();
  TKDXbox* b = spellBox_.data();
  if (!b || spellParagraph_ < 0) return;
  ShowPlace(*b, {spellParagraph_, position}, {spellParagraph_, position + length});
  if (b->isEnabled() && !b->ReadOnly()) b->setFocus();
  shownBox_ = b;
}

void TKDXpage::SpellChangeText(int32_t position, int32_t /*kind*/, const std::string& newText, int32_t oldLength) {
  if (changedBox_ && changedBox_ != spellBox_) changedBox_->ClearSelection();
  TKDXbox* b = spellBox_.data();
  if (!b || spellParagraph_ < 0 || b->ReadOnly()) return;
  b->SelectRange({spellParagraph_, position}, {spellParagraph_, position + oldLength});
  if (TKDXTextAttributes* a = b->GetTextAttributes()) {
    if (newText.empty())
      a->DeleteSelection();
    else
      a->ReplaceSelection(newText);
  }
  b->ClearSelection();
  changedBox_ = b;
}

void TKDXpage::SpellEnd() {
  if (shownBox_) shownBox_->ClearSelection();
  shownBox_ = nullptr;
  root_.reset();
  current_ = nullptr;
}

}  // namespace vellum

