// The paragraph style dialog: the list of the document's styles with an editor and a live preview of the
// style being edited, or the editor alone for one style or a new one. The controls write into the
// preview's edited copy; the document's style changes only when a style is stored (another row chosen
// after a change, or OK), each store one undo step, and when a style is deleted.
#pragma once
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace vellum {

class TFColorComboBox;
class TFFontComboBox;
class TKDXoggetto;
class TKDXset;
class TKDXstyleView;
class UserPrompts;

class TFstili : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMinFontSize = 1, kMaxFontSize = 1638;

  TFstili(TKDXset& document, UserPrompts& prompts, QWidget* parent = nullptr);
  ~TFstili() override;

  // Set by the opener before FormShow: 0 the style list, 1 change CurrentStyle, 2 create a style.
  uint8_t Mode = 0;
  TKDXoggetto* CurrentStyle = nullptr;
  const TKDXoggetto* ExampleStyle = nullptr;  // what the edited copy starts from (not kept)
  bool Changed = false;
  bool Deleted = false;   // a style was deleted (the document changed even after Cancel)
  bool Imported = false;  // styles were imported (likewise)
  bool Stored = false;    // a style was stored changed (likewise); OK on an unchanged style stores nothing
  // Around replacing a deleted style in every page (the window's editor leaves its page meanwhile).
  std::function<void()> BeforeReplace, AfterReplace;

  // Prepares the dialog for its mode; false when it cannot work (mode 1 without a style: the error box).
  bool FormShow();
  // The list row chosen: the style left is stored when it was changed, the chosen one is shown.
  void SelectRow(int row);
  // OK: the edited copy is stored into the current style, or into a new style appended to the document.
  void BOkClick();
  // Delete the style of the current row: asks, asks for the replacement, replaces it in every page.
  void BCancClick();
  // "Import styles...": the import dialog; after its OK the list shows the styles again.
  void BImportClick();

  // The style the list row shows.
  TKDXoggetto* StyleOfRow(int row) const;

  // ---- the controls, for tests
  QListWidget* KDXstili = nullptr;
  QWidget* NamePanel = nullptr;
  QLineEdit* Enome = nullptr;
  QLabel* Hint = nullptr;
  QTabWidget* Tabs = nullptr;
  TFFontComboBox* FontName = nullptr;
  QSpinBox* FontSize = nullptr;
  TFColorComboBox* FontColor = nullptr;
  QCheckBox *Bold = nullptr, *Italic = nullptr, *Underline = nullptr;
  QDoubleSpinBox *SEindent = nullptr, *SEsx = nullptr, *SEdx = nullptr;
  QRadioButton* AlignButton[4] = {};
  QDoubleSpinBox *SEmargtop = nullptr, *SEmargb = nullptr, *SElineh = nullptr;
  QCheckBox* CBint = nullptr;
  QRadioButton *NoPoint = nullptr, *BulletPoint = nullptr;
  QComboBox* RGmis = nullptr;
  QCheckBox *BoldLink = nullptr, *ItalicLink = nullptr, *UndLink = nullptr;
  TFColorComboBox* LinkColor = nullptr;
  QPushButton *BOk = nullptr, *BCancel = nullptr, *BCanc = nullptr, *BImport = nullptr;
  TKDXstyleView* KDXstyleView1 = nullptr;

 private:
  void FillList();
  void LoadControls();
  void ShowLengths();
  void StyleChanged();
  void StoreCurrent();
  // The edited copy into style (in modes 1 and 2 under the typed name), with its undo step for a style of
  // the document; false, with nothing stored or recorded, when the style would stay as it is.
  bool StoreEdited(TKDXoggetto& style);
  // Edits of the controls into the edited copy.
  void NameEdited();
  void TextEdited();
  void AlignEdited(int alignment);
  void LengthsEdited();
  void InterlineEdited();
  void ListEdited();
  void UnitEdited();
  void LinkEdited();
  uint8_t* Edited();

  TKDXset& doc_;
  UserPrompts& prompts_;
  bool guard_ = false;
  QButtonGroup* alignGroup_ = nullptr;
};

// Puts the style dialogs and the font dialog into a window's dialog services.
void InstallStyleDialogs(class DialogServices& services);

}  // namespace vellum
