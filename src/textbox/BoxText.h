// The text of a box without its widget: paragraphs and their origins, layout, positions, movement,
// selection and the caret's place. The widget box and the editing commands work through this.
#pragma once
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Streams.h"
#include "text/TKDXparag.h"

namespace vellum {

// Exit codes of the movement steps: why a position could not move inside the box.
enum : uint8_t {
  ecNone = 0,
  ecLeftOfText = 1,
  ecRightOfText = 2,
  ecAboveText = 3,
  ecBelowText = 4,
  ecTableLeft = 5,
  ecTableRight = 6,
  ecTableAbove = 7,
  ecTableBelow = 8,
};

// Hit-test modes: 0, 3 and 4 search the own text, 5 every paragraph.
enum : int32_t { hmOwnText = 0, hmAllText = 5 };

// A (paragraph index, character index) pair.
struct ParaChar {
  int32_t paragraph = 0;
  int32_t character = 0;
  bool operator==(const ParaChar&) const = default;
};

// Size of the selection snapshot another box can read back.
constexpr size_t kSelectionSnapshotSize = 100;

// Whether byte c of Windows-1252 text ends a word.
bool IsWordBreak(unsigned char c);

class TKDXParaAttributes;
class TKDXTextAttributes;

// What an editing step saves before it changes the text: the spanned paragraphs, the deleted selection,
// or the edits themselves, noted as they are made (typing, or deleting within one paragraph).
enum class StepKind { Paragraphs, Deletion, Edits };

class KeyEditLog;

class BoxText {
 public:
  BoxText();
  // A box whose paragraphs and layout record live elsewhere (a table cell's): the box edits them in place
  // and leaves them where they are when it goes.
  BoxText(std::vector<std::unique_ptr<TKDXparag>>& paragraphs, ParagraphBox& layout);
  virtual ~BoxText();
  bool OwnsText() const { return &paragraphs_ == &ownParagraphs_; }
  BoxText(const BoxText&) = delete;
  BoxText& operator=(const BoxText&) = delete;

  // ---- content
  ParagraphBox& Layout() { return box_; }
  const ParagraphBox& Layout() const { return box_; }
  std::vector<std::unique_ptr<TKDXparag>>& Paragraphs() { return paragraphs_; }
  const std::vector<std::unique_ptr<TKDXparag>>& Paragraphs() const { return paragraphs_; }
  int32_t Count() const { return static_cast<int32_t>(paragraphs_.size()); }
  TKDXparag* Paragraph(int32_t i) const;
  int32_t LeadingCount = 0;
  int32_t TrailingCount = 0;
  int32_t FirstOwn() const { return LeadingCount; }
  int32_t LastOwn() const { return std::max(Count() - TrailingCount - 1, 0); }
  // A new paragraph of this box (not inserted).
  std::unique_ptr<TKDXparag> NewParagraph() { return std::make_unique<TKDXparag>(&box_); }
  void InsertParagraphAt(int32_t i, std::unique_ptr<TKDXparag> p);
  std::unique_ptr<TKDXparag> TakeParagraph(int32_t i);
  // Paragraph i's first character is the blank of an inline table.
  bool IsTableParagraph(int32_t i) const;
  // The registry index of the inline object at character c of paragraph i, or -1.
  int32_t InlineObjectAt(int32_t i, int32_t c) const;

  // ---- layout
  // Lays out every paragraph at the layout width from the text's start; the vertical range follows.
  void LayoutAll();
  // The same while the text ends above y = bottom; false, with the layout left incomplete, as soon as
  // it reaches below (the text is then to be laid out again).
  bool LayoutAllAbove(int64_t bottom);
  // Lays out paragraphs first..last from the first one's top, shifts the following ones by the change
  // and, with select, sets the selection to the two pairs. They are painted again from y = paintFrom
  // down: a caller that knows nothing of them above it changed (an inline object grew below it) gives
  // it; the default paints them whole.
  void LayoutParagraphRange(ParaChar first, ParaChar last, bool select, int32_t oldNextTop, int32_t top,
                            int32_t paintFrom = INT32_MIN);
  void RelayoutParagraphs(int32_t a, int32_t b, int32_t paintFrom = INT32_MIN);
  void RelayoutParagraphsAndCaret(int32_t a, int32_t b);
  // An edit inside one paragraph: `inserted` characters at `at` took the place of `removed` ones, the
  // characters before and after them kept their records, and the paragraph's spelling marks were dropped
  // (marksDropped: some were shown) or not.
  struct ParagraphEdit {
    int32_t at = 0;
    int32_t removed = 0;
    int32_t inserted = 0;
    bool marksDropped = false;
  };
  // Lays out paragraph i again after the edit and puts the caret back, as RelayoutParagraphsAndCaret
  // does, but repaints only the lines that now look different: a key typed into a long paragraph
  // repaints its line, not the paragraph.
  void RelayoutEditedParagraph(int32_t i, const ParagraphEdit& edit);
  void ShiftParagraphs(int32_t dy, int32_t from);
  // Re-reads paragraphs a..b from their own markup (after a style changed), keeping their origins,
  // inline objects and their place: what follows moves by the change in height.
  void ReloadParagraphs(int32_t a, int32_t b);
  // Re-reads and lays out every paragraph, then puts the caret back.
  void RebuildAllParagraphs();
  // The bottom of the text + 1 (0 without paragraphs).
  int32_t TextEnd() const;
  int32_t TextWidth = 0;  // widest laid-out line, at least the layout width
  // Counts the layouts of the paragraphs (whole or in part): a layout measured at one count still holds
  // while the count is the same.
  uint64_t LayoutRuns() const { return layoutRuns_; }
  int32_t VerticalRange = 0;
  bool RangeCapped = false;

