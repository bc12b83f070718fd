// The authoring main window: creation, the services the commands use, the command state of the menus
// and tool bars, and running a command through the registry.
#include "authoring/TMainForm.h"
#include "authoring/StatusPanels.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "authoring/CommandTable.h"
#include "authoring/EditedObject.h"
#include "authoring/EditorClipboard.h"
#include "authoring/FormatToolbars.h"
#include "authoring/LinkDispatcher.h"
#include "authoring/ProgramOptions.h"
#include "authoring/commands/EditCommands.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TFlistErr.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/OptionStore.h"
#include "common/system/ProgramFlags.h"
#include "common/Messages.h"
#include "convert/ConvertLayer.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "textbox/formats/CaretFormat.h"
#include "textbox/TKDXbox.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KeyboardMenuRequest.h"
#include "platform/ModalDialogs.h"
#include "platform/Win1252.h"
#include "platform/UserPrompts.h"
#include "views/forms/FormRequests.h"
#include "views/forms/TMyyButton.h"
#include "views/print/PageSetup.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

const char* kToolbarKey = "\\SOFTWARE\\BR\\Vellumark_E\\toolbar";

}  // namespace

TMainForm::TMainForm(const StartRequest& request, QWidget* parent)
    : QMainWindow(parent),
      request_(request),
      document_(std::make_unique<TKDXset>()),
      library_(std::make_unique<TKDXset>()),
      folders_(ProgramFolders::Current()) {
  setObjectName("MainForm");
  RegisterConvertLayer();  // the text box copies and pastes plain text through it
  EnableShiftF10MenuRequest();
  ProgramTitle = "Vellumark";
  state_.ready = false;
  resize(1000, 720);
  RegisterAuthoringCommands(commands_);

  // Form fields on pages take their sizes from the window's font.
  SetFormFieldFont(font());
  ProgramClosing = false;  // a new main window: the program is not closing
  BuildEditor();

  BuildMenus();
  BuildPopups();
  BuildToolbars();
  BuildFormatToolbars();
  BuildStatusBar();
  ConnectEditorHooks();
  // Undo shows what the history holds whatever recorded or took back a step: a picture's or an area's
  // own menu, a key handled by the control, a replace run from the search window.
  document_->UndoHistory().SetOnChange([this] { EditedControlChanged(false); });
  // The modified mark follows the document whatever changed it (a dialog, a window of its own, a drop),
  // once the change in hand has ended.
  auto marksChanged = [this] {
    if (modifiedMarksQueued_) return;
    modifiedMarksQueued_ = true;
    QTimer::singleShot(0, this, [this] { ShowModifiedMarks(); });
  };
  document_->Modified.SetOnChange(marksChanged);
  state_.modified.SetOnChange(marksChanged);
  // "P modified" follows the editor and its page views as the document's mark does.
  editor_->SetOnMarksChanged(marksChanged);
  std::error_code ec;
  examplesPresent_ = std::filesystem::is_regular_file(folders_.examples + "/index.kdx", ec);

  cache_.SetLimit(FormLimitFrom(ReadOption("FormLim")));
  cache_.SetHost(this, &state_);
  InstallDialogPackages(services_);
  // A form that mails before the user's address is known asks for it through this window's set-up.
  SetFormMailSetup([this] { Run(CommandId::EmailOptions); });
  // Separate windows and the player search and set up the printer through this window.
  SetMainWindowCommands(this, {[this] { Run(CommandId::SearchButton); }, [this] { Run(CommandId::PrinterSetup); },
                               [this] { Run(CommandId::MarginsSetup); }});
  services_.SetPageViewFinder([this] { return CurrentPageView(); });
  if (ReadOption("NotSaveTool") == "0")
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(ReadRegistryValue(kToolbarKey, "state"))));
  // The window comes back where it was closed (a place on a screen that has gone is moved onto one).
  if (!request_.helpViewerMode) {
    const std::string placement = ReadRegistryValue(kAuthoringFormsKey, "Placement");
    if (!placement.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(placement)));
  }

  WriteNetworkDefaults();
  // Frame layouts are the user's own files: their folder lives with the user's data.
  std::filesystem::create_directories(folders_.userData + "/FrameTemplates", ec);

  timerNextAction_.setSingleShot(true);
  timerNextAction_.setInterval(300);
  connect(&timerNextAction_, &QTimer::timeout, this, &TMainForm::TimerNextActionTimer);
  connect(&timerSave_, &QTimer::timeout, this, &TMainForm::TimerSaveTimer);
  timerRuler_.setSingleShot(true);
  timerRuler_.setInterval(100);
  connect(&timerRuler_, &QTimer::timeout, this, &TMainForm::TimerRulerTimer);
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
  c.editor = editor_;
  return c;
}

