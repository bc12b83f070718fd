// The link editor's tabs, modes, previews and OK.
#include "dialogs/links/TFCollega.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "authoring/DialogCache.h"
#include "authoring/ProgramFolders.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "convert/html/PageMarkers.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/TKDXoggetto.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/storage/TKDXrecord.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/FramePageView.h"
#include "views/objects/TMyyVisual.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

namespace vellum {

namespace {

// Runs a dialog that picks the target of a link, or makes or fills a page from a copied source.
// Run calls Prepare, executes the dialog and returns what Finish hands out; the controls are built
// once, while the tabs, lists and previews are set up for each request's mode. Selections and
// typed text update the previews and UpdateOkButton, and accepting always goes through
// ApplyChoice, which fills result_ and closes. The context pointer c_ is set in Prepare and
// cleared in Finish, so slots test it before they touch the document.
constexpr uint8_t kAnchorSubType = 14;

// Indexed by tab number. The constructor adds the tabs in this order, so a Tab value serves as
// index here, in tabPages_ and in PageControl1. Prepare replaces several of these captions
// according to the mode.
const char* const kTabCaptions[TFCollega::TabCount] = {
    "Hypertext page", "Another hypertext page", "Internet address - run program", "Included file",
    "New page from template", "Page copied from existing one", "Page copied from external hypertext",
    "New from Html page", "New empty page"};

// Room for the tab's picture before its caption.
QString Spaced(const char* caption) { return QString(8, ' ') + caption; }

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Gives the text box of the preview's first frame, or nullptr when there is no preview, no page
// shown (a negative page number), no frame, or a main box of another class. Callers take nullptr
// as nothing to copy from or into.
TKDXbox* MainBoxOf(TKDXframeSet* preview) {
  if (!preview || preview->MainPageNumber() < 0) return nullptr;
  const auto views = preview->FrameList();
  return views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox());
}

// The parent owns the preview. It has no document yet: four of the five previews are linked to one
// of the dialog's own documents while their tab is built, and Preview is linked to the open e-book
// in Prepare.
TKDXframeSet* MakePreview(QWidget* parent) {
  auto* p = new TKDXframeSet(parent);
  p->SetReadOnly(true);
  p->PlaysMedia = false;
  p->setMinimumSize(260, 200);
  return p;
}

// Compares the last suffix without regard to case: "a.kdx" and "A.Kdx" pass, "a.kdx.bak" does not.
bool IsKdx(const std::string& file) { return QFileInfo(Q(file)).suffix().toUpper() == "KDX"; }

}  // namespace

// Case and surrounding blanks are ignored, so " PROG:tool" counts. The answer decides whether the
// warning note under the address list is shown.
bool AddressRunsProgram(const std::string& address) {
  const QString a = Q(address).trimmed().toLower();
  return a.startsWith("prog:") || a.startsWith("run:");
}

// The tab pages are created before the Build methods run, because those lay their controls into
// tabPages_. Signals that reach UpdateOkButton during the building do nothing, since c_ is not set
// until Prepare.
TFCollega::TFCollega(QWidget* parent) : QDialog(parent) {
  setObjectName("FCollega");
  setWindowTitle("Link to...");
  // The e-books these previews load are only shown.
  for (TKDXset* d : {&KDXsetTmp, &KDXsetAI, &KDXsetMod, &KDXsetHtml}) d->ViewOnly = true;
  resize(980, 600);
  auto* top = new QVBoxLayout(this);
  PanelTopp = new QWidget(this);
  auto* toppRow = new QHBoxLayout(PanelTopp);
  toppRow->setContentsMargins(0, 0, 0, 0);
  toppRow->addWidget(new QLabel("(choose a tab:)", PanelTopp));
  LabelLAb = new QLabel(PanelTopp);
  toppRow->addWidget(LabelLAb, 1);
  top->addWidget(PanelTopp);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  for (int t = 0; t < TabCount; ++t) {
    auto* page = new QWidget(PageControl1);
    // The layout belongs to the page. Several Build methods cast page->layout() back to
    // QVBoxLayout, so another kind of layout here would break them.
    new QVBoxLayout(page);
    tabPages_.push_back(page);
    PageControl1->addTab(page, Spaced(kTabCaptions[t]));
  }
  top->addWidget(PageControl1, 1);
  BuildPageTab();
  BuildOtherTab();
  BuildAddressTab();
  BuildZipTab();
  BuildTemplateTab();
  BuildHtmlTab();
  tabPages_[TSvuota]->layout()->addWidget(new QLabel("...empty page.", tabPages_[TSvuota]));
  static_cast<QVBoxLayout*>(tabPages_[TSvuota]->layout())->addStretch(1);

  auto* bottom = new QHBoxLayout;
  PanelAncor = new QWidget(this);
  auto* ancorRow = new QHBoxLayout(PanelAncor);
  ancorRow->setContentsMargins(0, 0, 0, 0);
  LabelAncor = new QLabel("Anchor:", PanelAncor);
  // Choosing an anchor on the page being edited, the field says what it asks for.
  LabelChooseAnchor = new QLabel("Choose the destination anchor:", PanelAncor);
  LabelChooseAnchor->setObjectName("LabelChooseAnchor");
  EditAncor = new TOvSpinEdit(PanelAncor);
  EditAncor->setObjectName("EditAncor");
  // A negative number means no anchor: the field turns red, and in mode 3, where an anchor is
  // being chosen, OK stays disabled.
  EditAncor->SetMinValue(-1);
  EditAncor->SetMaxValue(1000000);
  EditAncor->setFixedWidth(70);
  ancorRow->addWidget(LabelAncor);
  ancorRow->addWidget(LabelChooseAnchor);
  ancorRow->addWidget(EditAncor);
  EditAncor->setToolTip("Double click to type the anchor's number in the anchor dialog");
  // The double click on the field is handled in eventFilter.
  EditAncor->installEventFilter(this);
  bottom->addWidget(PanelAncor);
  CBsfondo = new QCheckBox("import background", this);
  bottom->addWidget(CBsfondo);
  bottom->addStretch(1);
  BOk = new QPushButton("&Ok", this);
  BOk->setObjectName("BOk");
  BOk->setDefault(true);
  BokNotChange = new QPushButton("Ok, but don't jump &now", this);
  BokNotChange->setObjectName("BokNotChange");
  BAnnulla = new QPushButton("&Cancel", this);
  BAnnulla->setObjectName("BAnnulla");
  bottom->addWidget(BOk);
  bottom->addWidget(BokNotChange);
  bottom->addWidget(BAnnulla);
  top->addLayout(bottom);

  connect(BOk, &QPushButton::clicked, this, [this] { ApplyChoice(true); });
  connect(BokNotChange, &QPushButton::clicked, this, [this] { ApplyChoice(false); });
  // Cancel closes with 2 and ApplyChoice with 1. Closing the window in another way also gives the
  // caller an empty result, because Finish goes by result_.ok and not by the dialog's code.
  connect(BAnnulla, &QPushButton::clicked, this, [this] {
    result_ = LinkEditorResult{};
    done(2);
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  // The colour is set again at each change of the text, so it follows typing as well as SetValue.
  connect(EditAncor, &QLineEdit::textChanged, this, [this] {
    EditAncor->setStyleSheet(EditAncor->Value() < 0 ? "color: rgb(255,0,0);" : "");
    UpdateOkButton();
  });
  // The timer is a member that also has a parent. It is destroyed with the other members, before
  // the base class deletes the remaining children, and leaves the child list at that moment, so it
  // is not deleted twice.
  anchorTimer_.setParent(this);
  connect(&anchorTimer_, &QTimer::timeout, this, [this] {
    ++anchorBlinks_;
    // Ticks 1 and 3 clear the style and tick 2 shades the field; the third tick stops the timer,
    // so the field ends with no style of its own.
    EditAncor->setStyleSheet(anchorBlinks_ % 2 ? "" : "background: palette(button);");
    if (anchorBlinks_ >= 3) anchorTimer_.stop();
  });
}

TFCollega::~TFCollega() = default;

// ---------------------------------------------------------------------------------------------- tabs

void TFCollega::BuildPageTab() {
  // One panel serves two tabs: it starts on the link tab, and PageControl1Change moves it to the
  // page-copy tab and back as these are opened.
  PanelPag = new QWidget(tabPages_[TSlinkInterno]);
  auto* row = new QHBoxLayout(PanelPag);
  row->setContentsMargins(0, 0, 0, 0);
  PanelPagList = new QWidget(PanelPag);
  auto* left = new QVBoxLayout(PanelPagList);
  left->setContentsMargins(0, 0, 0, 0);
  LabelCopia = new QLabel("...page copied from selected in list below", PanelPagList);
  left->addWidget(LabelCopia);
  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(new QLabel("Title:", PanelPagList));
  Edit1 = new QLineEdit(PanelPagList);
  Edit1->setObjectName("Edit1");
  searchRow->addWidget(Edit1, 1);
  LabelNum = new QLabel(PanelPagList);
  searchRow->addWidget(LabelNum);
  left->addLayout(searchRow);
  KDXListViewPag = new TKDXListView(PanelPagList);
  KDXListViewPag->setObjectName("KDXListViewPag");
  KDXListViewPag->Objects = testoHtml;
  KDXListViewPag->setSelectionMode(QAbstractItemView::SingleSelection);
  KDXListViewPag->setEditTriggers(QAbstractItemView::NoEditTriggers);
  left->addWidget(KDXListViewPag, 1);
  // The pages stay in the e-book's page order, whatever their sizes became since the last opening.
  KDXListViewPag->OnReload = [](TKDXListView& list) { list.SortByColumn(3); };
  row->addWidget(PanelPagList, 2);
  auto* right = new QVBoxLayout;
  auto* buttons = new QHBoxLayout;
  BIndietro = new QPushButton("<< Back", PanelPag);
  BCopertina = new QPushButton("Cover", PanelPag);
  BSommario = new QPushButton("Summary", PanelPag);
  BCorrente = new QPushButton("Current page", PanelPag);
  for (QPushButton* b : {BIndietro, BCopertina, BSommario, BCorrente}) buttons->addWidget(b);
  right->addLayout(buttons);
  Preview = MakePreview(PanelPag);
  Preview->setObjectName("Preview");
  right->addWidget(Preview, 1);
  // Both previews stand in the same column and one is shown at a time: Preview for the stored
  // page, PreviewTmp for a live copy of a page with unsaved edits. PagePreview tells which one
  // counts.
  PreviewTmp = MakePreview(PanelPag);
  PreviewTmp->setObjectName("PreviewTmp");
  PreviewTmp->SetLinkedKDXset(&KDXsetTmp);
  PreviewTmp->hide();
  right->addWidget(PreviewTmp, 1);
  LabelSame = new QLabel("Preview updated from editor", PanelPag);
  LabelSame->setObjectName("LabelSame");
  LabelSame->hide();
  right->addWidget(LabelSame);
  row->addLayout(right, 3);
  tabPages_[TSlinkInterno]->layout()->addWidget(PanelPag);

  connect(KDXListViewPag, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (KDXListViewPag->SelectedObject()) ShowPagePreview(KDXListViewPag->SelectedObject()->Index());
    UpdateOkButton();
  });
  // OK may be disabled although a row was double clicked, for example in mode 3 without an anchor,
  // so the button's state is asked first.
  connect(KDXListViewPag, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (BOk->isEnabled()) ApplyChoice(true);
  });
  connect(Edit1, &QLineEdit::returnPressed, this, [this] { ListViewIncrementalFind(*KDXListViewPag, Edit1->text()); });
  // Typing a title selects the first page whose title begins with it. The preview of that page would
  // take the focus: the typing goes on in the field.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.isEmpty()) return;
    for (int i = 0; i < KDXListViewPag->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* item = KDXListViewPag->topLevelItem(i); item->text(0).startsWith(text, Qt::CaseInsensitive)) {
        const bool typing = Edit1->hasFocus();
        KDXListViewPag->setCurrentItem(item);
        KDXListViewPag->scrollToItem(item);
        if (typing && !Edit1->hasFocus()) Edit1->setFocus(Qt::OtherFocusReason);
        return;
      }
  });
  // Selecting the row may already show the page through itemSelectionChanged; the direct call then
  // returns at once, since previewedPage_ equals the page. It does the work when the selection did
  // not change. A negative page, as for an e-book without a cover, is ignored.
  auto showAndSelect = [this](int page) {
    if (page < 0) return;
    KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, page));
    ShowPagePreview(page);
    UpdateOkButton();
  };
  connect(BIndietro, &QPushButton::clicked, this, [this, showAndSelect] {
    const auto& h = Preview->History();
    // The last entry of the history is the page now shown, so the one before it is wanted: with
    // pages 3, 7, 9 the size is 3 and h[1] gives page 7. With fewer than two entries there is
    // nowhere to go back to.
    if (h.size() >= 2) showAndSelect(h[h.size() - 2]);
  });
  connect(BCopertina, &QPushButton::clicked, this, [this, showAndSelect] {
    if (c_) showAndSelect(c_->document.CoverPageNumber());
  });
  connect(BSommario, &QPushButton::clicked, this, [this, showAndSelect] {
    if (c_) showAndSelect(c_->document.SummaryPageNumber());
  });
  connect(BCorrente, &QPushButton::clicked, this, [this, showAndSelect] {
    if (c_ && c_->editor) showAndSelect(c_->editor->MainPageNumber());
  });
  // A link in the preview that leads to a page of this e-book shows and selects that page.
  Preview->OnDoLink = [this, showAndSelect](QObject*, QObject*, TKDXoggetto* link) {
    if (!c_ || !link) return;
    // The anchor test comes first because a click on an anchor must fill the field and not be
    // followed as a link. In mode 3 the preview stays on the page whose anchor is being chosen.
    if (TakeAnchorFromClick(link) || mode_ == 3) return;
    if (link->Kind() == testoHtml) return showAndSelect(link->Index());
    if (link->Kind() != internetLink) return;
    std::string file;
    bool same = false;
    int32_t page = -1;
    // A link written as text may also lead into the open e-book itself; then the page is shown
    // here like that of a direct page link. Links to other files are not followed.
    if (c_->document.ParseDocumentLink(link->GetName(), file, same, page) && same) showAndSelect(page);
  };
}

