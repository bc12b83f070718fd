// The link explorer: the reference search on the main thread, the exploration on two workers.
#include "dialogs/search/TFricerca.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "document/ReferenceSnapshot.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "platform/WindowLifetime.h"
#include "views/frames/ShownEdits.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

namespace {

// The table's order is also the order of the combo box rows: the constructor adds the texts in
// turn, and SetSearchKind uses the chosen row as an index here.
struct SearchKindItem {
  const char* text;
  TOggettiHel kind;
};
// The first row has to stay testoHtml as long as the constructor creates objects_ with that kind,
// because a new combo box starts on row 0 without SetSearchKind being called.
constexpr SearchKindItem kKinds[] = {
    {"...a link to the selected page (below):", testoHtml},
    {"...an image like selected (below):", immagine},
    {"...a reference to file selected (below):", genLink},
    {"...the keyword selected (below):", keyword},
    {"...a reference to selected link (below):", internetLink},
};

// Only sets the list up. Rows come later, from Reload() or from AddObject() as finds arrive; the
// Qt parent owns the widget.
TKDXListView* List(QWidget* parent, const char* name, TOggettiHel kind, TKDXset* doc) {
  auto* l = new TKDXListView(parent);
  l->setObjectName(name);
  l->Objects = kind;
  l->LinkedKDXset = doc;
  return l;
}

}  // namespace

// Builds both tabs but reads nothing from the document: the two outdated_ flags start true, so the
// first ShowTab fills the tab it shows.
TFricerca::TFricerca(TKDXset* document, TKDXCustomFrameSet* editor, QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(document), editor_(editor) {
  setObjectName("TFricerca");
  setWindowTitle("Hypertext search - Link explorer");
  // Frees itself once closed, never inside a box or dialog opened after it.
  createdAtLevel_ = CurrentLoopLevel();
  tabs_ = new QTabWidget(this);

  auto* search = new QWidget;
  search->setObjectName("TScerca");
  kind_ = new QComboBox(search);
  kind_->setObjectName("CBtipoRic");
  for (const SearchKindItem& k : kKinds) kind_->addItem(k.text);
  objects_ = List(search, "KDXListViewOgg", testoHtml, doc_);
  // Several rows can be chosen for deletion, while a search takes the single object that
  // SelectedObject() answers.
  objects_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  found_ = List(search, "KDXListViewTrov", testoHtml, doc_);
  auto* start = new QPushButton("Search", search);
  start->setObjectName("IniziaRicerca");
  showPage_ = new QPushButton("Show page in editor", search);
  showPage_->setObjectName("BVaiAPag");
  auto* remove = new QPushButton("Delete selection", search);
  remove->setObjectName("Bcanc");
  auto* update = new QPushButton("Update", search);
  progress_ = new QProgressBar(search);
  progress_->setObjectName("ProgressBar1");
  progress_->setTextVisible(false);
  progress_->hide();
  stopButton_ = new QPushButton("&Stop", search);
  stopButton_->setObjectName("BInterrompi");
  stopButton_->hide();
  auto* sl = new QGridLayout(search);
  sl->addWidget(new QLabel("Search for page containing...", search), 0, 0, 1, 2);
  sl->addWidget(kind_, 1, 0, 1, 4);
  sl->addWidget(objects_, 2, 0, 1, 4);
  sl->addWidget(start, 3, 0);
  sl->addWidget(showPage_, 3, 1);
  sl->addWidget(remove, 3, 2);
  sl->addWidget(update, 3, 3);
  sl->addWidget(new QLabel("Pages found:", search), 4, 0);
  sl->addWidget(progress_, 4, 1, 1, 2);
  sl->addWidget(stopButton_, 4, 3);
  sl->addWidget(found_, 5, 0, 1, 4);
  // Each firing runs one slice of the search. With interval 0 it comes after the events already
  // waiting, and SearchSomePages has to start the timer again for the next slice.
  searchTurn_.setSingleShot(true);
  searchTurn_.setInterval(0);
  connect(&searchTurn_, &QTimer::timeout, this, &TFricerca::SearchSomePages);
  tabs_->addTab(search, "Search for page containing...");

  auto* explore = new QWidget;
  explore->setObjectName("TSdiag");
  current_ = new QLabel(explore);
  current_->setObjectName("Lcorrente");
  from_ = List(explore, "KDXListViewDa", testoHtml, doc_);
  to_ = List(explore, "KDXListViewPer", testoHtml, doc_);
  auto* update2 = new QPushButton("Update", explore);
  auto* el = new QGridLayout(explore);
  el->addWidget(new QLabel("Pages linking here:", explore), 0, 0);
  el->addWidget(current_, 0, 1);
  el->addWidget(new QLabel("Links from this page:", explore), 0, 2);
  el->addWidget(from_, 1, 0, 1, 2);
  el->addWidget(to_, 1, 2);
  el->addWidget(update2, 2, 2);
  tabs_->addTab(explore, "Explore link from and to current page");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  resize(620, 460);

  // The activated signal comes from the user's choice only, so the setCurrentIndex call inside
  // SetSearchKind does not lead back into it.
  connect(kind_, &QComboBox::activated, this, &TFricerca::SetSearchKind);
  connect(start, &QPushButton::clicked, this, &TFricerca::IniziaRicercaClick);
  connect(stopButton_, &QPushButton::clicked, this, &TFricerca::BInterrompiClick);
  connect(remove, &QPushButton::clicked, this, &TFricerca::BcancClick);
  objects_->OnDel = [this](TKDXListView&, QTreeWidgetItem&, bool& allow) {
    allow = false;  // the list is reloaded from the document once the dialog has done its work
    BcancClick();
  };
  connect(objects_, &QTreeWidget::itemDoubleClicked, this, &TFricerca::IniziaRicercaClick);
  // Pages found belong to the object searched for, so another selection empties them. A running
  // search keeps its own target_ and goes on filling the list.
  connect(objects_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!searching_) found_->clear();
  });
  connect(update, &QPushButton::clicked, this, [this] { Reload(0); });
  connect(update2, &QPushButton::clicked, this, [this] { Reload(1); });
  // Shows a selected page in the editor; other kinds are passed over. The exploration follows the
  // editor's page, so its tab is marked for a reload. The lambda is local and is therefore copied
  // into both connections below.
  auto showIn = [this](TKDXListView* list) {
    TKDXoggetto* page = list->SelectedObject();
    if (page && page->Kind() == testoHtml && editor_) editor_->SetMainPageNumber(page->Index());
    outdated_[1] = true;
  };
  connect(showPage_, &QPushButton::clicked, this, [this, showIn] { showIn(objects_); });
  connect(found_, &QTreeWidget::itemDoubleClicked, this, [this, showIn] { showIn(found_); });
  connect(from_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenResult(from_->SelectedObject()); });
  connect(to_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenResult(to_->SelectedObject()); });
  // Connected after both addTab calls, so the change of tab that adding the first one causes does
  // not start a reload during construction.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    if (outdated_[tab]) Reload(tab);
  });
}

