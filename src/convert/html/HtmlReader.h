// The HTML reader: one file read in a single forward pass into a page's paragraph markup and objects.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/html/THt2State.h"
#include "text/ListNumbering.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;
class TKDXtesto;
class TKDXtoHtml;

// Working values of the object and table handlers (HtmlReadObjects.cpp), kept for one file.
struct HtmlObjectWork;

// An HTML file is outside input: every count is bounded, every step moves the cursor, and damage (a NUL
// byte, a tag without its end) ends the reading with a problem noted instead of a silently cut page.
class HtmlReader {
 public:
  static constexpr int kMaxParagraphChars = 1800;  // a longer paragraph is split
  static constexpr int kMaxDepth = 200;            // open elements; deeper ones are read as text formats only
  static constexpr int kMaxAttributes = 64;        // attributes kept per tag
  static constexpr size_t kMaxAttributeValue = 65536;
  static constexpr size_t kMaxTitle = 71;
  static constexpr int kMaxKeywords = 20;
  static constexpr int kMaxClasses = 4096;          // style classes from style sheets
  static constexpr int kMaxLegacyStyles = 256;
  static constexpr size_t kPreviewMarkup = 5000;    // a preview stops here

  HtmlReader(TKDXtoHtml& converter, const std::string& fileName);
  ~HtmlReader();
  HtmlReader(const HtmlReader&) = delete;
  HtmlReader& operator=(const HtmlReader&) = delete;

  // The file's bytes in their character set (BOM or declaration; UTF-8 and UTF-16 become Windows-1252,
  // characters without a code "?"), read to the end or to damage.
  void Read(std::string_view bytes);
  // Closes open tables and makes the page; its index, or -1 when none could be made.
  int32_t MakePage();

  // Bytes of a file in its declared character set as Windows-1252 (exposed for the tests).
  static std::string DecodeCharacterSet(std::string_view bytes);

  // ---- the source and the tag under the cursor
  std::string src;     // the decoded file followed by 20 zero bytes
  size_t length = 0;   // the decoded file's length (src without the zero bytes)
  size_t pos = 0;      // the cursor
  size_t tagStart = 0; // "<" of the tag last parsed
  size_t tagEnd = 0;   // just past that tag's ">"
  std::string tagName; // lower case, without "/" for end tags
  bool endTag = false;
  std::vector<std::string> attrNames;   // upper case
  std::vector<std::string> attrValues;  // as written, quotes removed, references not decoded

  // Parses the tag whose "<" is at `at` into the fields above; false when it has no ">" (damage).
  bool ParseTag(size_t at);
  bool HasAttr(std::string_view upperName) const;
  std::string Attr(std::string_view upperName) const;  // "" when absent
  // Leading digits (and a "-") of the value; fallback when absent or not a number; clamped to [lo, hi].
  int32_t AttrInt(std::string_view upperName, int32_t fallback, int32_t lo, int32_t hi) const;
  // BGCOLOR, TEXT, LINK, VLINK values: "#rrggbb" (or "rrggbb") as a colour value, else the fallback;
  // absent gives -1.
  int32_t AttrColor(std::string_view upperName, int32_t fallback) const;
  // "<" of the next end tag of that (lower-case) element from `from`, or length when there is none.
  size_t FindEndTag(std::string_view lowerName, size_t from) const;

  // ---- what is being built
  TKDXtoHtml& conv;
  TKDXset* doc = nullptr;
  std::string fileName;  // as given
  std::string folder;      // the file's folder, absolute and canonical; relative names start here
  std::string rootFolder;  // files are read only from here and below (the file's folder unless set)
  std::string markup;
  THt2StateList states;  // in tag mode
  int32_t paraChars = -1;  // characters in the current paragraph; -1: the next character starts one
  bool markedExport = false, markerSeen = false, inHead = false, inTitle = false, inScript = false;
  bool preformatted = false, lastBlank = false, afterChar = false;
  size_t scriptStart = 0, titleStart = 0;
  bool headScript = false;
  int32_t bgColor = -1, textColor = -1, linkColor = -1, vlinkColor = -1;
  TKDXoggetto* bgPicture = nullptr;
  std::string title, headText;
  std::vector<std::string> keywords;
  std::map<std::string, TKDXoggetto*> classes;          // lower-case class name -> paragraph style
  std::map<std::string, std::vector<uint8_t>> maps;     // lower-case map name -> block of 30 area slots
  std::vector<int32_t> legacyStyles;                    // style index of each old "zt_z" style
  std::vector<std::string> problems;                    // what stopped or spoiled the reading
  bool stopped = false;                                 // damage ended the reading
  std::shared_ptr<HtmlObjectWork> objectWork;           // made and read by HtmlReadObjects.cpp

