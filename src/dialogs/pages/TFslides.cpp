/*
 * Lets the user edit the chain of timed page changes that begins at StartPage and writes it back
 * into the page records. FormShow follows the records from page to page and fills the slide list;
 * buttons, keys and drops then change the rows alone, and BOkClick turns the rows back into
 * targets and times. Each row carries its page's object number, looked up again through
 * PageByNumber, and its time as text in column 1. StartPage must be set before FormShow, which
 * also keeps the first list so that OK can unlink slides taken out since. The preview follows the
 * slide or page chosen last, with flags that stop its signals from feeding back.
 */
#include "dialogs/pages/TFslides.h"

#include <QCheckBox>
#include <QDrag>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <set>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "common/OptionStore.h"
#include "platform/ModalDialogs.h"
#include "platform/Win1252.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// A drag inside the dialog carries the dialog it started in and a slide's row or a page's object number;
// a drop takes only what its own dialog sent.
constexpr const char* kSlideRowFormat = "application/x-vellum-slide-row";
constexpr const char* kSlidePageFormat = "application/x-vellum-slide-page";

// The dialog's address serves only as an identity to compare and is never turned back into a
// pointer. Row 3 travels as the address in decimal, a space and "3".
QMimeData* DragData(const void* dialog, const char* format, int value) {
  auto* data = new QMimeData;
  data->setData(format, QByteArray::number(quintptr(dialog)) + ' ' + QByteArray::number(value));
  return data;
}

// Gives true only for two parts, the first equal to this dialog's address and the second a whole
// number. A drag from another slides dialog fails on the address, so its row numbers can't be
// applied to this list.
bool ReadDragData(const QMimeData* data, const void* dialog, const char* format, int& value) {
  if (!data || !data->hasFormat(format)) return false;
  const QList<QByteArray> parts = data->data(format).split(' ');
  bool ok = false;
  if (parts.size() != 2 || parts[0].toULongLong(&ok) != quintptr(dialog) || !ok) return false;
  value = parts[1].toInt(&ok);
  return ok;
}

// The page list: pages are dragged from it onto the slides, nothing is dropped on it.
class SlidePageList : public QListWidget {
 public:
  // The dialog is passed twice by the caller: once as the mark written into drags, once as the Qt
  // parent that deletes the widget.
  SlidePageList(const void* dialog, QWidget* parent) : QListWidget(parent), dialog_(dialog) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

 protected:
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    return items.isEmpty() ? nullptr : DragData(dialog_, kSlidePageFormat, items.front()->data(Qt::UserRole).toInt());
  }
  // A copy: the page stays in the list whatever the drop did.
  void startDrag(Qt::DropActions) override {
    // Replaces the base drag, which could offer a move and then take the row out of the list. exec
    // returns once the drop is over.
    QListWidgetItem* item = currentItem();
    if (!item) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData({item}));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  }

 private:
  const void* dialog_;
};

