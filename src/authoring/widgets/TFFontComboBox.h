// The font-name box: every installed font family, scalable ones marked.
#pragma once
#include <QComboBox>
#include <QString>

namespace vellum {

enum TFontListOption { foAnsiOnly = 1, foTrueTypeOnly = 2, foFixedPitchOnly = 4, foNoOEMFonts = 8, foOEMFontsOnly = 16, foScalableOnly = 32 };

class TFFontComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TFFontComboBox(QWidget* parent = nullptr);

  QString FontName() const { return currentText(); }
  // Selects the first entry of that name without regard to case; no entry when none has it.
  void SetFontName(const QString& name);

  // Kept for the forms that set them; the list always holds every font.
  int Options() const { return options_; }
  void SetOptions(int options);
  bool TrueTypeOnly() const { return options_ & foTrueTypeOnly; }
  void SetTrueTypeOnly(bool on);

  bool IsTrueTypeFont(int index) const;
  // Fills the list again from the installed fonts, keeping the shown name.
  void Reset();

 Q_SIGNALS:
  void Changed();  // the selected font changed (never while the list is being filled)

 private:
  void PopulateList();
  void ChangeStep();
  int options_ = 0;
  bool filling_ = false;
};

}  // namespace vellum
