// The reading main window's life cycle, document opening, recent files and window lock.
#include "reader/TMainForm.h"
#include "reader/ReadingStartup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <filesystem>

#include "authoring/TFabout.h"
#include "authoring/LinkDispatcher.h"
#include "authoring/LinkWindows.h"
#include "dialogs/viewer/DialogLinkHost.h"
#include "dialogs/viewer/TFseparato.h"
#include "dialogs/viewer/TFdemo.h"
#include "authoring/commands/OptionsCommands.h"
#include "authoring/commands/PrintCommands.h"
#include "dialogs/options/OptionDialogs.h"
#include "common/OptionStore.h"
#include "common/system/ProgramFlags.h"
#include "dialogs/search/TFcerca.h"
#include "common/system/RecentDocuments.h"
#include "authoring/print/PageOrder.h"
#include "dialogs/print/TFprint.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/protection/PagePasswords.h"
#include "install/InstallRecords.h"
#include "platform/KeyboardMenuRequest.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/print/PageSetup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/forms/FormRequests.h"
#include "views/objects/PictureMenus.h"

namespace vellum::reader {

namespace fs = std::filesystem;

namespace {

constexpr int kCBfull = 1785;       // display flag: the reader cannot resize the window
constexpr int kCBallscreen = 1786;  // display flag: no menu, tool bars or status bar
// Where the window's position is kept.
const char* const kFormsKey = "\\SOFTWARE\\BR\\Vellumview_E\\forms\\MainForm";
const char* const kToolbarKey = "\\Software\\BR\\Zettar3.0rd\\toolbar";
const char* const kBrochureTitle = "Vellumark brochure";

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
  // The splash goes a second after the window was made; the first show does not restart the count.
  splashTimer_.setInterval(1000);
  splashTimer_.setSingleShot(true);
  connect(&splashTimer_, &QTimer::timeout, this, &TMainForm::SplashTimerTimer);
  splashTimer_.start();
  timer1_.setInterval(400);
  timer1_.setSingleShot(true);
  connect(&timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);

  // The viewer: never saves, shows the frames of a page, no page until a document is opened.
  editor_ = new TKDXframeSet(this);
  editor_->setObjectName("Editor");
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  editor_->SetSaveOnExit(false);
  editor_->SetShowNested(true);
  editor_->SetAnimated(true);
  editor_->SetReadOnly(true);
  editor_->ActivePreview = true;  // a page with a timed change moves on by itself: slides run
  editor_->SetLinkedKDXset(mainKDXset_.get());
  pageSetup_ = std::make_unique<TPageSetupDialog>();
  InitMainPageSetup(*pageSetup_);
  editor_->PageSetupDialog = pageSetup_.get();
  editor_->OnPageChanged = [this](QObject*) { EditorPageChanged(); };
  // A jump to another place of the page shown is a step in the history like a page change.
  editor_->OnPlaceShown = [this](QObject*) { RecordShownPage(); };
  editor_->OnDoLink = [this](QObject* sender, QObject* source, TKDXoggetto* link) { EditorDoLink(sender, source, link); };
  setCentralWidget(editor_);
  BuildMenus();
  BuildPopups();
  // Separate windows and the player search and set up the printer through this window.
  SetMainWindowCommands(this, {[this] { CercaKeyButtonClick(true); },
                               [this] { PrinterSettingsClick(*pageSetup_, this); },
                               [this] { Impostastampante1Click(*pageSetup_, this); }});
  // The tool bars stand where the reader left them.
  restoreState(QByteArray::fromBase64(QByteArray::fromStdString(ReadRegistryValue(kToolbarKey, "state"))));
  // Nothing to copy before a document is open.
  copyMenu_->menuAction()->setEnabled(false);
  UpdatePageCommands();
  connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu popup(this);
    popup.addAction(resizeActions_.front());
    popup.addAction("E&xit", this, &QWidget::close);
    popup.addAction("&Info...", this, &TMainForm::Info1Click);
    popup.exec(editor_->mapToGlobal(at));
  });
  qApp->installEventFilter(this);
  EnableShiftF10MenuRequest();

  for (int i = 0; i < 5; ++i) {
    const std::string f = ReadSectionValue("RecentFile", std::to_string(i));
    if (!f.empty()) recent_.Use(f);
  }
  RebuildRecentMenu();
  resize(900, 640);
  SetFormFieldFont(font());  // form fields on pages take their sizes from the window's font
  // A mail form sent before the reader's address is known shows the e-mail set-up over this window; it
  // stores the set-up under this program's settings, where the next start reads it. This program has no
  // menu item for the set-up: a form's mail that could not be sent offers it.
  SetFormMailSetup([this] { RunEmailSetup([this](EmailSetupValues& v) { return ShowEmailSetup(this, v); }); }, true);
  RestorePlacement();
}

