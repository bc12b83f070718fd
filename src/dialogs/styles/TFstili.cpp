// The paragraph style dialog and its two companions: the two-way style question and the font dialog.
#include "dialogs/styles/TFstili.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "authoring/DialogCache.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "common/TextTables.h"
#include "common/UnitOfMeasure.h"
#include "dialogs/styles/TFimpStili.h"
#include "dialogs/styles/TFontDialog.h"
#include "dialogs/styles/TFstileRif.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TogBackup.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "text/StyleRecord.h"
#include "text/TKDXFontStyle.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/print/TKDXstyleView.h"

namespace vellum {

namespace {

constexpr int16_t kNoLineHeight = -32000;

// The range set here is only a start, as BoundLength narrows it for the unit shown. A number typed
// past the range becomes the nearest bound instead of falling back to the previous value.
QDoubleSpinBox* LengthBox(QWidget* parent) {
  auto* b = new QDoubleSpinBox(parent);
  b->setRange(-9999.0, 9999.0);
  b->setDecimals(2);
  b->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  return b;
}

// A style's lengths are 16-bit pixels; -32000 is kept for "no line height".
constexpr int32_t kMaxStyleLength = 32767;

// Rounds to the nearest pixel, then clamps while the number is still a long, so the cast to 16
// bits cannot wrap: 12.6 pixels become 13, and 40000 becomes 32767.
int16_t ToPixels(uint8_t unit, double shown) {
  const long px = std::lround(ConvertLength(TUnitOfMeasure(unit), umPixel, float(shown)));
  return static_cast<int16_t>(std::clamp<long>(px, -kMaxStyleLength, kMaxStyleLength));
}
// The result is not rounded here; a length box rounds it to its two decimals when it is set.
double FromPixels(uint8_t unit, int16_t pixels) { return ConvertLength(umPixel, TUnitOfMeasure(unit), float(pixels)); }

// A length box takes no more, in its unit, than the style's pixels hold; a number typed past that is
// the bound.
void BoundLength(QDoubleSpinBox& box, uint8_t unit) {
  // Rounding down keeps the bound itself within the style's pixels: a limit of 866.967 becomes
  // 866.96, while 866.97 would already lie past it. In a unit where the limit is above 9999, 9999
  // is the bound.
  const double most = std::min(9999.0, std::floor(FromPixels(unit, kMaxStyleLength) * 100.0) / 100.0);
  box.setRange(-most, most);
}

// Copies the edited copy into a style of the document: the style keeps its own place there.
void StoreInto(const TKDXstyleView& view, TKDXoggetto& style) {
  // Index, registration and owner are read before GetStyle overwrites the object and put back
  // after it, so what the preview's copy carries cannot detach the style from its list.
  const int64_t index = style.Index();
  const bool registered = style.Registered();
  TKDXset* owner = style.Owner();
  view.GetStyle(style);
  style.SetIndex(index);
  style.MarkRegistered(registered);
  style.SetOwner(owner);
}

}  // namespace

// Builds the controls for every mode at once; FormShow later hides those its mode does not use.
TFstili::TFstili(TKDXset& document, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), doc_(document), prompts_(prompts) {
  setObjectName("TFstili");
  auto* top = new QHBoxLayout(this);
  KDXstili = new QListWidget(this);
  KDXstili->setObjectName("KDXstili");
  KDXstili->setMinimumWidth(150);
  top->addWidget(KDXstili);

  auto* right = new QVBoxLayout;
  top->addLayout(right, 1);
  NamePanel = new QWidget(this);
  auto* nameRow = new QVBoxLayout(NamePanel);
  nameRow->setContentsMargins(0, 0, 0, 0);
  auto* nameLine = new QHBoxLayout;
  nameLine->addWidget(new QLabel("Style name:", NamePanel));
  Enome = new QLineEdit(NamePanel);
  Enome->setMaxLength(kStyleNameMax);
  nameLine->addWidget(Enome, 1);
  nameRow->addLayout(nameLine);
  Hint = new QLabel("Simply press OK to create a style as in the example.", NamePanel);
  nameRow->addWidget(Hint);
  right->addWidget(NamePanel);

  Tabs = new QTabWidget(this);
  right->addWidget(Tabs);

  // "Text"
  auto* text = new QWidget;
  auto* tf = new QFormLayout(text);
  FontName = new TFFontComboBox(text);
  FontName->setEditable(true);
  FontName->setInsertPolicy(QComboBox::NoInsert);
  tf->addRow("Font:", FontName);
  FontSize = new QSpinBox(text);
  FontSize->setRange(kMinFontSize, kMaxFontSize);
  tf->addRow("Size:", FontSize);
  FontColor = new TFColorComboBox(text);
  tf->addRow("Colour:", FontColor);
  auto* bits = new QHBoxLayout;
  Bold = new QCheckBox("Bold", text);
  Italic = new QCheckBox("Italic", text);
  Underline = new QCheckBox("Underline", text);
  bits->addWidget(Bold);
  bits->addWidget(Italic);
  bits->addWidget(Underline);
  tf->addRow(bits);
  Tabs->addTab(text, "Text");

  // "Paragraph"
  auto* para = new QWidget;
  auto* pf = new QFormLayout(para);
  SEindent = LengthBox(para);
  SEsx = LengthBox(para);
  SEdx = LengthBox(para);
  pf->addRow("First line:", SEindent);
  pf->addRow("Left margin:", SEsx);
  pf->addRow("Right margin:", SEdx);
  alignGroup_ = new QButtonGroup(this);
  auto* aligns = new QHBoxLayout;
  const char* alignTexts[4] = {"Left", "Right", "Center", "Justify"};
  // The position in alignTexts is both the button's group id and the alignment number stored in
  // the style record, so the order of the texts must not change.
  for (int tag = 0; tag < 4; ++tag) {
    AlignButton[tag] = new QRadioButton(alignTexts[tag], para);
    alignGroup_->addButton(AlignButton[tag], tag);
    aligns->addWidget(AlignButton[tag]);
  }
  pf->addRow("Alignment:", aligns);
  Tabs->addTab(para, "Paragraph");

  // "Lines"
  auto* lines = new QWidget;
  auto* lf = new QFormLayout(lines);
  SEmargtop = LengthBox(lines);
  SEmargb = LengthBox(lines);
  lf->addRow("Before paragraph:", SEmargtop);
  lf->addRow("After paragraph:", SEmargb);
  CBint = new QCheckBox("Interline", lines);
  SElineh = LengthBox(lines);
  lf->addRow(CBint, SElineh);
  Tabs->addTab(lines, "Lines");

  // "Lists"
  auto* lists = new QWidget;
  auto* lsl = new QVBoxLayout(lists);
  NoPoint = new QRadioButton("no point", lists);
  BulletPoint = new QRadioButton("bullet", lists);
  lsl->addWidget(NoPoint);
  lsl->addWidget(BulletPoint);
  lsl->addStretch();
  Tabs->addTab(lists, "Lists");

  // "Measure unit"
  auto* unit = new QWidget;
  auto* ul = new QVBoxLayout(unit);
  RGmis = new QComboBox(unit);
  // The position in this list is the unit number stored in the style and cast to TUnitOfMeasure.
  // The six entries give 0 to 5, which is why units read from a record are capped at 5.
  for (const char* n : {"Centimeters", "Millimeters", "Inches", "Points", "Pica", "Pixel"}) RGmis->addItem(n);
  ul->addWidget(RGmis);
  ul->addStretch();
  Tabs->addTab(unit, "Measure unit");

  // "Link"
  auto* link = new QWidget;
  auto* kf = new QFormLayout(link);
  auto* linkBits = new QHBoxLayout;
  BoldLink = new QCheckBox("Bold", link);
  ItalicLink = new QCheckBox("Italic", link);
  UndLink = new QCheckBox("Underline", link);
  linkBits->addWidget(BoldLink);
  linkBits->addWidget(ItalicLink);
  linkBits->addWidget(UndLink);
  kf->addRow("Invert:", linkBits);
  LinkColor = new TFColorComboBox(link);
  kf->addRow("Colour:", LinkColor);
  Tabs->addTab(link, "Link");

  KDXstyleView1 = new TKDXstyleView(this);
  KDXstyleView1->setMinimumSize(360, 200);
  right->addWidget(KDXstyleView1, 1);

  auto* buttons = new QHBoxLayout;
  // BCanc deletes a style, whereas BCancel below closes the dialog.
  BCanc = new QPushButton("Delete", this);
  buttons->addWidget(BCanc);
  BImport = new QPushButton("Import styles...", this);
  buttons->addWidget(BImport);
  buttons->addStretch();
  BOk = new QPushButton("&Ok", this);
  BOk->setDefault(true);
  BCancel = new QPushButton("&Cancel", this);
  buttons->addWidget(BOk);
  buttons->addWidget(BCancel);
  right->addLayout(buttons);

  resize(780, 500);
  // The signals are connected after all controls exist. Setting up a control can already emit one,
  // as setRange does when it moves a size box from 0 to 1, and the handlers read controls from
  // several tabs. Row -1, sent when the list has no current row, is ignored.
  connect(KDXstili, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!guard_ && row >= 0) SelectRow(row);
  });
  connect(Enome, &QLineEdit::textEdited, this, [this] { NameEdited(); });
  connect(FontName, &TFFontComboBox::Changed, this, [this] { TextEdited(); });
  // Takes over a typed font name when Enter is pressed or the field loses focus. lineEdit() is
  // null on a box that is not editable, so setEditable(true) has to come earlier.
  connect(FontName->lineEdit(), &QLineEdit::editingFinished, this, [this] { TextEdited(); });
  connect(FontSize, &QSpinBox::valueChanged, this, [this] { TextEdited(); });
  connect(FontColor, &TFColorComboBox::Changed, this, [this] { TextEdited(); });
  for (QCheckBox* b : {Bold, Italic, Underline}) connect(b, &QCheckBox::toggled, this, [this] { TextEdited(); });
  connect(alignGroup_, &QButtonGroup::idClicked, this, [this](int id) { AlignEdited(id); });
  for (QDoubleSpinBox* b : {SEindent, SEsx, SEdx, SEmargtop, SEmargb, SElineh})
    connect(b, &QDoubleSpinBox::valueChanged, this, [this] { LengthsEdited(); });
  connect(CBint, &QCheckBox::toggled, this, [this] { InterlineEdited(); });
  // One connection is enough for the pair: the two buttons exclude each other, so NoPoint toggles
  // whichever of them is clicked.
  connect(NoPoint, &QRadioButton::toggled, this, [this] { ListEdited(); });
  connect(RGmis, &QComboBox::currentIndexChanged, this, [this] { UnitEdited(); });
  for (QCheckBox* b : {BoldLink, ItalicLink, UndLink}) connect(b, &QCheckBox::toggled, this, [this] { LinkEdited(); });
  connect(LinkColor, &TFColorComboBox::Changed, this, [this] { LinkEdited(); });
  connect(BOk, &QPushButton::clicked, this, [this] { BOkClick(); });
  connect(BCancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(BCanc, &QPushButton::clicked, this, [this] { BCancClick(); });
  connect(BImport, &QPushButton::clicked, this, [this] { BImportClick(); });
}

