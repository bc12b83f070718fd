// The RTF converter: page texts and selections to RTF, RTF files and pasted RTF to pages and text clips.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/TKDXconv.h"
#include "text/ListNumbering.h"
#include "text/TKDXParaStyle.h"
#include "text/TMyFont.h"

namespace vellum {

class TKDXParaStyle;
struct RtfTableWalk;

class TKDXtortf : public TKDXconv {
 public:
  explicit TKDXtortf(QObject* owner = nullptr) : TKDXconv(owner) {}

  // ---- export
  // A complete RTF document of the markup (no document information), then one 0 byte.
  void ExportTextToStream(TMemoryStream& source, TStream& dest) override;
  // The pages into ExportFileName, one section each. The body is gathered in a temporary file of the
  // work folder; the target is written through a temporary file that replaces it only when complete.
  void ExportPages(const std::vector<int32_t>& pages) override;
  void ExportPage(int32_t page) override;
  // The file name of a page's own RTF file: the prefix + "index.rtf" for the cover page, else the prefix
  // and the page index as 6 hexadecimal digits + ".rtf"; empty for anything but a page.
  std::string PageFileName(const TKDXoggetto* object) const;
  void AddWindowName(const std::string& name);
  // ---- WinHelp project (TKDXtortfHelp.cpp), after ExportPages in HelpMode with the same page list
  // The project file (".HPJ"): options, windows, context numbers of the pages, the topic file when the
  // last export wrote it. False when it could not be written (the user was told).
  bool WriteWinHelpProject(const std::string& fileName, const std::vector<int32_t>& pages);
  // The contents file (".CNT") from the tree of contents, listing pages of the list and every chapter;
  // nothing is written (and true given) when the document has no tree of contents.
  bool WriteWinHelpContents(const std::string& fileName, const std::vector<int32_t>& pages);
  // Whether the last ExportPages wrote its file (a failure was shown to the user).
  bool LastExportWritten = false;

  // Finds the object of an inline-object marker when no view registry is given (a box's selection).
  std::function<TKDXoggetto*(int32_t)> InlineModel;
  uint8_t HelpMode = 0;
  std::vector<std::string> WindowNames;
  uint8_t ImagesInRtf = 0;
  uint8_t TitlesAsKeywords = 0;
  int32_t PaperWidth = 11905, PaperHeight = 16837;
  int32_t MarginTop = 1417, MarginBottom = 1417, MarginLeft = 1417, MarginRight = 1417;

  // ---- import
  // split 1: every page or section break ends a page; 0: one page per file. Returns the page to show.
  int32_t ImportFiles(const std::vector<std::string>& files, uint8_t split) override;
  // Pasted RTF as a text clip; styles and pictures it brings are added to the linked document.
  void ImportStream(TStream& source, TStream& dest, int32_t styleNumber, uint8_t wrapper) override;
  // One RTF file's bytes into pages (as ImportFiles does for each file); false when they are not RTF.
  // result takes the page to show when it is still negative.
  bool ImportData(const std::vector<uint8_t>& bytes, const std::string& name, uint8_t split, int32_t& result);

  uint8_t SplitByHeadings = 0;
  uint8_t CommonContents = 0;
  uint8_t ImagesToGif = 0;
  int32_t HeadingLevel = 4;
  int32_t ParagraphsPerPage = 60;
  uint8_t KeepStyleFonts = 0;
  uint8_t IgnoreRtfStyles = 0;
  // Lines of the last import's report: text and value (0 a page, 1 a new keyword).
  std::vector<std::pair<std::string, int>> ImportReportList;
  // Damage met in the last import's data, one line each (also shown at its end).
  std::vector<std::string> ImportProblems;

  // Lets pending events run (between pictures and pages of a long import).
  static void ProcessPendingEventsNow() { ProcessPendingEvents(); }

  // ---- pieces, public for the tests
  std::string WriteHeader();
  // The RTF of paragraph markup; mode 0 page body, 1 header page, 2 footer page.
  std::string WriteText(std::string_view markup, int mode);
  // The same, appended to out (which grows by doubling when it must).
  void AppendText(std::string& out, std::string_view markup, int mode);
  int FontNumber(const std::string& name);
  int ColorNumber(uint32_t color);
  int StyleNumber(int32_t documentStyle);
  std::string RunFormat(const TMyFont* font);
  void AppendRunFormat(std::string& out, const TMyFont* font);
  // With list text, a numbered or bulleted paragraph is counted as the next item of its list.
  std::string ParagraphFormat(const TKDXParaStyle& format, bool withListText);
  // Counts a list paragraph (any other paragraph ends the lists) into the lists the file's table holds.
  ListNumbering::Item CountListItem(uint8_t numbering, int32_t leftMargin, int32_t start);
  // A row's \trowd...\cellx definition. The table takes its share of availTwips, or, when that is
  // below 0, of the page's width between the margins less leftTwips and rightTwips.
  std::string TableRowDefinition(const TKDXoggetto& table, int row, int32_t leftTwips, int32_t rightTwips,
                                 int32_t availTwips = -1);
  std::string WritePicture(TKDXoggetto& object);

