// The separate viewer window and the lookup of the application's separate windows by name.
#include "dialogs/viewer/TFseparato.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "authoring/LinkDispatcher.h"
#include "dialogs/viewer/DialogLinkHost.h"
#include "authoring/TFabout.h"
#include "common/BrowseHistory.h"
#include "dialogs/viewer/TFdemo.h"
#include "platform/ModalDialogs.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/WindowLifetime.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

// The window as the link dispatcher sees it: pages and e-books open here; a close link for the main
// window closes this one.
class TFseparato::LinkHostImpl : public DialogLinkHost {
 public:
  explicit LinkHostImpl(TFseparato& w) : w_(w) {}
  TKDXset& LinkDocument() override { return *w_.doc_; }
  TKDXCustomFrameSet* LinkViewer() override { return w_.viewer_; }
  QWidget* LinkWindow() override { return &w_; }
  TKDXCustomFrameSet* MainViewer() override { return w_.MainViewer() ? w_.MainViewer() : w_.viewer_; }
  void CloseForLink() override { w_.close(); }
  bool EnsureDocumentOpen(const std::string& file) override {
    if (file == w_.doc_->KDXFileName()) return true;
    w_.LoadFile(file);
    return false;
  }
  void OpenLinkedDocument(const std::string& link) override {
    std::string file;
    bool same = false;
    int32_t page = -1;
    if (!w_.doc_->ParseDocumentLink(link, file, same, page)) return;
    if (!same && !file.empty() && file != w_.doc_->KDXFileName() && !w_.LoadFile(file)) return;
    if (page == -2) w_.viewer_->ShowCoverPage();
    else if (TKDXoggetto* p = page >= 0 ? w_.doc_->GetObject(testoHtml, page) : nullptr; p && !p->IsDeleted())
      w_.ShowPage(page, -1, true);
  }

 private:
  TFseparato& w_;
};

namespace {
// The windows in the order they were made (the application's list has no order).
std::vector<TFseparato*>& Windows() {
  static std::vector<TFseparato*> list;
  return list;
}
}  // namespace