// The slide list: slides are moved within it and pages from the page list dropped on it.
class SlideList : public QTreeWidget {
 public:
  SlideList(const void* dialog, QWidget* parent) : QTreeWidget(parent), dialog_(dialog) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
  }
  std::function<bool(const QMimeData*)> Accepts;
  std::function<void(const QMimeData*, QTreeWidgetItem* under)> Dropped;

 protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    // The row is the one at the start of the drag. The drop runs inside exec, and MoveSlideTo
    // checks the row against the list again.
    return items.isEmpty() ? nullptr : DragData(dialog_, kSlideRowFormat, indexOfTopLevelItem(items.front()));
  }
  // The move is the drop's own work: the dragged item is never removed by the drag's end.
  void startDrag(Qt::DropActions) override {
    QTreeWidgetItem* item = currentItem();
    if (!item) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData({item}));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  }
  // Enter and move are answered here instead of by the base class, so acceptance depends on
  // Accepts alone.
  void dragEnterEvent(QDragEnterEvent* e) override { Answer(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { Answer(e); }
  // The base handler is not called, as it would insert an item of its own beside the one Dropped
  // places. itemAt gives nullptr below the last slide, which Dropped takes as the end of the list.
  void dropEvent(QDropEvent* e) override {
    if (!Accepts || !Accepts(e->mimeData())) {
      e->ignore();
      return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (Dropped) Dropped(e->mimeData(), itemAt(e->position().toPoint()));
  }

 private:
  void Answer(QDropEvent* e) {
    if (Accepts && Accepts(e->mimeData())) {
      // Both drags of this dialog offer a copy only, so the answer must name that action too.
      e->setDropAction(Qt::CopyAction);
      e->accept();
    } else {
      e->ignore();
    }
  }
  const void* dialog_;
};

}  // namespace

TFslides::TFslides(TKDXset& document, QWidget* parent) : QDialog(parent), doc_(document) {
  setObjectName("TFslides");
  setWindowTitle("Slides");
  auto* grid = new QGridLayout(this);
  LpagCorr = new QLabel(this);
  LpagCorr->setTextFormat(Qt::PlainText);
  grid->addWidget(LpagCorr, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Slides starting from current page:", this), 1, 0);
  auto* slides = new SlideList(this, this);
  ListView1 = slides;
  ListView1->setColumnCount(3);
  ListView1->setHeaderLabels({"Name", "Time", "N."});
  ListView1->setRootIsDecorated(false);
  ListView1->header()->resizeSection(0, 200);
  ListView1->setToolTip("Use Ctrl+^ v to move items");
  // The filter sees key presses before the tree does; eventFilter needs this for Ctrl+A, which the
  // tree would otherwise take as "select all".
  ListView1->installEventFilter(this);
  grid->addWidget(ListView1, 2, 0);
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(new QLabel("Time of the slide:", this));
  EtempoCorr = new QSpinBox(this);
  EtempoCorr->setRange(-1, 10000);
  timeRow->addWidget(EtempoCorr);
  timeRow->addWidget(new QLabel("s.", this));
  timeRow->addStretch();
  grid->addLayout(timeRow, 3, 0);

  auto* pagesColumn = new QVBoxLayout;
  KDXListViewPag = new SlidePageList(this, this);
  pagesColumn->addWidget(KDXListViewPag);
  auto* addRow = new QHBoxLayout;
  BAddPage = new QPushButton("Add selected page", this);
  addRow->addWidget(BAddPage);
  addRow->addWidget(new QLabel("show for:", this));
  Etempo = new QSpinBox(this);
  Etempo->setRange(0, 10000);
  Etempo->setValue(5);
  addRow->addWidget(Etempo);
  addRow->addWidget(new QLabel("s.", this));
  pagesColumn->addLayout(addRow);
  auto* allRow = new QHBoxLayout;
  Btutte = new QPushButton("All (0,1..)", this);
  SpeedButton4 = new QPushButton("All (A,B..)", this);
  allRow->addWidget(Btutte);
  allRow->addWidget(SpeedButton4);
  pagesColumn->addLayout(allRow);
  grid->addLayout(pagesColumn, 1, 1, 3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BOk = new QPushButton("&Ok", this);
  BOk->setDefault(true);
  BCancel = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  grid->addLayout(buttons, 6, 0, 1, 2);
  CBpreview = new QCheckBox("Preview", this);
  CBpreview->setChecked(ReadOption("SlidePreview") == "1");
  grid->addWidget(CBpreview, 4, 0);
  Preview = new TInsiemeCornici(this);
  Preview->setObjectName("Preview");
  Preview->SetLinkedKDXset(&doc_);
  Preview->SetReadOnly(true);
  Preview->SetAutoJump(true);
  Preview->setMinimumSize(300, 200);
  grid->addWidget(Preview, 5, 0, 1, 2);
  grid->setRowStretch(5, 1);
  resize(720, 640);

  // The value read is thrown away here; only the origin and the format decide. Dropped reads the
  // data a second time to learn which of the two kinds it got.
  slides->Accepts = [this](const QMimeData* data) {
    int value = 0;
    return ReadDragData(data, this, kSlideRowFormat, value) || ReadDragData(data, this, kSlidePageFormat, value);
  };
  slides->Dropped = [this](const QMimeData* data, QTreeWidgetItem* under) {
    int value = 0;
    if (ReadDragData(data, this, kSlideRowFormat, value)) MoveSlideTo(value, under);
    else if (ReadDragData(data, this, kSlidePageFormat, value)) DropPage(PageByNumber(value), under);
  };
  connect(BAddPage, &QPushButton::clicked, this, [this] { AddSelectedPage(); });
  connect(Btutte, &QPushButton::clicked, this, [this] { AllByNumber(); });
  connect(SpeedButton4, &QPushButton::clicked, this, [this] { AllByList(); });
  connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
  // Cancel ends with 2 and OK with 1. EditSlides tests for 1, so closing the dialog any other way
  // counts as a cancel too.
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The item is null when the list is cleared or its last slide goes; the time box and the
    // preview then stay as they are.
    if (!item) return;
    // setValue emits valueChanged, whose handler writes the number into the current row. Without
    // this flag merely selecting a slide could rewrite its time, for example turning unreadable
    // text into 1.
    loading_ = true;
    bool ok = false;
    const int t = item->text(1).toInt(&ok);
    EtempoCorr->setValue(ok ? t : 1);
    loading_ = false;
    ShowInPreview(PageOf(item));
  });
  connect(KDXListViewPag, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    ShowInPreview(PageByNumber(item->data(Qt::UserRole).toInt()));
  });
  connect(CBpreview, &QCheckBox::toggled, this, [this](bool on) {
    // ShowInPreview(nullptr) resets chosenPage_ to -1, so the index is kept across the call. That
    // lets the preview come back on the same page when it is switched on again.
    const int32_t chosen = chosenPage_;
    ShowInPreview(on && chosen >= 0 ? doc_.GetObject(testoHtml, chosen) : nullptr);
    chosenPage_ = chosen;
  });
  // A link followed in the preview selects its page in the page list.
  Preview->OnPageChanged = [this](QObject*) {
    // Changes made by ShowInPreview itself are ignored; only those that start in the preview, such
    // as a followed link, move the selection.
    if (previewing_) return;
    // MainPageNumber is an index among the pages, while the list rows hold object numbers, so the
    // page is fetched first and compared by Number.
    const TKDXoggetto* page = doc_.GetObject(testoHtml, Preview->MainPageNumber());
    for (int i = 0; page && i < KDXListViewPag->count(); ++i)
      if (KDXListViewPag->item(i)->data(Qt::UserRole).toInt() == page->Number()) KDXListViewPag->setCurrentRow(i);
  };
  connect(EtempoCorr, &QSpinBox::valueChanged, this, [this](int v) {
    if (QTreeWidgetItem* item = ListView1->currentItem(); item && !loading_) item->setText(1, QString::number(v));
  });
}