// The filter is installed on the anchor field and on the views of PreviewTmp. The double click is
// consumed even when the anchor dialog is cancelled, whereas the mouse release goes on to the view
// after its anchor was taken.
bool TFCollega::eventFilter(QObject* watched, QEvent* e) {
  // A double click on the anchor field opens the anchor dialog on its number.
  if (watched == EditAncor && e->type() == QEvent::MouseButtonDblClick && c_ && c_->services) {
    int32_t value = EditAncor->Value();
    if (c_->services->EditAnchorValue(*c_, value)) {
      EditAncor->SetValue(value);
      EditAncor->setStyleSheet(value < 0 ? "color: rgb(255,0,0);" : "");
      UpdateOkButton();
    }
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
    if (auto* view = qobject_cast<TMyyVisual*>(watched); view && PreviewTmp->isAncestorOf(view)) TakeAnchorFromClick(view->Model());
  return QDialog::eventFilter(watched, e);
}

// An anchor is a shortObj whose record holds the subtype at offset 4 and the anchor's number as a
// 32-bit integer at offset 5. The subtype is checked before the number is read, since other
// subtypes may hold something else there. True tells the caller that the click is used up.
bool TFCollega::TakeAnchorFromClick(TKDXoggetto* object) {
  if (!object || object->Kind() != shortObj || object->Record().U8(4) != kAnchorSubType) return false;
  EditAncor->SetValue(object->Record().I32(5));
  // The field blinks three times to show where the number went.
  anchorBlinks_ = 0;
  // Starting a running timer restarts it, so a second click during the blinking begins the
  // sequence anew with the counter at 0.
  anchorTimer_.start(200);
  UpdateOkButton();
  return true;
}

void TFCollega::BuildOtherTab() {
  // Like PanelPag, this panel serves two tabs, the link into another e-book and the page copied
  // from one, and PageControl1Change moves it between them.
  PanelAI = new QWidget(tabPages_[TSaltroIpertesto]);
  auto* row = new QHBoxLayout(PanelAI);
  row->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("File:", PanelAI));
  EditFileAI = new QLineEdit(PanelAI);
  EditFileAI->setObjectName("EditFileAI");
  fileRow->addWidget(EditFileAI, 1);
  auto* findAI = new QPushButton("Find...", PanelAI);
  findAI->setObjectName("BTrovaAI");
  fileRow->addWidget(findAI);
  connect(findAI, &QPushButton::clicked, this, [this] { FindFileFor(FileListAI); });
  left->addLayout(fileRow);
  FileListAI = new QListWidget(PanelAI);
  FileListAI->setObjectName("FileListAI");
  left->addWidget(FileListAI, 1);
  PanelPagAI = new QWidget(PanelAI);
  auto* pagLayout = new QVBoxLayout(PanelPagAI);
  pagLayout->setContentsMargins(0, 0, 0, 0);
  EditAI = new QLineEdit(PanelPagAI);
  EditAI->setObjectName("EditAI");
  EditAI->setPlaceholderText("Page title");
  pagLayout->addWidget(EditAI);
  KDXListViewAI = new TKDXListView(PanelPagAI);
  KDXListViewAI->setObjectName("KDXListViewAI");
  KDXListViewAI->Objects = testoHtml;
  KDXListViewAI->LinkedKDXset = &KDXsetAI;
  KDXListViewAI->setSelectionMode(QAbstractItemView::SingleSelection);
  KDXListViewAI->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The other e-book's pages in its page order, as the list of this e-book's pages.
  KDXListViewAI->OnReload = [](TKDXListView& list) { list.SortByColumn(3); };
  pagLayout->addWidget(KDXListViewAI, 1);
  left->addWidget(PanelPagAI, 1);
  PanelLinkAI = new QWidget(PanelAI);
  auto* linkRow = new QHBoxLayout(PanelLinkAI);
  linkRow->setContentsMargins(0, 0, 0, 0);
  linkRow->addWidget(new QLabel("Link:", PanelLinkAI));
  ElinkAI = new QLineEdit(PanelLinkAI);
  ElinkAI->setObjectName("ElinkAI");
  linkRow->addWidget(ElinkAI, 1);
  left->addWidget(PanelLinkAI);
  row->addLayout(left, 2);
  auto* right = new QVBoxLayout;
  LabelAIerror = new QLabel(PanelAI);
  LabelAIerror->setWordWrap(true);
  LabelAIerror->hide();
  right->addWidget(LabelAIerror);
  PreviewAI = MakePreview(PanelAI);
  PreviewAI->setObjectName("PreviewAI");
  PreviewAI->SetLinkedKDXset(&KDXsetAI);
  right->addWidget(PreviewAI, 1);
  row->addLayout(right, 3);
  tabPages_[TSaltroIpertesto]->layout()->addWidget(PanelAI);

  connect(FileListAI, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { EnterFolder(FileListAI, item); });
  connect(FileListAI, &QListWidget::currentRowChanged, this, [this] {
    // On a folder row FileItem gives nullptr and the field keeps its text. RefreshOtherDocument
    // works from the field and not from the row, so the typed or last chosen name stays in force.
    if (const QListWidgetItem* item = FileItem(FileListAI)) EditFileAI->setText(item->text());
    RefreshOtherDocument(-1);
  });
  connect(EditFileAI, &QLineEdit::returnPressed, this, [this] {
    // A typed path first moves the list to its folder; the name part is then searched.
    const QFileInfo typed(EditFileAI->text());
    // The folder has to be listed before the name is sought, because SelectOtherFile searches the
    // rows of the list.
    if (typed.isAbsolute() && QDir(typed.path()).exists()) SetOtherFolder(S(typed.path()));
    SelectOtherFile(S(typed.fileName()));
  });
  connect(KDXListViewAI, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (TKDXoggetto* page = KDXListViewAI->SelectedObject()) {
      // The page may already be shown, as when a followed link or RefreshOtherDocument brought it;
      // it is then not loaded again.
      if (PreviewAI->MainPageNumber() != page->Index()) PreviewAI->SetMainPageNumber(page->Index());
      // The link text follows the selected page until the user edits it; from then on the typed
      // text is kept.
      if (!typedLinkAI_) ElinkAI->setText(Q(BuildDocumentLinkText()));
    }
    UpdateOkButton();
  });
  connect(KDXListViewAI, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (BOk->isEnabled()) ApplyChoice(true);
  });
  connect(EditAI, &QLineEdit::returnPressed, this, [this] { ListViewIncrementalFind(*KDXListViewAI, EditAI->text()); });
  // textEdited is sent for the user's typing and not for setText, so the texts built by the dialog
  // do not set this flag. Prepare clears it for the next opening.
  connect(ElinkAI, &QLineEdit::textEdited, this, [this] {
    typedLinkAI_ = true;
    UpdateOkButton();
  });
}

