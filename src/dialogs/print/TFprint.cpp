// The print dialog and the predefined page order.
#include "dialogs/print/TFprint.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "common/Messages.h"
#include "common/OptionStore.h"
#include "dialogs/pages/ChosenPages.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXorderedTree.h"
#include "document/TKDXset.h"
#include "platform/Streams.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "views/print/PageSetup.h"

namespace vellum {

namespace {

// The button is made without a parent: the layout it joins gives it one once that layout belongs
// to a widget, so each layout passed here must end up inside the dialog.
QPushButton* Button(QLayout* layout, const char* text, const char* name = nullptr) {
  auto* b = new QPushButton(text);
  if (name) b->setObjectName(name);
  layout->addWidget(b);
  return b;
}

// Makes the read-only page view used on both the print tab and the order tab. A negative page
// leaves it without a page, so callers test MainPageNumber() before using it. The view and its
// menu action hold doc by reference, so the document must outlive the dialog.
TInsiemeCornici* MakePreview(TKDXset& doc, int page, const char* name) {
  auto* p = new TInsiemeCornici;
  p->setObjectName(name);
  p->SetLinkedKDXset(&doc);
  p->SetReadOnly(true);
  p->SetAutoJump(true);
  p->setMinimumSize(300, 280);
  if (page >= 0) p->SetMainPageNumber(page);
  // Its pop-up menu: "Next slide..." shows the page the shown one changes to by itself, when it has one.
  p->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* next = new QAction("Next slide...", p);
  next->setObjectName("NextSlide");
  // The view is the connection's context object, so the handler goes away with it. The page is
  // looked up at the moment of the click, not when the menu is built, because the view may have
  // moved on since.
  QObject::connect(next, &QAction::triggered, p, [p, &doc] {
    TKDXoggetto* shown = p->MainPageNumber() >= 0 ? doc.GetObject(testoHtml, p->MainPageNumber()) : nullptr;
    const TimedChange change = shown ? TimedChange::ReadFrom(shown->Record()) : TimedChange{};
    // A change's target is an object number that carries both kind and index. Only a hypertext
    // target is followed; with no timed change, or a target of another kind, the view stays where
    // it is.
    if (change.Set() && KindOfNumber(change.target) == testoHtml) p->SetMainPageNumber(IndexOfNumber(change.target));
  });
  p->addAction(next);
  return p;
}

}  // namespace

// The order of steps matters. The modified flag and the stored tree are saved first, because
// building the order tab can itself store a tree. The tabs are built next, the ones this form does
// not need are removed, and only then is the tree text read again as the reference for "nothing
// was changed".
TFprint::TFprint(TKDXset& doc, const PrintDialogValues& values, QWidget* parent)
    : QDialog(parent), doc_(doc), values_(values) {
  setObjectName("Fprint");
  setWindowTitle(values_.orderOnly ? "Predefined page order; Chapters;" : "Print");
  // Cancel puts back the stored tree of contents as it was when the dialog opened.
  documentModified_ = doc_.Modified;
  if (TKDXoggetto* t = ExistingPageTree(doc_); t && t->HasFirstStream()) {
    // Stays false when there is no tree object or it has no stream. PutTreeBack then removes the
    // stream instead of writing an empty text into it.
    hadTree_ = true;
    TMemoryStream text;
    t->CopyFirstStreamTo(text);
    treeBefore_ = text.AsString();
  }
  auto* top = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  top->addWidget(tabs_, 1);
  BuildPrintTab();
  BuildOrderTab();
  BuildOptionsTab();
  // The captions start with blanks, so the tool tip takes the trimmed text.
  for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabToolTip(i, tabs_->tabText(i).trimmed());
  progress_ = new QProgressBar;
  progress_->setRange(0, 100);
  progress_->hide();
  top->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // One button serves both forms: its caption and object name are chosen here, and its click
  // handler picks OkOrder or Print by the same flag.
  printButton_ = Button(buttons, values_.orderOnly ? "&Ok" : "&Print", values_.orderOnly ? "Bokey" : "BOk");
  printButton_->setDefault(true);
  QPushButton* cancel = Button(buttons, "&Cancel");
  top->addLayout(buttons);
  connect(printButton_, &QPushButton::clicked, this, [this] {
    if (values_.orderOnly) OkOrder();
    else Print();
  });
  connect(cancel, &QPushButton::clicked, this, &TFprint::reject);

  if (values_.orderOnly) {
    // All three tabs are built first and the unwanted ones taken out afterwards.
    // QTabWidget::removeTab does not delete the page, so check boxes on a removed tab still exist
    // for Print and for the destructor to read.
    tabs_->removeTab(tabs_->indexOf(tabs_->widget(0)));  // the print tab
    // With the print tab gone two tabs are left, the page order at 0 and the options at 1, so
    // count() - 1 is the options tab.
    tabs_->removeTab(tabs_->count() - 1);                // the options
  } else if (values_.readingProgram) {
    tabs_->removeTab(1);  // no page order in the reading program
  }
  // Read after the order tab has loaded its tree, so it includes anything that loading stored. It
  // can therefore differ from treeBefore_: this text answers whether the user changed the order,
  // while treeBefore_ is what gets restored.
  treeShown_ = StoredTreeText();
  // Anything other than "0" turns the option on. Both boxes are set only now, since they are
  // created by the tab builders.
  prev_->setChecked(ReadOption("clicprintprev") != "0");
  ante_->setChecked(ReadOption("anteprintprev") != "0");
  resize(860, 580);
}

// The two preview options are saved however the dialog was closed, Cancel included. The check
// boxes can still be read here because Qt deletes child widgets later, in the base class
// destructor.
TFprint::~TFprint() {
  WriteOption("clicprintprev", prev_->isChecked() ? "1" : "0");
  WriteOption("anteprintprev", ante_->isChecked() ? "1" : "0");
}

void TFprint::BuildPrintTab() {
  auto* page = new QWidget;
  auto* split = new QSplitter;
  (new QVBoxLayout(page))->addWidget(split);
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  l->addWidget(new QLabel("Pages to print:"));
  list_ = new ChosenPages("Name");
  list_->setObjectName("PagScelte");
  list_->Document = &doc_;
  l->addWidget(list_, 1);
  auto* grid = new QGridLayout;
  auto* addPreview = new QPushButton("Add page from right");
  auto* current = new QPushButton("Current");
  auto* allOrder = new QPushButton("All, with default order");
  allOrder->setObjectName("Btutte");
  auto* all = new QPushButton("All");
  auto* up = new QPushButton("Move up");
  auto* down = new QPushButton("Move down");
  auto* del = new QPushButton("Delete selected");
  grid->addWidget(addPreview, 0, 0);
  grid->addWidget(current, 0, 1);
  grid->addWidget(allOrder, 1, 0);
  grid->addWidget(all, 1, 1);
  grid->addWidget(up, 2, 0);
  grid->addWidget(down, 2, 1);
  grid->addWidget(del, 3, 0);
  l->addLayout(grid);
  prev_ = new QCheckBox("preview on list item click");
  prev_->setObjectName("CBprev");
  addBrowsed_ = new QCheckBox("Add pages in list when browsing");
  addBrowsed_->setObjectName("CBsegna");
  addBrowsed_->setChecked(true);
  l->addWidget(prev_);
  l->addWidget(addBrowsed_);
  split->addWidget(left);
  auto* right = new QWidget;
  auto* r = new QVBoxLayout(right);
  auto* nav = new QHBoxLayout;
  QPushButton* back = Button(nav, "Back");
  QPushButton* cur = Button(nav, "Current page");
  QPushButton* contents = Button(nav, "Contents");
  QPushButton* cover = Button(nav, "Cover");
  nav->addStretch(1);
  r->addLayout(nav);
  preview_ = MakePreview(doc_, values_.editorPage, "Preview");
  r->addWidget(preview_, 1);
  // pages_ is created only in this form and stays null otherwise.
  if (values_.readingProgram) {
    // The reading program lists the e-book's pages beside the chosen ones: a double click (or Enter)
    // adds one.
    pages_ = new TKDXListView;
    pages_->setObjectName("KDXListView1");
    pages_->Objects = testoHtml;
    pages_->LinkedKDXset = &doc_;
    pages_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages_->setDragEnabled(false);
    pages_->Reload();
    split->addWidget(pages_);
    connect(pages_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
      if (TKDXoggetto* o = pages_->ItemObject(item)) AddPageToList(o->Number());
    });
  }
  split->addWidget(right);
  // The preview is at index 1 normally but at 2 when the reading program's page list sits before
  // it, so its place is looked up instead of written as a number.
  split->setStretchFactor(split->indexOf(right), 1);
  tabs_->addTab(page, "        Print pages");
  if (values_.readingProgram) all->hide();

