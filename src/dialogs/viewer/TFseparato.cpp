// The separate viewer window and the lookup of the application's separate windows by name.
#include "dialogs/viewer/TFseparato.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "authoring/LinkDispatcher.h"
#include "authoring/TFabout.h"
#include "dialogs/viewer/TFdemo.h"
#include "platform/ModalDialogs.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

// The window as the link dispatcher sees it: pages and e-books open here; a close link for the main
// window closes this one.
class TFseparato::LinkHostImpl : public LinkHost {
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
  setAttribute(Qt::WA_DeleteOnClose);  // the deletion is posted: a window never goes inside its own handler
  setObjectName("TFseparato");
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
  layout->addWidget(toolBar_);
  viewer_ = new TKDXframeSet(this);
  viewer_->setObjectName("Viewer");
  viewer_->SetSaveOnExit(false);
  viewer_->SetShowNested(true);
  viewer_->SetReadOnly(true);
  viewer_->SetLinkedKDXset(doc_.get());
  viewer_->SetAutoJump(false);
  viewer_->OnPageChanged = [this](QObject*) {
    if (!navigating_ && !closing_) Record(viewer_->MainPageNumber());
    UpdateActions();
  };
  viewer_->OnDoLink = [this](QObject* sender, QObject* source, TKDXoggetto* link) { ViewerDoLink(sender, source, link); };
  layout->addWidget(viewer_, 1);
  resize(640, 480);
  UpdateActions();
}

TFseparato::~TFseparato() {
  std::erase(Windows(), this);
  viewer_->OnPageChanged = nullptr;
  viewer_->OnDoLink = nullptr;
  viewer_->SetLinkedKDXset(nullptr);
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
  ApplyWindowDescription(d);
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
  toolBar_->setVisible(d.toolBar || d.width == none);
  menuBar_->setVisible(d.menuBar || d.width == none);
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
    TKDXCustomFrameSet* main = MainViewer();
    if (main && main->OnDoLink) main->OnDoLink(main, main, link);
    close();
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
    viewer_->SetLinkedKDXset(doc_.get());
    history_.clear();
    historyAt_ = -1;
    return true;
  }
  close();
  return false;
}

bool TFseparato::ShowLink(TKDXoggetto* target, int32_t anchor, uint8_t appearAs, WindowKind kind,
                          const std::string& frameName) {
  if (!target || target->Kind() != testoHtml) return false;
  kind_ = kind;
  if (kind == PopupWindow) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    toolBar_->hide();
    menuBar_->hide();
  }
  if (!LoadDocumentOf(target)) return false;
  TKDXoggetto* own = doc_->GetObject(testoHtml, target->Index());
  if (!own || own->IsDeleted()) return false;
  if (!frameName.empty() && viewer_->ShowInNamedFrame(frameName, own, anchor, appearAs)) {
    show();
    return true;
  }
  ShowPage(target->Index(), anchor, true);
  setWindowTitle(QString::fromLatin1(own->GetName().c_str()));
  show();
  raise();
  activateWindow();
  return true;
}

void TFseparato::ShowPage(int page, int32_t anchor, bool record) {
  navigating_ = true;
  if (viewer_->MainPageNumber() != page) viewer_->SetMainPageNumber(page);
  navigating_ = false;
  if (record) Record(page);
  if (anchor >= 0) viewer_->GoToAnchor(anchor);
  UpdateActions();
}

void TFseparato::Record(int page) {
  if (page < 0) return;
  const std::string entry = "zettar://" + doc_->KDXFileName() + "|" + std::to_string(page);
  if (historyAt_ >= 0 && history_[historyAt_] == entry) return;
  // A new page drops the pages ahead of the current one.
  while (static_cast<int>(history_.size()) > historyAt_ + 1) history_.pop_back();
  history_.push_back(entry);
  while (history_.size() > kHistoryLimit) history_.pop_front();
  historyAt_ = static_cast<int>(history_.size()) - 1;
}

void TFseparato::GoBack() {
  if (historyAt_ <= 0) return;
  --historyAt_;
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (doc_->ParseDocumentLink(history_[historyAt_], file, same, page) && page >= 0) ShowPage(page, -1, false);
}

void TFseparato::GoForward() {
  if (historyAt_ + 1 >= static_cast<int>(history_.size())) return;
  ++historyAt_;
  std::string file;
  bool same = false;
  int32_t page = -1;
  if (doc_->ParseDocumentLink(history_[historyAt_], file, same, page) && page >= 0) ShowPage(page, -1, false);
}

void TFseparato::UpdateActions() {
  back_->setEnabled(historyAt_ > 0);
  forward_->setEnabled(historyAt_ + 1 < static_cast<int>(history_.size()));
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

void TFseparato::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) wasActive_ = true;
  // The pop-up lives while it has the focus.
  else if (kind_ == PopupWindow && wasActive_ && !closing_) close();
}

void TFseparato::closeEvent(QCloseEvent* e) {
  closing_ = true;
  QWidget::closeEvent(e);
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
                          uint8_t appearAs) {
  if (viewer && !name.empty() && viewer->ShowInNamedFrame(name, target, anchor, appearAs)) return;
  for (TFseparato* w : TFseparato::All()) {
    if (!w->FindTarget(name)) continue;
    w->ShowLink(target, anchor, appearAs, TFseparato::FoundWindow, w->WindowName() == name ? std::string() : name);
    return;
  }
  // The presentation player answers for "DemoWindow" and its own frames.
  if (TFdemo* demo = TFdemo::Playing(); demo && demo->FindTarget(name)) {
    demo->ShowLink(target, anchor, appearAs, name);
    return;
  }
  auto* w = new TFseparato();
  w->ApplyWindowDescription(nullptr, name);
  if (w->ShowLink(target, anchor, appearAs, TFseparato::NamedWindow)) w->ApplyWindowDescription(nullptr, name);
}

}  // namespace vellum
