// The presentation player and the quick presentation of the demonstration e-book.
#include "dialogs/viewer/TFdemo.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

#include "authoring/LinkDispatcher.h"
#include "dialogs/viewer/DialogLinkHost.h"
#include "authoring/TFabout.h"
#include "common/OptionStore.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "views/frames/TKDXCustomFrameSet.h"

#include <filesystem>

namespace vellum {

// The player as the link dispatcher sees it: pages and e-books open in the player; a close link for the
// main window closes the player.
class TFdemo::LinkHostImpl : public DialogLinkHost {
 public:
  explicit LinkHostImpl(TFdemo& d) : d_(d) {}
  TKDXset& LinkDocument() override { return *d_.doc_; }
  TKDXCustomFrameSet* LinkViewer() override { return d_.preview_; }
  QWidget* LinkWindow() override { return &d_; }
  // Ends the dialog with result 1, the same way BStopClick does, so a modal run started by
  // ShowQuickPresentation returns.
  void CloseForLink() override { d_.done(1); }
  // True means the e-book was already the one loaded. After a load the answer is false even when
  // the load succeeded, and the player then stands at the cover.
  bool EnsureDocumentOpen(const std::string& file) override {
    if (file == d_.doc_->KDXFileName()) return true;
    d_.LoadDocument(file);
    return false;
  }
  void OpenLinkedDocument(const std::string& link) override {
    std::string file;
    bool same = false;
    // Here -1 stands for no page and -2 for the cover. A link to another e-book that leaves page
    // at -1 still ends at the cover, because LoadDocument shows it.
    int32_t page = -1;
    if (!d_.doc_->ParseDocumentLink(link, file, same, page)) return;
    if (!same && !file.empty() && file != d_.doc_->KDXFileName() && !d_.LoadDocument(file)) return;
    if (page == -2) d_.preview_->ShowCoverPage();
    else if (TKDXoggetto* p = page >= 0 ? d_.doc_->GetObject(testoHtml, page) : nullptr; p && !p->IsDeleted())
      d_.preview_->SetMainPageNumber(page);
  }

 private:
  TFdemo& d_;
};

namespace {
QPointer<TFdemo>& PlayingNow() {
  // A QPointer turns null by itself when the player is destroyed, so Playing() cannot return a
  // dangling pointer.
  static QPointer<TFdemo> playing;
  return playing;
}
}  // namespace

TFdemo* TFdemo::Playing() { return PlayingNow().data(); }

void TFdemo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  PlayingNow() = this;
}

void TFdemo::hideEvent(QHideEvent* e) {
  // Another player may have been shown since and taken the place; the comparison keeps this one
  // from clearing that entry.
  if (PlayingNow() == this) PlayingNow() = nullptr;
  QDialog::hideEvent(e);
}

bool TFdemo::FindTarget(const std::string& name) const {
  if (name.empty()) return false;
  return name == kWindowName || preview_->FrameNamed(name) != nullptr;
}

bool TFdemo::ShowLink(TKDXoggetto* target, int32_t anchor, uint8_t appearAs, const std::string& name) {
  // The owner is needed because its file name tells which e-book to load.
  if (!target || target->Kind() != testoHtml || !target->Owner()) return false;
  if (!LoadDocument(target->Owner()->KDXFileName())) return false;
  // The target belongs to its owner's set, while the preview shows doc_, so the page is looked up
  // again by index in the player's own copy. This must follow the load; a page absent from the
  // file or deleted there gives false.
  TKDXoggetto* own = doc_->GetObject(testoHtml, target->Index());
  if (!own || own->IsDeleted()) return false;
  // For kWindowName the frame lookup is skipped and the link goes to the main page.
  if (name != kWindowName && preview_->ShowInNamedFrame(name, own, anchor, appearAs)) {
    raise();
    return true;
  }
  // A page already on show is not shown again: it moves to the anchor, or stays where it is when
  // the anchor is negative.
  if (preview_->MainPageNumber() != own->Index()) preview_->ShowPageAt(own->Index(), anchor);
  else if (anchor >= 0) preview_->GoToAnchor(anchor);
  if (isVisible()) raise();
  else show();
  return true;
}

