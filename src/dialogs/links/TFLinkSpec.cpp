// The special-links dialog's tabs and OK.
#include "dialogs/links/TFLinkSpec.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>
#include <set>

#include "authoring/commands/CommandContext.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/NameText.h"
#include "dialogs/links/TDatiFinPanel.h"
#include "document/NewObject.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/PageTextView.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/undo/LinkRecordBackup.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

namespace {

// Lets the user create a special link or edit an existing one, with one tab for each kind of link.
// Prepare loads the controls from the request and, when editing, from the link's record and first
// stream; OkClick turns the active tab back into a record and stream. A new link is owned by new_
// until InsertSpecialLink hands it to the text selection or area that was the target, while an
// edited link is changed in place as one undo step. Pages and anchors picked in the link editor
// wait in picked_ until OK. Run ties this together and must be used in the order Prepare, exec,
// clearing c_.
constexpr uint8_t kAnchorSubType = 14;

// Whether the page view holds the anchor of that number.
bool PageHoldsAnchor(const TKDXpage* view, int32_t number) {
  // Negative numbers stand for no anchor, so they are refused before the search and cannot match a
  // record.
  if (!view || number < 0) return false;
  for (const ModelView* v : view->Anchors()) {
    const TKDXoggetto* o = v ? v->ViewModel() : nullptr;
    if (o && o->Kind() == shortObj && o->Record().U8(4) == kAnchorSubType && o->Record().I32(5) == number) return true;
  }
  return false;
}

// The order must be that of the Tab enum: the constructor indexes pages by Tab, and ActiveTab
// casts the tab widget's index straight to Tab.
const char* const kTabs[TFLinkSpec::TabCount] = {"Anchor", "Normal", "Independent window or Popup", "In frame or window",
                                                 "Close window", "Other", "Auto import", "Cart"};

// Makes an exclusive group whose button ids are 0, 1, 2 and so on in caption order. Prepare,
// OkClick and TabRecord work with these ids, so reordering captions changes what a choice means.
// The first button starts checked, so at least one caption is required.
QButtonGroup* Radios(QWidget* parent, QLayout* layout, std::initializer_list<const char*> captions) {
  auto* group = new QButtonGroup(parent);
  int i = 0;
  for (const char* c : captions) {
    auto* b = new QRadioButton(c, parent);
    group->addButton(b, i++);
    layout->addWidget(b);
  }
  group->button(0)->setChecked(true);
  return group;
}

// The safe form of a window name: the safe-name rule, at most 19 characters.
std::string SafeWindowName(const std::string& text) { return ToSafeName(text).substr(0, SpecialLinkRecord::WindowNameRoom); }

}  // namespace

