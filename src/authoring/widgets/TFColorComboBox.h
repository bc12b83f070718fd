// The colour box: sixteen named colours and a last "Custom" entry that takes any colour.
#pragma once
#include <QComboBox>
#include <cstdint>

namespace vellum {

class TFColorComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TFColorComboBox(QWidget* parent = nullptr);

  // Colours are 0x00BBGGRR.
  uint32_t ColorValue() const { return color_; }
  // Selects the first entry of that colour, else puts the colour into "Custom" and selects it.
  void SetColorValue(uint32_t color);
  bool DisplayNames() const { return displayNames_; }
  void SetDisplayNames(bool on);
  uint32_t EntryColor(int index) const;

  static constexpr int kNamedCount = 16;

 Q_SIGNALS:
  void Changed();
  void CustomColor();  // the "Custom" entry was clicked, before the colour dialog asks for its colour

 private:
  void ClickEntry(int index);
  void ShowColor(uint32_t color);        // the entry of that colour selected; no signal
  void ForceColorValue(uint32_t color);  // takes the colour and signals Changed even when it is the same
  uint32_t color_ = 0;
  bool displayNames_ = true;
};

}  // namespace vellum