  // ---- measuring and hit testing
  TKDXparag* ResolvePos(TKDXtextPos& pos) const;
  int32_t LineOfPos(const TKDXtextPos& pos) const;
  void SetPosCoordinates(TKDXtextPos& pos, int32_t line) const;
  TKDXtextPos MeasurePos(const TKDXtextPos& pos) const;
  TKDXtextPos MeasurePos(ParaChar pc) const;
  TKDXtextPos PosFromPoint(int32_t mode, int32_t x, int32_t y) const;
  int32_t LinkIdAt(const TKDXtextPos& pos) const;

  // ---- movement; the exit code and the table paragraph say why a position did not move inside
  uint8_t ExitCode = ecNone;
  int32_t TableParagraph = -1;
  TKDXtextPos PosCharLeft(const TKDXtextPos& pos);
  TKDXtextPos PosCharRight(const TKDXtextPos& pos);
  TKDXtextPos PosLineUp(const TKDXtextPos& pos);
  TKDXtextPos PosLineDown(const TKDXtextPos& pos);
  TKDXtextPos PosAtX(const TKDXtextPos& pos, int32_t x) const;
  TKDXtextPos PosWordLeft(const TKDXtextPos& pos, bool wordMode);
  TKDXtextPos PosWordRight(const TKDXtextPos& pos, bool wordMode);
  TKDXtextPos PosParagraphUp(const TKDXtextPos& pos);
  TKDXtextPos PosParagraphDown(const TKDXtextPos& pos);
  TKDXtextPos LineStartPos(const TKDXtextPos& pos) const;
  TKDXtextPos LineEndPos(const TKDXtextPos& pos) const;
  TKDXtextPos StartOfText() const;
  TKDXtextPos EndOfText() const;
  TKDXtextPos StartOfAllText() const;
  TKDXtextPos EndOfAllText() const;

  // ---- selection
  TKDXtextPos Anchor, End;
  bool SelExists = false;
  bool SelShown = false;
  bool ShiftExtend = false;
  bool SelectingByMouse = false;
  bool PressPending = false;
  bool SelDragPending = false;
  TKDXtextPos SelStartPos() const;
  TKDXtextPos SelEndPos() const;
  ParaChar GetSelStart() const;
  ParaChar GetSelEnd() const;
  bool PosInSelection(const TKDXtextPos& pos) const;
  // 0 outside, 1 whole line inside, 2 begins and ends on the line, 3 ends on it, 4 begins on it.
  int32_t SelectionPartAt(int32_t paragraph, int32_t line, const TKDXtextPos& lower, const TKDXtextPos& higher) const;
  bool SelectionShown() const { return SelExists && SelShown; }
  void SetSelectionPositions(ParaChar start, ParaChar end);
  void SelectRange(ParaChar start, ParaChar end);
  void SelectAll();
  void ClearSelection();
  void HideSelection();
  void ShowSelection();
  void InvalidateRange(const TKDXtextPos& a, const TKDXtextPos& b, bool throughParents);
  void InvalidateRangeBands(const TKDXtextPos& a, const TKDXtextPos& b, bool throughParents);

  // ---- the caret's place; the widget box mirrors it onto its caret control
  const TKDXtextPos& CaretPos() const { return caret_; }
  bool CaretRunning() const { return caretRunning_; }
  ParaChar CaretParaChar() const;
  // Stores the position quietly.
  void StoreCaret(const TKDXtextPos& pos);
  // Moves the caret there (scrolling it into view when it runs).
  void SetCaret(const TKDXtextPos& pos);
  void SetCaretBlinking(bool on);
  void RefreshCaret();
  void MoveCaretRight();
  void MoveCaretUp();
  void MoveCaretToStart();
  bool CaretOnInlineObject() const;

  // ---- selection snapshot, 100 bytes written field by field; paragraph pointers are never written
  void WriteSelection(TStream& s) const;
  void ReadSelection(TStream& s);

