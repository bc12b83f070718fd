// The properties of a placed picture: alternative text, position, border, shown size in pixels or
// percent, GIF transparency, the low-resolution and mouse-over pictures, and replacing the picture
// throughout the e-book. It also completes a new placement of a picture dropped or pasted.
#pragma once
#include <QDialog>
#include <functional>
#include <string>

#include "dialogs/pictures/TransparencyPreview.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace vellum {

class TAImageDisplay;
class TKDXoggetto;
class TKDXrecord;
class TKDXset;
class TOvSpinEdit;

class TFPropImm : public QDialog {
 public:
  explicit TFPropImm(TKDXset& document, QWidget* parent = nullptr);
  ~TFPropImm() override;

  // Set by the opener before FormShow. PlacedImage: the placement edited; nullptr makes a new one on OK.
  // IncomingImage: a picture that becomes the shown one (its natural size taken, the shown size kept).
  // NewPlacementImage: the picture of a new placement when both are nullptr. A picture handed in that
  // is not registered belongs to the dialog from then on: it is registered on OK, deleted otherwise.
  TKDXoggetto* PlacedImage = nullptr;
  TKDXoggetto* IncomingImage = nullptr;
  TKDXoggetto* NewPlacementImage = nullptr;

  // The image chooser in a mode (0 any, 2 a new picture): the chosen picture, nullptr when cancelled.
  std::function<TKDXoggetto*(uint8_t mode, int32_t initial)> ChooseImage;
  // Called when a replacement changed the picture everywhere (the editor lays its frames out again).
  std::function<void()> Relayout;
  // Called on OK before an existing placement changes (its view records the undo step).
  std::function<void()> BeforeWrite;

  void FormShow();
  // OK: writes the values into PlacedImage (a new unregistered placement when there was none, for the
  // opener to insert); false when there is no picture to place. Values as shown write nothing and call
  // no BeforeWrite.
  bool FormOk();
  // After OK: whether it changed anything, the placement or (by a replacement or the transparency) the
  // picture throughout the e-book.
  bool Changed() const { return changed_; }
  // Frees every picture held that is not registered and forgets the incoming one.
  void FormClose();

  // ---- the values as shown
  TKDXoggetto* ShownImage() const { return shown_; }
  TKDXoggetto* LowResImage() const { return lowRes_; }
  TKDXoggetto* MouseOverImage() const { return over_; }
  QLineEdit& AltText() { return *alt_; }
  QComboBox& Position() { return *position_; }
  QCheckBox& Border() { return *border_; }
  QCheckBox& Percent() { return *percent_; }
  TOvSpinEdit& SizeX() { return *x_; }
  TOvSpinEdit& SizeY() { return *y_; }
  QCheckBox& Transparent() { return *transparent_; }
  bool ReplacePageShown() const;

  // The buttons' actions.
  void AddLowRes();
  void DropLowRes();
  void AddMouseOver();
  void DropMouseOver();
  void SearchReplacement();
  // Puts the pending replacement (chosen first when there is none) into the shown picture throughout
  // the e-book; false when none was chosen.
  bool Replace();
  TKDXoggetto* PendingReplacement() const { return replacement_; }

 private:
  void ShowSizes();
  void ShowPreviews();
  void PercentToggled(bool on);
  void TransparencyToggled(bool on);
  void Release(TKDXoggetto*& object);
  // The placement's record as OK writes it from the values shown (the pictures already registered).
  void WriteValues(TKDXrecord& r, bool newPlacement) const;

  TKDXset& doc_;
  TKDXoggetto* shown_ = nullptr;
  TKDXoggetto* lowRes_ = nullptr;
  TKDXoggetto* over_ = nullptr;
  TKDXoggetto* replacement_ = nullptr;
  int naturalW_ = 0, naturalH_ = 0, shownW_ = 0, shownH_ = 0;
  bool loading_ = false;
  bool pictureChanged_ = false;  // the shown picture changed in place while the dialog was open
  // The picture whose transparency the box changed for the preview, and what it had: put back unless
  // OK takes the change.
  TransparencyPreview transparency_;
  bool TransparencyChanged() const;
  void PutTransparencyBack();
  bool changed_ = false;

  QTabWidget* tabs_ = nullptr;
  QLineEdit* alt_ = nullptr;
  QComboBox* position_ = nullptr;
  QCheckBox* border_ = nullptr;
  QCheckBox* percent_ = nullptr;
  TOvSpinEdit* x_ = nullptr;
  TOvSpinEdit* y_ = nullptr;
  QLabel* naturalX_ = nullptr;
  QLabel* naturalY_ = nullptr;
  QCheckBox* transparent_ = nullptr;
  QCheckBox* stretch_ = nullptr;
  TAImageDisplay* display_ = nullptr;
  TAImageDisplay* lowResDisplay_ = nullptr;
  TAImageDisplay* overDisplay_ = nullptr;
  TAImageDisplay* currentDisplay_ = nullptr;
  TAImageDisplay* replacementDisplay_ = nullptr;
  QWidget* replacePage_ = nullptr;
  QPushButton* replace_ = nullptr;
  QTimer* blink_ = nullptr;
};

// A side of the shown size given in percent of the natural side, and back; a natural side of 0 gives 0.
int PercentOfSide(int pixels, int natural);
int SideOfPercent(int percent, int natural);

}  // namespace vellum
