// The search window: its tabs, its option boxes kept under "finds", and its searches and replacements on
// the host's editor.
#include "dialogs/search/TFcerca.h"

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <utility>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/OptionStore.h"
#include "dialogs/search/SearchHost.h"
#include "document/AlbumDeletion.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "platform/KdxMessages.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/undo/ParagraphsSnapshot.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

namespace {

constexpr const char* kFinds = "finds";
constexpr const char* kPageSearchCaption = "&Search in page  F3";
constexpr const char* kEbookCaption = "In the Ebook  F4";
constexpr const char* kHiddenPageNotSearched = "Page search incomplete: the page's password was not given, so its text was not searched";

// The page the search in page goes through shows without its protected text.
bool SearchedPageTextHidden(TKDXCustomFrameSet& e) {
  TKDXbox* box = e.ActiveBox();
  TKDXpage* page = box ? box->Page() : nullptr;
  TKDXtesto* copy = page ? page->EditCopy() : nullptr;
  return copy && copy->Unreadable();
}

// What a search through the e-book says when pages were passed because their password was not given.
std::string HiddenPagesNote(const std::string& search, int hidden) {
  return search + " incomplete: " + std::to_string(hidden) +
         (hidden == 1 ? " page was not searched, its password was not given"
                      : " pages were not searched, their passwords were not given");
}

// The pages of the document whose protected text stayed hidden.
int HiddenPages(TKDXset& doc) {
  int hidden = 0;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* page = doc.GetObject(testoHtml, i); page && !page->IsDeleted() && PageTextStillProtected(*page)) ++hidden;
  return hidden;
}

std::string TextOf(const QComboBox* box) { return FromUnicode(box->currentText()); }

// A searched text goes once into its field's drop-down list.
void AddToHistory(QComboBox* box) {
  const QString text = box->currentText();
  if (text.isEmpty() || box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) return;
  box->addItem(text);
  box->setCurrentText(text);
}

QComboBox* HistoryField(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumWidth(160);
  return box;
}

// "1" checks, "0" clears, anything else keeps the box as it is.
void ReadBox(const char* name, std::initializer_list<QCheckBox*> boxes) {
  const std::string v = ReadSectionValue(kFinds, name);
  if (v != "1" && v != "0") return;
  for (QCheckBox* b : boxes) b->setChecked(v == "1");
}

// The two boxes of an option always show one state.
void Twin(QCheckBox* a, QCheckBox* b) {
  QObject::connect(a, &QCheckBox::toggled, b, [b](bool on) { b->setChecked(on); });
  QObject::connect(b, &QCheckBox::toggled, a, [a](bool on) { a->setChecked(on); });
}

TKDXListView* PageList(QWidget* parent, const char* name) {
  auto* list = new TKDXListView(parent);
  list->setObjectName(name);
  list->Objects = testoHtml;
  list->setMinimumHeight(90);
  list->setColumnHidden(4, true);  // the page number in hexadecimal: no column for the reader
  return list;
}

}  // namespace

bool PageMeetsCriterion(TKDXoggetto& page, const SearchTerms& t, bool matchCase) {
  return !page.MatchesSearch(t.first, t.second, matchCase ? stMatchCase : 0, t.fourth, t.third).empty();
}

TFcerca::TFcerca(std::unique_ptr<SearchHost> host, QWidget* parent) : QWidget(parent, Qt::Window), host_(std::move(host)) {
  setObjectName("TFcerca");
  setWindowTitle("Search:");
  tabs_ = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  BuildKeywordTab();
  BuildWordTab();
  BuildReplaceTab();
  // Page tabs carry eight leading blanks; the tip shows the caption without them.
  for (int i = 0; i < tabs_->count(); ++i) {
    tabs_->setTabToolTip(i, tabs_->tabText(i));
    tabs_->setTabText(i, QString(8, ' ') + tabs_->tabText(i));
  }
  connect(tabs_, &QTabWidget::currentChanged, this, [this] {
    const SearchTab t = ActiveTab();
    if (t == SearchTab::Keyword) edit1_->setFocus();
    else if (t == SearchTab::Word) edit2_->setFocus();
    else esostSrc_->setFocus();
  });
  // F3 and F4 on the word and replace tabs; nothing on the keyword tab.
  auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(f3, &QShortcut::activated, this, [this] {
    if (ActiveTab() == SearchTab::Word) BCNellaPaginaClick();
    else if (ActiveTab() == SearchTab::Replace) BsostClick();
  });
  auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(f4, &QShortcut::activated, this, [this] {
    if (ActiveTab() == SearchTab::Word) BContinuaNellIpertestoClick();
    else if (ActiveTab() == SearchTab::Replace) BSostTutteIpertestoClick();
  });
  // Escape closes the window, as it does a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  resize(520, 420);
}

TFcerca::~TFcerca() = default;

namespace {

// The window frame around a window's inside (nothing while the window system has not framed it).
QMargins FrameOf(const QWidget& w) {
  const QRect outer = w.frameGeometry(), inner = w.geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                  outer.bottom() - inner.bottom());
}

}  // namespace