  connect(addPreview, &QPushButton::clicked, this, [this] { AddPreviewPage(); });
  connect(current, &QPushButton::clicked, this, [this] { AddCurrentPage(); });
  connect(allOrder, &QPushButton::clicked, this, [this] { AllDefaultOrder(); });
  connect(all, &QPushButton::clicked, this, [this] { AllByNumber(); });
  connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  // The item is null when the list loses its current row, for instance when it is emptied. Column
  // 0 of each row keeps the page's object number under Qt::UserRole, which is turned into an index
  // for the preview.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item && prev_->isChecked()) {
      const ObjectNumber n = item->data(0, Qt::UserRole).toInt();
      preview_->SetMainPageNumber(IndexOfNumber(n));
    }
  });
  connect(back, &QPushButton::clicked, this, [this] { preview_->GoBack(); });
  connect(cur, &QPushButton::clicked, this, [this] { preview_->SetMainPageNumber(values_.editorPage); });
  connect(contents, &QPushButton::clicked, this, [this] { preview_->ShowSummaryPage(); });
  connect(cover, &QPushButton::clicked, this, [this] { preview_->ShowCoverPage(); });
  // Set only after MakePreview has put up the first page, so the page shown at opening is not
  // added to the list by this handler. From here on, browsing adds pages for as long as the box is
  // checked.
  preview_->OnPageChanged = [this](QObject*) {
    if (addBrowsed_->isChecked() && preview_->MainPageNumber() >= 0)
      AddPageToList(MakeObjectNumber(testoHtml, preview_->MainPageNumber()));
  };
}