TFstili::~TFstili() = default;

// The raw record of the preview's own copy, which the stylerec functions read and write. Each
// handler fetches it anew, and writing through it leaves the document's style alone.
uint8_t* TFstili::Edited() { return KDXstyleView1->PreviewStyle()->Record().Data(); }

// A row number is not a style index, because deleted styles have no row: with style 1 of 0, 1 and
// 2 deleted, row 1 shows style 2. The index therefore comes from the item's data. The result is
// null for row -1 or a row past the end.
TKDXoggetto* TFstili::StyleOfRow(int row) const {
  const QListWidgetItem* item = row >= 0 ? KDXstili->item(row) : nullptr;
  return item ? doc_.GetObject(stileParagrafo, item->data(Qt::UserRole).toLongLong()) : nullptr;
}

// Clearing and refilling can move the current row, and the guard keeps that from reaching
// SelectRow. The earlier guard value is restored, not cleared, so FormShow can call this with its
// own guard still on.
void TFstili::FillList() {
  const bool was = guard_;
  guard_ = true;
  KDXstili->clear();
  for (int i = 0; i < doc_.ObjectCount(stileParagrafo); ++i) {
    const TKDXoggetto* s = doc_.GetObject(stileParagrafo, i);
    if (!s || s->IsDeleted()) continue;
    auto* item = new QListWidgetItem(ToUnicode(s->GetName()), KDXstili);
    item->setData(Qt::UserRole, qlonglong(i));
  }
  guard_ = was;
}

