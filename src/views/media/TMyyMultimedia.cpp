// The media view: player, placeholders, database icons, repeats and sizes.
#include "views/media/TMyyMultimedia.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <filesystem>

#include "common/system/ProgramFlags.h"
#include "common/system/ProgramProfile.h"
#include "common/Messages.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/RegularFile.h"
#include "platform/Win1252.h"
#include "textbox/CellBox.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/media/MediaSizes.h"
#include "views/objects/ObjectViewFactory.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyMediaPlayer.h"
#include "views/media/TMyyFloating.h"
#include "views/objects/TimBackup.h"

namespace vellum {

namespace {
// Name/value block (kind 13): the database sub-type and the picture shown for sub-type 18.
constexpr int kDbSubType = 46;
constexpr int kDbPicture = 47;

// Tells whether path lies below folder once links and ".." are resolved. The added slash makes the
// match end at a folder name: /tmp/work2/a.avi is not inside /tmp/work, and /tmp/work/../a.avi is
// compared as /tmp/a.avi. An empty argument or a path that can't be resolved counts as outside.
bool InsideFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  return p.string().rfind(f.string() + "/", 0) == 0;
}
}  // namespace

TMyyMultimedia::TMyyMultimedia(QWidget* parent) : TMyyVisual(parent) {
  UndoLabel = "Modify multimedia";
  HasOwnPopup = true;
  setFocusPolicy(Qt::StrongFocus);
  Group()->SetSizeMode(2);
}

// The children are deleted here and not left to the QWidget destructor, because their callbacks
// and event filter use this object and must not outlive its members.
TMyyMultimedia::~TMyyMultimedia() {
  FreePlaceholder();
  FreePlayer();
}

// Gives the number the other methods branch on: 7 for a name/value block, otherwise the status of
// the object. Modes 1 to 4 get a player, 6 a placeholder, and 0 means there is no model or the
// status is 0.
int TMyyMultimedia::MediaMode() const {
  if (!model_) return 0;
  return model_->Kind() == dbloc ? 7 : model_->Status();
}

TKDXCustomFrameSet* TMyyMultimedia::FrameSet() const {
  return dynamic_cast<TKDXCustomFrameSet*>(const_cast<TMyyMultimedia*>(this)->GetFrameSet());
}

// Previews in dialogs play nothing: media there are neither opened nor played. (The main windows follow
// page links in the frame set itself, so following links does not tell a preview.)
bool TMyyMultimedia::PlayingAllowed() const {
  const TKDXCustomFrameSet* fs = FrameSet();
  return fs && fs->PlaysMedia;
}

// The kind is tested before the byte is read because these offsets belong to multimedia records; a
// name/value block has other data in its record.
bool TMyyMultimedia::NoControls() const { return model_ && model_->Kind() == multiMedia && model_->Record().U8(mediarec::Action) != 0; }
bool TMyyMultimedia::Percent() const { return model_ && model_->Kind() == multiMedia && model_->Record().U8(mediarec::Percent) != 0; }

// The raw fields, which are pixels or percentages depending on Percent(); callers must convert
// them before using them as a size.
QSize TMyyMultimedia::FieldSize() const {
  if (!model_ || model_->Kind() != multiMedia) return QSize(18, 18);
  return QSize(model_->Record().I16(mediarec::Width), model_->Record().I16(mediarec::Height));
}

// A box in a table cell measures against the cell; any other against the page's client height.
int TMyyMultimedia::ReferenceHeight() const {
  TKDXbox* box = ParentBox();
  // With 0 as reference PercentOf gives 0 and ToPercent refuses, so a view without a box never
  // divides by zero and keeps its stored percentage.
  if (!box) return 0;
  // The cell test comes first, since a cell box that also has a page would otherwise be measured
  // against the whole page.
  if (dynamic_cast<CellBox*>(box)) return box->height();
  if (TKDXpage* page = box->Page()) return page->viewport()->height();
  return box->height();
}

// ---------------------------------------------------------------------------------------------- player