TFLinkSpec::TFLinkSpec(QWidget* parent) : QDialog(parent) {
  setObjectName("FLinkSpec");
  setWindowTitle("Special links:");
  resize(820, 500);
  auto* top = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  std::vector<QWidget*> pages;
  for (const char* caption : kTabs) {
    auto* page = new QWidget(PageControl1);
    // Each page gets a QVBoxLayout here; the static_casts further down, which reach addLayout and
    // addStretch, depend on that.
    new QVBoxLayout(page);
    pages.push_back(page);
    PageControl1->addTab(page, QString(8, ' ') + caption);
  }
  top->addWidget(PageControl1, 1);

  // Anchor
  QLayout* l = pages[TSancora]->layout();
  LabelAnchorInfo = new QLabel("Anchor: here you can insert a link to an anchor in current page.", pages[TSancora]);
  LabelAnchorWarning = new QLabel(
      "Anchor: warning, to insert a link to an anchor, you need first to insert at least an anchor on the page.\n"
      "You can do this by using \"Insert >Anchor\".",
      pages[TSancora]);
  LabelAnchorWarning->setStyleSheet("color: rgb(160,0,0);");
  LabelAnchorInfo->setWordWrap(true);
  LabelAnchorWarning->setWordWrap(true);
  l->addWidget(LabelAnchorInfo);
  l->addWidget(LabelAnchorWarning);
  auto* anchorRow = new QHBoxLayout;
  anchorRow->addWidget(new QLabel("Anchor:", pages[TSancora]));
  Eancora = new TOvSpinEdit(pages[TSancora]);
  Eancora->setObjectName("Eancora");
  // The minimum is -1 and not 0 because -1 is the value for no anchor, which Prepare sets when it
  // has none to propose.
  Eancora->SetMinValue(-1);
  Eancora->SetMaxValue(1000000);
  Eancora->setFixedWidth(70);
  anchorRow->addWidget(Eancora);
  BDefAncora = new QPushButton("Visual edit...", pages[TSancora]);
  anchorRow->addWidget(BDefAncora);
  anchorRow->addStretch(1);
  static_cast<QVBoxLayout*>(l)->addLayout(anchorRow);
  static_cast<QVBoxLayout*>(l)->addStretch(1);

  // Normal
  auto* normalBox = new QGroupBox("Target page shows:", pages[TSnormal]);
  auto* normalLayout = new QVBoxLayout(normalBox);
  RGnormal = Radios(normalBox, normalLayout,
                    {"in current window (identical to normal link, but can also jump to an anchor)",
                     "in current window, replaces caller page", "opening a new browser window"});
  pages[TSnormal]->layout()->addWidget(normalBox);
  static_cast<QVBoxLayout*>(pages[TSnormal]->layout())->addStretch(1);

  // Independent window or pop-up
  auto* popupRow = new QHBoxLayout;
  RGpopup = Radios(pages[TSfinestra], popupRow, {"in an independent window", "in a popup"});
  static_cast<QVBoxLayout*>(pages[TSfinestra]->layout())->addLayout(popupRow);
  DatiFinPanel1 = new TDatiFinPanel(pages[TSfinestra]);
  pages[TSfinestra]->layout()->addWidget(DatiFinPanel1);
  static_cast<QVBoxLayout*>(pages[TSfinestra]->layout())->addStretch(1);

  // In frame or window
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel("Frame or window name:", pages[TScornice]));
  EditNome = new QLineEdit(pages[TScornice]);
  EditNome->setObjectName("EditNome");
  EditNome->setMaxLength(SpecialLinkRecord::WindowNameRoom);
  nameRow->addWidget(EditNome, 1);
  static_cast<QVBoxLayout*>(pages[TScornice]->layout())->addLayout(nameRow);
  pages[TScornice]->layout()->addWidget(new QLabel("Frames of the page being edited (click one):", pages[TScornice]));
  FrameNames = new QListWidget(pages[TScornice]);
  FrameNames->setObjectName("FrameNames");
  pages[TScornice]->layout()->addWidget(FrameNames);
  connect(FrameNames, &QListWidget::currentTextChanged, this, [this](const QString& name) {
    // Clearing the list also emits this signal, with an empty text; without the test, refilling
    // the list would wipe the name already in EditNome.
    if (!name.isEmpty()) EditNome->setText(name);
  });

  // Close window
  auto* closeRow = new QHBoxLayout;
  closeRow->addWidget(new QLabel("Window to close:", pages[TSchiudiFinestra]));
  Echiudif = new QComboBox(pages[TSchiudiFinestra]);
  Echiudif->setObjectName("Echiudif");
  // Editable, so a window can be named even if no link in the e-book describes it yet.
  Echiudif->setEditable(true);
  closeRow->addWidget(Echiudif, 1);
  CBchiudi = new QCheckBox("main", pages[TSchiudiFinestra]);
  closeRow->addWidget(CBchiudi);
  static_cast<QVBoxLayout*>(pages[TSchiudiFinestra]->layout())->addLayout(closeRow);
  static_cast<QVBoxLayout*>(pages[TSchiudiFinestra]->layout())->addStretch(1);

  // Other
  RGvarie = Radios(pages[TSvarie], pages[TSvarie]->layout(), {"show keyword search window", "show page <<", "show page >>"});
  static_cast<QVBoxLayout*>(pages[TSvarie]->layout())->addStretch(1);

  // Auto import
  pages[TSht]->layout()->addWidget(new QLabel("Path:", pages[TSht]));
  EditHt = new QLineEdit(pages[TSht]);
  EditHt->setObjectName("EditHt");
  pages[TSht]->layout()->addWidget(EditHt);
  static_cast<QVBoxLayout*>(pages[TSht]->layout())->addStretch(1);

  // Cart
  auto* cart = new QGridLayout;
  Eproductcode = new QLineEdit(pages[TSCarrello]);
  Eproductprice = new QLineEdit(pages[TSCarrello]);
  Ecurrency = new QLineEdit(pages[TSCarrello]);
  Edesc = new QLineEdit(pages[TSCarrello]);
  int row = 0;
  const std::pair<const char*, QLineEdit*> cartRows[] = {
      {"Product code:", Eproductcode}, {"Price:", Eproductprice}, {"Currency:", Ecurrency}, {"Description:", Edesc}};
  for (const auto& [caption, edit] : cartRows) {
    cart->addWidget(new QLabel(caption, pages[TSCarrello]), row, 0);
    cart->addWidget(edit, row++, 1);
  }
  static_cast<QVBoxLayout*>(pages[TSCarrello]->layout())->addLayout(cart);
  static_cast<QVBoxLayout*>(pages[TSCarrello]->layout())->addStretch(1);

  // Below the tabs
  PanelPagDest = new QWidget(this);
  auto* dest = new QHBoxLayout(PanelPagDest);
  dest->setContentsMargins(0, 0, 0, 0);
  auto* appare = new QGroupBox("Target window/frame shows as:", PanelPagDest);
  auto* appareLayout = new QHBoxLayout(appare);
  RGappare = Radios(appare, appareLayout, {"single", "frameset"});
  dest->addWidget(appare);
  BscegliPag = new QPushButton("Link target page...", PanelPagDest);
  LabelPag = new QLabel(PanelPagDest);
  dest->addWidget(BscegliPag);
  dest->addWidget(LabelPag, 1);
  top->addWidget(PanelPagDest);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BOk = new QPushButton("&Ok", this);
  BOk->setObjectName("BOk");
  BOk->setDefault(true);
  BAnnulla = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BAnnulla);
  top->addLayout(buttons);

  // Connected only after all controls exist: adding the first tab already emits currentChanged,
  // and PageControl1Change uses BOk, RGappare and PanelPagDest, which are created after the tabs.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  // The choice on the Normal tab decides whether the single/frameset box is usable, so a click
  // there has to refresh the state as a tab change does.
  connect(RGnormal, &QButtonGroup::idClicked, this, [this] { PageControl1Change(); });
  // OK is not wired to accept(): OkClick closes the dialog itself with done(), so it can also
  // return early and leave the dialog open for a correction.
  connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(BAnnulla, &QPushButton::clicked, this, [this] { Cancelled(); });
  connect(BscegliPag, &QPushButton::clicked, this, [this] { ChooseTargetPage(false); });
  connect(BDefAncora, &QPushButton::clicked, this, [this] { ChooseTargetPage(true); });
}