TFseparato::TFseparato() : QWidget(nullptr, Qt::Window), doc_(std::make_unique<TKDXset>()) {
  Windows().push_back(this);
  // The window frees itself once closed, but never inside a box or dialog opened after it (a pop-up that
  // loses the focus to a box must outlive the box).
  createdAtLevel_ = CurrentLoopLevel();
  setObjectName("TFseparato");
  doc_->ViewOnly = true;  // the window only shows its e-book
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBar_ = new QToolBar(this);
  menu_ = new QMenu(this);
  back_ = new QAction("&Previous", this);
  forward_ = new QAction("&Next", this);
  auto* cover = new QAction("&Cover", this);
  auto* contents = new QAction("&Contents", this);
  auto* close = new QAction("&Exit", this);
  connect(cover, &QAction::triggered, this, [this] { viewer_->ShowCoverPage(); });
  connect(contents, &QAction::triggered, this, [this] { viewer_->ShowSummaryPage(); });
  connect(back_, &QAction::triggered, this, &TFseparato::GoBack);
  connect(forward_, &QAction::triggered, this, &TFseparato::GoForward);
  connect(close, &QAction::triggered, this, &QWidget::close);
  for (QAction* a : {back_, forward_, cover, contents}) {
    toolBar_->addAction(a);
    menu_->addAction(a);
  }
  // Alt+Left and Alt+Right go back and forward also in a window whose description hides its tool bar and
  // menu bar: the window itself holds the actions.
  back_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  forward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  for (QAction* a : {back_, forward_}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  menu_->addSeparator();
  menu_->addAction(close);
  menuBar_ = new QMenuBar(this);
  QMenu* file = menuBar_->addMenu("&File");
  // The printer and margins set-up are the main window's (its printer profile).
  file->addAction("Printer se&tup...", this, [] {
    if (const auto f = MainCommands().printerSetup) f();
  })->setObjectName("Impostastampante1");
  file->addAction("Printer &margins setup...", this, [] {
    if (const auto f = MainCommands().marginsSetup) f();
  })->setObjectName("Impostamargini1");
  file->addSeparator();
  file->addAction(close);
  QMenu* hypertext = menuBar_->addMenu("Hyper&text");
  for (QAction* a : {cover, contents, back_, forward_}) hypertext->addAction(a);
  menuBar_->addAction("Search by keyword...", this, [] {
    if (const auto f = MainCommands().keywordSearch) f();
  })->setObjectName("CercaKeyItem");
  menuBar_->addAction("&Info...", this, [this] {
    TFabout about(true, this);
    ExecModal(about);
  })->setObjectName("HelpAboutItem");
  layout->setMenuBar(menuBar_);
  toolBar_->setObjectName("ToolbarFile");
  toolBar_->setWindowTitle("Main");
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The address box: the places this window showed; choosing one (or Enter on it) shows it again.
  historyBar_ = new QToolBar("Browsed pages", this);
  historyBar_->setObjectName("ToolbarHistory");
  historyCombo_ = new QComboBox(historyBar_);
  historyCombo_->setObjectName("HistoryCombo");
  historyCombo_->setToolTip("URL");
  historyCombo_->setMinimumWidth(240);
  historyCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  historyCombo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  historyBar_->addWidget(historyCombo_);
  connect(historyCombo_, &QComboBox::activated, this, [this](int i) {
    if (!navigating_) GoToHistory(i);
  });
  auto* bars = new QHBoxLayout;
  bars->setContentsMargins(0, 0, 0, 0);
  bars->setSpacing(0);
  bars->addWidget(toolBar_);
  bars->addWidget(historyBar_, 1);
  layout->addLayout(bars);
  viewer_ = new TKDXframeSet(this);
  viewer_->setObjectName("Viewer");
  viewer_->SetSaveOnExit(false);
  viewer_->SetShowNested(true);
  viewer_->SetReadOnly(true);
  viewer_->SetLinkedKDXset(doc_.get());
  viewer_->SetAutoJump(false);
  viewer_->OnPageChanged = [this](QObject*) {
    if (closing_) return;
    if (!navigating_) Record(viewer_->MainPageNumber());
    CaptionFromPage();
    UpdateActions();
  };
  // The page shown taken to an anchor of its own, or back to its top, is a step of the history too.
  viewer_->OnPlaceShown = [this](QObject*) {
    if (closing_ || navigating_) return;
    Record(viewer_->MainPageNumber());
    UpdateActions();
  };
  viewer_->OnDoLink = [this](QObject* sender, QObject* source, TKDXoggetto* link) { ViewerDoLink(sender, source, link); };
  layout->addWidget(viewer_, 1);
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar");
  statusBar_->setSizeGripEnabled(false);
  // The page shown; a link's hint takes the bar's place while the mouse is over the link.
  placeLabel_ = new QLabel(statusBar_);
  statusBar_->addWidget(placeLabel_, 1);
  layout->addWidget(statusBar_);
  resize(640, 480);
  UpdateActions();
}

TFseparato::~TFseparato() {
  qApp->removeEventFilter(this);
  std::erase(Windows(), this);
  viewer_->OnPageChanged = nullptr;
  viewer_->OnPlaceShown = nullptr;
  viewer_->OnDoLink = nullptr;
  viewer_->SetLinkedKDXset(nullptr);
  CloseForGood(doc_);
}

std::vector<TFseparato*> TFseparato::All() {
  std::vector<TFseparato*> list;
  for (TFseparato* w : Windows())
    if (!w->closing_) list.push_back(w);
  return list;
}

bool TFseparato::ApplyWindowDescription(TStream* stream, const std::string& name) {
  name_ = name;
  WindowDescription d;
  bool read = true;
  if (stream) {
    stream->SetPosition(0);
    read = d.ReadFrom(*stream);
  }
  if (stream && read) {
    ApplyWindowDescription(d);
  } else {
    // No description: every bar and the menu, at the main window's size.
    description_ = WindowDescription{};
    description_.resizable = true;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (QWidget* bar : {static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(historyBar_), static_cast<QWidget*>(statusBar_),
                         static_cast<QWidget*>(menuBar_)})
      bar->setVisible(kind_ != PopupWindow);
    if (QWidget* main = MainViewer() ? MainViewer()->window() : nullptr) resize(main->size());
  }
  return read;
}

void TFseparato::ApplyWindowDescription(const WindowDescription& d) {
  description_ = d;
  constexpr int16_t none = WindowDescription::NotGiven;
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (d.width != none && d.width > 0 && d.height > 0) resize(d.width, d.height);
  if (d.left != none) move(d.left, d.top);
  else if (d.screenX != none) move(d.screenX, d.screenY);
  // Without "resizable" the window keeps the size it was given.
  if (d.width != none && !d.resizable) setFixedSize(size());
  toolBar_->setVisible(d.toolBar);
  historyBar_->setVisible(d.locationBar);
  statusBar_->setVisible(d.statusBar);
  menuBar_->setVisible(d.menuBar);
  setWindowState(d.fullScreen ? (windowState() | Qt::WindowMaximized) : (windowState() & ~Qt::WindowMaximized));
}

bool TFseparato::FindTarget(const std::string& name) const {
  if (name.empty()) return false;
  return name == name_ || viewer_->FrameNamed(name) != nullptr;
}

void TFseparato::SetMainViewer(TKDXCustomFrameSet* viewer) { mainViewer_ = viewer; }

TKDXCustomFrameSet* TFseparato::MainViewer() const { return dynamic_cast<TKDXCustomFrameSet*>(mainViewer_.data()); }

void TFseparato::ViewerDoLink(QObject* sender, QObject* source, TKDXoggetto* link) {
  if (closing_) return;
  if (kind_ == PopupWindow) {
    // A pop-up hands its links to the main window and goes.
    // Whatever the link asks belongs to the main window, not to the pop-up that goes.
    QPointer<TFseparato> self(this);
    TKDXCustomFrameSet* main = MainViewer();
    if (main && main->OnDoLink) {
      PromptOwner owner(main->window());
      main->OnDoLink(main, main, link);
    }
    if (self) close();
    return;
  }
  LinkHostImpl host(*this);
  DispatchLink(host, sender, source, link);
}

bool TFseparato::LoadDocumentOf(TKDXoggetto* target) {
  TKDXset* from = target ? target->Owner() : nullptr;
  return LoadFile(from ? from->KDXFileName() : std::string());
}

bool TFseparato::LoadFile(const std::string& file) {
  if (!doc_->KDXFileName().empty() && doc_->KDXFileName() == file) return true;
  bool loaded = false;
  if (file.empty()) {
    PromptBox box;
    box.kind = PromptKind::Information;
    box.text = "Save the e-book first: a separate window shows saved e-books only.";
    Prompts().Message(box);
  } else {
    loaded = doc_->LoadFromFile(file);  // a file that cannot be read is reported by the load
  }
  if (loaded) {
    viewer_->SetLinkedKDXset(doc_.get());  // the history goes on: its entries name their e-book
    return true;
  }
  close();
  return false;
}

bool TFseparato::ShowLink(TKDXoggetto* target, int32_t anchor, uint8_t appearAs, WindowKind kind,
                          const std::string& frameName) {
  if (!target) return false;
  if (target->Kind() == internetLink) return ShowDocumentLink(*target, kind);
  if (target->Kind() != testoHtml) return false;
  TakeKind(kind);
  if (!LoadDocumentOf(target)) return false;
  TKDXoggetto* own = doc_->GetObject(testoHtml, target->Index());
  if (!own || own->IsDeleted()) {
    // A page made since the e-book was saved: the window shows saved e-books only.
    PromptBox box;
    box.kind = PromptKind::Information;
    box.text = "The page \"" + target->GetName() + "\" is not in the saved e-book yet: save the e-book to show it in a separate window.";
    Prompts().Message(box);
    if (!isVisible()) close();
    return false;
  }
  if (!frameName.empty() && viewer_->ShowInNamedFrame(frameName, own, anchor, appearAs)) {
    show();
    return true;
  }
  ShowPage(target->Index(), anchor, true);
  Present();
  return true;
}

bool TFseparato::ShowDocumentLink(TKDXoggetto& link, WindowKind kind) {
  TKDXset* from = link.Owner();
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (!from || !from->ParseDocumentLink(link.GetName(), file, same, page)) {
    if (!isVisible()) close();
    return false;
  }
  if (same) file = from->KDXFileName();
  TakeKind(kind);
  if (!LoadFile(file)) return false;
  TKDXoggetto* p = page >= 0 ? doc_->GetObject(testoHtml, page) : nullptr;
  if (p && !p->IsDeleted()) {
    ShowPage(page, -1, true);
  } else {
    navigating_ = true;
    viewer_->ShowCoverPage();
    navigating_ = false;
    Record(viewer_->MainPageNumber());
    UpdateActions();
  }
  Present();
  return true;
}

void TFseparato::TakeKind(WindowKind kind) {
  if (kind == FoundWindow) return;
  kind_ = kind;
  if (kind == PopupWindow) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    for (QWidget* bar : {static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(historyBar_), static_cast<QWidget*>(statusBar_),
                         static_cast<QWidget*>(menuBar_)})
      bar->hide();
  } else if (kind == NewWindow) {
    if (QWidget* main = MainViewer() ? MainViewer()->window() : nullptr) resize(main->size());
  }
}

