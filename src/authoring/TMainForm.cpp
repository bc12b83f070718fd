// The authoring main window: creation, the menus and tool bars built from the command table, the
// services the commands use, and the dispatch of menu items to command bodies.
#include "authoring/TMainForm.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QIconEngine>
#include <QPainter>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "authoring/CommandTable.h"
#include "authoring/EditorClipboard.h"
#include "authoring/FormatToolbars.h"
#include "authoring/commands/EditCommands.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/HelpCommands.h"
#include "authoring/commands/PrintCommands.h"
#include "authoring/widgets/TFlistErr.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "authoring/packing/TFErr.h"
#include "common/OptionStore.h"
#include "common/Messages.h"
#include "convert/ConvertLayer.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "textbox/formats/CaretFormat.h"
#include "textbox/TKDXbox.h"
#include "platform/Folders.h"
#include "platform/UserPrompts.h"
#include "views/print/PageSetup.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

const char* kToolbarKey = "\\SOFTWARE\\BR\\Vellumark_E\\toolbar";

// Tool-bar pictures: the desktop theme's icon of that name, else the style's picture. An icon is made
// when it is first painted, so menus never opened and tool bars never shown cost nothing at start-up;
// the style's single pixmap (kept in the pixmap cache) is much cheaper than its full set of sizes.
class LazyIconEngine : public QIconEngine {
 public:
  LazyIconEngine(const char* themeName, QStyle::StandardPixmap fallback) : themeName_(themeName), fallback_(fallback) {}
  void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(p, r, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override { return Icon().pixmap(size, mode, state); }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override { return Icon().actualSize(size, mode, state); }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return Icon().availableSizes(mode, state); }
  bool isNull() override { return false; }
  QIconEngine* clone() const override { return new LazyIconEngine(*this); }

 private:
  const QIcon& Icon() {
    if (icon_.isNull()) {
      if (themeName_ && QIcon::hasThemeIcon(themeName_)) icon_ = QIcon::fromTheme(themeName_);
      else icon_ = QIcon(QApplication::style()->standardPixmap(fallback_));
    }
    return icon_;
  }
  const char* themeName_;
  QStyle::StandardPixmap fallback_;
  QIcon icon_;
};

QIcon Lazy(const char* themeName, QStyle::StandardPixmap fallback) { return QIcon(new LazyIconEngine(themeName, fallback)); }

QIcon IconOf(CommandId id) {
  switch (id) {
    case CommandId::FileNew: return Lazy("document-new", QStyle::SP_FileIcon);
    case CommandId::FileOpen: return Lazy("document-open", QStyle::SP_DialogOpenButton);
    case CommandId::FileSave: return Lazy("document-save", QStyle::SP_DialogSaveButton);
    case CommandId::FilePrint: return Lazy("document-print", QStyle::SP_FileDialogDetailedView);
    case CommandId::EditUndo: return Lazy("edit-undo", QStyle::SP_ArrowBack);
    case CommandId::EditCut: return Lazy("edit-cut", QStyle::SP_DialogDiscardButton);
    case CommandId::EditCopy: return Lazy("edit-copy", QStyle::SP_FileDialogContentsView);
    case CommandId::EditPaste: return Lazy("edit-paste", QStyle::SP_DialogApplyButton);
    case CommandId::ReadOnly: return Lazy("document-edit", QStyle::SP_FileDialogListView);
    case CommandId::NewPage: return Lazy(nullptr, QStyle::SP_FileDialogNewFolder);
    case CommandId::InsertPicture: return Lazy("insert-image", QStyle::SP_DirIcon);
    case CommandId::InsertTable: return Lazy("insert-table", QStyle::SP_FileDialogDetailedView);
    case CommandId::InsertLink: return Lazy("insert-link", QStyle::SP_DirLinkIcon);
    case CommandId::FormatFont: return Lazy("format-text-bold", QStyle::SP_FileDialogInfoView);
    case CommandId::FormatParagraph: return Lazy("format-justify-left", QStyle::SP_FileDialogListView);
    default: return {};
  }
}

}  // namespace

