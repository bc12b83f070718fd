// The new-table dialog: rows, columns, border and one of the twelve predefined layouts that fill the
// cell backgrounds with a colour, a second colour or a picture, with a 3 x 3 preview of the layout.
#pragma once
#include <QDialog>
#include <functional>

#include "views/objects/TableRecords.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vellum {

class TKDXoggetto;
class TOvSpinEdit;
class TablePreview;

class TFnewTab : public QDialog {
  Q_OBJECT
 public:
  explicit TFnewTab(QWidget* parent = nullptr);
  ~TFnewTab() override;

  // The values the controls hold; the picture chosen with "Choose image" (not registered when new;
  // the dialog deletes an unregistered one it no longer holds unless TakeImage took it).
  NewTableValues Values() const;
  TKDXoggetto* Image() const { return image_; }
  TKDXoggetto* TakeImage();
  void SetFill(uint32_t colour);
  void SetSecond(uint32_t colour);
  // "Choose image": the image chooser's answer, nullptr when it was closed.
  std::function<TKDXoggetto*()> ChooseImage;
  // The colour dialog started on a colour; false when it was closed.
  std::function<bool(uint32_t&)> ChooseColour;

  // The background the preview shows for a cell of its 3 x 3 table.
  int32_t PreviewBackground(int r, int c) const;
  void OkClick() { done(1); }

  TOvSpinEdit* Erighe = nullptr;
  TOvSpinEdit* Ecolonne = nullptr;
  QListWidget* ListBox1 = nullptr;
  QCheckBox* CBbordo = nullptr;
  QRadioButton* RBcol = nullptr;
  QRadioButton* RBimg = nullptr;
  QPushButton* BcoloreSfondo = nullptr;
  QPushButton* BColore2 = nullptr;
  QPushButton* BVisImmagine = nullptr;
  QPushButton* BOk = nullptr;
  QPushButton* BCancel = nullptr;

 private:
  void ImageClick();
  void ColourClick(bool second);
  void Changed();
  TablePreview* preview_ = nullptr;
  uint32_t fill_ = 0xFFC0A0;
  uint32_t second_ = 0xFFF0E0;
  TKDXoggetto* image_ = nullptr;
};

}  // namespace vellum