void TFseparato::Present() {
  CaptionFromPage();
  show();
  raise();
  activateWindow();
}

// The window reads its e-book from the file: what it shows is the e-book as last saved, which the
// caption and the status bar say (changes not saved yet are not in it).
QString TFseparato::SavedFileNote() const {
  const std::string file = doc_->KDXFileName();
  if (file.empty()) return {};
  return QString::fromLocal8Bit(file.substr(file.find_last_of("/\\") + 1).c_str()) + " as saved";
}

void TFseparato::CaptionFromPage() {
  const TKDXoggetto* shown = doc_->GetObject(testoHtml, viewer_->MainPageNumber());
  QString caption = shown ? QString::fromLatin1(shown->GetName().c_str()) : QString();
  if (!name_.empty() && name_ != kNewName && name_ != kPopName)
    caption += "; Window: \"" + QString::fromLatin1(name_.c_str()) + "\"";
  if (const QString note = SavedFileNote(); !note.isEmpty()) caption += " - " + note;
  setWindowTitle(caption);
}

void TFseparato::ShowPage(int page, int32_t anchor, bool record) {
  navigating_ = true;
  // A history entry of the page shown at no anchor shows it from its top again; a link to it leaves it
  // where it is.
  if (record) viewer_->ShowPageAt(page, anchor);
  else viewer_->ShowPlace(page, anchor);
  navigating_ = false;
  if (record) Record(page);
  UpdateActions();
}

