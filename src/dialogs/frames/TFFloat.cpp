/*
 * Edits the settings of a frame that sits in one page and shows another, beside a read-only
 * preview of the shown page. SetDocument creates the preview, SetFloating fills the controls and
 * Floating reads them back; SetDocument goes first, because the starting page of a new frame
 * depends on the preview and on hostPage_. The chosen page lives in page_, and the browse button,
 * SetFloating and links followed in the preview change it through SetPage. SetPage and the
 * preview's page-change handler call each other, and the comparisons in both end the loop.
 */
#include "dialogs/frames/TFFloat.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "authoring/widgets/TOvSpinEdit.h"
#include "common/Messages.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "platform/ModalDialogs.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

TOvSpinEdit* Spin(QWidget* parent, int min, int max, int value) {
  auto* e = new TOvSpinEdit(parent);
  e->SetMinValue(min);
  e->SetMaxValue(max);
  e->SetValue(value);
  e->setMaximumWidth(80);
  return e;
}

}  // namespace

TFFloat::TFFloat(QWidget* parent) : QDialog(parent) {
  setObjectName("TFFloat");
  setWindowTitle("Insert independent frame");
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget;
  BscegliPag = new QPushButton("browse page...", page);
  LabelPag = new QLabel(page);
  EditX = Spin(page, 0, 10000, 70);
  EditY = Spin(page, 0, 10000, 70);
  CBpercent = new QCheckBox("Percent", page);
  EditMH = Spin(page, 0, 100, 2);
  EditMW = Spin(page, 0, 100, 2);
  BBorderCol = new QPushButton(page);
  Ename = new QLineEdit(page);
  Ename->setMaxLength(79);
  CBscroll = new QCheckBox("Scrolling", page);
  CBuseframeset = new QCheckBox("show frames", page);
  SpeedButton1 = new QPushButton("Back", page);
  // Nothing has been shown yet; afterwards the button follows whether back_ is empty.
  SpeedButton1->setEnabled(false);
  auto* g = new QGridLayout(page);
  g->addWidget(BscegliPag, 0, 0);
  g->addWidget(LabelPag, 0, 1, 1, 3);
  g->addWidget(new QLabel("Size (X,Y):", page), 1, 0);
  g->addWidget(EditX, 1, 1);
  g->addWidget(EditY, 1, 2);
  g->addWidget(CBpercent, 1, 3);
  g->addWidget(new QLabel("Margins:", page), 2, 0);
  g->addWidget(EditMH, 2, 1);
  g->addWidget(EditMW, 2, 2);
  g->addWidget(new QLabel("Margin color:", page), 3, 0);
  g->addWidget(BBorderCol, 3, 1);
  g->addWidget(new QLabel("Name:", page), 4, 0);
  g->addWidget(Ename, 4, 1, 1, 3);
  g->addWidget(CBscroll, 5, 0);
  g->addWidget(CBuseframeset, 5, 1, 1, 2);
  g->setRowStretch(6, 1);
  // The page to show, previewed beside the fields.
  previewBox_ = new QVBoxLayout;
  auto* previewHead = new QHBoxLayout;
  previewHead->addWidget(new QLabel("Page to show:", page));
  previewHead->addStretch(1);
  previewHead->addWidget(SpeedButton1);
  previewBox_->addLayout(previewHead);
  // This column spans the seven rows and takes the spare width. SetDocument adds the preview
  // itself to previewBox_ later.
  g->addLayout(previewBox_, 0, 4, 7, 1);
  g->setColumnStretch(4, 1);
  tabs->addTab(page, "Parameters:");
  BOk = new QPushButton("OK", this);
  BCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  auto* all = new QVBoxLayout(this);
  all->addWidget(tabs, 1);
  all->addLayout(buttons);
  MakeOkTheDefault(*this, *BOk);
  resize(760, 380);
  Warn = [](const char* text) { ShowWarning(text); };
  connect(BscegliPag, &QPushButton::clicked, this, [this] {
    // Without a ChoosePage callback the button does nothing, and a negative answer keeps the
    // current page.
    if (!ChoosePage) return;
    const int32_t chosen = ChoosePage(page_);
    if (chosen >= 0) SetPage(chosen);
  });
  connect(CBpercent, &QCheckBox::toggled, this, [this] { LowerToPercent(); });
  connect(CBuseframeset, &QCheckBox::toggled, this, [this](bool on) {
    if (!InsiemeCornici1) return;
    InsiemeCornici1->SetShowNested(on);
    const int32_t shown = InsiemeCornici1->MainPageNumber();
    // Going through -1 makes the preview load the same page number again under the new setting.
    // The page-change handler ignores negative numbers, so page_ keeps its value meanwhile.
    InsiemeCornici1->SetMainPageNumber(-1);
    InsiemeCornici1->SetMainPageNumber(shown);
  });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { GoBack(); });
  connect(CBscroll, &QCheckBox::clicked, this, [this] {
    if (CBpercent->isChecked()) LowerToPercent();
  });
  connect(BBorderCol, &QPushButton::clicked, this, [this] {
    uint32_t c = marginColour_;
    if (ChooseColour && ChooseColour(c)) {
      // Only the three colour bytes are kept, in the order ShowColour reads them.
      marginColour_ = c & 0xFFFFFF;
      ShowColour();
    }
  });
  connect(BOk, &QPushButton::clicked, this, [this] { OkClick(); });
  // Cancel ends with 2 and OK with 1, while QDialog's own reject gives 0, so a caller has to test
  // for 1 rather than for non-zero.
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
  ShowColour();
}

