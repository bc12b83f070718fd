// Paragraph markup: the one stored form of paragraphs, written from and read into TKDXparag.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "text/TKDXparag.h"

namespace vellum {

// Kind of the table object among inline objects.
constexpr int32_t kTableObjectKind = 8;
// Deepest nesting of tables whose cells a read takes from the stream.
constexpr size_t kMaxTableNesting = 100;

// What markup needs of the inline objects whose views are registered in the page view's registry.
class MarkupObjects : public InlineObjectHost {
 public:
  // Whether a view is registered under index, and the kind of its object.
  virtual bool FindInline(int32_t registryIndex, int32_t& kind) = 0;
  // A table's cells, row by row: their number, and each cell's paragraphs and box.
  virtual int32_t TableCellCount(int32_t registryIndex) = 0;
  virtual std::vector<std::unique_ptr<TKDXparag>>* TableCell(int32_t registryIndex, int32_t cell, ParagraphBox*& box) = 0;
};

// Modes: 0 saving (tables with cells), 1 rewriting in place (table tag only), 2 second half of a join
// (a "<Y J" tag with the full format instead of a header, then the values that are its own), 3 undo of a
// deleted range (cells only for tables inside the range, "<@>" for the others). Every mode writes only the
// values that are the text's own, and every read keeps the values the markup names as the formats' own,
// even where the style holds the same (text read from the file, shown again, pasted or put back keeps what
// the author gave it when its style changes later); a join's whole format is the one exception: of it,
// only the values its second half had as its own stay so, the others are kept only where they differ.
enum : int32_t { mmSave = 0, mmInPlace = 1, mmJoin = 2, mmDeleted = 3 };

// Appends the markup of characters start <= i < end (end < 0 or beyond the text: its end).
void WriteParagraphMarkup(const TKDXparag& paragraph, TStream& stream, int32_t mode, int32_t start, int32_t end);
void WriteParagraph(const TKDXparag& paragraph, TStream& stream, int32_t mode);
// Every paragraph, then the 0 byte that ends a stream.
void WriteMarkupStream(const std::vector<std::unique_ptr<TKDXparag>>& paragraphs, TStream& stream, int32_t mode);

// Id remapping while reading pasted text: inline-object indexes old -> new; object numbers old -> new
// (styles as 0x11000000 + number, page-local links with top byte 0x6F).
struct MarkupRemap {
  const std::vector<int32_t>* oldObjects = nullptr;
  const std::vector<int32_t>* newObjects = nullptr;
  const std::vector<int32_t>* oldNumbers = nullptr;
  const std::vector<int32_t>* newNumbers = nullptr;
  // Inline objects whose index the lists do not hold become blanks (pasted text names only its own).
  bool onlyListedObjects = false;
};

// One read of a stream: warnings open at most one box per stream; tables being read are not read again
// inside themselves.
struct MarkupReadState {
  bool warned = false;
  std::vector<int32_t> openTables;
};

// Reads one paragraph from the stream's position into an emptied paragraph. True when it stopped at "<T>"
// or at the 0 byte (nothing follows in this cell or stream); false at the next "<Z" or when nothing was
// read. The stream is outside bytes: its end counts as the 0 byte, and no field is trusted.
bool ReadParagraphMarkup(TKDXparag& paragraph, TMemoryStream& stream, int32_t mode, const MarkupRemap& remap = {},
                         MarkupReadState* state = nullptr);
// Reads paragraphs until the reader reports the end, the position stops moving or the stream ends.
std::vector<std::unique_ptr<TKDXparag>> ReadMarkupStream(ParagraphBox* box, TMemoryStream& stream, int32_t mode,
                                                         const MarkupRemap& remap = {}, MarkupReadState* state = nullptr);

// True while the reader asks an inline object's size for the record it appends: a size the paragraph's
// layout asks again, with its line's width, so that a table need not lay itself out for it (tables
// nested in cells are read innermost first, and each laying out the tables inside it again cost the
// square of the depth).
bool MarkupAsksProvisionalSize();

}  // namespace vellum