TMainForm::TMainForm(const StartRequest& request, QWidget* parent)
    : QMainWindow(parent),
      request_(request),
      document_(std::make_unique<TKDXset>()),
      library_(std::make_unique<TKDXset>()),
      folders_(ProgramFolders::Current()) {
  setObjectName("MainForm");
  RegisterConvertLayer();  // the text box copies and pastes plain text through it
  ProgramTitle = "Vellumark";
  state_.ready = false;
  resize(1000, 720);

  BuildEditor();

  BuildMenus();
  BuildToolbars();
  BuildFormatToolbars();
  BuildUndoDrop();
  BuildStatusBar();
  std::error_code ec;
  examplesPresent_ = std::filesystem::is_regular_file(folders_.examples + "/index.kdx", ec);

  cache_.SetLimit(FormLimitFrom(ReadOption("FormLim")));
  cache_.SetHost(this, &state_);
  InstallDialogPackages(services_);
  services_.SetPageViewFinder([this] { return CurrentPageView(); });
  if (ReadOption("NotSaveTool") == "0")
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(ReadRegistryValue(kToolbarKey, "state"))));

  WriteNetworkDefaults();
  // Frame layouts are the user's own files: their folder lives with the user's data.
  std::filesystem::create_directories(folders_.userData + "/FrameTemplates", ec);

  timerNextAction_.setSingleShot(true);
  timerNextAction_.setInterval(300);
  connect(&timerNextAction_, &QTimer::timeout, this, &TMainForm::TimerNextActionTimer);
  connect(&timerSave_, &QTimer::timeout, this, &TMainForm::TimerSaveTimer);
  timerRuler_.setSingleShot(true);
  timerRuler_.setInterval(100);
  splashTimer_.setSingleShot(true);
  splashTimer_.setInterval(1500);
  connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) AppActivate();
    else AppDeActivate();
  });

  CommandContext c = Context();
  SetDocumentCaption(c, "Untitled");
  HideObjectToolbars();
  ReadProgramOptions();
  state_.editMode = false;
  state_.ready = true;
  savedReady_ = true;
  setAcceptDrops(true);
  RefreshCommandState();
}

CommandContext TMainForm::Context() {
  CommandContext c{*document_, state_, recent_, Prompts(), *this, folders_, &cache_};
  c.services = &services_;
  c.applicationTitle = request_.title;
  return c;
}

void TMainForm::BuildMenus() {
  for (int m = 0; m < 7; ++m) {
    menus_[size_t(m)] = menuBar()->addMenu(tr(MenuCaption(static_cast<MenuId>(m))));
    menus_[size_t(m)]->setObjectName(MenuCaption(static_cast<MenuId>(m)));
  }
  for (const CommandInfo& info : CommandTable()) {
    QMenu* menu = Menu(info.menu);
    if (info.separatorBefore) menu->addSeparator();
    QAction* a = menu->addAction(IconOf(info.id), tr(info.caption));
    a->setObjectName(info.name);
    if (*info.shortcut) a->setShortcut(QKeySequence(info.shortcut));
    a->setStatusTip(info.hint);
    a->setToolTip(QString(info.hint));
    if (info.id == CommandId::ReadOnly) a->setCheckable(true);
    const CommandId id = info.id;
    connect(a, &QAction::triggered, this, [this, id] { Run(id); });
    actions_[static_cast<size_t>(info.id)] = a;
  }
  recentSeparator_ = Menu(MenuId::File)->addSeparator();
  recentSeparator_->setObjectName("Nrecent");
  recentSeparator_->setVisible(false);
}

void TMainForm::BuildToolbars() {
  for (int b = 0; b < 9; ++b) {
    const auto bar = static_cast<ToolbarId>(b);
    auto* t = new TOvToolBar97(tr(ToolbarTitle(bar)), this);
    t->setObjectName(ToolbarName(bar));
    t->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, t);
    toolbars_[size_t(b)] = t;
  }
  for (const CommandInfo& info : CommandTable())
    if (info.toolbar != ToolbarId::None) Toolbar(info.toolbar)->addAction(Action(info.id));
}

void TMainForm::BuildFormatToolbars() {
  FormatToolbars::Hooks hooks;
  hooks.activeBox = [this]() -> TKDXbox* { return state_.editMode && !state_.helpViewerMode ? ActiveBox() : nullptr; };
  hooks.document = [this] { return document_.get(); };
  hooks.changed = [this] {
    if (state_.editMode) editor_->FocusActiveControl();
    EditorStateChanged();
  };
  formatBars_ = new FormatToolbars(Toolbar(ToolbarId::Format), Toolbar(ToolbarId::Paragraph), std::move(hooks), this);
  editor_->OnAddStyle = [this](QObject*) { formatBars_->FillStyleCombo(); };
}

void TMainForm::BuildStatusBar() {
  modifiedPanel_ = new QLabel(this);
  modifiedPanel_->setMinimumWidth(90);
  statusBar()->addPermanentWidget(modifiedPanel_);
  pageModifiedPanel_ = new QLabel(this);
  pageModifiedPanel_->setMinimumWidth(80);
  statusBar()->addPermanentWidget(pageModifiedPanel_);
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString&) {});
}