// Must run after Mode, CurrentStyle and ExampleStyle are set and before the dialog is shown. The
// guard stays on throughout, so filling the controls does not count as editing.
bool TFstili::FormShow() {
  guard_ = true;
  Tabs->setCurrentIndex(0);
  Changed = false;
  bool ok = true;
  if (Mode == 0) {
    setWindowTitle("Styles properties");
    KDXstili->show();
    NamePanel->hide();
    BCanc->show();
    BImport->show();
    ExampleStyle = nullptr;
    FillList();
    int row = -1;
    for (int r = 0; r < KDXstili->count() && CurrentStyle; ++r)
      if (StyleOfRow(r) == CurrentStyle) row = r;
    // With no style given, or one that is not in the list, the first row is taken. An empty list
    // leaves row -1 and a null CurrentStyle.
    if (row < 0) {
      row = KDXstili->count() > 0 ? 0 : -1;
      CurrentStyle = StyleOfRow(row);
    }
    // The guard holds back SelectRow here, so the preview is loaded by hand on the next line.
    KDXstili->setCurrentRow(row);
    if (CurrentStyle) KDXstyleView1->SetStyle(*CurrentStyle);
    KDXstili->setFocus();
  } else if (Mode == 1) {
    setWindowTitle("Modify style");
    KDXstili->hide();
    BCanc->hide();
    BImport->hide();
    NamePanel->show();
    Hint->hide();
    if (!CurrentStyle) {
      prompts_.Message({PromptKind::Error, "Error", "StileDaMod must not be undef", PromptButtons::Ok});
      ok = false;
    } else {
      // An example supplies the starting formatting, but OK still stores into CurrentStyle.
      KDXstyleView1->SetStyle(ExampleStyle ? *ExampleStyle : *CurrentStyle);
    }
    Enome->setFocus();
  } else {
    setWindowTitle("Create style");
    // A null CurrentStyle is what makes BOkClick create a new style.
    CurrentStyle = nullptr;
    KDXstili->hide();
    BCanc->hide();
    BImport->hide();
    NamePanel->show();
    Hint->show();
    if (ExampleStyle) {
      KDXstyleView1->SetStyle(*ExampleStyle);
    } else {
      KDXstyleView1->NewStyle();
      KDXstyleView1->ShowPage(0);
    }
    Enome->setFocus();
  }
  BOk->setEnabled(ok);
  LoadControls();
  guard_ = false;
  return ok;
}