// The workers hold a plain pointer to this window, and destroying a std::thread that is still
// joinable ends the program, so both are joined before the members go.
TFricerca::~TFricerca() { StopThreads(); }

// Changing the tab already reloads an outdated one through currentChanged. The check afterwards
// serves the case where the tab was the current one and no signal came.
void TFricerca::ShowTab(int tab) {
  tabs_->setCurrentIndex(tab);
  if (outdated_[tab]) Reload(tab);
  show();
  raise();
  activateWindow();
}

void TFricerca::MarkOutdated() { outdated_[0] = outdated_[1] = true; }

// Stopping comes first: it raises run_, so finds still queued from the old document are dropped
// instead of being looked up by number in the new one. A hidden window only keeps its flags, and
// the next ShowTab reads the document.
void TFricerca::DocumentReplaced() {
  StopThreads();
  BInterrompiClick();
  target_ = -1;
  for (TKDXListView* list : {objects_, found_, from_, to_}) list->clear();
  current_->clear();
  MarkOutdated();
  if (isVisible()) Reload(tabs_->currentIndex());
}

// ActivationChange arrives on losing the focus as well as on gaining it; isActiveWindow() lets
// only the gain reload.
void TFricerca::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && (outdated_[0] || outdated_[1]))
    Reload(tabs_->currentIndex());
}

void TFricerca::closeEvent(QCloseEvent* e) {
  StopThreads();
  BInterrompiClick();
  QWidget::closeEvent(e);
  if (e->isAccepted()) DeleteOutsideNestedLoops(this, createdAtLevel_);
}