void TMainForm::BuildStatusBar() {
  positionPanel_ = new TStatusPanel(70, this);
  positionPanel_->setObjectName("StatusPanel0");
  statusBar()->addPermanentWidget(positionPanel_);
  modifiedPanel_ = new TStatusPanel(90, this);
  statusBar()->addPermanentWidget(modifiedPanel_);
  pageModifiedPanel_ = new TStatusPanel(80, this);
  statusBar()->addPermanentWidget(pageModifiedPanel_);
  descriptionPanel_ = new QLabel(this);
  descriptionPanel_->setObjectName("StatusPanel3");
  descriptionPanel_->setMinimumWidth(200);
  statusBar()->addPermanentWidget(descriptionPanel_);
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
  if (!state_.helpViewerMode && speller_) ApplySpellerOptions(*speller_);
  if (!state_.helpViewerMode) {
    editor_->AutoSpellCheck = ReadSectionValue("orto", "auto") != "0";
    editor_->AutoEngQuote = ReadOption("Virgolette") == "1";
    document_->AltFromName = ReadOption("Alt") == "1";
    document_->MakeBackup = ReadOption("Bak") != "0";
  }
  // The search window is taken off the screen; it and the link explorer stay on top as the option says.
  const bool onTop = ReadOption("CercaTop") == "1";
  if (QWidget* search = cache_.Find(kSearchFormClass)) {
    search->hide();
    SetStayOnTop(search, onTop);
    SetStayOnTop(findChild<QWidget*>(kLinkExplorerClass, Qt::FindDirectChildrenOnly), onTop);
  }
  if (panelBordo_) panelBordo_->setVisible(ReadOption("BordoSx") == "1");
  ApplyBrowserPreviewItems();
  LoadPointerSet();
}

void TMainForm::ApplyBrowserPreviewItems() {
  QMenu* menu = Menu(MenuId::BrowserPreview);
  if (!menu) return;
  if (!browserSeparator_) {
    browserSeparator_ = menu->addSeparator();
    browserSeparator_->setObjectName("N28");
  }
  bool after = false;
  for (QAction* a : menu->actions()) {
    if (after) {
      menu->removeAction(a);
      delete a;
    }
    if (a == browserSeparator_) after = true;
  }
  const std::vector<BrowserEntry> browsers = ReadProgramOptionValues(3).browsers;
  browserSeparator_->setVisible(!browsers.empty());
  // The items name the browsers the options list; showing pages in another program is not part of this
  // system, so they stay greyed.
  for (size_t n = 0; n < browsers.size(); ++n) {
    const QString name = ToUnicode(browsers[n].name);
    for (const QString& caption : {"Current page in " + name, "All hypertext in " + name}) {
      QAction* item = menu->addAction(caption);
      item->setData(static_cast<int>(n));
      item->setEnabled(false);
    }
  }
}

void TMainForm::HideObjectToolbars() {
  for (ToolbarId bar : {ToolbarId::Format, ToolbarId::Paragraph, ToolbarId::Edit, ToolbarId::Image, ToolbarId::Table,
                        ToolbarId::Insertions, ToolbarId::Floating}) {
    Toolbar(bar)->setVisible(false);
    Toolbar(bar)->setEnabled(false);
  }
}