// Shows the edited copy in all controls. Without the guard, the first control set would run its
// handler and write the others' old states into the record: a new font size would run TextEdited,
// which also stores the Bold box still showing the previous style.
void TFstili::LoadControls() {
  const bool was = guard_;
  guard_ = true;
  const uint8_t* r = Edited();
  Enome->setText(ToUnicode(stylerec::Name(r)));
  const QString font = ToUnicode(stylerec::FontName(r));
  FontName->SetFontName(font);
  // A font not installed here is still the style's font: it is shown as written.
  if (FontName->currentText() != font && FontName->isEditable()) FontName->setEditText(font);
  FontSize->setValue(stylerec::FontSize(r));
  FontColor->SetColorValue(static_cast<uint32_t>(stylerec::Color(r)));
  Bold->setChecked(stylerec::FontStyle(r) & fsBold);
  Italic->setChecked(stylerec::FontStyle(r) & fsItalic);
  Underline->setChecked(stylerec::FontStyle(r) & fsUnderline);
  // The mask keeps the index within the four buttons.
  AlignButton[stylerec::Alignment(r) & 3]->setChecked(true);
  (stylerec::Numbering(r) != 0 ? BulletPoint : NoPoint)->setChecked(true);
  RGmis->setCurrentIndex(std::min<int>(stylerec::Unit(r), 5));
  ShowLengths();
  BoldLink->setChecked(stylerec::LinkStyle(r) & fsBold);
  ItalicLink->setChecked(stylerec::LinkStyle(r) & fsItalic);
  UndLink->setChecked(stylerec::LinkStyle(r) & fsUnderline);
  LinkColor->SetColorValue(static_cast<uint32_t>(stylerec::LinkColor(r)));
  guard_ = was;
}

