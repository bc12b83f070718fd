/*
 * Shows and edits the properties of one page: its head text, title, background, header and footer,
 * timed change to another page, and frame. FormShow loads the boxes from the page's record, the
 * handlers change just the dialog's own state (part_, next_, image_), and BOkClick checks that
 * state and writes it back in one go. The loading_ and previewing_ flags keep changes made by code
 * from being taken for the user's. EditPageProperties at the end connects the dialog with the
 * choosers, runs it, and handles undo, the modified marks and the redisplay.
 */
#include "dialogs/pages/TFpropTesto.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TFwrapper.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "document/undo/UndoGroup.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KdxMessages.h"
#include "platform/ModalDialogs.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "textbox/TKDXbox.h"  // the page view's header uses the box whole
#include "textbox/TKDXpage.h"
#include "textbox/undo/PagePropertiesBackup.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/frames/TKDXFrame.h"
#include "views/objects/TKDXpictureDisplay.h"

namespace vellum {

namespace {
// Places in the page's record: the title with its greatest length, the password as one byte, the
// revision as a 32-bit number.
constexpr int kTitleAt = 5, kTitleMax = 71;
constexpr int kPasswordAt = 194;
constexpr int kRevisionAt = 196;
}  // namespace

// Builds all tabs and connects them, but reads no page: EditedPage, StartTab and the callbacks are
// set afterwards, and FormShow then fills the boxes.
TFpropTesto::TFpropTesto(TKDXset& document, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(document), prompts_(prompts) {
  setObjectName("TFpropTesto");
  setWindowTitle("Page properties");
  auto* v = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  v->addWidget(PageControl1);

  // "Script/Meta"
  auto* script = new QWidget;
  auto* sl = new QVBoxLayout(script);
  auto* hint = new QLabel("You can insert a script, or HTML text that will be inserted between <HEAD> and </HEAD> tag, "
                          "without any check.", script);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  sl->addWidget(hint);
  WrapperPanel1 = new TWrapperPanel(script);
  WrapperPanel1->SetKind(TWrapperKind::wkNormal);
  WrapperPanel1->SetMask("*.hd_txt;");
  WrapperPanel1->SetMainKDXset(&doc_);
  sl->addWidget(WrapperPanel1, 1);

  // "Text properties"
  auto* text = new QWidget;
  auto* tf = new QFormLayout(text);
  EditTit = new QLineEdit(text);
  // The same limit as the record's title field; BOkClick cuts once more after converting the text.
  EditTit->setMaxLength(kTitleMax);
  tf->addRow("Page title:", EditTit);
  SColSfondo2 = new TFColorComboBox(text);
  tf->addRow("Background color", SColSfondo2);
  auto* pictureRow = new QHBoxLayout;
  CBsfondo = new QCheckBox("Use image as background", text);
  BVisImmagine = new QPushButton("Background image", text);
  pictureRow->addWidget(CBsfondo);
  pictureRow->addWidget(BVisImmagine);
  tf->addRow(pictureRow);
  DisplaySf = new QLabel(text);
  DisplaySf->setTextFormat(Qt::PlainText);
  // The picture itself, laid as the page lays it: tiled.
  ImageSf = new TAImageDisplay(text);
  ImageSf->setObjectName("ImageSf");
  ImageSf->SetShowAsSfondo(true);
  ImageSf->setFixedSize(160, 90);
  auto* imageRow = new QVBoxLayout;
  imageRow->addWidget(ImageSf);
  imageRow->addWidget(DisplaySf);
  tf->addRow("Image:", imageRow);
  CBfixed = new QCheckBox("fixed background", text);
  FromHypSf = new QPushButton("Global", text);
  auto* fixedRow = new QHBoxLayout;
  fixedRow->addWidget(CBfixed);
  fixedRow->addStretch();
  fixedRow->addWidget(FromHypSf);
  tf->addRow(fixedRow);
  EhypVer = new QLabel(text);
  tf->addRow("Revision:", EhypVer);
  PassLabel = new QLabel(text);
  Bpass = new QPushButton("Password for current page", text);
  auto* passRow = new QHBoxLayout;
  passRow->addWidget(PassLabel, 1);
  passRow->addWidget(Bpass);
  tf->addRow("Password:", passRow);

  // "Header and footer"
  auto* head = new QWidget;
  auto* hl = new QVBoxLayout(head);
  auto* previews = new QSplitter(Qt::Vertical, head);
  previews->setChildrenCollapsible(false);
  hl->addWidget(previews);
  const char* partTitles[2] = {"Header:", "Footer:"};
  // Header and footer are built alike. Part 0 is the header and 1 the footer, and the same index
  // is used in part_, ShowPart, ChoosePart and the previews.
  for (int part = 0; part < 2; ++part) {
    auto* box = new QGroupBox(partTitles[part], head);
    auto* bl = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    QRadioButton** buttons = part == 0 ? RGhead : RGfoot;
    const char* texts[3] = {"none", "global", "defined here"};
    for (int i = 0; i < 3; ++i) {
      buttons[i] = new QRadioButton(texts[i], box);
      // The id is the button's place in the array, so PartNone, PartGlobal and PartHere serve both
      // as ids and as indexes into RGhead and RGfoot.
      group->addButton(buttons[i], i);
      bl->addWidget(buttons[i], 0, i);
    }
    QPushButton* browse = new QPushButton("browse page...", box);
    QLabel* shown = new QLabel(box);
    shown->setTextFormat(Qt::PlainText);
    bl->addWidget(browse, 1, 0);
    bl->addWidget(shown, 1, 1, 1, 2);
    (part == 0 ? Bhead : Bfoot) = browse;
    (part == 0 ? HeadLabel : FootLabel) = shown;
    connect(group, &QButtonGroup::idClicked, this, [this, part](int id) {
      if (loading_) return;
      // "defined here" needs a page: with none chosen yet the chooser opens at once, while a page
      // chosen earlier is simply shown again.
      if (id == PartHere && !part_[part]) ChoosePart(part);
      ShowPart(part);
    });
    connect(browse, &QPushButton::clicked, this, [this, part] { ChoosePart(part); });
    auto* back = new QPushButton("Back", box);
    TInsiemeCornici* preview = MakePreview(box, part);
    (part == 0 ? ICheader : ICfooter) = preview;
    bl->addWidget(back, 2, 0, Qt::AlignTop);
    bl->addWidget(preview, 2, 1, 1, 2);
    bl->setRowStretch(2, 1);
    connect(back, &QPushButton::clicked, this, [preview] { preview->ShowLastVisitedPage(); });
    previews->addWidget(box);
  }
  previews->setSizes({1, 1});  // the header takes half of the height

  // "More functions"
  auto* more = new QWidget;
  auto* ml = new QGridLayout(more);
  CBchangepage = new QCheckBox("Change page within", more);
  Ecambia = new QSpinBox(more);
  // The upper end is the largest 16-bit signed number, so the cast to int16_t in BOkClick loses
  // nothing.
  Ecambia->setRange(0, 32767);
  ml->addWidget(CBchangepage, 0, 0);
  ml->addWidget(Ecambia, 0, 1);
  ml->addWidget(new QLabel("seconds", more), 0, 2);
  BscegliPagC = new QPushButton("browse page...", more);
  Label8 = new QLabel(more);
  Label8->setTextFormat(Qt::PlainText);
  ml->addWidget(BscegliPagC, 1, 0);
  ml->addWidget(Label8, 1, 1, 1, 2);
  auto* BindietroC = new QPushButton("Back", more);
  // The third preview: 2 stands for the next page in FollowedInPreview, beside 0 and 1 for header
  // and footer.
  icCambia = MakePreview(more, 2);
  ml->addWidget(BindietroC, 2, 0, Qt::AlignTop);
  ml->addWidget(icCambia, 2, 1, 1, 2);
  ml->setRowStretch(2, 1);
  connect(BindietroC, &QPushButton::clicked, this, [this] { icCambia->ShowLastVisitedPage(); });

  // The order of these calls has to agree with the Tab constants, which are used directly as tab
  // indexes.
  PageControl1->addTab(script, "Script/Meta");
  PageControl1->addTab(BuildFrameTab(), "Frame properties");
  PageControl1->addTab(head, "Header and footer");
  PageControl1->addTab(text, "Text properties");
  PageControl1->addTab(more, "More functions");
  PageControl1->setTabVisible(TabFrame, false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BOk = new QPushButton("&Ok", this);
  BOk->setDefault(true);
  BAnnulla = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BAnnulla);
  v->addLayout(buttons);
  resize(660, 560);

  connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
  // 2 is Cancel and 1 is OK; EditPageProperties takes any result but 1 as a cancel.
  connect(BAnnulla, &QPushButton::clicked, this, [this] { done(2); });
  connect(BVisImmagine, &QPushButton::clicked, this, [this] { ChooseBackground(); });
  connect(CBsfondo, &QCheckBox::toggled, this, [this] { ShowBackground(); });
  connect(FromHypSf, &QPushButton::clicked, this, [this] { GlobalBackground(); });
  connect(Bpass, &QPushButton::clicked, this, [this] {
    // The passwords are edited elsewhere, through a callback; afterwards the label is read anew
    // from the record.
    if (!EditPasswords) return;
    EditPasswords();
    ShowPassword();
  });
  connect(BscegliPagC, &QPushButton::clicked, this, [this] { ChooseNextPage(); });
  connect(CBchangepage, &QCheckBox::toggled, this, [this](bool on) {
    if (loading_) return;
    // Unticking drops the chosen page, so ticking the box again starts without one.
    if (!on) next_ = nullptr;
    ShowNext();
  });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
    // Remembers that the tab was seen: BOkClick stores the timed change just in that case, so the
    // record keeps its own when the user did not go there.
    if (tab == TabMore) moreShown_ = true;
    if (tab == TabFrame) frameShown_ = true;
  });
}