void TMainForm::RestorePlacement() {
  std::vector<QRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) screens.push_back(s->availableGeometry());
  const auto at = RestoredPosition(ReadRegistryValue(kFormsKey, "Left"), ReadRegistryValue(kFormsKey, "Top"), width(),
                                   screens);
  if (at) move(*at);
}

// Only the position of a normal window is kept: a locked or maximised one sits where its mode puts it.
void TMainForm::SavePlacement() {
  if (timerTag_ > 0 || (lockLevel_ != 0 && !resizeChecked_) || windowState() != Qt::WindowNoState) return;
  WriteRegistryValue(kFormsKey, "Left", std::to_string(x()));
  WriteRegistryValue(kFormsKey, "Top", std::to_string(y()));
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  SetFormMailSetup(nullptr);  // the set-up ran over this window
  // The viewer lets go of the document's pages before the document goes.
  editor_->OnPageChanged = nullptr;
  editor_->OnPlaceShown = nullptr;
  editor_->OnDoLink = nullptr;
  editor_->SetLinkedKDXset(nullptr);
}

void TMainForm::BuildMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  QAction* open = fileMenu_->addAction("&Open...", this, &TMainForm::FileOpen);
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
  fileMenu_->addSeparator();
  fileMenu_->addAction("Printer se&ttings...", this, [this] { PrinterSettingsClick(*pageSetup_, this); });
  fileMenu_->addAction("&Margin settings...", this, [this] { Impostastampante1Click(*pageSetup_, this); });
  fileMenu_->addSeparator();
  QAction* print = fileMenu_->addAction("&Print...", this, [this] {
    TKDXset* doc = editor_->LinkedKDXset();
    if (!doc) return;
    pageSetup_->SetIniSettings("PrinterSettings1");
    PrintDialogValues values;
    values.editorPage = editor_->MainPageNumber();
    values.setup = pageSetup_.get();
    values.readingProgram = true;
    TFprint dialog(*doc, values, this);
    dialog.exec();
    editor_->FocusActiveControl();
  });
  // The shown page is printed with its background, as "Print all" prints every page.
  fileMenu_->addAction("Print &current", this, [this] {
    if (TKDXset* doc = editor_->LinkedKDXset()) Stampapaginacorrente1Click(*editor_, *doc, *pageSetup_, this, false);
    editor_->FocusActiveControl();
  });
  fileMenu_->addAction("Print all", this, [this] {
    if (TKDXset* doc = editor_->LinkedKDXset()) Stampatutte1Click(*editor_, *doc, *pageSetup_, this, false);
  });
  fileMenu_->addSeparator();
  QAction* exit = fileMenu_->addAction("&Exit", this, &QWidget::close);
  exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  nrecent_ = fileMenu_->addSeparator();

  copyMenu_ = menuBar()->addMenu("C&opy");
  // Ctrl+C as readers expect it, beside Ctrl+Ins.
  copyMenu_->addAction("&Copy", this, &TMainForm::EditCopy)
      ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_C)});
  copyMenu_->addAction("&Select all", this, &TMainForm::Selezionabrano1Click)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F2));
  copyMenu_->addAction("Copy &background in clipboard", this, &TMainForm::CopiaSfondoincartellaappuntiClick);

  QMenu* search = menuBar()->addMenu("&Search");
  search->addAction("Searc&h...", this, [this] { ShowSearch(SearchTab::Word); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  search->addAction("Search &again in page", this, &TMainForm::Ripetiultimaricerca1Click)->setShortcut(QKeySequence(Qt::Key_F3));
  search->addAction("Search again in the &ebook...", this, &TMainForm::Ripetinellipertesto1Click)->setShortcut(QKeySequence(Qt::Key_F4));
  QAction* byKey = search->addAction("Search by &keyword...", this, [this] { CercaKeyButtonClick(false); });
  byKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
  search->addAction("&Boolean search...", this, [this] { ShowSearch(SearchTab::Word); });

  QMenu* ebook = menuBar()->addMenu("&Ebook");
  QAction* cover = coverAction_ = ebook->addAction("&Cover", this, &TMainForm::CoverButtonClick);
  QAction* contents = contentsAction_ = ebook->addAction("Con&tents", this, &TMainForm::SummaryButtonClick);
  ebook->addSeparator();
  QAction* prev = previousAction_ = ebook->addAction("P&revious page", this, &TMainForm::BPrecedenteClick);
  QAction* next = nextAction_ = ebook->addAction("&Next page", this, &TMainForm::BseguenteClick);
  prev->setObjectName("Indietro1");
  next->setObjectName("Avanti1");
  prev->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));

  QMenu* help = menuBar()->addMenu("&?");
  help->addAction("&Info...", this, &TMainForm::Info1Click);
  QAction* demo = help->addAction("Show &demo...", this, [this] { ShowQuickPresentation(programFolder_, this); });
  demo->setObjectName("Mostrademo1");
  // An installed e-book carries no demo: the item is offered only where the demo is.
  demo->setVisible(std::filesystem::is_regular_file(QuickPresentationFile(programFolder_)));
  help->addAction("&Reset passwords", this, &TMainForm::Resetpasswords1Click);

  QAction* resize = new QAction("&Resize", this);
  resize->setCheckable(true);
  connect(resize, &QAction::triggered, this, [this] { Resize1Click(); });
  resizeActions_.push_back(resize);

  // Pictures and their areas: copy and follow the link; the picture's menu ends with the window's items.
  PictureMenuHooks hooks;
  hooks.addWindowItems = [this](QMenu& menu) {
    QAction* again = new QAction("&Resize", &menu);
    again->setObjectName("Resize2");
    again->setCheckable(true);
    again->setChecked(resizeChecked_);
    connect(again, &QAction::triggered, this, [this] { Resize1Click(); });
    resizeActions_.push_back(again);
    menu.addAction(again);
    menu.addAction("E&xit", this, &QWidget::close)->setObjectName("Exit2");
    menu.addAction("&Info...", this, &TMainForm::Info1Click)->setObjectName("Info2");
    menu.addAction("Brisolde", this, &TMainForm::Info1Click);
  };
  BuildPictureMenus(*editor_, this, PictureMenuSet::Reading, std::move(hooks));

  toolbarFile_ = addToolBar("Main");
  toolbarFile_->setObjectName("ToolbarFile");
  toolbarFile_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (auto [a, hint] : {std::pair{prev, "Previous"}, {next, "Next"}, {open, "Open"}, {print, "Print"},
                         {cover, "Cover"}, {contents, "Contents"}, {byKey, "Search"}}) {
    QAction* b = toolbarFile_->addAction(hint);
    b->setToolTip(hint);
    b->setEnabled(a->isEnabled());
    // The key button goes to the word tab in an e-book without keywords; the menu item never does.
    if (a == byKey) connect(b, &QAction::triggered, this, [this] { CercaKeyButtonClick(true); });
    else connect(b, &QAction::triggered, a, &QAction::trigger);
    toolButtons_.emplace_back(b, a);
  }
  // Down: pages show their frames; up: only the page itself.
  nestedAction_ = toolbarFile_->addAction("Show frames");
  nestedAction_->setCheckable(true);
  nestedAction_->setChecked(true);
  connect(nestedAction_, &QAction::toggled, this, [this](bool down) {
    editor_->SetShowNested(down);
    editor_->FocusActiveControl();
  });
  toolbarHistory_ = addToolBar("Browsed pages");
  toolbarHistory_->setObjectName("ToolbarHistory");
  historyCombo_ = new QComboBox(toolbarHistory_);
  historyCombo_->setMinimumWidth(260);
  historyCombo_->setObjectName("HistoryCombo");
  // An address box: a place is typed and Enter goes there (eventFilter); nothing typed becomes an item
  // and nothing is completed from the places shown before.
  historyCombo_->setEditable(true);
  historyCombo_->setInsertPolicy(QComboBox::NoInsert);
  historyCombo_->setCompleter(nullptr);
  historyCombo_->lineEdit()->setPlaceholderText("Page number, title or address");
  toolbarHistory_->addWidget(historyCombo_);
  connect(historyCombo_, &QComboBox::activated, this, [this](int i) {
    if (!navigating_) ShowHistoryItem(i);
  });

  statusText_ = new QLabel(this);
  statusBar()->addWidget(statusText_, 1);
  if (!request_.brochureMode) statusBar()->addPermanentWidget(new QLabel("Vellumark ebooks: read anywhere", this));
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (timerTag_ > 0 || windowShown_) return;
  windowShown_ = true;
  // Showing the window with its first e-book is the start-up's command: what was held until its end (a
  // page password answer that opened nothing) goes when it ends. Deleted later from here, before the
  // program's loop runs, it would wait for a loop level that loop never comes back to.
  const auto startUpEnds = qScopeGuard([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
  if (request_.brochureMode) {
    setWindowState(windowState() | Qt::WindowMaximized);
    setWindowTitle(kBrochureTitle);
    delete splash_.data();
  } else if (splash_) {
    splash_->raise();
    splash_->repaint();
  }
  if (linkPending_) {
    delete splash_.data();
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

void TMainForm::SetSplash(QWidget* splash) {
  splash_ = splash;
  if (splash_ && !splashTimer_.isActive()) splashTimer_.start();
}

void TMainForm::SplashTimerTimer() {
  splashTimer_.stop();
  delete splash_.data();
}

void TMainForm::Info1Click() {
  TFabout about(true, this);
  about.exec();
  editor_->FocusActiveControl();
}

void TMainForm::OpenEbook(const std::string& name) {
  if (!Exists(name)) {
    Prompts().Message({PromptKind::Warning, "Vellumark", "File not found: " + name, PromptButtons::Ok});
    return;
  }
  // A name relative to the folder the program started in (as the installer passes it) is kept whole,
  // so that the last file, the recent files and the page links still name it from anywhere.
  std::error_code ec;
  const fs::path whole = fs::absolute(name, ec);
  const std::string file = ec ? name : whole.lexically_normal().string();
  editor_->ClosePage();
  mainKDXset_->SetKDXFileName(file);
  // The search window lists nothing of the e-book shown before.
  if (searchForm_) searchForm_->ClearResults();
  copyMenu_->menuAction()->setEnabled(true);
  if (mainKDXset_->KDXFileName() != file) {
    RemoveRecentFile(file);
    if (mainKDXset_->KDXFileName().empty()) setWindowTitle(request_.brochureMode ? QString(kBrochureTitle) : QString("Untitled"));
  } else {
    SetEbookCaption(file);
    UpdateRecentFiles(file);
    AddToRecentDocumentsInBackground(file);
  }
  editor_->SetReadOnly(true);
  editor_->ShowCoverPage();
  EditButtonClick();
  editor_->FocusActiveControl();
  const auto& h = mainKDXset_->Header();
  const int level = LockLevel(h.U8(kCBfull) != 0, h.U8(kCBallscreen) != 0);
  if (level > 0) {
    lockLevel_ = level;
    timerTag_ = level;
    timer1_.start();
  }
}

void TMainForm::ShowBlankEbook() {
  setWindowTitle(request_.brochureMode ? QString(kBrochureTitle) : QString("Untitled"));
  editor_->ClosePage();
  mainKDXset_->CloseToNewDocument();
  if (searchForm_) searchForm_->ClearResults();
  editor_->SetMainPageNumber(-1);
  EditButtonClick();
}

void TMainForm::EditButtonClick() {
  if (QWidget* w = QApplication::focusWidget(); w && editor_->isAncestorOf(w)) w->clearFocus();
  editor_->SetReadOnly(true);
  statusText_->clear();
  UpdatePageCommands();
}

void TMainForm::UpdatePageCommands() {
  const bool open = !mainKDXset_->KDXFileName().empty();
  coverAction_->setEnabled(open);
  contentsAction_->setEnabled(open);
  previousAction_->setEnabled(history_.HasPrevious());
  nextAction_->setEnabled(history_.HasNext());
  for (auto [button, item] : toolButtons_) button->setEnabled(item->isEnabled());
}

void TMainForm::CoverButtonClick() {
  editor_->ShowCoverPage();
  UpdatePageCommands();
}

void TMainForm::SummaryButtonClick() {
  editor_->ShowSummaryPage();
  UpdatePageCommands();
}

// Previous and Next move through the places shown before, in the order they were shown.
void TMainForm::BPrecedenteClick() {
  if (history_.HasPrevious()) ShowHistoryItem(history_.Selected() - 1);
  UpdatePageCommands();
}

void TMainForm::BseguenteClick() {
  if (history_.HasNext()) ShowHistoryItem(history_.Selected() + 1);
  UpdatePageCommands();
}

void TMainForm::EditorPageChanged() {
  navigating_ = true;
  if (searchForm_) searchForm_->EnablePageSearch();
  RecordShownPage();
  navigating_ = false;
  UpdatePageCommands();
}

void TMainForm::RecordShownPage() {
  if (!recording_) return;
  const int page = editor_->MainPageNumber();
  if (page >= 0 && !mainKDXset_->KDXFileName().empty()) {
    // The page's entry keeps the anchor it is shown at: Previous, Next and the list bring it back there.
    const std::string entry = HistoryLink(mainKDXset_->KDXFileName(), page, editor_->ShownAnchor());
    if (history_.Record(entry)) {
      const bool navigating = navigating_;
      navigating_ = true;
      historyCombo_->insertItem(history_.Selected(), HistoryItemText(entry));
      navigating_ = navigating;
    }
  }
  ShowPlaceInPageBox(false);
  UpdatePageCommands();
}

std::string TMainForm::ShownPageLink() const {
  const int page = editor_->MainPageNumber();
  if (page < 0 || mainKDXset_->KDXFileName().empty()) return {};
  return HistoryLink(mainKDXset_->KDXFileName(), page);
}

void TMainForm::ShowPlaceInPageBox(bool overTyped) {
  // The box names the page shown: the history's selected place when that is the page shown, else
  // nothing (no page is shown, or a place that failed to show left another one there).
  const int selected = history_.Selected();
  const std::string shown = ShownPageLink();
  const bool named = selected >= 0 && !shown.empty() && SplitHistoryLink(history_.Items()[selected]).link == shown;
  const int index = named ? selected : -1;
  // What the reader is typing into the box stays, unless the place typed was gone to (or refused).
  if (historyCombo_->currentIndex() == index && !overTyped && historyCombo_->lineEdit()->isModified()) return;
  const bool navigating = navigating_;
  navigating_ = true;
  historyCombo_->setCurrentIndex(index);
  historyCombo_->setEditText(named ? historyCombo_->itemText(index) : QString());
  navigating_ = navigating;
}

void TMainForm::ShowHistoryItem(int i) {
  if (i < 0 || i >= static_cast<int>(history_.Items().size())) return;
  recording_ = false;
  const HistoryPlace place = SplitHistoryLink(history_.Items()[i]);
  FollowZettarLink(place.link, place.anchor);
  recording_ = true;
  // The item becomes the selected place only when its page is shown: a place whose e-book or page has
  // gone leaves the page shown before (the reader was told), and whatever was shown instead (the cover
  // of its e-book) is a place of its own.
  if (ShownPageLink() == place.link) history_.Select(i);
  else RecordShownPage();
  ShowPlaceInPageBox(true);
  UpdatePageCommands();
}

QString TMainForm::HistoryItemText(const std::string& item) const {
  const HistoryPlace place = SplitHistoryLink(item);
  const std::string& entry = place.link;
  const auto bar = entry.rfind('|');
  const std::string prefix = "zettar://";
  if (bar == std::string::npos || entry.rfind(prefix, 0) != 0) return QString::fromStdString(entry);
  const std::string file = entry.substr(prefix.size(), bar - prefix.size());
  const QString number = QString::fromStdString(entry.substr(bar + 1));
  QString title;
  if (file == mainKDXset_->KDXFileName()) {
    bool ok = false;
    const int page = number.toInt(&ok);
    const TKDXoggetto* o = ok ? mainKDXset_->GetObject(testoHtml, page) : nullptr;
    if (o && !o->IsDeleted()) title = ToUnicode(o->GetName()).trimmed();
  } else {
    title = QString::fromStdString(fs::path(file).filename().string());
  }
  const QString at = place.anchor >= 0 ? ", anchor " + QString::number(place.anchor) : QString();
  return title.isEmpty() ? "Page " + number + at : title + " (page " + number + at + ")";
}

void TMainForm::ShowTypedAddress(const QString& text) {
  const QString typed = text.trimmed();
  const auto restore = [this] { ShowPlaceInPageBox(true); };
  if (typed.isEmpty()) return restore();
  for (int i = 0; i < historyCombo_->count(); ++i)
    if (historyCombo_->itemText(i) == typed) return ShowHistoryItem(i);
  if (typed.startsWith("zettar:", Qt::CaseInsensitive)) {
    // An address as the history writes it may name an anchor after its page.
    const HistoryPlace place = SplitHistoryLink(typed.toStdString());
    FollowZettarLink(place.link, place.anchor);
    return restore();
  }
  // A page of the open e-book, by its number ("8", "page 8") or its title.
  int page = -1;
  QString number = typed;
  if (number.startsWith("page ", Qt::CaseInsensitive)) number = number.mid(5).trimmed();
  bool isNumber = false;
  const int n = number.toInt(&isNumber);
  for (int i = 0; i < mainKDXset_->ObjectCount(testoHtml) && page < 0; ++i) {
    const TKDXoggetto* o = mainKDXset_->GetObject(testoHtml, i);
    if (!o || o->IsDeleted()) continue;
    if (isNumber ? i == n : ToUnicode(o->GetName()).trimmed().compare(typed, Qt::CaseInsensitive) == 0) page = i;
  }
  if (page < 0 || mainKDXset_->KDXFileName().empty()) {
    ShowStatusText("This e-book has no page \"" + typed + "\".");
    return restore();
  }
  FollowZettarLink("zettar://" + mainKDXset_->KDXFileName() + "|" + std::to_string(page));
  restore();
}

void TMainForm::FollowZettarLink(const std::string& link, int32_t anchor) {
  std::string file;
  bool same = false;
  int32_t page = -1;  // a "cddrive:" folder is not asked for here
  if (!mainKDXset_->ParseDocumentLink(link, file, same, page)) return;
  if (!file.empty() && !Exists(file)) {
    // Each e-book is installed into a folder of its own: one not beside this e-book is looked for among
    // the installed e-books by its file name. Only when none is there is the reader told, and where it
    // was looked for.
    const std::string name = fs::path(file).filename().string();
    const std::string installed = InstalledEbookNamed(name);
    if (installed.empty()) {
      Prompts().Message({PromptKind::Warning, "Vellumview",
                         "This link leads to the e-book " + FromUnicode(QString::fromStdString(name)) +
                             ", which is not on this computer: it is neither in " +
                             FromUnicode(QString::fromStdString(fs::path(file).parent_path().string())) +
                             " nor among the e-books installed for this user.",
                         PromptButtons::Ok});
      return;
    }
    file = installed;
  }
  if (!same && file != mainKDXset_->KDXFileName()) {
    // The cover an e-book opens on is no place the reader went to when the link leads on to one of
    // its pages: only the page reached goes into the history (the cover, when that is where it ends).
    const bool recording = recording_;
    recording_ = false;
    if (file.empty()) ShowBlankEbook();
    else OpenEbook(file);
    if (mainKDXset_->KDXFileName() == file) ShowLinkedPage(page, anchor);
    recording_ = recording;
    RecordShownPage();
    return;
  }
  ShowLinkedPage(page, anchor);
}

void TMainForm::ShowLinkedPage(int32_t page, int32_t anchor) {
  if (page == -2) {
    editor_->ShowCoverPage();
    return;
  }
  // Only a page the document has: showing any other number would add an empty page to it.
  TKDXoggetto* target = page >= 0 ? mainKDXset_->GetObject(testoHtml, page) : nullptr;
  if (target && !target->IsDeleted()) editor_->ShowPlace(page, anchor);
}

namespace {

// The reading window as the link dispatcher sees it: nothing is ever modified here.
class ReadingLinkHost : public DialogLinkHost {
 public:
  explicit ReadingLinkHost(TMainForm& w) : w_(w) {}
  TKDXset& LinkDocument() override { return w_.Document(); }
  TKDXCustomFrameSet* LinkViewer() override { return w_.Editor(); }
  QWidget* LinkWindow() override { return &w_; }
  bool EnsureDocumentOpen(const std::string& file) override {
    if (file == w_.Document().KDXFileName()) return true;
    w_.OpenEbook(file);
    return false;
  }
  void OpenLinkedDocument(const std::string& link) override { w_.FollowZettarLink(link); }

 private:
  TMainForm& w_;
};

}  // namespace

void TMainForm::EditorDoLink(QObject* sender, QObject* source, TKDXoggetto* link) {
  ReadingLinkHost host(*this);
  DispatchLink(host, sender, source, link);
}

void TMainForm::SetEbookCaption(const std::string& file) {
  captionFile_ = file;
  const QString app = QApplication::applicationName();
  if (request_.brochureMode) {
    setWindowTitle(kBrochureTitle);
    return;
  }
  // The e-book is named by its title; one still "Untitled" (or without a title) by its file's name.
  QString name = QString::fromStdString(fs::path(file).filename().string());
  if (mainKDXset_->KDXFileName() == file) {
    const QString title = ToUnicode(mainKDXset_->Header().Title()).trimmed();
    if (!title.isEmpty() && title != "Untitled") name = title;
  }
  setWindowTitle(name + " - " + app);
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

void TMainForm::ShowPendingLink() {
  // A box of this program may be a question asked in the middle of showing a page: the link handed over
  // waits until it is answered and the show is over (the box gone, its loop may still be running), as
  // showing it now would take the page away from under that show.
  if (QApplication::activeModalWidget() || TKDXpage::AnyLoading()) {
    timer1_.start();
    return;
  }
  linkPending_ = false;
  FollowZettarLink(pendingLink_);
  if (windowState() & Qt::WindowMinimized) setWindowState(Qt::WindowMaximized);
  raise();
  activateWindow();
}

void TMainForm::Timer1Timer() {
  timer1_.stop();
  // The tag stays set while the window is switched, so the shows and resizes of the switch are not
  // taken for the reader's own (the first show would open a document again).
  const int tag = timerTag_;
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
  timerTag_ = 0;
  editor_->FocusActiveControl();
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
  const std::string list = PasswordListFile("", mainKDXset_->KDXFileName());
  std::error_code ec;
  fs::remove(list, ec);
  ForgetSessionPagePasswords(list);  // the answers of this run go too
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

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  // Text selected in the page (by the mouse or by Shift and the arrows) becomes the X primary
  // selection, as in any other program of the desktop, once the box has taken the event.
  if ((e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
    auto* box = dynamic_cast<TKDXbox*>(watched);
    if (box && box->window() == this && QGuiApplication::clipboard()->supportsSelection()) {
      QPointer<TKDXbox> at(box);
      QTimer::singleShot(0, this, [at] {
        if (!at || !at->SelExists) return;
        QMimeData* all = at->SelectionMimeData();
        auto* plain = new QMimeData;
        plain->setText(all->text());
        delete all;
        QGuiApplication::clipboard()->setMimeData(plain, QClipboard::Selection);
      });
    }
  }
  if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return QMainWindow::eventFilter(watched, e);
  auto* w = static_cast<QWidget*>(watched);
  const int key = static_cast<QKeyEvent*>(e)->key();
  // Enter in the address box goes to the place typed, and the key goes no further. The box itself holds
  // the focus and hands keys to its line on its own, past this filter.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == historyCombo_ || watched == historyCombo_->lineEdit())) {
    ShowTypedAddress(historyCombo_->lineEdit()->text());
    return true;
  }
  const bool scrolling = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down;
  if (!scrolling || w->window() != this || editor_->isAncestorOf(w) || !editor_->ReadOnly()) return false;
  editor_->FocusActiveControl();
  QWidget* target = editor_->ActiveControl();
  if (!target || target == w) return false;
  // The key goes on to the page it was meant to scroll.
  auto* k = static_cast<QKeyEvent*>(e);
  QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), k->count());
  QApplication::sendEvent(target, &copy);
  return true;
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (timerTag_ > 0) {
    e->ignore();
    return;
  }
  editor_->SetAnimated(false);
  editor_->SetMainPageNumber(-1);
  editor_->SetReadOnly(true);
  if (!KeepsSettings()) {
    // The uninstall of the last e-book took the settings away: nothing of them comes back. The search
    // window, closed with this one, asks the same.
    QMainWindow::closeEvent(e);
    closed_ = true;
    CloseOtherWindows();
    return;
  }
  SavePlacement();
  WriteRegistryValue(kToolbarKey, "state", saveState().toBase64().toStdString());
  // An e-book uninstalled meanwhile (told by its uninstall, or the one shown gone from the disk) is not
  // written back.
  const bool currentGone = !currentFile_.empty() && !Exists(currentFile_);
  const auto removed = [&](const std::string& f) {
    return !f.empty() && ((currentGone && f == currentFile_) ||
                          std::find(removedEbooks_.begin(), removedEbooks_.end(), f) != removedEbooks_.end());
  };
  std::vector<std::string> files;
  if (removedEbooks_.empty() && !currentGone) {
    WriteOption("LastFile", currentFile_);
    files = recent_.Files();
  } else {
    // An uninstall closed the window, or the e-book shown went: what another window or the uninstall
    // wrote meanwhile stays, and only the entries naming a removed e-book go. The stored files older
    // than this window's come first, this window's last.
    const auto gone = [&](const std::string& f) {
      if (removed(f)) return true;
      for (const std::string& r : removedEbooks_) {
        std::error_code ec;
        if (fs::weakly_canonical(f, ec) == fs::weakly_canonical(r, ec) && !ec) return true;
      }
      return false;
    };
    const std::string stored = ReadOption("LastFile");
    if (!removed(currentFile_)) WriteOption("LastFile", currentFile_);
    else if (!stored.empty() && gone(stored)) WriteOption("LastFile", "");
    for (size_t i = 0; i < RecentFiles::kMax; ++i) {
      const std::string f = ReadSectionValue("RecentFile", std::to_string(i));
      const auto& own = recent_.Files();
      if (!f.empty() && !gone(f) && std::find(own.begin(), own.end(), f) == own.end() &&
          std::find(files.begin(), files.end(), f) == files.end())
        files.push_back(f);
    }
    for (const auto& f : recent_.Files())
      if (!removed(f)) files.push_back(f);
    if (files.size() > RecentFiles::kMax) files.erase(files.begin(), files.end() - RecentFiles::kMax);
  }
  for (size_t i = 0; i < RecentFiles::kMax; ++i) {
    WriteSectionValue("RecentFile", std::to_string(i), i < files.size() ? files[i] : std::string());
  }
  QMainWindow::closeEvent(e);
  closed_ = true;
  CloseOtherWindows();
}

void TMainForm::CloseOtherWindows() {
  // The program is this window: the separate windows its links opened, the search window, a presentation
  // and any other window of the program close with it, so that none keeps the program running without it.
  // (Menus, tool tips and the window's own floating tool bars are not windows of their own; another
  // main window, and the separate windows it opened, are another program's.)
  SeparateViewerWindows().CloseAllOf(this);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible() || qobject_cast<QToolBar*>(w) || qobject_cast<QMainWindow*>(w) ||
        qobject_cast<TFseparato*>(w))
      continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) w->close();
  }
}