TFLinkSpec::~TFLinkSpec() = default;

bool TFLinkSpec::TabShown(Tab t) const { return PageControl1->isTabVisible(t); }
TFLinkSpec::Tab TFLinkSpec::ActiveTab() const { return static_cast<Tab>(PageControl1->currentIndex()); }
bool TFLinkSpec::OkEnabled() const { return BOk->isEnabled(); }

// Makes the tab visible first, since Prepare hides the auto import and cart tabs. setCurrentIndex
// emits nothing when the tab is already current, so in that case the change handler is called
// directly to bring OK and the lower panel up to date.
void TFLinkSpec::ActivateTab(Tab t) {
  PageControl1->setTabVisible(t, true);
  if (PageControl1->currentIndex() == t) PageControl1Change();
  else PageControl1->setCurrentIndex(t);
}

// Resets everything a former use could have left behind and fills the controls for this request.
// The target control, its selection and the page text are remembered now, because the selection
// may be gone by the time InsertSpecialLink needs it.
void TFLinkSpec::Prepare(CommandContext& c, const SpecialLinkRequest& request) {
  c_ = &c;
  request_ = request;
  new_.reset();
  written_ = SpecialLinkRecord{};
  picked_ = Picked{};
  // Only mode 2 edits a link. A null link_ means a new link throughout the class, including mode 2
  // with no link given.
  link_ = request.mode == 2 ? request.editedLink : nullptr;
  TKDXpage* view = c.services ? c.services->CurrentPageView() : nullptr;
  target_ = request.target ? request.target : (c.editor ? c.editor->ActiveControl() : nullptr);
  targetText_ = c.services ? c.services->CurrentPageText() : nullptr;
  auto* targetBox = dynamic_cast<TKDXbox*>(target_.data());
  targetSelected_ = targetBox && targetBox->SelExists;
  // Both ends are stored as paragraph and character numbers, so the range can be selected again
  // after other dialogs have been shown.
  if (targetSelected_) {
    const ParaChar from = targetBox->GetSelStart(), to = targetBox->GetSelEnd();
    selStart_[0] = from.paragraph;
    selStart_[1] = from.character;
    selEnd_[0] = to.paragraph;
    selEnd_[1] = to.character;
  }
  pageHasAnchors_ = view && view->HasAnchors();
  LabelAnchorInfo->setVisible(pageHasAnchors_);
  LabelAnchorWarning->setVisible(!pageHasAnchors_);
  PageControl1->setTabVisible(TSht, false);
  PageControl1->setTabVisible(TSCarrello, false);
  // Proposes a product code of "id" and a random number from 0 to 99999, as the upper bound is
  // exclusive; editing a cart link overwrites it below.
  Eproductcode->setText("id" + QString::number(QRandomGenerator::global()->bounded(100000)));
  Eproductprice->setText("0");
  Ecurrency->setText("$");
  Edesc->clear();
  // The frames of the page being edited: a click names one; the undivided page is "Pag" + its number.
  FrameNames->clear();
  if (c.editor) {
    if (!c.editor->HasFrames()) {
      if (c.editor->MainPageNumber() >= 0) FrameNames->addItem("Pag" + QString::number(c.editor->MainPageNumber()));
    } else {
      // Climbs from each page view through its parent widgets to the nearest enclosing frame and
      // lists that frame's name. The break stops at the innermost one, so a frame around nested
      // frames is not listed for each page inside it.
      for (FramePageView* v : c.editor->FrameList())
        for (QWidget* w = v; w; w = w->parentWidget())
          if (auto* frame = dynamic_cast<TKDXFrame*>(w)) {
            FrameNames->addItem(QString::fromStdString(frame->Record().Name()));
            break;
          }
    }
  }
  FillWindowNames();
  setWindowTitle("Special links:");
  DatiFinPanel1->SetDefaults();
  DatiFinPanel1->SetNome("");
  EditNome->clear();
  // Must come after FillWindowNames: a combo box that was empty selects its first added item,
  // which would otherwise appear as the window to close.
  Echiudif->setEditText("");
  CBchiudi->setChecked(false);
  LabelPag->clear();
  const bool editing = request.mode == 2 && link_;
  BscegliPag->setVisible(editing);
  LabelPag->setVisible(editing);
  BDefAncora->setVisible(editing);
  if (editing) {
    setWindowTitle("Special links: properties");
    const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link_->Record());
    TKDXtesto* pageText = c.services ? c.services->CurrentPageText() : nullptr;
    // What r.target means depends on the page text: with one it is a reference that only that text
    // can resolve, without one it is an object number of the document. OkClick's helpers store it
    // by the same rule. A negative target names no object and leaves the label empty.
    const TKDXoggetto* target = r.target >= 0 ? (pageText ? pageText->ObjectByReference(r.target) : c.document.ObjectByNumber(r.target)) : nullptr;
    LabelPag->setText(target ? "(" + QString::fromStdString(target->GetName()) + ")" : QString());
    RGappare->button(r.appearAs ? 1 : 0)->setChecked(true);
    EditNome->setText(QString::fromStdString(r.windowName));
    Echiudif->setEditText(QString::fromStdString(r.windowName));
    DatiFinPanel1->SetNome(r.windowName);
    // The first stream has a different content for each kind of link. For auto import it is a path
    // and for the cart four lines of text, so neither may be read as window data.
    if (r.subType != SpecialLinkRecord::AutoImport && r.subType != SpecialLinkRecord::CartItem)
      DatiFinPanel1->LoadFromStream(link_->FirstMemoryStream());
    Eancora->SetValue(r.anchor);
    switch (r.subType) {
      case SpecialLinkRecord::Jump:
        if (r.targetWindow == SpecialLinkRecord::NamedWindow) {
          ActivateTab(TScornice);
        } else if (r.targetWindow == SpecialLinkRecord::IndependentWindow || r.targetWindow == SpecialLinkRecord::Popup) {
          RGpopup->button(r.targetWindow == SpecialLinkRecord::Popup ? 1 : 0)->setChecked(true);
          ActivateTab(TSfinestra);
        } else if (r.targetWindow == SpecialLinkRecord::AnchorInPage) {
          ActivateTab(TSancora);
        } else {
          // Maps the stored window to the button ids of RGnormal: current window is 0, replacing
          // the current one is 1, and whatever is left is 2. TabRecord does the reverse through
          // its windows table.
          RGnormal->button(r.targetWindow == SpecialLinkRecord::CurrentWindow ? 0 : r.targetWindow == SpecialLinkRecord::ReplaceCurrent ? 1 : 2)
              ->setChecked(true);
          ActivateTab(TSnormal);
        }
        break;
      case SpecialLinkRecord::CloseWindow:
        // Links that close a window have no use for an anchor number, so the field carries the
        // "main" check box instead; TabRecord writes it the same way.
        CBchiudi->setChecked(r.anchor == SpecialLinkRecord::CloseMainWindow);
        ActivateTab(TSchiudiFinestra);
        break;
      case SpecialLinkRecord::KeywordWindow:
      case SpecialLinkRecord::PreviousPage:
      case SpecialLinkRecord::NextPage:
        // Relies on the keyword, previous page and next page subtypes being consecutive, in the
        // order of the radio buttons. The difference to the first is the button id, and TabRecord
        // adds it back.
        RGvarie->button(r.subType - SpecialLinkRecord::KeywordWindow)->setChecked(true);
        ActivateTab(TSvarie);
        break;
      case SpecialLinkRecord::AutoImport: {
        TMemoryStream* s = link_->FirstMemoryStream();
        EditHt->setText(s ? QString::fromStdString(StreamToString(s)) : QString());
        ActivateTab(TSht);
        break;
      }
      case SpecialLinkRecord::CartItem: {
        TMemoryStream* s = link_->FirstMemoryStream();
        // Reads back the lines OkClick joins with CR LF, accepting a plain LF too. Lines that are
        // absent give empty fields: "id12", "5" and "$" fill code, price and currency and leave
        // the description blank.
        const QStringList lines = QString::fromStdString(s ? StreamToString(s) : std::string()).split(QRegularExpression("\r?\n"));
        QLineEdit* edits[] = {Eproductcode, Eproductprice, Ecurrency, Edesc};
        for (int i = 0; i < 4; ++i) edits[i]->setText(i < lines.size() ? lines[i] : QString());
        ActivateTab(TSCarrello);
        break;
      }
      default:
        ActivateTab(TSnormal);
        break;
    }
  } else {
    // A new link to an anchor starts at the anchor inserted last when the page being edited holds it.
    Eancora->SetValue(PageHoldsAnchor(view, c.state.lastAnchorNumber) ? c.state.lastAnchorNumber : -1);
    // Mode 5 asks for a cart link, and ActivateTab makes that otherwise hidden tab visible. Other
    // new links start on the anchor tab, where OK is disabled if the page has no anchors.
    ActivateTab(request.mode == 5 ? TSCarrello : TSancora);
  }
  PageControl1Change();
}