void TFCollega::BuildAddressTab() {
  QWidget* page = tabPages_[TSinternet];
  // The address is typed here at once: it becomes a new row of the list, chosen for OK.
  auto* typed = new QHBoxLayout;
  typed->addWidget(new QLabel("Address:", page));
  EditAddress = new QLineEdit(page);
  EditAddress->setObjectName("EditAddress");
  EditAddress->setPlaceholderText("http://...");
  typed->addWidget(EditAddress, 1);
  static_cast<QVBoxLayout*>(page->layout())->addLayout(typed);
  auto* row = new QHBoxLayout;
  ListInt = new QListWidget(page);
  ListInt->setObjectName("KDXListViewInt");
  row->addWidget(ListInt, 1);
  auto* side = new QVBoxLayout;
  auto* kinds = new QWidget(page);
  auto* kindsLayout = new QVBoxLayout(kinds);
  RGtipoIndIntern = new QButtonGroup(this);
  const char* captions[] = {"HTTP address", "E-mail address", "FTP address", "Run program"};
  // The button ids 0 to 3 are the indexes into the prefix table of AddAddress, so the two lists
  // must keep the same order.
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(captions[i], kinds);
    RGtipoIndIntern->addButton(b, i);
    kindsLayout->addWidget(b);
  }
  RGtipoIndIntern->button(0)->setChecked(true);
  side->addWidget(kinds);
  BaggiungiInternetLink = new QPushButton("&Add", page);
  BcestinaInternet = new QPushButton("&Delete", page);
  side->addWidget(BaggiungiInternetLink);
  side->addWidget(BcestinaInternet);
  side->addStretch(1);
  row->addLayout(side);
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  layout->addLayout(row, 1);
  LabelProg = new QLabel(kRunsProgramNote, page);
  LabelProg->setObjectName("LabelProg");
  LabelProg->setWordWrap(true);
  LabelProg->setStyleSheet("color: rgb(160,0,0); font-weight: bold;");
  LabelProg->hide();
  layout->addWidget(LabelProg);

  connect(BaggiungiInternetLink, &QPushButton::clicked, this, [this] { AddAddress(RGtipoIndIntern->checkedId()); });
  // Typing must not alter an address the e-book already holds. If no row is chosen, or the chosen
  // one has an object, a new row is added first and becomes the current one; its prefix is then
  // replaced by the whole text of the field. Further keys find a row without an object and change
  // that same row.
  connect(EditAddress, &QLineEdit::textEdited, this, [this](const QString& text) {
    int at = ListInt->currentRow();
    if (at < 0 || at >= static_cast<int>(addresses_.size()) || addresses_[at].object) {
      AddAddress(RGtipoIndIntern->checkedId(), false);
      at = ListInt->currentRow();
    }
    SetAddressText(at, S(text));
    UpdateOkButton();
  });
  connect(EditAddress, &QLineEdit::returnPressed, this, [this] {
    if (BOk->isEnabled()) ApplyChoice(true);
  });
  connect(BcestinaInternet, &QPushButton::clicked, this, [this] {
    const int row = ListInt->currentRow();
    if (!c_ || row < 0 || row >= static_cast<int>(addresses_.size())) return;
    if (TKDXoggetto* o = addresses_[row].object) {
      // The service marks or removes the object in the document; ReloadAddresses then builds the
      // rows anew and leaves out deleted ones.
      if (c_->services) c_->services->DeleteAlbumObjects(*c_, {o});
    }
    ReloadAddresses();
  });
  connect(ListInt, &QListWidget::currentRowChanged, this, [this] {
    RefreshAddressProgramNote();
    UpdateOkButton();
  });
  // Row n of the list and addresses_[n] belong together. This slot is where a changed row text
  // reaches addresses_, whether it was edited in the row or came from SetAddressText.
  connect(ListInt, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = ListInt->row(item);
    if (row >= 0 && row < static_cast<int>(addresses_.size())) addresses_[row].text = S(item->text());
    RefreshAddressProgramNote();
  });
  // In an editable row a double click starts the editing of its text, so only rows of stored
  // addresses accept by double click.
  connect(ListInt, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (!(item->flags() & Qt::ItemIsEditable) && BOk->isEnabled()) ApplyChoice(true);
  });
}

void TFCollega::BuildZipTab() {
  QWidget* page = tabPages_[TSzip];
  PageControlZip = new QTabWidget(page);
  TSdisco = new QWidget(PageControlZip);
  auto* disk = new QVBoxLayout(TSdisco);
  auto* diskRow = new QHBoxLayout;
  EditFileZip = new QLineEdit(TSdisco);
  EditFileZip->setObjectName("EditFileZip");
  FiltroZip = new QComboBox(TSdisco);
  const QStringList filter =
      QString("All files (*.*)|*.*;|Audio files|*.wav;*.mid;*.au;|Video files|*.mov;*.avi;*.dat;*.mpg;*.mpeg;|Compressed "
              "files|*.zip;*.arj;*.lzh;*.tgz;*.rar;|Applet java (*.class)|*.class;|Text files|*.txt;*.doc;*.rtf;")
          .split('|');
  // The pieces alternate between a caption and its masks: piece 2 is "Audio files" and piece 3 its
  // masks, which become the item's data. The test on i + 1 keeps an unpaired last piece from being
  // read past the end. SetDiskFolder takes the data apart again.
  for (int i = 0; i + 1 < filter.size(); i += 2) FiltroZip->addItem(filter[i], filter[i + 1]);
  diskRow->addWidget(EditFileZip, 1);
  diskRow->addWidget(FiltroZip);
  disk->addLayout(diskRow);
  OvFileListViewZip = new QListWidget(TSdisco);
  OvFileListViewZip->setObjectName("OvFileListViewZip");
  disk->addWidget(OvFileListViewZip, 1);
  PageControlZip->addTab(TSdisco, "From disk");
  TSalbum = new QWidget(PageControlZip);
  auto* album = new QVBoxLayout(TSalbum);
  EditZip = new QLineEdit(TSalbum);
  EditZip->setObjectName("EditZip");
  album->addWidget(EditZip);
  KDXListViewZip = new TKDXListView(TSalbum);
  KDXListViewZip->setObjectName("KDXListViewZip");
  KDXListViewZip->Objects = genLink;
  KDXListViewZip->setSelectionMode(QAbstractItemView::SingleSelection);
  KDXListViewZip->setEditTriggers(QAbstractItemView::NoEditTriggers);
  album->addWidget(KDXListViewZip, 1);
  PageControlZip->addTab(TSalbum, "From the internal archive");
  page->layout()->addWidget(PageControlZip);
  PanelZipLabel = new QLabel("The file is stored inside the e-book; the link opens it.", page);
  page->layout()->addWidget(PanelZipLabel);

  // Connected after the items were added, so filling the box does not list a folder. A change of
  // filter lists the same folder with other masks.
  connect(FiltroZip, &QComboBox::currentIndexChanged, this, [this] { SetDiskFolder(diskFolder_); });
  connect(OvFileListViewZip, &QListWidget::currentRowChanged, this, [this] { UpdateOkButton(); });
  connect(OvFileListViewZip, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { EnterFolder(OvFileListViewZip, item); });
  connect(OvFileListViewZip, &QListWidget::itemDoubleClicked, this, [this] {
    if (BOk->isEnabled()) ApplyChoice(true);
  });
  connect(EditFileZip, &QLineEdit::returnPressed, this, [this] {
    const QFileInfo typed(EditFileZip->text());
    if (typed.isAbsolute() && QDir(typed.path()).exists()) SetDiskFolder(S(typed.path()));
    SelectDiskFile(S(typed.fileName()));
  });
  connect(KDXListViewZip, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOkButton(); });
  connect(KDXListViewZip, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (BOk->isEnabled()) ApplyChoice(true);
  });
  connect(EditZip, &QLineEdit::returnPressed, this, [this] { ListViewIncrementalFind(*KDXListViewZip, EditZip->text()); });
  connect(PageControlZip, &QTabWidget::currentChanged, this, [this] { UpdateOkButton(); });
}

void TFCollega::BuildTemplateTab() {
  QWidget* page = tabPages_[TSmodelli];
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  EditMod = new QLineEdit(page);
  EditMod->setObjectName("EditMod");
  left->addWidget(EditMod);
  ModelliList = new QListWidget(page);
  ModelliList->setObjectName("ModelliList");
  left->addWidget(ModelliList, 1);
  row->addLayout(left, 2);
  PreviewMod = MakePreview(page);
  PreviewMod->setObjectName("PreviewMod");
  PreviewMod->SetLinkedKDXset(&KDXsetMod);
  row->addWidget(PreviewMod, 3);
  static_cast<QVBoxLayout*>(page->layout())->addLayout(row, 1);
  connect(ModelliList, &QListWidget::currentRowChanged, this, [this] { RefreshTemplate(); });
  connect(EditMod, &QLineEdit::returnPressed, this, [this] { SelectTemplate(S(EditMod->text())); });
}