void TMyyMultimedia::MakePlayer() {
  player_ = new TMyMediaPlayer(this);
  // Stays hidden until ApplySize knows whether this object shows its controls.
  player_->hide();
  player_->setToolTip(toolTip());
  player_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(player_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopUpOwnMenu(player_->mapToGlobal(at));
  });
  // A release on the bar goes to the child and not to this view, so the focus is handed over here,
  // as long as the view can be edited.
  player_->OnMouseUp = [this](QPoint) {
    if (focusPolicy() != Qt::NoFocus && !IsReadOnly() && !IsInactive()) setFocus(Qt::MouseFocusReason);
  };
  player_->OnDblClick = [this] { DoDblClick(); };
  // Without a backend there is no engine to connect to; the bar itself still exists and is laid
  // out as usual.
  if (MediaPlayer* engine = player_->Engine())
    connect(engine, &MediaPlayer::Failed, this, [this](const QString& message) {
      // Found out while loading: the view stays, without playing by itself.
      RemainingPlays = 0;
      ShowError(FromUnicode(message));
    });
}

void TMyyMultimedia::FreePlayer() {
  delete player_;
  player_ = nullptr;
  DisplayRect = QRect();
}

// The file of the stored file object, only when it is a regular file in the document's work folder
// (extracted there, or copied there when the user chose it): never a path a document names elsewhere.
std::string TMyyMultimedia::PlayableFile() const {
  if (!model_ || model_->Kind() != multiMedia || model_->Record().I32(mediarec::Source) == -1) return {};
  TKDXoggetto* file = model_->GetPictureObject();
  TKDXset* doc = model_->Owner();
  if (!file || !doc || file->Kind() != genLink) return {};
  // ExtractFile comes before both tests, as they look at the file on disk. An empty result tells
  // OpenMedia to leave the player closed.
  const std::string path = file->ExtractFile();
  if (!IsReadableRegularFile(path) || !InsideFolder(path, doc->GetWorkFolder())) return {};
  return path;
}

// Loads the object's file into the existing player and, for media without controls in reading
// mode, starts it. UpdateView calls this on each update, so the previous media is closed first and
// its pending notification dropped. With no playable file the player stays closed.
void TMyyMultimedia::OpenMedia() {
  if (!player_ || !model_ || model_->Record().I32(mediarec::Source) == -1) return;
  player_->Notify = false;
  player_->Close();
  player_->FileName = PlayableFile();
  if (player_->FileName.empty()) return;
  const bool allowed = PlayingAllowed();
  bool open = false;
  if (allowed) {
    std::string error;
    open = player_->Open(error);
    if (!open) {
      // Without a media backend nothing plays and nothing is said: the view is a placeholder.
      if (!error.empty()) ShowError(error);
      RemainingPlays = 0;
    }
  }
  // Pictures are drawn by this view's paintEvent, so the view itself is what the player asks to
  // repaint.
  player_->Display = this;
  if (NoControls()) {
    player_->OnNotify = [this] { Replay(); };
    // Play takes its copy of Notify when it starts, so the flag is raised before the call and
    // lowered after it. A play started in some other way then does not set off Replay.
    player_->Notify = true;
    if (open) RemainingPlays = model_->Record().I16(mediarec::Repeats);
    if (RemainingPlays != 0 && IsReadOnly() && allowed) player_->Play();
    if (!allowed) player_->Stop();
    player_->Notify = false;
  } else {
    player_->OnNotify = nullptr;
  }
}

// Runs from the event loop after a play has ended and starts the next one if any are left. Because
// the call is queued, another play may have begun meanwhile, and that one is left alone.
void TMyyMultimedia::Replay() {
  if (!player_ || player_->Mode() == MediaPlayer::Mode::Playing) return;
  player_->Notify = false;
  player_->Stop();
  // -1 repeats without end. Otherwise the count covers the plays after the first: with 2 stored,
  // OpenMedia starts one play, Replay starts two more while counting 2, 1, 0, and the next end
  // returns here, which makes three in all.
  if (RemainingPlays != -1) {
    if (RemainingPlays <= 0) return;
    --RemainingPlays;
  }
  player_->Notify = true;
  const TKDXCustomFrameSet* fs = FrameSet();
  // The mode is asked again because it may have changed since the play ended. The count has gone
  // down by then either way; SetReadOnly reloads it when reading mode is entered again.
  if (fs && fs->PlaysMedia && fs->ReadOnly()) player_->Play();
  player_->Notify = false;
}