CommandStateInput TMainForm::StateInput() const {
  CommandStateInput in;
  in.helpViewerMode = state_.helpViewerMode;
  in.editMode = state_.editMode;
  in.canUndo = document_->UndoHistory().CanUndo();
  in.examplesPresent = examplesPresent_;
  const TKDXbox* box = ActiveBox();
  // One notion of what is being worked on: the kind of the editor's active control. The object tool bars
  // and menus follow it in edit mode; the clipboard rules follow a selected page object in preview too.
  QWidget* active = editor_ ? editor_->ActiveControl() : nullptr;
  const EditedObject kind = active && editor_->isAncestorOf(active) ? EditedObjectOf(active) : EditedObject::None;
  // Text shown on the page but edited on its own page (a shared header's table cell) with the focus: the
  // commands that change text or the object worked on before stand greyed there, as its keys change
  // nothing; the page's own commands stay.
  in.inactiveText = state_.editMode && editor_ && editor_->FocusInInactiveText();
  in.edited = state_.editMode && !state_.helpViewerMode && !in.inactiveText ? kind : EditedObject::None;
  const bool objectEdited = in.edited != EditedObject::None && !ObjectToolbarEnabled(ToolbarId::Format, in.edited);
  in.textActive = state_.editMode && box && !box->ReadOnly() && !objectEdited && !in.inactiveText;
  // Text selected in preview or in the help viewer can be copied too.
  in.hasSelection = box && box->SelExists;
  in.objectActive = IsPageObject(kind) && !in.inactiveText;
  const EditorClipboard& clipboard = CurrentEditorClipboard();
  in.canCut = bool(clipboard.cut);
  in.canCopy = bool(clipboard.copy);
  in.canPaste = bool(clipboard.paste);
  in.historyBack = history_.HasPrevious();
  in.historyForward = history_.HasNext();
  in.lastAnchorKnown = state_.lastAnchorNumber != -1;
  in.showNested = editor_ && editor_->ShowNested();
  if (const auto* button = dynamic_cast<const TMyyButton*>(active); button && kind != EditedObject::None)
    in.buttonLink = button->LinkObject() != nullptr;
  if (box && !state_.helpViewerMode) {
    if (const TKDXoggetto* link = box->TextAttributes().GetLink()) in.caretLink = link->Kind() == speclink ? 2 : 1;
    if (const CellTable* table = in.textActive ? TableOfCell(*box) : nullptr) {
      in.tableColumns = table->CellColumns();
      in.tableRows = table->CellRows();
    }
  }
  return in;
}

void TMainForm::RefreshCommandState() {
  if (commandStateHolds_ > 0) {
    commandStatePending_ = true;
    return;
  }
  commandStatePending_ = false;
  const CommandStateInput in = StateInput();
  for (const CommandInfo& info : CommandTable()) {
    QAction* a = Action(info.id);
    if (!a) continue;
    const CommandStatus s = StateOf(commands_, info.id, in);
    a->setVisible(s.visible);
    a->setEnabled(s.enabled);
    if (a->isCheckable() && commands_.Of(info.id).checked) a->setChecked(s.checked);
  }
  // A menu with nothing left to show goes too; submenus come after their menus in the table, so they
  // are settled first.
  const auto menus = MenuTable();
  for (auto m = menus.rbegin(); m != menus.rend(); ++m) {
    QMenu* menu = Menu(m->id);
    const QList<QAction*> items = menu->actions();
    const bool any = std::any_of(items.begin(), items.end(), [](QAction* a) { return !a->isSeparator() && a->isVisible(); });
    menu->menuAction()->setVisible(any && MenuVisible(m->id, in));
    menu->menuAction()->setEnabled(MenuEnabled(m->id, in));
  }
  const bool editing = state_.editMode && !state_.helpViewerMode;
  for (const PopupEntry& item : popupItems_) ApplyPopupItemState(item, in);
  // A frame menu already open keeps what its opening found about the frame's page.
  if (QMenu* frameMenu = Popup(PopupId::FrameChild); frameMenu && frameMenu->isVisible())
    PrepareEditFrameItem(frameMenu, popupOpenedOn_[static_cast<size_t>(PopupId::FrameChild)]);
  for (PopupId id : {PopupId::Input, PopupId::Simple})
    if (QMenu* menu = Popup(id); menu && menu->isVisible()) PreparePropertiesItem(menu, popupOpenedOn_[static_cast<size_t>(id)]);
  // The link button's hint says where the link at the caret leads.
  if (QAction* link = Action(CommandId::LinkButton)) {
    const TKDXbox* box = ActiveBox();
    const TKDXoggetto* target = box && in.caretLink ? box->TextAttributes().GetLink() : nullptr;
    const TKDXpage* view = box ? box->Page() : nullptr;
    link->setToolTip(target ? "Link to: " + ToUnicode(target->GetDescription(view ? view->EditCopy() : nullptr))
                            : QString("Link"));
  }
  const CommandStatus drop = StateOf(commands_, CommandId::UndoDrop, in);
  // The arrow shown or hidden first: the bar's change of its item enables the arrow again.
  if (QAction* dropAction = Toolbar(ToolbarId::File)->findChild<QAction*>("UndoDropAction")) dropAction->setVisible(drop.visible);
  undoDrop_->setEnabled(drop.enabled);
  // The format tool bars follow the text box being edited and show the format at its caret.
  if (state_.editMode && !state_.helpViewerMode) {
    {
      ToolbarLayoutBatch batch(*this);
      for (ToolbarId bar : {ToolbarId::Format, ToolbarId::Paragraph}) {
        Toolbar(bar)->setVisible(true);
        Toolbar(bar)->setEnabled(in.textActive);
      }
      // The insertions bar stays where the user put it (shown or not), enabled as the Insert menu is.
      Toolbar(ToolbarId::Insertions)->setEnabled(MenuEnabled(MenuId::Insert, in));
      // The object tool bars: there, and enabled, for the kind of control being edited.
      for (ToolbarId bar : {ToolbarId::Table, ToolbarId::Image, ToolbarId::Floating}) {
        const bool on = in.edited != EditedObject::None && ObjectToolbarEnabled(bar, in.edited);
        Toolbar(bar)->setVisible(on);
        Toolbar(bar)->setEnabled(on);
      }
    }
    if (in.textActive) formatBars_->ShowCaretFormat(ReadCaretFormat(ActiveBox()));
  }
  ShowModifiedMarks();
  // Panels 0 and 3 belong to edit mode; in preview a text box shows its page as the simple text.
  if (!state_.helpViewerMode) {
    const StatusPanels panels = DescribeEditedControl(editor_->ActiveControl(), *document_, editing);
    if (!editing) {
      positionPanel_->SetPanelText(QString());
      descriptionPanel_->clear();
      // A message of its own (a search's end, a hint) stays until it goes.
      const QString shown = statusBar()->currentMessage();
      if (!panels.simpleText.isEmpty() && (shown.isEmpty() || shown.startsWith("Text: ")))
        statusBar()->showMessage(panels.simpleText);
    } else if (panels.known) {
      positionPanel_->SetPanelText(panels.position);
      descriptionPanel_->setText(panels.description);
    }
  }
  UpdateRuler();
}

