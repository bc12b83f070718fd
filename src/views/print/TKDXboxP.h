// The printable text box: a page's text or a table cell's, read from paragraph markup, laid out in printer
// pixels, and printed one sheet-sized window at a time; the page's box does the pagination.
#pragma once
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "text/TKDXparag.h"
#include "views/print/TPrintual.h"

namespace vellum {

class TMemoryStream;
class TMyyTableP;

class TKDXboxP : public TPrintual {
 public:
  explicit TKDXboxP(TKDXpageP& job, bool tableCell = false);
  ~TKDXboxP() override;

  ParagraphBox& Box() { return box_; }
  std::vector<std::unique_ptr<TKDXparag>>& Paragraphs() { return paragraphs_; }
  int32_t LeadingCount = 0, TrailingCount = 0;
  int32_t BackColor = 0xC0C0C0;
  TKDXoggetto* BackPicture = nullptr;
  bool Transparent = false;
  TMyyTableP* Table = nullptr;  // the printed table this box is a cell of

  bool IsOpaque() const override;
  // Reads the page's own text between its leading and trailing shared texts (either may be missing).
  void ReadText(TMemoryStream* leading, TMemoryStream& own, TMemoryStream* trailing);
  // Lays every paragraph out at the box's width; answers the next top after the last paragraph.
  int32_t LayoutAll();
  // A cell: laid out at width w, placed at (left, top), as high as its text.
  void LayoutAt(int32_t left, int32_t top, int32_t w);
  // Last laid out only to be measured while holding objects: a table in it may not be laid out for real.
  bool Provisional() const { return provisional_; }
  void Print() override;
  // Fills r (sheet coordinates) with the box's background; tiles start at the box's origin (ox, oy).
  void PaintBackground(const QRect& r, int64_t ox, int64_t oy);

 private:
  // The paragraph's lines whose tops lie in the job's window, with their objects; tables are visited
  // whenever they reach into the window.
  void PrintParagraph(size_t i);
  // Whether part of the paragraph lies below the job's window.
  bool ContinuesBelowWindow(size_t i) const;
  void Paginate();
  // Distances of the formats are screen pixels: they become printer pixels once, before the first layout.
  void ConvertFormats();

  ParagraphBox box_;
  std::vector<std::unique_ptr<TKDXparag>> paragraphs_;
  bool converted_ = false;
  bool provisional_ = false;
};

// A printed table: cells as printable boxes, row by row, laid out for the width its line gives it.
class TMyyTableP : public TMyyPrintual {
 public:
  explicit TMyyTableP(TKDXpageP& job);
  ~TMyyTableP() override;
  void ObjectChanged() override;
  void SetAvailableWidth(int32_t a) override;
  void PrintSize(int32_t, int32_t, int32_t& w, int32_t& h) const override;
  void Print() override;
  int32_t CellCount() const { return static_cast<int32_t>(cells_.size()); }
  TKDXboxP* Cell(int32_t i) const;
  int Rows() const;
  int Columns() const;
  // Lays the cells out again for the width last given.
  void LayoutCells();
  // The size cell i took laid out at width w, from the memory of this job's measures (cells' texts do
  // not change while printing) or laid out for it.
  QSize MeasureCell(int32_t i, int32_t w);

 private:
  std::vector<std::unique_ptr<TKDXboxP>> cells_;
  std::unordered_map<uint64_t, QSize> measured_;  // key: cell index and width
  std::vector<int32_t> backgrounds_;
  int32_t laidOutFor_ = -1;
  int32_t tableWidth_ = 0;
  bool busy_ = false;
};

// How many times a printed table cell's text has been laid out in this process (measures included):
// tests count the work a printed layout does with it.
int64_t PrintedCellLayoutCount();

}  // namespace vellum