  // ---- shared steps
  void StartParagraph();
  // The cell form: style `style` becomes current and no paragraph is open.
  void StartCellParagraph(int32_t style);
  void WriteCharFormatTag();
  // The current paragraph is removed when it is still empty and began after `after`, past another one.
  void DropEmptyParagraph(size_t after);
  // A paragraph is started first when none is open.
  void EnsureParagraph();
  // Markup that belongs in the paragraph (object references, "<%>", cell ends) with the characters it
  // counts for; a paragraph is started first when none is open.
  void AppendText(std::string_view text, int chars);
  // One character of text, escaped as the markup needs ("&amp;", "&lt;", "&gt;").
  void AppendChar(unsigned char c);
  // "<$" + 8 lower-case hexadecimal digits of the object's number + ">".
  static std::string Reference(const TKDXoggetto& object);
  // The full path of a file an attribute names, when it lies in the imported file's folder or below
  // (symbolic links resolved); "" otherwise. Nothing changes the current folder.
  std::string LocalFile(std::string_view name) const;
  // A picture of the document for a local file (added and registered as the document adds pictures);
  // nullptr when the name is not local or the picture cannot be added.
  TKDXoggetto* AddPicture(std::string_view name);
  void Problem(const std::string& text);

  // ---- links, comments, scripts, processing instructions (HtmlReader.cpp)
  // The link object for an HREF value, or nullptr when the address may not be a link (a scheme other
  // than http, https, mailto, ftp or the document's own): the caller imports the text alone.
  TKDXoggetto* MakeLink(std::string_view href, bool append);
  // The stored-file object for a relative name of a regular file in the page's folder or below (one
  // per file and import); nullptr for any other name.
  TKDXoggetto* StoredFile(std::string_view href);
  // A comment (10) or raw HTML (11) short object from src[start, end), registered and referenced.
  TKDXoggetto* MakeRawObject(size_t start, size_t end, int subType);

  // ---- pictures, maps, media, forms, fields and tables (HtmlReadObjects.cpp). Each is called with the
  // tag parsed (attributes above) and the cursor just past it (tagEnd); one that reads further (MAP,
  // SELECT, TEXTAREA, EMBED) leaves the cursor past what it used. The table steps are not called when
  // the converter skips tables.
  void ReadImage();
  void ReadMap();
  void ReadEmbed();
  void ReadForm();
  void ReadInput();
  void ReadSelect();
  void ReadTextArea();
  void TableStart();
  void TableRowStart();
  void TableRowEnd();
  void TableCellStart();
  void TableCellEnd();
  void TableEnd();
  void LegacyTable();       // "<!zt_t ...>" of an old marked export
  void CloseOpenTables();   // at the end of the file, innermost first
  // Checks the finished markup so that every table reference is followed by exactly its cells.
  void RepairTableMarkup(std::string& text);

 private:
  void Step();
  void StepHead();
  void StepBody();
  void BodyTag();
  void Declaration();  // "<!" in the body
  void ProcessingInstruction();
  void Meta();
  void ClassParagraph();
  void StyleSheetLink();
  void ReadStyleSheetText(const std::string& text);
  void ApplyCss(const std::string& css, THt2State& state, bool linkPart) const;
  // The width in pixels of the lines a style attribute draws on all four sides of a table or cell
  // ("border: 1px solid #000000", or each side of its own, the thinnest counting); 0 where it says there
  // are none on some side, -1 where it says nothing of borders.
  static int32_t CssBorderPixels(const std::string& css);
  // The style for a state: an equal style or a same-named one of the document, else a new one.
  TKDXoggetto* UseStyle(const THt2State& state, const std::string& name);
  void LegacyStyles(size_t start, size_t end);
  void SetAlignment();
  void SkipTag();
  void Damaged();
  size_t DeclarationEnd(size_t at);
  bool Push(int kind);

  size_t paraStart_ = 0, paraEnd_ = 0;  // the current paragraph's tags in markup (start, just past them)
  int itemNumbering_ = 0;               // a list item's numbering, written until its text begins
  bool itemParagraph_ = false;          // the current paragraph is a list item's
  // The open OL and UL elements: their numbering (6, 10), the number their next item shows, and the kind of
  // letters or Roman numbers a typed list shows instead ('a', 'A', 'i', 'I'; 0 for figures).
  struct OpenList {
    int numbering;
    int32_t next;
    char type;
  };
  std::vector<OpenList> lists_;
  int32_t itemShown_ = 0;               // the number the coming item shows
  // The label of an item whose letters the e-book's lists do not draw ("b."): it begins the item's text.
  std::string itemLabel_;
  bool emptyAfterItem_ = false;  // the current paragraph was opened by the end of a list item's paragraph
  // The lists as the editor will count the paragraphs written (before the last paragraph, and with it),
  // and the numbering and left margin of that paragraph.
  ListNumbering counted_, countedBefore_;
  uint8_t tagNumbering_ = 0;
  int32_t tagLeft_ = 0;
  // Counts the paragraph just begun; the number it must be given ("n" of its tag) where the editor's count
  // differs from the number shown, else 0.
  int32_t CountParagraph(uint8_t numbering, int32_t left, int32_t shown);
  // Gives the current paragraph, whose tag ends at paraEnd_, the number its list shows.
  void GiveShownNumber(int32_t shown);
  void WriteItemLabel();
  int openParagraphs_ = 0;              // P elements open (a P ends the one before)
  bool linkOpen_ = false;
  // Searches that found nothing from these positions on are not made again (no quadratic time).
  size_t noDoubleQuoteFrom_ = std::string::npos, noSingleQuoteFrom_ = std::string::npos;
  size_t noCommentEndFrom_ = std::string::npos, noListEndFrom_ = std::string::npos;
  size_t nbspAt_ = std::string::npos;   // where a no-break space was last appended, while the text ends there
  int depthOverflow_ = 0;
};

}  // namespace vellum