// Offers the window names already used by special links of the document that are not deleted. The
// set drops duplicates and sorts: links naming help, about and help give the list about, help.
void TFLinkSpec::FillWindowNames() {
  std::set<std::string> names;
  for (int i = 0; c_ && i < c_->document.ObjectCount(speclink); ++i) {
    const TKDXoggetto* o = c_->document.GetObject(speclink, i);
    if (!o || o->IsDeleted()) continue;
    const SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
    if (r.DescribesWindow() && !r.windowName.empty()) names.insert(r.windowName);
  }
  Echiudif->clear();
  for (const std::string& n : names) Echiudif->addItem(QString::fromStdString(n));
}

void TFLinkSpec::PageControl1Change() {
  const Tab t = ActiveTab();
  // Both controls are enabled first, and the cases below only switch off what their tab forbids.
  // Without this, a state left by the former tab would stick.
  BOk->setEnabled(true);
  RGappare->button(0)->parentWidget()->setEnabled(true);
  switch (t) {
    case TSnormal:
      PanelPagDest->show();
      // The single/frameset choice is disabled for button 0, the plain jump in the current window,
      // and usable for the other two.
      RGappare->button(0)->parentWidget()->setEnabled(RGnormal->checkedId() != 0);
      break;
    case TSfinestra:
      PanelPagDest->show();
      break;
    case TScornice:
      PanelPagDest->show();
      EditNome->setFocus();
      break;
    case TSchiudiFinestra:
      PanelPagDest->hide();
      Echiudif->setFocus();
      break;
    case TSancora:
      PanelPagDest->hide();
      // A new anchor link needs an anchor on the page. A link being edited may be confirmed
      // without one, so it can still be changed after its page has lost its anchors.
      BOk->setEnabled(pageHasAnchors_ || (request_.mode == 2 && link_));
      break;
    default:
      PanelPagDest->hide();
      break;
  }
}