void TFCollega::BuildHtmlTab() {
  QWidget* page = tabPages_[TShtml];
  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  EditHtml = new QLineEdit(page);
  EditHtml->setObjectName("EditHtml");
  auto* htmlRow = new QHBoxLayout;
  htmlRow->addWidget(EditHtml, 1);
  auto* findHtml = new QPushButton("Find...", page);
  findHtml->setObjectName("BTrovaHtml");
  htmlRow->addWidget(findHtml);
  left->addLayout(htmlRow);
  HtmlFiles = new QListWidget(page);
  HtmlFiles->setObjectName("HtmlFiles");
  left->addWidget(HtmlFiles, 1);
  auto* checks = new QHBoxLayout;
  CBpreview = new QCheckBox("Preview", page);
  // Both boxes are checked before the toggled signal is connected further down; otherwise
  // RefreshHtmlFile would run while PreviewHtml does not exist yet.
  CBpreview->setChecked(true);
  CBfast = new QCheckBox("(fast)", page);
  CBfast->setChecked(true);
  checks->addWidget(CBpreview);
  checks->addWidget(CBfast);
  checks->addStretch(1);
  left->addLayout(checks);
  LabelHtml = new QLabel(page);
  LabelHtml->setWordWrap(true);
  LabelHtml->hide();
  left->addWidget(LabelHtml);
  BHyp = new QPushButton("From hypertext...", page);
  BHyp->hide();
  left->addWidget(BHyp);
  row->addLayout(left, 2);
  PreviewHtml = MakePreview(page);
  PreviewHtml->setObjectName("PreviewHtml");
  PreviewHtml->SetLinkedKDXset(&KDXsetHtml);
  row->addWidget(PreviewHtml, 3);
  static_cast<QVBoxLayout*>(page->layout())->addLayout(row, 1);
  connect(findHtml, &QPushButton::clicked, this, [this] { FindFileFor(HtmlFiles); });
  connect(HtmlFiles, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { EnterFolder(HtmlFiles, item); });
  connect(HtmlFiles, &QListWidget::currentRowChanged, this, [this] { RefreshHtmlFile(); });
  connect(CBpreview, &QCheckBox::toggled, this, [this] { RefreshHtmlFile(); });
  connect(EditHtml, &QLineEdit::returnPressed, this, [this] {
    const QFileInfo typed(EditHtml->text());
    if (typed.isAbsolute() && QDir(typed.path()).exists()) SetHtmlFolder(S(typed.path()));
    SelectHtmlFile(S(typed.fileName()));
  });
  connect(BHyp, &QPushButton::clicked, this, [this] {
    // The file and page come from the marker that RefreshHtmlFile read in the selected Html file.
    if (!htmlSourceFile_.empty() && QFileInfo::exists(Q(htmlSourceFile_))) {
      GoToDocumentPage(htmlSourceFile_, htmlSourcePage_);
    } else if (c_) {
      // The page names an e-book that is not here (moved, or made on another machine).
      c_->prompts.Message({PromptKind::Information, "Information",
                           "The e-book this page was made from is not here:\r" + htmlSourceFile_ +
                               "\rCopy the page from the HTML file instead, or find the e-book on the \"Another hypertext page\" tab.",
                           PromptButtons::Ok});
    }
  });
}

// --------------------------------------------------------------------------------------------- show

void TFCollega::Prepare(CommandContext& c, const LinkEditorRequest& request) {
  // The context and request are stored first, since the slots and tab handling started below work
  // from them. What the last opening left behind, such as a typed link, a previewed page or a
  // marker, is cleared here as well.
  c_ = &c;
  request_ = request;
  mode_ = request.mode;
  result_ = LinkEditorResult{};
  typedLinkAI_ = false;
  previewedPage_ = -1;
  htmlSourceFile_.clear();
  htmlSourcePage_ = -1;
  // Hiding and showing tabs can change the current one. While this flag is set PageControl1Change
  // returns at once, so no list is loaded for a passing tab and lastTab_ still names the tab of
  // the last opening.
  changingTab_ = true;
  setWindowTitle("Link to...");
  for (int t = 0; t < TabCount; ++t) PageControl1->setTabVisible(t, false);
  EditAncor->SetValue(request.anchor);
  EditAncor->setStyleSheet(request.anchor < 0 ? "color: rgb(255,0,0);" : "");
  PanelAncor->setVisible(mode_ >= 1 && mode_ <= 3);
  LabelAncor->setVisible(mode_ != 3);
  LabelChooseAnchor->setVisible(mode_ == 3);
  PanelTopp->setVisible(mode_ != 3 && mode_ != 5 && mode_ != 6);
  CBsfondo->setVisible(mode_ == 9 || mode_ == 10);
  // The live copy of a page with unsaved edits shows its anchors and gives them to the field as the
  // stored page's preview does.
  for (TKDXframeSet* p : {Preview, PreviewTmp, PreviewAI, PreviewMod, PreviewHtml}) p->AnchorPreview = mode_ >= 1 && mode_ <= 3;
  // In mode 3 the preview has to stay on the edited page, so it does not follow links by itself.
  // PreviewTmp holds a single copied page and does not jump in any mode.
  Preview->SetAutoJump(mode_ != 3);
  PreviewAI->SetAutoJump(mode_ != 3);
  PreviewTmp->SetAutoJump(false);
  PreviewAI->OnDoLink = [this](QObject*, QObject*, TKDXoggetto* link) { TakeAnchorFromClick(link); };
  PreviewTmp->OnDoLink = [this](QObject*, QObject*, TKDXoggetto* link) { TakeAnchorFromClick(link); };
  PanelPagList->setVisible(mode_ != 3);
  for (QPushButton* b : {BIndietro, BCopertina, BSommario}) b->setVisible(mode_ != 3);
  PanelZipLabel->setVisible(mode_ != 11);

  Preview->SetLinkedKDXset(&c.document);
  KDXListViewPag->LinkedKDXset = &c.document;
  KDXListViewZip->LinkedKDXset = &c.document;
  // An empty list is the sign for PageControl1Change to load it, so clearing the lists here makes
  // them show the document of this request.
  KDXListViewPag->clear();
  KDXListViewZip->clear();
  addresses_.clear();
  ListInt->clear();

  std::vector<Tab> tabs;
  Tab active = static_cast<Tab>(lastTab_);
  // When false, the tab used last is preferred over a fixed one; the choice is made after the
  // switch.
  bool activate = true;
  PageControl1->setTabText(TSmodelli, Spaced("From template"));
  PageControl1->setTabText(TShtml, Spaced("New page by copying Html page"));
  switch (mode_) {
    case 0:
    case 1:
      tabs = {TSlinkInterno, TSaltroIpertesto, TSinternet, TSzip, TSlinkInternoC, TSaltroIpertestoC, TSmodelli, TShtml, TSvuota};
      active = TSlinkInterno;
      break;
    case 2:
      tabs = {TSlinkInterno, TSaltroIpertesto, TSinternet, TSzip};
      activate = false;
      break;
    case 3:
    case 5:
    case 6:
      tabs = {TSlinkInterno};
      active = TSlinkInterno;
      break;
    case 4:
      tabs = {TSlinkInterno, TSinternet, TSzip};
      activate = false;
      break;
    case 7:
      tabs = {TSlinkInterno, TSaltroIpertesto, TSinternet};
      // A new link starts on the page tab. For an existing one the last tab is only a beginning,
      // because PreselectEditedObject then goes to the tab of the edited object.
      activate = request.editedObject == nullptr;
      active = TSlinkInterno;
      break;
    case 9:
      tabs = {TSlinkInternoC, TSaltroIpertestoC, TSmodelli, TShtml, TSvuota};
      active = TSvuota;
      setWindowTitle("New...");
      break;
    case 10:
      tabs = {TSlinkInternoC, TSaltroIpertestoC, TSmodelli, TShtml};
      active = TSlinkInternoC;
      setWindowTitle("Paste...");
      PageControl1->setTabText(TShtml, Spaced("From Html file"));
      break;
    case 11:
    // An unknown mode is treated as mode 11 and offers the included files alone.
    default:
      tabs = {TSzip};
      active = TSzip;
      break;
  }
  if (mode_ == 0 || mode_ == 1) {
    PageControl1->setTabText(TSlinkInterno, Spaced("Hypertext page"));
    PageControl1->setTabText(TSlinkInternoC, Spaced("New page by copying existing one"));
    PageControl1->setTabText(TSaltroIpertesto, Spaced("Other hypertext page"));
    PageControl1->setTabText(TSaltroIpertestoC, Spaced("New page by copying from other hypertext"));
  } else if (mode_ == 9 || mode_ == 10) {
    PageControl1->setTabText(TSlinkInternoC, Spaced("From existing one"));
    PageControl1->setTabText(TSaltroIpertestoC, Spaced("From other hypertext"));
  } else {
    PageControl1->setTabText(TSlinkInterno, Spaced("Hypertext page"));
  }
  if (mode_ == 6) setWindowTitle("Show...");
  for (Tab t : tabs) PageControl1->setTabVisible(t, true);
  // The first offered tab is the fallback, and the tab used last replaces it if the mode offers
  // it. In mode 4, with the address tab used last, active becomes TSlinkInterno here and
  // TSinternet on the next line; had the template tab been last, it is hidden and TSlinkInterno
  // stays.
  if (!activate || !PageControl1->isTabVisible(active)) active = tabs.front();
  if (!activate && PageControl1->isTabVisible(lastTab_)) active = static_cast<Tab>(lastTab_);
  changingTab_ = false;
  // The starting folders: the open e-book's folder, the templates folder, the user's home.
  const std::string docFolder = c.document.KDXFileName().empty() ? S(QDir::homePath()) : FolderOf(c.document.KDXFileName());
  // The three browsed folders are kept from one opening to the next and get a start value when
  // empty. The templates folder is taken from the context each time.
  if (otherFolder_.empty()) otherFolder_ = docFolder;
  if (diskFolder_.empty()) diskFolder_ = docFolder;
  if (htmlFolder_.empty()) htmlFolder_ = docFolder;
  templateFolder_ = c.folders.templates;
  ActivateTab(active);
  PageControl1Change();
  // Comes after the default tab was opened, since it may move to another tab and select the edited
  // object there.
  PreselectEditedObject();
  if (mode_ == 10 && !request.pasteFile.empty()) GoToDocumentPage(request.pasteFile, request.pastePage);
  BokNotChange->setVisible((mode_ == 0 || mode_ == 1) && ActiveTab() == TSlinkInterno);
  if (mode_ == 5 || mode_ == 6) Edit1->setFocus();
  // Choosing an anchor on the page shown in the editor: the preview shows it and goes to the anchor.
  if (mode_ == 3 && c.editor && c.editor->MainPageNumber() >= 0) {
    // The page list is hidden in mode 3, so the page comes from the editor. ShowPagePreview
    // records it in previewedPage_, from which UpdateOkButton and ApplyChoice take it.
    ShowPagePreview(c.editor->MainPageNumber());
    if (request.anchor >= 0) Preview->GoToAnchor(request.anchor);
  }
  UpdateOkButton();
}

