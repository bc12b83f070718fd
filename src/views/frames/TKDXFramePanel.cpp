// Frame panel settings, edge bars and tree walks.
#include "views/frames/TKDXFramePanel.h"

#include <QPainter>

#include "views/frames/FramePageView.h"
#include "views/frames/TKDXFrame.h"

namespace vellum {

namespace {
// Builds a panel with two edge bars, each aimed at a hidden zero-size panel, and hands their drag
// events to virtual hooks. A setting is stored here and then pushed to the frames TreeBelow()
// returns, which do the same for theirs. Name search and page operations take that path too and
// reach a frame before its descendants. Split mode and read-only state together decide which bars
// show.
std::string Lower(std::string s) {
  // Folds ASCII letters only; other bytes pass unchanged, so accented letters match only in the
  // same case.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

TKDXFramePanel::TKDXFramePanel(QWidget* parent) : TAlignPanel(parent) {
  resize(2000, 2000);
  hiddenTop_ = new TAlignPanel(this);
  hiddenTop_->resize(0, 0);
  hiddenTop_->SetAlign(TAlign::alTop);
  hiddenTop_->hide();
  hiddenLeft_ = new TAlignPanel(this);
  hiddenLeft_->resize(0, 0);
  hiddenLeft_->SetAlign(TAlign::alLeft);
  hiddenLeft_->hide();
  topBar_ = new TTigerSplit(this);
  topBar_->resize(2000, barWidth_);
  topBar_->move(0, 1);
  topBar_->SetTargetControl(hiddenTop_);
  leftBar_ = new TTigerSplit(this);
  leftBar_->resize(barWidth_, 2000);
  leftBar_->move(1, 0);
  leftBar_->SetTargetControl(hiddenLeft_);
  topBar_->SetTigerBevel(bevel_);
  leftBar_->SetTigerBevel(bevel_);
  // The hooks are virtual and looked up when a drag happens, so a derived class's override runs
  // although the lambdas are made in this constructor.
  topBar_->OnBeginSplit = [this](QObject*) { SplitStart(); };
  leftBar_->OnBeginSplit = [this](QObject*) { SplitStart(); };
  topBar_->OnEndSplit = [this](QObject*) { TopSplitDone(); };
  leftBar_->OnEndSplit = [this](QObject*) { LeftSplitDone(); };
  UpdateSplitBars();
}

void TKDXFramePanel::SetSplitMode(uint8_t mode) {
  if (mode == splitMode_) return;
  splitMode_ = mode;
  UpdateSplitBars();
}

void TKDXFramePanel::UpdateSplitBars() {
  hiddenTop_->hide();
  hiddenLeft_->hide();
  // With smBothBars (2) top and left are both true, with smNoBars (3) both are false; read-only
  // then hides whatever the mode offers.
  const bool top = splitMode_ == smTopBar || splitMode_ == smBothBars;
  const bool left = splitMode_ == smLeftBar || splitMode_ == smBothBars;
  topBar_->setVisible(top && !readOnly_);
  leftBar_->setVisible(left && !readOnly_);
  AlignControls();
}

void TKDXFramePanel::SetReadOnly(bool on) {
  readOnly_ = on;
  for (TKDXFrame* f : TreeBelow()) f->SetReadOnly(on);
  UpdateSplitBars();
}

void TKDXFramePanel::SetAnimated(bool on) {
  animated_ = on;
  for (TKDXFrame* f : TreeBelow()) f->SetAnimated(on);
}

void TKDXFramePanel::SetShowFramesOnly(bool on) {
  framesOnly_ = on;
  for (TKDXFrame* f : TreeBelow()) f->SetShowFramesOnly(on);
}

void TKDXFramePanel::SetFrameMargin(bool on) {
  margin_ = on;
  for (TKDXFrame* f : TreeBelow()) f->SetFrameMargin(on);
}

void TKDXFramePanel::SetBarWidth(int w) {
  barWidth_ = w;
  topBar_->resize(topBar_->width(), w);
  leftBar_->resize(w, leftBar_->height());
  AlignControls();
  for (TKDXFrame* f : TreeBelow()) f->SetBarWidth(w);
}

void TKDXFramePanel::SetLineStep(int s) {
  // An unchanged step returns before the walk, so a frame below with a different step keeps it.
  if (s <= 0 || s == lineStep_) return;
  lineStep_ = s;
  topBar_->SetLineStep(s);
  leftBar_->SetLineStep(s);
  for (TKDXFrame* f : TreeBelow()) f->SetLineStep(s);
  update();
}

void TKDXFramePanel::SetTigerBevel(TPanelBevel b) {
  bevel_ = b;
  topBar_->SetTigerBevel(b);
  leftBar_->SetTigerBevel(b);
  for (TKDXFrame* f : TreeBelow()) f->SetTigerBevel(b);
}

void TKDXFramePanel::SetHintMoveToCreate(const QString& hint) {
  hint_ = hint;
  for (QWidget* w : {static_cast<QWidget*>(hiddenTop_), static_cast<QWidget*>(hiddenLeft_),
                     static_cast<QWidget*>(topBar_), static_cast<QWidget*>(leftBar_)})
    w->setToolTip(hint);
}

// Read-only, animation, line step and bar width are written directly, so frames already below this
// panel don't receive them; only the margin travels down. The split mode stays the panel's own.
void TKDXFramePanel::CopySettings(const TKDXFramePanel& source) {
  readOnly_ = source.readOnly_;
  animated_ = source.animated_;
  framesOnly_ = source.framesOnly_;
  // Through the setter: a frame puts the margin on its caption panel too.
  SetFrameMargin(source.margin_);
  lineStep_ = source.lineStep_;
  topBar_->SetLineStep(lineStep_);
  leftBar_->SetLineStep(lineStep_);
  barWidth_ = source.barWidth_;
  topBar_->resize(topBar_->width(), barWidth_);
  leftBar_->resize(barWidth_, leftBar_->height());
  SetHintMoveToCreate(source.hint_);
  UpdateSplitBars();
}

TKDXFrame* TKDXFramePanel::FindFrameByName(const std::string& name) const {
  BeforeSearchByName();
  const std::string want = Lower(name);
  for (TKDXFrame* f : TreeBelow()) {
    // A frame wins over its descendants, and those over its next sibling, so of two equal names
    // the first in this order is returned. The panel's own name is not tested.
    if (Lower(f->Record().Name()) == want) return f;
    if (TKDXFrame* inner = f->FindFrameByName(name)) return inner;
    // An undivided frame: the frame sets placed on its page.
    if (!f->IsDivided() && f->PageView())
      if (auto* inner = dynamic_cast<TKDXFrame*>(f->PageView()->FindFramePanel(name))) return inner;
  }
  return nullptr;
}

// Starts below this panel: a page view the panel itself holds is stored by the walk one level up,
// before it recurses here.
void TKDXFramePanel::StoreAllPages() {
  for (TKDXFrame* f : TreeBelow()) {
    if (f->PageView()) f->PageView()->StoreAndKeepEditing();
    f->StoreAllPages();
  }
}

void TKDXFramePanel::StoreAllPagesOnLeaving() {
  for (TKDXFrame* f : TreeBelow()) {
    if (f->PageView()) f->PageView()->StorePage();
    f->StoreAllPagesOnLeaving();
  }
}

void TKDXFramePanel::DetachAllPages() {
  for (TKDXFrame* f : TreeBelow()) {
    if (f->PageView()) f->PageView()->DetachPage();
    f->DetachAllPages();
  }
}

void TKDXFramePanel::UnloadAllPages() {
  for (TKDXFrame* f : TreeBelow()) {
    if (f->PageView()) f->PageView()->UnloadPage();
    f->UnloadAllPages();
  }
}

void TKDXFramePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.setBrush(palette().color(QPalette::Button));
  // The one-pixel outline reaches one pixel past the rectangle's size, so a panel 100 wide draws
  // 99 to keep its right edge visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vellum