// Writes only the fields that the tab itself decides; name, appearance and, for most tabs, target
// and anchor stay as OkClick set them. choice is a radio button id, or 1 for a ticked "main" box.
void TFLinkSpec::TabRecord(Tab tab, int choice, SpecialLinkRecord& r) {
  switch (tab) {
    case TSancora:
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = SpecialLinkRecord::AnchorInPage;
      // An anchor link stays on its own page, so it has no target object; -1 also replaces the
      // target of a link that was of another kind before.
      r.target = -1;
      break;
    case TSnormal: {
      static const uint8_t windows[] = {SpecialLinkRecord::CurrentWindow, SpecialLinkRecord::ReplaceCurrent, SpecialLinkRecord::NewBrowserWindow};
      r.subType = SpecialLinkRecord::Jump;
      // checkedId gives -1 when no button is checked; that and other values outside 0 to 2 fall
      // back to the first entry instead of indexing past the table.
      r.targetWindow = windows[choice < 0 || choice > 2 ? 0 : choice];
      break;
    }
    case TSfinestra:
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = choice == 1 ? SpecialLinkRecord::Popup : SpecialLinkRecord::IndependentWindow;
      break;
    case TScornice:
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = SpecialLinkRecord::NamedWindow;
      break;
    case TSchiudiFinestra:
      r.subType = SpecialLinkRecord::CloseWindow;
      r.anchor = choice == 1 ? SpecialLinkRecord::CloseMainWindow : -1;
      break;
    case TSvarie:
      r.subType = static_cast<uint8_t>(SpecialLinkRecord::KeywordWindow + (choice < 0 || choice > 2 ? 0 : choice));
      break;
    case TSht:
      r.subType = SpecialLinkRecord::AutoImport;
      break;
    case TSCarrello:
      r.subType = SpecialLinkRecord::CartItem;
      break;
    default:
      break;
  }
}

