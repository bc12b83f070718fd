// The formatting in force while HTML is written or read: the state record, its stack and the tag helpers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/TMyFont.h"

namespace vellum {

class TKDXoggetto;

// A paragraph style's values plus what the writer and the reader track beside them.
class THt2State {
 public:
  void Assign(const THt2State& other) { *this = other; }
  // The defaults: Times New Roman 12 black, margins 10 left and right, no line height, millimetres,
  // links blue and underlined.
  void Reset();
  // Takes the whole record of a paragraph style (103 bytes, see text/StyleRecord.h).
  void TakeStyleRecord(const uint8_t* record);
  // Character values of a font (name cut to 32 characters).
  void TakeFont(const TMyFont& font);
  TMyFont Font() const { return {FontName, Style, Color, Size, Position}; }

  // ---- the style record part
  std::string FontName = "Times New Roman";
  int32_t Size = 12;
  int32_t Color = 0;          // 0x00BBGGRR
  uint8_t Style = 0;          // 1 bold, 2 italic, 4 underline, 8 strike-through
  int32_t LinkSize = -1;
  int32_t LinkColor = 0xFF0000;
  uint8_t LinkStyle = 4;
  int32_t LeftMargin = 10, RightMargin = 10, TopMargin = 0, BottomMargin = 0;
  int32_t LineHeight = -32000;  // -32000: not set
  int32_t FirstIndent = 0;
  uint8_t Unit = 1;       // 0 cm, 1 mm, 2 in, 3 pt, 4 pc, 5 px
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre, 3 justify
  uint8_t Numbering = 0;  // 0 none, 6 decimal, 10 bullet
  uint8_t Code = 0;       // carried, not interpreted
  uint8_t Position = 0;   // 0 normal, 1 subscript, 2 superscript

  // ---- beside the record
  int32_t StyleNumber = 0;   // the style the reader writes into paragraph tags
  bool ClassApplied = false; // a style class governs the element (reader)
  TKDXoggetto* OpenTable = nullptr;  // the table the reader fills
};

// Kinds of elements the reader's stack records.
enum : int { ekTable = 0, ekCell = 1, ekBlock = 2, ekChar = 3, ekSubSup = 4 };

class THt2StateList {
 public:
  THt2StateList();
  THt2State& Current() { return *current_; }
  const THt2State& Current() const { return *current_; }

  // Writer: saves a copy of the current state; the current state stays as it is.
  void Push();
  // Writer: the last saved state comes back (defaults when none was saved), keeping the style bits and position of the state being left. True when a state had been saved.
  bool Pop();
  // Reader: Push, recording the element kind; the list is in tag mode from then on.
  void PushTag(int kind);
  // Reader: closes the innermost open element of that kind (see the .cpp for each kind). Tables and
  // cells answer whether the element was found; the other kinds whether any element was open. An
  // element that is not open changes nothing.
  bool PopTag(int kind);
  // Every saved state freed and the current one reset.
  void Clear();
  size_t Depth() const { return saved_.size(); }
  bool TagMode() const { return tagMode_; }

 private:
  // Index of the innermost entry of one of the kinds, searching no further than the stoppers; -1 none.
  int Innermost(std::initializer_list<int> wanted, std::initializer_list<int> stoppers) const;
  void DropFrom(size_t index);

  std::unique_ptr<THt2State> current_;
  std::vector<std::unique_ptr<THt2State>> saved_;
  std::vector<int> kinds_;
  bool tagMode_ = false;
};

// FONT SIZE texts and points: sizes 1 to 7 are 8, 10, 12, 14, 19, 27 and 34 points.
std::string HtmlFontSize(int32_t points);
int32_t HtmlSizeToPt(const std::string& text);
int32_t HeadingSize(char level);
int32_t SmallerSize(int32_t points);
bool IsNonDefaultFont(const TMyFont& font);

// A font name as it may stand inside a quoted CSS value in a quoted attribute: quotes, backslashes and
// the characters that end a tag, a rule or a declaration are dropped.
std::string SafeFontName(const std::string& name);

// The FONT tag for new against base (empty when nothing differs); bold and italic that new adds are
// not part of it. With compatible, SIZE, COLOR and FACE attributes follow the style attribute.
std::string MakeFontTag(const TMyFont& base, const TMyFont& font, bool force, bool compatible);

// The CSS value of text-decoration for the underline and strike-through bits: both, one or "none".
std::string TextDecoration(uint8_t style);

// The inline elements a writer has open in a paragraph, outermost first, and the one rule by which they
// change: an element that goes off or changes is closed together with every element opened after it,
// innermost first, and those of them that go on are opened again after it, so the elements always nest.
// An element closed with nothing written inside it is taken back out of the text instead.
class InlineTags {
 public:
  struct Tag {
    std::string name;   // "B", "FONT", "A"...
    std::string start;  // the whole start tag
  };
  // Writes into out what turns the open elements into wanted; those newly opened in wanted's order.
  void Change(const std::vector<Tag>& wanted, std::string& out);
  void CloseAll(std::string& out) { Change({}, out); }
  bool Empty() const { return open_.empty(); }

 private:
  struct Open {
    Tag tag;
    size_t end;  // the length of the text right after its start tag
  };
  std::vector<Open> open_;
};
// "</LI>" for a bulleted paragraph (the one kind that opens an LI), then "</DIV>" and a line end.
std::string CloseParagraph(const THt2State& state);

}  // namespace vellum