// ---------------------------------------------------------------------------------------------- placeholders

void TMyyMultimedia::FreePlaceholder() {
  delete placeholder_.data();
  placeholder_ = nullptr;
}

// Creates the control for placeholderKind_ unless there is one already, so UpdateView must free
// the old control when the kind changes. Kinds without a control here, such as 1, 2 and 9, leave
// placeholder_ null and are drawn by paintEvent.
void TMyyMultimedia::MakePlaceholder() {
  if (placeholder_) return;
  QWidget* c = nullptr;
  switch (placeholderKind_) {
    case 3: c = new QLineEdit(this); break;
    case 4: c = new QPlainTextEdit(this); break;
    case 5: c = new QRadioButton(this); break;
    case 6: c = new QCheckBox(this); break;
    case 7: c = new QListWidget(this); break;
    case 8: c = new QComboBox(this); break;
    default: return;
  }
  c->setGeometry(rect());
  c->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(c, &QWidget::customContextMenuRequested, this, [this, c](const QPoint& at) {
    PopUpOwnMenu(c->mapToGlobal(at));
  });
  c->installEventFilter(this);
  // Mouse events of a scrolling control arrive at its viewport, so the filter has to sit there as
  // well.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(c)) area->viewport()->installEventFilter(this);
  // A child made after its parent is on screen stays hidden until it is shown explicitly.
  c->show();
  placeholder_ = c;
}

bool TMyyMultimedia::eventFilter(QObject* watched, QEvent* e) {
  // The parent test catches the viewport of a list or text field. Returning true keeps the double
  // click from the control, so it opens the view's own action and does not select a word, for
  // example.
  if (e->type() == QEvent::MouseButtonDblClick && placeholder_ &&
      (watched == placeholder_ || watched->parent() == placeholder_)) {
    DoDblClick();
    return true;
  }
  return TMyyVisual::eventFilter(watched, e);
}

// Reads the text or state of the live control, and gives an empty string without one. The casts
// depend on placeholderKind_ matching the class made in MakePlaceholder, which holds because
// UpdateView frees the control before it stores another kind.
std::string TMyyMultimedia::GetValue() const {
  QWidget* c = placeholder_;
  if (!c) return {};
  switch (placeholderKind_) {
    case 3: return FromUnicode(static_cast<QLineEdit*>(c)->text());
    case 4: return FromUnicode(static_cast<QPlainTextEdit*>(c)->toPlainText());
    case 5:
    case 6: return static_cast<QAbstractButton*>(c)->isChecked() ? "checked" : "";
    case 7: {
      const QListWidgetItem* item = static_cast<QListWidget*>(c)->currentItem();
      return item ? FromUnicode(item->text()) : std::string();
    }
    case 8: return FromUnicode(static_cast<QComboBox*>(c)->currentText());
    default: return {};
  }
}

void TMyyMultimedia::SetValue(const std::string& value) {
  QWidget* c = placeholder_;
  if (!c) return;
  switch (placeholderKind_) {
    case 3: static_cast<QLineEdit*>(c)->setText(ToUnicode(value)); break;
    case 4: static_cast<QPlainTextEdit*>(c)->setPlainText(ToUnicode(value)); break;
    case 5:
    // Letter case doesn't matter, and a value other than "checked" clears the button.
    case 6: static_cast<QAbstractButton*>(c)->setChecked(LowerCase1252(value) == "checked"); break;
    // Lists and combo boxes keep their contents: a value given to kinds 7 and 8 is ignored.
    default: break;
  }
}

