// The format and paragraph tool bars: each control calls the edited box's character or paragraph
// commands; the caret's format is shown without being applied again (UpdatingControls).
#include "authoring/FormatToolbars.h"
#include "authoring/widgets/ToolbarPictures.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <cmath>
#include <memory>
#include <optional>

#include "authoring/widgets/TFColorComboBox.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/HexText.h"
#include "common/UnitOfMeasure.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/UndoGroup.h"
#include "platform/Win1252.h"
#include "text/StyleRecord.h"
#include "text/TKDXParaStyle.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"

namespace vellum {

namespace {

// A button of the bars as the window made it, with the glyph it shows on these bars.
QAction* Button(const FormatToolbars::Hooks& hooks, CommandId id, const QString& glyph) {
  QAction* a = hooks.action(id);
  a->setText(glyph);
  return a;
}

QFont Styled(QFont f, uint8_t bits) {
  f.setBold(bits & fsBold);
  f.setItalic(bits & fsItalic);
  f.setUnderline(bits & fsUnderline);
  return f;
}

// Enter in a combo box's line applies it; the key goes no further.
class EnterFilter : public QObject {
 public:
  EnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    onEnter_();
    return true;
  }

 private:
  std::function<void()> onEnter_;
};

// Enter typed into an editable combo box. The box, not its line, holds the focus and hands the line each
// key by calling it directly, past the line's filters; so the filter watches the box, and the line for a
// key sent to it. A listed name is taken as the box's own Enter takes it: its row becomes current,
// spelled as listed, so the focus leaving the box afterwards does not choose it a second time.
void OnEnter(QComboBox* box, QObject* parent, const std::function<void()>& onEnter) {
  auto* filter = new EnterFilter(parent, [box, onEnter] {
    const QCompleter* completer = box->lineEdit()->completer();
    Qt::MatchFlags flags = Qt::MatchFixedString;
    if (completer && completer->caseSensitivity() == Qt::CaseSensitive) flags |= Qt::MatchCaseSensitive;
    const int row = box->currentText().isEmpty() ? -1 : box->findText(box->currentText(), flags);
    if (row >= 0 && (row != box->currentIndex() || box->itemText(row) != box->currentText())) box->setCurrentIndex(row);
    onEnter();
  });
  box->installEventFilter(filter);
  box->lineEdit()->installEventFilter(filter);
}

}  // namespace

FormatToolbars::FormatToolbars(QToolBar* format, QToolBar* paragraph, Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
  // The list of installed fonts is filled when the box is first used; the caret's font shows at once.
  fontName_ = new TFFontComboBox(format, true);
  fontName_->setObjectName("FontName");
  fontName_->setToolTip("Font");
  fontName_->setEditable(true);
  // Narrow enough that both tool bars fit beside each other in a window of the default width.
  fontName_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  fontName_->setMinimumContentsLength(9);
  fontSize_ = new TOvSpinEdit(format);
  fontSize_->setObjectName("FontSize");
  fontSize_->setToolTip("Font size");
  fontSize_->SetMinValue(1);
  fontSize_->SetMaxValue(999);
  fontSize_->setFixedWidth(52);
  fontColor_ = new TFColorComboBox(format);
  fontColor_->setObjectName("FontColor");
  fontColor_->setToolTip("Font color");
  // The boxes stand before the bar's buttons.
  QAction* firstButton = format->actions().value(0);
  format->insertWidget(firstButton, fontName_);
  format->insertWidget(firstButton, fontSize_);
  format->insertWidget(firstButton, fontColor_);
  bold_ = Button(hooks_, CommandId::BoldButton, "B");
  bold_->setFont(Styled(bold_->font(), fsBold));
  italic_ = Button(hooks_, CommandId::ItalicButton, "I");
  italic_->setFont(Styled(italic_->font(), fsItalic));

  auto* alignGroup = new QActionGroup(this);
  const CommandId alignIds[] = {CommandId::AlignLeft, CommandId::AlignRight, CommandId::AlignCenter, CommandId::Justify};
  const char* alignTexts[] = {"L", "R", "C", "J"};
  const char* alignIcons[] = {"format-justify-left", "format-justify-right", "format-justify-center", "format-justify-fill"};
  // The tags are the alignment values.
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = Button(hooks_, alignIds[tag], alignTexts[tag]);
    a->setIcon(ToolbarPicture(alignIcons[tag]));
    a->setProperty("Tag", tag);
    alignGroup->addAction(a);
    align_[tag] = a;
  }
  bullets_ = Button(hooks_, CommandId::Bullets, QString(QChar(0x2022)));
  numbers_ = Button(hooks_, CommandId::Numbering, "1.");
  Button(hooks_, CommandId::ReduceIndent, QString(QChar(0x2190)));
  Button(hooks_, CommandId::IncreaseIndent, QString(QChar(0x2192)));
  parStyle_ = new QComboBox(paragraph);
  parStyle_->setObjectName("ParStyle");
  parStyle_->setToolTip("Paragraph style");
  parStyle_->setEditable(true);
  parStyle_->setInsertPolicy(QComboBox::NoInsert);
  parStyle_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  parStyle_->setMinimumContentsLength(9);
  paragraph->addWidget(parStyle_);

  connect(fontName_, &QComboBox::activated, this, [this] { FontNameClick(); });
  OnEnter(fontName_, this, [this] { FontNameClick(); });
  connect(fontColor_, &TFColorComboBox::Changed, this, [this] { FontColorClick(); });
  connect(fontSize_, &TOvSpinEdit::BtnClick, this, [this] { ApplyFontSize(); });
  connect(fontSize_, &TOvSpinEdit::Return, this, [this] { ApplyFontSize(); });
  connect(parStyle_, &QComboBox::activated, this, [this] { StyleComboChosen(); });
  OnEnter(parStyle_, this, [this] {
    TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
    if (!doc || !Paragraphs()) return;
    const std::string name = FromUnicode(parStyle_->currentText());
    if (doc->StyleByName(name)) StyleComboChosen();
    else if (!name.empty()) NewStyleDialog(name, true);
  });
}

