// The RTF body reader: RTF body text into paragraph markup, with the tables, pictures, comments, keywords and
// pages it makes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/rtf/RtfHeader.h"
#include "convert/rtf/RtfTokens.h"
#include "text/ListNumbering.h"

namespace vellum {

class TKDXtesto;

class TRtfPage {
 public:
  // nesting: 0 main body, 1 a header or footer read as its own page, 2 a footnote.
  TRtfPage(TRtfImp& imp, int nesting);

  // Reads a body part; true when a page or section break ended it, false at the end of the document.
  bool ReadBody(RtfInput& in, int32_t footnoteStart);
  // Makes a page of the markup read; the index of the page to show.
  int32_t FinishPage();
  // Ends a table whose last row was left open (cells are completed so the markup stays whole).
  void CloseTable();

  std::string markup;
  int32_t clipParagraphs = 0;
  std::string fileName;
  std::vector<TKDXtesto*> createdPages;

 private:
  TRtfState& S();
  void ReadDestination(RtfInput& in);
  void ApplyControlWords(const RtfWords& words);
  void WriteFormatTag(bool paragraph);
  void ApplyStyle(int32_t number);
  void StartTable();
  // Ends the current table alone: the open row's cells completed, its backgrounds stored.
  void FinishTable();
  void CopyTableLayout();
  // Brings the open tables to the depth of the paragraph that gives content: nested tables deeper than
  // it end, a table in the current cell begins where it is deeper, and a row whose cells are all given
  // ends before the next row's content.
  void SettleDepth();
  void OpenNestedTable();
  void CloseNestedTable();
  void EndRow();
  void AddEmptyCells(int32_t count);
  void ReadPictureGroup(RtfInput& in);
  void ReadListText(RtfInput& in);
  void ReadAnnotation(RtfInput& in);
  void ReadFootnote(RtfInput& in);
  void ReadSidePage(RtfInput& in);
  TKDXtesto* NewPageObject();
  void LinkContinuationPages(TKDXtesto* page, const std::string& back, const std::string& forward);
  void EnsureParagraphStart();
  // The link object of a field instruction "HYPERLINK" to a web, mail or file-transfer address (an
  // equal link of the document when there is one); nullptr for any other field.
  TKDXoggetto* FieldLink(const std::string& instruction);
  // Ends the open link's text ("<%>").
  void CloseLink();
  std::string Marker(TKDXoggetto* object);
  // Registers the object (or keeps it for the clip while pasting) and answers its marker.
  std::string AddInline(TKDXoggetto* object);
  void SkipToGroupEnd(RtfInput& in);
  void ConvertBitmapReferences();
  void AttachKeywords(TKDXtesto* page);

  TRtfImp& imp_;
  TKDXtortf& conv_;
  TKDXset* doc_;
  int nesting_;
  bool clipboard_;
  bool help_;
  bool pending_ = true;
  int32_t paragraphCount_ = 0;
  TRtfStateList states_;
  TKDXoggetto* table_ = nullptr;
  TKDXoggetto* previousTable_ = nullptr;
  bool inTable_ = false;
  int32_t columnsToGo_ = 0;
  int32_t columnsFrozen_ = -1;
  int32_t cellBackground_ = -1;
  // The borders of the cell being defined: the sides given a line (1 top, 2 left, 4 bottom, 8 right),
  // the side the next border words describe, and the widest line in twips.
  uint8_t cellSides_ = 0;
  uint8_t cellSide_ = 0;
  int32_t cellBorderTwips_ = 0;
  std::vector<int32_t> cellBackgrounds_;
  // The depth of tables the paragraph stands in (\intbl 1, \itapN N), the cells and row definitions
  // of the current row read so far, a row all of whose cells came with no row end before the next row's
  // definition (it ends when content of the next row comes), and a nested table whose first row gives
  // its cells before their definition (the cells make the columns).
  int32_t depth_ = 0;
  int32_t cellsInRow_ = 0;
  int32_t cellxInRow_ = 0;
  bool rowFull_ = false;
  bool byCells_ = false;
  // The tables around the nested table being read, with what was read of each, innermost last.
  struct OuterTable {
    TKDXoggetto* table = nullptr;
    TKDXoggetto* previous = nullptr;
    int32_t columnsToGo = 0, columnsFrozen = -1, cellBackground = -1, cellsInRow = 0, cellxInRow = 0;
    bool rowFull = false, byCells = false;
    std::vector<int32_t> cellBackgrounds;
  };
  std::vector<OuterTable> outerTables_;
  int32_t footnoteCounter_ = 1;
  std::string context_, title_;
  bool documentTitled_ = false;  // a page of the main body was finished (the first takes the document's title)
  std::vector<std::string> keywords_;
  std::vector<std::string> pendingLines_;
  std::string author_;
  int64_t hotSpot_ = -1;
  bool collecting_ = false;
  std::string contextText_;
  std::array<uint8_t, kStyleRecordSize> paragraphImage_{};  // the values the last paragraph tag stands for
  std::string lastCharTag_;
  TKDXoggetto* fieldLink_ = nullptr;  // the link of the field being read, until its result begins
  bool linkOpen_ = false;              // a field result is the text of a link
  size_t linkDepth_ = 0;               // the group depth of that result
  // The number the file shows before the coming list item, and the label it shows where the e-book's
  // lists draw none ("a)"): the label begins the paragraph's text once the paragraph's format is known.
  int32_t shownNumber_ = 0;
  std::string listLabel_;
  // The lists of the text and of the current cell as the editor will count them, so that an item is given
  // the number the file shows only where that count would differ.
  ListNumbering bodyLists_, cellLists_;
};

// Words of a text split at any of the delimiters, blanks and control characters before each word skipped.
std::vector<std::string> SplitWords(const std::string& text, const std::string& delimiters, bool lower);

}  // namespace vellum
