// A paragraph of a text box: its characters with their layout records, formats, inline objects and lines.
#pragma once
#include <QColor>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/CharRecords.h"
#include "text/TKDXParaStyle.h"
#include "text/TKDXline.h"
#include "text/TextMeasurer.h"

class QPainter;
class QRect;

namespace vellum {

// Vertical alignment of an inline object against the baseline.
enum : int32_t { vaHangBelow = 3, vaMiddle = 4, vaOnBaseline = 5 };

struct InlineSize {
  int32_t width = 0;
  int32_t height = 0;
  int32_t verticalAlign = vaOnBaseline;
};

// What layout needs of inline objects, which live in the document and its views; named by registry index.
class InlineObjectHost {
 public:
  virtual ~InlineObjectHost() = default;
  // Size of the object in a line of availableWidth pixels (a table takes that width as its own).
  virtual InlineSize InlineObjectSize(int32_t reference, int32_t availableWidth) = 0;
};

class MarkupObjects;

// The state of the owning box that paragraphs read while they lay out and paint, and what layout reports.
struct ParagraphBox {
  TextMeasurer* measurer = nullptr;
  InlineObjectHost* inlines = nullptr;
  const StyleSource* styles = nullptr;  // the document's paragraph styles, for markup
  MarkupObjects* objects = nullptr;     // registered inline objects, for markup
  int32_t width = 0;            // layout width
  int32_t height = 0;           // the box's height; a table cell grows it
  bool tableCell = false;
  int32_t cellPadding = 0;
  bool readOnly = false;

  // Reported by layout.
  int32_t widestText = 0;       // raised by overflowing lines to width + overflow
  int32_t scrollRange = 0;      // the page's vertical scroll range
  bool scrollCapReached = false;

  // Selection (positions before characters), ordered start <= end; painting highlights [start, end).
  bool hasSelection = false;
  int32_t selStartParagraph = 0, selStartChar = 0, selEndParagraph = 0, selEndChar = 0;

  QColor highlight{0, 120, 215}, highlightText{255, 255, 255};
  QColor buttonHighlight{255, 255, 255}, buttonShadow{160, 160, 160};
};

// The page's scroll range never grows beyond this many pixels.
constexpr int32_t kMaxScrollRange = 32600;

// Origins of a paragraph.
enum : uint8_t { poOwnText = 0, poLeadingShared = 1, poTrailingShared = 2 };

struct InlinePlacement {
  int32_t reference = -1;   // registry index of the object's view
  int32_t position = 0;     // character position
  int32_t x = 0, y = 0;     // top left in box coordinates
};

struct NumberPlacement {
  bool shown = false;
  std::string text;         // "3. ", or the bullet
  bool bullet = false;
  int32_t x = 0;
  int32_t top = 0;
};

class TKDXparag {
 public:
  explicit TKDXparag(ParagraphBox* box);

  uint8_t Origin = poOwnText;
  int32_t Number = 1;
  int ListLevel = 0;  // the depth of the list a numbered or bulleted paragraph is in (0 the outermost)
  std::string Marks;  // "!" under misspelt characters; empty: not checked

  ParagraphBox* Box() const { return box_; }
  TKDXParaStyle& Format() { return format_; }
  const TKDXParaStyle& Format() const { return format_; }
  const std::string& Text() const { return text_; }
  const CharRecords& Records() const { return records_; }
  CharRecords& Records() { return records_; }
  const std::vector<TKDXFontStyle>& Formats() const { return formats_; }
  std::vector<TKDXFontStyle>& Formats() { return formats_; }
  const std::vector<int32_t>& Objects() const { return objects_; }
  std::vector<int32_t>& Objects() { return objects_; }
  const std::vector<TKDXline>& Lines() const { return lines_; }
  int32_t Top() const { return top_; }
  int32_t Bottom() const { return bottom_; }
  int32_t Width() const { return width_; }
  int32_t TextHeight() const { return textHeight_; }
  void SetTextHeight(int32_t h) { textHeight_ = h; }

  // Filling. Clear leaves an empty text with its end record. The current record is the end record: it
  // takes the next character's format, link and measures.
  void Clear();
  int32_t CurrentIndex() const { return static_cast<int32_t>(records_.size()) - 1; }
  int32_t AddFormat(const TKDXFontStyle& f);
  // Appends a character with its measures; the new end record carries the same link.
  void AppendChar(unsigned char c, int32_t width, int32_t height, int32_t ascent);
  // Appends characters of one format and link with their widths, as AppendChar one by one would.
  void AppendChars(std::string_view chars, const int32_t* widths, int32_t height, int32_t ascent);
  // Editing: inserts character c before position at with its record (the end record stays last).
  void InsertChar(int32_t at, unsigned char c, const TKDXcharRec& rec);
  // Inserts characters before position at with their records, one record for each character.
  void InsertChars(int32_t at, std::string_view chars, const std::vector<TKDXcharRec>& records);
  // Removes the characters from <= i < to with their records.
  void EraseChars(int32_t from, int32_t to);
  // Replaces character i (its record stays).
  void SetCharAt(int32_t i, unsigned char c) {
    text_[static_cast<size_t>(i)] = static_cast<char>(c);
    laid_.complete = false;
  }
  // Texts shorter than this grow as they come; a longer one gets room for n characters more at once
  // (FitChars gives back what was not taken).
  static constexpr size_t kLongText = 64 * 1024;
  void ReserveChars(size_t n);
  void FitChars();
  // Takes text and records (one more record than characters: the end record).
  void AssignContent(std::string text, CharRecords records);
  // Cuts the text at position at: the characters from there move out, the end record stays.
  void TruncateAt(int32_t at) { EraseChars(at, static_cast<int32_t>(text_.size())); }
  // Appends an inline object's blank (registry index reference) with its size.
  void AppendInline(int32_t reference, const InlineSize& size);
  // Before a layout: one line over the whole text, as high as the text height (20 without one).
  void InitLines();
  // Reads one paragraph of markup without remapping (see ReadParagraphMarkup).
  bool LoadFromStream(class TMemoryStream& stream, int32_t mode);
  // Measures the paragraph format's font and sets the text height.
  TextMetrics BaseMetrics();
  // Replaces the text with plain characters in the paragraph format, measured on the box's measurer.
  void SetPlainText(std::string_view text);