// Runs however the dialog was closed. The check box still exists here, because Qt deletes child
// widgets later, in the base class destructor.
TFslides::~TFslides() { WriteOption("SlidePreview", CBpreview->isChecked() ? "1" : "0"); }

// The page in the preview while "Preview" is on; the preview shows no page otherwise.
void TFslides::ShowInPreview(const TKDXoggetto* page) {
  // The choice is recorded even while the preview is off, with -1 for no page, so that switching
  // it on can show what was chosen meanwhile.
  chosenPage_ = page ? static_cast<int32_t>(page->Index()) : -1;
  const int32_t shown = CBpreview->isChecked() ? chosenPage_ : -1;
  // A page already shown is not set again. This matters because one action may ask twice, as
  // MoveSlideTo does through the selection signal and then directly.
  if (Preview->MainPageNumber() == shown) return;
  previewing_ = true;
  Preview->SetMainPageNumber(shown);
  previewing_ = false;
}

// Turns a stored number into a live page. Negative numbers, unknown ones, objects of another kind
// and deleted pages all give nullptr, which the callers take as "no page".
TKDXoggetto* TFslides::PageByNumber(ObjectNumber n) const {
  if (n < 0) return nullptr;
  TKDXoggetto* p = doc_.ObjectByNumber(n);
  return p && p->Kind() == testoHtml && !p->IsDeleted() ? p : nullptr;
}

TKDXoggetto* TFslides::PageOf(const QTreeWidgetItem* item) const {
  return item ? PageByNumber(item->data(0, Qt::UserRole).toInt()) : nullptr;
}