// Tells whether the object is hidden in the given mode. What can be hidden at all is a custom
// object of status 1 or a name/value block of sub-type 1 or 9 to 19, and then in reading mode;
// sub-type 21, for one, stays visible in both.
bool TMyyMultimedia::HiddenInMode(bool readOnly) const {
  if (!model_) return false;
  const int mode = MediaMode();
  if (mode == 6) {
    const TKDXset* doc = model_->Owner();
    const int32_t n = model_->Record().I32(mediarec::Source);
    const TKDXoggetto* o = doc && n != -1 ? doc->ObjectByNumber(n) : nullptr;
    return o && o->Kind() == custom && o->Status() == 1 ? readOnly : false;
  }
  if (mode == 7) {
    const int sub = model_->Record().U8(kDbSubType);
    return sub == 1 || (sub >= 9 && sub <= 19) ? readOnly : false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------- update and sizes

void TMyyMultimedia::ObjectChanged() {
  UpdateView();
  if (TKDXCustomFrameSet* fs = FrameSet()) {
    OwnPopup = fs->Popup(TKindPopup::Multimedia);
    PopupMenu = OwnPopup;
    MenuPopsUpByItself = TKDXCustomFrameSet::PopupShowsItself(TKindPopup::Multimedia);
  }
}

// Brings the child widgets in line with the model, then loads the media and sizes the view.
// ApplySize comes after the player and placeholderKind_ are settled because it lays out the one
// and chooses the control by the other.
void TMyyMultimedia::UpdateView() {
  if (!parentWidget() || !model_) return;
  // Both are cleared first since ApplySize sets at most one of them, and paintEvent would go on
  // drawing a leftover from the former mode.
  icon_ = nullptr;
  picture_.reset();
  const int mode = MediaMode();
  if (mode >= 1 && mode <= 4) {
    if (!player_) MakePlayer();
  } else {
    FreePlayer();
  }
  if (mode == 6) {
    const TKDXset* doc = model_->Owner();
    const int32_t n = model_->Record().I32(mediarec::Source);
    const TKDXoggetto* o = doc && n != -1 ? doc->ObjectByNumber(n) : nullptr;
    const uint8_t kind = o && o->Kind() == custom ? o->Status() : 0;
    // While the kind is unchanged the control is kept, and with it whatever was typed or ticked in
    // it.
    if (kind != placeholderKind_) FreePlaceholder();
    placeholderKind_ = kind;
  } else {
    FreePlaceholder();
    placeholderKind_ = 0;
  }
  OpenMedia();
  ApplySize();
  const QString hint = ToUnicode(model_->GetDescription());
  setToolTip(hint);
  if (player_) player_->setToolTip(hint);
}

void TMyyMultimedia::ApplySize() {
  const int mode = MediaMode();
  QSize fields = FieldSize();
  // Fields are pixels from here on: a stored width of 50 with 600 available becomes 300.
  if (Percent()) fields = QSize(PercentOf(fields.width(), AvailableWidth), PercentOf(fields.height(), ReferenceHeight()));
  if (mode >= 1 && mode <= 5) {
    const QSize bar(TMyMediaPlayer::kBarWidth, TMyMediaPlayer::kBarHeight);
    const MediaLayout l = LayoutMedia(mode, NoControls(), fields, bar);
    resize(l.view);
    DisplayRect = l.display;
    Group()->SetSizeMode(l.sizeMode);
    if (player_) {
      player_->setVisible(l.barShown);
      PlaceBar();
    }
    if (mode == 1 || mode == 2) {
      // The pointer refers to the shared image and is not owned here, so it must not be deleted.
      if (!l.barShown) icon_ = &SharedIcon("nota");
    }
    return;
  }
  Group()->SetSizeMode(1);
  if (mode == 6) {
    const TKDXCustomFrameSet* fs = FrameSet();
    const bool hiddenTmp = HiddenInMode(IsReadOnly()) && fs && fs->IsShowingTmpFrameSet();
    resize(PlaceholderSize(placeholderKind_, fields, FormFieldMetrics(), hiddenTmp));
    // Kind 2 is sized from the record's fields and not from a control, so it gets the same size
    // mode as a video.
    if (placeholderKind_ == 2) Group()->SetSizeMode(2);
    // Comes after the resize, because a new control takes its geometry from rect().
    MakePlaceholder();
    return;
  }
  // A name/value block: its database icon, or the picture it names.
  const int sub = model_->Record().U8(kDbSubType);
  if (sub == 18) {
    TKDXset* doc = model_->Owner();
    TKDXoggetto* pic = doc ? doc->GetObject(immagine, model_->Record().I32(kDbPicture)) : nullptr;
    picture_ = pic ? pic->GetPicture() : nullptr;
    // The picture's own size decides; a missing or empty one falls back to an 18 x 18 box, which
    // paintEvent fills in grey.
    const QSize s = picture_ && picture_->HasGraphic() ? QSize(picture_->Width(), picture_->Height()) : QSize(18, 18);
    resize(s);
    return;
  }
  const QImage& icon = SharedIcon(DatabaseIconName(sub));
  // A null image becomes a null pointer, so paintEvent goes on to the grey box and does not draw
  // nothing.
  icon_ = icon.isNull() ? nullptr : &icon;
  resize(DatabaseIconWidth(sub), 18);
}

void TMyyMultimedia::PlaceBar() {
  if (player_) player_->move(0, 0);
}

void TMyyMultimedia::SetAvailableWidth(int32_t width) {
  TMyyVisual::SetAvailableWidth(width);
  if (!model_ || !parentWidget()) return;
  const int mode = MediaMode();
  // Sizes in pixels don't depend on the width offered, and the sounds of modes 1 and 2 take the
  // size of the icon or the bar, so neither needs a new layout.
  if (mode < 3 || mode > 7 || !Percent()) return;
  const QSize fields = FieldSize();
  int w = std::max(PercentOf(fields.width(), AvailableWidth), 1);
  const int h = std::max(PercentOf(fields.height(), ReferenceHeight()), 1);
  // The buttons need their full width: 20 % of 500 would be 100, which is raised to 141.
  if (player_ && !NoControls()) w = std::max(w, int(TMyMediaPlayer::kBarWidth));
  resize(w, h);
  if (player_) {
    DisplayRect = NoControls() ? rect() : QRect(0, TMyMediaPlayer::kBarHeight, w, std::max(h - TMyMediaPlayer::kBarHeight, 0));
    PlaceBar();
  }
}

void TMyyMultimedia::resizeEvent(QResizeEvent* e) {
  TMyyVisual::resizeEvent(e);
  if (placeholder_) placeholder_->setGeometry(rect());
}

// ---------------------------------------------------------------------------------------------- modes

void TMyyMultimedia::SetReadOnly(bool on) {
  // Read before the base class changes it, so that setting reading mode twice does not restart a
  // running play.
  const bool was = IsReadOnly();
  TMyyVisual::SetReadOnly(on);
  TKDXCustomFrameSet* fs = FrameSet();
  if (!player_ || !fs) return;
  // Editing and frame sets that play no media both stop the player, which also cancels the
  // notification of the play under way.
  if (!fs->PlaysMedia || !on) {
    player_->Stop();
  } else if (!was) {
    // Entering reading mode: a media that plays by itself starts its plays again.
    if (NoControls()) {
      RemainingPlays = model_->Record().I16(mediarec::Repeats);
      player_->Notify = true;
    }
    player_->Play();
    player_->Notify = false;
  }
}

// ---------------------------------------------------------------------------------------------- resizing

void TMyyMultimedia::MoveStart() {
  // The step is recorded before the drag begins, while the record still has the old size that
  // MoveStop will overwrite.
  if (model_ && model_->Kind() == multiMedia && CurrentProgramProfile() != ProgramProfile::Reading)
    RecordUndoStep<TimBackup>(this, 0, "Multimedia resize");
  TMyyVisual::MoveStart();
}

// Stores the size reached by dragging, as pixels or percentages in the way the record already
// uses. The bar is not part of the stored height: a 200 x 130 view with controls stores 200 x 100,
// and LayoutMedia adds the 30 pixels back.
void TMyyMultimedia::MoveStop() {
  if (model_ && model_->Kind() == multiMedia && CurrentProgramProfile() != ProgramProfile::Reading) {
    const int mode = MediaMode();
    int w = width(), h = height();
    if (mode >= 1 && mode <= 4) {
      if (NoControls()) {
        DisplayRect = rect();
      } else {
        h = height() - TMyMediaPlayer::kBarHeight;
        if (w < TMyMediaPlayer::kBarWidth) resize(TMyMediaPlayer::kBarWidth, height());
        // The width is read again because the resize may just have widened the view; w would
        // otherwise still hold the narrower dragged width.
        w = width();
        DisplayRect = QRect(0, TMyMediaPlayer::kBarHeight, w, std::max(h, 0));
      }
    }
    // The fields are signed 16-bit, so larger sizes are held at 32767 and don't wrap to negative
    // ones.
    int16_t wf = int16_t(std::clamp(w, 0, 32767)), hf = int16_t(std::clamp(h, 0, 32767));
    TKDXrecord& r = model_->Record();
    if (Percent()) {
      // A size with no reference to measure against keeps the percentage it had.
      if (!ToPercent(w, AvailableWidth, wf)) wf = r.I16(mediarec::Width);
      if (!ToPercent(h, ReferenceHeight(), hf)) hf = r.I16(mediarec::Height);
    }
    r.SetI16(mediarec::Width, wf);
    r.SetI16(mediarec::Height, hf);
  }
  TMyyVisual::MoveStop();
}

void TMyyMultimedia::DblClick() {
  if (TKDXCustomFrameSet* fs = FrameSet()) fs->DoProperties(this);
  TMyyVisual::DblClick();
}

// ---------------------------------------------------------------------------------------------- painting

void TMyyMultimedia::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool video = player_ && !DisplayRect.isEmpty();
  if (video && !player_->Frame().isNull()) {
    p.fillRect(DisplayRect, Qt::black);
    // The picture keeps its proportions and is centred on black: 320 x 240 in a 200 x 200 area
    // becomes 200 x 150, with 25 pixels left free above and below.
    const QSize fitted = player_->Frame().size().scaled(DisplayRect.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(DisplayRect.center());
    p.drawImage(target, player_->Frame());
    return;
  }
  // In reading mode only a video that cannot play shows its place.
  const bool cannotPlay = video && player_->Mode() == MediaPlayer::Mode::NotOpen;
  if (IsReadOnly() && !cannotPlay) return;
  if (icon_) {
    // The shared tiles are square: they fill the icon's height from the left.
    p.drawImage(QRect(0, 0, height(), height()), *icon_);
  } else if (picture_ && picture_->HasGraphic()) {
    picture_->Draw(p, QRectF(0, 0, picture_->Width(), picture_->Height()));
  } else {
    // A video that can't play fills just its own area, so the grey stays clear of the space kept
    // for the bar.
    const QRect r = cannotPlay ? DisplayRect : rect();
    p.fillRect(r, QColor(0xC0, 0xC0, 0xC0));
    p.setPen(Qt::black);
    // A one-pixel outline is drawn one pixel past the given width and height, hence the smaller
    // rectangle; the right and bottom edges would otherwise be cut off.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

// ---------------------------------------------------------------------------------------------- registration

namespace {
// The box becomes the Qt parent of the new view, and so deletes it along with itself.
TMyyVisual* MakeMedia(TKDXbox& box) { return new TMyyMultimedia(&box); }
TMyyVisual* MakeFloating(TKDXbox& box) { return new TMyyFloating(&box); }
}  // namespace

// Gives the view factory the makers for both classes; it has to run before the factory can use
// them.
void RegisterMediaViews() {
  RegisterObjectViewMaker(ObjectViewClass::Multimedia, &MakeMedia);
  RegisterObjectViewMaker(ObjectViewClass::Floating, &MakeFloating);
}

}  // namespace vellum