// The flag of tab 1 is cleared inside StartLinkExploration, because OpenResult calls that directly
// without passing through here.
void TFricerca::Reload(int tab) {
  if (tab == 0) {
    outdated_[0] = false;
    objects_->Reload();
  } else {
    StartLinkExploration();
  }
}

// ---------------------------------------------------------------------------------------------- exploration

void TFricerca::StopThreads() {
  // The flag has to be set before the joins, otherwise they would wait for the whole exploration.
  // stop_ is null until the first one has started.
  if (stop_) *stop_ = true;
  // Each worker looks at the flag before every page: joining waits for one page at most. A hand-over
  // already queued for this window belongs to the old run and is dropped when it arrives.
  for (std::thread& t : workers_)
    if (t.joinable()) t.join();
  // Workers that ran to their end also stay in the list until this point, so Exploring() tells
  // that a run was started and not yet cleared away.
  workers_.clear();
  // Makes late finds recognisable: a call queued by run 3 arrives when run_ is 4 and is ignored.
  ++run_;
}

// Restarts the exploration for the editor's page. Everything touching the document or the lists
// happens here on the main thread; without a live page both lists stay empty and no worker starts.
void TFricerca::StartLinkExploration() {
  StopThreads();
  outdated_[1] = false;
  TKDXoggetto* page = doc_ && editor_ ? doc_->GetObject(testoHtml, editor_->MainPageNumber()) : nullptr;
  from_->clear();
  to_->clear();
  handOvers_ = 0;
  if (!page || page->IsDeleted()) {
    current_->clear();
    return;
  }
  current_->setText(ToUnicode(page->GetName()));
  // The copy is taken here, on the main thread; the workers read only the copy.
  auto snapshot = std::make_shared<const ReferenceSnapshot>(TakeReferenceSnapshot(*doc_));
  // Each run needs a new flag, since StopThreads left the old one at true and new workers would
  // quit at once. The workers share ownership of it through their captures.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  // Read after StopThreads has raised the counter, so it equals run_ until the next stop.
  const int run = run_;
  const ObjectNumber target = page->Number();
  // The window outlives its workers (it joins them before it goes); a hand-over still queued when it
  // goes is dropped with it.
  TFricerca* window = this;
  // The callback runs on the worker, where widgets must not be touched. The queued call carries a
  // copy of the numbers to the main thread and TakeLinkingPages.
  workers_.emplace_back([snapshot, stop = stop_, target, run, window] {
    FindLinkingPages(*snapshot, target, *stop, 5, [&](std::vector<ObjectNumber> pages) {
      QMetaObject::invokeMethod(window, [window, run, pages] { window->TakeLinkingPages(run, pages); }, Qt::QueuedConnection);
    });
  });
  // Looks for the one page explored and hands over its references in a single call. A page without
  // references sends nothing, and to_ stays empty.
  workers_.emplace_back([snapshot, stop = stop_, target, run, window] {
    for (const ReferenceSnapshot::Page& p : snapshot->pages) {
      if (*stop) return;
      if (p.number != target) continue;
      std::vector<ObjectNumber> objects = PageReferences(*snapshot, p);
      if (!objects.empty() && !*stop)
        QMetaObject::invokeMethod(window, [window, run, objects] { window->TakeLinkedObjects(run, objects); },
                                  Qt::QueuedConnection);
      return;
    }
  });
}

// Finds travel as object numbers, not pointers: an object may have been deleted since the copy was
// taken, so each is looked up again and left out if gone. Hand-overs of an earlier run are not
// counted.
void TFricerca::TakeLinkingPages(int run, const std::vector<ObjectNumber>& pages) {
  if (run != run_) return;
  ++handOvers_;
  for (ObjectNumber n : pages)
    if (TKDXoggetto* o = doc_->ObjectByNumber(n); o && !o->IsDeleted()) from_->AddObject(o);
}

void TFricerca::TakeLinkedObjects(int run, const std::vector<ObjectNumber>& objects) {
  if (run != run_) return;
  for (ObjectNumber n : objects)
    if (TKDXoggetto* o = doc_->ObjectByNumber(n); o && !o->IsDeleted()) to_->AddObject(o);
}

