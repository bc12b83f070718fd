// The editing commands of a box: typing, new paragraphs, deleting and replacing the selection, inline
// objects and page indexes. Each records its undo step before it changes anything.
#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "text/TMyFont.h"
#include "textbox/BoxText.h"
#include "textbox/clipboard/PlainTextConversion.h"

namespace vellum {

class AddedStylesWatch;
class TKDXoggetto;

// Values the character-format commands set for the next typed character when nothing is selected.
struct PendingFormat {
  bool hasColor = false, hasSize = false, hasName = false, hasStyle = false, hasPosition = false;
  int32_t color = 0;
  int32_t size = 0;
  std::string name;
  uint8_t style = 0;
  uint8_t position = 0;
  bool Any() const { return hasColor || hasSize || hasName || hasStyle || hasPosition; }
  void ApplyTo(TMyFont& f) const;
};

// One entry of a page index: "level.text", with the page it names (or none).
struct PageIndexEntry {
  std::string text;
  TKDXoggetto* object = nullptr;
};

// Position codes of FormatAt.
enum : int32_t {
  fcBeforeCaret = 0,
  fcAtCaret = 1,
  fcAfterCaret = 2,
  fcBeforeSelStart = 3,
  fcSelStart = 4,
  fcSelEnd = 5,
  fcBeforeSelEnd = 6,
};

class TKDXTextAttributes {
 public:
  explicit TKDXTextAttributes(BoxText& box) : box_(box) {}

  PendingFormat Pending;
  void ClearPendingFormat() { Pending = PendingFormat{}; }
  // Typing and deletion runs end (the caret or the selection moved).
  void EndRuns();
  // Typing and deletion runs end, a format chosen for the next keys stays (the box lost the focus).
  void BreakRuns() { typingRun_ = deletionRun_ = false; }
  // A run goes on only while its step is the newest in the history: a step recorded meanwhile by anything
  // else (a table's handles dragged while the caret stays in its cell) ends it.
  bool TypingRun() const { return typingRun_ && RunStepNewest(); }
  bool DeletionRun() const { return deletionRun_ && RunStepNewest(); }

  // Fills working with the format of the character that code names; link gets its link id. Answers the
  // paragraph, nullptr for an unknown code or a position outside the text.
  TKDXparag* FormatAt(TMyFont& working, int32_t& link, int32_t code) const;
  TKDXparag* CurrentFormat(TMyFont& working, int32_t& link) const;
  // The position code typed text and the caret's shown format come from: the character before the
  // caret, or at a paragraph's start the one after it.
  int32_t TypingCode() const;
  std::string GetSelText() const;

  bool InsertChar(unsigned char ch);
  void InsertParagraph();
  // Deletes the selection as an undo step of its own. Only the Delete and Backspace keys, deleting one
  // character at a time (`keyRun`), go on with the step of the deletions just before them; any other
  // deletion (a cut, a drop that moves the text, typing or pasting over it) leaves that step as it was.
  void DeleteSelection(bool keyRun = false);
  // One undo step, or none when the caller recorded one step for a run of replacements. An empty text
  // deletes the selection.
  void ReplaceSelection(const std::string& text, bool recordStep = true);
  // Places a new inline object at the caret; the box gives it its view.
  bool InsertObject(std::unique_ptr<TKDXoggetto> object, bool focus);
  // Link modes: 0 the entry's object number, 1 and 2 a special link (2 names a window).
  void InsertPageIndex(const std::vector<PageIndexEntry>& entries, int32_t mode, const std::string& window);
  TKDXparag* JoinParagraphs(int32_t i, int32_t j);
  void DeleteParagraphs(int32_t first, int32_t last, bool keepObjects);
  void MakeUndoStep(const std::string& caption);