// Shows the record's pixel lengths in the style's unit. The ranges are set before the values,
// because setValue clips to the range in force and the bounds of the previous unit may be too
// narrow.
void TFstili::ShowLengths() {
  const bool was = guard_;
  guard_ = true;
  const uint8_t* r = Edited();
  const uint8_t unit = std::min<uint8_t>(stylerec::Unit(r), 5);
  for (QDoubleSpinBox* box : {SEindent, SEsx, SEdx, SEmargtop, SEmargb, SElineh}) BoundLength(*box, unit);
  SEindent->setValue(FromPixels(unit, stylerec::FirstIndent(r)));
  SEsx->setValue(FromPixels(unit, stylerec::LeftMargin(r)));
  SEdx->setValue(FromPixels(unit, stylerec::RightMargin(r)));
  SEmargtop->setValue(FromPixels(unit, stylerec::SpaceAbove(r)));
  SEmargb->setValue(FromPixels(unit, stylerec::SpaceBelow(r)));
  // A line height equal to the marker is not a length: the box is then disabled and shows 0, while
  // the record keeps the marker.
  const bool interline = stylerec::LineHeight(r) != kNoLineHeight;
  CBint->setChecked(interline);
  SElineh->setEnabled(interline);
  SElineh->setValue(interline ? FromPixels(unit, stylerec::LineHeight(r)) : 0.0);
  guard_ = was;
}

// Final step of the edits that affect how the preview looks; NameEdited only sets the flag.
void TFstili::StyleChanged() {
  KDXstyleView1->RelayoutFrames();
  Changed = true;
}

// Keeps the text as typed; whether another style already has that name is settled in StoreEdited.
void TFstili::NameEdited() {
  if (guard_) return;
  stylerec::SetName(Edited(), FromUnicode(Enome->text()));
  Changed = true;
}

void TFstili::TextEdited() {
  if (guard_) return;
  uint8_t* r = Edited();
  // The font name is cut to the same length limit as a style name.
  stylerec::SetFontName(r, FromUnicode(FontName->FontName()).substr(0, kStyleNameMax));
  stylerec::SetFontSize(r, static_cast<int16_t>(FontSize->value()));
  stylerec::SetColor(r, static_cast<int32_t>(FontColor->ColorValue()));
  stylerec::SetFontStyle(r, uint8_t((Bold->isChecked() ? fsBold : 0) | (Italic->isChecked() ? fsItalic : 0) |
                                    (Underline->isChecked() ? fsUnderline : 0)));
  StyleChanged();
}

// idClicked comes from a user's click and not from setChecked, so loading a style does not lead
// here.
void TFstili::AlignEdited(int alignment) {
  if (guard_) return;
  stylerec::SetAlignment(Edited(), uint8_t(alignment & 3));
  StyleChanged();
}

// A change in one box writes the lengths of all boxes again, each converted from the number it
// shows.
void TFstili::LengthsEdited() {
  if (guard_) return;
  uint8_t* r = Edited();
  const uint8_t unit = std::min<uint8_t>(stylerec::Unit(r), 5);
  stylerec::SetFirstIndent(r, ToPixels(unit, SEindent->value()));
  stylerec::SetLeftMargin(r, ToPixels(unit, SEsx->value()));
  stylerec::SetRightMargin(r, ToPixels(unit, SEdx->value()));
  stylerec::SetSpaceAbove(r, ToPixels(unit, SEmargtop->value()));
  stylerec::SetSpaceBelow(r, ToPixels(unit, SEmargb->value()));
  // Without this test, the 0 in the disabled box would replace the marker and give the style a
  // line height.
  if (CBint->isChecked()) stylerec::SetLineHeight(r, ToPixels(unit, SElineh->value()));
  StyleChanged();
}

