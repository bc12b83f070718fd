// The main window's format and paragraph tool bars: the font name, size and colour boxes and the
// paragraph style box, and what the bars' buttons (the window's actions of bold, italic, the
// alignments, the lists and the indents) do to the text box being edited; the buttons and boxes show
// the format at its caret.
#pragma once
#include <QObject>
#include <functional>
#include <string>

#include "authoring/CommandIds.h"
#include "authoring/commands/DialogServices.h"
#include "textbox/formats/CaretFormat.h"

class QAction;
class QActionGroup;
class QComboBox;
class QToolBar;

namespace vellum {

class TFColorComboBox;
class TFFontComboBox;
class TKDXParaAttributes;
class TKDXTextAttributes;
class TKDXset;
class TKDXoggetto;
class TOvSpinEdit;

class FormatToolbars : public QObject, public FormatToolbarView {
 public:
  struct Hooks {
    // The character and paragraph commands of the text box being edited (the focused frame's or cell's),
    // or nullptr: the commands then do nothing.
    std::function<TKDXTextAttributes*()> textAttributes;
    std::function<TKDXParaAttributes*()> paraAttributes;
    std::function<TKDXset*()> document;   // the document whose styles the style box lists
    std::function<void()> changed;        // after a command: focus back to the box, refresh the window
    std::function<QAction*(CommandId)> action;  // the window's action of a button on the bars
    // The style dialog and the two-way style question (a StyleQuestionAnswer); without them the style
    // box applies nothing it would have to ask about.
    std::function<StyleDialogResult(const StyleDialogRequest&)> editStyle;
    std::function<int(const std::string& styleName)> askStyle;
    std::function<void()> relayout;  // the editor lays its pages out again (a style changed)
  };
  FormatToolbars(QToolBar* format, QToolBar* paragraph, Hooks hooks, QObject* parent = nullptr);

  void ShowCaretFormat(const CaretFormat& f) override;
  // The style box lists the document's style names again.
  void FillStyleCombo();

  // ---- the commands (also what the controls call)
  void FontNameClick();
  void FontColorClick();
  void ApplyFontSize();
  void BoldButtonClick();
  void ItalicButtonClick();
  void AlignButtonClick(uint8_t alignment);
  // The bullets or the numbering button was clicked: at most one of them stays down.
  void BulletsClicked();
  void NumbersClicked();
  void BulletsButtonClick();
  void RiduciRientroButtonClick();
  void AumentaRientroButtonClick();
  // The style chosen in the style box: another style is applied; the same style again reformats the
  // paragraphs when their format differs from it.
  void StyleComboChosen();
  void ApplyComboStyle();
  // A style picked by name (Format > Apply style): as if chosen in the style box.
  void ApplyStyle(const std::string& name);
  // Whether a paragraph style can be applied now (a text box is being edited).
  bool CanApplyStyle() const;
  // The style dialog for a new style named name, prefilled from the caret paragraph; on OK the style box
  // shows it and, when apply is set, the selected paragraphs take it.
  void NewStyleDialog(const std::string& name, bool apply);
  // Format > New style...: "New style " and the smallest free number; the caret paragraph takes it.
  void NewStyleCommand();
  // Format > Styles...: the style list on the caret paragraph's style.
  void StylesCommand();
  // Format > Paragraph style...: the caret paragraph's style alone.
  void ParagraphStyleCommand();
  // The style box lists the styles again and shows the style the dialog stored last.
  void ShowDialogStyleInCombo(const TKDXoggetto* style);
  void ApplyPosition(uint8_t position);

  // ---- the controls, for the window and for tests
  TFFontComboBox* FontName() const { return fontName_; }
  TOvSpinEdit* FontSize() const { return fontSize_; }
  TFColorComboBox* FontColor() const { return fontColor_; }
  QAction* Bold() const { return bold_; }
  QAction* Italic() const { return italic_; }
  QAction* Align(uint8_t alignment) const { return align_[alignment & 3]; }
  QAction* Bullets() const { return bullets_; }
  QAction* Numbers() const { return numbers_; }
  QComboBox* ParStyle() const { return parStyle_; }
  bool UpdatingControls() const { return updating_; }

 private:
  TKDXTextAttributes* Text() const;
  TKDXParaAttributes* Paragraphs() const;
  void Done();
  void StepIndent(int direction);
  static void ShowNameStart(QComboBox* box);
  void ShowStyleName(const QString& name);

  Hooks hooks_;
  bool updating_ = false;
  TFFontComboBox* fontName_;
  TOvSpinEdit* fontSize_;
  TFColorComboBox* fontColor_;
  QAction *bold_, *italic_;
  QAction* align_[4];
  QAction *bullets_, *numbers_;
  QComboBox* parStyle_;
};

}  // namespace vellum