// The callbacks capture this dialog and use back_ and page_, but the preview is a child widget
// that the base class deletes after those members are gone. They are therefore cleared here,
// before the document is unlinked.
TFFloat::~TFFloat() {
  if (!InsiemeCornici1) return;
  InsiemeCornici1->OnPageChanged = nullptr;
  InsiemeCornici1->OnPlaceShown = nullptr;
  InsiemeCornici1->OnDoLink = nullptr;
  InsiemeCornici1->SetLinkedKDXset(nullptr);
}

// The preview is made once, by the first call that brings a document; later calls change only
// hostPage_. The link handler keeps the document pointer, so the document must outlive the
// preview's use of it.
void TFFloat::SetDocument(TKDXset* document, int32_t hostPage) {
  hostPage_ = hostPage;
  if (InsiemeCornici1 || !document) return;
  InsiemeCornici1 = new TInsiemeCornici(this);
  InsiemeCornici1->setObjectName("InsiemeCornici1");
  InsiemeCornici1->SetSaveOnExit(false);
  InsiemeCornici1->SetReadOnly(true);
  InsiemeCornici1->SetShowNested(CBuseframeset->isChecked());
  InsiemeCornici1->SetAutoJump(true);  // a link that names a page object shows it here
  InsiemeCornici1->PlaysMedia = false;
  InsiemeCornici1->SetLinkedKDXset(document);
  InsiemeCornici1->setMinimumSize(300, 240);
  previewBox_->addWidget(InsiemeCornici1, 1);
  // A link followed in the preview makes its page the one the frame shows; "Back" returns along the
  // pages shown.
  InsiemeCornici1->OnPageChanged = [this](QObject*) {
    back_.Shown(*InsiemeCornici1);
    const int32_t shown = InsiemeCornici1->MainPageNumber();
    // SetPage sets page_ before it moves the preview, so a change that came from there ends here.
    if (shown >= 0 && shown != page_) SetPage(shown);
    SpeedButton1->setEnabled(!back_.Empty());
  };
  // A link to an anchor of the page shown is a step for "Back" too.
  InsiemeCornici1->OnPlaceShown = [this](QObject*) {
    back_.Shown(*InsiemeCornici1);
    SpeedButton1->setEnabled(!back_.Empty());
  };
  // Links to pages of this e-book are followed in the preview; links anywhere else lead nowhere from here.
  InsiemeCornici1->OnDoLink = [this, document](QObject*, QObject*, TKDXoggetto* link) {
    if (!link || link->Kind() != internetLink) return;
    std::string file;
    bool same = false;
    int32_t page = -1;
    if (!document->ParseDocumentLink(link->GetName(), file, same, page)) return;
    // A link that names a file is followed only if the file is this e-book itself.
    if (!same && file != document->KDXFileName()) return;
    // A parsed page of -2 stands for the cover. Other negative numbers, missing pages and deleted
    // pages are passed over below.
    if (page == -2) page = document->CoverPageNumber();
    if (TKDXoggetto* p = page >= 0 ? document->GetObject(testoHtml, page) : nullptr; p && !p->IsDeleted())
      InsiemeCornici1->SetMainPageNumber(page);
  };
}