void TMainForm::WriteNetworkDefaults() {
  // Publishing configurations kept for the stored settings' sake; nothing here reads them.
  if (ReadSectionValue("zettarnet", "numConfTot").empty()) {
    WriteSectionValue("zettarnet", "numConfTot", "1");
    WriteSectionValue("zettarnet", "numSelectedConf", "0");
    const std::pair<const char*, const char*> values[] = {
        {"directoryGet", "c:\\temp"}, {"zettarBaseDir", "/scripts/cgi-zettar/"}, {"zettarBaseDir2", "/scripts/cgi-zettar/"},
        {"zettarCGI", "zettard.dll"}, {"zettarUpCGI", "zettarupd.dll"}, {"nomeConf", "DefaultNT"}, {"port", "80"},
        {"server", "server.invalid"}, {"sezione", "0"}, {"timeout", "30"}, {"user", "default"}};
    for (const auto& [name, value] : values) WriteSectionValue("zettarnet\\0", name, value);
  }
  if (ReadSectionValue("ftpnet", "numConfTot").empty()) {
    WriteSectionValue("ftpnet", "numConfTot", "1");
    for (const char* n : {"numSelectedConf", "numSelectedConf0", "numSelectedConf1", "numSelectedConf2"}) WriteSectionValue("ftpnet", n, "0");
    const std::pair<const char*, const char*> values[] = {{"BaseDir", "/"}, {"nomeConf", "Default"}, {"port", "21"}, {"savePass", "0"},
                                                          {"server", "ftp.invalid"}, {"timeout", "30"}, {"user", "anonymous"}, {"useScript", "0"}};
    for (const auto& [name, value] : values) WriteSectionValue("ftpnet\\0", name, value);
  }
}

void TMainForm::ReadProgramOptions() {
  ReadyGuard ready(state_);
  bool ok = false;
  const int maxCache = QString::fromStdString(ReadOption("maxCacheImg")).toInt(&ok);
  document_->MaxCacheImg = ok ? maxCache : 20;
  const int undoDeep = QString::fromStdString(ReadOption("undoDeep")).toInt(&ok);
  document_->SetUndoDeep(ok ? undoDeep : 20);
  if (ReadOption("PromemSave") != "1") {
    timerSave_.stop();
  } else {
    // Bounded to a day: minutes * 60000 must fit the timer's int.
    int minutes = QString::fromStdString(ReadOption("TimeSave")).toInt(&ok);
    if (!ok || minutes <= 0) minutes = 5;
    minutes = std::min(minutes, 1440);
    timerSave_.setInterval(minutes * 60000);
    timerSave_.start();
  }
  if (!state_.helpViewerMode) {
    document_->AltFromName = ReadOption("Alt") == "1";
    document_->MakeBackup = ReadOption("Bak") != "0";
  }
}

void TMainForm::HideObjectToolbars() {
  for (ToolbarId bar : {ToolbarId::Format, ToolbarId::Paragraph, ToolbarId::Edit, ToolbarId::Image, ToolbarId::Table,
                        ToolbarId::Insertions, ToolbarId::Floating}) {
    Toolbar(bar)->setVisible(false);
    Toolbar(bar)->setEnabled(false);
  }
}

void TMainForm::RefreshCommandState() {
  CommandStateInput in;
  in.helpViewerMode = state_.helpViewerMode;
  in.editMode = state_.editMode;
  in.canUndo = document_->UndoHistory().CanUndo();
  in.examplesPresent = examplesPresent_;
  const TKDXbox* box = state_.editMode ? ActiveBox() : nullptr;
  in.textActive = box && !box->ReadOnly();
  in.hasSelection = box && box->SelExists;
  const EditorClipboard& clipboard = CurrentEditorClipboard();
  in.canCut = bool(clipboard.cut);
  in.canCopy = bool(clipboard.copy);
  in.canPaste = bool(clipboard.paste);
  for (const CommandInfo& info : CommandTable()) {
    const CommandStatus s = StateOf(info.id, in);
    QAction* a = Action(info.id);
    a->setVisible(s.visible);
    a->setEnabled(s.enabled);
    if (a->isCheckable()) a->setChecked(s.checked);
  }
  for (int m = 0; m < 7; ++m) menus_[size_t(m)]->menuAction()->setVisible(MenuVisible(static_cast<MenuId>(m), in));
  undoDrop_->setEnabled(Action(CommandId::EditUndo)->isEnabled());
  if (QAction* drop = Toolbar(ToolbarId::File)->findChild<QAction*>("UndoDropAction")) drop->setVisible(Action(CommandId::EditUndo)->isVisible());
  // The format tool bars follow the text box being edited and show the format at its caret.
  if (state_.editMode && !state_.helpViewerMode) {
    for (ToolbarId bar : {ToolbarId::Format, ToolbarId::Paragraph}) {
      Toolbar(bar)->setVisible(true);
      Toolbar(bar)->setEnabled(in.textActive);
    }
    if (in.textActive) formatBars_->ShowCaretFormat(ReadCaretFormat(const_cast<TKDXbox*>(box)));
  }
  // "HY modified": the document has changes; "P modified": the page shown has edits not yet stored.
  const bool writable = state_.editMode && !state_.helpViewerMode && !editor_->ReadOnly();
  modifiedPanel_->setText(writable && WindowModified(Context()) ? "HY modified" : QString());
  pageModifiedPanel_->setText(writable && EditorModified() ? "P modified" : QString());
  UpdateRuler();
}