// The object belongs to the document, not to the list, so it remains usable when
// StartLinkExploration empties the lists. The editor is given a page's Index(), while links go by
// Number().
void TFricerca::OpenResult(TKDXoggetto* object) {
  if (!object || !editor_) return;
  StopThreads();
  if (object->Kind() == testoHtml) {
    editor_->SetMainPageNumber(object->Index());
    StartLinkExploration();
    raise();
    return;
  }
  // Links and stored files go the way a click in the page sends them, with that way's questions.
  editor_->ActivateLink(object->Number());
  // The exploration was stopped above and may have been incomplete, and following the link may
  // have changed the page, so the tab is due for a fresh run.
  outdated_[1] = true;
}

// ---------------------------------------------------------------------------------------------- reference search

void TFricerca::SetSearchKind(int item) {
  // An item outside the table is ignored, which keeps the indexing below within kKinds.
  if (item < 0 || item >= int(std::size(kKinds))) return;
  kind_->setCurrentIndex(item);
  objects_->Objects = kKinds[item].kind;
  // Only a page can be handed to SetMainPageNumber, so the button disappears for the other kinds.
  showPage_->setVisible(kKinds[item].kind == testoHtml);
  objects_->Reload();
  if (!searching_) found_->clear();
}

// Prepares a search and runs its first slice at once, so a small document can be finished before
// the click returns. The target is kept as a number, which is still harmless to hold if the object
// is deleted between slices.
void TFricerca::IniziaRicercaClick() {
  TKDXoggetto* chosen = objects_->SelectedObject();
  if (!chosen || !doc_) return;
  BInterrompiClick();  // a search still running gives way to the new one
  target_ = chosen->Number();
  // The stored pages are searched: the shown page's edits not stored yet go into the document first.
  StoreUnstoredEdits(editor_);
  searching_ = true;
  nextPage_ = 0;
  found_->clear();
  // A range of 0 to 0 would turn the progress bar into a busy indicator, hence the minimum of 1
  // for a document without pages.
  progress_->setRange(0, std::max(1, doc_->ObjectCount(testoHtml)));
  progress_->setValue(0);
  progress_->show();
  stopButton_->show();
  SearchSomePages();
}

void TFricerca::SearchSomePages() {
  if (!searching_) return;
  // A slice of the window's time, then its events; the pages are taken by slot each time, so edits
  // made meanwhile (pages deleted or added) are seen as they are.
  QElapsedTimer slice;
  slice.start();
  // The time is checked before each page, so a slice ends after the page during which the 20
  // milliseconds run out. The page count is read anew because it can change between slices.
  while (nextPage_ < doc_->ObjectCount(testoHtml) && slice.elapsed() < 20) {
    TKDXoggetto* page = doc_->GetObject(testoHtml, nextPage_++);
    if (page && !page->IsDeleted() && !page->IsDocumentLink() && page->RefersTo(target_) != 0) found_->AddObject(page);
  }
  // The maximum was fixed at the start. With 30 pages then and 5 added since, nextPage_ reaches 35
  // while the bar stays at 30.
  progress_->setValue(std::min(nextPage_, progress_->maximum()));
  if (nextPage_ < doc_->ObjectCount(testoHtml)) searchTurn_.start();
  else EndSearch();
}

// Callers use this without asking whether a search runs; when idle it leaves the found list and
// its order alone.
void TFricerca::BInterrompiClick() {
  if (searching_) EndSearch();
}

// Common end of a finished and a stopped search: the pages found so far stay and are sorted once,
// here. Stopping the timer cancels a slice already due.
void TFricerca::EndSearch() {
  searchTurn_.stop();
  searching_ = false;
  found_->SortByColumn(1);
  stopButton_->hide();
  progress_->hide();
}

// The search is ended first because the deletion may remove its target or pages it has listed.
// OnDeleteObjects answers nothing, so the lists are refreshed whatever was decided in the dialog.
void TFricerca::BcancClick() {
  std::vector<TKDXoggetto*> chosen;
  objects_->GetSelectedObjects(chosen);
  if (chosen.empty() || !OnDeleteObjects) return;
  BInterrompiClick();
  OnDeleteObjects(chosen);
  objects_->Reload();
  found_->clear();
  outdated_[1] = true;
}

}  // namespace vellum