TFpropTesto::~TFpropTesto() = default;

std::string TFpropTesto::PageText(const TKDXoggetto* page) const {
  if (!page) return {};
  const std::string d = page->GetDescription();
  // The part before the first "|": "Intro|more" gives "Intro". Without a "|", find gives npos and
  // the whole description is taken.
  return d.substr(0, d.find('|'));
}

int TFpropTesto::PartChoice(int part) const {
  QRadioButton* const* buttons = part == 0 ? RGhead : RGfoot;
  for (int i = 0; i < 3; ++i)
    if (buttons[i]->isChecked()) return i;
  // With no button checked the choice counts as the document's own part.
  return PartGlobal;
}

// Loads the boxes from the page's record with loading_ raised, so that the handlers testing it
// ignore the changes. False means there is no page to edit, and the dialog should not be run.
bool TFpropTesto::FormShow() {
  loading_ = true;
  moreShown_ = false;
  headerFooterChanged_ = frameChanged_ = false;
  part_[0] = part_[1] = next_ = nullptr;
  frameShown_ = false;
  ShowFrame();
  // A frame tab that cannot be edited is replaced by the text tab, and a start tab beyond the last
  // one is limited to "More functions".
  PageControl1->setCurrentIndex(StartTab == TabFrame && !FrameEditable() ? TabText : std::min<int>(StartTab, TabMore));
  // Set by hand because currentChanged is not emitted when the wanted tab is already current.
  moreShown_ = PageControl1->currentIndex() == TabMore;
  frameShown_ = PageControl1->currentIndex() == TabFrame;
  if (!EditedPage) {
    prompts_.Message({PromptKind::Error, "Error!", "OggettoTesto NIL", PromptButtons::Ok});
    loading_ = false;
    // The other buttons stay usable, but without a page there is nothing OK could store.
    BOk->setEnabled(false);
    return false;
  }
  const TKDXrecord& r = EditedPage->Record();
  ShowPassword();
  WrapperPanel1->LoadFromStream(EditedPage->SecondStream());
  EhypVer->setText(QString::number(r.I32(kRevisionAt)));
  EditTit->setText(ToUnicode(r.Str(kTitleAt, kTitleMax)));
  const PageColours colours = PageColours::ReadFrom(r);
  SColSfondo2->SetColorValue(static_cast<uint32_t>(colours.background));
  CBsfondo->setChecked(colours.backgroundPicture >= 0);
  CBfixed->setChecked(colours.FixedBackground());
  // A negative picture number means no background picture.
  image_ = colours.backgroundPicture >= 0 ? doc_.GetObject(immagine, colours.backgroundPicture) : nullptr;

  const HeaderFooter hf = HeaderFooter::ReadFrom(r);
  for (int part = 0; part < 2; ++part) {
    const int32_t v = hf.Part(part);
    QRadioButton* const* buttons = part == 0 ? RGhead : RGfoot;
    if (v == HeaderFooter::None) {
      buttons[PartNone]->setChecked(true);
    } else if (v == HeaderFooter::DocumentPart) {
      buttons[PartGlobal]->setChecked(true);
    } else {
      part_[part] = doc_.ObjectByNumber(v);
      // A number that leads to no object, or to something other than a page, is dropped, and the
      // choice then shows as "global".
      if (part_[part] && part_[part]->Kind() != testoHtml) part_[part] = nullptr;
      buttons[part_[part] ? PartHere : PartGlobal]->setChecked(true);
    }
    ShowPart(part);
  }
  const TimedChange timed = TimedChange::ReadFrom(r);
  // The target may be missing from the document even though a change is set; the box then stays
  // unticked while the seconds are still shown.
  next_ = timed.Set() ? doc_.ObjectByNumber(timed.target) : nullptr;
  CBchangepage->setChecked(next_ != nullptr);
  Ecambia->setValue(timed.Set() ? timed.seconds : 0);
  // The toggled handler returned early under loading_, so the label, button and preview are
  // brought up to date here.
  ShowNext();
  // Ticking the background box above ran ShowBackground before image_ was set; this call shows the
  // right picture.
  ShowBackground();
  loading_ = false;
  return true;
}