  // ---- text clips
  // Writes the selection as a text clip. Mode 0 is a full clip that also carries the styles, pictures and
  // links its objects need; modes 1 and 2 stay within the same document. Answers the first picture
  // object a full clip needs (nullptr when none or when nothing was written).
  TKDXoggetto* WriteTextClip(TStream& stream, uint8_t mode);
  // Reads a text clip at the caret (replacing a selection): its objects are merged into the box's
  // document and renumbered, its paragraphs inserted and selected. An empty caption records no undo
  // step. A clip of another version changes nothing; a damaged one shows a message and changes nothing.
  void ReadTextClip(TStream& stream, const std::string& caption, bool takeStyle, bool dropCaretParagraph);
  void InsertTextClip(TStream& stream, const std::string& caption, bool takeStyle) {
    ReadTextClip(stream, caption, takeStyle, false);
  }
  // The selection as plain Windows-1252 text, and plain text inserted as paragraphs (one undo step under
  // the caption), through the plain-text converter the converter layer registers.
  void SaveSelectionAsText(TStream& out);
  void InsertPlainText(TStream& in, const std::string& caption = "Clipboard insertion");
  // The selection as an RTF document, and pasted RTF inserted ("Clipboard insertion"), through the RTF
  // converter the converter layer registers.
  void SaveSelectionAsRtf(TStream& out);
  void InsertRtf(TStream& in);
  // Converts outside data into a text clip in the box's document and pastes it over the selection
  // with the style of the selection's paragraph; says when the paste added paragraph styles.
  void InsertConverted(bool converterPresent,
                       const std::function<void(TMemoryStream& clip, TKDXset* document, int32_t style)>& convert,
                       const std::string& caption = "Clipboard insertion");
  // The selected paragraphs as markup (first and last in part), ended by a 0 byte.
  void WriteSelectionMarkup(TStream& out) const;

  // ---- character formats of the selection, one undo step each; without a selection they set the
  // format the next typed character takes and change no text
  void ApplyColor(int32_t colour);
  void ApplyFontName(const std::string& name);
  void ApplyFontSize(int32_t size);
  void ApplyStyleBits(uint8_t bits);
  // Each format keeps its other bits: (old OR set) AND NOT clear.
  void ApplyFontStyle(uint8_t set, uint8_t clear);
  // 0 normal, 1 subscript, 2 superscript; other values change nothing.
  void ApplyPosition(uint8_t position);
  // The selection becomes a link to the object (a page-local reference of the box's page), or loses its
  // links with nullptr. Without a selection: the warning "Selection must exists!".
  void InsertLink(TKDXoggetto* link);
  // Every character InsertLink would link already is a link to the object (has no link, for nullptr).
  bool SelectionIsLinkTo(const TKDXoggetto* object) const;
  // The format at the caret (the selection start), pending values first.
  int32_t GetColor() const;
  std::string GetFontName() const;
  int32_t GetSize() const;
  uint8_t GetStyleBits() const;
  uint8_t GetPosition() const;
  // The object the link at the caret leads to, nullptr when none.
  TKDXoggetto* GetLink() const;
  // The current font (pending values first) into a paragraph style's record.
  void CopyFontToStyle(TKDXoggetto& style) const;
  // False only when the current format equals the named style and its paragraph overrides nothing; an
  // unknown name differs.
  bool DiffersFromStyle(const std::string& name) const;
  // From a font: colour, name, style bits and size (and the position when withPosition), one step each.
  void Assign(const TMyFont& font, bool withPosition = true);
  // From another box's format at its caret: the five values and its link.
  void Assign(const TKDXTextAttributes& source);
  void AssignTo(TMyFont& font) const;
  void AssignTo(TKDXTextAttributes& destination) const { destination.Assign(*this); }

 private:
  // The fields a value command changes.
  enum class Field { Color, Name, Size, Style, Position };
  // The value command over the selection: apply gives a format its new value of the field.
  template <typename Apply>
  void ApplyValue(Field field, const std::string& caption, bool alwaysStart, Apply apply);
  TMyFont CurrentWithPending() const;
  // The selection's markup through a registered converter into out (nothing without a converter).
  void SaveSelectionConverted(TStream& out, const PlainTextConversion::MarkupConverter& convert);
  // Splits paragraph i at character c: the second half becomes paragraph i + 1 (no undo step, no layout).
  void SplitParagraph(int32_t i, int32_t c);
  // Frees the characters from <= i < to of p: their inline objects go with their views.
  void FreeChars(TKDXparag& p, int32_t from, int32_t to);
  // The character at i without an own format takes format f, so the text after a deletion keeps its look.
  void KeepLook(TKDXparag& p, int32_t i, const TMyFont& f);
  // Measures a new character record in the working format (with the link's look when it is a link).
  void MeasureRecord(TKDXparag& p, TKDXcharRec& rec, int32_t c, unsigned char ch, unsigned char prev) const;
  void CaretBlinks();
  unsigned char TypographicQuote(const TKDXparag& p, int32_t c, unsigned char ch) const;

  BoxText& box_;
  // While a converted text is pasted: the styles live before the conversion, which the paste's undo
  // step takes away again with the text when they came in with it.
  const AddedStylesWatch* stylesBeforeConversion_ = nullptr;
  mutable TMyFont working_;
  bool typingRun_ = false;
  bool deletionRun_ = false;
  uint64_t runGeneration_ = 0;  // the history's generation once the run's step was recorded
  bool RunStepNewest() const;
  void RunStepRecorded();
};

}  // namespace vellum