void TFCollega::PreselectEditedObject() {
  // The kind of the edited object decides the tab: a page goes to the page list, a "zettar:" link
  // to this or another e-book's pages, another address to its row, and a stored file to the
  // archive. If the mode does not offer that tab, the default one stays. Without an edited object
  // the page list is loaded and counted.
  TKDXoggetto* o = request_.editedObject;
  if (!o || !c_) {
    if (KDXListViewPag->topLevelItemCount() == 0) KDXListViewPag->Reload();
    LabelNum->setText(QString("(%1)").arg(KDXListViewPag->topLevelItemCount()));
    return;
  }
  if (o->Kind() == testoHtml) {
    if (PageControl1->isTabVisible(TSlinkInterno)) ActivateTab(TSlinkInterno);
    if (KDXListViewPag->topLevelItemCount() == 0) KDXListViewPag->Reload();
    KDXListViewPag->SelectNumber(o->Number());
    ShowPagePreview(o->Index());
  } else if (o->Kind() == internetLink && o->GetName().rfind("zettar:", 0) == 0) {
    std::string file;
    bool same = false;
    int32_t page = -1;
    if (c_->document.ParseDocumentLink(o->GetName(), file, same, page)) {
      if (same) {
        ActivateTab(TSlinkInterno);
        KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, page));
        ShowPagePreview(page);
      } else if (QFileInfo::exists(Q(file)) && PageControl1->isTabVisible(TSaltroIpertesto)) {
        GoToDocumentPage(file, page);
      }
    }
  } else if (o->Kind() == internetLink) {
    if (PageControl1->isTabVisible(TSinternet)) {
      ActivateTab(TSinternet);
      for (size_t i = 0; i < addresses_.size(); ++i)
        if (addresses_[i].object == o || addresses_[i].text == o->GetName()) ListInt->setCurrentRow(static_cast<int>(i));
    }
  } else if (o->Kind() == genLink) {
    if (PageControl1->isTabVisible(TSzip)) {
      ActivateTab(TSzip);
      // The list has to be loaded before its count is asked: the archive is opened when it holds a
      // file, the disk list otherwise.
      if (KDXListViewZip->topLevelItemCount() == 0) KDXListViewZip->Reload();
      PageControlZip->setCurrentWidget(KDXListViewZip->topLevelItemCount() ? TSalbum : TSdisco);
      KDXListViewZip->SelectNumber(o->Number());
    }
  }
  LabelNum->setText(QString("(%1)").arg(KDXListViewPag->topLevelItemCount()));
}

bool TFCollega::TabShown(Tab t) const { return PageControl1->isTabVisible(t); }
TFCollega::Tab TFCollega::ActiveTab() const { return static_cast<Tab>(PageControl1->currentIndex()); }
QString TFCollega::TabCaption(Tab t) const { return PageControl1->tabText(t).trimmed(); }

// setCurrentIndex sends currentChanged only when the index changes. For the tab already current
// the handler is called directly, so its lists and previews are brought up to date in both cases.
void TFCollega::ActivateTab(Tab t) {
  if (PageControl1->currentIndex() == t) {
    PageControl1Change();
  } else {
    PageControl1->setCurrentIndex(t);
  }
}

void TFCollega::PageControl1Change() {
  // Opening a tab does three things: it remembers the tab, moves a shared panel onto it and loads
  // the lists that are still empty. Lists are therefore read when first needed and not all at the
  // opening.
  if (changingTab_ || !c_) return;
  const Tab t = ActiveTab();
  lastTab_ = t;
  CBsfondo->setEnabled(t != TSvuota);
  // The page panel and the other-e-book panel stand on the tab showing them.
  const bool pageCopy = t == TSlinkInternoC;
  if (t == TSlinkInterno || pageCopy) {
    QWidget* host = tabPages_[t];
    if (PanelPag->parentWidget() != host) {
      PanelPag->setParent(host);
      host->layout()->addWidget(PanelPag);
      // Changing the parent hides a widget in Qt, so the panel has to be shown again.
      PanelPag->show();
    }
    LabelCopia->setVisible(pageCopy);
    // A count of 0 stands for not loaded yet; Prepare and Finish empty the list between requests.
    if (KDXListViewPag->topLevelItemCount() == 0) KDXListViewPag->Reload();
    LabelNum->setText(QString("(%1)").arg(KDXListViewPag->topLevelItemCount()));
    Edit1->setFocus();
  }
  if (t == TSaltroIpertesto || t == TSaltroIpertestoC) {
    QWidget* host = tabPages_[t];
    if (PanelAI->parentWidget() != host) {
      PanelAI->setParent(host);
      host->layout()->addWidget(PanelAI);
      PanelAI->show();
    }
    // The link text has a meaning only when linking; on the copy tab the page itself is taken.
    PanelLinkAI->setVisible(t == TSaltroIpertesto);
    if (c_->document.KDXFileName().empty() || c_->state.documentFileName == "Untitled") {
      // A link into another e-book is written relative to this one, which therefore needs a name.
      const PromptAnswer a = c_->prompts.Message({PromptKind::Question, c_->applicationTitle,
                                                  "To estabilish correct references you should save the hypertext.",
                                                  PromptButtons::YesNo});
      if (a == PromptAnswer::Yes) {
        // After Yes the dialog gives up with an empty result, so the user starts the link again
        // once the e-book has been saved. If this happens during Prepare, Run sees the code 2 and
        // does not execute the dialog.
        FileSaveAs(*c_);
        result_ = LinkEditorResult{};
        done(2);
        return;
      }
    }
    if (FileListAI->count() == 0) SetOtherFolder(otherFolder_);
    EditFileAI->setFocus();
    RefreshOtherDocument(-1);
  }
  if (t == TSinternet) {
    if (ListInt->count() == 0) ReloadAddresses();
    ListInt->setFocus();
  }
  if (t == TSzip) {
    if (KDXListViewZip->topLevelItemCount() == 0) KDXListViewZip->Reload();
    PageControlZip->setCurrentWidget(KDXListViewZip->topLevelItemCount() ? TSalbum : TSdisco);
    if (OvFileListViewZip->count() == 0) SetDiskFolder(diskFolder_);
    EditZip->setFocus();
  }
  if (t == TSmodelli) {
    // The templates are listed at each visit, without folder rows. ListFolder blocks the list's
    // signals, so the preview needs the explicit call below, which also empties it when no
    // template is there.
    ListFolder(ModelliList, templateFolder_, {"*.kdx"}, false);
    if (ModelliList->count() && ModelliList->currentRow() < 0) ModelliList->setCurrentRow(0);
    RefreshTemplate();
  }
  if (t == TShtml) {
    if (HtmlFiles->count() == 0) SetHtmlFolder(htmlFolder_);
    RefreshHtmlFile();
    EditHtml->setFocus();
  }
  BokNotChange->setVisible((mode_ == 0 || mode_ == 1) && t == TSlinkInterno);
  UpdateOkButton();
}

// Works out anew from the active tab whether there is something to accept. ApplyChoice calls it
// again and stops if OK is disabled, so the conditions here also guard double clicks and the Enter
// key. A slot that changes a selection or a text has to call it afterwards.
void TFCollega::UpdateOkButton() {
  if (!c_) return;
  bool ok = false;
  switch (ActiveTab()) {
    case TSlinkInterno:
    case TSlinkInternoC:
      ok = KDXListViewPag->SelectedObject() != nullptr;
      // In mode 3 the hidden list cannot have a say: a page must be previewed and the anchor must
      // be 0 or more. Anchor 0 is valid.
      if (mode_ == 3) ok = previewedPage_ >= 0 && EditAncor->Value() >= 0;
      break;
    case TSaltroIpertesto:
      // A link typed by hand is accepted without a page selected, unless it is blank. An untouched
      // field does not count, as its text comes from the dialog itself.
      ok = KDXListViewAI->SelectedObject() != nullptr || (typedLinkAI_ && !ElinkAI->text().trimmed().isEmpty());
      break;
    case TSaltroIpertestoC:
      ok = KDXListViewAI->SelectedObject() != nullptr;
      break;
    case TSinternet: {
      const int row = ListInt->currentRow();
      ok = row >= 0 && row < static_cast<int>(addresses_.size());
      break;
    }
    case TSzip:
      if (PageControlZip->currentWidget() == TSdisco) {
        // A folder row does not count as a file, so it cannot be stored in the e-book.
        ok = FileItem(OvFileListViewZip) != nullptr && !FileItem(OvFileListViewZip)->text().isEmpty();
      } else {
        ok = KDXListViewZip->SelectedObject() != nullptr;
      }
      break;
    case TShtml:
      // With the preview on, a page must have been read from the file. With it off a chosen file
      // is enough, since ApplyChoice reads it when OK is pressed.
      ok = FileItem(HtmlFiles) != nullptr && (PreviewHtml->MainPageNumber() >= 0 || !CBpreview->isChecked());
      break;
    case TSmodelli:
      ok = ModelliList->currentItem() != nullptr && PreviewMod->MainPageNumber() >= 0;
      break;
    case TSvuota:
      ok = true;
      break;
    default:
      break;
  }
  BOk->setEnabled(ok);
  BokNotChange->setEnabled(ok);
}

bool TFCollega::OkEnabled() const { return BOk->isEnabled(); }

