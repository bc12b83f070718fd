// The keywords window: global keywords, the keywords of the page being edited, the pages holding one.
#include "dialogs/search/TFKeywords.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "document/NewObject.h"
#include "document/PageKeywordSlots.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

namespace {

bool FromObjectList(const QMimeData* data) { return !TKDXListView::DraggedNumbers(data).empty(); }

}  // namespace

void KeywordDropList::dragEnterEvent(QDragEnterEvent* e) {
  if (FromObjectList(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void KeywordDropList::dragMoveEvent(QDragMoveEvent* e) {
  if (FromObjectList(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void KeywordDropList::dropEvent(QDropEvent* e) {
  const std::vector<ObjectNumber> numbers = TKDXListView::DraggedNumbers(e->mimeData());
  if (numbers.empty()) return e->ignore();
  e->acceptProposedAction();
  if (OnDropKeyword) OnDropKeyword(numbers.front());
}

TFKeywords::TFKeywords(KeywordsLinks links, QWidget* parent) : QWidget(parent, Qt::Window), links_(std::move(links)) {
  setObjectName("TFKeywords");
  setWindowTitle("Keywords");
  keyList_ = new KeywordDropList(this);
  keyList_->setObjectName("KeyList");
  keyList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  keyList_->setAcceptDrops(true);
  keyList_->setDropIndicatorShown(true);
  global_ = new TKDXListView(this);
  global_->setObjectName("KDXListViewKW");
  global_->Objects = keyword;
  global_->setDragEnabled(true);
  global_->setDragDropMode(QAbstractItemView::DragOnly);
  pages_ = new TKDXListView(this);
  pages_->setObjectName("KDXListViewPag");
  pages_->Objects = testoHtml;
  pages_->OnFilter = [this](TKDXListView&, TKDXoggetto& page, bool& accept) {
    // The page being edited holds its keywords in its edit copy until it is stored.
    const bool edited = page_ && links_.shownPageIndex && links_.shownPageIndex() == page.Index();
    const TKDXrecord& record = edited ? std::as_const(*page_).Record() : std::as_const(page).Record();
    accept = accept && chosen_ >= 0 && PageKeywords::ReadFrom(record).Holds(chosen_);
  };
  listPages_ = new QCheckBox("Pages containing", this);
  listPages_->setObjectName("CBListaPag");
  listPages_->setChecked(true);

  auto button = [this](const char* caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    return b;
  };
  QPushButton* deletePageKey = button("Delete selected keyword", "CancellaParolaChiave");
  QPushButton* newGlobal = button("New global keyword", "NuovaParolaGlobale");
  QPushButton* addToPage = button("Add keyword to page", "AddKeyGloToPage");
  QPushButton* deleteGlobal = button("Delete global keyword", "CancellaKeyGlob");
  QPushButton* search = button("Search", "CercaKey");

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Keywords of current page:", this));
  layout->addWidget(keyList_);
  auto* pageRow = new QHBoxLayout;
  pageRow->addWidget(deletePageKey);
  pageRow->addWidget(addToPage);
  pageRow->addStretch();
  layout->addLayout(pageRow);
  layout->addWidget(new QLabel("Global keywords:", this));
  layout->addWidget(global_);
  auto* globalRow = new QHBoxLayout;
  globalRow->addWidget(newGlobal);
  globalRow->addWidget(deleteGlobal);
  globalRow->addWidget(search);
  globalRow->addStretch();
  layout->addLayout(globalRow);
  layout->addWidget(listPages_);
  layout->addWidget(pages_, 1);

  connect(deletePageKey, &QPushButton::clicked, this, &TFKeywords::CancellaParolaChiaveClick);
  connect(newGlobal, &QPushButton::clicked, this, &TFKeywords::NuovaParolaGlobaleClick);
  connect(addToPage, &QPushButton::clicked, this, &TFKeywords::AddKeyGloToPageClick);
  connect(deleteGlobal, &QPushButton::clicked, this, &TFKeywords::CancellaKeyGlobClick);
  connect(search, &QPushButton::clicked, this, &TFKeywords::CercaKeyClick);
  connect(keyList_, &QListWidget::itemClicked, this, &TFKeywords::PageKeywordClicked);
  connect(keyList_, &QListWidget::currentItemChanged, this, &TFKeywords::PageKeywordClicked);
  connect(global_, &QTreeWidget::itemSelectionChanged, this, &TFKeywords::GlobalClicked);
  connect(listPages_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) GlobalClicked();
    else pages_->clear();
  });
  auto showPage = [this] {
    TKDXoggetto* page = pages_->SelectedObject();
    // A page deleted meanwhile (the album, Delete pages) is not gone to: its row goes.
    if (!page) pages_->DropGoneItems();
    if (page && links_.showPage) links_.showPage(page->Index());
  };
  connect(pages_, &QTreeWidget::itemClicked, this, showPage);
  connect(pages_, &QTreeWidget::itemActivated, this, showPage);
  // Delete without Shift, Ctrl or Alt in the page's list; the global list's own delete key.
  auto* del = new QShortcut(QKeySequence(Qt::Key_Delete), keyList_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, &TFKeywords::CancellaParolaChiaveClick);
  // A keyword renamed in place: the caption of the pages' list names it as it is now.
  global_->OnEditStop = [this](TKDXListView&) {
    if (TKDXoggetto* k = global_->SelectedObject(); k && k->Index() == chosen_)
      listPages_->setText("Pages containing \"" + ToUnicode(k->GetName()) + "\"");
    if (links_.documentModified) links_.documentModified();
  };
  global_->OnDel = [this](TKDXListView&, QTreeWidgetItem&, bool& allow) {
    allow = false;
    CancellaKeyGlobClick();
  };
  SetLinks(links_);
  resize(420, 560);
}

// The lists go after this window's own members: a rename still open in the global list, ended as the
// list goes, must not call back into a window that is no longer there.
TFKeywords::~TFKeywords() {
  global_->OnEditStop = nullptr;
  global_->OnDel = nullptr;
  pages_->OnFilter = nullptr;
}

void TFKeywords::SetLinks(KeywordsLinks links) {
  links_ = std::move(links);
  global_->LinkedKDXset = links_.document;
  pages_->LinkedKDXset = links_.document;
}

void TFKeywords::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  PlaceOnScreen();
  global_->Reload();
}

void TFKeywords::PlaceOnScreen() {
  if (placed_) return;
  placed_ = true;
  QWidget* opener = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = opener ? opener->screen() : this->screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // The frame's edges around the inside, as the window system draws them (none known yet: none).
  const QRect outer = frameGeometry(), inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  const QRect usable = room.marginsRemoved(frame);
  resize(std::min(width(), usable.width()), std::min(height(), usable.height()));
  // Inside the opener's right edge, a little below its top; always wholly on the screen. A window's
  // move() places its frame, so the frame is what has to fit.
  const QSize whole = size().grownBy(frame);
  QPoint at = opener ? QPoint(opener->geometry().right() - whole.width() - 20, opener->geometry().top() + 60) : outer.topLeft();
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - whole.width() + 1)));
  at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - whole.height() + 1)));
  move(at);
}