TKDXTextAttributes* FormatToolbars::Text() const { return hooks_.textAttributes ? hooks_.textAttributes() : nullptr; }

TKDXParaAttributes* FormatToolbars::Paragraphs() const {
  return hooks_.paraAttributes ? hooks_.paraAttributes() : nullptr;
}

void FormatToolbars::Done() {
  if (hooks_.changed) hooks_.changed();
}

// ---------------------------------------------------------------------------------------------- showing

void FormatToolbars::ShowCaretFormat(const CaretFormat& f) {
  if (updating_) return;
  updating_ = true;
  if (f.paragraph) {
    if (f.alignment <= alJustify) align_[f.alignment]->setChecked(true);
    bullets_->setChecked(f.numbering == nbBullet);
    numbers_->setChecked(f.numbering == nbNumbered);
    ShowStyleName(ToUnicode(f.styleName));
  }
  if (f.text) {
    bold_->setChecked(f.style & fsBold);
    italic_->setChecked(f.style & fsItalic);
    fontSize_->SetValue(f.size);
    fontName_->SetFontName(ToUnicode(f.fontName));
    if (fontName_->currentText() != ToUnicode(f.fontName)) fontName_->setEditText(ToUnicode(f.fontName));
    fontColor_->SetColorValue(static_cast<uint32_t>(f.color));
  }
  ShowNameStart(fontName_);
  ShowNameStart(parStyle_);
  updating_ = false;
}

// A name longer than its box shows its beginning (a line edit set from code shows its end), unless the
// user is typing in it.
void FormatToolbars::ShowNameStart(QComboBox* box) {
  if (QLineEdit* edit = box->lineEdit(); edit && !edit->hasFocus() && edit->cursorPosition() != 0) edit->setCursorPosition(0);
}

void FormatToolbars::FillStyleCombo() {
  TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
  const QString shown = parStyle_->currentText();
  updating_ = true;
  parStyle_->clear();
  if (doc) {
    doc->MakeStyleNamesUnique();
    for (const std::string& name : doc->StyleNames()) parStyle_->addItem(ToUnicode(name));
  }
  ShowStyleName(shown);
  ShowNameStart(parStyle_);
  updating_ = false;
}