// ------------------------------------------------------------------------------------------ previews

void TFCollega::ShowPagePreview(int32_t page) {
  // The same page is not drawn twice, which ends the second call when both a selection and its
  // caller ask for it. Prepare and Finish set previewedPage_ back to -1, otherwise the next
  // opening would skip a page with the same number.
  if (page < 0 || previewedPage_ == page) return;
  previewedPage_ = page;
  // Unsaved edits go first: if the page is open and changed in the editor, its live copy is shown
  // in place of the stored page.
  if (ShowEditedPagePreview(page)) return;
  // The preview shows its own copy of the stored page, read-only: nothing it does reaches the document
  // or the undo list of the open e-book.
  LabelSame->hide();
  PreviewTmp->ClosePage();
  PreviewTmp->hide();
  KDXsetTmp.NewDocument();
  Preview->show();
  if (Preview->MainPageNumber() != page) Preview->SetMainPageNumber(page);
}

// Returns false, and leaves the stored page to the caller, when there is no editor, no frame shows
// the page with changes, its main box is not a TKDXbox, or the copying fails. The page is carried
// over as a text clip plus a background stream, so the preview shares nothing with the editor's
// box.
bool TFCollega::ShowEditedPagePreview(int32_t page) {
  if (!c_ || !c_->editor) return false;
  FramePageView* shown = nullptr;
  for (FramePageView* v : c_->editor->FrameList())
    if (v->PageObject() && v->PageObject()->Index() == page && v->PageModified()) shown = v;
  auto* box = shown ? dynamic_cast<TKDXbox*>(shown->MainBox()) : nullptr;
  if (!box) return false;
  // Qt keeps override cursors on a stack. Both early returns stand above this line, and exceptions
  // are caught below, so the restoring call at the end is reached.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool done = false;
  TMemoryStream selection, background, clip;
  // The clip can be written only from a selection, and SelectAll replaces the one the user has in
  // the editor. It is stored here first and read back once the clip is written.
  WriteBoxSelection(*box, selection);
  try {
    // The edited text as a full clip (its styles, pictures and links with it), then the selection back.
    box->SelectAll();
    WriteBoxBackground(*box, background);
    box->TextAttributes().WriteTextClip(clip, 0);
    selection.SetPosition(0);
    ReadBoxSelection(*box, selection);
    PreviewTmp->ClosePage();
    KDXsetTmp.NewDocument();
    // The number lies past the last page of the emptied document, so it names none of its stored
    // pages: with a count of 1 it is 11.
    PreviewTmp->SetMainPageNumber(KDXsetTmp.ObjectCount(testoHtml) + 10);
    if (TKDXbox* to = MainBoxOf(PreviewTmp)) {
      // MakePreview made this view read-only, so the flag is lifted while the clip and the
      // background go in.
      PreviewTmp->SetReadOnly(false);
      // A clip of at most one byte is taken as having no text, and inserting it is skipped.
      if (clip.Size() > 1) {
        clip.SetPosition(0);
        to->TextAttributes().InsertTextClip(clip, "", true);  // no undo step
      }
      background.SetPosition(0);
      to->ReadBackground(background);
      to->ClearSelection();
      PreviewTmp->SetReadOnly(true);
      done = true;
    }
  } catch (const std::exception&) {
    done = false;
  }
  if (done) {
    Preview->hide();
    PreviewTmp->show();
    LabelSame->show();
    // The live copy's objects are its own, not the e-book's: a click on one of its anchors is taken
    // here rather than as a followed link.
    for (TMyyVisual* view : PreviewTmp->findChildren<TMyyVisual*>()) view->installEventFilter(this);
  } else {
    // A copy that broke off halfway is closed, and the caller then shows the stored page instead.
    PreviewTmp->ClosePage();
    PreviewTmp->hide();
    LabelSame->hide();
  }
  QApplication::restoreOverrideCursor();
  return done;
}

// isVisibleTo asks whether the preview itself was hidden, regardless of whether the dialog or its
// tab is on the screen. A plain isVisible would be false for a live copy whose tab is not shown.
TKDXframeSet* TFCollega::PagePreview() const { return PreviewTmp->isVisibleTo(PanelPag) ? PreviewTmp : Preview; }

// An absolute path is used as typed, another name is taken within otherFolder_: "b.kdx" with the
// folder /books gives /books/b.kdx. An empty field gives an empty string, which the caller takes
// as no file.
std::string TFCollega::ChosenOtherFile() const {
  const QString name = EditFileAI->text().trimmed();
  if (name.isEmpty()) return {};
  const QFileInfo f(name);
  return f.isAbsolute() ? S(name) : S(QDir(Q(otherFolder_)).filePath(name));
}

// Brings the page list, preview and link text in line with the file named in the field. A page of
// -1 means no wish: a newly loaded e-book then opens at its cover, and one already loaded keeps
// its present page.
void TFCollega::RefreshOtherDocument(int32_t page) {
  if (!c_) return;
  const std::string file = ChosenOtherFile();
  // The open e-book does not count as another one. The paths are compared as absolute and in lower
  // case, so a relative path or other letter case is still recognised.
  const QString own = QFileInfo(Q(c_->document.KDXFileName())).absoluteFilePath().toLower();
  const bool counts = !file.empty() && QFileInfo(Q(file)).isFile() && IsKdx(file) &&
                      QFileInfo(Q(file)).absoluteFilePath().toLower() != own;
  LabelAIerror->hide();
  if (counts) {
    // An e-book is read when its name differs from the one loaded, so repeated calls, for example
    // on a tab change, cost little. The preview and list let go of the old pages before these are
    // replaced.
    if (KDXsetAI.KDXFileName() != file) {
      PreviewAI->ClosePage();
      KDXListViewAI->clear();
      // Another e-book goes through the same reader as every opened file: a damaged one is refused
      // with a message here and nothing else.
      if (!KDXsetAI.LoadFromFile(file)) {
        KDXsetAI.NewDocument();
        LabelAIerror->setText("This file cannot be read as a hypertext.");
        LabelAIerror->show();
        PanelPagAI->hide();
        UpdateOkButton();
        return;
      }
      KDXListViewAI->Reload();
      // Without a cover the number is negative and page 0 is opened: max(-1, 0) = 0.
      if (page < 0) page = std::max(KDXsetAI.CoverPageNumber(), 0);
    }
    if (page >= 0) {
      KDXListViewAI->SelectNumber(MakeObjectNumber(testoHtml, page));
      if (PreviewAI->MainPageNumber() != page) PreviewAI->SetMainPageNumber(page);
    }
    if (!typedLinkAI_) ElinkAI->setText(Q(BuildDocumentLinkText()));
  } else {
    PreviewAI->ClosePage();
    if (!KDXsetAI.KDXFileName().empty()) KDXsetAI.NewDocument();
    KDXListViewAI->clear();
  }
  PanelPagAI->setVisible(counts);
  UpdateOkButton();
}

std::string TFCollega::BuildDocumentLinkText() const {
  if (!c_) return {};
  const std::string file = ChosenOtherFile();
  const QFileInfo chosen(Q(file));
  std::string where;
  if (c_->document.KDXFileName().empty()) {
    where = S(chosen.absoluteFilePath());
  } else {
    // Relative to the open e-book's folder.
    where = S(QDir(Q(FolderOf(c_->document.KDXFileName()))).relativeFilePath(chosen.absoluteFilePath()));
  }
  const TKDXoggetto* page = KDXListViewAI->SelectedObject();
  return "zettar://" + where + "|" + std::to_string(page ? page->Index() : 0);
}

// Opens a page given by file and number, on the own-page tab or the other-e-book tab according to
// the file. The Html tab, pasting and the preselection of an edited link come through here.
void TFCollega::GoToDocumentPage(const std::string& file, int32_t page) {
  if (!c_) return;
  const bool own = QFileInfo(Q(file)).absoluteFilePath().toLower() ==
                   QFileInfo(Q(c_->document.KDXFileName())).absoluteFilePath().toLower();
  if (!own) {
    PageControl1->setTabText(TSaltroIpertesto, Spaced("Other hypertext page"));
    PageControl1->setTabText(TSaltroIpertestoC, Spaced("New page by copying from other hypertext"));
    // Someone copying stays on the copy tab, and the copy tab also serves when linking is not
    // offered, as in mode 9. If the mode has neither, nothing happens.
    const Tab tab = ActiveTab() == TSaltroIpertestoC || !TabShown(TSaltroIpertesto) ? TSaltroIpertestoC : TSaltroIpertesto;
    if (!TabShown(tab)) return;
    // The folder and name are set before the tab is opened, because opening it calls
    // RefreshOtherDocument, which loads the file named in the field.
    SetOtherFolder(S(QFileInfo(Q(file)).absolutePath()));
    EditFileAI->setText(QFileInfo(Q(file)).fileName());
    ActivateTab(tab);
    PanelLinkAI->hide();
    SelectOtherFile(S(QFileInfo(Q(file)).fileName()));
    // The steps above asked for no particular page, so the wanted one is requested last; earlier
    // it would give way to the cover.
    RefreshOtherDocument(page);
  } else {
    const Tab tab = ActiveTab() == TSaltroIpertestoC || !TabShown(TSlinkInterno) ? TSlinkInternoC : TSlinkInterno;
    if (!TabShown(tab)) return;
    ActivateTab(tab);
    KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, page));
    ShowPagePreview(page);
  }
  UpdateOkButton();
}

void TFCollega::ListFolder(QListWidget* list, const std::string& folder, const QStringList& masks, bool folders) {
  // Clearing and filling would send row changes for each step. The blocker holds them back, so a
  // caller that needs the preview or the OK button refreshed has to do it itself.
  const QSignalBlocker block(list);
  list->clear();
  QDir dir(Q(folder));
  list->setToolTip(Q(folder));
  // An empty or missing folder leaves an empty list, without a message.
  if (folder.empty() || !dir.exists()) return;
  // The folder above and the folders inside come first: a double click (or Enter) opens one.
  if (folders) {
    const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
    if (!dir.isRoot()) {
      auto* up = new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogToParent), "..", list);
      // The path stored under kFolderRole is what makes a row a folder. FileItem and EnterFolder
      // test for it, so file rows must not carry such data.
      up->setData(kFolderRole, QFileInfo(dir.absolutePath()).absolutePath());
    }
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
      auto* item = new QListWidgetItem(icon, name, list);
      item->setData(kFolderRole, dir.absoluteFilePath(name));
    }
  }
  for (const QString& name : dir.entryList(masks, QDir::Files, QDir::Name | QDir::IgnoreCase)) list->addItem(name);
}