void TFprint::BuildOrderTab() {
  auto* page = new QWidget;
  auto* split = new QSplitter;
  (new QVBoxLayout(page))->addWidget(split);
  auto* left = new QWidget;
  auto* l = new QVBoxLayout(left);
  tree_ = new TKDXorderedTreeView;
  tree_->setObjectName("KDXorderedTree1");
  tree_->SetLinkedKDXset(&doc_);
  tree_->SetObjects(testoHtml);
  tree_->SetEditable(true);
  // The reading program has no page order: its e-book stays as it was read.
  if (!values_.readingProgram) tree_->Reload();
  // There is no first row when the tree is empty, and then nothing is selected.
  if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
    first->setExpanded(true);
    tree_->setCurrentItem(first);
  }
  l->addWidget(tree_, 1);
  auto* grid = new QGridLayout;
  auto* addChapter = new QPushButton("Add chapter");
  auto* addPage = new QPushButton("Add page");
  auto* choose = new QPushButton("Choose...");
  choose->setObjectName("BScegli");
  auto* del = new QPushButton("Delete selected");
  auto* up = new QPushButton("Move up");
  up->setObjectName("BupN");
  auto* down = new QPushButton("Move down");
  down->setObjectName("BdownN");
  auto* expand = new QPushButton("Expand");
  auto* relist = new QPushButton("Delete and list all pages");
  grid->addWidget(addChapter, 0, 0);
  grid->addWidget(addPage, 0, 1);
  grid->addWidget(choose, 1, 0);
  grid->addWidget(del, 1, 1);
  grid->addWidget(up, 2, 0);
  grid->addWidget(down, 2, 1);
  grid->addWidget(expand, 3, 0);
  grid->addWidget(relist, 3, 1);
  l->addLayout(grid);
  ante_ = new QCheckBox("Preview");
  ante_->setObjectName("CBante");
  l->addWidget(ante_);
  split->addWidget(left);
  previewOrd_ = MakePreview(doc_, values_.editorPage, "PreviewOrd");
  split->addWidget(previewOrd_);
  split->setStretchFactor(1, 1);
  tabs_->addTab(page, "        Put in order hypertext");
  // The commands are kept in two groups, those that add chapters and those that add pages, so that
  // UpdateTreeButtons can enable each group as a whole.
  chapterCommands_ = {addChapter};
  pageCommands_ = {addPage, choose};
  // Without a page chooser the button would have nothing to call; ChooseIntoTree makes the same
  // test for other callers.
  if (!values_.choosePages) choose->hide();

  // The tree's pop-up menu: the add commands as children of the selected node or after it.
  tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
  const std::pair<const char*, std::function<void()>> items[] = {
      {"Add &chapter", [this] { AddChapter(false); }},
      {"Add chapter after", [this] { AddChapter(true); }},
      {"Add &page", [this] { AddOrderPage(false); }},
      {"Add page after", [this] { AddOrderPage(true); }},
  };
  // Each action is sorted into its group by its caption: "Add &chapter" contains "chapter" and
  // joins the chapter actions, "Add &page" does not and joins the page actions. An accelerator
  // mark placed inside the word, as in "cha&pter", would put the action in the wrong group.
  for (const auto& [caption, run] : items) {
    auto* a = new QAction(caption, tree_);
    connect(a, &QAction::triggered, this, run);
    tree_->addAction(a);
    (std::string(caption).find("chapter") != std::string::npos ? chapterActions_ : pageActions_).push_back(a);
  }
  connect(addChapter, &QPushButton::clicked, this, [this] { AddChapter(false); });
  connect(addPage, &QPushButton::clicked, this, [this] { AddOrderPage(false); });
  connect(choose, &QPushButton::clicked, this, [this] { ChooseIntoTree(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteNode(); });
  connect(up, &QPushButton::clicked, this, [this] { MoveNode(-1); });
  connect(down, &QPushButton::clicked, this, [this] { MoveNode(1); });
  connect(expand, &QPushButton::clicked, tree_, &QTreeWidget::expandAll);
  connect(relist, &QPushButton::clicked, this, [this] { DeleteAndListAll(); });
  // Keeps Tree.Selected in step with the view's current row, which ChooseIntoTree relies on; it
  // becomes null when no row is current. Only hypertext nodes change the preview, so moving onto a
  // chapter leaves the last page showing, and that is the page "Add page" would insert.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    TKDXtreeNode* node = item ? tree_->ItemNode(item) : nullptr;
    tree_->Tree.Selected = node;
    if (node && ante_->isChecked())
      if (TKDXoggetto* o = tree_->Tree.NodeObject(*node); o && o->Kind() == testoHtml) previewOrd_->SetMainPageNumber(o->Index());
    UpdateTreeButtons();
  });
  // The first row was selected before the handler above was connected, so the buttons get their
  // opening state from this direct call.
  UpdateTreeButtons();
}