// The password is never shown: its number only.
void TFpropTesto::ShowPassword() {
  if (!EditedPage) return;
  // The cast to const picks the const Record(), as the record is just read here.
  const uint8_t pass = static_cast<const TKDXoggetto*>(EditedPage)->Record().U8(kPasswordAt);
  // 5 stays 5, 130 becomes 130 - 128 = 2, and 128 becomes 0, shown as none. 255 stands apart: it
  // gives 127 when the text is decrypted and 0 otherwise.
  int number = pass > 127 && pass != 255 ? pass - 128 : pass;
  if (pass == 255) number = EditedPage->TextDecrypted() ? 127 : 0;
  PassLabel->setText(number == 0 ? "Pass: [none]" : QString("Pass: #%1").arg(number));
}

// Brings label and preview in line with the checked choice: nothing for "none", the document's
// page for "global", the chosen page for "defined here". A global number below 0 means the
// document has no such page.
void TFpropTesto::ShowPart(int part) {
  QLabel* label = part == 0 ? HeadLabel : FootLabel;
  const int choice = PartChoice(part);
  const TKDXoggetto* shown = nullptr;
  if (choice == PartGlobal) {
    const int32_t global = part == 0 ? doc_.Header().HeaderPage() : doc_.Header().FooterPage();
    shown = global >= 0 ? doc_.GetObject(testoHtml, global) : nullptr;
  } else if (choice == PartHere) {
    shown = part_[part];
  }
  label->setText(shown ? ToUnicode(PageText(shown)) : QString());
  PreviewPage(part == 0 ? ICheader : ICfooter, shown);
}

