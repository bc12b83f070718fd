// The placed picture's properties.
#include "dialogs/pictures/TFPropImm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "authoring/widgets/TOvSpinEdit.h"
#include "document/NewObject.h"
#include "document/ObjectKinds.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TKDXpictureDisplay.h"

namespace vellum {

namespace {

// Length of the alternative text field at byte 28 of the placement's record; the edit box and
// WriteValues hold to the same limit.
constexpr int kAltLength = 32;
// Bytes of the area table, copied in one piece from byte 182 of a picture's record to byte 73 of
// the placement's.
constexpr int kAreaTableSize = 480;

// Whether a stored picture's own area table holds an area.
bool PictureHasAreas(const TKDXoggetto& picture) {
  // An entry counts only with a link other than -1 and both sides above 0. WriteValues asks this
  // so that a picture with an empty table does not wipe the areas a placement already has.
  for (int i = 0; i < kMaxAreas; ++i) {
    const TZonaRecord z = ReadZonaRecord(std::as_const(picture).Record().Data() + 182 + i * kAreaEntryBytes);
    if (z.link != -1 && z.width > 0 && z.height > 0) return true;
  }
  return false;
}

// The scroll area takes ownership of the picture widget and puts it inside its viewport, so the
// frame is the display's grandparent. The stretch box relies on that nesting.
QScrollArea* Framed(QWidget* picture, int minW = 160, int minH = 120) {
  auto* scroll = new QScrollArea;
  scroll->setWidget(picture);
  scroll->setMinimumSize(minW, minH);
  return scroll;
}

// The display gets the picture's own size, so that a large picture scrolls in its frame. With no
// picture it shrinks to 1 x 1 and leaves nothing to scroll.
void ShowIn(TAImageDisplay* display, TKDXoggetto* image) {
  PictureRef picture = image ? image->GetPicture() : nullptr;
  display->ShowPicture(picture);
  if (picture) display->resize(picture->Width(), picture->Height());
  else display->resize(1, 1);
}

// A double click on a preview acts as its add button.
class ClickablePreview : public QObject {
 public:
  // The watched widget is the parent and deletes the filter with itself, which is why the
  // constructor of the dialog keeps no pointer to it.
  ClickablePreview(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    // Returning false lets the double click go on to the preview as well.
    if (e->type() == QEvent::MouseButtonDblClick) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

}  // namespace

// Whole-number division drops the fraction: 100 pixels of 300 give 33 percent, and 33 percent of
// 300 gives 99. WriteValues makes up for this when a size was left alone.
int PercentOfSide(int pixels, int natural) { return natural > 0 ? pixels * 100 / natural : 0; }
int SideOfPercent(int percent, int natural) { return percent * natural / 100; }

// Builds the widgets and connects them once; no values are loaded here. The opener may keep the
// dialog for several uses, so everything that depends on a placement is set in FormShow.
TFPropImm::TFPropImm(TKDXset& document, QWidget* parent) : QDialog(parent), doc_(document) {
  setObjectName("FPropImm");
  setWindowTitle("Image properties");
  auto* top = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  top->addWidget(tabs_, 1);

  // ---- the properties
  auto* props = new QWidget;
  props->setObjectName("TSprop");
  auto* ph = new QHBoxLayout(props);
  auto* form = new QFormLayout;
  alt_ = new QLineEdit;
  alt_->setObjectName("EditAlt");
  alt_->setMaxLength(kAltLength);
  form->addRow("Alternative text:", alt_);
  position_ = new QComboBox;
  position_->setObjectName("Rallinea");
  position_->addItems({"Bottom", "Center", "Top"});
  form->addRow("Position:", position_);
  border_ = new QCheckBox("Border");
  border_->setObjectName("CBborder");
  form->addRow(border_);
  percent_ = new QCheckBox("Percent");
  percent_->setObjectName("CBpercent");
  form->addRow(percent_);
  auto* size = new QHBoxLayout;
  x_ = new TOvSpinEdit;
  x_->setObjectName("EditX");
  y_ = new TOvSpinEdit;
  y_->setObjectName("EditY");
  // The record keeps each side as a signed 16-bit number, hence 32767. The same limits hold while
  // the boxes show percents.
  for (TOvSpinEdit* s : {x_, y_}) {
    s->SetMinValue(1);
    s->SetMaxValue(32767);
    s->SetValue(70);
    size->addWidget(s);
  }
  form->addRow("Size to (X,Y):", size);
  auto* natural = new QHBoxLayout;
  naturalX_ = new QLabel;
  naturalX_->setObjectName("EditXX");
  naturalY_ = new QLabel;
  naturalY_->setObjectName("EditYY");
  natural->addWidget(naturalX_);
  natural->addWidget(naturalY_);
  form->addRow("Original size (X,Y):", natural);
  transparent_ = new QCheckBox("Transparent in whole hypertext");
  transparent_->setObjectName("CBtrans");
  form->addRow(transparent_);
  ph->addLayout(form);
  display_ = new TAImageDisplay;
  display_->setObjectName("DisplayImg");
  ph->addWidget(Framed(display_, 240, 200), 1);
  tabs_->addTab(props, "Selected image properties");

  // ---- low resolution and mouse-over pictures
  auto* extra = new QWidget;
  extra->setObjectName("TabSheet1");
  auto* eh = new QHBoxLayout(extra);
  auto column = [eh](TAImageDisplay*& display, const char* name, QPushButton* add, QPushButton* drop) {
    auto* v = new QVBoxLayout;
    display = new TAImageDisplay;
    display->setObjectName(name);
    v->addWidget(Framed(display), 1);
    v->addWidget(add);
    v->addWidget(drop);
    eh->addLayout(v);
  };
  auto* addLow = new QPushButton("Add low res image");
  addLow->setObjectName("BlowRes");
  auto* dropLow = new QPushButton("No low res image");
  dropLow->setObjectName("BcancLowRes");
  auto* addOver = new QPushButton("Add image change when mouse over");
  addOver->setObjectName("Bover");
  auto* dropOver = new QPushButton("No image change when mouse over");
  dropOver->setObjectName("BcancOver");
  column(lowResDisplay_, "DisplayLowRes", addLow, dropLow);
  column(overDisplay_, "DisplayOver", addOver, dropOver);
  tabs_->addTab(extra, "Low res, mouse");

  // ---- replacing the picture everywhere
  replacePage_ = new QWidget;
  replacePage_->setObjectName("TSsostituisci");
  auto* rh = new QHBoxLayout(replacePage_);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Every time this image is showed:"));
  currentDisplay_ = new TAImageDisplay;
  currentDisplay_->setObjectName("DisplayImg1");
  left->addWidget(Framed(currentDisplay_), 1);
  rh->addLayout(left);
  auto* right = new QVBoxLayout;
  replacementDisplay_ = new TAImageDisplay;
  replacementDisplay_->setObjectName("DisplayDop");
  right->addWidget(Framed(replacementDisplay_), 1);
  auto* search = new QPushButton("Search image");
  search->setObjectName("BVisImmagineRimpiazzante");
  replace_ = new QPushButton("Replace");
  replace_->setObjectName("BRImpiazza");
  // Stays off until SearchReplacement has a picture pending, and goes off again after Replace.
  replace_->setEnabled(false);
  right->addWidget(search);
  right->addWidget(replace_);
  rh->addLayout(right);
  tabs_->addTab(replacePage_, "Replace image in whole hypertext");

  auto* buttons = new QHBoxLayout;
  stretch_ = new QCheckBox("stretch");
  stretch_->setObjectName("CBstretch");
  buttons->addWidget(stretch_);
  buttons->addStretch(1);
  auto* ok = new QPushButton("&Ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  blink_ = new QTimer(this);
  blink_->setInterval(400);
  // The caption alternates between "Replace" and "Replace!" while a replacement waits. Stopping
  // the timer can leave the mark on, so code that stops it for further use sets the text back too.
  connect(blink_, &QTimer::timeout, this, [this] {
    const QString t = replace_->text();
    replace_->setText(t.endsWith('!') ? t.chopped(1) : t + "!");
  });
  connect(addLow, &QPushButton::clicked, this, [this] { AddLowRes(); });
  connect(dropLow, &QPushButton::clicked, this, [this] { DropLowRes(); });
  connect(addOver, &QPushButton::clicked, this, [this] { AddMouseOver(); });
  connect(dropOver, &QPushButton::clicked, this, [this] { DropMouseOver(); });
  new ClickablePreview(lowResDisplay_, [this] { AddLowRes(); });
  new ClickablePreview(overDisplay_, [this] { AddMouseOver(); });
  new ClickablePreview(replacementDisplay_, [this] { SearchReplacement(); });
  connect(search, &QPushButton::clicked, this, [this] { SearchReplacement(); });
  connect(replace_, &QPushButton::clicked, this, [this] { Replace(); });
  // This and the next signal also fire when code sets the boxes; loading_ tells the handlers to
  // ignore those changes.
  connect(percent_, &QCheckBox::toggled, this, [this](bool on) { PercentToggled(on); });
  connect(transparent_, &QCheckBox::toggled, this, [this](bool on) { TransparencyToggled(on); });
  connect(stretch_, &QCheckBox::toggled, this, [this](bool on) {
    // The viewport lies between a display and its scroll area, so the frame is two parents up. The
    // cast skips a display that is not framed.
    for (TAImageDisplay* d : {display_, lowResDisplay_, overDisplay_, currentDisplay_, replacementDisplay_})
      if (auto* s = qobject_cast<QScrollArea*>(d->parentWidget() ? d->parentWidget()->parentWidget() : nullptr))
        s->setWidgetResizable(on);
  });
  // The opener takes 1 as OK and anything else as Cancel. When FormOk fails the dialog stays open.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (FormOk()) done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  resize(700, 440);
}

// Covers a dialog destroyed without a closing call. After an earlier FormClose the pointers are
// already null and there is nothing left to free.
TFPropImm::~TFPropImm() { FormClose(); }

bool TFPropImm::ReplacePageShown() const { return tabs_->isTabVisible(tabs_->indexOf(replacePage_)); }

// Deletes a picture only while the document has not registered it; for a registered one just the
// dialog's pointer is dropped. The pointer is passed by reference so that it is null afterwards in
// both cases.
void TFPropImm::Release(TKDXoggetto*& object) {
  if (object && !object->Registered()) delete object;
  object = nullptr;
}

// Loads the values from PlacedImage, or the defaults of a new placement, and resets what an
// earlier use left. The opener sets the public pointers first and pairs this with FormClose.
void TFPropImm::FormShow() {
  tabs_->setCurrentIndex(0);
  // Held until the end, so that setting the boxes converts no size and changes no transparency.
  loading_ = true;
  blink_->stop();
  replace_->setText("Replace");
  replace_->setEnabled(false);
  Release(replacement_);
  // Nulled without being released: freeing them is the task of FormClose, which ended the previous
  // use.
  shown_ = lowRes_ = over_ = nullptr;
  transparency_.Forget();
  pictureChanged_ = changed_ = false;
  if (PlacedImage) {
    const TKDXrecord& r = PlacedImage->Record();
    alt_->setText(ToUnicode(r.Str(28, kAltLength)));
    // Bytes 3, 4 and 5 stand for Bottom, Center and Top. Any other byte shows as Center: 0 gives
    // -3, which is out of range, so index 1 is used.
    const int pos = r.U8(13) - 3;
    position_->setCurrentIndex(pos >= 0 && pos <= 2 ? pos : 1);
    border_->setChecked(r.U8(14) == 1);
    naturalW_ = r.I16(15);
    naturalH_ = r.I16(17);
    shownW_ = r.I16(19);
    shownH_ = r.I16(21);
    percent_->setChecked(r.U8(23) == 1);
    shown_ = PlacedImage->GetPictureObject();
    // Only the natural size is taken from the incoming picture; shownW_ and shownH_ keep the
    // placement's. GetPicture comes before the sizes at 85 and 87 are read, here as in the other
    // places that read them.
    if (IncomingImage) {
      shown_ = IncomingImage;
      shown_->GetPicture();
      naturalW_ = shown_->Record().I16(85);
      naturalH_ = shown_->Record().I16(87);
    }
    // A negative index means the placement has no such picture.
    if (r.I32(5) >= 0) lowRes_ = doc_.GetObject(immagine, r.I32(5));
    if (r.I32(9) >= 0) over_ = doc_.GetObject(immagine, r.I32(9));
  } else {
    // For a new placement an incoming picture goes before NewPlacementImage, and the shown size
    // starts as the natural one.
    shown_ = IncomingImage ? IncomingImage : NewPlacementImage;
    alt_->clear();
    position_->setCurrentIndex(1);
    border_->setChecked(false);
    percent_->setChecked(false);
    if (shown_) shown_->GetPicture();
    naturalW_ = shownW_ = shown_ ? shown_->Record().I16(85) : 0;
    naturalH_ = shownH_ = shown_ ? shown_->Record().I16(87) : 0;
  }
  // Replacing throughout the e-book makes sense only for a picture the document already holds.
  tabs_->setTabVisible(tabs_->indexOf(replacePage_), shown_ && shown_->Registered());
  ShowSizes();
  ShowPreviews();
  loading_ = false;
}

// shownW_ and shownH_ are pixels in both modes; the percent box changes only how they are
// displayed. A width of 200 for a natural 400 shows as 200 or as 50.
void TFPropImm::ShowSizes() {
  if (percent_->isChecked()) {
    x_->SetValue(PercentOfSide(shownW_, naturalW_));
    y_->SetValue(PercentOfSide(shownH_, naturalH_));
  } else {
    x_->SetValue(shownW_);
    y_->SetValue(shownH_);
  }
  naturalX_->setText(QString::number(naturalW_));
  naturalY_->setText(QString::number(naturalH_));
}

void TFPropImm::ShowPreviews() {
  ShowIn(display_, shown_);
  ShowIn(currentDisplay_, shown_);
  ShowIn(lowResDisplay_, lowRes_);
  ShowIn(overDisplay_, over_);
  ShowIn(replacementDisplay_, replacement_);
  const PictureRef picture = shown_ ? shown_->GetPicture() : nullptr;
  const bool gif = picture && picture->Format() == PictureFormat::Gif;
  // FormShow calls this with loading_ already set, so the old value is restored rather than
  // cleared. Without the guard, ticking the box to match the GIF would count as a change by the
  // user.
  const bool was = loading_;
  loading_ = true;
  transparent_->setEnabled(gif);
  if (gif) transparent_->setChecked(picture->GifTransparent());
  loading_ = was;
}

// Converts what the boxes hold now, typed values included, not the size first loaded. With a
// natural width of 800, 400 becomes 50 and unticking gives 400 again.
void TFPropImm::PercentToggled(bool on) {
  if (loading_) return;
  const int x = x_->Value(), y = y_->Value();
  if (on) {
    x_->SetValue(PercentOfSide(x, naturalW_));
    y_->SetValue(PercentOfSide(y, naturalH_));
  } else {
    x_->SetValue(SideOfPercent(x, naturalW_));
    y_->SetValue(SideOfPercent(y, naturalH_));
  }
}

void TFPropImm::TransparencyToggled(bool on) {
  if (loading_ || !shown_) return;
  // The picture object is shared by every placement: the change shows at once and, once OK takes it,
  // holds throughout the e-book; Cancel puts the picture back as it was.
  setEnabled(false);
  display_->hide();
  transparency_.Show(*shown_, on);
  display_->RefreshPicture();
  display_->show();
  setEnabled(true);
}

bool TFPropImm::TransparencyChanged() const { return transparency_.Changed(); }

void TFPropImm::PutTransparencyBack() { transparency_.PutBack(); }

void TFPropImm::AddLowRes() {
  if (!ChooseImage) return;
  // The chooser starts at the current picture if it is registered, otherwise at -1. A null answer
  // means cancelled and keeps the current picture.
  if (TKDXoggetto* chosen = ChooseImage(0, lowRes_ && lowRes_->Registered() ? lowRes_->Number() : -1)) {
    // Choosing the same picture again must not release it, or an unregistered one would be deleted
    // while chosen still points to it.
    if (chosen != lowRes_) Release(lowRes_);
    lowRes_ = chosen;
  }
  // Redrawn even after a cancelled choice, because the chooser can itself have altered a picture
  // on display.
  ShowPreviews();
}

void TFPropImm::DropLowRes() {
  // The placement keeps its low resolution picture until OK, which then writes -1 for it.
  Release(lowRes_);
  ShowPreviews();
}

void TFPropImm::AddMouseOver() {
  if (!ChooseImage) return;
  if (TKDXoggetto* chosen = ChooseImage(0, over_ && over_->Registered() ? over_->Number() : -1)) {
    if (chosen != over_) Release(over_);
    over_ = chosen;
  }
  ShowPreviews();
}

void TFPropImm::DropMouseOver() {
  Release(over_);
  ShowPreviews();
}

// Only makes a picture pending: the shown one is untouched until Replace. A cancelled search
// leaves an earlier pending picture in place.
void TFPropImm::SearchReplacement() {
  if (!ChooseImage) return;
  TKDXoggetto* chosen = ChooseImage(2, -1);
  if (!chosen) return;
  if (chosen != replacement_) Release(replacement_);
  replacement_ = chosen;
  replace_->setEnabled(true);
  blink_->start();
  ShowPreviews();
}

// A registered shown picture gets the new content at once, throughout the e-book and without
// waiting for OK; an unregistered one is simply exchanged. Choosing the shown picture itself only
// ends the pending state.
bool TFPropImm::Replace() {
  if (!replacement_ || !shown_) SearchReplacement();
  blink_->stop();
  replace_->setText("Replace");
  if (!replacement_ || !shown_) return false;
  // A transparency only previewed does not go with the picture replaced.
  if (replacement_ != shown_) PutTransparencyBack();
  if (replacement_ == shown_) {
    replacement_ = nullptr;
  } else if (shown_->Registered()) {
    // The registered picture takes the replacement's content (one undo step); an unregistered
    // replacement goes with it.
    TKDXoggetto* source = replacement_;
    // Cleared before the call, since the replacement can be gone after it and FormClose would
    // otherwise free it again.
    replacement_ = nullptr;
    shown_->ReplaceImage(source);
    pictureChanged_ = true;
  } else {
    Release(shown_);
    if (IncomingImage && !IncomingImage->Registered()) IncomingImage = nullptr;
    shown_ = replacement_;
    replacement_ = nullptr;
  }
  shown_->GetPicture();
  // The shown size goes back to the new natural size, so a size typed before is dropped.
  naturalW_ = shownW_ = shown_->Record().I16(85);
  naturalH_ = shownH_ = shown_->Record().I16(87);
  // Unticking percent with loading_ set skips the conversion; ShowSizes then fills the boxes from
  // the new pixels.
  loading_ = true;
  percent_->setChecked(false);
  loading_ = false;
  ShowSizes();
  if (Relayout) Relayout();
  replace_->setEnabled(false);
  ShowPreviews();
  return true;
}

// Registers nothing, so FormOk can run it on a copy to find out whether anything differs, and then
// on the real record.
void TFPropImm::WriteValues(TKDXrecord& r, bool newPlacement) const {
  // Read before the index at byte 0 is overwritten below; the area table is copied only if the
  // picture differs from this one.
  const int32_t pictureBefore = newPlacement ? -1 : r.I32(0);
  r.SetStr(28, kAltLength, FromUnicode(alt_->text().left(kAltLength)));
  // A control left as it was shown keeps the byte it was shown from, one it cannot show included (a
  // position or flag never set): OK as shown writes nothing.
  const int pos = r.U8(13) - 3;
  if (newPlacement || position_->currentIndex() != (pos >= 0 && pos <= 2 ? pos : 1))
    r.SetU8(13, static_cast<uint8_t>(position_->currentIndex() + 3));
  if (newPlacement || border_->isChecked() != (r.U8(14) == 1)) r.SetU8(14, border_->isChecked() ? 1 : 0);
  shown_->GetPicture();
  const int w = shown_->Record().I16(85), h = shown_->Record().I16(87);
  r.SetI16(15, static_cast<int16_t>(w));
  r.SetI16(17, static_cast<int16_t>(h));
  const bool percent = percent_->isChecked();
  // A size left as shown keeps the pixels it was shown for (whole percents cannot give every size back,
  // and a size never set shows as 0).
  auto side = [&](const TOvSpinEdit& e, int kept, int shownNatural, int natural, int at) {
    // What the box displayed for the stored size. With 100 pixels of 300 it showed 33; if it still
    // does, 100 is kept instead of the 99 that 33 percent gives. The clamp matters for a stored 0,
    // which the box shows as 1.
    const int shownFor = percent ? PercentOfSide(kept, shownNatural) : kept;
    int v = percent ? SideOfPercent(e.Value(), natural) : e.Value();
    if (e.Value() == ClampSpinValue(shownFor, e.MinValue(), e.MaxValue())) v = kept;
    // Leaves the stored number untouched, even one outside the range that the clamp below would
    // alter.
    if (!newPlacement && v == r.I16(at)) return;
    // Percents can pass the 16-bit limit: 200 percent of 20000 is 40000, stored as 32767.
    r.SetI16(at, static_cast<int16_t>(std::clamp(v, 0, 32767)));
  };
  // Pixels are stored in percent mode too: 50 typed for a natural width of 640 writes 320, and
  // byte 23 only remembers the mode.
  side(*x_, shownW_, naturalW_, w, 19);
  side(*y_, shownH_, naturalH_, h, 21);
  if (newPlacement || percent != (r.U8(23) == 1)) r.SetU8(23, percent ? 1 : 0);
  // The placement's clickable areas (and their links) stay; a new picture brings its own only if it has some.
  if (shown_->Registered() && (newPlacement || (shown_->Index() != pictureBefore && PictureHasAreas(*shown_))))
    std::memcpy(r.Data() + 73, shown_->Record().Data() + 182, kAreaTableSize);
  // A picture not yet registered has no index and is written as -1, like a missing one. FormOk
  // fills these in once it has registered them.
  auto index = [](const TKDXoggetto* o) { return o && o->Registered() ? o->Index() : int32_t(-1); };
  r.SetI32(0, index(shown_));
  r.SetI32(5, index(lowRes_));
  r.SetI32(9, index(over_));
}

// Works in a fixed order: find out whether anything changed, take the transparency, let the opener
// record its undo step, and only then write the record and register new pictures.
bool TFPropImm::FormOk() {
  if (!shown_) return false;
  // Ticked and unticked again: the picture keeps exactly what it had.
  if (!TransparencyChanged()) PutTransparencyBack();
  // Remembered now because PlacedImage is no longer null by the time the values are written.
  const bool newPlacement = !PlacedImage;
  // The values go into a copy first: OK with the placement as it was writes nothing and records no step.
  changed_ = newPlacement || pictureChanged_ || TransparencyChanged();
  // An unregistered picture always counts as a change, since OK has to register it. The comparison
  // below therefore only meets pictures that have an index.
  for (const TKDXoggetto* o : {shown_, lowRes_, over_}) changed_ = changed_ || (o && !o->Registered());
  // PlacedImage cannot be null here, as a new placement has already set changed_.
  if (!changed_) {
    TKDXrecord r = PlacedImage->Record();
    WriteValues(r, false);
    std::vector<uint8_t> was(size_t(TKDXrecord::Size())), now(size_t(TKDXrecord::Size()));
    PlacedImage->Record().CopyTo(was.data(), TKDXrecord::Size());
    r.CopyTo(now.data(), TKDXrecord::Size());
    changed_ = was != now;
  }
  // Still an OK for the caller; Changed() tells that nothing was written.
  if (!changed_) return true;
  // The transparency the box shows is the picture's from now on: the picture as it was is kept for
  // undo first (the opener makes it one step with the placement's).
  if (TKDXoggetto* object = transparency_.Object()) transparency_.Take(doc_, *object);
  // Has to come before WriteValues, or the undo step would hold the new values.
  if (PlacedImage && BeforeWrite) BeforeWrite();
  // The new placement is left unregistered in PlacedImage, where the opener picks it up to insert
  // it.
  if (!PlacedImage) {
    PlacedImage = NewDocumentObject(&doc_, immagineNew);
    PlacedImage->ResetToDefaults();
    PlacedImage->InitContent();
  }
  TKDXrecord& r = PlacedImage->Record();
  WriteValues(r, newPlacement);
  // The pictures held that are not registered yet are registered, in this order, and named.
  auto index = [this](TKDXoggetto* o) {
    if (!o) return int32_t(-1);
    // The count is asked at each registration, so a second new picture does not reuse the first
    // one's number. A picture held in two roles is registered once and gives the same index for
    // both.
    if (!o->Registered()) o->Register(doc_.ObjectCount(immagine));
    return o->Index();
  };
  // Replaces the -1 that WriteValues put in for pictures without an index.
  r.SetI32(0, index(shown_));
  r.SetI32(5, index(lowRes_));
  r.SetI32(9, index(over_));
  return true;
}

void TFPropImm::FormClose() {
  blink_->stop();
  // Closed without OK (Cancel, Escape, the window's close box): a transparency ticked is taken back.
  PutTransparencyBack();
  Release(replacement_);
  // The shown picture is often the very object handed in. The second pointer is cleared first, so
  // that the releases below do not delete one object twice.
  if (shown_ == IncomingImage || shown_ == NewPlacementImage) {
    if (IncomingImage == shown_) IncomingImage = nullptr;
    if (NewPlacementImage == shown_) NewPlacementImage = nullptr;
  }
  // After an OK that wrote the placement, these pictures are registered and only the pointers go;
  // after Cancel the unregistered ones are deleted.
  Release(shown_);
  Release(IncomingImage);
  Release(NewPlacementImage);
  Release(lowRes_);
  Release(over_);
  // A cached dialog lives on after closing, so its previews must not go on showing pictures from
  // this use.
  for (TAImageDisplay* d : {display_, lowResDisplay_, overDisplay_, currentDisplay_, replacementDisplay_})
    d->ShowPicture(nullptr);
}

}  // namespace vellum