void TFstili::InterlineEdited() {
  if (guard_) return;
  uint8_t* r = Edited();
  if (CBint->isChecked()) {
    // Ticking the box starts from a line height equal to the font size: with 96 pixels to the
    // inch, 12 points give 16 pixels. The absolute value keeps it from being negative.
    const float px = ConvertLength(umPoints, umPixel, float(stylerec::FontSize(r)));
    stylerec::SetLineHeight(r, static_cast<int16_t>(std::lround(std::fabs(px))));
  } else {
    stylerec::SetLineHeight(r, kNoLineHeight);
  }
  // Enables or disables the line height box and shows the value just stored.
  ShowLengths();
  StyleChanged();
}

// By the time NoPoint toggles, BulletPoint already has its new state. LoadControls shows any
// nonzero numbering as a bullet, and that number stays in the record until the choice is switched
// here.
void TFstili::ListEdited() {
  if (guard_) return;
  stylerec::SetNumbering(Edited(), BulletPoint->isChecked() ? nbBullet : nbNone);
  StyleChanged();
}

// Changes only the unit in which lengths are shown; the pixels in the record stay, and ShowLengths
// converts them again.
void TFstili::UnitEdited() {
  if (guard_) return;
  stylerec::SetUnit(Edited(), uint8_t(RGmis->currentIndex()));
  ShowLengths();
  StyleChanged();
}

void TFstili::LinkEdited() {
  if (guard_) return;
  uint8_t* r = Edited();
  stylerec::SetLinkStyle(r, uint8_t((BoldLink->isChecked() ? fsBold : 0) | (ItalicLink->isChecked() ? fsItalic : 0) |
                                    (UndLink->isChecked() ? fsUnderline : 0)));
  stylerec::SetLinkColor(r, static_cast<int32_t>(LinkColor->ColorValue()));
  StyleChanged();
}

// The flag is cleared whether or not StoreEdited found a difference, since either way the style
// now matches the edited copy.
void TFstili::StoreCurrent() {
  if (!CurrentStyle) return;
  StoreEdited(*CurrentStyle);
  Changed = false;
}

// For a registered style, fill runs twice: first on a scratch copy, to see whether anything would
// change, then on the style itself. An unregistered one has no old state to compare or record and
// is filled directly.
bool TFstili::StoreEdited(TKDXoggetto& style) {
  const std::string oldName = style.Registered() ? style.GetName() : std::string();
  auto fill = [&](TKDXoggetto& into) {
    StoreInto(*KDXstyleView1, into);
    if (Mode != 0) {
      // A style renamed or made gets a name no other style has; keeping its own name is always allowed.
      const std::string text = FromUnicode(Enome->text()).substr(0, kStyleNameMax);
      // StoreInto has just copied the edited name into the style. Putting the old name back first
      // keeps the style from clashing with itself: when "Body" becomes "Title", the document would
      // otherwise already hold a "Title", this very style.
      into.SetName(oldName);
      const std::string name = SameText1252(text, oldName) && !oldName.empty() ? text : doc_.UniqueStyleName(text);
      into.SetName(name.substr(0, kStyleNameMax));
    }
    into.InitContent();
    into.SetStatus(kStyleStatusLive);
  };
  if (style.Registered()) {
    TKDXoggetto after;
    after.Assign(style);
    fill(after);
    // Equal records mean no undo step, no Stored flag and an unmodified document.
    if (after.Record() == style.Record()) return false;
    if (doc_.RecordObjectSnapshot) doc_.RecordObjectSnapshot(style, "Modify style: " + oldName);
  }
  // The snapshot is taken before this line, while the style still has its old contents.
  fill(style);
  Stored = true;
  return true;
}

