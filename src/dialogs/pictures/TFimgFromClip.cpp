// The picture from the clipboard.
#include "dialogs/pictures/TFimgFromClip.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QBuffer>
#include <QButtonGroup>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <vector>

#include "authoring/widgets/TOvSpinEdit.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pictures/PictureCodecs.h"
#include "platform/OvClipbrd.h"
#include "views/objects/TKDXpictureDisplay.h"

namespace vellum {

namespace fs = std::filesystem;

// Turns the clipboard's bitmap into an image object of the document. FormShow reads the clipboard
// once into clip_; BuildPreview then encodes clip_ in the chosen format to a temporary file, shows
// that file and both sizes, and runs again after a change of format, quality or transparency.
// FormOk makes ClipImage from the latest temporary file, so what is previewed is what is taken. An
// empty tempFile_ means there is nothing to take, and FormClose deletes the file before each
// rebuild and in the destructor.
TFimgFromClip::TFimgFromClip(TKDXset& document, QWidget* parent) : QDialog(parent), doc_(document) {
  setObjectName("FimgFromClip");
  setWindowTitle("Insert image:");
  auto* top = new QVBoxLayout(this);
  auto* page = new QGroupBox("From clipboard");
  auto* p = new QVBoxLayout(page);
  auto* kinds = new QHBoxLayout;
  kinds->addWidget(new QLabel("Choose format:"));
  emf_ = new QRadioButton("EMF");
  emf_->setObjectName("RBemf");
  wmf_ = new QRadioButton("WMF");
  wmf_->setObjectName("RBwmf");
  bitmap_ = new QRadioButton("bitmap");
  bitmap_->setObjectName("RBbitmap");
  bitmap_->setChecked(true);
  // The clipboard of this platform carries no metafiles.
  emf_->setEnabled(false);
  wmf_->setEnabled(false);
  for (QRadioButton* b : {emf_, wmf_, bitmap_}) kinds->addWidget(b);
  kinds->addStretch(1);
  p->addLayout(kinds);
  auto* convert = new QHBoxLayout;
  convert->addWidget(new QLabel("Import as:"));
  gif_ = new QRadioButton("GIF");
  gif_->setObjectName("RBgif");
  gif_->setChecked(true);
  jpg_ = new QRadioButton("JPG");
  jpg_->setObjectName("RBjpg");
  // Every colour kept, as a PNG picture from disk keeps it.
  png_ = new QRadioButton("PNG");
  png_->setObjectName("RBpng");
  quality_ = new TOvSpinEdit;
  quality_->setObjectName("Equalita");
  quality_->SetMinValue(0);
  quality_->SetMaxValue(100);
  quality_->SetValue(25);
  transparent_ = new QCheckBox("Transparent");
  transparent_->setObjectName("CBtrans");
  convert->addWidget(gif_);
  convert->addWidget(jpg_);
  convert->addWidget(png_);
  // The two rows of choices are two groups: the kind of the clipboard's picture and the format it becomes.
  auto* kindGroup = new QButtonGroup(this);
  // Both rows end up as children of the same group box, where Qt makes radio buttons exclude one
  // another. Without separate button groups, choosing JPG would clear the "bitmap" choice.
  for (QRadioButton* b : {emf_, wmf_, bitmap_}) kindGroup->addButton(b);
  auto* formatGroup = new QButtonGroup(this);
  for (QRadioButton* b : {gif_, jpg_, png_}) formatGroup->addButton(b);
  convert->addWidget(new QLabel("Quality:"));
  convert->addWidget(quality_);
  convert->addWidget(transparent_);
  convert->addStretch(1);
  p->addLayout(convert);
  auto* sizes = new QHBoxLayout;
  from_ = new QLabel;
  to_ = new QLabel;
  sizes->addWidget(new QLabel("From:"));
  sizes->addWidget(from_);
  sizes->addWidget(new QLabel("To:"));
  sizes->addWidget(to_);
  sizes->addStretch(1);
  p->addLayout(sizes);
  preview_ = new TAImage;
  auto* scroll = new QScrollArea;
  scroll->setWidget(preview_);
  scroll->setMinimumSize(320, 220);
  p->addWidget(scroll, 1);
  top->addWidget(page, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("&Ok");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  // Going from GIF to JPG toggles two buttons, so the preview is built twice. That leaves no stray
  // file, because BuildPreview starts by deleting the one before.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{gif_, jpg_, png_, transparent_})
    connect(b, &QAbstractButton::toggled, this, [this] {
      if (!loading_) BuildPreview();
    });
  connect(quality_, &TOvSpinEdit::BtnClick, this, [this] { BuildPreview(); });
  connect(quality_, &TOvSpinEdit::Return, this, [this] { BuildPreview(); });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (FormOk()) done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  resize(520, 420);
}

TFimgFromClip::~TFimgFromClip() { FormClose(); }

void TFimgFromClip::FormShow() {
  // An image from an earlier showing must not be taken for this one's. A clipboard that cannot be
  // read leaves clip_ null, which BuildPreview shows as an empty preview.
  ClipImage = nullptr;
  clip_ = QImage();
  try {
    OvClipboard().GetAnyPicture(clip_);
  } catch (const std::exception&) {
    clip_ = QImage();
  }
  BuildPreview();
}

void TFimgFromClip::BuildPreview() {
  FormClose();
  const bool gif = gif_->isChecked();
  const bool png = png_->isChecked();
  quality_->setEnabled(jpg_->isChecked());
  transparent_->setEnabled(gif);
  preview_->SetImageNameL("");
  if (clip_.isNull()) {
    from_->clear();
    to_->clear();
    return;
  }
  // Override cursors stack, so each set needs its restore: a return added between here and
  // restoreOverrideCursor would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<uint8_t> bytes;
  bool ok;
  if (gif) {
    // The transparent colour of a bitmap is that of its bottom-left pixel.
    const int64_t colour = int64_t(clip_.pixel(0, clip_.height() - 1) & 0xFFFFFF);
    // The mask above drops the alpha byte: a pixel of 0xFFFF0000 gives 0xFF0000, which is
    // 16711680. With the box unticked the pointer stays null and no colour is passed.
    const int64_t* see = transparent_->isChecked() ? &colour : nullptr;
    // The fixed 216-colour palette is tried only when encoding with the optimised one returns
    // false.
    ok = EncodeGifWith(clip_, GifPalette::Optimised, see, bytes) || EncodeGifWith(clip_, GifPalette::Web216, see, bytes);
  } else if (png) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    ok = buffer.open(QIODevice::WriteOnly) && clip_.save(&buffer, "PNG");
    bytes.assign(encoded.begin(), encoded.end());
  } else {
    ok = EncodeJpeg(clip_, quality_->Value(), bytes);
  }
  if (ok) {
    tempFile_ = doc_.UniqueWorkFileName(gif ? "tmpclip.gif" : png ? "tmpclip.png" : "tmpclip.jpg");
    std::ofstream out(tempFile_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) tempFile_.clear();
  }
  QApplication::restoreOverrideCursor();
  // The "From" figure counts two bytes for each pixel, so 640 by 480 shows 614400. The product is
  // made in 64 bits so that a large picture does not overflow an int.
  from_->setText(QString::number(qint64(clip_.width()) * clip_.height() * 2));
  to_->setText(tempFile_.empty() ? QString() : QString::number(bytes.size()));
  if (!tempFile_.empty()) {
    preview_->SetImageNameL(tempFile_);
    // The scroll area does not resize its widget, so the preview must take the new picture's size
    // itself.
    preview_->adjustSize();
  }
}

// On false the OK handler leaves the dialog open. The transparency tick counts only together with
// GIF, since the box keeps its tick while it is disabled for the other formats.
bool TFimgFromClip::FormOk() {
  if (tempFile_.empty() || clip_.isNull()) return false;
  try {
    ClipImage = doc_.NewImageObject(tempFile_, gif_->isChecked() && transparent_->isChecked(), clip_.width(), clip_.height());
  } catch (const std::exception&) {
    ClipImage = nullptr;
  }
  return ClipImage != nullptr;
}

// Clearing the name makes a second call do nothing and makes FormOk refuse until a new preview is
// built. A failed deletion is ignored.
void TFimgFromClip::FormClose() {
  if (tempFile_.empty()) return;
  std::error_code ec;
  fs::remove(tempFile_, ec);
  tempFile_.clear();
}

void TFimgFromClip::SetConvertToGif(bool gif) { (gif ? gif_ : jpg_)->setChecked(true); }
void TFimgFromClip::SetTransparent(bool on) { transparent_->setChecked(on); }
// Setting the value from code is followed by a rebuild here, since the dialog itself rebuilds only
// on the spin box's BtnClick and Return signals.
void TFimgFromClip::SetQuality(int quality) {
  quality_->SetValue(quality);
  BuildPreview();
}
QString TFimgFromClip::FromSizeText() const { return from_->text(); }
QString TFimgFromClip::ToSizeText() const { return to_->text(); }

}  // namespace vellum