void TMainForm::Run(CommandId id) {
  if (!CommandAvailable(id)) return;
  CommandContext c = Context();
  RunCommand([&] {
    switch (id) {
      case CommandId::FileNew: FileNew(c); break;
      case CommandId::FileOpen: FileOpen(c); break;
      case CommandId::FileSave: FileSave(c); break;
      case CommandId::FileSaveAs: FileSaveAs(c); break;
      case CommandId::SaveSfxEbook:
        // The packed e-book holds the saved document: an untitled one goes through Save As first.
        FileSave(c);
        if (c.state.saveSucceeded && c.state.documentFileName != "Untitled") packing::SaveSFXebook(c.state.documentFileName, this);
        break;
      case CommandId::SaveAsTemplate: Salvacomemodello1Click(c); break;
      case CommandId::FileExit: close(); break;
      case CommandId::ReadOnly: EditButtonClick(c, !Action(CommandId::ReadOnly)->isChecked()); break;
      case CommandId::EditUndo: UndoButtonClick(); break;
      case CommandId::EditCut:
      case CommandId::EditCopy:
      case CommandId::EditPaste: ClipboardCommand(id); break;
      case CommandId::FormatNormal: formatBars_->ApplyPosition(0); break;
      case CommandId::FormatSuperscript: formatBars_->ApplyPosition(2); break;
      case CommandId::FormatSubscript: formatBars_->ApplyPosition(1); break;
      case CommandId::Reformat: formatBars_->ApplyComboStyle(); break;
      case CommandId::HelpHowToUse: HelpHowToUse(c); break;
      case CommandId::Help: Help1Click(c); break;
      case CommandId::ExamplesInEditor: OpenExamples(c); break;
      case CommandId::PrinterSetup: Impostastampante1Click(*pageSetup_, this); break;
      case CommandId::PrintCurrentPage: Stampapaginacorrente1Click(*editor_, *document_, *pageSetup_, this); break;
      case CommandId::PrintAll: Stampatutte1Click(*editor_, *document_, *pageSetup_, this); break;
      case CommandId::SpellCheck: SpellCheckCommand(); break;
      default: break;  // the index and topic items only give the editor the focus
    }
  });
  RefreshCommandState();
  if (state_.editMode && id != CommandId::EditUndo) editor_->FocusActiveControl();
}

void TMainForm::AppShowHint(const QString& hint) {
  if (mainClosing_) return;
  if (hint.isEmpty() || state_.helpViewerMode) statusBar()->clearMessage();
  else statusBar()->showMessage(hint);
}

// ---- WindowServices

void TMainForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromLocal8Bit(caption.c_str())); }

void TMainForm::RecentFilesChanged() {
  for (QAction* a : recentActions_) delete a;
  recentActions_.clear();
  if (state_.helpViewerMode) return;
  for (const std::string& name : recent_.Names()) {
    QAction* a = Menu(MenuId::File)->addAction(QString::fromLocal8Bit(name.c_str()));
    connect(a, &QAction::triggered, this, [this, name] {
      CommandContext c = Context();
      RunCommand([&] { OpenRecentFile(c, name); });
      RefreshCommandState();
    });
    recentActions_ << a;
  }
  recentSeparator_->setVisible(!recentActions_.isEmpty());
}

void TMainForm::ShowSaveErrors(const std::vector<std::string>& errors) {
  if (state_.helpViewerMode || errors.empty()) return;
  TFlistErr dialog(this);
  dialog.setWindowTitle("Salvataggio non riuscito!");
  dialog.SetErrors(errors);
  dialog.exec();
}

void TMainForm::OpenWithDesktop(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
}

void TMainForm::RestartSaveTimer() {
  if (timerSave_.isActive()) timerSave_.start();
}

void TMainForm::CloseWindow() { close(); }

}  // namespace vellum