void TFcerca::PlaceBesideOwner() {
  // The first time: beside the program's window, on the side with room, so that the page stays in
  // sight; narrowed down to its least width when that makes it fit, else at the screen's edge on the
  // roomier side, over as little of the window as can be. Wholly on its screen, frame and all: move()
  // places the frame.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // Placed before its first showing, the window has no frame yet: it gets one like its owner's.
  QMargins edges = FrameOf(*this);
  if (edges.isNull() && owner && owner->isVisible()) edges = FrameOf(*owner);
  const int outer = edges.left() + edges.right();
  QPoint at(room.right() + 1 - width() - outer, room.top());
  if (owner && owner->isVisible()) {
    const QRect frame = owner->frameGeometry();
    const int rightRoom = room.right() - frame.right();
    const int leftRoom = frame.left() - room.left();
    const bool right = rightRoom >= leftRoom;
    const int least = std::max(minimumSizeHint().width(), 320);
    if (std::max(rightRoom, leftRoom) < width() + outer && std::max(rightRoom, leftRoom) >= least + outer)
      resize(std::max(rightRoom, leftRoom) - outer, height());
    at = right ? QPoint(std::min(frame.right() + 1, room.right() + 1 - width() - outer), frame.top())
               : QPoint(std::max(frame.left() - width() - outer, room.left()), frame.top());
  }
  at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - width() - outer)));
  at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height() - edges.top() - edges.bottom() - 60)));
  move(at);
  placed_ = true;
}

// ---------------------------------------------------------------------------------------------- building

void TFcerca::BuildKeywordTab() {
  tsKey_ = new QWidget;
  tsKey_->setObjectName("TSkey");
  auto* g = new QGridLayout(tsKey_);
  edit1_ = new QLineEdit(tsKey_);
  edit1_->setObjectName("Edit1");
  auto* search = new QPushButton("Search", tsKey_);
  search->setObjectName("BCerca");
  keywords_ = new TKDXListView(tsKey_);
  keywords_->setObjectName("KDXListViewKW");
  keywords_->Objects = keyword;
  keywords_->setColumnHidden(4, true);  // a page's number in hexadecimal: nothing for a keyword
  keywords_->LinkedKDXset = host_->Document();
  // The reading program only reads the keywords.
  if (host_->ReadingProgram()) keywords_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  label3_ = new QLabel(tsKey_);
  label3_->setObjectName("Label3");
  keywordPages_ = PageList(tsKey_, "KDXListViewPag");
  keywordPages_->OnFilter = [this](TKDXListView&, TKDXoggetto& page, bool& accept) {
    accept = accept && chosenKeyword_ >= 0 && PageKeywords::ReadFrom(page.Record()).Holds(chosenKeyword_);
  };
  g->addWidget(new QLabel("Keyword:", tsKey_), 0, 0);
  g->addWidget(edit1_, 0, 1);
  g->addWidget(search, 0, 2);
  g->addWidget(keywords_, 1, 0, 1, 3);
  g->addWidget(label3_, 2, 0, 1, 3);
  g->addWidget(keywordPages_, 3, 0, 1, 3);
  connect(search, &QPushButton::clicked, this, &TFcerca::BCercaClick);
  connect(edit1_, &QLineEdit::returnPressed, this, &TFcerca::BCercaClick);
  connect(keywords_, &QTreeWidget::itemSelectionChanged, this, &TFcerca::KeywordChosen);
  connect(keywordPages_, &QTreeWidget::itemClicked, this, [this] { ShowPageOfList(keywordPages_, false); });
  connect(keywordPages_, &QTreeWidget::itemActivated, this, [this] { ShowPageOfList(keywordPages_, false); });
  tabs_->addTab(tsKey_, "Page for keyword");
}

