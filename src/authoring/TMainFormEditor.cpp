// The main window's editor: the frame set showing the document's pages, edit mode and preview, the
// window's modified state, and the window's key preview that runs the Edit menu's keys.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QSplitter>
#include <QVBoxLayout>

#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/EditCommands.h"
#include "authoring/commands/LinkCommands.h"
#include "authoring/commands/PrintCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/print/PageSetup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "document/TKDXoggetto.h"

namespace vellum {

namespace {

// Keys that, in a read-only editor, bring the focus into it.
bool IsScrollKey(int key) { return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down; }

}  // namespace

void TMainForm::BuildEditor() {
  editorHost_ = new QWidget(this);
  editorHost_->setObjectName("PanelSottoInsiemeCornici");
  auto* layout = new QVBoxLayout(editorHost_);
  layout->setContentsMargins(0, 0, 0, 0);
  editor_ = new TKDXframeSet(editorHost_);
  editor_->setObjectName("Editor");
  editor_->SetHintMoveToCreate("Move this for creating frames");
  editor_->SetReadOnly(true);
  // Edits reach the document whenever a page is left: on a page change, before saving, at closing.
  editor_->SetSaveOnExit(true);
  // In preview a page with a timed change moves on by itself: slides run as the reader sees them.
  editor_->ActivePreview = true;
  editor_->SetLinkedKDXset(document_.get());
  pageSetup_ = std::make_unique<TPageSetupDialog>();
  InitMainPageSetup(*pageSetup_);
  editor_->PageSetupDialog = pageSetup_.get();
  layout->addWidget(editor_);
  BuildRuler();
  // The contents tree lies on the left of the editor, behind a 3-pixel splitter; it is made when first
  // shown (MakeContentsTree).
  treeSplit_ = new QSplitter(Qt::Horizontal, this);
  treeSplit_->setObjectName("SplitterTree");
  treeSplit_->setHandleWidth(3);
  treeSplit_->setChildrenCollapsible(false);
  treeSplit_->addWidget(editorHost_);
  treeSplit_->setStretchFactor(0, 1);
  // The left border: a narrow sunken strip along the window's left edge, shown when the options ask.
  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  panelBordo_ = new QFrame(central);
  panelBordo_->setObjectName("PanelBordo");
  panelBordo_->setFrameShape(QFrame::Panel);
  panelBordo_->setFrameShadow(QFrame::Sunken);
  panelBordo_->setFixedWidth(8);
  panelBordo_->hide();
  row->addWidget(panelBordo_);
  row->addWidget(treeSplit_, 1);
  setCentralWidget(central);
  // Key preview: the window sees the keys of the editor's controls first (FormKeyDown).
  qApp->installEventFilter(this);
}

void TMainForm::MakeContentsTree() {
  contentsTree_ = new TKDXorderedTreeView;
  contentsTree_->setObjectName("ContentsTree");
  contentsTree_->SetObjects(testoHtml);
  contentsTree_->SetEditable(false);
  contentsTree_->setDragEnabled(false);
  contentsTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  contentsTree_->setSelectionMode(QAbstractItemView::SingleSelection);
  contentsTree_->hide();
  treeSplit_->insertWidget(0, contentsTree_);
  connect(contentsTree_, &QTreeWidget::itemClicked, this, [this] { ShowTreePageLater(); });
  connect(contentsTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item && contentsTree_->hasFocus()) ShowTreePageLater();  // keys move the selection
  });
}

void TMainForm::SetContentsTreeVisible(bool on) {
  if (on && !contentsTree_) MakeContentsTree();
  if (on) {
    contentsTree_->SetLinkedKDXset(document_.get());
    contentsTree_->Reload();
    if (QTreeWidgetItem* first = contentsTree_->topLevelItem(0)) {
      first->setExpanded(true);
      contentsTree_->setCurrentItem(first);
    }
    treeSplit_->setSizes({220, std::max(200, treeSplit_->width() - 220)});
  }
  if (contentsTree_) contentsTree_->setVisible(on);
  if (QAction* a = Action(CommandId::SeeTocTree)) a->setChecked(on);
}

bool TMainForm::ContentsTreeVisible() const { return contentsTree_ && !contentsTree_->isHidden(); }

void TMainForm::ShowTreePageLater() {
  state_.nextAction = naShowTreePage;
  timerNextAction_.start();
}