// Checks the names, builds the record from the active tab, asks for what is still lacking and only
// then writes to the link. Keep that order: each return before the write leaves an edited link
// exactly as it was.
void TFLinkSpec::OkClick() {
  if (!c_ || !BOk->isEnabled()) return;
  const Tab t = ActiveTab();
  // 1. Names that are not identifiers may trouble the exported pages: asked once.
  bool bad = IsBadIdentifier(EditNome->text().toStdString());
  if (t == TSfinestra) bad = bad || IsBadIdentifier(DatiFinPanel1->Enome->text().toStdString());
  if (t == TSchiudiFinestra) bad = bad || IsBadIdentifier(Echiudif->currentText().toStdString());
  if (bad && c_->prompts.Message({PromptKind::Question, c_->applicationTitle,
                                  "You defined an identifier using spaces and special chars. This might cause problems. Are you sure?",
                                  PromptButtons::YesNo}) != PromptAnswer::Yes)
    return;
  // 2. A new link is made here; it becomes part of the page only when it is applied.
  TKDXoggetto* link = link_;
  if (!link) {
    new_.reset(NewDocumentObject(&c_->document, speclink));
    link = new_.get();
  }
  // Starts from the link's present record so that fields no control covers keep their values.
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
  if (!link_) r.anchor = -1;
  // Applies the target and anchor picked through ChooseTargetPage. This comes before the tabs are
  // read, so the anchor tab's own field and TabRecord can still override them.
  if (link_ && picked_.chosen) {
    r.target = picked_.target;
    r.anchor = picked_.anchor;
  }
  r.appearAs = RGappare->checkedId() == 1 ? 1 : 0;
  r.windowName = SafeWindowName(EditNome->text().toStdString());
  // Stays null on tabs that have no extra data; only the window, cart and auto import tabs fill a
  // stream.
  std::unique_ptr<TMemoryStream> first;
  int choice = 0;
  switch (t) {
    case TSancora:
      r.anchor = Eancora->Value();
      break;
    case TSnormal: choice = RGnormal->checkedId(); break;
    case TSfinestra:
      choice = RGpopup->checkedId();
      first = std::make_unique<TMemoryStream>();
      DatiFinPanel1->SaveToStream(*first);
      // The window's name comes from the panel here, replacing the one taken from EditNome above.
      r.windowName = SafeWindowName(DatiFinPanel1->Nome());
      break;
    case TSchiudiFinestra:
      choice = CBchiudi->isChecked() ? 1 : 0;
      // The window to close is named by an identifier the exported script can use.
      r.windowName = SafeWindowName(Echiudif->currentText().toStdString());
      break;
    case TSvarie: choice = RGvarie->checkedId(); break;
    case TSCarrello: {
      first = std::make_unique<TMemoryStream>();
      const std::string text = ToSafeName(Eproductcode->text().toStdString()) + "\r\n" + Eproductprice->text().toStdString() + "\r\n" +
                               Ecurrency->text().toStdString() + "\r\n" + Edesc->text().toStdString();
      first->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
      break;
    }
    case TSht: {
      first = std::make_unique<TMemoryStream>();
      const std::string text = EditHt->text().toStdString();
      first->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
      break;
    }
    default:
      return;
  }
  // Runs after the switch because it needs choice, and because its anchor and target values have
  // to win over those set earlier, such as the anchor field used as a flag for closing a window.
  TabRecord(t, choice, r);
  // 6. A link shown in a named frame or an independent window needs the window's name; Cancel ends here.
  if (r.subType == SpecialLinkRecord::Jump &&
      (r.targetWindow == SpecialLinkRecord::NamedWindow || r.targetWindow == SpecialLinkRecord::IndependentWindow)) {
    // Repeats until the converted name is usable. A rejected answer is cleared, so the loop asks
    // again instead of going on with it; popups are not asked for a name.
    while (r.windowName.empty() || IsBadIdentifier(r.windowName)) {
      std::string name;
      if (!c_->prompts.InputBox("Vellumark", "Insert a name for the window", name, false)) return Cancelled();
      r.windowName = SafeWindowName(name);
      if (IsBadIdentifier(r.windowName)) r.windowName.clear();
    }
  }
  // 5. A new jump takes its target from the link editor (an anchor of the page shown, else any target).
  TKDXoggetto* chosen = nullptr;
  if (r.subType == SpecialLinkRecord::Jump && !link_) {
    if (!c_->services) return Cancelled();
    LinkEditorRequest ask;
    ask.anchor = r.anchor;
    // Mode 3 limits the link editor to an anchor and is given the page being edited; the other
    // jumps use mode 1 to pick a target freely.
    ask.mode = r.targetWindow == SpecialLinkRecord::AnchorInPage ? 3 : 1;
    if (ask.mode == 3 && c_->editor) ask.editedObject = c_->document.GetObject(testoHtml, c_->editor->MainPageNumber());
    const LinkEditorResult answer = c_->services->OpenLinkEditor(*c_, ask);
    // A cancelled target cancels the link.
    if (!answer.ok) return Cancelled();
    chosen = answer.chosenObject;
    r.anchor = answer.anchor;
  }
  // A link edited in place changes as one undo step that gives its record and stream back; OK that
  // leaves it as it was records none and leaves the e-book unmodified.
  const LinkBytes before = LinkBytes::Of(*link);
  r.WriteTo(link->Record());
  link->SetFirstStream(std::move(first));
  written_ = r;
  if (!link_) {
    InsertSpecialLink(chosen);
    c_->state.modified = true;
  } else if (LinkRecordBackup::RecordChange(*link, before, "Link properties")) {
    c_->state.modified = true;
  }
  done(1);
}

