// The main window's paragraph ruler above the editor, driven by the caret's paragraph, and the spell
// checker the window links to the editor.
#include <QTimer>
#include <cmath>
#include <QPointer>
#include <QVBoxLayout>

#include "authoring/TMainForm.h"
#include "authoring/ProgramOptions.h"
#include "common/OptionStore.h"
#include "common/Messages.h"
#include "common/system/AfterFirstPaint.h"
#include "document/TKDXset.h"
#include "document/undo/UndoGroup.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/TKDXcursor.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/ruler/TOvRuler.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

void TMainForm::BuildRuler() {
  ruler_ = new TOvRuler(editorHost_);
  ruler_->setFixedHeight(20);
  ruler_->SetUnitOfMeasure(umMillimeters);
  ruler_->SetShowControls(false);
  ruler_->hide();
  if (auto* layout = qobject_cast<QVBoxLayout*>(editorHost_->layout())) layout->insertWidget(0, ruler_);
  ruler_->OnGetTarget = [this](TOvRuler&) -> QWidget* {
    TKDXbox* box = ActiveBox();
    return box && box->Page() ? static_cast<QWidget*>(box->Page()->viewport()) : box;
  };
  ruler_->OnMoveStart = [this](TOvRuler&) {
    TKDXbox* box = ActiveBox();
    caretWasBlinking_ = box && box->Caret() && box->Caret()->Blinking();
    if (caretWasBlinking_) box->Caret()->SetBlinking(false);
  };
  ruler_->OnMoveStop = [this](TOvRuler&) {
    TKDXbox* box = ActiveBox();
    if (caretWasBlinking_ && box && box->Caret()) box->Caret()->SetBlinking(true);
    caretWasBlinking_ = false;
    EditorStateChanged();
  };
  // A finished move gives the selected paragraphs the ruler's unit, then its values cut to whole
  // numbers, together one undo step. The paragraphs are the editor's (none while it switches pages).
  auto apply = [this](bool first, bool left, bool right) {
    TKDXbox* box = editor_->FocusInInactiveText() ? nullptr : ActiveBox();
    TKDXParaAttributes* paragraphs = box && !box->ReadOnly() && box->GetParaAttributes() ? editor_->ParaAttributes() : nullptr;
    if (!paragraphs) return;
    paragraphs->SetUnit(ruler_->UnitOfMeasure());
    UndoGroup step(Document(), "Indent and left margin");
    if (first) paragraphs->SetFirstIndent(std::trunc(ruler_->Indent()));
    if (left) paragraphs->SetLeftMargin(std::trunc(ruler_->MargLeft()));
    if (right) paragraphs->SetRightMargin(std::trunc(ruler_->MargRight()));
  };
  ruler_->OnIndentChangedAfterMove = [apply](TOvRuler&) { apply(true, false, false); };
  ruler_->OnLeftChangedAfterMove = [apply](TOvRuler&) { apply(false, true, false); };
  ruler_->OnIAndLChangedAfterMove = [apply](TOvRuler&) { apply(true, true, false); };
  ruler_->OnRightChangedAfterMove = [apply](TOvRuler&) { apply(false, false, true); };
}

void TMainForm::UpdateRuler() {
  if (!ruler_ || mainClosing_) return;
  const bool edit = state_.editMode && !state_.helpViewerMode;
  ruler_->setVisible(edit);
  TKDXbox* box = edit && !editor_->FocusInInactiveText() ? ActiveBox() : nullptr;
  if (box && box->ReadOnly()) box = nullptr;
  ruler_->SetShowControls(box != nullptr);
  if (!box) return;
  for (int i = 0; i < 4; ++i)
    if (ruler_->Marker(i).Dragging()) return;  // the values follow the mouse until the move ends
  // The band is the box's width from its text's left edge: a page's, where the page shows it less how far
  // it is scrolled (it may start left of the ruler); a cell's, the cell's own edge.
  QWidget* shownIn = box->IsTableCell() || !box->parentWidget() ? box : box->parentWidget();
  const QPoint textLeft = shownIn->mapToGlobal(QPoint(-box->HorzScrollPos(), 0));
  ruler_->SetWindowStartOfs(ruler_->mapFromGlobal(textLeft).x());
  ruler_->SetWindowSize(box->width());
  const TKDXParaAttributes* paragraphs = box->GetParaAttributes();
  if (!paragraphs || paragraphs->NoCaretParagraph()) return;
  const auto own = static_cast<TUnitOfMeasure>(paragraphs->GetUnit());
  const TUnitOfMeasure unit = ruler_->UnitOfMeasure();
  ruler_->SetMargLeft(ConvertLength(own, unit, paragraphs->GetLeftMargin()));
  ruler_->SetIndent(ConvertLength(own, unit, paragraphs->GetFirstIndent()));
  ruler_->SetMargRight(ConvertLength(own, unit, paragraphs->GetRightMargin()));
}

void TMainForm::EditorRulerPosChanged(QObject* object) {
  timerRuler_.stop();
  rulerTries_ = 0;
  if (state_.helpViewerMode || mainClosing_) return;
  rulerBox_ = qobject_cast<QWidget*>(object);
  TimerRulerTimer();
}

void TMainForm::TimerRulerTimer() {
  timerRuler_.stop();
  auto* box = dynamic_cast<TKDXbox*>(rulerBox_.data());
  if (!box || mainClosing_) return;
  // A box not laid out yet has no place to measure: the timer tries again, a bounded number of times.
  if (!isVisible() || !box->isVisible() || box->width() <= 0) {
    if (++rulerTries_ <= kRulerTries) timerRuler_.start();
    return;
  }
  rulerTries_ = 0;
  UpdateRuler();
}

TOvSpellChecker& TMainForm::SpellChecker() {
  if (!speller_) {
    speller_ = new TOvSpellChecker(this);
    editor_->SetLinkedSpellChecker(speller_);
    editor_->AutoSpellCheck = ReadSectionValue("orto", "auto") != "0";
    ApplySpellerOptions(*speller_);
    // The page shown is checked once the dictionary is there.
    speller_->OnOpen = [this] { editor_->RecheckSpelling(); };
    SpellerFollowsDocument();
    // The dictionary is read once the window is on the screen, not beside the start-up.
    AfterFirstPaint([speller = QPointer<TOvSpellChecker>(speller_)] {
      if (speller) speller->OpenInBackground();
    });
  }
  return *speller_;
}

void TMainForm::SpellerFollowsDocument() {
  if (!speller_ || state_.helpViewerMode || document_->KDXFileName().empty()) return;
  const int32_t language = document_->Header().Language();
  if (speller_->Language() == language) return;
  // Without a dictionary of the document's language the speller keeps the one it has.
  if (FindDictionary(language).aff.empty()) return;
  const bool wasLoaded = speller_->Loaded() || speller_->Loading();
  speller_->Close();
  speller_->SetLanguage(language);
  if (wasLoaded) speller_->OpenInBackground();
}

}  // namespace vellum
