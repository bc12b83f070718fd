// The font-name box: every installed font family, scalable ones marked.
#pragma once
#include <QComboBox>
#include <QString>

namespace vellum {

enum TFontListOption { foAnsiOnly = 1, foTrueTypeOnly = 2, foFixedPitchOnly = 4, foNoOEMFonts = 8, foOEMFontsOnly = 16, foScalableOnly = 32 };

class TFFontComboBox : public QComboBox {
  Q_OBJECT
 public:
  // A box made with fillOnFirstUse holds no list until it is first opened, focused, typed into or turned
  // (or asked whether an entry is scalable); meanwhile an editable box shows the name it is given.
  explicit TFFontComboBox(QWidget* parent = nullptr, bool fillOnFirstUse = false);

  bool Filled() const { return filled_; }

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
  void showPopup() override;

 Q_SIGNALS:
  void Changed();  // the selected font changed (never while the list is being filled)

 private:
  void focusInEvent(QFocusEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void EnsureFilled();
  void PopulateList();
  void ChangeStep();
  int options_ = 0;
  bool filling_ = false;
  bool filled_ = false;
};

}  // namespace vellum
