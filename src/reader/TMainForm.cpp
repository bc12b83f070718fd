// The reading main window's life cycle, document opening, recent files and window lock.
#include "reader/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

#include <filesystem>

#include "common/OptionStore.h"
#include "document/uKDXset.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum::reader {

namespace fs = std::filesystem;

namespace {

constexpr int kCBfull = 1785;       // display flag: the reader cannot resize the window
constexpr int kCBallscreen = 1786;  // display flag: no menu, tool bars or status bar
const char* const kWebAddress = "vellum.invalid";

bool Exists(const std::string& f) {
  std::error_code ec;
  return fs::is_regular_file(f, ec);
}

}  // namespace

TMainForm::TMainForm(const StartRequest& request, const std::string& programFolder, QWidget* parent)
    : QMainWindow(parent), mainKDXset_(std::make_unique<TKDXset>()), request_(request), programFolder_(programFolder) {
  setWindowTitle("Brisolde - loading");
  setObjectName("MainForm");
  setAcceptDrops(true);
  WriteOption("skin", "0");
  const std::string cache = ReadOption("maxCacheImg");
  try {
    size_t used = 0;
    const int v = cache.empty() ? 0 : std::stoi(cache, &used);
    if (!cache.empty() && used == cache.size()) mainKDXset_->MaxCacheImg = v;
  } catch (const std::exception&) {
  }
  timer1_.setInterval(400);
  timer1_.setSingleShot(true);
  connect(&timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);

  // The frame-set viewer takes this place; its popups offer the window commands meanwhile.
  editorHost_ = new QWidget(this);
  editorHost_->setObjectName("Editor");
  editorHost_->setAutoFillBackground(true);
  editorHost_->setBackgroundRole(QPalette::Base);
  editorHost_->setContextMenuPolicy(Qt::CustomContextMenu);
  setCentralWidget(editorHost_);
  BuildMenus();
  connect(editorHost_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu popup(this);
    popup.addAction(resizeActions_.front());
    popup.addAction("E&xit", this, &QWidget::close);
    popup.exec(editorHost_->mapToGlobal(at));
  });

  for (int i = 0; i < 5; ++i) {
    const std::string f = ReadSectionValue("RecentFile", std::to_string(i));
    if (!f.empty()) recent_.Use(f);
  }
  RebuildRecentMenu();
  resize(900, 640);
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildMenus() {
  auto disabled = [](QAction* a) {
    a->setEnabled(false);  // needs the frame-set viewer
    return a;
  };
  fileMenu_ = menuBar()->addMenu("&File");
  QAction* open = fileMenu_->addAction("&Open...", this, &TMainForm::FileOpen);
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
  fileMenu_->addSeparator();
  disabled(fileMenu_->addAction("Printer se&ttings..."));
  disabled(fileMenu_->addAction("&Margin settings..."));
  fileMenu_->addSeparator();
  QAction* print = disabled(fileMenu_->addAction("&Print..."));
  disabled(fileMenu_->addAction("Print &current"));
  disabled(fileMenu_->addAction("Print all"));
  fileMenu_->addSeparator();
  QAction* exit = fileMenu_->addAction("&Exit", this, &QWidget::close);
  exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  nrecent_ = fileMenu_->addSeparator();

  QMenu* copy = menuBar()->addMenu("C&opy");
  disabled(copy->addAction("&Copy"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
  disabled(copy->addAction("&Select all"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
  copy->setEnabled(false);

  QMenu* search = menuBar()->addMenu("&Search");
  QAction* find = disabled(search->addAction("&Search..."));
  find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  disabled(search->addAction("&Search again in page"))->setShortcut(QKeySequence(Qt::Key_F3));
  disabled(search->addAction("Search again in the ebook..."))->setShortcut(QKeySequence(Qt::Key_F4));
  QAction* byKey = disabled(search->addAction("Search by keyword..."));
  byKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
  disabled(search->addAction("&Boolean search..."));

  QMenu* ebook = menuBar()->addMenu("&Ebook");
  QAction* cover = disabled(ebook->addAction("&Cover"));
  QAction* contents = disabled(ebook->addAction("&Contents"));
  ebook->addSeparator();
  QAction* prev = disabled(ebook->addAction("P&revious page"));
  QAction* next = disabled(ebook->addAction("&Next page"));

  QMenu* help = menuBar()->addMenu("&?");
  disabled(help->addAction("&Info..."));  // the about box comes with the start windows
  help->addAction("&Reset passwords", this, &TMainForm::Resetpasswords1Click);

  QAction* resize = new QAction("&Resize", this);
  resize->setCheckable(true);
  connect(resize, &QAction::triggered, this, [this] { Resize1Click(); });
  resizeActions_.push_back(resize);

  toolbarFile_ = addToolBar("Main");
  toolbarFile_->setObjectName("ToolbarFile");
  toolbarFile_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (auto [a, hint] : {std::pair{prev, "Previous"}, {next, "Next"}, {open, "Open"}, {print, "Print"},
                         {cover, "Cover"}, {contents, "Contents"}, {byKey, "Search"}}) {
    QAction* b = toolbarFile_->addAction(hint);
    b->setToolTip(hint);
    b->setEnabled(a->isEnabled());
    connect(b, &QAction::triggered, a, &QAction::trigger);
  }
  QAction* nested = disabled(toolbarFile_->addAction("Show frames"));
  nested->setCheckable(true);
  nested->setChecked(true);
  toolbarHistory_ = addToolBar("Browsed pages");
  toolbarHistory_->setObjectName("ToolbarHistory");
  historyCombo_ = new QComboBox(toolbarHistory_);
  historyCombo_->setMinimumWidth(260);
  historyCombo_->setEnabled(false);
  toolbarHistory_->addWidget(historyCombo_);

  statusText_ = new QLabel(this);
  statusBar()->addWidget(statusText_, 1);
  if (!request_.brochureMode) statusBar()->addPermanentWidget(new QLabel("Vellumark ebooks: read anywhere", this));
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (timerTag_ > 0 || windowShown_) return;
  windowShown_ = true;
  if (request_.brochureMode) setWindowState(windowState() | Qt::WindowMaximized);
  if (linkPending_) {
    ShowPendingLink();
    return;
  }
  const StartDocument d = ChooseStartDocument(request_, programFolder_, Exists);
  if (!d.file.empty()) {
    OpenEbook(d.file);
    if (!d.link.empty()) {
      pendingLink_ = d.link;
      ShowPendingLink();
    }
    return;
  }
  const std::string last = ReadOption("LastFile");
  if (!last.empty() && ReadOption("AtStartBlank") != "1") OpenEbook(last);
  else ShowBlankEbook();
}

void TMainForm::OpenEbook(const std::string& file) {
  if (!Exists(file)) {
    Prompts().Message({PromptKind::Warning, "Vellumark", "File not found: " + file, PromptButtons::Ok});
    return;
  }
  mainKDXset_->SetKDXFileName(file);
  if (mainKDXset_->KDXFileName() != file) {
    RemoveRecentFile(file);
    if (mainKDXset_->KDXFileName().empty()) setWindowTitle("Untitled");
  } else {
    SetEbookCaption(file);
    UpdateRecentFiles(file);
  }
  const auto& h = mainKDXset_->Header();
  const int level = LockLevel(h.U8(kCBfull) != 0, h.U8(kCBallscreen) != 0);
  if (level > 0) {
    lockLevel_ = level;
    timerTag_ = level;
    timer1_.start();
  }
}

void TMainForm::ShowBlankEbook() {
  setWindowTitle("Untitled");
  mainKDXset_->NewDocument();
}

void TMainForm::SetEbookCaption(const std::string& file) {
  captionFile_ = file;
  const QString app = QApplication::applicationName();
  if (request_.brochureMode) {
    setWindowTitle(app);
    return;
  }
  setWindowTitle(QString::fromStdString(fs::path(file).filename().string()) + " - " + app + " - " + kWebAddress);
}

void TMainForm::UpdateRecentFiles(const std::string& file) {
  currentFile_ = file;
  recent_.Use(file);
  RebuildRecentMenu();
}

void TMainForm::RemoveRecentFile(const std::string& file) {
  recent_.Remove(file);
  RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
  for (QAction* a : recentActions_) delete a;
  recentActions_.clear();
  for (const auto& f : recent_.Files()) {
    QAction* a = fileMenu_->addAction(QString::fromStdString(f));
    connect(a, &QAction::triggered, this, [this, f] { OpenEbook(f); });
    recentActions_.push_back(a);
  }
  nrecent_->setVisible(!recentActions_.empty());
}

void TMainForm::FileOpen() {
  FileQuestion q;
  q.mode = FileQuestion::Open;
  q.filter = "Vellumark KDX ebook (*.kdx)|*.kdx";
  q.initialFolder = currentFile_.empty() ? std::string() : fs::path(currentFile_).parent_path().string();
  if (Prompts().ChooseFile(q)) OpenEbook(q.fileName);
}

void TMainForm::NeedHelpShowLink(const QString& link) {
  pendingLink_ = link.toStdString();
  linkPending_ = true;
  if (timerTag_ == 0) timer1_.start();
}

// Opens the document a link names; going to its page waits for the frame-set viewer.
void TMainForm::ShowPendingLink() {
  linkPending_ = false;
  const std::string rest = pendingLink_.substr(std::min(pendingLink_.size(), size_t(9)));
  const std::string file = rest.substr(0, rest.find('|'));
  if (!file.empty() && file != currentFile_) OpenEbook(file);
  if (windowState() & Qt::WindowMinimized) setWindowState(Qt::WindowMaximized);
  raise();
  activateWindow();
}

void TMainForm::Timer1Timer() {
  timer1_.stop();
  const int tag = timerTag_;
  timerTag_ = 0;
  switch (tag) {
    case 0:
      if (windowShown_) ShowPendingLink();
      else show();
      return;
    case 1:
      hide();
      setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
      showMaximized();
      break;
    case 2:
    case 3:
      hide();
      statusBar()->hide();
      toolbarFile_->hide();
      toolbarHistory_->hide();
      menuBar()->hide();
      setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
      showMaximized();
      break;
    case 4:
      hide();
      toolbarFile_->show();
      toolbarHistory_->show();
      menuBar()->show();
      statusBar()->show();
      setWindowFlags(Qt::Window);
      showNormal();
      break;
  }
  editorHost_->setFocus();
}

void TMainForm::Resize1Click() {
  if (lockLevel_ == 1 || lockLevel_ == 3) {
    Prompts().Message(
        {PromptKind::Information, "Vellumark", "This function was disabled by the ebook author.", PromptButtons::Ok});
  } else {
    // First use returns to a normal window, the second re-enters the lock.
    timerTag_ = resizeChecked_ ? lockLevel_ : 4;
    resizeChecked_ = !resizeChecked_;
    timer1_.start();
  }
  for (QAction* a : resizeActions_) a->setChecked(resizeChecked_);
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if ((lockLevel_ == 1 || lockLevel_ == 3) && timerTag_ == 0 && isVisible() && !isMaximized()) showMaximized();
}

void TMainForm::Resetpasswords1Click() {
  const PromptAnswer a = Prompts().Message(
      {PromptKind::Question, "Vellumark", "Are you sure?\rYou will not undo.", PromptButtons::YesNo});
  if (a != PromptAnswer::Yes || mainKDXset_->KDXFileName().empty()) return;
  std::error_code ec;
  fs::remove(fs::path(mainKDXset_->KDXFileName()).replace_extension(".vzp"), ec);
}

void TMainForm::EditorDropFile(const QStringList& files) {
  if (files.isEmpty()) return;
  const std::string first = files.front().toStdString();
  std::string ext = fs::path(first).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".kdx") OpenEbook(first);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
  QStringList files;
  for (const QUrl& u : e->mimeData()->urls()) {
    if (u.isLocalFile()) files << u.toLocalFile();
  }
  EditorDropFile(files);
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (timerTag_ > 0) {
    e->ignore();
    return;
  }
  WriteOption("LastFile", currentFile_);
  const auto& files = recent_.Files();
  for (size_t i = 0; i < RecentFiles::kMax; ++i) {
    WriteSectionValue("RecentFile", std::to_string(i), i < files.size() ? files[i] : std::string());
  }
  QMainWindow::closeEvent(e);
}

}  // namespace vellum::reader