void TFcerca::BuildWordTab() {
  tsParola_ = new QWidget;
  tsParola_->setObjectName("TSparola");
  auto* g = new QGridLayout(tsParola_);
  edit2_ = HistoryField(tsParola_, "Edit2");
  edit3_ = HistoryField(tsParola_, "Edit3");
  edit5_ = HistoryField(tsParola_, "Edit5");
  edit6_ = HistoryField(tsParola_, "Edit6");
  auto* reset = new QToolButton(tsParola_);
  reset->setObjectName("Bcancel");
  reset->setText("<");
  reset->setToolTip("Reset");
  g->addWidget(new QLabel("Word:", tsParola_), 0, 0);
  g->addWidget(edit2_, 0, 1);
  g->addWidget(new QLabel("and:", tsParola_), 0, 2);
  g->addWidget(edit3_, 0, 3);
  g->addWidget(reset, 0, 4);
  g->addWidget(new QLabel("Or:", tsParola_), 1, 0);
  g->addWidget(edit5_, 1, 1);
  g->addWidget(new QLabel("and:", tsParola_), 1, 2);
  g->addWidget(edit6_, 1, 3);
  cbComp1_ = new QCheckBox("Whole word", tsParola_);
  cbComp1_->setObjectName("CBcomp1");
  cbCaps1_ = new QCheckBox("Ignore case", tsParola_);
  cbCaps1_->setObjectName("CBcaps1");
  cbCaps1_->setChecked(true);
  g->addWidget(cbComp1_, 2, 1);
  g->addWidget(cbCaps1_, 2, 3);
  bcNellaPagina_ = new QPushButton(kPageSearchCaption, tsParola_);
  bcNellaPagina_->setObjectName("BCNellaPagina");
  bContinua_ = new QPushButton(kEbookCaption, tsParola_);
  bContinua_->setObjectName("BContinuaNellIpertesto");
  auto* all = new QPushButton("All pages that meet criteria", tsParola_);
  all->setObjectName("SpeedButton1");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bcNellaPagina_);
  buttons->addWidget(bContinua_);
  buttons->addWidget(all);
  g->addLayout(buttons, 3, 0, 1, 5);
  criterionPages_ = PageList(tsParola_, "KDXListViewPagPar");
  g->addWidget(criterionPages_, 4, 0, 1, 5);
  criterionPages_->OnFilter = [this](TKDXListView&, TKDXoggetto& page, bool& accept) {
    TKDXCustomFrameSet* e = host_->Editor();
    accept = accept && PageMeetsCriterion(page, Terms(), e && (e->SearchOptions & stMatchCase));
  };
  connect(bcNellaPagina_, &QPushButton::clicked, this, &TFcerca::BCNellaPaginaClick);
  connect(bContinua_, &QPushButton::clicked, this, &TFcerca::BContinuaNellIpertestoClick);
  connect(all, &QPushButton::clicked, this, &TFcerca::SpeedButton1Click);
  connect(reset, &QToolButton::clicked, this, &TFcerca::BcancelClick);
  connect(edit2_->lineEdit(), &QLineEdit::returnPressed, this, &TFcerca::BCNellaPaginaClick);
  connect(edit2_, &QComboBox::editTextChanged, this, [this] { bcNellaPagina_->setEnabled(true); });
  for (QComboBox* term : {edit3_, edit5_, edit6_})
    connect(term, &QComboBox::editTextChanged, this, [this, term] { MoveTermUp(term); });
  connect(criterionPages_, &QTreeWidget::itemClicked, this, [this] { ShowPageOfList(criterionPages_, true); });
  connect(criterionPages_, &QTreeWidget::itemActivated, this, [this] { ShowPageOfList(criterionPages_, true); });
  tabs_->addTab(tsParola_, "Word");
}

void TFcerca::BuildReplaceTab() {
  tsSost_ = new QWidget;
  tsSost_->setObjectName("TSsost");
  auto* g = new QGridLayout(tsSost_);
  esostSrc_ = HistoryField(tsSost_, "EsostSrc");
  esostDest_ = HistoryField(tsSost_, "EsostDest");
  g->addWidget(new QLabel("Search:", tsSost_), 0, 0);
  g->addWidget(esostSrc_, 0, 1);
  g->addWidget(new QLabel("Replace with:", tsSost_), 1, 0);
  g->addWidget(esostDest_, 1, 1);
  cbComp_ = new QCheckBox("Whole word", tsSost_);
  cbComp_->setObjectName("CBcomp");
  cbCaps_ = new QCheckBox("Ignore case", tsSost_);
  cbCaps_->setObjectName("CBcaps");
  cbCaps_->setChecked(true);
  cbConferma_ = new QCheckBox("ask confirmation to replace one", tsSost_);
  cbConferma_->setObjectName("CBconferma");
  cbConfT_ = new QCheckBox("ask confirmation to replace all", tsSost_);
  cbConfT_->setObjectName("CBconfT");
  cbConfT_->setChecked(true);
  Twin(cbComp1_, cbComp_);
  Twin(cbCaps1_, cbCaps_);
  auto* options = new QVBoxLayout;
  for (QCheckBox* b : {cbComp_, cbCaps_, cbConferma_, cbConfT_}) options->addWidget(b);
  g->addLayout(options, 2, 0, 1, 2);
  auto* from = new QGroupBox("Start from:", tsSost_);
  from->setObjectName("RGparti");
  page0_ = new QRadioButton("Page 0", from);
  presentPage_ = new QRadioButton("present page", from);
  presentPage_->setChecked(true);
  auto* fl = new QVBoxLayout(from);
  fl->addWidget(page0_);
  fl->addWidget(presentPage_);
  g->addWidget(from, 0, 2, 3, 1);
  auto* bsost = new QPushButton("Search/&Replace  F3", tsSost_);
  bsost->setObjectName("Bsost");
  auto* bcerca2 = new QPushButton("&Search", tsSost_);
  bcerca2->setObjectName("Bcerca2");
  auto* page = new QPushButton("Replace &all in page", tsSost_);
  page->setObjectName("BsostTutte");
  auto* all = new QPushButton("All in &hypertext", tsSost_);
  all->setObjectName("BSostTutteIpertesto");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {bsost, bcerca2, page, all}) buttons->addWidget(b);
  g->addLayout(buttons, 3, 0, 1, 3);
  g->setRowStretch(4, 1);
  connect(bsost, &QPushButton::clicked, this, &TFcerca::BsostClick);
  connect(bcerca2, &QPushButton::clicked, this, &TFcerca::Bcerca2Click);
  connect(page, &QPushButton::clicked, this, [this] { BsostTutteClick(); });
  connect(all, &QPushButton::clicked, this, &TFcerca::BSostTutteIpertestoClick);
  connect(esostDest_->lineEdit(), &QLineEdit::returnPressed, this, &TFcerca::BsostClick);
  connect(esostSrc_->lineEdit(), &QLineEdit::returnPressed, this, [this] { esostDest_->setFocus(); });
  tabs_->addTab(tsSost_, "Replace");
}