void TFseparato::Record(int page) {
  if (page < 0) return;
  // The entry keeps the anchor the page is shown at.
  const int32_t anchor = page == viewer_->MainPageNumber() ? viewer_->ShownAnchor() : -1;
  const std::string entry = HistoryLink(doc_->KDXFileName(), page, anchor);
  if (historyAt_ >= 0 && history_[historyAt_] == entry) return;
  // A new page drops the pages ahead of the current one.
  while (static_cast<int>(history_.size()) > historyAt_ + 1) history_.pop_back();
  history_.push_back(entry);
  while (history_.size() > kHistoryLimit) history_.pop_front();
  historyAt_ = static_cast<int>(history_.size()) - 1;
}

void TFseparato::GoBack() { GoToHistory(historyAt_ - 1); }

void TFseparato::GoForward() { GoToHistory(historyAt_ + 1); }

void TFseparato::GoToHistory(int index) {
  if (closing_ || index < 0 || index >= static_cast<int>(history_.size())) return;
  const HistoryPlace place = SplitHistoryLink(history_[index]);
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (!doc_->ParseDocumentLink(place.link, file, same, page) || page < 0) return;
  if (!same && file != doc_->KDXFileName() && !LoadFile(file)) return;
  historyAt_ = index;
  ShowPage(page, place.anchor, false);
}

void TFseparato::UpdateActions() {
  back_->setEnabled(historyAt_ > 0);
  forward_->setEnabled(historyAt_ + 1 < static_cast<int>(history_.size()));
  navigating_ = true;
  historyCombo_->clear();
  for (const std::string& entry : history_) historyCombo_->addItem(QString::fromLocal8Bit(entry.c_str()));
  historyCombo_->setCurrentIndex(historyAt_);
  navigating_ = false;
  const TKDXoggetto* shown = doc_->GetObject(testoHtml, viewer_->MainPageNumber());
  placeLabel_->setText(shown ? QString::fromLatin1(shown->GetName().c_str()) + "  -  " + SavedFileNote() : QString());
}