bool TMainForm::ShowsEbook(const std::string& file, bool closing) {
  const auto same = [&](const std::string& f) {
    std::error_code ec;
    return !f.empty() && (f == file || fs::weakly_canonical(f, ec) == fs::weakly_canonical(file, ec));
  };
  const bool shows = same(currentFile_);
  if (!closing) return shows;
  std::vector<std::string> named;
  for (const auto& f : recent_.Files())
    if (same(f)) named.push_back(f);
  if (shows) named.push_back(currentFile_);
  for (const auto& f : named) {
    removedEbooks_.push_back(f);
    RemoveRecentFile(f);
  }
  if (shows) {
    closedByUninstall_ = true;
    QTimer::singleShot(0, this, [this] { CloseForRemovedEbook(); });
  }
  return shows;
}

std::optional<std::string> TMainForm::RunsFrom(const std::string& folder, bool closing) {
  if (closed_ || folder.empty() || programFolder_.empty()) return std::nullopt;
  const auto whole = [](const std::string& f) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(f, ec), ec);
    return (ec ? fs::path(f) : p).lexically_normal();
  };
  // Inside the folder: the folder's parts lead the program folder's.
  const fs::path going = whole(folder), own = whole(programFolder_);
  auto g = going.begin(), o = own.begin();
  for (; g != going.end() && !g->empty(); ++g, ++o)
    if (o == own.end() || *g != *o) return std::nullopt;
  if (closing) {
    closedByUninstall_ = true;
    QTimer::singleShot(0, this, [this] { CloseForRemovedEbook(); });
  }
  return currentFile_;
}

bool TMainForm::KeepsSettings() const { return !closedByUninstall_ || !install::InstalledEbooks().empty(); }

void TMainForm::CloseForRemovedEbook() {
  // A box open in this program (a password question in the middle of showing a page, the search or
  // print dialog) is cancelled first; the window closes once its loop has ended, not from inside it,
  // where the page being shown would be taken away from under its own show.
  if (QWidget* box = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    else box->close();
    QTimer::singleShot(50, this, [this] { CloseForRemovedEbook(); });
    return;
  }
  if (TKDXpage::AnyLoading()) {
    QTimer::singleShot(50, this, [this] { CloseForRemovedEbook(); });
    return;
  }
  close();
}

}  // namespace vellum::reader