// Completes the new link's target and attaches the link to the remembered control: a text box gets
// it on its selected text, an area as its link object. Expects OkClick to have written the record
// already.
void TFLinkSpec::InsertSpecialLink(TKDXoggetto* chosen) {
  TKDXoggetto* link = new_ ? new_.get() : link_;
  QWidget* control = target_ ? target_.data() : (c_->editor ? c_->editor->ActiveControl() : nullptr);
  if (!control || !link) return;
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
  // The link editor may return a page object even when only an anchor was asked for; dropping it
  // keeps the target at -1.
  if (r.targetWindow == SpecialLinkRecord::AnchorInPage) chosen = nullptr;
  TKDXtesto* pageText = c_->services ? c_->services->CurrentPageText() : nullptr;
  // A link the editor made new is held by the page text that refers to it; without one it joins the
  // e-book so that its number means something.
  if (chosen && !pageText && !chosen->Registered()) chosen->Register(-1);
  // OkClick wrote the record before the target could be expressed as a reference or number, so it
  // is written a second time here, and written_ is kept equal to it.
  if (chosen) {
    r.target = pageText ? ReferenceFrom(*chosen, pageText) : chosen->Number();
    r.WriteTo(link->Record());
    written_ = r;
  }
  if (auto* box = dynamic_cast<TKDXbox*>(control)) {
    // The selection the dialog was opened on, when the page shown is still the one it belongs to.
    if (!box->SelExists && targetSelected_ && c_->services && c_->services->CurrentPageText() == targetText_)
      box->SelectRange({selStart_[0], selStart_[1]}, {selEnd_[0], selEnd_[1]});
    if (!box->SelExists) return;
    box->TextAttributes().InsertLink(link);
  } else if (auto* area = dynamic_cast<TMyyZona*>(control)) {
    area->SetLinkObject(link);
  } else {
    return;
  }
  // Ownership passes only here, after InsertLink or SetLinkObject. Releasing earlier would leak
  // the link on the returns above; not releasing would destroy a link that the page uses.
  link_ = new_.release();  // the page holds it now
  if (c_->editor && !c_->editor->ReadOnly()) {
    if (c_->editor->ActiveControl() != control) c_->editor->SetActiveControl(control);
    c_->editor->FocusActiveControl();
  }
}

