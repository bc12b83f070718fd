// The main window's life: first show (command line, last document, recent files, object library),
// activation, timers, dropped files, closing in order and what is written at the end.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMimeData>
#include <QPointer>
#include <QStatusTipEvent>
#include <QStatusBar>
#include <QUrl>
#include <filesystem>

#include "authoring/ObjectLibraryFile.h"
#include "authoring/TMainForm.h"
#include "authoring/HelpWindow.h"
#include "authoring/LinkWindows.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/HelpCommands.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "common/system/AfterFirstPaint.h"
#include "common/system/ProgramFlags.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/Folders.h"
#include "platform/KdxMessages.h"
#include "platform/SettingsFile.h"
#include "platform/UserPrompts.h"
#include "views/forms/FormRequests.h"
#include "views/print/PageSetup.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

bool IsFile(const std::string& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

const char* kToolbarKey = "\\SOFTWARE\\BR\\Vellumark_E\\toolbar";

}  // namespace

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TMainForm::SetStartWindows(QWidget* tip, QWidget* splash) {
  tipWindow_ = tip;
  if (tip) {
    // The tips stay above this window but below the dialogs it opens (a box asked for at the first start
    // is not covered).
    const bool visible = tip->isVisible();
    const QPoint at = tip->pos();
    tip->setParent(this, (tip->windowFlags() & ~Qt::WindowStaysOnTopHint) | Qt::Dialog);
    tip->move(at);
    if (visible) tip->show();
  }
  splashWindow_ = splash;
  if (!splash) return;
  splashTimer_.disconnect(this);
  connect(&splashTimer_, &QTimer::timeout, this, [this] { delete splashWindow_.data(); });
  splashTimer_.start();
}

void TMainForm::FormShow() {
  ReadyGuard ready(state_);
  // Opening the first e-book changes the command state many times over: it is shown once, at the end.
  struct Hold {
    TMainForm& w;
    explicit Hold(TMainForm& form) : w(form) { ++w.commandStateHolds_; }
    ~Hold() {
      if (--w.commandStateHolds_ == 0 && w.commandStatePending_) w.RefreshCommandState();
    }
  } hold(*this);
  state_.nextAction = request_.nextAction;
  // The tip window goes when a switch asked for printing or publishing, or when it hides by itself.
  if (tipWindow_) {
    const bool pending = request_.nextAction == naPrint || request_.nextAction == naPublishServer ||
                         request_.nextAction == naPublishFtp;
    if (pending || (!request_.helpViewerMode && ReadOption("AutoHideTip") == "1")) delete tipWindow_.data();
    else tipWindow_->setWindowTitle("Tips");
  }
  if (request_.helpViewerMode) {
    state_.helpViewerMode = true;
    document_->ViewOnly = true;
    // Another "Help..." brings this window forward instead of starting a second viewer.
    auto* server = new HelpViewerServer(this);
    connect(server, &HelpViewerServer::RaiseRequested, this, [this] { BringForward(*this); });
    server->Listen();
    Toolbar(ToolbarId::History)->hide();
    if (isMaximized()) {
      showNormal();
      move(pos() + QPoint(20, 20));
    }
  }
  CommandContext c = Context();
  RunCommand([&] {
    if (!request_.document.empty() && IsFile(request_.document)) OpenByType(c, request_.document, false, true);
    else OpenLastFile();
  });
  timerNextAction_.start();
  // The quick presentation plays modally once the window is on the screen, not inside its show.
  if (!state_.helpViewerMode && request_.quickPresentation) {
    QTimer::singleShot(0, this, [this] {
      CommandContext c = Context();
      Mostrademo1Click(c);
      std::function<void()> then = std::move(afterPresentation_);
      afterPresentation_ = nullptr;
      if (then) then();
    });
  }
  if (!state_.helpViewerMode) {
    state_.recentEnabled = true;
    recent_.Load();
    RecentFilesChanged();
    // The library of objects is not on the first screen: it is read once the window has painted, or
    // before that when something asks for it.
    libraryPending_ = true;
    AfterFirstPaint([form = QPointer<TMainForm>(this)] {
      if (form) form->LoadPendingObjectLibrary();
    });
  }
  RefreshCommandState();  // run as the hold ends
  // Joined once the window is painted: nothing on the screen depends on it before.
  QTimer::singleShot(0, this, [this] { JoinClipboardViewers(); });
}

