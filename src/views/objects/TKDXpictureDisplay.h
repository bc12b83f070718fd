// The picture controls of the picture dialogs: one shows a shared picture, one loads a picture by name.
#pragma once
#include <QWidget>
#include <memory>
#include <string>

#include "document/pictures/TKDXpicture.h"

namespace vellum {

class GifPlayer;

// Shows a picture (animated while it is not shown as a background); paints nothing while a GIF file is
// being rewritten.
class TKDXpictureDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit TKDXpictureDisplay(QWidget* parent = nullptr);
  ~TKDXpictureDisplay() override;

  bool ShowAsSfondo() const { return showAsSfondo_; }
  void SetShowAsSfondo(bool on);
  // Shows the picture (its animation switched on) or nothing; the control holds it while it shows it.
  void ShowPicture(PictureRef picture);
  const PictureRef& Picture() const { return picture_; }
  // Shows the remembered picture again (after its file changed).
  void RefreshPicture();
  bool Animating() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void UpdateAnimation();

  bool showAsSfondo_ = false;
  PictureRef picture_;
  std::unique_ptr<GifPlayer> player_;
};

class TAImageDisplay : public TKDXpictureDisplay {
  Q_OBJECT
 public:
  using TKDXpictureDisplay::TKDXpictureDisplay;
};

// An image control that loads its picture by file name and sizes itself to it; also converts its picture
// to GIF or JPEG files for the picture dialogs.
class TAImage : public QWidget {
  Q_OBJECT
 public:
  explicit TAImage(QWidget* parent = nullptr);

  const std::string& ImageNameL() const { return name_; }
  // When the name differs: the picture is cleared and, for a non-empty name, loaded from the file (a
  // regular readable file only); errors leave the control empty.
  void SetImageNameL(const std::string& name);
  bool PaintBackGround() const { return paintBackground_; }
  void SetPaintBackGround(bool on);
  const TKDXpicture& Picture() const { return picture_; }

  // Writes this control's picture to fileName as a GIF (reduced to an optimised palette, or the web
  // palette when that fails; with transparent, the colour of the bottom-left pixel is transparent) or as
  // a JPEG of the quality, then target loads the file. False when there is no picture or writing fails.
  bool SaveConverted(TAImage& target, bool gif, const std::string& fileName, int quality, bool transparent) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string name_;
  TKDXpicture picture_;
  bool paintBackground_ = false;
};

}  // namespace vellum