// These controls are built for every form, even when the tab is removed afterwards, because Print
// reads them without testing for null.
void TFprint::BuildOptionsTab() {
  auto* page = new QWidget;
  auto* l = new QVBoxLayout(page);
  background_ = new QCheckBox("background");
  background_->setObjectName("CBsfondo");
  background_->setChecked(true);
  tableBackground_ = new QCheckBox("tables background");
  tableBackground_->setObjectName("CBsfondoTab");
  tableBackground_->setChecked(true);
  l->addWidget(background_);
  l->addWidget(tableBackground_);
  auto* scaleRow = new QHBoxLayout;
  scaleRow->addWidget(new QLabel("Images scale:"));
  imageScale_ = new QSpinBox;
  imageScale_->setObjectName("Escale");
  imageScale_->setRange(20, 20000);
  imageScale_->setValue(2500);
  scaleRow->addWidget(imageScale_);
  scaleRow->addStretch(1);
  l->addLayout(scaleRow);
  l->addStretch(1);
  tabs_->addTab(page, "        Options");
}

// Goes by the trimmed captions of the tabs still present, so the text here must stay the same as
// the one given in BuildOrderTab.
bool TFprint::HasOrderTab() const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabText(i).trimmed() == "Put in order hypertext") return true;
  return false;
}

// ---- the print tab

void TFprint::AddPageToList(ObjectNumber number) { list_->AddPage(number); }

void TFprint::AddPreviewPage() {
  if (preview_->MainPageNumber() >= 0) AddPageToList(MakeObjectNumber(testoHtml, preview_->MainPageNumber()));
}

void TFprint::AddCurrentPage() {
  if (values_.editorPage >= 0) AddPageToList(MakeObjectNumber(testoHtml, values_.editorPage));
}

// Replaces the whole list. The page numbers are gathered first and handed over in one AddPages
// call.
void TFprint::AllDefaultOrder() {
  list_->ClearPages();
  // The order as edited on the order tab, stored or not yet; the reading program has only the stored one.
  const std::vector<TKDXoggetto*> pages =
      values_.readingProgram ? PagesInDefaultOrder(doc_) : PagesInTreeOrder(tree_->Tree);
  std::vector<ObjectNumber> numbers;
  numbers.reserve(pages.size());
  for (TKDXoggetto* p : pages) numbers.push_back(p->Number());
  list_->AddPages(numbers);
}

// Replaces the list with the live pages in index order. Empty places and deleted pages are passed
// over: with a count of 4, nothing at 1 and a deleted page at 2, the pages at 0 and 3 are listed.
void TFprint::AllByNumber() {
  list_->ClearPages();
  std::vector<ObjectNumber> numbers;
  for (int i = 0; i < doc_.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = doc_.GetObject(testoHtml, i); p && !p->IsDeleted()) numbers.push_back(p->Number());
  list_->AddPages(numbers);
}