// Rows follow the document's page order and leave out deleted pages. The object number is stored
// with the name, as it identifies the page when two names are alike.
void TFslides::FillPageList() {
  KDXListViewPag->clear();
  for (int i = 0; i < doc_.ObjectCount(testoHtml); ++i) {
    const TKDXoggetto* p = doc_.GetObject(testoHtml, i);
    if (!p || p->IsDeleted()) continue;
    auto* item = new QListWidgetItem(ToUnicode(p->GetName()), KDXListViewPag);
    item->setData(Qt::UserRole, p->Number());
  }
}

// StartPage itself is shown in the label and not as a row. If it leads to B, B to C, and C has no
// timed change, the list holds B and then C, with C at 0 seconds.
bool TFslides::FormShow() {
  FillPageList();
  ListView1->clear();
  shownAtStart_.clear();
  if (!StartPage) return false;
  LpagCorr->setText(ToUnicode(StartPage->GetName()));
  // The walk ends at a page without a timed change, without a next page, or at any page met before:
  // a chain that runs in a circle is listed once.
  std::set<const TKDXoggetto*> seen{StartPage};
  TKDXoggetto* p = StartPage;
  while (p) {
    // The page reached by the last link is listed even without a timed change, since the chain
    // does show it. A start page without one leaves the list empty.
    const TimedChange t = TimedChange::ReadFrom(p->Record());
    if (t.seconds < 0) {
      if (p != StartPage) AddSlide(p, 0, SlidePlace::End);
      break;
    }
    if (p != StartPage) AddSlide(p, t.Set() ? t.seconds : 0, SlidePlace::End);
    TKDXoggetto* next = PageByNumber(t.target);
    if (!next || seen.count(next)) break;
    seen.insert(next);
    p = next;
  }
  // Taken before the user can edit: BOkClick compares the final rows with this list to find the
  // slides that were removed.
  shownAtStart_ = SlideNumbers();
  return true;
}

// A page has one record and so one next page, which is why it can stand in the list only once. A
// second request selects the existing row and leaves its time and place alone.
void TFslides::AddSlide(TKDXoggetto* page, int seconds, SlidePlace atSelection) {
  if (!page) return;
  if (page == StartPage && ListView1->topLevelItemCount() == 0) return;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (PageOf(item) == page) {
      ListView1->setCurrentItem(item);
      ListView1->scrollToItem(item);
      return;
    }
  }
  auto* item = new QTreeWidgetItem({ToUnicode(page->GetName()), QString::number(seconds), QString::number(page->Number())});
  // The number in the item's data is what PageOf and SlideNumbers read; the third column only
  // displays it. The time has no other store than the text of column 1.
  item->setData(0, Qt::UserRole, page->Number());
  // With row 2 selected, Before inserts at 2 and pushes the selected slide down, and After inserts
  // at 3. With no selection both fall back to the end.
  QTreeWidgetItem* selected = ListView1->currentItem();
  if (atSelection != SlidePlace::End && selected)
    ListView1->insertTopLevelItem(ListView1->indexOfTopLevelItem(selected) + (atSelection == SlidePlace::After ? 1 : 0), item);
  else ListView1->addTopLevelItem(item);
  // End leaves the selection alone, so filling the list with many pages doesn't drive the preview
  // through each of them.
  if (atSelection != SlidePlace::End) {
    ListView1->setCurrentItem(item);
    ListView1->scrollToItem(item);
  }
}

void TFslides::AddSelectedPage() {
  const QListWidgetItem* item = KDXListViewPag->currentItem();
  // Pages added one after the other make the chain in that order: each goes after the selected slide.
  if (item) AddSlide(PageByNumber(item->data(Qt::UserRole).toInt()), Etempo->value(), SlidePlace::After);
}

// Replaces the list by the pages that follow the start page in the document: with the start page
// at index 4 it begins at index 5. Every slide gets the time in Etempo. The records stay untouched
// until OK.
void TFslides::AllByNumber() {
  ListView1->clear();
  if (!StartPage) return;
  for (int i = static_cast<int>(StartPage->Index()) + 1; i < doc_.ObjectCount(testoHtml); ++i) {
    TKDXoggetto* p = doc_.GetObject(testoHtml, i);
    if (p && !p->IsDeleted()) AddSlide(p, Etempo->value(), SlidePlace::End);
  }
}