// ---------------------------------------------------------------------------------------------- showing

SearchTab TFcerca::ActiveTab() const {
  QWidget* w = tabs_->currentWidget();
  return w == tsKey_ ? SearchTab::Keyword : w == tsSost_ ? SearchTab::Replace : SearchTab::Word;
}

bool TFcerca::ReadOnly() const {
  TKDXCustomFrameSet* e = host_->Editor();
  return host_->ReadingProgram() || !e || e->ReadOnly();
}

void TFcerca::ShowReplaceTab(bool shown) {
  const int at = tabs_->indexOf(tsSost_);
  if (shown && at < 0) {
    tabs_->addTab(tsSost_, QString(8, ' ') + "Replace");
    tabs_->setTabToolTip(tabs_->indexOf(tsSost_), "Replace");
  } else if (!shown && at >= 0) {
    if (tabs_->currentWidget() == tsSost_) tabs_->setCurrentWidget(tsParola_);
    tabs_->removeTab(at);
  }
}

void TFcerca::ShowOn(SearchTab tab) {
  ShowReplaceTab(!ReadOnly());
  if (tab == SearchTab::Keyword) tabs_->setCurrentWidget(tsKey_);
  else if (tab == SearchTab::Replace && !ReadOnly()) tabs_->setCurrentWidget(tsSost_);
  else tabs_->setCurrentWidget(tsParola_);
  if (!placed_) PlaceBesideOwner();
  show();
  raise();
  activateWindow();
}

void TFcerca::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (ActiveTab() == SearchTab::Keyword) edit1_->setFocus();
  else edit2_->setFocus();
  keywords_->LinkedKDXset = host_->Document();
  keywordPages_->LinkedKDXset = host_->Document();
  criterionPages_->LinkedKDXset = host_->Document();
  keywords_->Reload();
  LoadSettings();
}

void TFcerca::closeEvent(QCloseEvent* e) {
  if (host_->KeepsSettings()) SaveSettings();
  QWidget::closeEvent(e);
}

void TFcerca::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  // On activation and on leaving: the replace tab follows the editor, the page button starts over.
  if (isActiveWindow()) {
    ShowReplaceTab(!ReadOnly());
    DropGonePages();
  }
  ResetPageButton();
}

void TFcerca::DropGonePages() {
  keywordPages_->DropGoneItems();
  criterionPages_->DropGoneItems();
}

void TFcerca::ResetPageButton() {
  bcNellaPagina_->setText(kPageSearchCaption);
  bcNellaPagina_->setEnabled(true);
}

void TFcerca::EnablePageSearch() {
  ResetPageButton();
  ShowReplaceTab(!ReadOnly());
  // What the search in the page left said ("incomplete", "complete") is not about the page shown now.
  if (!pageStatus_.empty()) host_->ClearStatus(std::exchange(pageStatus_, std::string()));
}

void TFcerca::ShowPageStatus(const std::string& text) {
  host_->ShowStatus(text);
  pageStatus_ = text;
}

void TFcerca::ClearResults() {
  keywords_->LinkedKDXset = host_->Document();
  keywordPages_->LinkedKDXset = host_->Document();
  criterionPages_->LinkedKDXset = host_->Document();
  keywords_->Reload();
  chosenKeyword_ = -1;
  label3_->clear();
  keywordPages_->clear();
  criterionPages_->clear();
  // A search in the page starts over in the new document; the words looked for stay.
  EnablePageSearch();
}

void TFcerca::RepeatInPage() {
  if (ActiveTab() != SearchTab::Replace) BCNellaPaginaClick();
  else if (!ReadOnly()) BsostClick();
}

void TFcerca::RepeatInEbook() {
  if (ActiveTab() != SearchTab::Replace) {
    BContinuaNellIpertestoClick();
  } else if (ReadOnly()) {
    tabs_->setCurrentWidget(tsParola_);
    show();
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) host_->RestoreWindowSize();
  }
}

// ---------------------------------------------------------------------------------------------- options

void TFcerca::ApplySearchOptions() {
  TKDXCustomFrameSet* e = host_->Editor();
  if (!e) return;
  e->SearchOptions = 0;
  if (cbComp_->isChecked()) e->SearchOptions |= stWholeWord;
  if (!cbCaps_->isChecked()) e->SearchOptions |= stMatchCase;
}