// A folder row gives nullptr like no row at all, which spares the callers a test of their own
// before they use the text as a file name.
const QListWidgetItem* TFCollega::FileItem(const QListWidget* list) {
  const QListWidgetItem* item = list->currentItem();
  return item && !item->data(kFolderRole).isValid() ? item : nullptr;
}

void TFCollega::EnterFolder(QListWidget* list, const QListWidgetItem* item) {
  if (!item || !item->data(kFolderRole).isValid()) return;
  // The path is copied before the list is filled anew, because clearing the list deletes the item
  // that holds it.
  const std::string folder = S(item->data(kFolderRole).toString());
  if (list == FileListAI) SetOtherFolder(folder);
  else if (list == OvFileListViewZip) SetDiskFolder(folder);
  else if (list == HtmlFiles) SetHtmlFolder(folder);
  // This runs after the blocker of ListFolder has ended, so the row change reaches the list's slot
  // and the controls follow the new folder.
  if (list->count()) list->setCurrentRow(0);
}

// "Find...": the find-files dialog for the list's kind of file; the file found is shown in its folder.
void TFCollega::FindFileFor(QListWidget* list) {
  if (!c_ || !c_->services) return;
  FindFileRequest request;
  request.mode = list == HtmlFiles ? 3 : 0;
  const FindFileResult found = c_->services->FindFile(*c_, request);
  // A cancelled search leaves the folder and the selection as they were.
  if (!found.ok || found.file.empty()) return;
  const QFileInfo info(Q(found.file));
  const std::string folder = S(info.absolutePath()), name = S(info.fileName());
  if (list == FileListAI) {
    // The folder comes first, since the name is looked up among the rows just listed.
    SetOtherFolder(folder);
    SelectOtherFile(name);
  } else if (list == HtmlFiles) {
    SetHtmlFolder(folder);
    SelectHtmlFile(name);
  }
}

void TFCollega::SetOtherFolder(const std::string& folder) {
  otherFolder_ = folder;
  ListFolder(FileListAI, folder, {"*.kdx", "*.KDX"}, true);
}

// MatchFixedString ignores case, so "Book.KDX" finds "book.kdx". Selecting the row sends
// currentRowChanged, which fills the field and loads the preview. Without a match the selection
// stays and false is returned.
bool TFCollega::SelectOtherFile(const std::string& name) {
  const auto found = FileListAI->findItems(Q(name), Qt::MatchFixedString);
  if (found.isEmpty()) return false;
  FileListAI->setCurrentItem(found.front());
  return true;
}

// The masks stored with the filter end in a semicolon: "*.wav;*.mid;*.au;" gives three masks, and
// the empty piece after the last one is skipped. Listing drops the chosen file with its signals
// blocked, so the OK button is updated by hand.
void TFCollega::SetDiskFolder(const std::string& folder) {
  diskFolder_ = folder;
  QStringList masks;
  for (const QString& m : FiltroZip->currentData().toString().split(';', Qt::SkipEmptyParts)) masks << m;
  ListFolder(OvFileListViewZip, folder, masks, true);
  UpdateOkButton();
}

bool TFCollega::SelectDiskFile(const std::string& name) {
  const auto found = OvFileListViewZip->findItems(Q(name), Qt::MatchFixedString);
  if (found.isEmpty()) return false;
  OvFileListViewZip->setCurrentItem(found.front());
  return true;
}

void TFCollega::SetHtmlFolder(const std::string& folder) {
  htmlFolder_ = folder;
  ListFolder(HtmlFiles, folder, {"*.htm", "*.html"}, true);
}

bool TFCollega::SelectHtmlFile(const std::string& name) {
  const auto found = HtmlFiles->findItems(Q(name), Qt::MatchFixedString);
  if (found.isEmpty()) return false;
  HtmlFiles->setCurrentItem(found.front());
  return true;
}

// The beginning of a name is enough, in any letter case: "let" selects the first template that
// starts with it.
bool TFCollega::SelectTemplate(const std::string& name) {
  const auto found = ModelliList->findItems(Q(name), Qt::MatchStartsWith);
  if (found.isEmpty()) return false;
  ModelliList->setCurrentItem(found.front());
  return true;
}

void TFCollega::RefreshTemplate() {
  // The page is closed before the document under it is replaced, as the preview still shows that
  // page. If the template cannot be read, the document is emptied, no page is shown and OK stays
  // disabled.
  PreviewMod->ClosePage();
  const QListWidgetItem* item = ModelliList->currentItem();
  const std::string file = item ? S(QDir(Q(templateFolder_)).filePath(item->text())) : std::string();
  if (!file.empty() && IsKdx(file) && KDXsetMod.LoadFromFile(file)) {
    PreviewMod->SetMainPageNumber(std::max(KDXsetMod.CoverPageNumber(), 0));
  } else {
    KDXsetMod.NewDocument();
  }
  UpdateOkButton();
}

void TFCollega::RefreshHtmlFile() {
  const QListWidgetItem* item = FileItem(HtmlFiles);
  const std::string file = item ? S(QDir(Q(htmlFolder_)).filePath(item->text())) : std::string();
  htmlSourceFile_.clear();
  htmlSourcePage_ = -1;
  LabelHtml->hide();
  BHyp->hide();
  if (!file.empty()) {
    // The marker is read whether or not the preview is on, so the offer to copy from the e-book
    // does not depend on the check box.
    const PageMarkerInfo marker = ReadPageMarker(file);
    if (!marker.DocumentFile.empty()) {
      htmlSourceFile_ = marker.DocumentFile;
      htmlSourcePage_ = marker.Page;
      LabelHtml->setText("This Html page comes from the hypertext  \"" + Q(marker.DocumentFile) +
                         "\" Vellumark suggests you to copy the page directly from the hypertext: press \"From "
                         "hypertext\" to do this.");
      LabelHtml->show();
      BHyp->show();
    }
  }
  PreviewHtml->ClosePage();
  KDXsetHtml.NewDocument();
  if (!file.empty() && QFileInfo(Q(file)).isFile() && CBpreview->isChecked()) {
    // The HTML reader is the one every import uses; what it cannot read is left out.
    TKDXtoHtml reader;
    reader.LinkedKDXset = &KDXsetHtml;
    // With "(fast)" checked the reader takes a shortened preview; ApplyChoice therefore reads the
    // file again before copying.
    reader.ImpPreview = CBfast->isChecked();
    // A negative number means that no page came out of the file; the preview then stays empty.
    const int32_t first = reader.ImportFiles({file}, 0);
    if (first >= 0) PreviewHtml->SetMainPageNumber(first);
  }
  UpdateOkButton();
}

// ------------------------------------------------------------------------------------------ addresses