// Opens the link editor for a link being edited, on its anchor alone or on its whole target. The
// result goes to picked_ and not to the link, and a second call starts from the former pick.
void TFLinkSpec::ChooseTargetPage(bool anchorOnly) {
  if (!c_ || !c_->services || !link_) return;
  SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link_->Record());
  if (picked_.chosen) {
    r.target = picked_.target;
    r.anchor = picked_.anchor;
  }
  LinkEditorRequest ask;
  ask.anchor = r.anchor;
  TKDXtesto* pageText = c_->services->CurrentPageText();
  if (anchorOnly) {
    ask.mode = 3;
    if (c_->editor) ask.editedObject = c_->document.GetObject(testoHtml, c_->editor->MainPageNumber());
  } else {
    ask.mode = request_.mode == 2 ? 2 : 1;
    ask.editedObject = r.target >= 0 ? (pageText ? pageText->ObjectByReference(r.target) : c_->document.ObjectByNumber(r.target)) : nullptr;
  }
  const LinkEditorResult answer = c_->services->OpenLinkEditor(*c_, ask);
  if (!answer.ok) return;
  // The choice is the dialog's until OK writes it: Cancel leaves the link as it was.
  if (anchorOnly) {
    // With an anchor-only choice the link points into its own page, hence no target.
    picked_.target = -1;
  } else if (answer.chosenObject) {
    picked_.target = pageText ? ReferenceFrom(*answer.chosenObject, pageText) : answer.chosenObject->Number();
    LabelPag->setText("(" + QString::fromStdString(answer.chosenObject->GetName()) + ")");
  } else {
    // No object was returned, so the target in force stays and only the anchor changes.
    picked_.target = r.target;
  }
  picked_.anchor = answer.anchor;
  picked_.chosen = true;
  // Keeps the field in step with the pick, because OkClick reads the anchor from this field when
  // the anchor tab is active.
  Eancora->SetValue(answer.anchor);
}

// Destroys a link that was made but not inserted and ends with 2, which Run reports as false.
void TFLinkSpec::Cancelled() {
  new_.reset();
  done(2);
}

bool TFLinkSpec::Run(CommandContext& c, const SpecialLinkRequest& request) {
  Prepare(c, request);
  const bool ok = exec() == 1;
  // The context is borrowed for one use; with c_ null, OkClick and ChooseTargetPage return at once
  // instead of using an old context.
  c_ = nullptr;
  return ok;
}

void InstallSpecialLinkDialog(DialogServices& services) {
  services.SetSpecialLinkDialog([](CommandContext& c, const SpecialLinkRequest& request) {
    // A fresh dialog serves each request, so a link still held by new_ is freed with it when the
    // call returns.
    TFLinkSpec dialog(c.window.DialogParent());
    return dialog.Run(c, request);
  });
}

}  // namespace vellum