void TFKeywords::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The global list and the page's list each take a quarter of the height.
  keyList_->setFixedHeight(height() / 4);
  global_->setFixedHeight(height() / 4);
}

void TFKeywords::Clear() {
  keyList_->clear();
  pages_->clear();
  listPages_->setText("Pages containing");
  page_ = nullptr;
  chosen_ = -2;
}

void TFKeywords::Refresh() {
  Clear();
  global_->Reload();
  SetPageText(links_.shownPageText ? links_.shownPageText() : nullptr);
}

void TFKeywords::SetPageText(TKDXtesto* page) {
  page_ = page;
  ShowPageKeywords();
}

void TFKeywords::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) pages_->DropGoneItems();
}

void TFKeywords::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // The page copy may go while the window is hidden; the next showing gives the page of that moment.
  page_ = nullptr;
  keyList_->clear();
}

void TFKeywords::ShowPageKeywords() {
  if (!page_) {
    keyList_->clear();
    return;
  }
  keyList_->setUpdatesEnabled(false);
  keyList_->clear();
  const PageKeywords slots = PageKeywords::ReadFrom(page_->Record());
  for (int i = 0; i < PageKeywords::Slots; ++i) {
    const int32_t k = slots.slot[size_t(i)];
    TKDXoggetto* o = k >= 0 && links_.document ? links_.document->GetObject(keyword, k) : nullptr;
    if (!o || o->IsDeleted()) continue;
    auto* item = new QListWidgetItem(ToUnicode(o->GetName()), keyList_);
    item->setData(Qt::UserRole, i);
  }
  keyList_->setUpdatesEnabled(true);
}

