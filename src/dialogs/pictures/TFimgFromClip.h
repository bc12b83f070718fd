// The picture on the clipboard made an image of the open e-book: a bitmap converted to GIF, JPEG or PNG, with
// a live preview and the sizes before and after. (Clipboard metafiles do not exist on this platform: the
// metafile choices stand disabled.)
#pragma once
#include <QDialog>
#include <QImage>
#include <string>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace vellum {

class TAImage;
class TKDXoggetto;
class TKDXset;
class TOvSpinEdit;

class TFimgFromClip : public QDialog {
 public:
  explicit TFimgFromClip(TKDXset& document, QWidget* parent = nullptr);
  ~TFimgFromClip() override;

  // Reads the clipboard's picture and builds the preview (the opener calls it before showing).
  void FormShow();
  // OK: the image made from the converted file (not registered: the opener keeps or deletes it); false
  // when there is no picture.
  bool FormOk();
  // Deletes the temporary file.
  void FormClose();

  TKDXoggetto* ClipImage = nullptr;

  void SetConvertToGif(bool gif);
  void SetTransparent(bool on);
  void SetQuality(int quality);
  // The converted picture in the work folder; "" when the clipboard held no picture.
  const std::string& TempFile() const { return tempFile_; }
  QString FromSizeText() const;
  QString ToSizeText() const;

 private:
  void BuildPreview();

  TKDXset& doc_;
  QImage clip_;
  std::string tempFile_;
  bool loading_ = false;
  QRadioButton* emf_ = nullptr;
  QRadioButton* wmf_ = nullptr;
  QRadioButton* bitmap_ = nullptr;
  QRadioButton* gif_ = nullptr;
  QRadioButton* jpg_ = nullptr;
  QRadioButton* png_ = nullptr;
  TOvSpinEdit* quality_ = nullptr;
  QCheckBox* transparent_ = nullptr;
  QLabel* from_ = nullptr;
  QLabel* to_ = nullptr;
  TAImage* preview_ = nullptr;
};

}  // namespace vellum