  // Layout from y = top; answers the top of the next paragraph. With stopBelow, layout stops once a line
  // reaches below that y, answering where that line ends: the lines are then incomplete, for a caller
  // that only asks whether the text reaches so far and lays it out again.
  int32_t Layout(int32_t top, int64_t stopBelow = INT64_MAX);
  // Layout after an edit inside the paragraph (inserted characters at at took the place of removed ones;
  // the records of the characters before at - 1 and after the inserted ones unchanged since the last
  // complete layout): the lines from the one before the edit are broken again until a line starts where
  // one started before, in the same place of the text after the edit; the lines after it are the old
  // ones moved. The same lines as Layout(top) gives; a key in a paragraph of millions of characters
  // costs the lines it touches. Where the last layout was not complete or something else changed since
  // (width, indents, alignment, inline objects, line height), it is Layout(top).
  int32_t LayoutAfterEdit(int32_t top, int32_t at, int32_t removed, int32_t inserted);
  void MoveBy(int32_t delta);

  int32_t LeftIndent() const;
  int32_t RightIndent() const;
  int32_t FirstIndent() const;
  int32_t FirstLineWidth() const;
  bool HasInlineObjectAt(int32_t i) const;

  // Positions that the caret, the box and inline views need, from the last layout.
  TKDXtextPos PositionOf(int32_t charIndex, int32_t paragraphIndex = 0);
  std::vector<InlinePlacement> InlinePlacements() const;
  NumberPlacement NumberPosition() const;

  // Paints what the last layout computed; widths are never changed here. With a band, only the lines
  // whose top (box coordinates) lies in [bandTop, bandBottom) are painted, and the number or bullet only
  // with the first line: printing puts each line whole on the sheet where its top falls.
  // With visible (box coordinates), only the part of each line inside it is drawn: a line of millions
  // of characters costs what its visible stretch costs.
  void Paint(QPainter& painter, int32_t paragraphIndex, int64_t bandTop = INT64_MIN, int64_t bandBottom = INT64_MAX,
             const QRect* visible = nullptr) const;

 private:
  void FinishLine(TKDXline& line, int64_t remaining, bool last, RunArray::Reader& ascent, RunArray::Reader& height);
  // A finished line as high as h reaching below the box: the box's scroll range, or a cell's height, grows.
  void NoteLineBottom(const TKDXline& line, int32_t h);
  struct Edit {
    int32_t at = 0, removed = 0, inserted = 0;
  };
  int32_t LayoutLines(int32_t top, int64_t stopBelow, const Edit* edit);
  // Whether line index, starting at character first, breaks as a line starting there always would,
  // whatever the line before it.
  bool StartsAlone(size_t index, int32_t first) const;

  // What the last complete layout was made with: a layout after an edit starts from its lines only
  // where all of it still holds.
  struct LaidOut {
    bool complete = false;
    int32_t length = 0, width = 0, left = 0, right = 0, firstIndent = 0, spaceAbove = 0, textHeight = 0;
    uint8_t alignment = 0;
    bool operator==(const LaidOut&) const = default;
  };
  LaidOut Shape(int32_t length) const;
  LaidOut laid_;

  ParagraphBox* box_;
  TKDXParaStyle format_;
  std::string text_;
  CharRecords records_;
  std::vector<TKDXFontStyle> formats_;
  std::vector<int32_t> objects_;
  std::vector<TKDXline> lines_;
  int32_t width_ = 0;
  int32_t top_ = 0;
  int32_t bottom_ = 0;
  int32_t textHeight_ = 0;
};

// Where a box lays out its first paragraph.
int32_t TextStartTop(const TKDXparag& first);

// The font that characters are measured and painted in: the character format, changed inside a link.
class RunningFont {
 public:
  explicit RunningFont(const TKDXParaStyle& para);
  void SetFormat(const TMyFont& f);
  void StartLink(int32_t id);
  void EndLink();
  const TMyFont& Font() const { return running_; }
  const TMyFont& CharFormat() const { return format_; }
  int32_t Link() const { return link_; }

 private:
  const TKDXParaStyle& para_;
  TMyFont format_, running_;
  int32_t link_ = -1;
};

// Measures of a character in a running font: the height grows by half for lowered characters, the
// ascent by half for raised ones.
TextMetrics RunningFontMetrics(TextMeasurer& m, const TMyFont& f);

// 0x00BBGGRR to a colour; system colours (top byte 0x80) take the palette's.
QColor ColorFromRef(int32_t c);

}  // namespace vellum