void TFcerca::SaveSettings() {
  WriteSectionValue(kFinds, "startFrom", page0_->isChecked() ? "0" : "1");
  WriteSectionValue(kFinds, "wholeword", cbComp_->isChecked() ? "1" : "0");
  WriteSectionValue(kFinds, "ignorecaps", cbCaps_->isChecked() ? "1" : "0");
  WriteSectionValue(kFinds, "conf1", cbConferma_->isChecked() ? "1" : "0");
  WriteSectionValue(kFinds, "confAll", cbConfT_->isChecked() ? "1" : "0");
}

void TFcerca::LoadSettings() {
  bool ok = false;
  const int from = QString::fromStdString(ReadSectionValue(kFinds, "startFrom")).toInt(&ok);
  if (ok && (from == 0 || from == 1)) (from == 0 ? page0_ : presentPage_)->setChecked(true);
  ReadBox("wholeword", {cbComp_, cbComp1_});
  ReadBox("ignorecaps", {cbCaps_, cbCaps1_});
  ReadBox("conf1", {cbConferma_});
  ReadBox("confAll", {cbConfT_});
}

// ---------------------------------------------------------------------------------------------- keywords

void TFcerca::BCercaClick() {
  const QString text = edit1_->text();
  if (text.isEmpty()) return;
  if (keywords_->topLevelItemCount() == 0) keywords_->Reload();
  if (keywords_->topLevelItemCount() == 0) {
    const char* message = host_->ReadingProgram()
                              ? "No keywords defined."
                              : "No keywords defined. Please use \"Hypertext >Keywords\" to define keywords.";
    Prompts().Message({PromptKind::Information, "Information", message, PromptButtons::Ok});
    return;
  }
  // From the item after the selected one, wrapping round.
  const int n = keywords_->topLevelItemCount();
  QTreeWidgetItem* current = keywords_->currentItem();
  const int start = current ? keywords_->indexOfTopLevelItem(current) + 1 : 0;
  for (int k = 0; k < n; ++k) {
    QTreeWidgetItem* item = keywords_->topLevelItem((start + k) % n);
    if (item->text(0).compare(text, Qt::CaseInsensitive) != 0) continue;
    keywords_->clearSelection();
    keywords_->setCurrentItem(item);
    item->setSelected(true);
    keywords_->scrollToItem(item);
    KeywordChosen();
    return;
  }
}

void TFcerca::KeywordChosen() {
  TKDXoggetto* k = keywords_->SelectedObject();
  if (!k) return;
  label3_->setText("Pages containing \"" + ToUnicode(k->GetName()) + "\"");
  chosenKeyword_ = k->Index();
  keywordPages_->Reload();
}

void TFcerca::ShowPageOfList(TKDXListView* list, bool selectWord) {
  TKDXoggetto* page = list->SelectedObject();
  TKDXCustomFrameSet* e = host_->Editor();
  // A page deleted meanwhile (the album, Delete pages) is not gone to: its row goes.
  if (!page) DropGonePages();
  if (!page || !e) return;
  e->SetMainPageNumber(page->Index());
  if (!selectWord) return;
  if (!e->FindNext(TextOf(edit2_)) && !TextOf(edit5_).empty()) e->FindNext(TextOf(edit5_));
}

// ---------------------------------------------------------------------------------------------- words

SearchTerms TFcerca::Terms() const { return {TextOf(edit2_), TextOf(edit3_), TextOf(edit5_), TextOf(edit6_)}; }

void TFcerca::MoveTermUp(QComboBox* from) {
  if (moving_ || from->currentText().isEmpty() || from->view()->isVisible()) return;
  QComboBox* to = nullptr;
  if (edit2_->currentText().isEmpty()) to = edit2_;
  else if (from == edit6_ && edit5_->currentText().isEmpty()) to = edit5_;
  if (!to) return;
  moving_ = true;
  to->setCurrentText(from->currentText());
  from->setCurrentText(QString());
  moving_ = false;
  to->setFocus();
  to->lineEdit()->end(false);
}

void TFcerca::BcancelClick() {
  for (QComboBox* term : {edit2_, edit3_, edit5_, edit6_}) term->setCurrentText(QString());
}

void TFcerca::BCNellaPaginaClick() {
  TKDXCustomFrameSet* e = host_->Editor();
  const std::string word = TextOf(edit2_);
  if (!e || word.empty()) return;
  host_->SetReady(false);
  bcNellaPagina_->setEnabled(false);
  host_->ShowStatus(std::string());  // what an earlier search said is over
  ApplySearchOptions();
  AddToHistory(edit2_);
  if (e->FindNext(word)) {
    bcNellaPagina_->setText("&Continue in page  F3");
  } else if (SearchedPageTextHidden(*e)) {
    // The page shows without its protected text (its password question cancelled, or a wrong answer):
    // its text was not searched, and the search is not complete; the next try asks the password again.
    ShowPageStatus(kHiddenPageNotSearched);
    bcNellaPagina_->setText(kPageSearchCaption);
  } else {
    e->CaretToTop();
    ShowPageStatus("Page search complete");
    bcNellaPagina_->setText("Page search complete");
  }
  bcNellaPagina_->setEnabled(true);
  host_->SetReady(true);
}