void TFpropTesto::ShowNext() {
  BscegliPagC->setEnabled(CBchangepage->isChecked());
  Label8->setText(next_ ? ToUnicode(PageText(next_)) : QString());
  // The label names whatever object is the target, while the preview takes pages alone.
  PreviewPage(icCambia, next_ && next_->Kind() == testoHtml ? next_ : nullptr);
}

// A read-only view of a page in which links can still be followed. A page reached that way is
// taken as the user's choice for this preview.
TInsiemeCornici* TFpropTesto::MakePreview(QWidget* parent, int which) {
  auto* preview = new TInsiemeCornici(parent);
  preview->SetLinkedKDXset(&doc_);
  preview->SetReadOnly(true);
  preview->SetAutoJump(true);
  preview->setMinimumSize(260, 90);
  preview->OnPageChanged = [this, which](QObject*) {
    // PreviewPage and FormShow change the page too; the flags tell those changes from a link the
    // user followed.
    if (!previewing_ && !loading_) FollowedInPreview(which);
  };
  return preview;
}

// Shows the page, or -1 for none or a deleted one. A preview already at that page is left alone,
// so it is not loaded again.
void TFpropTesto::PreviewPage(TInsiemeCornici* preview, const TKDXoggetto* page) {
  previewing_ = true;
  const int32_t number = page && !page->IsDeleted() ? static_cast<int32_t>(page->Index()) : -1;
  if (preview->MainPageNumber() != number) preview->SetMainPageNumber(number);
  previewing_ = false;
}