void TMainForm::ShowModifiedMarks() {
  modifiedMarksQueued_ = false;
  if (mainClosing_ || !editor_ || !modifiedPanel_) return;
  // "HY modified": the document has changes; "P modified": the page shown has edits not yet stored.
  const bool writable = state_.editMode && !state_.helpViewerMode && !editor_->ReadOnly();
  modifiedPanel_->SetPanelText(writable && WindowModified(Context()) ? "HY modified" : QString());
  pageModifiedPanel_->SetPanelText(writable && EditorModified() ? "P modified" : QString());
}

void TMainForm::ApplyPopupItemState(const PopupEntry& item, const CommandStateInput& in) const {
  const bool editing = state_.editMode && !state_.helpViewerMode;
  const CommandStatus s = StateOf(commands_, item.id, in);
  const bool visible = s.visible && !(item.flags & kItemHidden) && (editing || !(item.flags & kItemEditModeOnly));
  item.action->setVisible(visible);
  item.action->setEnabled(visible && s.enabled);
}

bool TMainForm::Dispatch(CommandId id) {
  CommandContext c = Context();
  bool ran = false;
  RunCommand([&] { ran = commands_.Run(id, c); });
  if (ran) {
    // A command may have named a page (its words when it was stored, its old name given back by an undo).
    RefreshPageNames();
    RefreshCommandState();
  }
  return ran;
}

void TMainForm::Run(CommandId id) {
  if (!Dispatch(id)) return;
  // Undo puts the focus where its step says.
  if (state_.editMode && id != CommandId::EditUndo && id != CommandId::UndoDrop) editor_->FocusActiveControl();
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
    QAction* a = Menu(MenuId::File)->addAction(QString::fromLocal8Bit(name.c_str()).replace('&', "&&"));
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
  dialog.setWindowTitle("Saving failed!");
  dialog.SetErrors(errors);
  ExecModal(dialog);
}

void TMainForm::OpenWithDesktop(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
}

void TMainForm::RestartSaveTimer() {
  if (timerSave_.isActive()) timerSave_.start();
}

void TMainForm::CloseWindow() { close(); }

}  // namespace vellum