bool TFcerca::SearchFollowingPages() {
  TKDXCustomFrameSet* e = host_->Editor();
  TKDXset* doc = host_->Document();
  const SearchTerms terms = Terms();
  const bool matchCase = e->SearchOptions & stMatchCase;
  int hidden = 0;  // pages passed because their password was not given
  for (int i = std::max(e->MainPageNumber() + 1, 0), n = doc->ObjectCount(testoHtml); i < n; ++i) {
    TKDXoggetto* page = doc->GetObject(testoHtml, i);
    if (!page || page->IsDeleted()) continue;
    if (!PageMeetsCriterion(*page, terms, matchCase)) {
      if (PageTextStillProtected(*page)) ++hidden;
      continue;
    }
    e->SetMainPageNumber(i);
    // Showing it stores the pages edited in the window, the page itself when a frame showed it: its
    // slot may hold another object now.
    page = doc->GetObject(testoHtml, i);
    if (!page) break;
    // The word that met the criterion (lower case when case is ignored, as the editor's search is then).
    const std::string find = page->MatchesSearch(terms.first, terms.second, matchCase ? stMatchCase : 0, terms.fourth, terms.third);
    if (!e->FindFirstInMainPage(find)) {
      // The word is in a nested frame: the frames are shown no more and the word is looked for again.
      host_->HideNestedFrames();
      e->FindFirst(find);
    }
    host_->ShowStatus(std::string());  // an earlier "search complete" is over
    return true;
  }
  e->SetMainPageNumber(0);
  host_->ShowStatus(hidden > 0 ? HiddenPagesNote("Hypertext search", hidden) : std::string("Hypertext search complete"));
  return false;
}

void TFcerca::BContinuaNellIpertestoClick() {
  TKDXCustomFrameSet* e = host_->Editor();
  if (!e || !host_->Document() || (Terms().first.empty() && Terms().third.empty())) return;
  bContinua_->setEnabled(false);
  host_->SetReady(false);
  ApplySearchOptions();
  for (QComboBox* term : {edit2_, edit3_, edit5_, edit6_}) AddToHistory(term);
  SearchFollowingPages();
  bContinua_->setEnabled(true);
  host_->SetReady(true);
  bcNellaPagina_->setText(kPageSearchCaption);
}

void TFcerca::SpeedButton1Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ApplySearchOptions();
  criterionPages_->LinkedKDXset = host_->Document();
  criterionPages_->Reload();
  QApplication::restoreOverrideCursor();
  // The list leaves out the pages whose password was not given: the reader is told they were not searched.
  const int hidden = host_->Document() ? HiddenPages(*host_->Document()) : 0;
  host_->ShowStatus(hidden > 0 ? HiddenPagesNote("Search for the pages that meet criteria", hidden) : std::string());
}

// ---------------------------------------------------------------------------------------------- replace

void TFcerca::ReplaceFound(bool runStep) {
  TKDXCustomFrameSet* e = host_->Editor();
  auto* box = e ? e->ActiveBox() : nullptr;
  if (!box || !box->SelExists) return;
  const std::string with = TextOf(esostDest_);
  if (!runStep || box == runBox_) {
    box->TextAttributes().ReplaceSelection(with, !runStep);
    return;
  }
  // The first replacement of a run in this box: one undo step holding every paragraph of the box.
  const ParaChar s = box->GetSelStart(), en = box->GetSelEnd();
  const int32_t last = box->Count() - 1;
  TKDXparag* p = box->Paragraph(last);
  box->SetSelectionPositions({0, 0}, {last, p ? static_cast<int32_t>(p->Text().size()) : 0});
  box->TextAttributes().MakeUndoStep("Replace all: " + with);
  // Undone, the box shows the caret where it stood before the run, or the first text replaced in a box
  // the run came to later.
  if (box == runStartBox_) box->SetStepRestoredSelection(runStartFrom_, runStartTo_);
  else box->SetStepRestoredSelection(s, en);
  box->SetSelectionPositions(s, en);
  runBox_ = box;
  box->TextAttributes().ReplaceSelection(with, false);
}

bool TFcerca::FindNextToReplace(const std::string& word) {
  TKDXCustomFrameSet* e = host_->Editor();
  if (!e) return false;
  QPointer<TKDXbox> box = e->ActiveBox();
  const ParaChar from = box ? box->GetSelStart() : ParaChar{}, to = box && box->SelExists ? box->GetSelEnd() : from;
  if (e->FindNext(word)) return true;
  // A search that finds nothing leaves the caret at the start of the last paragraph it read.
  if (box && box->Count() > 0) {
    box->SelectRange(ClampedPlace(*box, from), ClampedPlace(*box, to));
    box->RefreshCaret();
    if (e->ActiveBox() != box) {
      if (box->isEnabled() && !box->ReadOnly()) box->setFocus();
      e->SetActiveControl(box);
    }
  }
  return false;
}

void TFcerca::TextChanged() {
  // The editor reports the change as it does for typing: the window's commands and marks follow.
  TKDXCustomFrameSet* e = host_->Editor();
  if (e && e->OnSelectionChange) e->OnSelectionChange(e, e->ActiveBox());
}