// A link followed in a preview to a page: that page becomes the header, footer (0, 1) or next page (2).
void TFpropTesto::FollowedInPreview(int which) {
  TInsiemeCornici* preview = which == 0 ? ICheader : which == 1 ? ICfooter : icCambia;
  const int32_t number = preview->MainPageNumber();
  TKDXoggetto* page = number >= 0 ? doc_.GetObject(testoHtml, number) : nullptr;
  if (!page || page->IsDeleted()) return;
  if (which == 2) {
    next_ = page;
    // Holds the toggled handler back, because ShowNext would set the preview again while it is
    // reporting its change. The button and label are therefore updated by hand.
    loading_ = true;
    CBchangepage->setChecked(true);
    loading_ = false;
    BscegliPagC->setEnabled(true);
    Label8->setText(ToUnicode(PageText(next_)));
    return;
  }
  part_[which] = page;
  (which == 0 ? RGhead : RGfoot)[PartHere]->setChecked(true);
  (which == 0 ? HeadLabel : FootLabel)->setText(ToUnicode(PageText(page)));
}

void TFpropTesto::ShowBackground() {
  // Both are needed: a ticked box without a picture shows nothing, and BOkClick then stores no
  // picture.
  const bool shown = CBsfondo->isChecked() && image_;
  DisplaySf->setText(shown ? ToUnicode(image_->GetName()) : QString());
  ImageSf->ShowPicture(shown ? image_->GetPicture() : nullptr);
  // A fixed background makes sense with a picture alone; BOkClick tests this enabled state as well
  // as the tick.
  CBfixed->setEnabled(shown);
}

void TFpropTesto::ChoosePart(int part) {
  TKDXoggetto* chosen = nullptr;
  if (!ChoosePage || !ChoosePage(part_[part], chosen) || !chosen) {
    // After a cancel the checked button stays where it is, possibly at "defined here" without a
    // page; BOkClick refuses that state.
    ShowPart(part);
    return;
  }
  part_[part] = chosen;
  (part == 0 ? RGhead : RGfoot)[PartHere]->setChecked(true);
  ShowPart(part);
}

void TFpropTesto::ChooseNextPage() {
  TKDXoggetto* chosen = nullptr;
  if (!ChoosePage || !ChoosePage(next_, chosen) || !chosen) return;
  next_ = chosen;
  CBchangepage->setChecked(true);
  // Needed when the box was ticked already: setChecked then emits nothing, and the new page would
  // not be shown.
  ShowNext();
}

void TFpropTesto::ChooseBackground() {
  TKDXoggetto* chosen = nullptr;
  if (!ChooseImage || !ChooseImage(image_, chosen) || !chosen) return;
  // A picture not registered in the document is owned by the dialog until OK, and goes with the
  // dialog on Cancel. Choosing another one frees the earlier loose picture. The test keeps the
  // same picture, chosen twice, from being freed while in use.
  if (chosen != unregisteredImage_.get()) unregisteredImage_.reset(chosen->Registered() ? nullptr : chosen);
  image_ = chosen;
  CBsfondo->setChecked(true);
  ShowBackground();
}