// Takes the page list from its first row, so pages before the start page are included, unlike in
// AllByNumber. AddSlide skips the start page while the list is still empty.
void TFslides::AllByList() {
  ListView1->clear();
  for (int r = 0; r < KDXListViewPag->count(); ++r)
    AddSlide(PageByNumber(KDXListViewPag->item(r)->data(Qt::UserRole).toInt()), Etempo->value(), SlidePlace::End);
}

void TFslides::DeleteSelected() {
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item) return;
  const int row = ListView1->indexOfTopLevelItem(item);
  // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
  delete ListView1->takeTopLevelItem(row);
  const int count = ListView1->topLevelItemCount();
  // The slide that moved up into the row is selected, or the new last one: deleting row 3 of 4
  // leaves 3 slides and selects row 2. Repeated Delete presses thus work on down the list.
  if (count > 0) ListView1->setCurrentItem(ListView1->topLevelItem(std::min(row, count - 1)));
}

void TFslides::MoveSelected(int by) {
  QTreeWidgetItem* item = ListView1->currentItem();
  if (!item) return;
  const int row = ListView1->indexOfTopLevelItem(item);
  // The target is the row the slide ends up in, so a step past either end does nothing.
  const int to = row + by;
  if (to < 0 || to >= ListView1->topLevelItemCount()) return;
  ListView1->takeTopLevelItem(row);
  ListView1->insertTopLevelItem(to, item);
  // Taking the item out moves the current row to another slide; selecting it again lets the same
  // key carry it further.
  ListView1->setCurrentItem(item);
}

void TFslides::MoveSlideTo(int row, QTreeWidgetItem* under) {
  const int count = ListView1->topLevelItemCount();
  // The row comes from the drag data and may be out of range, so it is checked before use.
  if (row < 0 || row >= count) return;
  // Onto a slide further down the moved one goes after it, onto one further up before it: either way it
  // takes that slide's place. Below the last slide it goes to the end.
  const int to = under ? ListView1->indexOfTopLevelItem(under) : count - 1;
  QTreeWidgetItem* item = ListView1->topLevelItem(row);
  // The target counts rows with the moved slide already out. In A B C D, dropping A on C gives to
  // = 2 and B C A D; dropping D on B gives to = 1 and A D B C.
  if (to != row && to >= 0) {
    ListView1->takeTopLevelItem(row);
    ListView1->insertTopLevelItem(to, item);
  }
  ListView1->setCurrentItem(item);
  // Needed when the slide was already the current one: selecting it again emits no signal, so the
  // preview would not be told.
  ShowInPreview(PageOf(item));
}

void TFslides::DropPage(TKDXoggetto* page, QTreeWidgetItem* under) {
  if (!page) return;
  // AddSlide places new rows relative to the current item, so the slide under the mouse must be
  // made current first.
  if (under) ListView1->setCurrentItem(under);
  AddSlide(page, Etempo->value(), under ? SlidePlace::Before : SlidePlace::End);
  // The row is looked up afterwards because AddSlide doesn't select what it adds at the end. A
  // page already listed is selected where it stands, and a start page dropped on an empty list
  // matches no row.
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (PageOf(item) != page) continue;
    ListView1->setCurrentItem(item);
    ListView1->scrollToItem(item);
    ShowInPreview(page);
  }
}