void TFcerca::BsostClick() {
  if (ReadOnly() || esostSrc_->currentText().isEmpty()) return;
  host_->SetReady(false);
  AddToHistory(esostSrc_);
  AddToHistory(esostDest_);
  ApplySearchOptions();
  const std::string word = TextOf(esostSrc_);
  if (!FindNextToReplace(word)) {
    ShowPageStatus("Page replace complete");
  } else if (!cbConferma_->isChecked() ||
             Prompts().Message({PromptKind::Question, "Confirm", "Replace " + word + "?", PromptButtons::YesNo}) == PromptAnswer::Yes) {
    ReplaceFound(false);
  }
  host_->SetReady(true);
  TextChanged();
}

void TFcerca::Bcerca2Click() {
  const std::string word = TextOf(esostSrc_);
  if (ReadOnly() || word.empty()) return;
  host_->SetReady(false);
  ApplySearchOptions();
  if (FindNextToReplace(word) &&
      Prompts().Message({PromptKind::Question, "Confirm", "Replace " + word + "?", PromptButtons::YesNo}) == PromptAnswer::Yes) {
    ReplaceFound(false);
  }
  host_->SetReady(true);
  TextChanged();
}

namespace {

// "3 replaced" for the status texts of the replace runs.
std::string ReplacedCount(int n) { return std::to_string(n) + " replaced"; }

}  // namespace

// The undo step of a replace run through the whole e-book: the pages as they were before the run, put
// back into the document; every frame set showing the document then builds its page again from them.
class ReplaceRunBackup : public TKDXbackup {
 public:
  ReplaceRunBackup(TKDXset& doc, const std::string& caption) : TKDXbackup(nullptr, 0, caption), doc_(doc) {
    document_ = &doc;
  }

  // Keeps a copy of the page as the document holds it now, once.
  void Keep(const TKDXoggetto& page) {
    for (const auto& c : copies_)
      if (c->Index() == page.Index()) return;
    auto copy = std::make_unique<TKDXtesto>();
    copy->SetOwner(page.Owner());
    copy->SetKind(page.Kind());
    TMemoryStream s;
    page.SaveToStream(s);
    s.SetPosition(0);
    copy->LoadFromStream(s);
    copy->SetIndex(page.Index());
    copies_.push_back(std::move(copy));
  }

  // Where the caret or selection of the editor stands now, in the text of a page it shows.
  void KeepCaret(TKDXCustomFrameSet& e) {
    editor_ = &e;
    shownPage_ = e.MainPageNumber();
    TKDXbox* box = e.ActiveBox();
    boxPage_ = -1;
    if (!box) return;
    for (FramePageView* v : e.FrameList())
      if (v->MainBox() == box && v->PageObject()) boxPage_ = v->PageObject()->Index();
    from_ = box->GetSelStart();
    to_ = box->SelExists ? box->GetSelEnd() : from_;
  }

  QObject* Restore() override {
    for (auto& copy : copies_) {
      TKDXoggetto* live = doc_.GetObject(testoHtml, copy->Index());
      if (!live) continue;
      TMemoryStream s;
      copy->SaveToStream(s);
      s.SetPosition(0);
      live->LoadFromStream(s);
      live->SetIndex(copy->Index());
    }
    copies_.clear();
    ShowRestoredPages(doc_);
    // The frame set builds its pages again from the posted message: the caret is put back after that,
    // when the page it stood in is the one shown.
    if (editor_ && boxPage_ >= 0)
      QMetaObject::invokeMethod(
          editor_.data(), [e = editor_, shown = shownPage_, page = boxPage_, from = from_, to = to_] { PutCaretBack(e, shown, page, from, to); },
          Qt::QueuedConnection);
    return UndoNothingToSelect();
  }

 private:
  static void PutCaretBack(const QPointer<TKDXCustomFrameSet>& e, int shown, int page, ParaChar from, ParaChar to) {
    if (!e || e->MainPageNumber() != shown) return;
    for (FramePageView* v : e->FrameList()) {
      auto* box = dynamic_cast<TKDXbox*>(v->MainBox());
      if (!box || !v->PageObject() || v->PageObject()->Index() != page || box->Count() == 0) continue;
      box->SelectRange(ClampedPlace(*box, from), ClampedPlace(*box, to));
      box->RefreshCaret();
      if (box->isEnabled() && !box->ReadOnly() && e->isActiveWindow()) box->setFocus();
      e->SetActiveControl(box);
      return;
    }
  }

  TKDXset& doc_;
  std::vector<std::unique_ptr<TKDXtesto>> copies_;
  QPointer<TKDXCustomFrameSet> editor_;
  int shownPage_ = -1, boxPage_ = -1;
  ParaChar from_, to_;
};