void TMainForm::OpenLastFile() {
  CommandContext c = Context();
  document_->NewDocument();
  std::string last = ReadOption("LastFile");
  if (!IsFile(last)) last.clear();
  if (!last.empty() && ReadOption("AtStartBlank") != "1") OpenByType(c, last, false, true);
  else NewEmptyDocument(c);
}

namespace {
// A library of objects holds pictures, so it may be larger than other settings; past this it is spoilt.
constexpr int64_t kObjectLibraryLimit = 64LL * 1024 * 1024;
}  // namespace

void TMainForm::LoadObjectLibrary() {
  std::string file = ReadOption("DefaultLib");
  if (file.empty() || LowerExtension(file) != ".cus") file = FindDataFile("Custom/default.cus");
  // Looked at as the program's own file before it is loaded: a pipe in its place is left alone (told
  // once, never saved over behind a question at start), and one too large for a library of objects is
  // set aside and a fresh library made.
  std::string bytes;
  switch (ReadSettingsFile(file, bytes, kObjectLibraryLimit)) {
    case SettingsFileRead::Read:
      bytes.clear();
      library_->SetKDXFileName(file);
      return;
    case SettingsFileRead::Missing:
    case SettingsFileRead::SetAside:
      break;
    case SettingsFileRead::NotAFile:
    case SettingsFileRead::Unreadable:
      library_->NewDocument();
      return;
  }
  // The library is the user's own file: a new one goes to the user's data folder.
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(file), ec);
  SaveNewObjectLibrary(*library_, file);
}

void TMainForm::LoadPendingObjectLibrary() {
  if (!libraryPending_) return;
  libraryPending_ = false;
  LoadObjectLibrary();
}

TKDXset* TMainForm::PrototypeLibrary() {
  LoadPendingObjectLibrary();
  return library_.get();
}

TKDXset* TMainForm::OpenPrototypeLibrary(const std::string& file) {
  LoadPendingObjectLibrary();
  // Read beside the library in use: a file that cannot be read leaves that one as it was.
  auto incoming = std::make_unique<TKDXset>();
  if (!incoming->LoadFromFile(file)) return nullptr;
  library_ = std::move(incoming);
  WriteOption("DefaultLib", file);
  return library_.get();
}

void TMainForm::TimerNextActionTimer() {
  timerNextAction_.stop();
  const bool was = state_.ready;
  state_.ready = false;
  switch (state_.nextAction) {
    case naCloseWithoutSaving:
      state_.editMode = false;
      state_.modified = false;
      document_->Modified = false;
      close();
      break;
    case naPrint:
      editor_->PrintPage();
      break;
    case naShowTreePage:
      ShowTreePage();
      break;
    default:
      // The Word probe and publishing are not in this build.
      break;
  }
  state_.nextAction = naIdle;
  (void)was;
  state_.ready = true;
}

void TMainForm::TimerSaveTimer() {
  if (state_.helpViewerMode || !state_.ready) return;
  // No reminder while the link explorer looks for the pages referring to an object.
  if (QWidget* explorer = findChild<QWidget*>(kLinkExplorerClass, Qt::FindDirectChildrenOnly);
      explorer && explorer->property("SearchRunning").toBool())
    return;
  timerSave_.stop();
  CommandContext c = Context();
  if (WindowModified(c) &&
      Prompts().Message({PromptKind::Question, "Vellumark", "Remember: do you want to save?", PromptButtons::YesNo}) == PromptAnswer::Yes)
    RunCommand([&] { FileSave(c); });
  timerSave_.start();
  RefreshCommandState();
}

void TMainForm::AppActivate() {
  if (mainClosing_) return;
  // Back in the program: the typing goes to the page, unless a field of this window has the focus.
  QWidget* focus = QApplication::focusWidget();
  if (isVisible() && editor_ && (!focus || focus->window() != this)) editor_->FocusActiveControl();
  state_.ready = savedReady_;
}