void TFprint::MoveSelected(int delta) { list_->MoveSelected(delta); }
void TFprint::DeleteSelected() { list_->DeleteSelected(); }
// A row outside the list has no item and leaves the selection as it is. Otherwise the old
// selection is cleared first so that this row alone is selected; making it current also shows it
// in the preview when that option is on.
void TFprint::SelectListRow(int row) {
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
    list_->clearSelection();
    list_->setCurrentItem(item);
    item->setSelected(true);
  }
}
std::vector<ObjectNumber> TFprint::ListedPages() const { return list_->Pages(); }
int TFprint::PreviewPageIndex() const { return preview_->MainPageNumber(); }
void TFprint::SetAddBrowsed(bool on) { addBrowsed_->setChecked(on); }
void TFprint::SetBackgrounds(bool pages, bool tables) {
  background_->setChecked(pages);
  tableBackground_->setChecked(tables);
}

// Writes the edited tree into the document and notes it in treeStored_, which keeps reject() from
// undoing it. Print and OkOrder clear the flag again when the text turns out unchanged.
void TFprint::StoreTree() {
  if (values_.readingProgram) return;
  tree_->Tree.StoreTree();
  treeStored_ = true;
}

// A missing tree object and a tree without a stream both read as an empty text, so the comparisons
// with treeShown_ treat them alike.
std::string TFprint::StoredTreeText() const {
  TKDXoggetto* t = ExistingPageTree(doc_);
  if (!t || !t->HasFirstStream()) return std::string();
  TMemoryStream text;
  t->CopyFirstStreamTo(text);
  return text.AsString();
}

// A tree object that came into being while the dialog was open is kept but loses its stream, since
// hadTree_ is false for it. The modified flag is set last, so it ends at its opening value
// whatever the stream calls did to it.
void TFprint::PutTreeBack() {
  if (TKDXoggetto* t = ExistingPageTree(doc_)) {
    if (hadTree_) t->SetFirstStreamText(treeBefore_);
    else t->SetFirstStream(nullptr);
  }
  doc_.Modified = documentModified_;
}

// Runs in a fixed order: fill an empty list, store the page order, turn the listed numbers into
// pages, print, report. The button is off meanwhile, so a second print cannot be started from it.
bool TFprint::Print() {
  printButton_->setEnabled(false);
  if (list_->topLevelItemCount() == 0) AddPreviewPage();
  StoreTree();
  // A print that left the order as it was shown changes nothing in the e-book.
  if (!values_.readingProgram && StoredTreeText() == treeShown_) {
    PutTreeBack();
    treeStored_ = false;
  }
  // The list holds object numbers, not pointers, so each is looked up now, and one that no longer
  // names a live hypertext page is dropped.
  std::vector<TKDXoggetto*> pages;
  for (ObjectNumber n : list_->Pages())
    if (TKDXoggetto* p = doc_.ObjectByNumber(n); p && !p->IsDeleted() && p->Kind() == testoHtml) pages.push_back(p);
  progress_->setValue(0);
  progress_->show();
  // Lets the progress bar appear before the long printing call. User input is held back, so no
  // click can change the list or close the dialog in the middle of this function.
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Cleared for each attempt, so LastOutcome() never reports an earlier one.
  outcome_ = PrintOutcome{};
  // An empty job is caught before the printer is looked at. Its message passes through the general
  // failure branch below and reads "Printing failed: There is no page to print."
  if (pages.empty()) {
    outcome_.message = "There is no page to print.";
  } else if (!values_.setup) {
    outcome_.noPrinter = true;
  } else {
    TKDXpageP job;
    job.PrintBackgrounds = background_->isChecked();
    job.PrintTableBackgrounds = tableBackground_->isChecked();
    job.ImageScale = imageScale_->value();
    // One print document for all the pages, in the list's order.
    outcome_ = job.RiempiAll(pages, values_.setup);
  }
  progress_->setValue(100);
  progress_->hide();
  printButton_->setEnabled(true);
  // Cancelling is the user's own choice and is not reported. Other failures show a message, and
  // all of them return before accept(), which leaves the dialog open for another try.
  if (!outcome_.printed) {
    if (outcome_.cancelled) return false;
    if (outcome_.noPrinter)
      ShowError(std::string(kNoPrintersMessage) + (outcome_.message.empty() ? "" : " (" + outcome_.message + ")"));
    else
      ShowError("Printing failed" + (outcome_.message.empty() ? std::string(".") : ": " + outcome_.message));
    return false;
  }
  // A job can succeed and still carry a message; it is shown as a warning and the dialog closes
  // with OK all the same.
  if (!outcome_.message.empty()) ShowWarning(outcome_.message);
  accept();
  return true;
}