void TFFloat::GoBack() {
  if (!InsiemeCornici1) return;
  back_.Back(*InsiemeCornici1);
  SpeedButton1->setEnabled(!back_.Empty());
}

// For an existing frame, or while there is no preview, v.page is taken as it is, including -1 for
// no page.
void TFFloat::SetFloating(const FloatingValues& v, bool existing) {
  setWindowTitle(existing ? "Independent frame properties" : "Insert independent frame");
  EditX->SetValue(v.width);
  EditY->SetValue(v.height);
  CBpercent->setChecked(v.percent);
  // The check box signals only a change of state, so the bounds are set here for the case where it
  // already had this value.
  LowerToPercent();
  EditMH->SetValue(v.marginHeight);
  EditMW->SetValue(v.marginWidth);
  marginColour_ = v.marginColour;
  Ename->setText(ToUnicode(v.name));
  CBscroll->setChecked(v.scrolling);
  CBuseframeset->setChecked(v.showFrames);
  ShowColour();
  // A new frame shows a page from the start: page 1 when it goes on page 0, else page 0.
  SetPage(!existing && v.page < 0 && InsiemeCornici1 ? (hostPage_ == 0 ? 1 : 0) : v.page);
}

// The colour and the page come from members, because their controls only display them.
FloatingValues TFFloat::Floating() const {
  FloatingValues v;
  v.width = EditX->Value();
  v.height = EditY->Value();
  v.percent = CBpercent->isChecked();
  v.marginHeight = EditMH->Value();
  v.marginWidth = EditMW->Value();
  v.marginColour = marginColour_;
  v.name = FromUnicode(Ename->text());
  v.scrolling = CBscroll->isChecked();
  v.showFrames = CBuseframeset->isChecked();
  v.page = page_;
  return v;
}

// A negative page empties the label. When a link moves the preview to page 5 while page_ is 2, the
// handler calls this with 5; the preview is already there, so nothing more is loaded.
void TFFloat::SetPage(int32_t page) {
  page_ = page;
  const std::string name = page >= 0 && PageName ? PageName(page) : std::string();
  LabelPag->setText(page >= 0 ? "(" + ToUnicode(name) + ")" : QString());
  if (InsiemeCornici1 && InsiemeCornici1->MainPageNumber() != page) InsiemeCornici1->SetMainPageNumber(page);
}

// A refused page leaves the dialog open with its values untouched. Without a HoldsHost callback no
// page is refused.
void TFFloat::OkClick() {
  if (HoldsHost && HoldsHost(page_)) {
    if (Warn) Warn(kPageInSelf);
    return;
  }
  done(1);
}

void TFFloat::ShowColour() {
  QPixmap swatch(24, 14);
  // Red is in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
  swatch.fill(QColor(marginColour_ & 0xFF, (marginColour_ >> 8) & 0xFF, (marginColour_ >> 16) & 0xFF));
  BBorderCol->setIcon(QIcon(swatch));
}

void TFFloat::LowerToPercent() {
  // The sizes' bound follows Percent, so a size typed past 100 % reads as 100 wherever it is read.
  for (TOvSpinEdit* e : {EditX, EditY}) {
    e->SetMaxValue(CBpercent->isChecked() ? 100 : 10000);
    e->ShowInBounds();
  }
}

}  // namespace vellum