bool TFslides::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ListView1 && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only Shift, Ctrl and Alt count. The keypad flag is masked out, so Delete on the number pad
    // works like the other one.
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
      DeleteSelected();
      return true;
    }
    if (mods == Qt::ControlModifier && (k->key() == Qt::Key_Q || k->key() == Qt::Key_A)) {
      // Returning true afterwards keeps the key from the tree, which has its own use for Ctrl+A.
      MoveSelected(k->key() == Qt::Key_Q ? -1 : 1);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

std::vector<ObjectNumber> TFslides::SlideNumbers() const {
  std::vector<ObjectNumber> out;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
    out.push_back(ListView1->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  return out;
}

// Runs over the rows in the same order as SlideNumbers, so entry i of both belongs to one slide.
// Text that is no number counts as 1 second, as in the time box.
std::vector<int> TFslides::SlideTimes() const {
  std::vector<int> out;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    bool ok = false;
    const int t = ListView1->topLevelItem(i)->text(1).toInt(&ok);
    out.push_back(ok ? t : 1);
  }
  return out;
}

// Works in steps: unlink removed slides, give the start page a time if needed, link the rows in
// order, then check the last slide's target. Each step reads the record afresh, so it builds on
// what the earlier ones wrote.
void TFslides::BOkClick() {
  if (!StartPage) return;
  changed_ = false;
  // Only a timed change that differs is written: OK with the chain as it was changes nothing.
  const auto Put = [this](TKDXoggetto& page, const TimedChange& t) {
    if (TimedChange::ReadFrom(page.Record()) == t) return;
    t.WriteTo(page.Record());
    changed_ = true;
  };
  const std::vector<ObjectNumber> numbers = SlideNumbers();
  const std::vector<int> times = SlideTimes();
  const auto listed = [&](ObjectNumber n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); };
  // Slides taken out of the chain lose their link to the next page.
  for (ObjectNumber n : shownAtStart_) {
    TKDXoggetto* p = PageByNumber(n);
    // Pages still listed get their targets in the linking loop below, and the start page is
    // handled there as well.
    if (!p || listed(n) || p == StartPage) continue;
    TimedChange t = TimedChange::ReadFrom(p->Record());
    t.target = TimedChange::None;
    Put(*p, t);
  }
  // A start page without a time of its own is shown for the time given to new slides: else the chain
  // it leads to would never start.
  if (!numbers.empty()) {
    TimedChange t = TimedChange::ReadFrom(StartPage->Record());
    if (t.seconds < 0) {
      // The box stops at 10000, which fits into 16 bits.
      t.seconds = static_cast<int16_t>(Etempo->value());
      Put(*StartPage, t);
    }
  }
  // p is the page whose link is being written, slide the one it leads to. With rows 7 (5 s) and 9
  // (3 s), the start page gets target 7 and keeps its time, then page 7 gets 5 seconds and target
  // 9.
  TKDXoggetto* p = StartPage;
  for (size_t i = 0; i < numbers.size(); ++i) {
    TKDXoggetto* slide = PageByNumber(numbers[i]);
    if (!slide) continue;
    TimedChange t = TimedChange::ReadFrom(p->Record());
    // At i = 0 p is the start page, which has no row and so no time in the list; from then on the
    // time of p is one entry behind.
    if (i > 0) t.seconds = static_cast<int16_t>(times[i - 1]);
    t.target = slide->Number();
    Put(*p, t);
    p = slide;
  }
  // The last slide keeps its time and next page, unless that page was taken out of the chain.
  if (p != StartPage) {
    TimedChange t = TimedChange::ReadFrom(p->Record());
    // If B, C, D were listed and D was taken out, C still points to D and loses that target. A
    // last slide leading back to the start page keeps its link, since FormShow never lists the
    // start page.
    const bool removed = std::find(shownAtStart_.begin(), shownAtStart_.end(), t.target) != shownAtStart_.end() &&
                         !listed(t.target);
    if (removed) {
      t.target = TimedChange::None;
      Put(*p, t);
    }
  }
  done(1);
}

// ---------------------------------------------------------------------------------------------- services

namespace {

// The result tells whether OK was pressed, not whether anything changed; the document is marked
// modified only when BOkClick wrote a different record. Without a start page no dialog is shown.
bool EditSlides(CommandContext& c, TKDXoggetto* startPage) {
  TFslides d(c.document, c.window.DialogParent());
  d.StartPage = startPage;
  if (!d.FormShow()) return false;
  if (ExecModal(d) != 1) return false;
  if (d.Changed()) c.state.modified = true;
  return true;
}

}  // namespace

// Registers EditSlides as the function that the window's services call for the slides dialog.
void InstallSlidesDialog(DialogServices& services) { services.SetSlidesDialog(&EditSlides); }

}  // namespace vellum