// Copies the document's background colour and picture into the boxes; the page's record changes
// with OK, not here.
void TFpropTesto::GlobalBackground() {
  SColSfondo2->SetColorValue(static_cast<uint32_t>(doc_.Header().BackgroundColour()));
  const int32_t global = doc_.Header().BackgroundImage();
  image_ = global >= 0 ? doc_.GetObject(immagine, global) : nullptr;
  CBsfondo->setChecked(image_ != nullptr);
  ShowBackground();
}

// All checks come before the first write, so a refused OK leaves the record untouched and the
// dialog open.
void TFpropTesto::BOkClick() {
  if (!EditedPage) return;
  // The page's view may have gone, or show another page, while the dialog was open; its copy must
  // not be written then, and the dialog ends as cancelled.
  if (PageStillThere && !PageStillThere()) {
    prompts_.Message({PromptKind::Error, "Error!", "The page is no longer shown: its properties were not stored.",
                      PromptButtons::Ok});
    done(2);
    return;
  }
  for (int part = 0; part < 2; ++part) {
    if (PartChoice(part) == PartHere && !part_[part]) {
      prompts_.Message({PromptKind::Warning, "Warning!",
                        part == 0 ? "Choose the header page, or another header." : "Choose the footer page, or another footer.",
                        PromptButtons::Ok});
      // Leads the user to the tab where the choice is missing.
      PageControl1->setCurrentIndex(TabHeader);
      return;
    }
  }
  TKDXrecord& r = EditedPage->Record();
  // Cut after the conversion, because the limit counts the bytes stored and not the characters
  // typed.
  r.SetStr(kTitleAt, kTitleMax, FromUnicode(EditTit->text()).substr(0, kTitleMax));
  // Read first and then changed field by field, so that the colours without a box here keep their
  // values.
  PageColours colours = PageColours::ReadFrom(r);
  colours.background = static_cast<int32_t>(SColSfondo2->ColorValue());
  // A loose background keeps the byte as stored (a reset page holds 0xFF): OK alone changes nothing.
  const bool fixed = CBfixed->isChecked() && CBfixed->isEnabled();
  if (fixed != colours.FixedBackground()) colours.fixedBackground = fixed ? 1 : 0;
  if (CBsfondo->isChecked() && image_) {
    if (!image_->Registered()) {
      // Registering waits for OK, and has to come before Index() is read below. From here on the
      // document holds the picture, so the dialog gives up its ownership without deleting it.
      image_->Register(-1);
      if (unregisteredImage_.get() == image_) unregisteredImage_.release();
    }
    colours.backgroundPicture = static_cast<int32_t>(image_->Index());
  } else {
    colours.backgroundPicture = -1;
  }
  colours.WriteTo(r);
  if (WrapperPanel1->Modified()) {
    std::unique_ptr<TMemoryStream> head;
    // SaveToStream makes the stream and the page takes it over; an unmodified head text is not
    // written at all.
    WrapperPanel1->SaveToStream(head);
    EditedPage->SetSecondStream(std::move(head));
  }
  if (moreShown_) {
    TimedChange timed;
    timed.seconds = static_cast<int16_t>(Ecambia->value());
    // Unticked, or ticked without a page, stores "none" as the target; the seconds are written
    // either way.
    timed.target = CBchangepage->isChecked() && next_ ? next_->Number() : TimedChange::None;
    timed.WriteTo(r);
  }
  // Has to be read before WriteTo overwrites it; the comparison tells the caller whether the page
  // must be shown anew.
  const HeaderFooter before = HeaderFooter::ReadFrom(r);
  HeaderFooter after;
  // "none" is 0 and gives 0 - 2 = -2, "global" is 1 and gives -1; "defined here" stores the page's
  // own number. part_ cannot be null in that case, as the check above has made sure.
  after.header = PartChoice(0) == PartHere ? part_[0]->Number() : PartChoice(0) - 2;
  after.footer = PartChoice(1) == PartHere ? part_[1]->Number() : PartChoice(1) - 2;
  after.WriteTo(r);
  headerFooterChanged_ = !(before == after);
  StoreFrame();
  done(1);
}

// ---------------------------------------------------------------------------------------------- services