// The list's current row follows the shown name: opening the list and taking its highlighted row picks
// the style shown, never the first of the list.
void FormatToolbars::ShowStyleName(const QString& name) {
  const int current = parStyle_->currentIndex();
  if (parStyle_->currentText() == name && current >= 0 && parStyle_->itemText(current) == name) return;
  parStyle_->setCurrentIndex(parStyle_->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  // The same name again (the caret moved on in the paragraph) leaves the field as it is: set anew, it
  // would paint again at every key.
  if (parStyle_->currentText() != name) parStyle_->setEditText(name);
}

// ---------------------------------------------------------------------------------------------- characters

void FormatToolbars::FontNameClick() {
  if (updating_) return;
  if (TKDXTextAttributes* ta = Text()) ta->ApplyFontName(FromUnicode(fontName_->currentText()));
  Done();
}

void FormatToolbars::FontColorClick() {
  if (updating_) return;
  if (TKDXTextAttributes* ta = Text()) ta->ApplyColor(static_cast<int32_t>(fontColor_->ColorValue()));
  Done();
}

void FormatToolbars::ApplyFontSize() {
  if (updating_) return;
  bool ok = false;
  int32_t n = fontSize_->text().trimmed().toInt(&ok);
  if (!ok) n = fontSize_->MinValue();
  if (n <= 0) n = 1;
  if (TKDXTextAttributes* ta = Text()) ta->ApplyFontSize(n);
  fontSize_->SetValue(n);
  Done();
}

void FormatToolbars::BoldButtonClick() {
  if (updating_) return;
  if (TKDXTextAttributes* ta = Text()) {
    if (bold_->isChecked()) ta->ApplyFontStyle(fsBold, 0);
    else ta->ApplyFontStyle(0, fsBold);
  }
  Done();
}

void FormatToolbars::ItalicButtonClick() {
  if (updating_) return;
  if (TKDXTextAttributes* ta = Text()) {
    if (italic_->isChecked()) ta->ApplyFontStyle(fsItalic, 0);
    else ta->ApplyFontStyle(0, fsItalic);
  }
  Done();
}

void FormatToolbars::ApplyPosition(uint8_t position) {
  if (TKDXTextAttributes* ta = Text()) ta->ApplyPosition(position);
  Done();
}

// ---------------------------------------------------------------------------------------------- paragraphs

void FormatToolbars::BulletsClicked() {
  if (bullets_->isChecked()) numbers_->setChecked(false);
  BulletsButtonClick();
}

void FormatToolbars::NumbersClicked() {
  if (numbers_->isChecked()) bullets_->setChecked(false);
  BulletsButtonClick();
}

void FormatToolbars::AlignButtonClick(uint8_t alignment) {
  if (updating_) return;
  if (TKDXParaAttributes* pa = Paragraphs()) pa->SetAlignment(alignment);
  Done();
}

void FormatToolbars::BulletsButtonClick() {
  if (updating_) return;
  if (TKDXParaAttributes* pa = Paragraphs())
    pa->SetNumbering(bullets_->isChecked() ? nbBullet : numbers_->isChecked() ? nbNumbered : nbNone);
  Done();
}

// Reduce and Increase indent give the selected paragraphs the caret paragraph's margin less or more
// 10 mm, in the whole pixels margins are stored in, so the one takes the caret paragraph back.
void FormatToolbars::StepIndent(int direction) {
  TKDXParaAttributes* pa = Paragraphs();
  if (pa && !pa->NoCaretParagraph()) pa->StepLeftMargin(direction * RoundHalfEven(ConvertLength(umMillimetres, umPixels, 10.0f)));
  Done();
}

void FormatToolbars::RiduciRientroButtonClick() { StepIndent(-1); }

void FormatToolbars::AumentaRientroButtonClick() { StepIndent(1); }

void FormatToolbars::ApplyComboStyle() {
  const std::string name = FromUnicode(parStyle_->currentText());
  if (TKDXParaAttributes* pa = Paragraphs(); pa && !name.empty()) pa->SetStyle(name);
  Done();
}

void FormatToolbars::ApplyStyle(const std::string& name) {
  if (updating_) return;
  parStyle_->setEditText(ToUnicode(name));
  StyleComboChosen();
}

bool FormatToolbars::CanApplyStyle() const { return hooks_.paraAttributes && hooks_.paraAttributes() && hooks_.textAttributes && hooks_.textAttributes(); }

void FormatToolbars::StyleComboChosen() {
  if (updating_) return;
  TKDXParaAttributes* pa = Paragraphs();
  TKDXTextAttributes* ta = Text();
  if (!pa || !ta) return;
  const std::string name = FromUnicode(parStyle_->currentText());
  if (pa->GetStyleName() != name) {
    ApplyComboStyle();
    return;
  }
  if (!ta->DiffersFromStyle(name)) {
    Done();
    return;
  }
  // The same style again over a format that differs from it: the user says which of the two changes.
  const int answer = hooks_.askStyle ? hooks_.askStyle(name) : int(StyleCancelled);
  TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
  if (answer == StyleRedefine && doc && hooks_.editStyle) {
    std::unique_ptr<TKDXoggetto> example = pa->CreateStyleFromParagraph();
    if (example) ta->CopyFontToStyle(*example);
    StyleDialogRequest request;
    request.mode = 1;
    request.currentStyle = doc->StyleByName(name);
    request.exampleStyle = example.get();
    if (request.currentStyle && hooks_.editStyle(request).ok && hooks_.relayout) hooks_.relayout();
    Done();
  } else if (answer == StyleReformat) {
    ApplyComboStyle();
  } else {
    Done();
  }
}

void FormatToolbars::NewStyleDialog(const std::string& name, bool apply) {
  TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
  if (!doc || !hooks_.editStyle) return;
  TKDXParaAttributes* pa = Paragraphs();
  TKDXTextAttributes* ta = Text();
  std::unique_ptr<TKDXoggetto> example = pa ? pa->CreateStyleFromParagraph() : nullptr;
  if (example && ta) {
    ta->CopyFontToStyle(*example);
  } else {
    example = std::make_unique<TKDXoggetto>();
    example->SetOwner(doc);
    example->SetKind(stileParagrafo);
    example->ResetToDefaults();
    example->InitContent();
  }
  example->SetName(name);
  StyleDialogRequest request;
  request.mode = 2;
  request.exampleStyle = example.get();
  // What the dialog and the new style's use change is one undo step.
  UndoGroup step(*doc, "New style");
  const StyleDialogResult result = hooks_.editStyle(request);
  if (result.ok) {
    ShowDialogStyleInCombo(result.currentStyle);
    if (apply) ApplyComboStyle();
  }
  Done();
}

void FormatToolbars::NewStyleCommand() {
  TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
  if (!doc) return;
  int n = 0;
  while (doc->StyleByName("New style " + std::to_string(n))) ++n;
  // The paragraph the style was made from takes it, so the style box and the caret paragraph agree.
  NewStyleDialog("New style " + std::to_string(n), true);
}

void FormatToolbars::StylesCommand() {
  TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
  if (!doc || !hooks_.editStyle) return;
  TKDXParaAttributes* pa = Paragraphs();
  StyleDialogRequest request;
  request.mode = 0;
  request.currentStyle = pa ? doc->StyleByName(pa->GetStyleName()) : nullptr;
  hooks_.editStyle(request);
  // Styles stored, deleted or imported before Cancel count too: the pages and the box show them.
  if (hooks_.relayout) hooks_.relayout();
  FillStyleCombo();
  Done();
}

void FormatToolbars::ParagraphStyleCommand() {
  TKDXset* doc = hooks_.document ? hooks_.document() : nullptr;
  TKDXParaAttributes* pa = Paragraphs();
  if (!doc || !pa || !hooks_.editStyle) return;
  StyleDialogRequest request;
  request.mode = 1;
  request.currentStyle = doc->StyleByName(pa->GetStyleName());
  // Without a style there is nothing to change: the dialog does not open.
  if (!request.currentStyle) return;
  UndoGroup step(*doc, "Paragraph style");
  const StyleDialogResult result = hooks_.editStyle(request);
  if (result.ok) {
    ShowDialogStyleInCombo(result.currentStyle);
    if (hooks_.relayout) hooks_.relayout();
  }
  Done();
}

void FormatToolbars::ShowDialogStyleInCombo(const TKDXoggetto* style) {
  FillStyleCombo();
  if (!style) return;
  updating_ = true;
  ShowStyleName(ToUnicode(style->GetName()));
  ShowNameStart(parStyle_);
  updating_ = false;
}

}  // namespace vellum