void TMainForm::AppDeActivate() {
  if (mainClosing_) return;
  statusBar()->showMessage("Background...");
  savedReady_ = state_.ready;
  state_.ready = false;
}

// Hints of menu items and tool buttons go to the status bar, except in the help viewer.
bool TMainForm::event(QEvent* e) {
  if (e->type() == QEvent::StatusTip) {
    AppShowHint(static_cast<QStatusTipEvent*>(e)->tip());
    return true;
  }
  return QMainWindow::event(e);
}

// A separate window or the link explorer that closed itself is freed here, once its own handlers
// have returned.
void TMainForm::customEvent(QEvent* e) {
  if (KdxMessageEvent::IsKdxMessage(e)) {
    auto* m = static_cast<KdxMessageEvent*>(e);
    if (m->id == MSG_KDX_FORMCLOSED && m->wObject) delete m->wObject.data();
    return;
  }
  QMainWindow::customEvent(e);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
  std::vector<std::string> names;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toLocal8Bit().toStdString());
  if (names.empty()) return;
  e->acceptProposedAction();
  CommandContext c = Context();
  RunCommand([&] { EditorDropFile(c, names); });
  RefreshCommandState();
}

bool TMainForm::FormCloseQuery() {
  ReadyGuard ready(state_);
  state_.closeQuery = true;
  ProgramClosing = true;
  struct ClosingDecision {
    const bool& answer;
    ~ClosingDecision() { ProgramClosing = answer; }
  };
  bool answer = true;
  const ClosingDecision decision{answer};
  if (!state_.helpViewerMode) {
    CommandContext c = Context();
    try {
      answer = AskSaveChanges(c);
    } catch (const SilentAbort&) {
      answer = false;
    }
  }
  state_.closeQuery = answer;
  return answer;
}

void TMainForm::FormClose() {
  state_.ready = false;
  mainClosing_ = true;
  // The help viewer moves itself beside the editor: only the editor's own place is kept.
  if (!state_.helpViewerMode && !WindowSettingsReset()) WriteRegistryValue(kAuthoringFormsKey, "Placement", saveGeometry().toBase64().toStdString());
  // No more background spelling or animation; the page is left (its edits reach the document, which
  // is no longer saved) and nothing is shown.
  editor_->AutoSpellCheck = false;
  editor_->SetAnimated(false);
  editor_->SetMainPageNumber(-1);
  editor_->SetReadOnly(true);
  cache_.Clear();
  // The windows that belong to this one go with it: the separate viewer windows its links opened and
  // its own windows (search, link explorer, keywords), which would otherwise keep the program running.
  if (LinkWindows* windows = services_.SeparateWindows()) windows->CloseAllOf(this);
  // (Floating tool bars and menus are windows of other types and stay as they are.)
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if ((child->windowType() == Qt::Window || child->windowType() == Qt::Dialog) && child->isVisible()) child->close();
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    RefreshCommandState();
    return;
  }
  FormClose();
  e->accept();
}

TMainForm::~TMainForm() {
  state_.ready = false;
  document_->UndoHistory().SetOnChange(nullptr);
  document_->Modified.SetOnChange(nullptr);
  state_.modified.SetOnChange(nullptr);
  if (editor_) editor_->SetOnMarksChanged(nullptr);
  qApp->removeEventFilter(this);
  SetFormMailSetup(nullptr);  // the set-up ran through this window
  DisconnectEditorHooks();
  editor_->SetLinkedKDXset(nullptr);
  delete takeCentralWidget();  // the pages shown hold pointers into the document
  editorHost_ = nullptr;
  editor_ = nullptr;
  // The help viewer shows the help e-book: the author's last e-book stays the one to open next time.
  if (!state_.helpViewerMode && IsFile(state_.currentFileName)) WriteOption("LastFile", state_.currentFileName);
  // The help viewer shows fewer tool bars: its layout would hide the editor's bars at the editor's next start.
  if (!state_.helpViewerMode) WriteRegistryValue(kToolbarKey, "state", saveState().toBase64().toStdString());
  if (state_.recentEnabled) recent_.Save();
}

}  // namespace vellum