namespace {

// Runs the dialog for the page in the request's view. It returns true on OK, even when nothing was
// changed, and false on Cancel or when there is no page.
bool EditPageProperties(CommandContext& c, const PagePropertiesRequest& request) {
  TKDXpage* view = request.view;
  TKDXtesto* page = view ? view->EditCopy() : nullptr;
  // Becomes null by itself if the view is destroyed while the dialog is open, for instance when
  // its frame gets another page.
  QPointer<TKDXpage> guard(view);
  TFpropTesto d(c.document, c.prompts, c.window.DialogParent());
  d.EditedPage = page;
  d.StartTab = request.startTab;
  d.EditedFrame = view ? OwnerFrame(view) : nullptr;
  // The view must still exist and still hold the same page copy; a view that has moved on to
  // another page counts as gone.
  d.PageStillThere = [guard, page] { return guard && guard->EditCopy() == page; };
  d.ChooseImage = [&c](TKDXoggetto* current, TKDXoggetto*& chosen) {
    if (!c.services) return false;
    ImageChoiceRequest q;
    q.initialImage = current ? current->Number() : -1;
    const ImageChoiceResult res = c.services->ChooseImages(c, q);
    chosen = res.ok ? res.chosenImage : nullptr;
    return chosen != nullptr;
  };
  d.ChoosePage = [&c](TKDXoggetto* current, TKDXoggetto*& chosen) {
    if (!c.services) return false;
    LinkEditorRequest q;
    q.mode = 5;
    q.editedObject = current;
    const LinkEditorResult res = c.services->OpenLinkEditor(c, q);
    // An object that is not a page is treated like a cancelled choice, so the dialog gets pages
    // alone from here.
    chosen = res.ok && res.chosenObject && res.chosenObject->Kind() == testoHtml ? res.chosenObject : nullptr;
    return chosen != nullptr;
  };
  d.EditPasswords = [&c] {
    if (c.services) c.services->EditHypertextOptions(c, true);
  };
  // What OK changes of the page and a picture's transparency its chooser took are one undo step;
  // Cancel takes that picture back too.
  UndoGroup step(c.document, "Page properties");
  // Taken before the dialog runs, because a picture chooser opened from it may already change the
  // document.
  const bool documentWasModified = c.document.Modified;
  if (!d.FormShow()) return false;
  PageProperties before;
  // The state for undo and for the comparison after OK, taken before the user can change the page.
  if (view) before = PageProperties::Of(*view);
  if (ExecModal(d) != 1) {
    // The picture as it was: the e-book is as unmodified as before.
    if (step.TakeBack() && !documentWasModified) c.document.Modified = false;
    return false;
  }
  // A frame given another page has another page view by now.
  // Only what OK changed marks the page and the e-book modified.
  bool changed = d.FrameChanged() || !(guard && guard->EditCopy() == page);
  // Comparing the properties, rather than trusting that OK was pressed, keeps an unchanged page
  // unmarked. A view that has gone or changed its page is not touched.
  if (guard && guard->EditCopy() == page && !(PageProperties::Of(*guard) == before)) {
    changed = true;
    // The view's background is made again from the properties just stored.
    guard->CreateBackground(page);
    guard->Modified = true;
    // The e-book names the page by its new title at once, so every list of pages (the contents tree,
    // the go-to-page items, the page dialogs) shows it before the page is stored.
    if (TKDXoggetto* source = guard->SourcePage(); source && source->GetName() != page->GetName()) {
      source->SetName(page->GetName());
      c.document.Modified = true;
    }
    // What OK changed of the page is one undo step; OK with nothing changed records none.
    RecordUndoStep<PagePropertiesBackup>(guard.data(), 0, "Page properties", std::move(before));
  }
  // Also reached when just the frame changed, or when the view was replaced, since both set
  // changed above.
  if (c.editor && changed) {
    c.editor->Modified = true;
    // The page is shown again with its new header and footer.
    if (d.HeaderFooterChanged()) PostKdxMessage(c.editor, MSG_KDX_SHOWPAGE, c.editor->MainPageNumber());
  }
  return true;
}

}  // namespace

void InstallPageDialogs(DialogServices& services) { services.SetPagePropertiesDialog(&EditPageProperties); }

}  // namespace vellum