// ---- the order tab

void TFprint::AddChapter(bool after) {
  if (after) tree_->AddChapterAfterSelected("New chapter");
  else tree_->AddChapter("New chapter", false);
  UpdateTreeButtons();
}

// Takes the page from the order tab's own preview, not from the print tab's, and does nothing
// while that preview has no page.
void TFprint::AddOrderPage(bool after) {
  const int page = previewOrd_->MainPageNumber();
  if (page < 0) return;
  if (after) tree_->AddObjectNodeAfterSelected(MakeObjectNumber(testoHtml, page));
  else tree_->AddObjectNode(MakeObjectNumber(testoHtml, page), false);
  UpdateTreeButtons();
}

void TFprint::ChooseIntoTree() {
  if (!values_.choosePages) return;
  const PageChoiceResult chosen = values_.choosePages();
  if (!chosen.ok) return;
  // The pages go at the selected place in the order chosen: after a selected page (inside its chapter),
  // at the end of a selected chapter or of the document node; each after the one chosen before.
  for (ObjectNumber n : chosen.pages) {
    // Read again for each page, because adding a node can move the selection and the next page
    // must go by the new place. With nothing selected, the page takes the AddObjectNode branch.
    const TKDXtreeNode* at = tree_->Tree.Selected;
    if (at && at->data == TKDXtreeNode::Object) tree_->AddObjectNodeAfterSelected(n);
    else tree_->AddObjectNode(n, false);
  }
  UpdateTreeButtons();
}

void TFprint::DeleteNode() {
  if (QTreeWidgetItem* item = tree_->currentItem()) tree_->DeleteNode(tree_->ItemNode(item));
  UpdateTreeButtons();
}

// Only the sign of delta counts: a negative value moves the node one step up, anything else one
// step down.
void TFprint::MoveNode(int delta) {
  if (delta < 0) tree_->MoveUp();
  else tree_->MoveDown();
}

void TFprint::DeleteAndListAll() {
  if (AskYesNo("I will delete all, then I will list all hypertext pages, ordered by number, are you sure?") != IDYES) return;
  // The stored tree must be dropped before the reload, or the reload would find the old order
  // again. treeStored_ is not set here, so Cancel can still bring back the order saved at opening.
  tree_->Tree.ForgetStoredTree();
  tree_->Reload();
  if (QTreeWidgetItem* first = tree_->topLevelItem(0)) {
    first->setExpanded(true);
    tree_->setCurrentItem(first);
  }
  UpdateTreeButtons();
}

// The document node and chapters accept both chapters and pages. A page node allows only the page
// commands, and with no current row, or a node of another type, both groups are disabled.
void TFprint::UpdateTreeButtons() {
  TKDXtreeNode* node = tree_->currentItem() ? tree_->ItemNode(tree_->currentItem()) : nullptr;
  bool chapter = false, page = false;
  if (node) {
    if (node->data == TKDXtreeNode::Document || node->data == TKDXtreeNode::Chapter) chapter = page = true;
    else if (node->data == TKDXtreeNode::Object) page = true;
  }
  for (QPushButton* b : chapterCommands_) b->setEnabled(chapter);
  for (QPushButton* b : pageCommands_) b->setEnabled(page);
  for (QAction* a : chapterActions_) a->setEnabled(chapter);
  for (QAction* a : pageActions_) a->setEnabled(page);
}

// The tree is stored before comparing, so that both sides of the comparison are texts read back
// from the document in the same way.
void TFprint::OkOrder() {
  StoreTree();
  // Ok on the order as it was shown changes nothing in the e-book: a default order stays unstored, so
  // that pages added later still join it.
  if (!values_.readingProgram && StoredTreeText() == treeShown_) {
    PutTreeBack();
    treeStored_ = false;
  }
  accept();
}

// Qt also calls this for the Escape key and for closing the window, so those undo the tree just as
// Cancel does.
void TFprint::reject() {
  // The stored tree goes back to what it was ("Delete and list all pages" and a first Reload store).
  if (!values_.readingProgram && !treeStored_) PutTreeBack();
  QDialog::reject();
}

}  // namespace vellum