  // ---- update protocol: while the count is above 0 nothing paints, no input is taken and no command
  // object is handed out
  int32_t UpdateCount() const { return updateCount_; }
  void BeginUpdate();
  void EndUpdate();
  TKDXTextAttributes* GetTextAttributes() const { return updateCount_ > 0 ? nullptr : textAttributes_.get(); }
  // The command object whatever the update count (for commands calling each other).
  TKDXTextAttributes& TextAttributes() const { return *textAttributes_; }
  // The paragraph commands, likewise nullptr while the update count is above 0.
  TKDXParaAttributes* GetParaAttributes() const { return updateCount_ > 0 ? nullptr : paraAttributes_.get(); }
  TKDXParaAttributes& ParaAttributes() const { return *paraAttributes_; }
  // After an edit or an undo step: the caret runs again when nothing is selected, and typing and
  // deletion runs end.
  virtual void NotifySelectionChange();

  // ---- what the widget box adds
  virtual void UpdateStarted() {}
  virtual void UpdateEnded() {}
  // Records an undo step before a change; after a change that adds or removes paragraphs the step
  // learns the range it must replace on restore.
  virtual void RecordStep(StepKind, const std::string& /*caption*/) {}
  virtual void SetStepSelection(ParaChar /*first*/, ParaChar /*last*/) {}
  // The selection the undo of the paragraph step just recorded leaves.
  virtual void SetStepRestoredSelection(ParaChar /*start*/, ParaChar /*end*/) {}
  // The log of the step of kind Edits this box recorded, while that step is still the newest of its
  // history (nothing recorded or taken back since); nullptr otherwise.
  virtual KeyEditLog* OpenEditLog() { return nullptr; }
  // The inline object registered under ref, and freeing it with its view.
  virtual class TKDXoggetto* InlineModel(int32_t /*ref*/) const { return nullptr; }
  virtual void FreeInlineObject(int32_t /*ref*/) {}
  // Gives a new inline object its view; answers its registry index (-1: none).
  virtual int32_t CreateInlineView(std::unique_ptr<class TKDXoggetto> /*object*/, int32_t /*ref*/ = -1) { return -1; }
  // The view of ref takes the focus once, when the box next places it.
  virtual void FocusInlineOnPlacement(int32_t /*ref*/) {}
  virtual bool AutoEngQuote() const { return false; }
  // The link id a page index entry gets for its page: mode 0 the page's object number, 1 and 2 a
  // special link of the page text (2 opening the named window).
  virtual int32_t PageIndexLink(class TKDXoggetto& target, int32_t mode, const std::string& window);
  virtual void SetModified() {}
  // A paragraph style was applied: the frame set hears that the box is the active control and that the
  // ruler's values changed.
  virtual void ParagraphFormatApplied() {}
  // The box can take the caret: focused, neither read-only nor inactive.
  virtual bool CaretAllowed() const { return false; }
  // Repaints a band of the box (through transparent parents when asked).
  virtual void InvalidateBand(const QRect&, bool /*throughParents*/) {}
  // After a range of text was repainted for the selection (the page repaints its inner frame sets).
  virtual void RangeInvalidated() {}
  // The part of the box the page shows, in box coordinates (everything when not on a page).
  virtual QRect VisibleArea() const { return QRect(0, INT32_MIN / 2, INT32_MAX, INT32_MAX); }
  // The caret changed place or state.
  virtual void CaretChanged(bool /*scrollIntoView*/) {}
  virtual void CaretKeepInView() {}
  // The text width or the vertical range changed.
  virtual void RangesChanged() {}

  // ---- what text clips ask of the widget box
  // The document and the page text (its main edit copy) the box shows; nullptr when none.
  virtual class TKDXset* ClipDocument() const { return nullptr; }
  virtual class TKDXtesto* ClipPageText() const { return nullptr; }
  // The file of the picture the view of placed picture ref shows when it has no picture object.
  virtual std::string LoadedPictureFile(int32_t /*ref*/) const { return {}; }
  // Paragraph styles were added to the document by a paste.
  virtual void StylesAdded() {}
  // The frame set shows text only (its wrapper mode).
  virtual bool WrapperMode() const { return false; }

 protected:
  void SyncPaintSelection();
  TKDXtextPos PlaceAt(int32_t paragraph, int32_t line, int32_t character) const;

  ParagraphBox ownBox_;
  std::vector<std::unique_ptr<TKDXparag>> ownParagraphs_;
  ParagraphBox& box_;
  uint64_t layoutRuns_ = 0;
  std::vector<std::unique_ptr<TKDXparag>>& paragraphs_;
  std::unique_ptr<TKDXTextAttributes> textAttributes_;
  std::unique_ptr<TKDXParaAttributes> paraAttributes_;
  int32_t updateCount_ = 0;
  TKDXtextPos caret_;
  bool caretRunning_ = false;
};

bool operator<(const ParaChar& a, const ParaChar& b);

}  // namespace vellum

namespace vellum {
// Holds a box's update lock for a scope, also when the scope is left by an exception.
class UpdateLock {
 public:
  explicit UpdateLock(BoxText& t) : t_(t) { t_.BeginUpdate(); }
  ~UpdateLock() { t_.EndUpdate(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  BoxText& t_;
};
}  // namespace vellum