  std::vector<std::string> FontNames;
  std::vector<int32_t> StyleNumbers;
  std::vector<uint32_t> ColorTable{0};

 private:
  // What starts the object's link (ending an open one first), appended to out.
  void AppendLinkStart(std::string& out, TKDXoggetto* object);
  // What starts a link outside help files (sets linkField_ when it opens a field).
  std::string LinkStartText(TKDXoggetto& link);
  std::string LinkEnd();
  // The page a link leads to inside this e-book (a page, or an address of this e-book), else -1.
  int32_t LocalLinkTarget(TKDXoggetto& link) const;
  static std::string PageBookmark(int32_t page);
  std::string TopicFootnotes(TKDXoggetto& page);
  std::string HeaderFooterGroups(TKDXoggetto& page, bool always, int32_t& header, int32_t& footer);
  // A page's bookmark and text (nothing for a missing, deleted or locked page), appended to out.
  void AppendPageBody(std::string& out, int32_t index);
  TKDXoggetto* ResolveMarker(uint32_t number) const;

  TMyFont lastRun_;
  bool lastRunValid_ = false;
  // The lists of the text being written: each list (a run of items of one level) is a list of its own
  // in the file's list table, so that a word processor numbers each from its first number as the editor does.
  ListNumbering listNumbers_;
  ListNumbering::Item listItem_;  // the current paragraph's place in its list
  struct WrittenList {
    uint8_t kind;
    int level;
    int32_t first;  // the number its first item shows
  };
  std::vector<WrittenList> lists_;  // by list number - 1
  void ClearLists() {
    listNumbers_ = ListNumbering();
    listItem_ = ListNumbering::Item();
    lists_.clear();
  }
  // The list table and list override table of the lists written (nothing without lists).
  std::string ListTables() const;
  TKDXoggetto* openLink_ = nullptr;
  bool linkField_ = false;          // the open link wrote a field that its end closes
  // The character format in force where the open link's field began: closing the field's groups brings
  // it back in the reader.
  TMyFont fieldRun_;
  bool fieldRunValid_ = false;
  std::vector<int32_t> pagesInFile_;  // the pages the current export writes (targets of bookmark links), sorted
  // What each link of the current export started with, and whether it opened a field. Both are kept
  // as long as the tables of fonts and styles they number into (cleared with them).
  std::map<const TKDXoggetto*, std::pair<bool, std::string>> linkStarts_;
  // What a paragraph tag made (its style, font and format text), for its next use; not for paragraphs
  // whose list numbers count on (each numbered paragraph writes its own number).
  struct MadeParagraph {
    std::string tag;
    TKDXParaStyle style;
    TMyFont font;
    std::string text;
  };
  std::vector<MadeParagraph> madeParagraphs_;
  // The font a run tag made from the paragraph's font and the run's style before it, for its next use.
  struct MadeRun {
    std::string tag;
    TMyFont paragraph;
    uint8_t before;
    TMyFont font;
  };
  std::vector<MadeRun> madeRuns_;
  // Bitmaps written by this export: the name of each picture's file, and the names taken (lower case).
  std::map<const TKDXoggetto*, std::string> bitmapNames_;
  std::set<std::string> bitmapFiles_;
  // The least width of each column of the tables being written (twips): the widest word of its cells, so
  // that a word processor breaks no word of a column the editor widens to it.
  std::map<const TKDXoggetto*, std::vector<int32_t>> leastColumns_;
  void MeasureColumns(std::string_view text, size_t cellsFrom, const TKDXoggetto& table);  // from just after its marker
};

// RTF escapes of a text: "\", "{", "}" escaped, CR as a paragraph end, codes 126-255 as "\'hh", other
// control codes dropped.
std::string EscapeRtfText(std::string_view text);
std::string EscapeRtfKeyword(std::string_view text);
// Letters, digits, "." and "_" of the text cut to leave room for "_" and the number (20 characters at most).
std::string HelpContextName(std::string_view text, int32_t number);

}  // namespace vellum