// Reached from the list's signal and directly from the delete and import code. It leaves the guard
// off instead of restoring it, so a caller cannot count on its own guard afterwards.
void TFstili::SelectRow(int row) {
  TKDXoggetto* chosen = StyleOfRow(row);
  // Pending edits go into the style being left before CurrentStyle moves on. Its row is found by
  // the style itself, because the list's current row may already be the new one.
  if (CurrentStyle && Changed) {
    StoreCurrent();
    for (int r = 0; r < KDXstili->count(); ++r)
      if (StyleOfRow(r) == CurrentStyle) KDXstili->item(r)->setText(ToUnicode(CurrentStyle->GetName()));
  }
  CurrentStyle = chosen;
  if (!CurrentStyle) return;
  guard_ = true;
  // Needed for calls from code; after a click the list is already on this row.
  if (KDXstili->currentRow() != row) KDXstili->setCurrentRow(row);
  KDXstyleView1->SetStyle(*CurrentStyle);
  LoadControls();
  guard_ = false;
  Changed = false;
}

// Stores the edited copy and closes with 1. When StoreEdited finds nothing to change, the dialog
// still closes with 1, but Stored remains as it was.
void TFstili::BOkClick() {
  if (Mode == 1 && !CurrentStyle) return;
  TKDXoggetto* style = CurrentStyle;
  std::unique_ptr<TKDXoggetto> fresh;
  // No current style means create mode, or a style list with nothing in it. The unique_ptr owns
  // the new object until it is registered.
  if (!style) {
    fresh = std::make_unique<TKDXoggetto>();
    fresh->SetOwner(&doc_);
    fresh->SetKind(stileParagrafo);
    fresh->ResetToDefaults();
    fresh->InitContent();
    style = fresh.get();
  }
  StoreEdited(*style);
  if (!style->Registered()) {
    // Registering appends the style to the document's list, which gives it the index that the undo
    // record below needs.
    style->Register(-1);
    fresh.release();  // the document's list owns it now
    // A new style is one undo step, as a changed one is: taking it back deletes the style again.
    AddedStylesBackup::Record(doc_, {style->Index()}, "New style: " + style->GetName());
  }
  CurrentStyle = style;
  Changed = false;
  done(1);
}

// Works on the style of the current row, and only in list mode. Every refusal before the
// replacement step leaves the document, the list and pending edits as they were.
void TFstili::BCancClick() {
  TKDXoggetto* style = StyleOfRow(KDXstili->currentRow());
  if (Mode != 0 || !style) return;
  if (prompts_.Message({PromptKind::Question, "Confirm", "Are you sure?\rYou will not undo.", PromptButtons::YesNo}) !=
      PromptAnswer::Yes)
    return;
  std::string name;
  // Cancelling the name question deletes nothing.
  if (!prompts_.InputBox("Text styles", "Replace with style (insert name):", name, false)) return;
  // An empty name is accepted and stands for style 0 as the replacement; an unknown name stops
  // here.
  if (!name.empty() && !doc_.StyleNameExists(name)) {
    prompts_.Message({PromptKind::Error, "Error", "This style name doesn't exist", PromptButtons::Ok});
    return;
  }
  const int replacement = name.empty() ? 0 : doc_.StyleIndexByName(name);
  const int deleted = static_cast<int>(style->Index());
  // Styles 0 and 1 stay, and a style replaced by itself is not deleted.
  if (deleted > 1 && deleted != replacement) {
    // The editor leaves its page while every page changes style, so no edit copy writes the old style back.
    if (BeforeReplace) BeforeReplace();
    // The two callbacks must enclose this call, and both are optional.
    doc_.ReplaceStyle(deleted, replacement);
    if (AfterReplace) AfterReplace();
    Deleted = true;
  }
  // Cleared before SelectRow is called below, which would otherwise store pending edits into the
  // style just handled. Those edits are dropped, even when the style stays.
  CurrentStyle = nullptr;
  Changed = false;
  // A deleted style, used or not, leaves the list.
  if (style->IsDeleted()) {
    // Taking the current item out moves the current row, and the guard keeps that from selecting a
    // style halfway. takeItem hands over ownership, so the item has to be deleted here.
    guard_ = true;
    delete KDXstili->takeItem(KDXstili->currentRow());
    guard_ = false;
    // Selection goes to the row showing style 0, or to the first row if none does.
    int first = 0;
    for (int r = 0; r < KDXstili->count(); ++r)
      if (StyleOfRow(r) && StyleOfRow(r)->Index() == 0) first = r;
    SelectRow(first);
  } else {
    // The style was kept: its row is written again and the editor is reloaded from the document.
    const int row = KDXstili->currentRow();
    KDXstili->item(row)->setText(ToUnicode(style->GetName()));
    SelectRow(row);
  }
}