void TFKeywords::MarkPageModified() {
  if (links_.pageModified) links_.pageModified();
}

void TFKeywords::ChooseGlobal(int32_t index) {
  global_->SelectNumber(MakeObjectNumber(keyword, index));
  GlobalClicked();
}

void TFKeywords::PageKeywordClicked() {
  QListWidgetItem* item = keyList_->currentItem();
  if (!item || !page_) return;
  const int slot = item->data(Qt::UserRole).toInt();
  ChooseGlobal(PageKeywords::ReadFrom(page_->Record()).slot[size_t(slot)]);
}

void TFKeywords::GlobalClicked() {
  TKDXoggetto* k = global_->SelectedObject();
  if (!k) return;
  listPages_->setText("Pages containing \"" + ToUnicode(k->GetName()) + "\"");
  chosen_ = k->Index();
  ReloadPages();
}

void TFKeywords::ReloadPages() {
  if (listPages_->isChecked() && chosen_ >= 0) pages_->Reload();
}

void TFKeywords::CancellaParolaChiaveClick() {
  const QList<QListWidgetItem*> selected = keyList_->selectedItems();
  if (selected.isEmpty() || !page_) return;
  PageKeywords slots = PageKeywords::ReadFrom(page_->Record());
  for (QListWidgetItem* item : selected) slots.slot[size_t(item->data(Qt::UserRole).toInt())] = PageKeywords::Empty;
  slots.WriteTo(page_->Record());
  ShowPageKeywords();
  MarkPageModified();
  ReloadPages();
}

void TFKeywords::NuovaParolaGlobaleClick() {
  if (!links_.document) return;
  keyList_->clearSelection();
  TKDXoggetto* k = NewDocumentObject(links_.document, keyword);
  k->SetName("New keyword");
  k->Register(-1);
  global_->Reload();
  global_->SelectNumber(k->Number());
  if (QTreeWidgetItem* item = global_->currentItem()) global_->editItem(item, 0);
  if (links_.documentModified) links_.documentModified();
}

void TFKeywords::AddKeyGloToPageClick() {
  TKDXoggetto* k = global_->SelectedObject();
  if (!k || !page_) return;
  if (!AddKeywordToPage(*page_, k->Index())) return;  // there already, or all twenty slots taken
  ShowPageKeywords();
  MarkPageModified();
  ReloadPages();
}

void TFKeywords::CancellaKeyGlobClick() {
  TKDXoggetto* k = global_->SelectedObject();
  if (!k || !links_.document) return;
  if (Prompts().Message({PromptKind::Question, "Confirm",
                         "This will delete the selected global key and remove it from all pages. Are you sure?",
                         PromptButtons::YesNo}) != PromptAnswer::Yes)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int32_t index = k->Index();
  // Every slot of every page that holds it, the page being edited too: a slot left behind would name
  // whatever keyword takes the freed place later.
  RemoveKeywordFromPages(*links_.document, index);
  if (page_ && RemoveKeywordFromPage(*page_, index) > 0) MarkPageModified();
  k->ResetToDefaults();
  global_->Reload();
  pages_->clear();
  chosen_ = -2;
  ShowPageKeywords();
  if (links_.documentModified) links_.documentModified();
  QApplication::restoreOverrideCursor();
}

void TFKeywords::CercaKeyClick() {
  std::string text;
  if (!Prompts().InputBox("Global keywords", "Insert global keyword to search:", text, false) || text.empty()) return;
  keyList_->clearSelection();
  ListViewIncrementalFind(*global_, ToUnicode(text));
  GlobalClicked();
}

}  // namespace vellum