void TFseparato::PlaceNear(QWidget* control) {
  QPoint at = QCursor::pos();
  if (control && !control->rect().contains(control->mapFromGlobal(at)))
    at = control->mapToGlobal(control->rect().center());
  at += QPoint(8, 8);
  if (QScreen* screen = QGuiApplication::screenAt(at)) {
    const QRect room = screen->availableGeometry();
    at.setX(std::max(room.left(), std::min(at.x(), room.right() - width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - height())));
  }
  move(at);
}

bool TFseparato::eventFilter(QObject* watched, QEvent* e) {
  // A click in a pop-up's page closes it, once a link the click may have activated has been handed on
  // (that link is posted while the click ends; the close is queued behind it).
  if (kind_ == PopupWindow && e->type() == QEvent::MouseButtonRelease && !closing_)
    if (auto* w = qobject_cast<QWidget*>(watched); w && viewer_->isAncestorOf(w))
      QTimer::singleShot(0, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
          if (!closing_) close();
        }, Qt::QueuedConnection);
      });
  // While this window is active, the hints of its page's links and objects go to its status bar.
  if (e->type() == QEvent::ToolTipChange && !closing_)
    if (auto* w = qobject_cast<QWidget*>(watched); w && viewer_->isAncestorOf(w)) {
      if (w->toolTip().isEmpty()) statusBar_->clearMessage();
      else statusBar_->showMessage(w->toolTip());
    }
  return QWidget::eventFilter(watched, e);
}

void TFseparato::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) qApp->installEventFilter(this);
  else qApp->removeEventFilter(this);
  if (isActiveWindow()) wasActive_ = true;
  // The pop-up lives while it has the focus.
  else if (kind_ == PopupWindow && wasActive_ && !closing_) close();
}

void TFseparato::closeEvent(QCloseEvent* e) {
  const bool first = !closing_;
  closing_ = true;
  QWidget::closeEvent(e);
  if (first) DeleteOutsideNestedLoops(this, createdAtLevel_);
}

void TFseparato::contextMenuEvent(QContextMenuEvent* e) { menu_->popup(e->globalPos()); }

TFseparato* SeparateWindowFor(const std::string& name) {
  if (name != TFseparato::kNewName && name != TFseparato::kPopName)
    for (TFseparato* w : TFseparato::All())
      if (w->WindowName() == name) return w;
  auto* w = new TFseparato();
  w->ApplyWindowDescription(nullptr, name);
  return w;
}

bool CloseSeparateWindow(const std::string& name) {
  for (TFseparato* w : TFseparato::All())
    if (w->WindowName() == name) return w->close();
  return false;
}

void ShowInSeparateWindow(TKDXCustomFrameSet* viewer, const std::string& name, TKDXoggetto* target, int32_t anchor,
                          uint8_t appearAs, TKDXCustomFrameSet* mainViewer) {
  const bool page = target && target->Kind() == testoHtml;
  if (page && viewer && !name.empty() && viewer->ShowInNamedFrame(name, target, anchor, appearAs)) return;
  for (TFseparato* w : TFseparato::All()) {
    if (!w->FindTarget(name)) continue;
    w->ShowLink(target, anchor, appearAs, TFseparato::FoundWindow, w->WindowName() == name ? std::string() : name);
    return;
  }
  // The presentation player answers for "DemoWindow" and its own frames.
  if (TFdemo* demo = TFdemo::Playing(); page && demo && demo->FindTarget(name)) {
    demo->ShowLink(target, anchor, appearAs, name);
    return;
  }
  auto* w = new TFseparato();
  w->SetMainViewer(mainViewer);
  w->ApplyWindowDescription(nullptr, name);
  if (w->ShowLink(target, anchor, appearAs, TFseparato::NamedWindow)) w->ApplyWindowDescription(nullptr, name);
}

}  // namespace vellum