TFdemo::TFdemo(QWidget* parent) : QDialog(parent), doc_(std::make_unique<TKDXset>()) {
  setObjectName("TFdemo");
  setWindowTitle("Demo");
  doc_->ViewOnly = true;  // played, never written: no document lock taken, none minded
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  toolBar_ = new QToolBar(this);
  toolBar_->addAction("Play", this, &TFdemo::BplayClick);
  pause_ = toolBar_->addAction("Pause");
  pause_->setCheckable(true);
  connect(pause_, &QAction::toggled, this, &TFdemo::BpauseClick);
  toolBar_->addAction("Stop", this, &TFdemo::BStopClick);
  toolBar_->addAction("Back", this, &TFdemo::BbackClick);
  toolBar_->addAction("Restart", this, &TFdemo::BinizioClick);
  toolBar_->addSeparator();
  toolBar_->addWidget(new QLabel("Speed ", toolBar_));
  speed_ = new QSlider(Qt::Horizontal, toolBar_);
  speed_->setRange(kSpeedMin, kSpeedMax);
  speed_->setSingleStep(kSpeedMin);
  speed_->setPageStep(kSpeedMin);
  speed_->setTickInterval(kSpeedMin);
  speed_->setTickPosition(QSlider::TicksBelow);
  // Set before valueChanged is connected, since TrackBar1Change uses preview_, which is still null
  // here. DelayUnit is therefore given its starting value by hand below.
  speed_->setValue(kSpeedStart);
  speed_->setMaximumWidth(160);
  connect(speed_, &QSlider::valueChanged, this, &TFdemo::TrackBar1Change);
  toolBar_->addWidget(speed_);
  toolBar_->addSeparator();
  toolBar_->addAction("&Info...", this, [this] {
    TFabout about(true, this);
    ExecModal(about);
  });
  layout->addWidget(toolBar_);
  preview_ = new TKDXframeSet(this);
  preview_->setObjectName("Preview");
  preview_->SetSaveOnExit(false);
  preview_->SetShowNested(true);
  preview_->SetReadOnly(true);
  preview_->SetAutoJump(false);
  preview_->ActivePreview = true;
  // Position 3000 gives 4250 - 3000 = 1250, so a page with a delay of 4 seconds stays for 5.
  preview_->DelayUnit = DelayUnitFor(kSpeedStart);
  preview_->SetLinkedKDXset(doc_.get());
  // A page shown while paused waits too.
  preview_->OnPageChanged = [this](QObject*) {
    if (pause_->isChecked()) preview_->NextLinkTimer().stop();
    // Every page left is remembered for Back, timed changes included, and so is every move of the
    // page shown to an anchor of its own.
    back_.Shown(*preview_);
  };
  preview_->OnPlaceShown = [this](QObject*) { back_.Shown(*preview_); };
  preview_->OnDoLink = [this](QObject* sender, QObject* source, TKDXoggetto* link) {
    LinkHostImpl host(*this);
    DispatchLink(host, sender, source, link);
  };
  layout->addWidget(preview_, 1);
  resize(800, 600);
}

TFdemo::~TFdemo() {
  if (PlayingNow() == this) PlayingNow() = nullptr;
  // The preview is a child widget and is destroyed after this body and after the members, so its
  // handlers, which capture this, are dropped first. Then it is unlinked from doc_, before the
  // document is closed.
  preview_->OnDoLink = nullptr;
  preview_->OnPageChanged = nullptr;
  preview_->OnPlaceShown = nullptr;
  preview_->SetLinkedKDXset(nullptr);
  CloseForGood(doc_);
}

bool TFdemo::LoadDocument(const std::string& file) {
  // The e-book already loaded is not read again: the page shown and the Back list stay as they
  // are.
  if (file == doc_->KDXFileName()) return true;
  if (!doc_->LoadFromFile(file)) return false;
  preview_->SetLinkedKDXset(doc_.get());
  // Emptied before the cover is shown, so that Back cannot lead to places of the former e-book
  // while whatever the cover records is kept.
  back_.Clear();
  preview_->ShowCoverPage();
  return true;
}

void TFdemo::BplayClick() {
  // The page is shown anew, which starts its timed change again.
  if (pause_->isChecked()) {
    // Without the blocker, unchecking would emit toggled, and BpauseClick(false) would call this
    // method a second time. When the call comes from BpauseClick the button is already unchecked
    // and this block is skipped.
    const QSignalBlocker quiet(pause_);
    pause_->setChecked(false);
  }
  // Read before ClosePage, as the number is needed to show the same page again; a negative one
  // means there is no page to restart.
  const int page = preview_->MainPageNumber();
  if (page >= 0) {
    preview_->ClosePage();
    preview_->SetMainPageNumber(page);
  }
  preview_->setEnabled(true);
}

void TFdemo::BpauseClick(bool down) {
  // The pause is the player's own: its preview's timed change stops, other frame sets go on.
  if (down) preview_->NextLinkTimer().stop();
  else BplayClick();
  preview_->setEnabled(true);
}

void TFdemo::BinizioClick() {
  // The pause is lifted before the cover is shown, otherwise OnPageChanged would find the button
  // checked and stop the cover's timer. Signals are blocked so that BplayClick does not first show
  // the current page anew.
  if (pause_->isChecked()) {
    const QSignalBlocker quiet(pause_);
    pause_->setChecked(false);
  }
  preview_->ShowCoverPage();
  preview_->setEnabled(true);
}

void TFdemo::BbackClick() {
  // The pause is left as it is: if the button is down, OnPageChanged stops the timer of the page
  // gone back to.
  back_.Back(*preview_);
  preview_->setEnabled(true);
}

void TFdemo::TrackBar1Change(int position) {
  // Further right is faster: position 250 gives 4000 ms per second of delay, position 4000 gives
  // 250.
  preview_->DelayUnit = DelayUnitFor(position);
  preview_->setEnabled(true);
}

std::string QuickPresentationFile(const std::string& programFolder) { return programFolder + "/es_kdx/demoQRN.kdx"; }

void ShowQuickPresentation(const std::string& programFolder, QWidget* parent) {
  // Counted as shown from the moment it starts: a session that ends while it plays does not play it again.
  WriteOption("demoShown", "1");
  const std::string file = QuickPresentationFile(programFolder);
  if (!std::filesystem::is_regular_file(file)) {
    Prompts().Message({PromptKind::Warning, "", "File not found: " + file, PromptButtons::Ok});
  } else {
    TFdemo demo(parent);
    // The e-book is loaded before the dialog runs, so a failed load ends here without a window
    // appearing. ExecModal returns when the player is closed, and demo is then destroyed at the
    // end of the block.
    if (demo.LoadDocument(file)) ExecModal(demo);
  }
}

}  // namespace vellum
