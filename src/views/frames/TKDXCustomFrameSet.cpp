// The frame set: linking, page changes, the frame tree of a page, layout streams and focus.
#include "views/frames/TKDXCustomFrameSet.h"

#include <QApplication>
#include <QResizeEvent>
#include <utility>

#include "common/Messages.h"
#include "document/FrameLayoutFiles.h"
#include "document/FrameSetHtml.h"
#include "document/TFrameRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/protection/PagePasswords.h"
#include "views/frames/FramePageView.h"
#include "views/ViewsLayer.h"

namespace vellum {

bool SlideShowPaused = false;

namespace {
// Page record fields read here.
constexpr int kPageFrameMapField = 81;

// The pages shown without their protected text are read again, each asking its password once: true when
// one opens now, so that the page asked for again is built anew rather than kept as it is shown.
bool LockedPageShownOpensNow(const TKDXCustomFrameSet& set) {
  bool opens = false;
  for (FramePageView* v : set.FrameList())
    if (TKDXtesto* copy = v->EditCopy(); copy && LockedCopyOpensNow(*copy, v->PageObject())) opens = true;
  return opens;
}
}  // namespace

TKDXCustomFrameSet::TKDXCustomFrameSet(QWidget* parent) : TKDXFramePanel(parent) {
  resize(100, 100);
  splitMode_ = smNoBars;
  UpdateSplitBars();
  pageViews_ = std::make_unique<TKDXundoIndiciList>();
  dropMenu_ = new QMenu(this);
  dropMove_ = dropMenu_->addAction("&Move");
  dropCopy_ = dropMenu_->addAction("&Copy");
  dropMenu_->addSeparator();
  dropMenu_->addAction("Cance&l");  // its own access key: "&Copy" has the C
  nextLinkTimer_.setInterval(100);
  QObject::connect(&nextLinkTimer_, &QTimer::timeout, this, [this] { NextLinkTick(); });
  RegisterViewsLayer();  // the boxes of its pages find it through the views layer
  focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

TKDXCustomFrameSet::~TKDXCustomFrameSet() {
  // The base widgets' destructors move the focus away: the frame set is no longer there to hear it.
  QObject::disconnect(focusWatch_);
  nextLinkTimer_.stop();
  if (doc_) {
    if (registration_ >= 0) doc_->FrameSetRegistry().PutControl(nullptr, registration_);
    doc_->UnregisterView(this);
  }
  RemoveTree();
}

std::vector<TKDXFrame*> TKDXCustomFrameSet::TreeBelow() const {
  return root_ ? std::vector<TKDXFrame*>{root_} : std::vector<TKDXFrame*>{};
}

void TKDXCustomFrameSet::resizeEvent(QResizeEvent* e) {
  TKDXFramePanel::resizeEvent(e);
  if (root_) root_->setGeometry(contentsRect());
}

// ---- document

void TKDXCustomFrameSet::SetLinkedKDXset(TKDXset* doc) {
  if (!doc) lastFocused_ = nullptr;
  if (doc_ && doc != doc_) {
    // The page shown is left while its document is still the linked one: its pages and frame layout are
    // stored there (with SaveOnExit), never into the next document.
    SetMainPageNumber(-1);
    if (root_) {  // a blocked frame set changes no page: its tree is dropped unstored
      DetachAllPages();
      RemoveTree();
      shownNested_ = false;
      frameMap_ = nullptr;
      mainPage_ = -1;
    }
  }
  if (doc_) {
    if (registration_ >= 0) doc_->FrameSetRegistry().PutControl(nullptr, registration_);
    doc_->UnregisterView(this);
    registration_ = -1;
  }
  doc_ = doc;
  active_ = nullptr;
  SetMainPageNumber(-1);
  if (doc_) {
    registration_ = doc_->FrameSetRegistry().Register(this);
    doc_->RegisterView(this);
  }
}

void TKDXCustomFrameSet::DocumentGone() {
  nextLinkTimer_.stop();
  // Nothing is stored into a document that is going; the pages are dropped while it is still there.
  if (root_) DetachAllPages();
  RemoveTree();
  pageViews_ = std::make_unique<TKDXundoIndiciList>();
  doc_ = nullptr;
  registration_ = -1;
  frameMap_ = nullptr;
  shownNested_ = false;
  mainPage_ = -1;
  active_ = nullptr;
  lastFocused_ = nullptr;
  history_.clear();
  nextLink_ = -1;
  ClickedLink = nullptr;
  update();
}

UndoDocument* TKDXCustomFrameSet::UndoLinkedDocument() const { return doc_; }

// ---- settings

void TKDXCustomFrameSet::SetReadOnly(bool on) {
  if (on != readOnly_) {
    if (on) active_ = lastFocused_.data();
    else if (tmpShowing_) SetIsShowingTmpFrameSet(false);
    nextLinkTimer_.stop();
  }
  TKDXFramePanel::SetReadOnly(on);
  if (on) {
    // Slides run from the page shown when reading starts.
    StartTimedChangeOfShownPage();
    FocusActiveControl();
  }
}

void TKDXCustomFrameSet::SetShowBoundaries(bool on) {
  if (on == showBoundaries_) return;
  showBoundaries_ = on;
  update();
  for (QWidget* w : findChildren<QWidget*>()) w->update();
}

void TKDXCustomFrameSet::SetShowNested(bool on) {
  if (on == showNested_) return;
  showNested_ = on;
  // The same page again, with or without its frames.
  if (mainPage_ >= 0 && !Blocked) ShowPage(mainPage_);
}

void TKDXCustomFrameSet::SetSaveOnExit(bool on) {
  if (on && tmpShowing_) SetIsShowingTmpFrameSet(false);
  saveOnExit_ = on;
}

void TKDXCustomFrameSet::SetAutoJump(bool on) {
  if (on != autoJump_) history_.clear();
  autoJump_ = on;
}

// ---- page changes

void TKDXCustomFrameSet::SetMainPageNumber(int n) {
  if (Blocked) return;
  try {
    if (n == mainPage_ && !tmpShowing_ && !LockedPageShownOpensNow(*this)) {
      // The page shown again starts its timed change when it was held (the switch to reading stops it).
      StartTimedChangeOfShownPage();
      FocusActiveControl();
      Blocked = false;
      return;
    }
    // A password that failed on a page this view showed asks again when the reader comes back to it
    // (the page left may still be read while the next one is shown; the change after that forgets it).
    if (doc_ && !doc_->KDXFileName().empty()) ForgetWrongPagePasswords(PasswordListFile("", doc_->KDXFileName()));
    active_ = nullptr;
    lastFocused_ = nullptr;
    inactiveFocus_ = nullptr;
    switching_ = true;
    const int32_t anchor = std::exchange(anchorToShow_, -1);
    if (ShowPage(n)) {
      active_ = nullptr;
      lastFocused_ = nullptr;
      switching_ = false;
      try {
        FocusActiveControl();
      } catch (const std::exception&) {
      }
      bool mainView = false;
      if (anchor >= 0) ReachAnchor(anchor, mainView);
    }
    if (OnPageChanged) OnPageChanged(this);
    Blocked = false;
    switching_ = false;
  } catch (const std::exception&) {
    switching_ = false;
    Blocked = true;
    ShowError("Unknown error. Better to save and exit. You might have to reboot.");
  }
}

void TKDXCustomFrameSet::RemoveTree() {
  delete root_;
  root_ = nullptr;
  clicked_ = nullptr;
}

TKDXFrame* TKDXCustomFrameSet::NewRootFrame() {
  auto* f = new TKDXFrame(this, this);
  f->CopySettings(*this);
  f->setGeometry(contentsRect());
  f->SetAlign(TAlign::alClient);
  return f;
}

void TKDXCustomFrameSet::BuildSingleFrame(TKDXoggetto* page) {
  TKDXFrame* f = NewRootFrame();
  if (showNested_) {
    f->TopBar()->SetTrucco(f->Record().BarWidth());
    f->SetSplitMode(smBothBars);
  } else {
    f->SetSplitMode(smNoBars);
  }
  f->Record().SetName(("Pag" + std::to_string(mainPage_)).substr(0, 19));
  f->Record().SetPage(mainPage_);
  root_ = f;
  f->ApplySettings();
  f->show();
  f->ShowPageObject(page);
}

bool TKDXCustomFrameSet::BuildFromFrameMap(TKDXoggetto* map) {
  TMemoryStream layout;
  if (!map->CopyFirstStreamTo(layout) || layout.Size() == 0) {
    ShowWarning("Map problem.");
    return false;
  }
  layout.SetPosition(0);
  TKDXFrame* f = NewRootFrame();
  root_ = f;
  FrameRecordReader reader(layout, map->Record().I32(kFrameLayoutRecordSizeField));
  if (!f->ReadRecords(reader)) {
    RemoveTree();
    ShowWarning("Map problem.");
    return false;
  }
  f->show();
  f->ArrangeChildren();
  f->LoadAllViews(1);
  f->LoadAllViews(2);
  return true;
}

int32_t TKDXCustomFrameSet::StoreLayoutOfPage() {
  if (!frameMap_) {
    if (!HasFrames() || !doc_) return -1;
    auto* map = new TKDXoggetto;
    map->SetOwner(doc_);
    map->SetKind(mappaFrame);
    map->ResetToDefaults();
    map->InitContent();
    map->Register(doc_->ObjectCount(mappaFrame));
    frameMap_ = map;
  } else if (!HasFrames()) {
    if (frameMap_->Registered()) {
      frameMap_->ResetToDefaults();
    } else {
      ShowInfo("Free imprevisto di mappa cornici. Potrebbe essere possibile continuare normalmente.");
      delete frameMap_;
    }
    frameMap_ = nullptr;
    return -1;
  }
  auto content = std::make_unique<TMemoryStream>();
  root_->WriteRecords(*content, 1);
  content->SetPosition(0);
  // Frames built again take new identities: a layout that is the same but for them keeps its records,
  // so a page left unchanged is stored unchanged.
  if (SameFrameRecords(*frameMap_, std::vector<uint8_t>(content->Bytes().begin(), content->Bytes().end()), kFrameRecordSize))
    return frameMap_->Index();
  frameMap_->Record().SetI32(kFrameLayoutRecordSizeField, kFrameRecordSize);
  frameMap_->SetFirstStream(std::move(content));
  return frameMap_->Index();
}

void TKDXCustomFrameSet::ShowPageAt(int page, int32_t anchor) {
  if (page == mainPage_ && !tmpShowing_) {
    // The page shown taken to an anchor is a step like any other for the histories that hear of it.
    SetMainPageNumber(page);
    if (anchor >= 0) GoToAnchor(anchor);
    return;
  }
  anchorToShow_ = anchor;
  SetMainPageNumber(page);
  anchorToShow_ = -1;
}

void TKDXCustomFrameSet::ShowPlace(int page, int32_t anchor) {
  const bool shown = page == mainPage_ && !tmpShowing_;
  ShowPageAt(page, anchor);
  if (shown && anchor < 0 && page == mainPage_) LeaveAnchor();
}

bool TKDXCustomFrameSet::ShowPage(int n) {
  nextLinkTimer_.stop();
  placeLeft_ = {mainPage_, shownAnchor_};
  shownAnchor_ = -1;
  if (!doc_) {
    RemoveTree();
    update();
    shownNested_ = false;
    active_ = nullptr;
    lastFocused_ = nullptr;
    return false;
  }
  const bool animated = animated_;
  animated_ = false;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restoreAnimated{animated_, animated};

  if (root_) {
    if (saveOnExit_) StoreAllPagesOnLeaving();
    else DetachAllPages();
    int32_t mapIndex = -1;
    if (shownNested_ && saveOnExit_) mapIndex = StoreLayoutOfPage();
    UnloadAllPages();
    TKDXoggetto* old = doc_->GetObject(testoHtml, mainPage_);
    if (!old) ShowError("No frame is registered as the master of the frame map!");
    else if (shownNested_ && saveOnExit_) old->Record().SetI32(kPageFrameMapField, mapIndex);
    shownNested_ = false;
    pageViews_.reset();
  }

  // An independent frame never shows a page that holds it (it would be built again without end).
  if (n != -1 && PageOnOuterChain(n)) n = -1;
  mainPage_ = n;
  if (n == -1) {
    active_ = nullptr;
    lastFocused_ = nullptr;
    RemoveTree();
    update();
    return false;
  }
  TKDXoggetto* page = doc_->GetObject(testoHtml, n);
  if (!page) {
    auto* p = new TKDXtesto;
    p->SetOwner(doc_);
    p->ResetToDefaults();
    p->InitContent();
    mainPage_ = p->Register(doc_->ObjectCount(testoHtml));
    page = p;
  }
  pageViews_ = std::make_unique<TKDXundoIndiciList>();
  frameMap_ = doc_->PageFrameMap(mainPage_);
  shownNested_ = showNested_;
  TKDXFrame* previous = root_;
  root_ = nullptr;
  if (!(showNested_ && frameMap_ && BuildFromFrameMap(frameMap_))) {
    if (showNested_ && frameMap_) frameMap_ = nullptr;
    BuildSingleFrame(page);
  }
  delete previous;
  Modified = false;
  StartNextLinkTimer(page);
  return true;
}

void TKDXCustomFrameSet::ClosePage() {
  active_ = nullptr;
  SetMainPageNumber(-1);
  history_.clear();
  active_ = nullptr;
}

int TKDXCustomFrameSet::ShowCoverPage() {
  if (doc_) SetMainPageNumber(doc_->CoverPageNumber());
  FocusActiveControl();
  return mainPage_;
}

int TKDXCustomFrameSet::ShowSummaryPage() {
  if (doc_) SetMainPageNumber(doc_->SummaryPageNumber());
  FocusActiveControl();
  return mainPage_;
}

std::vector<FramePageView*> TKDXCustomFrameSet::FrameList() const {
  std::vector<FramePageView*> list;
  std::function<void(TKDXFrame*)> walk = [&](TKDXFrame* f) {
    if (f->PageView()) list.push_back(f->PageView());
    for (TKDXFrame* c : f->Children()) walk(c);
  };
  if (root_) walk(root_);
  return list;
}

void TKDXCustomFrameSet::ReplaceFramePage(int32_t oldPage, int32_t newPage) {
  if (root_) root_->ReplacePage(oldPage, newPage);
}

// ---- temporary read-only view

void TKDXCustomFrameSet::SetIsShowingTmpFrameSet(bool on) {
  if (on) {
    tmpShowing_ = true;
    savedReadOnly_ = readOnly_;
    savedSaveOnExit_ = saveOnExit_;
    savedPage_ = mainPage_;
    if (!readOnly_ || tmpMode_) {
      ClosePage();
      TKDXFramePanel::SetReadOnly(true);
      SetMainPageNumber(savedPage_);
    }
    saveOnExit_ = false;
  } else {
    saveOnExit_ = false;
    ClosePage();
    if (doc_) doc_->LeaveTempFrameSet();
    tmpShowing_ = false;
    if (doc_ && doc_->ObjectCount(testoHtml) != 0) {
      TKDXFramePanel::SetReadOnly(savedReadOnly_);
      SetMainPageNumber(savedPage_);
      saveOnExit_ = savedSaveOnExit_;
    }
  }
}

void TKDXCustomFrameSet::SetTmpFrameSetMode(bool on) {
  tmpMode_ = on;
  if (!on) {
    // Only a temporary view is ended; a frame set not showing one stays as it is.
    if (tmpShowing_) SetIsShowingTmpFrameSet(false);
  } else if (tmpShowing_) {
    ShowInfo("Error: this property must be set true with IsShowingTmpFrameSet false");
  } else {
    if (doc_) doc_->EnterTempFrameSet();
    SetIsShowingTmpFrameSet(true);
  }
}

// ---- layout streams

void TKDXCustomFrameSet::SaveFramesToStream(TStream& stream, int pageMode) {
  if (!root_) {
    ShowError("Error saving the frames.");
    return;
  }
  if (!root_->IsDivided()) return;
  WriteFrameSetHeader(stream);
  root_->WriteRecords(stream, pageMode);
}

void TKDXCustomFrameSet::LoadFramesFromStream(TStream& stream, uint8_t forget) {
  if (stream.Size() == 0) return;
  clicked_ = nullptr;
  TKDXFrame* previous = root_;
  root_ = NewRootFrame();
  root_->show();
  stream.SetPosition(0);
  int32_t size = 0;
  if (!ReadFrameSetHeader(stream, size)) {
    ShowError("File format error!");
    delete previous;
    return;
  }
  FrameRecordReader reader(stream, size);
  root_->ReadRecords(reader);
  root_->ArrangeChildren();
  delete previous;
  root_->ClearAllPages(forget == 1);
  active_ = nullptr;
  lastFocused_ = nullptr;
}

std::unique_ptr<TKDXoggetto> TKDXCustomFrameSet::CreateFrameSetObject() {
  if (!HasFrames() || !doc_) return nullptr;
  auto map = std::make_unique<TKDXoggetto>();
  map->SetOwner(doc_);
  map->SetKind(mappaFrame);
  map->ResetToDefaults();
  map->InitContent();
  map->Record().SetI32(kFrameLayoutRecordSizeField, kFrameRecordSize);
  auto content = std::make_unique<TMemoryStream>();
  root_->WriteRecords(*content, 0);
  content->SetPosition(0);
  map->SetFirstStream(std::move(content));
  return map;
}

// ---- active control

void TKDXCustomFrameSet::SetActiveControl(QWidget* control) {
  // A control made the one worked on takes the focus back from text the page shows but does not edit.
  if (control && control != inactiveFocus_.data()) inactiveFocus_ = nullptr;
  active_ = control;
  if (control && OnSelectionChange) OnSelectionChange(this, control);
}

void TKDXCustomFrameSet::DoLinkClick(QWidget* control, TKDXoggetto* link) {
  // Followed after the click has finished: following may unload the page the box belongs to.
  if (link) PostLinkActivation(control, link);
}

void TKDXCustomFrameSet::FocusActiveControl() {
  if (switching_) return;
  // The focus left from text the page shows but does not edit (a shared header's cell) goes back there,
  // after a menu, a command or a dialog: the page's own text gets no keys it was not given.
  if (QWidget* inactive = InactiveFocus()) {
    if (!inactive->hasFocus()) inactive->setFocus();
    return;
  }
  if (!active_) {
    FramePageView* v = root_ ? root_->PageView() : nullptr;
    if (!v) {
      const auto list = FrameList();
      for (auto it = list.rbegin(); it != list.rend() && !v; ++it)
        if ((*it)->PageObject()) v = *it;
    }
    active_ = v ? v->MainBox() : nullptr;
  }
  if (!active_) return;
  if (active_->focusPolicy() != Qt::NoFocus) {
    if (active_->isVisible()) lastFocused_ = active_.data();
    if (!active_->hasFocus()) active_->setFocus();
  }
}

void TKDXCustomFrameSet::ClickFrame(TKDXFrame* frame) {
  if (clicked_) clicked_->CaptionPanel()->SetColor(palette().color(QPalette::Button));
  if (frame) frame->CaptionPanel()->SetColor(palette().color(QPalette::Dark));
  clicked_ = frame;
  if (OnClickFrame) OnClickFrame(frame);
}

}  // namespace vellum