int TFcerca::ReplaceAllInShownPage(const std::string& word, ReplaceRunBackup* backup) {
  TKDXCustomFrameSet* e = host_->Editor();
  runBox_ = nullptr;
  runStartBox_ = e->ActiveBox();
  if (runStartBox_ && runStartBox_->SelExists) {
    runStartFrom_ = runStartBox_->GetSelStart();
    runStartTo_ = runStartBox_->GetSelEnd();
  } else if (runStartBox_) {
    runStartFrom_ = runStartTo_ = runStartBox_->CaretParaChar();
  }
  int replaced = 0;
  bool kept = false;
  // Each search goes on after the selection, which a replacement leaves on the new text: a replacement
  // that holds the word is not searched again.
  while (FindNextToReplace(word)) {
    if (cbConferma_->isChecked()) {
      const PromptAnswer a = Prompts().Message({PromptKind::Question, "Confirm", "Replace " + word + "?", PromptButtons::YesNoCancel});
      if (a == PromptAnswer::Cancel) {
        runBox_ = runStartBox_ = nullptr;
        return -1 - replaced;
      }
      if (a != PromptAnswer::Yes) continue;
    }
    if (backup) {
      // The pages shown as they are before their first replacement (edits not yet stored included).
      if (!kept) {
        TKDXset* doc = host_->Document();
        bool edited = e->Modified;
        for (FramePageView* v : e->FrameList()) edited = edited || v->PageModified();
        if (edited) e->StoreShownPages();
        for (FramePageView* v : e->FrameList())
          if (TKDXoggetto* page = v->PageObject(); page && doc && page->Kind() == testoHtml)
            if (TKDXoggetto* stored = doc->GetObject(testoHtml, page->Index())) backup->Keep(*stored);
        kept = true;
      }
      if (TKDXbox* box = e->ActiveBox(); box && box->SelExists) box->TextAttributes().ReplaceSelection(TextOf(esostDest_), false);
    } else {
      ReplaceFound(true);
    }
    ++replaced;
  }
  runBox_ = runStartBox_ = nullptr;
  return replaced;
}

bool TFcerca::ConfirmReplaceAll(const std::string& word, bool wholeEbook) {
  if (!cbConfT_->isChecked()) return true;
  const std::string with = TextOf(esostDest_);
  const std::string question = "Replace every \"" + word + "\" with \"" + with + "\" " +
                               (wholeEbook ? std::string("in all the pages of the e-book?\nOne Undo takes the whole replace back.")
                                           : std::string("in this page?"));
  return Prompts().Message({PromptKind::Question, "Confirm", question, PromptButtons::YesNo}) == PromptAnswer::Yes;
}

bool TFcerca::BsostTutteClick() {
  const std::string word = TextOf(esostSrc_);
  if (ReadOnly() || word.empty()) return true;
  if (!ConfirmReplaceAll(word, false)) return false;
  host_->SetReady(false);
  ApplySearchOptions();
  const int result = ReplaceAllInShownPage(word);
  if (result >= 0) ShowPageStatus("Page replace complete: " + ReplacedCount(result));
  else ShowPageStatus("Page replace cancelled: " + ReplacedCount(-1 - result));
  host_->SetReady(true);
  TextChanged();
  return result >= 0;
}

void TFcerca::BSostTutteIpertestoClick() {
  TKDXCustomFrameSet* e = host_->Editor();
  TKDXset* doc = host_->Document();
  const std::string word = TextOf(esostSrc_);
  if (ReadOnly() || !doc || word.empty()) return;
  if (!ConfirmReplaceAll(word, true)) return;
  host_->SetReady(false);
  ApplySearchOptions();
  // The whole run is one undo step: the pages it changed as they were before, and the caret as it stood
  // when the button was pressed.
  auto backup = std::make_unique<ReplaceRunBackup>(*doc, "Replace all in the e-book: " + TextOf(esostDest_));
  backup->KeepCaret(*e);
  // From page 0 means from its top, also when it is the page shown with the caret further down.
  if (page0_->isChecked()) {
    if (e->MainPageNumber() != 0) e->SetMainPageNumber(0);
    e->CaretToTop();
  }
  int replaced = 0;
  std::string outcome;
  for (;;) {
    const int result = ReplaceAllInShownPage(word, backup.get());
    TextChanged();
    if (result < 0) {
      replaced += -1 - result;
      outcome = "Hypertext replace cancelled: ";
      break;
    }
    replaced += result;
    const bool matchCase = e->SearchOptions & stMatchCase;
    int next = -1;
    for (int i = std::max(e->MainPageNumber() + 1, 0), n = doc->ObjectCount(testoHtml); i < n && next < 0; ++i) {
      TKDXoggetto* page = doc->GetObject(testoHtml, i);
      if (page && !page->IsDeleted() && PageMeetsCriterion(*page, {word, "", "", ""}, matchCase)) next = i;
    }
    if (next < 0) {
      outcome = "Hypertext replace complete: ";
      break;
    }
    e->SetMainPageNumber(next);
    if (e->MainPageNumber() != next) {
      outcome = "Hypertext replace stopped: page " + std::to_string(next) + " could not be shown; ";
      break;
    }
    e->CaretToTop();
  }
  if (replaced > 0) {
    // The last page's replacements go into the document too, so that the step finds every page changed.
    e->StoreShownPages();
    const std::string caption = backup->Caption();
    doc->UndoHistory().PushUndo(caption, std::move(backup));
    TextChanged();
  }
  host_->ShowStatus(outcome + ReplacedCount(replaced));
  host_->SetReady(true);
}

}  // namespace vellum