void TFstili::BImportClick() {
  if (Mode != 0) return;
  TFimpStili import(doc_, prompts_, this);
  // Styles equal to ones the e-book has add nothing: the e-book stays as it was.
  if (ExecModal(import) != 1 || import.Added == 0) return;
  // Set as soon as styles have been added, because they stay in the document even if this dialog
  // is then cancelled.
  Imported = true;
  // Pending edits are stored before the list is rebuilt. FillList selects nothing by itself, so
  // SelectRow follows it.
  if (CurrentStyle && Changed) StoreCurrent();
  CurrentStyle = nullptr;
  FillList();
  if (KDXstili->count() > 0) SelectRow(0);
}

// ---------------------------------------------------------------------------------------------- services

namespace {

// Runs the style dialog for one request. If FormShow refuses, the default result is returned and
// the dialog is not shown.
StyleDialogResult EditStyles(CommandContext& c, const StyleDialogRequest& request) {
  TFstili d(c.document, c.prompts, c.window.DialogParent());
  d.Mode = request.mode;
  d.CurrentStyle = request.currentStyle;
  d.ExampleStyle = request.exampleStyle;
  TKDXCustomFrameSet* editor = c.editor;
  // Stays -1 until BeforeReplace notes the editor's page, and AfterReplace goes back only to a
  // page of 0 or more. The callbacks hold these locals by reference, which works because the
  // dialog ends before this function does.
  int page = -1;
  d.BeforeReplace = [&] {
    if (!editor) return;
    page = editor->MainPageNumber();
    editor->SetMainPageNumber(-1);
  };
  d.AfterReplace = [&] {
    if (editor && page >= 0) editor->SetMainPageNumber(page);
  };
  StyleDialogResult result;
  if (!d.FormShow()) return result;
  result.ok = ExecModal(d) == 1;
  // Tested apart from the OK result, since stored, deleted and imported styles are already in the
  // document when the dialog is cancelled.
  if (d.Stored || d.Deleted || d.Imported) c.state.modified = true;
  result.currentStyle = d.CurrentStyle;
  return result;
}

int AskStyleQuestion(CommandContext& c, const std::string& styleName) {
  std::unique_ptr<TFstileRif> owned;
  auto make = [&] { return new TFstileRif(c.window.DialogParent()); };
  // With a cache the dialog belongs to the cache and is used again; without one, owned deletes it
  // on return.
  TFstileRif* d = c.dialogs ? c.dialogs->GetCachedDialog<TFstileRif>("TFstileRif", make) : (owned.reset(make()), owned.get());
  // A cached dialog still shows the last question, so its label and preselected answer are set on
  // each call.
  d->Label1->setText(ToUnicode("Style \"" + styleName + "\""));
  // Redefining a style changes every paragraph of the e-book that uses it: Enter alone only reformats
  // the selection.
  d->RadioButton2->setChecked(true);
  d->RadioButton2->setFocus();
  const int answer = ExecModal(*d);
  // Any other result, such as 2 from the button or 0 from Escape, becomes StyleCancelled.
  return answer == StyleRedefine || answer == StyleReformat ? answer : int(StyleCancelled);
}

// The font is written only after OK. It also serves as the base, so parts the dialog does not show
// keep their values.
bool ChooseFont(CommandContext& c, TMyFont& font) {
  TFontDialog d(c.window.DialogParent());
  d.SetChosenFont(font);
  if (ExecModal(d) != QDialog::Accepted) return false;
  font = d.ChosenFont(font);
  return true;
}

}  // namespace

// The three functions above are local to this source, so the window's services reach them through
// the pointers set here.
void InstallStyleDialogs(DialogServices& services) {
  services.SetStyleDialog(&EditStyles);
  services.SetStyleQuestion(&AskStyleQuestion);
  services.SetFontChooser(&ChooseFont);
}

}  // namespace vellum