void TMainForm::ShowTreePage() {
  QTreeWidgetItem* item = contentsTree_ ? contentsTree_->currentItem() : nullptr;
  TKDXtreeNode* node = item ? contentsTree_->ItemNode(item) : nullptr;
  TKDXoggetto* page = node ? contentsTree_->Tree.NodeObject(*node) : nullptr;
  if (page && !page->IsDeleted() && page->Kind() == testoHtml) editor_->SetMainPageNumber(page->Index());
}

TKDXbox* TMainForm::ActiveBox() const { return editor_ ? ActiveTextBox(*editor_) : nullptr; }

TKDXpage* TMainForm::CurrentPageView() {
  if (!editor_) return nullptr;
  // A pop-up menu's command asks about the control the menu was opened on; otherwise the edited one.
  QWidget* control = popupTarget_ && editor_->isAncestorOf(popupTarget_) ? popupTarget_.data() : editor_->ActiveControl();
  if (!control) control = ActiveBox();
  if (!control) return nullptr;
  // A text box is on its page view; a clickable area on its picture, and every page object on its text
  // box, so the page view is the first one up the control's parents.
  for (QWidget* w = control; w; w = w->parentWidget()) {
    auto* box = dynamic_cast<TKDXbox*>(w);
    TKDXpage* page = box ? box->Page() : dynamic_cast<TKDXpage*>(w);
    if (page) {
      pageView_ = page;
      break;
    }
  }
  return pageView_;
}

bool TMainForm::EditorModified() const {
  if (!editor_ || state_.helpViewerMode) return false;
  if (editor_->Modified) return true;
  for (FramePageView* view : editor_->FrameList())
    if (view->PageModified()) return true;
  return false;
}

void TMainForm::DocumentReplaced() {
  // A new or loaded document opens on its cover page; the mode decides whether it can be edited.
  editor_->SetReadOnly(true);
  // The history goes on across e-books: Previous leads back into the one shown before. Pages of an
  // e-book never saved cannot be shown again once it is gone.
  if (history_.DropStartingWith(HistoryLinkPrefix("")) && historyCombo_) {
    const QSignalBlocker block(historyCombo_);
    historyCombo_->clear();
    for (const std::string& item : history_.Items()) historyCombo_->addItem(QString::fromStdString(item));
    historyCombo_->setCurrentIndex(history_.Selected());
  }
  ClearQuickLinkTargets();
  // A document read from a file offers its first pages in the quick-link menus.
  if (!document_->KDXFileName().empty()) AddFirstPagesToQuickLinks();
  SpellerFollowsDocument();
  editor_->ShowCoverPage();
  if (ContentsTreeVisible()) SetContentsTreeVisible(true);
  ApplyEditMode();
  if (QWidget* search = cache_.Find(kSearchFormClass)) QMetaObject::invokeMethod(search, "ClearResults");
  if (QWidget* keywords = cache_.Find(kKeywordsFormClass)) QMetaObject::invokeMethod(keywords, "Refresh");
  if (QWidget* explorer = findChild<QWidget*>(kLinkExplorerClass, Qt::FindDirectChildrenOnly))
    QMetaObject::invokeMethod(explorer, "DocumentReplaced");
  if (formatBars_) formatBars_->FillStyleCombo();
  RefreshCommandState();
}

void TMainForm::EditorPageChanged() {
  if (mainClosing_) return;
  RefreshPageNames();  // the page left was stored
  const int page = editor_->MainPageNumber();
  if (page < 0) return;
  if (pageNumber_) {
    pageNumber_->SetValue(page);
  }
  RecordShownPlace();
}

void TMainForm::RecordShownPlace() {
  const int page = editor_->MainPageNumber();
  if (page < 0 || showingHistory_ || historyHolds_ > 0) return;
  // The page's entry keeps the anchor it is shown at: Previous, Next and the list bring it back there.
  const std::string link = HistoryLink(document_->KDXFileName(), page, editor_->ShownAnchor());
  const int before = history_.Selected();
  if (history_.Record(link)) {
    AddQuickLinkTargets(page);
    historyCombo_->insertItem(before + 1, QString::fromStdString(link));
  }
  if (history_.Selected() == before) return;
  {
    const QSignalBlocker block(historyCombo_);
    historyCombo_->setCurrentIndex(history_.Selected());
  }
  // Previous and Next follow the history at once, also after a jump within the page shown (which no
  // page change follows).
  RefreshCommandState();
}

