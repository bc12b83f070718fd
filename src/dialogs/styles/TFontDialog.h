// The font dialog of the Format menu: font, size (1 to 1638 points), colour and the bold, italic and
// underline bits of the selected text.
#pragma once
#include <QDialog>

#include "text/TMyFont.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace vellum {

class TFColorComboBox;
class TFFontComboBox;

class TFontDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMinSize = 1, kMaxSize = 1638;
  explicit TFontDialog(QWidget* parent = nullptr);

  void SetChosenFont(const TMyFont& font);
  // The font as chosen; what the dialog does not show (the position) comes from base.
  TMyFont ChosenFont(const TMyFont& base) const;

  TFFontComboBox* FontName = nullptr;
  QSpinBox* FontSize = nullptr;
  TFColorComboBox* FontColor = nullptr;
  QCheckBox *Bold = nullptr, *Italic = nullptr, *Underline = nullptr;
  QLabel* Sample = nullptr;
  QDialogButtonBox* Buttons = nullptr;

 private:
  void ShowSample();
};

}  // namespace vellum