void TFCollega::ReloadAddresses() {
  if (!c_) return;
  // While the rows are built, setFlags would send itemChanged and clear would send row changes.
  // They are held back until rows and addresses_ agree again, and the program note is refreshed by
  // hand at the end.
  const QSignalBlocker block(ListInt);
  // Addresses typed in this opening have no object in the document, so a rebuild from the document
  // would lose them. They are set aside and put back after the stored ones.
  std::vector<Address> pending;
  for (const Address& a : addresses_)
    if (!a.object) pending.push_back(a);
  addresses_.clear();
  ListInt->clear();
  for (int i = 0; i < c_->document.ObjectCount(internetLink); ++i) {
    TKDXoggetto* o = c_->document.GetObject(internetLink, i);
    if (!o || o->IsDeleted() || !o->Registered()) continue;
    const std::string text = o->GetName();
    // Links into e-books have their own tab and are left out of the addresses.
    if (text.rfind("zettar:", 0) == 0) continue;
    addresses_.push_back({o, text});
  }
  for (const Address& a : pending) addresses_.push_back(a);
  for (const Address& a : addresses_) {
    auto* item = new QListWidgetItem(Q(a.text), ListInt);
    // A row without an object may be edited in place; a stored address may not.
    if (!a.object) item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  RefreshAddressProgramNote();
}

void TFCollega::AddAddress(int kind, bool editRow) {
  static const char* const prefixes[] = {"http://", "mailto:", "ftp://", "prog:"};
  if (kind < 0 || kind > 3) kind = 0;
  // The entry is added before the list item, because the item's row change makes the slots look up
  // addresses_ at that row.
  addresses_.push_back({nullptr, prefixes[kind]});
  auto* item = new QListWidgetItem(prefixes[kind], ListInt);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  ListInt->setCurrentItem(item);
  if (editRow && isVisible()) ListInt->editItem(item);
  RefreshAddressProgramNote();
  UpdateOkButton();
}

void TFCollega::SetAddressText(int row, const std::string& text) {
  if (row < 0 || row >= ListInt->count()) return;
  ListInt->item(row)->setText(Q(text));  // itemChanged keeps the text
}

void TFCollega::RefreshAddressProgramNote() {
  const int row = ListInt->currentRow();
  // The row is checked against addresses_ as well, since there may be no current row (-1) when the
  // list is empty.
  LabelProg->setVisible(row >= 0 && row < static_cast<int>(addresses_.size()) && AddressRunsProgram(addresses_[row].text));
}

// --------------------------------------------------------------------------------------------- OK

TKDXoggetto* TFCollega::MakeNewPage() {
  // The page gets its owner and content before it is registered, and its Index is used after that.
  // onChoose is called before the editor moves to the new page, so the caller can still act while
  // the old page is shown.
  auto* page = new TKDXtesto;
  page->SetOwner(&c_->document);
  page->ResetToDefaults();
  page->InitContent();
  page->Register(-1);
  if (request_.onChoose) request_.onChoose(page);
  if (c_->editor) c_->editor->SetMainPageNumber(page->Index());
  return page;
}

// Copies text and background of the page shown in source, into a new page or, in mode 10, into the
// editor's present one. False means that source shows no page, and ApplyChoice then keeps the
// dialog open.
bool TFCollega::CopyPageFrom(TKDXframeSet* source, bool sameDocument) {
  TKDXbox* from = MainBoxOf(source);
  if (!from) return false;
  TMemoryStream background, clip;
  // The clip is taken before MakeNewPage, which switches the editor to the empty page. The
  // selection in the source is only a means to write the clip and is dropped afterwards.
  from->SelectAll();
  WriteBoxBackground(*from, background);
  // The value 1 is for a source in the open e-book; a page from another document needs 0, the full
  // clip that brings its styles, pictures and links along.
  from->TextAttributes().WriteTextClip(clip, sameDocument ? 1 : 0);
  from->ClearSelection();
  TKDXoggetto* page = nullptr;
  if (mode_ != 10) page = MakeNewPage();
  // After MakeNewPage this is the box of the new page; in mode 10 it is the box the user was
  // working in, and the clip goes in there.
  TKDXbox* to = c_->editor ? c_->editor->ActiveBox() : nullptr;
  if (!to) return true;
  if (clip.Size() > 1) {
    clip.SetPosition(0);
    to->TextAttributes().InsertTextClip(clip, "Page copy from an existing one", true);
  }
  // A new page takes the background in any case. When pasting into an existing page, "import
  // background" decides, so that its own background is not replaced unasked.
  if (mode_ != 10 || CBsfondo->isChecked()) {
    background.SetPosition(0);
    to->ReadBackground(background);
  }
  if (mode_ != 10) to->FocusAtStart();
  result_.chosenObject = page;
  return true;
}

// Records the object and tells the caller at once, while the dialog is still open. MakeNewPage
// makes the same call for new pages, so those do not come through here and the caller is not told
// twice.
void TFCollega::Choose(TKDXoggetto* object) {
  result_.chosenObject = object;
  if (request_.onChoose) request_.onChoose(object);
}

// An edited link whose text did not change is returned as it is. A changed text gets an object
// from NewLinkObject, and the edited object itself is not altered.
TKDXoggetto* TFCollega::LinkTo(const std::string& text) {
  TKDXoggetto* edited = request_.editedObject;
  if (edited && edited->Kind() == internetLink && !edited->IsDeleted() && edited->GetName() == text) return edited;
  return c_->document.NewLinkObject(text);
}

// Carries out the choice on the active tab. A step that fails returns early with the dialog still
// open and result_.ok unset, so the user can choose again; ok, the jump and the anchor are filled
// in at the very end.
void TFCollega::ApplyChoice(bool jump) {
  if (!c_) return;
  UpdateOkButton();
  if (!BOk->isEnabled()) return;
  const Tab t = ActiveTab();
  switch (t) {
    case TSvuota:
      if (mode_ != 10) result_.chosenObject = MakeNewPage();
      break;
    case TSlinkInternoC:
      // The live copy lives in the dialog's own document: it goes as a full clip.
      if (!CopyPageFrom(PagePreview(), PagePreview() == Preview)) return;
      break;
    case TSaltroIpertestoC:
      if (!CopyPageFrom(PreviewAI, false)) return;
      break;
    case TSmodelli:
      if (!CopyPageFrom(PreviewMod, false)) return;
      break;
    case TShtml:
      // With a full preview the page already read is used as it is, and the file is not read a
      // second time.
      if (!CBpreview->isChecked() || CBfast->isChecked()) {
        // The preview read only the start of the file: the page is read in full first.
        const QListWidgetItem* item = FileItem(HtmlFiles);
        PreviewHtml->ClosePage();
        KDXsetHtml.NewDocument();
        TKDXtoHtml reader;
        reader.LinkedKDXset = &KDXsetHtml;
        const int32_t first = item ? reader.ImportFiles({S(QDir(Q(htmlFolder_)).filePath(item->text()))}, 0) : -1;
        if (first >= 0) PreviewHtml->SetMainPageNumber(first);
      }
      if (!CopyPageFrom(PreviewHtml, false)) return;
      break;
    case TSlinkInterno: {
      // In the other modes the editor stays where it is, whichever of the two OK buttons was
      // pressed.
      if (mode_ != 0 && mode_ != 9) jump = false;
      TKDXoggetto* page = KDXListViewPag->SelectedObject();
      // The page list is hidden in mode 3, so the page comes from the preview.
      if (mode_ == 3) page = c_->document.GetObject(testoHtml, previewedPage_);
      if (!page) return;
      Choose(page);
      if (jump && c_->editor) c_->editor->SetMainPageNumber(page->Index());
      break;
    }
    case TSaltroIpertesto: {
      std::string text = S(ElinkAI->text().trimmed());
      // The field may have been emptied by the user while a page is selected; the link is then
      // built from that page.
      if (text.empty()) text = BuildDocumentLinkText();
      Choose(LinkTo(text));
      break;
    }
    case TSinternet: {
      const int row = ListInt->currentRow();
      if (row < 0 || row >= static_cast<int>(addresses_.size())) return;
      Address& a = addresses_[row];
      if (!a.object) {
        // An address typed here joins the e-book's address list now.
        TKDXoggetto* entry = c_->document.NewLinkObject(a.text);
        entry->Register(-1);
        // The row now has its object and counts as a stored address, no longer as a typed one that
        // is pending.
        a.object = entry;
      }
      Choose(LinkTo(a.text));
      break;
    }
    case TSzip: {
      if (PageControlZip->currentWidget() == TSdisco) {
        const QListWidgetItem* item = FileItem(OvFileListViewZip);
        if (!item) return;
        TKDXoggetto* stored = c_->document.AddFileObject(S(QDir(Q(diskFolder_)).filePath(item->text())));
        // If the file could not be stored, the dialog stays open and nothing is chosen.
        if (!stored) return;
        Choose(stored);
      } else {
        TKDXoggetto* stored = KDXListViewZip->SelectedObject();
        if (!stored) return;
        Choose(stored);
      }
      break;
    }
    default:
      return;
  }
  result_.ok = true;
  result_.jumpAfterOk = jump;
  result_.anchor = EditAncor->Value();
  done(1);
}

LinkEditorResult TFCollega::Finish() {
  // The result is copied out before the fields are cleared. Anything noted in it without ok, as
  // after a broken-off choice, is thrown away.
  LinkEditorResult r = result_;
  if (!r.ok) r = LinkEditorResult{};
  // Drops the caller's callback and the pointer to the edited object, which may not outlive this
  // call in a dialog that is kept.
  request_ = LinkEditorRequest{};
  // Each preview closes its page before the document under it is emptied. The open e-book belongs
  // to the caller, so Preview and the lists are also unlinked from it.
  Preview->ClosePage();
  Preview->SetLinkedKDXset(nullptr);
  PreviewTmp->ClosePage();
  PreviewTmp->hide();
  Preview->show();
  LabelSame->hide();
  KDXsetTmp.NewDocument();
  previewedPage_ = -1;
  PreviewAI->ClosePage();
  PreviewMod->ClosePage();
  PreviewHtml->ClosePage();
  KDXsetAI.NewDocument();
  KDXsetMod.NewDocument();
  KDXsetHtml.NewDocument();
  // The e-books read for the previews are closed for good: their memory goes back to the system.
  GiveBackClosedEbookMemory();
  KDXListViewPag->clear();
  KDXListViewAI->clear();
  KDXListViewZip->clear();
  KDXListViewPag->LinkedKDXset = nullptr;
  KDXListViewZip->LinkedKDXset = nullptr;
  ListInt->clear();
  addresses_.clear();
  // Cleared last; from here on the slots that test it do nothing until the next Prepare.
  c_ = nullptr;
  return r;
}

LinkEditorResult TFCollega::Run(CommandContext& c, const LinkEditorRequest& request) {
  // A cached dialog still carries the code of its last opening. A 2 left from a Cancel would make
  // the test below skip exec.
  setResult(0);
  Prepare(c, request);
  // The "Untitled" question may have closed it already.
  if (result() != 2) exec();
  return Finish();
}

void TFCollega::keyPressEvent(QKeyEvent* e) {
  // Ctrl+C and Ctrl+Insert copy the selection of the preview on the active tab.
  if (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_C || e->key() == Qt::Key_Insert)) {
    // On a tab without a preview p stays nullptr, and the key goes on to the handling below.
    TKDXframeSet* p = nullptr;
    switch (ActiveTab()) {
      case TSlinkInterno:
      case TSlinkInternoC: p = PagePreview(); break;
      case TSaltroIpertesto:
      case TSaltroIpertestoC: p = PreviewAI; break;
      case TSmodelli: p = PreviewMod; break;
      case TShtml: p = PreviewHtml; break;
      default: break;
    }
    if (p) {
      p->CopyToClipboard();
      return;
    }
  }
  // Enter ends here in each case and does not reach QDialog, which would press the default button.
  // The anchor field is a line edit too, but has no search to run, so Enter there accepts the
  // dialog.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter in a search field (or the link field) has run that field's search: it does not close the
    // dialog.
    if (qobject_cast<QLineEdit*>(focusWidget()) && focusWidget() != EditAncor) return;
    if (BOk->isEnabled()) ApplyChoice(true);
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------- package

void InstallLinkDialogs(DialogServices& services) {
  // One dialog is kept in the cache and serves later requests, which also preserves its folders
  // and last tab. Without a cache, or if it gives none, a local dialog runs once; its result is
  // returned by value, so it may outlive the dialog.
  services.SetLinkEditor([](CommandContext& c, const LinkEditorRequest& request) {
    TFCollega* dialog = nullptr;
    if (c.dialogs) {
      dialog = c.dialogs->GetCachedDialog<TFCollega>("TFCollega", [&] { return new TFCollega(c.window.DialogParent()); });
    }
    if (!dialog) {
      TFCollega own(c.window.DialogParent());
      return own.Run(c, request);
    }
    return dialog->Run(c, request);
  });
}

}  // namespace vellum