// The go-to-page menu and the quick-special-link menu list the pages used last after their own items,
// the newest first: at most 17 items in all, the oldest page going when a new one comes.
void TMainForm::AddQuickLinkTargets(int page) {
  const TKDXoggetto* o = document_->GetObject(testoHtml, page);
  if (!o || o->IsDeleted()) return;
  for (MenuId id : {MenuId::GoToPage, MenuId::QuickSpecialLink}) {
    // The quick special links have their own "Cover" item: the cover page is not listed twice.
    if (id == MenuId::QuickSpecialLink && page == document_->CoverPageNumber()) continue;
    QMenu* menu = Menu(id);
    QAction* separator = menu->findChild<QAction*>(id == MenuId::GoToPage ? "N37" : "N38", Qt::FindDirectChildrenOnly);
    if (!separator) {
      separator = menu->addSeparator();
      separator->setParent(menu);
      separator->setObjectName(id == MenuId::GoToPage ? "N37" : "N38");
    }
    separator->setVisible(true);
    QAction* found = nullptr;
    for (QAction* a : menu->actions())
      if (a->property("quickPage").isValid() && a->property("quickPage").toInt() == page) found = a;
    const QString caption = QuickLinkCaption(page);
    if (found) {
      found->setText(caption);
      continue;
    }
    QList<QAction*> items = menu->actions();
    if (items.size() > 16 && items[16]->property("quickPage").isValid()) delete items[16];
    items = menu->actions();
    const qsizetype at = items.indexOf(separator);
    auto* a = new QAction(caption, menu);
    a->setProperty("quickPage", page);
    menu->insertAction(at + 1 < items.size() ? items[at + 1] : nullptr, a);
    const bool goTo = id == MenuId::GoToPage;
    connect(a, &QAction::triggered, this, [this, page, goTo] {
      CommandContext c = Context();
      if (goTo) {
        if (editor_->AutoLinkPending) return;
        ReadyGuard ready(state_);
        pageNumber_->SetValue(page);
        editor_->SetMainPageNumber(page);
      } else {
        QuickSpecialLinkTo(c, page);
      }
      RefreshCommandState();
    });
  }
}

void TMainForm::ClearQuickLinkTargets() {
  for (MenuId id : {MenuId::GoToPage, MenuId::QuickSpecialLink})
    for (QAction* a : Menu(id)->actions())
      if (a->property("quickPage").isValid()) delete a;
  if (QAction* separator = Menu(MenuId::GoToPage)->findChild<QAction*>("N37", Qt::FindDirectChildrenOnly))
    separator->setVisible(false);
}

void TMainForm::AddFirstPagesToQuickLinks() {
  const int pages = std::min(document_->ObjectCount(testoHtml), 15);
  for (int page = 0; page < pages; ++page) AddQuickLinkTargets(page);
}

// A page item's caption, in every page list of the menus: the page's name as it is now (an "&" in it is
// no access key) and its number, so two pages of one name stay apart.
QString TMainForm::QuickLinkCaption(int page) const {
  const TKDXoggetto* o = document_->GetObject(testoHtml, page);
  if (!o || o->IsDeleted()) return {};
  return ToUnicode(o->GetName()).replace('&', "&&") + " (@" + QString::number(page) + ")";
}

void TMainForm::RenameQuickLinkItems() { RenameQuickLinkItems(Menu(MenuId::GoToPage)); }

void TMainForm::RenameQuickLinkItems(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (!a->property("quickPage").isValid()) continue;
    if (const QString caption = QuickLinkCaption(a->property("quickPage").toInt()); !caption.isEmpty())
      a->setText(caption);
  }
}

void TMainForm::RefreshPageNames() {
  if (ContentsTreeVisible()) contentsTree_->RenameObjectNodes();
}

void TMainForm::GoToHistoryEntry(int index) {
  if (index < 0 || index >= static_cast<int>(history_.Items().size())) return;
  ReadyGuard ready(state_);
  const HistoryPlace place = SplitHistoryLink(history_.Items()[static_cast<size_t>(index)]);
  // A page of another e-book opens that e-book again, after the save question; the place is left as it
  // was when it cannot be reached. The page is shown at the anchor it was shown at.
  showingHistory_ = true;
  CommandContext c = Context();
  const bool reached = OpenLinkedDocument(c, place.link, place.anchor);
  showingHistory_ = false;
  if (reached) history_.Select(index);
  {
    const QSignalBlocker block(historyCombo_);
    historyCombo_->setCurrentIndex(history_.Selected());
  }
  RefreshCommandState();
}

void TMainForm::HoldPageHistory(bool hold) {
  if (hold) {
    ++historyHolds_;
    return;
  }
  if (historyHolds_ > 0 && --historyHolds_ == 0) EditorPageChanged();
}

void TMainForm::EditModeChanged() {
  ApplyEditMode();
  RefreshCommandState();
}

void TMainForm::ApplyEditMode() {
  const bool edit = state_.editMode && !state_.helpViewerMode;
  // Edits made before a switch to preview still reach the document when their page is left; the help
  // viewer never edits, so it never stores.
  editor_->SetSaveOnExit(!state_.helpViewerMode);
  if (editor_->ReadOnly() != !edit) editor_->SetReadOnly(!edit);
  {
    ToolbarLayoutBatch batch(*this);
    Toolbar(ToolbarId::Edit)->setVisible(edit);
    Toolbar(ToolbarId::Edit)->setEnabled(edit);
    if (!edit) HideObjectToolbars();
  }
  if (!edit) {
    statusBar()->clearMessage();
  } else {
    editor_->FocusActiveControl();
    // Background spelling starts with editing; the dictionary loads once the switch is on screen.
    QTimer::singleShot(0, this, [this] {
      if (state_.editMode && !mainClosing_) SpellChecker();
    });
  }
}

// What the editor reports (a control edited, a page shown, the frames changed, a key or click done):
// edits shown in the editor count for the window's modified state, which stays on until a save or
// another document, also after the edited page was stored and left.
void TMainForm::EditorStateChanged() {
  if (mainClosing_ || state_.helpViewerMode) return;
  if (state_.editMode && EditorModified()) {
    state_.modified = true;
    // The link explorer reads the document again when it is next looked at: the edit may have changed links.
    if (QWidget* explorer = findChild<QWidget*>(kLinkExplorerClass, Qt::FindDirectChildrenOnly))
      QMetaObject::invokeMethod(explorer, "MarkOutdated");
  }
  RefreshCommandState();
}

void TMainForm::EditedControlChanged(bool now) {
  if (mainClosing_ || state_.helpViewerMode) return;
  if (now) {
    RefreshCommandState();
    return;
  }
  if (editedRefreshQueued_) return;
  editedRefreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    editedRefreshQueued_ = false;
    if (!mainClosing_ && !state_.helpViewerMode) RefreshCommandState();
  });
}

QLineEdit* TMainForm::FieldWithFocus() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !editor_ || focus->window() != this || focus == editor_ || editor_->isAncestorOf(focus)) return nullptr;
  if (auto* edit = qobject_cast<QLineEdit*>(focus)) return edit;
  auto* combo = qobject_cast<QComboBox*>(focus);
  return combo ? combo->lineEdit() : nullptr;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (type == QEvent::ShortcutOverride) {
    // Alt+Backspace in a tool-bar field is the field's own undo: the Undo item's key must not reach
    // the page from there.
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Backspace && (k->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier && FieldWithFocus()) {
      e->accept();
      return true;
    }
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !editor_ || w->window() != this) return false;
  if (type == QEvent::KeyPress) return FormKeyDown(static_cast<QKeyEvent*>(e));
  // A key release passes up through the parents of the control that had it: only that control counts.
  if (type == QEvent::KeyRelease && w != QApplication::focusWidget()) return false;
  if (editor_->isAncestorOf(w)) EditorStateChanged();
  return false;
}

// The window's key preview: Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z run the Edit menu's commands (Ctrl+Z
// also in preview); in a read-only editor the page and arrow keys bring the focus into it. The clipboard
// and undo keys act on the page only while the focus is in the editor: in a tool-bar field (the font
// size, the font name) they belong to that field.
bool TMainForm::FormKeyDown(QKeyEvent* e) {
  if (mainClosing_) return false;
  QWidget* focus = QApplication::focusWidget();
  const bool inEditor = focus && (focus == editor_ || editor_->isAncestorOf(focus));
  if (editor_->ReadOnly() && IsScrollKey(e->key()) && !inEditor) {
    editor_->FocusActiveControl();
    return false;
  }
  if (e->key() == Qt::Key_Backspace && (e->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
    if (QLineEdit* field = FieldWithFocus()) {
      field->undo();
      return true;
    }
    return false;
  }
  if ((e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::ControlModifier)
    return false;
  if (!inEditor) return false;
  switch (e->key()) {
    case Qt::Key_Z: Dispatch(CommandId::EditUndo); break;
    case Qt::Key_C: Dispatch(CommandId::EditCopy); break;
    case Qt::Key_V: Dispatch(CommandId::EditPaste); break;
    case Qt::Key_X: Dispatch(CommandId::EditCut); break;
    default: return false;
  }
  return true;
}

// A change of the clipboard refreshes the paste commands (they are enabled whatever it holds, once the
// editor has a text box to paste into).
void TMainForm::JoinClipboardViewers() {
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    if (!mainClosing_) RefreshCommandState();
  });
}

}  // namespace vellum
