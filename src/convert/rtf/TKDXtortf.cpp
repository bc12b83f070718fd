// The RTF writer: paragraph markup and the objects it names as RTF for the clipboard, one file or a file per page.
#include "convert/rtf/TKDXtortf.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "common/UnitOfMeasure.h"
#include "common/Messages.h"
#include "convert/ChunkWriter.h"
#include "convert/rtf/WmfPicture.h"
#include "document/pagetext/PageTextView.h"
#include "document/pictures/TKDXpicture.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/SafeFile.h"
#include "text/FontTextMetrics.h"
#include "text/TKDXParaStyle.h"
#include "text/TextMeasurer.h"
#include "views/objects/TableLayout.h"

namespace vellum {

namespace {

int32_t Twips(float pixels) { return static_cast<int32_t>(std::lround(ConvertLength(umPixel, umPoints, pixels) * 20.0f)); }

// The bullet of a list at a level (0 the outermost) as RTF text: the character, then its stand-in for
// readers without Unicode.
const char* BulletText(int level) { return level == 0 ? "\\u8226\\'95" : level == 1 ? "\\u9702 o" : "\\u9642 -"; }

// The values of a "<Z ...>" or "<Y ...>" tag: letter and text (the font name without its quotes).
struct TagValues {
  std::vector<std::pair<char, std::string>> v;
  const std::string* Get(char letter) const {
    for (const auto& [l, s] : v)
      if (l == letter) return &s;
    return nullptr;
  }
  bool Int(char letter, int32_t& out) const {
    const std::string* s = Get(letter);
    if (!s || s->empty()) return false;
    char* end = nullptr;
    const long n = std::strtol(s->c_str(), &end, 10);
    if (end == s->c_str()) return false;
    out = static_cast<int32_t>(std::clamp<long>(n, -2000000000L, 2000000000L));
    return true;
  }
  bool Colour(char letter, int32_t& out) const {
    const std::string* s = Get(letter);
    if (!s || s->empty()) return false;
    out = static_cast<int32_t>(HexColorToColor(*s + "000000"));
    return true;
  }
};

// From just after "<Z" or "<Y" up to the ">".
TagValues ParseTag(std::string_view t, size_t pos, size_t end) {
  TagValues out;
  size_t i = pos;
  while (i < end) {
    const char c = t[i];
    if (c == ' ' || c == '>') {
      ++i;
      continue;
    }
    if (c == 'F' && i + 1 < end && t[i + 1] == '"') {
      const size_t close = t.find('"', i + 2);
      const size_t stop = close == std::string_view::npos || close > end ? end : close;
      out.v.emplace_back('F', std::string(t.substr(i + 2, stop - i - 2)));
      i = stop + 1;
      continue;
    }
    size_t j = i + 1;
    while (j < end && t[j] != ' ' && t[j] != '>') ++j;
    out.v.emplace_back(c, std::string(t.substr(i + 1, j - i - 1)));
    i = j;
  }
  return out;
}

// The character format a "<Y ...>" tag makes, as the editor reads the tag. The values it leaves out are
// the paragraph's, or, for a tag right after another one, those the first made. "y" gives all four style
// bits; without it, "i" and "g" turn italic or bold on or off in the format in force before the tag.
TMyFont RunTagFont(const TagValues& v, const TMyFont& paragraph, const TMyFont& running, bool afterRunTag) {
  const TMyFont& base = afterRunTag ? running : paragraph;
  TMyFont f = base;
  int32_t n = 0;
  if (v.Colour('c', n)) f.Color = n;
  if (const std::string* name = v.Get('F')) f.Name = *name;
  if (v.Int('s', n)) f.Size = n;
  int32_t italic = 0, bold = 0;
  if (v.Int('y', n)) {
    f.Style = MergeFontStyleBits(static_cast<uint8_t>(n), base.Style);
  } else if (const bool hi = v.Int('i', italic), hg = v.Int('g', bold); hi || hg) {
    f.Style = running.Style;
    if (hi) f.Style = static_cast<uint8_t>(italic == 1 ? f.Style | fsItalic : f.Style & ~fsItalic);
    if (hg) f.Style = static_cast<uint8_t>(bold == 1 ? f.Style | fsBold : f.Style & ~fsBold);
  }
  if (v.Int('p', n)) f.Position = static_cast<uint8_t>(n & 0x7F);
  return f;
}

// The paragraph format of a "<Z ...>" tag of style s: the style with the tag's own values over it.
void ApplyParagraphTag(TKDXParaStyle& P, const TagValues& v, TKDXset* doc, int32_t s) {
  P.ClearOverrides();
  P.SetBaseStyle(BaseStyle{doc, s});
  int32_t n = 0;
  if (v.Colour('c', n)) P.SetColor(n);
  if (const std::string* name = v.Get('F')) P.SetFontName(*name);
  if (v.Int('s', n)) P.SetSize(n);
  if (v.Int('y', n)) P.SetStyle(MergeFontStyleBits(static_cast<uint8_t>(n), P.Style()));
  if (v.Int('p', n)) P.SetPosition(static_cast<uint8_t>(n & 0x7F));
  if (v.Int('P', n)) P.SetReserved(static_cast<uint8_t>(n & 0x7F));
  if (v.Int('A', n)) P.SetAlignment(static_cast<uint8_t>(n & 0x7F));
  if (v.Int('N', n)) P.SetNumbering(static_cast<uint8_t>(n & 0x7F));
  if (v.Int('M', n)) P.SetUnit(static_cast<uint8_t>(n & 0x7F));
  if (v.Int('L', n)) P.SetLineHeight(n);
  if (v.Int('I', n)) P.SetFirstIndent(n);
  if (v.Int('l', n)) P.SetLeftMargin(n);
  if (v.Int('r', n)) P.SetRightMargin(n);
  if (v.Int('t', n)) P.SetSpaceAbove(n);
  if (v.Int('b', n)) P.SetSpaceBelow(n);
  if (v.Colour('C', n)) P.SetLinkColor(n);
  // "S" first names the style; a second "S" is the link size.
  bool styleSeen = false;
  for (const auto& [letter, text] : v.v) {
    if (letter != 'S') continue;
    if (styleSeen && !text.empty()) P.SetLinkSize(std::atoi(text.c_str()));
    styleSeen = true;
  }
  if (v.Int('Y', n)) P.SetLinkStyle(MergeFontStyleBits(static_cast<uint8_t>(n), P.LinkStyle()));
  if (v.Int('n', n)) P.SetListStart(n);
}

std::string LowerAscii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

// The font table's family words from the font's pitch-and-family byte.
std::string FamilyOf(uint8_t pitchAndFamily) {
  std::string b;
  switch (pitchAndFamily & 0xF0) {
    case ffRoman: b = "\\froman"; break;
    case ffSwiss: b = "\\fswiss"; break;
    case ffModern: b = "\\fmodern"; break;
    case ffScript: b = "\\fscript"; break;
    case ffDecorative: b = "\\fdecor"; break;
    default: break;
  }
  return b + (pitchAndFamily & tmpfVariablePitch ? "\\fprq2" : "\\fprq1");
}

// The narrowest column written: the width a fit-to-content column starts from before it is measured.
constexpr int32_t kNarrowestColumnPixels = 30;

// The columns' widths in twips, as the table view lays them out: the table is its percentage of the
// available width (or its fixed width in pixels); fixed and fit-to-content columns keep their pixels;
// proportional columns share what they leave; without proportional columns the last fit-to-content
// column takes the rest. Every column is written at least the narrowest width, so none collapses.
// least: the columns' least widths (twips), where known.
std::vector<int32_t> ColumnTwips(const TKDXrecord& r, int columns, int32_t avail, const std::vector<int32_t>* least = nullptr) {
  int64_t tableWidth = avail;
  if (r.U8(55) == 1) {
    const int pct = r.U8(89);
    if (pct > 0 && pct < 100) tableWidth = int64_t(avail) * pct / 100;
  } else if (r.I16(56) > 0) {
    tableWidth = Twips(static_cast<float>(r.I16(56)));
  }
  const int32_t narrowest = Twips(kNarrowestColumnPixels);
  std::vector<int32_t> widths(static_cast<size_t>(columns), 0);
  std::vector<int32_t> shares;
  int64_t taken = 0;
  int lastFit = -1;
  bool anyShare = false;
  for (int i = 0; i < columns; ++i) {
    const int kind = r.U8(5 + i);
    const int32_t size = r.I16(97 + 2 * i);
    if (kind == colFixed || kind == colFit) {
      widths[static_cast<size_t>(i)] = std::max(Twips(static_cast<float>(std::max(size, 0))), narrowest);
      taken += widths[static_cast<size_t>(i)];
      if (kind == colFit) lastFit = i;
    } else {
      shares.push_back(std::max(size, 0));
      anyShare = true;
    }
  }
  const int64_t free = tableWidth - taken;
  if (anyShare) {
    // Columns whose shares were never set divide the width equally.
    if (std::all_of(shares.begin(), shares.end(), [](int32_t v) { return v == 0; }))
      std::fill(shares.begin(), shares.end(), 1);
    const std::vector<int32_t> shared = ShareWidths(shares, free);
    size_t k = 0;
    for (int i = 0; i < columns; ++i)
      if (r.U8(5 + i) != colFixed && r.U8(5 + i) != colFit)
        widths[static_cast<size_t>(i)] = std::max(shared[k++], narrowest);
  } else if (lastFit >= 0 && free > 0) {
    widths[static_cast<size_t>(lastFit)] += static_cast<int32_t>(std::min<int64_t>(free, 1000000));
  }
  // A column is never narrower than its widest word, as in the editor.
  if (least)
    for (size_t i = 0; i < widths.size() && i < least->size(); ++i) widths[i] = std::max(widths[i], (*least)[i]);
  return widths;
}

// The \itap of a table paragraph that depth tables hold; nothing for the outermost table's own.
std::string NestingLevel(size_t depth) { return depth > 1 ? "\\itap" + std::to_string(depth) : std::string(); }

}  // namespace

struct RtfTableWalk {
  struct Open {
    TKDXoggetto* table;
    int32_t rows, columns, left;
    int32_t avail;             // the width the table shares out, in twips
    bool nestedInRow = false;  // the row being written holds a table in a cell
  };
  std::vector<Open> open;
  int32_t leftTwips = 0, rightTwips = 0;
};

// ---- escapes

std::string EscapeRtfText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '{') out += "\\{";
    else if (c == '}') out += "\\}";
    else if (c == '\r') out += "\\par \r\n";
    else if (c >= 126) out += "\\'" + IntToHexDigits(c, 2);
    else if (c < 32) continue;
    else out += static_cast<char>(c);
  }
  // Hexadecimal digits are written in lower case.
  return out;
}

std::string EscapeRtfKeyword(std::string_view text) {
  std::string s = EscapeRtfText(text);
  std::replace(s.begin(), s.end(), ';', ',');
  return s;
}

std::string HelpContextName(std::string_view text, int32_t number) {
  const std::string num = std::to_string(number);
  std::string out;
  for (char c : text)
    if (c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  const size_t room = 19 > num.size() ? 19 - num.size() : 0;
  if (out.size() > room) out.resize(room);
  return out + "_" + num;
}

// ---- tables of the header

int TKDXtortf::FontNumber(const std::string& name) {
  for (size_t i = 0; i < FontNames.size(); ++i)
    if (FontNames[i] == name) return static_cast<int>(i);
  FontNames.push_back(name);
  return static_cast<int>(FontNames.size() - 1);
}

int TKDXtortf::ColorNumber(uint32_t color) {
  color &= 0xFFFFFF;
  for (size_t i = 0; i < ColorTable.size(); ++i)
    if (ColorTable[i] == color) return static_cast<int>(i + 1);
  ColorTable.push_back(color);
  return static_cast<int>(ColorTable.size());
}

int TKDXtortf::StyleNumber(int32_t style) {
  for (size_t i = 0; i < StyleNumbers.size(); ++i)
    if (StyleNumbers[i] == style) return static_cast<int>(i + 1);
  StyleNumbers.push_back(style);
  return static_cast<int>(StyleNumbers.size());
}

void TKDXtortf::AddWindowName(const std::string& name) {
  if (std::find(WindowNames.begin(), WindowNames.end(), name) == WindowNames.end()) WindowNames.push_back(name);
}

std::string TKDXtortf::PageFileName(const TKDXoggetto* object) const {
  if (!object || object->Kind() != testoHtml) return {};
  if (LinkedKDXset && object->Index() == LinkedKDXset->CoverPageNumber()) return GetExportPrefix() + "index.rtf";
  return GetExportPrefix() + IntToHexDigits(static_cast<uint32_t>(object->Index()), 6) + ".rtf";
}

// ---- formats

namespace {
// Appends a control word and its number.
void Word(std::string& b, std::string_view word, long long n) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  b.append(word);
  b.append(digits, r.ptr);
}
}  // namespace

std::string TKDXtortf::RunFormat(const TMyFont* font) {
  std::string b;
  AppendRunFormat(b, font);
  return b;
}

void TKDXtortf::AppendRunFormat(std::string& b, const TMyFont* font) {
  if (!font) {
    lastRunValid_ = false;
    return;
  }
  const size_t from = b.size();
  const bool all = !lastRunValid_;
  if (all || font->Name != lastRun_.Name) Word(b, "\\f", FontNumber(font->Name));
  if (all || font->Size != lastRun_.Size) Word(b, "\\fs", 2LL * font->Size);
  if (all || font->Color != lastRun_.Color) Word(b, "\\cf", ColorNumber(static_cast<uint32_t>(font->Color)));
  if (all || font->Style != lastRun_.Style) {
    using namespace std::string_view_literals;
    b += font->Style & fsItalic ? "\\i"sv : "\\i0"sv;
    b += font->Style & fsBold ? "\\b"sv : "\\b0"sv;
    if (!HelpMode) b += font->Style & fsUnderline ? "\\ul"sv : "\\ul0"sv;
    b += font->Style & fsStrikeOut ? "\\strike"sv : "\\strike0"sv;
  }
  if (all || font->Position != lastRun_.Position) {
    using namespace std::string_view_literals;
    b += font->Position == vpLowered ? "\\dn6"sv : font->Position == vpRaised ? "\\up6"sv : "\\up0"sv;
  }
  if (b.size() > from) b += ' ';
  if (lastRun_.Name != font->Name) lastRun_.Name = font->Name;
  lastRun_.Style = font->Style;
  lastRun_.Color = font->Color;
  lastRun_.Size = font->Size;
  lastRun_.Position = font->Position;
  lastRunValid_ = true;
}

std::string TKDXtortf::ParagraphFormat(const TKDXParaStyle& f, bool withListText) {
  std::string b;
  b.reserve(160);
  Word(b, "\\f", FontNumber(f.FontName()));
  Word(b, "\\fs", 2LL * f.Size());
  Word(b, "\\cf", ColorNumber(static_cast<uint32_t>(f.Color())));
  const uint8_t st = f.Style();
  b += st & fsItalic ? "\\i" : "\\i0";
  b += st & fsBold ? "\\b" : "\\b0";
  if (!HelpMode) b += st & fsUnderline ? "\\ul" : "\\ul0";
  b += st & fsStrikeOut ? "\\strike" : "\\strike0";
  b += f.Position() == vpLowered ? "\\dn6" : f.Position() == vpRaised ? "\\up6" : "\\up0";
  static const char* const kAlign[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
  b += kAlign[std::min<int>(f.Alignment(), 3)];
  const int32_t indent = std::abs(Twips(static_cast<float>(f.FirstIndent())));
  if (withListText) listItem_ = CountListItem(f.Numbering(), f.LeftMargin(), f.ListStart());
  if (HelpMode) {
    // Help compilers read the older paragraph numbering.
    if (f.Numbering() == nbNumbered) {
      b += "{\\*\\pn \\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent" + std::to_string(indent) + "{\\pntxta .}}";
      if (withListText) b += "{\\pntext " + std::to_string(listItem_.number) + ".\\tab}";
    } else if (f.Numbering() == nbBullet) {
      const std::string s = std::to_string(FontNumber("Symbol"));
      b += "{\\*\\pn\\pnlvlblt\\pnf" + s + "\\pnstart1\\pnhang\\pnindent" + std::to_string(indent) + "{\\pntxtb\\'b7}}";
      if (withListText) b += "{\\pntext\\f" + s + "\\'b7\\tab}";
    }
  } else if (withListText && listItem_.list > 0) {
    // The item's number or bullet as shown, then the list it belongs to.
    if (f.Numbering() == nbNumbered) b += "{\\listtext\\pard\\plain " + std::to_string(listItem_.number) + ".\\tab}";
    else b += std::string("{\\listtext\\pard\\plain ") + BulletText(listItem_.level) + "\\tab}";
    b += "\\ilvl0\\ls" + std::to_string(listItem_.list) + " ";
  }
  if (f.LineHeight() > -20000) Word(b, "\\sl", Twips(static_cast<float>(f.LineHeight())));
  Word(b, "\\fi", Twips(static_cast<float>(f.FirstIndent())));
  Word(b, "\\li", Twips(static_cast<float>(f.LeftMargin())));
  Word(b, "\\ri", Twips(static_cast<float>(f.RightMargin())));
  Word(b, "\\sb", Twips(static_cast<float>(f.SpaceAbove())));
  Word(b, "\\sa", Twips(static_cast<float>(f.SpaceBelow())));
  b += ' ';
  return b;
}

ListNumbering::Item TKDXtortf::CountListItem(uint8_t numbering, int32_t leftMargin, int32_t start) {
  const ListNumbering::Item item = listNumbers_.Next(numbering, leftMargin, start);
  if (item.list > static_cast<int32_t>(lists_.size())) lists_.push_back({numbering, item.level, item.first});
  return item;
}

std::string TKDXtortf::ListTables() const {
  if (lists_.empty() || HelpMode) return {};
  std::string b = "{\\*\\listtable";
  for (size_t k = 0; k < lists_.size(); ++k) {
    const std::string id = std::to_string(k + 1);
    b += "{\\list\\listtemplateid" + id + "\\listsimple{\\listlevel\\levelnfc" +
         (lists_[k].kind == nbNumbered ? "0" : "23") + "\\leveljc0\\levelfollow0\\levelstartat" + std::to_string(lists_[k].first);
    if (lists_[k].kind == nbNumbered) b += "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}";
    else b += std::string("{\\leveltext\\'01") + BulletText(lists_[k].level) + ";}{\\levelnumbers;}";
    b += "\\fi-360\\li720}\\listid" + id + "}";
  }
  b += "}{\\*\\listoverridetable";
  for (size_t k = 0; k < lists_.size(); ++k) {
    const std::string id = std::to_string(k + 1);
    b += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
  }
  return b + "}";
}

std::string TKDXtortf::WriteHeader() {
  // The style sheet is made first: it may add fonts and colours the two tables must hold.
  std::string styles;
  for (size_t k = 0; k < StyleNumbers.size(); ++k) {
    TKDXParaStyle f;
    f.SetBaseStyle(BaseStyle{LinkedKDXset, StyleNumbers[k]});
    std::string name;
    if (LinkedKDXset)
      if (TKDXoggetto* s = LinkedKDXset->GetObject(stileParagrafo, StyleNumbers[k])) name = s->GetName();
    styles += "{\\s" + std::to_string(k + 1) + " \\widctlpar " + ParagraphFormat(f, false) + EscapeRtfText(name) + ";}";
  }
  std::string b = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (size_t n = 0; n < FontNames.size(); ++n) {
    const FontTextMetrics m =
        LinkedKDXset ? LinkedKDXset->GetFontMetrics(FontNames[n]) : MeasureFontTextMetrics(FontNames[n]);
    b += "{\\f" + std::to_string(n) + FamilyOf(m.pitchAndFamily) + " " + EscapeRtfText(FontNames[n]) + ";}";
  }
  b += "}{\\colortbl;";
  for (uint32_t c : ColorTable)
    b += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
         std::to_string((c >> 16) & 0xFF) + ";";
  b += "}{\\stylesheet" + styles + "}" + ListTables();
  if (!ClipboardMode && LinkedKDXset) {
    const DocumentHeader& h = LinkedKDXset->Header();
    const QDateTime now = QDateTime::currentDateTime();
    const char* user = std::getenv("USER");
    b += "{\\info{\\title " + EscapeRtfText(h.Title()) + "}{\\author " + EscapeRtfText(h.Authors()) + "}{\\operator " +
         EscapeRtfText(user ? user : "") + "}{\\*\\copyright " + EscapeRtfText(h.Copyright()) + "}{\\company " +
         EscapeRtfText(h.Company()) + "}{\\version" + std::to_string(h.DocVersion()) + "}{\\revtim\\yr" +
         std::to_string(now.date().year()) + "\\mo" + std::to_string(now.date().month()) + "\\dy" +
         std::to_string(now.date().day()) + "\\hr" + std::to_string(now.time().hour()) + "\\min" +
         std::to_string(now.time().minute()) + "}}\\widowctrl";
  }
  b += "\\paperw" + std::to_string(PaperWidth) + "\\paperh" + std::to_string(PaperHeight) + "\\margt" +
       std::to_string(MarginTop) + "\\margb" + std::to_string(MarginBottom) + "\\margl" + std::to_string(MarginLeft) +
       "\\margr" + std::to_string(MarginRight) + " ";
  return b;
}

// ---- tables

void TKDXtortf::MeasureColumns(std::string_view t, size_t from, const TKDXoggetto& table) {
  // from: just after the table's marker, where its first cell begins.
  const TKDXrecord& r = table.Record();
  const int32_t columns = std::clamp<int>(r.U8(94), 0, kMaxTableColumns), cells = columns * r.U8(93);
  // Text is measured in the fonts the screen has, as the editor measures it (not without a screen).
  if (cells <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QtTextMeasurer measurer;
  std::vector<int32_t> widest(static_cast<size_t>(columns), 0);
  TKDXParaStyle P;
  TMyFont B, F;
  int32_t margins = 0;               // the paragraph's left and right margins (pixels)
  int64_t word = 0;                  // the word so far, in the runs before the current one
  std::string run;                   // the current run's part of the word
  int32_t cell = 0;                  // this table's cell the text is in
  std::vector<int32_t> nested;       // the cells left of the tables nested in it
  size_t runTagEnd = std::string_view::npos;  // where the last "<Y ...>" tag ended
  const auto endRun = [&] {
    if (run.empty()) return;
    measurer.SetFont(F);
    word += measurer.Extent(run);
    run.clear();
  };
  const auto endWord = [&] {
    endRun();
    if (word > 0 && nested.empty() && cell < cells) {
      int32_t& w = widest[static_cast<size_t>(cell % columns)];
      w = std::max<int32_t>(w, static_cast<int32_t>(std::min<int64_t>(word + margins, 32000)));
    }
    word = 0;
  };
  size_t i = from;
  while (i < t.size() && cell < cells) {
    const char c = t[i];
    if (c != '<') {
      const char ch = c == '&' ? DecodeMarkupEntity(t, i) : t[i++];
      if (static_cast<unsigned char>(ch) <= ' ') endWord();
      else run += ch;
      continue;
    }
    const char tag = i + 1 < t.size() ? t[i + 1] : '\0';
    const size_t end = MarkupTagEnd(t, i);
    if (tag == 'Z') {
      endWord();
      const TagValues v = ParseTag(t, i + 2, end);
      if (int32_t s = -1; v.Int('S', s) && s >= 0) {
        if (LinkedKDXset && !LinkedKDXset->StyleRecordBytes(s)) s = 0;
        P = TKDXParaStyle();
        ApplyParagraphTag(P, v, LinkedKDXset, s);
        B = F = P.AsMyFont();
        margins = std::max(P.LeftMargin(), 0) + std::max(P.RightMargin(), 0);
      }
    } else if (tag == 'Y') {
      endRun();
      F = RunTagFont(ParseTag(t, i + 2, end), B, F, i == runTagEnd);
      runTagEnd = end;
    } else if (tag == 'T' && end == i + 3) {
      endWord();
      if (!nested.empty()) {
        if (--nested.back() <= 0) nested.pop_back();
      } else {
        ++cell;
      }
    } else if (tag == '$') {
      endWord();
      if (TKDXoggetto* o = ResolveMarker(ParseHex8(t.substr(i + 2, 8))); o && o->Kind() == tabellaHtml)
        if (const int32_t n = o->Record().U8(93) * o->Record().U8(94); n > 0 && nested.size() < 64) nested.push_back(n);
    } else if (tag == 'D' || tag == 'F' || tag == 'R') {
      const char close[4] = {'<', static_cast<char>(tag + ('a' - 'A')), '>', '\0'};
      const size_t e = t.find(close, i + 2);
      i = e == std::string_view::npos ? t.size() : e + 3;
      continue;
    }
    i = std::max(end, i + 1);
  }
  endWord();
  // The cell's padding on both sides, and the room a word processor leaves inside each cell.
  std::vector<int32_t> twips(widest.size(), 0);
  for (size_t k = 0; k < widest.size(); ++k)
    if (widest[k] > 0) twips[k] = Twips(static_cast<float>(widest[k] + 2 * r.U8(90) + 2)) + 2 * Twips(r.U8(91));
  leastColumns_[&table] = std::move(twips);
}

std::string TKDXtortf::TableRowDefinition(const TKDXoggetto& table, int row, int32_t leftTwips, int32_t rightTwips,
                                          int32_t availTwips) {
  const TKDXrecord& r = table.Record();
  std::string b = "\\trowd\\trleft0\\trgaph" + std::to_string(Twips(r.U8(91)));
  const int32_t w = Twips(r.U8(92));
  std::string d;
  if (w > 0) {
    d = w <= 75 ? "\\brdrs\\brdrw" + std::to_string(w) : "\\brdrth\\brdrw" + std::to_string(std::min(w / 2, 75));
    b += "\\trbrdrt" + d + "\\trbrdrl" + d + "\\trbrdrb" + d + "\\trbrdrr" + d + "\\trbrdrh" + d + "\\trbrdrv" + d + " ";
  }
  int32_t avail = availTwips >= 0 ? availTwips : PaperWidth - MarginLeft - MarginRight - leftTwips - rightTwips;
  if (avail < 0) avail = 1000;
  const int columns = std::clamp<int>(r.U8(94), 0, kMaxTableColumns);
  const auto least = leastColumns_.find(&table);
  const std::vector<int32_t> widths = ColumnTwips(r, columns, avail, least == leastColumns_.end() ? nullptr : &least->second);
  std::vector<int32_t> backgrounds;
  if (r.I32(81) != 0)
    if (const TMemoryStream* m = table.FirstMemoryStream()) {
      const uint8_t* const bytes = m->Memory();
      for (size_t k = 0; k + 4 <= m->Length(); k += 4)
        backgrounds.push_back(static_cast<int32_t>(bytes[k] | (bytes[k + 1] << 8) | (bytes[k + 2] << 16) |
                                                   (static_cast<uint32_t>(bytes[k + 3]) << 24)));
    }
  int32_t x = 0;
  for (int i = 0; i < columns; ++i) {
    x += widths[static_cast<size_t>(i)];
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(i);
    if (at < backgrounds.size()) {
      const uint32_t v = static_cast<uint32_t>(backgrounds[at]);
      // The cell's background colour, which word processors draw behind its text.
      if ((v >> 24) <= 1) b += "\\clcbpat" + std::to_string(ColorNumber(v & 0xFFFFFF));
    }
    if (w > 0) b += "\\clbrdrb" + d + "\\clbrdrt" + d + "\\clbrdrl" + d + "\\clbrdrr" + d;
    b += "\\cellx" + std::to_string(x);
  }
  return b + " ";
}

// ---- pictures

std::string TKDXtortf::WritePicture(TKDXoggetto& object) {
  if (object.Kind() != immagine && object.Kind() != immagineNew) return {};
  PictureRef picture;
  try {
    picture = object.GetPicture();
  } catch (const std::exception&) {
    return {};
  }
  ProcessPendingEvents();
  if (!picture) return {};
  if (HelpMode && !ImagesInRtf) {
    // One bitmap per picture of the document, wherever it is placed; pictures whose names would end
    // up the same get numbered names, so none overwrites another.
    const TKDXoggetto* image = &object;
    if (object.Kind() == immagineNew && object.Record().I32(0) >= 0)
      if (const TKDXoggetto* shown = object.GetPictureObject()) image = shown;
    auto known = bitmapNames_.find(image);
    if (known == bitmapNames_.end()) {
      std::string file = image->GetFileName();
      if (file.empty()) file = picture->ImageNameL();
      std::string stem = std::filesystem::path(BackslashesToSlashes(file)).stem().string();
      // The bitmap's name is a plain one: a stored name of other characters (or of none) gives "picture".
      bool letters = false;
      for (char& ch : stem) {
        const bool plain = std::isalnum(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 128;
        letters = letters || plain;
        if (!plain && ch != '-' && ch != '_') ch = '_';
      }
      if (!letters) stem = "picture";
      std::string name = stem + ".bmp";
      for (int n = 2; bitmapFiles_.count(LowerAscii(name)); ++n) name = stem + "_" + std::to_string(n) + ".bmp";
      bitmapFiles_.insert(LowerAscii(name));
      known = bitmapNames_.emplace(image, name).first;
      object.SaveImageAsBitmap(ExportPath + "/" + name);
    }
    return "\\{bmc " + EscapeRtfText(known->second) + "\\}";
  }
  int w = 10, h = 10;
  if (object.Kind() == immagine) {
    w = object.Record().I16(85);
    h = object.Record().I16(87);
  } else {
    w = object.Record().I16(19);
    h = object.Record().I16(21);
  }
  const QImage& image = picture->Image();
  if (w <= 0 || h <= 0) {
    w = image.width();
    h = image.height();
  }
  if (image.isNull() || w <= 0 || h <= 0) return {};
  w = std::min(w, 8000);
  h = std::min(h, 8000);
  const std::string wmf = MakeBitmapMetafile(image, w, h);
  const int32_t W = Twips(static_cast<float>(w)), H = Twips(static_cast<float>(h));
  std::string b = "{{\\pict\\wmetafile8\\picw" + std::to_string(W * 120 / 68) + "\\pich" + std::to_string(H * 120 / 68) +
                  "\\picwgoal" + std::to_string(W) + "\\pichgoal" + std::to_string(H) + " \\picbmp\r\n";
  static const char kHex[] = "0123456789abcdef";
  const size_t n = wmf.size() - 22;
  b.reserve(b.size() + n * 2 + n / 16 + 32);
  const size_t whole = 4 * (n / 4);
  for (size_t i = 0; i < whole; ++i) {
    const unsigned char c = static_cast<unsigned char>(wmf[22 + i]);
    b += kHex[c >> 4];
    b += kHex[c & 15];
    if ((i + 1) % 32 == 0) b += "\r\n";
  }
  for (size_t i = whole; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(wmf[22 + i]);
    b += kHex[c >> 4];
    b += kHex[c & 15];
  }
  b += "03000000";
  for (size_t i = 0; i < 4 - n % 4; ++i) b += "00";
  return b + "}}";
}

// ---- links

TKDXoggetto* TKDXtortf::ResolveMarker(uint32_t number) const {
  const uint8_t kind = static_cast<uint8_t>(number >> 24);
  if (kind == kLocalReferenceKind)
    return CurrentPageText ? CurrentPageText->ObjectByReference(static_cast<int32_t>(number)) : nullptr;
  if (kind == kInlineMarkerKind) {
    if (CurrentViewRegistry) return ModelOfRegisteredView(*CurrentViewRegistry, static_cast<int32_t>(number & 0xFFFFFF));
    return InlineModel ? InlineModel(static_cast<int32_t>(number & 0xFFFFFF)) : nullptr;
  }
  return LinkedKDXset ? LinkedKDXset->ObjectByNumber(static_cast<ObjectNumber>(number)) : nullptr;
}

void TKDXtortf::AppendLinkStart(std::string& out, TKDXoggetto* object) {
  if (openLink_) out += LinkEnd();
  openLink_ = object;
  if (ClipboardMode) return;
  const int kind = object->Kind();
  if (HelpMode) {
    if (kind == speclink && SpecialLinkRecord::ReadFrom(object->Record()).targetWindow == SpecialLinkRecord::Popup)
      out += "\\ul ";
    else
      out += "\\uldb ";
    return;
  }
  // A link used again in the same export starts as it did the first time.
  fieldRun_ = lastRun_;
  fieldRunValid_ = lastRunValid_;
  const auto known = linkStarts_.find(object);
  if (known != linkStarts_.end()) {
    linkField_ = known->second.first;
    out += known->second.second;
    return;
  }
  std::string text = LinkStartText(*object);
  out += text;
  linkStarts_.emplace(object, std::make_pair(linkField_, std::move(text)));
}

std::string TKDXtortf::LinkStartText(TKDXoggetto& link) {
  TKDXoggetto* object = &link;
  const int kind = object->Kind();
  std::string b;
  // A page of the e-book that this file holds is reached through its bookmark; an address of the web or
  // mail is a link of its own. Pages outside the file, other e-books and programs to run are not
  // addresses a word processor can follow: their text stays plain.
  const int32_t target = LocalLinkTarget(*object);
  if (target >= 0) {
    if (std::binary_search(pagesInFile_.begin(), pagesInFile_.end(), target)) {
      linkField_ = true;
      b += "{\\field{\\*\\fldinst { HYPERLINK \\\\l \"" + PageBookmark(target) + "\"}}{\\fldrslt ";
    }
    return b;
  }
  if (kind == internetLink) {
    const std::string lower = LowerAscii(object->GetName());
    if (lower.rfind("zettar:", 0) == 0 || lower.rfind("run:", 0) == 0 || lower.rfind("prog:", 0) == 0) return b;
    linkField_ = true;
    b += "{\\field{\\*\\fldinst { HYPERLINK \"" + EscapeRtfText(object->GetName()) + "\"}}{\\fldrslt ";
  }
  return b;
}

std::string TKDXtortf::PageBookmark(int32_t page) { return "page_" + std::to_string(page); }

int32_t TKDXtortf::LocalLinkTarget(TKDXoggetto& link) const {
  if (link.Kind() == testoHtml) return link.Index();
  if (link.Kind() != internetLink || !LinkedKDXset) return -1;
  const std::string url = link.GetName();
  if (url.rfind("zettar:", 0) != 0) return -1;
  std::string file;
  bool same = false;
  int32_t page = 0;
  if (!LinkedKDXset->ParseDocumentLink(url, file, same, page)) return -1;
  const std::string own = LinkedKDXset->KDXFileName();
  if (!same && !own.empty() && !file.empty()) {
    std::error_code ec;
    same = std::filesystem::weakly_canonical(file, ec) == std::filesystem::weakly_canonical(own, ec);
  }
  if (!same && !own.empty()) return -1;
  return page == -2 ? LinkedKDXset->CoverPageNumber() : page;
}

std::string TKDXtortf::LinkEnd() {
  TKDXoggetto* link = openLink_;
  openLink_ = nullptr;
  const bool field = linkField_;
  linkField_ = false;
  if (ClipboardMode || !link) return {};
  if (!HelpMode) {
    if (!field) return {};
    // The field's groups end: the reader is back at the format the field began with.
    lastRun_ = fieldRun_;
    lastRunValid_ = fieldRunValid_;
    return "}}";
  }
  const std::string H = "\\ul0\\uldb0{\\field{\\fldrslt {\\v ";
  const int kind = link->Kind();
  if (kind == testoHtml || kind == genLink) return H + HelpContextName(link->GetName(), link->Index()) + "}}} ";
  if (kind == internetLink) {
    const std::string url = link->GetName();
    const std::string lower = LowerAscii(url);
    if (lower.rfind("http", 0) == 0 || lower.rfind("mailto", 0) == 0)
      return H + "!ExecFile(\"" + EscapeRtfText(url) + "\")}}}";
    if (lower.rfind("run", 0) == 0) return H + "!ExecProgram(\"" + EscapeRtfText(url.size() > 4 ? url.substr(4) : "") + "\")}}}";
    std::string file;
    bool same = false;
    int32_t page = 0;
    if (LinkedKDXset && LinkedKDXset->ParseDocumentLink(url, file, same, page))
      return H + "!JumpContext(\"" + EscapeRtfText(std::filesystem::path(file).stem().string() + ".hlp") + "\"," +
             std::to_string(page) + ")}}}";
    return {};
  }
  if (kind == speclink) {
    const SpecialLinkRecord fields = SpecialLinkRecord::ReadFrom(link->Record());
    const int sub = fields.subType;
    const uint8_t targetWindow = fields.targetWindow;
    // The window named by the link, as the project's [WINDOWS] section lists it.
    auto window = [&] {
      const std::string name = HelpContextName(fields.windowName, 0).substr(0, 8);
      AddWindowName(name);
      return name;
    };
    if (sub == SpecialLinkRecord::Jump) {
      TKDXoggetto* target = nullptr;
      if (CurrentPageText) target = CurrentPageText->ObjectByReference(fields.target);
      else if (LinkedKDXset && fields.target >= 0) target = LinkedKDXset->ObjectByNumber(fields.target);
      if (target && !target->IsDeleted()) {
        const std::string context = HelpContextName(target->GetName(), target->Index());
        if (targetWindow >= 1 && targetWindow <= 3) return H + context + ">" + window() + "}}}";
        if (targetWindow == 0 || targetWindow == 4) return H + context + "}}}";
      }
      // A jump that cannot be made still ends its hot spot's underline.
      return "\\ul0\\uldb0 ";
    }
    if (sub == SpecialLinkRecord::CloseWindow) return H + "!CloseWindow(\"" + window() + "\")}}}";
    if (sub == SpecialLinkRecord::KeywordWindow) return H + "!Search()}}}";
    if (sub == SpecialLinkRecord::PreviousPage) return H + "!Prev()}}}";
    if (sub == SpecialLinkRecord::NextPage) return H + "!Next()}}}";
    return "\\ul0\\uldb0 ";
  }
  return {};
}

std::string TKDXtortf::TopicFootnotes(TKDXoggetto& page) {
  const std::string title = page.GetName();
  std::string b = "\\ftnbj {\\super #{\\footnote {\\super #}{\\field{\\fldrslt " + HelpContextName(title, page.Index()) +
                  "}}}}{\\super ${\\footnote {\\super $}{\\field{\\fldrslt " + EscapeRtfText(title) + "}}}}";
  std::vector<std::string> words;
  bool any = false;
  for (const int32_t k : PageKeywords::ReadFrom(page.Record()).slot) {
    if (k < 0) continue;
    any = true;
    if (LinkedKDXset)
      if (TKDXoggetto* kw = LinkedKDXset->GetObject(keyword, k); kw && !kw->IsDeleted()) words.push_back(EscapeRtfText(kw->GetName()));
  }
  if (any) {
    b += "{\\super K{\\footnote {\\super K}{\\field{\\fldrslt ";
    if (TitlesAsKeywords) b += EscapeRtfKeyword(title) + ";";
    for (size_t i = 0; i < words.size(); ++i) b += (i ? ";" : "") + words[i];
    b += "}}}}";
  }
  // A page of the browse sequence: the help compiler orders its topics by this text, so group and place
  // are written with five digits each ("seq00001:00010" comes after "seq00001:00002").
  const int group = page.Record().I16(77), order = page.Record().I16(79);
  if (page.Record().U8(189) == 0 && group >= 0 && order >= 0) {
    char sequence[24];
    std::snprintf(sequence, sizeof sequence, "seq%05d:%05d", group, order);
    b += "{\\super +{\\footnote {\\super +}{\\field{\\fldrslt " + EscapeRtfText(sequence) + "}}}}";
  }
  return b;
}

// ---- the markup walk

namespace {
// Whether a character of page text goes into the RTF as it is: neither markup, an entity, nor one that
// is escaped.
bool WrittenAsIs(unsigned char u) {
  return u != '<' && u != '&' && u != '\\' && u != '{' && u != '}' && !(u >= 1 && u <= 31) && u < 126;
}

// One character of page text as the RTF writes it: escaped where it has to be; a 0 byte gives nothing.
void AppendPageChar(std::string& out, unsigned char u) {
  if (u == '\\') out += "\\\\";
  else if (u == '{') out += "\\{";
  else if (u == '}') out += "\\}";
  else if ((u >= 1 && u <= 31) || u >= 126) out += "\\'" + IntToHexDigits(u, 2);
  else if (u != 0) out += static_cast<char>(u);
}

// The end of the characters from i on that go out as they are: the first one that does not, or the end.
size_t EndOfPlainRun(std::string_view t, size_t i) {
  const char* p = t.data() + i;
  const char* const end = t.data() + t.size();
#if defined(__SSE2__)
  // Sixteen at a time: written as they are are 0 and 32..125 except the five of markup and escapes.
  const __m128i lowest = _mm_set1_epi8(32), span = _mm_set1_epi8(125 - 32), zero = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x = _mm_sub_epi8(v, lowest);
    const __m128i inRange = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, span), x), _mm_cmpeq_epi8(v, zero));
    __m128i special = _mm_cmpeq_epi8(v, _mm_set1_epi8('<'));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('{')));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('}')));
    const unsigned stop = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, inRange))) & 0xFFFFu;
    if (stop) return static_cast<size_t>(p - t.data()) + static_cast<size_t>(__builtin_ctz(stop));
  }
#endif
  while (p < end && WrittenAsIs(static_cast<unsigned char>(*p))) ++p;
  return static_cast<size_t>(p - t.data());
}
}  // namespace

std::string TKDXtortf::WriteText(std::string_view t, int mode) {
  std::string out;
  AppendText(out, t, mode);
  return out;
}

void TKDXtortf::AppendText(std::string& out, std::string_view t, int mode) {
  if (!ClipboardMode && CurrentPageText) CurrentPageText->ConvertOldText();
  const size_t first = t.find('<');
  if (first == std::string_view::npos) {
    CurrentPageText = nullptr;
    return;
  }
  t = t.substr(0, std::min(t.find('\0', first), t.size()));
  // Control words make the RTF about half as long again; room is made by doubling, so that text
  // appended page after page is not moved at every page.
  const size_t need = t.size() + t.size() / 2 + 256;
  if (out.capacity() - out.size() < need) out.reserve(std::max(out.capacity() * 2, out.size() + need));
  if (HelpMode && mode == 0 && CurrentPageText) out += TopicFootnotes(*CurrentPageText);
  TKDXParaStyle P;
  TMyFont B, F;
  bool firstParagraph = true;
  RtfTableWalk tables;
  size_t runTagEnd = std::string_view::npos;  // where the last "<Y ...>" tag ended
  listNumbers_.Reset();  // each text's lists are its own
  size_t i = first;
  while (i < t.size()) {
    const char c = t[i];
    if (c != '<') {
      if (c == '&') {
        AppendPageChar(out, static_cast<unsigned char>(DecodeMarkupEntity(t, i)));
        continue;
      }
      if (WrittenAsIs(static_cast<unsigned char>(c))) {
        // The characters that go out as they are, up to the next one that does not, in one piece.
        const size_t j = EndOfPlainRun(t, i + 1);
        out.append(t.data() + i, j - i);
        i = j;
        continue;
      }
      AppendPageChar(out, static_cast<unsigned char>(c));
      ++i;
      continue;
    }
    const char tag = i + 1 < t.size() ? t[i + 1] : '\0';
    const size_t end = MarkupTagEnd(t, i);
    switch (tag) {
      case 'Z': {
        // A list ends with its paragraph: what follows (a bookmark, the next page) is no item of it.
        if (!firstParagraph) out += P.Numbering() != nbNone ? "\\par\\pard\\plain \r\n" : "\\par \r\n";
        firstParagraph = false;
        AppendRunFormat(out, nullptr);
        out += tables.open.empty() ? "\\pard\\plain " : "\\pard\\intbl" + NestingLevel(tables.open.size());
        const std::string_view tag = t.substr(i + 2, end - (i + 2));
        const auto again = std::find_if(madeParagraphs_.begin(), madeParagraphs_.end(),
                                        [&](const MadeParagraph& m) { return m.tag == tag; });
        if (again != madeParagraphs_.end()) {
          P = again->style;
          B = again->font;
          F = B;
          listNumbers_.Reset();  // a paragraph outside lists (list paragraphs are not kept) ends them
          out += again->text;
          i = end;
          break;
        }
        const TagValues v = ParseTag(t, i + 2, end);
        int32_t s = -1;
        if (!v.Int('S', s) || s < 0) {
          i = end;
          break;
        }
        if (LinkedKDXset && !LinkedKDXset->StyleRecordBytes(s)) s = 0;
        const size_t from = out.size();
        Word(out, "\\s", StyleNumber(s));
        ApplyParagraphTag(P, v, LinkedKDXset, s);
        B = P.AsMyFont();
        F = B;
        out += ParagraphFormat(P, true);
        // A document of many different paragraph tags keeps only the first few.
        if (P.Numbering() == nbNone && madeParagraphs_.size() < 64)
          madeParagraphs_.push_back({std::string(tag), P, B, out.substr(from)});
        i = end;
        break;
      }
      case 'Y': {
        // The font a run tag makes follows from the tag, the paragraph's font and the run's style before.
        const std::string_view tag = t.substr(i + 2, end - (i + 2));
        // A tag right after another one builds on the whole format that one made: it is not kept.
        const bool afterRunTag = i == runTagEnd;
        runTagEnd = end;
        const auto again = afterRunTag ? madeRuns_.end() : std::find_if(madeRuns_.begin(), madeRuns_.end(), [&](const MadeRun& m) {
          return m.before == F.Style && m.tag == tag && m.paragraph == B;
        });
        if (again != madeRuns_.end()) {
          F = again->font;
          AppendRunFormat(out, &F);
          i = end;
          break;
        }
        const uint8_t before = F.Style;
        F = RunTagFont(ParseTag(t, i + 2, end), B, F, afterRunTag);
        if (!afterRunTag && madeRuns_.size() < 64) madeRuns_.push_back({std::string(tag), B, before, F});
        AppendRunFormat(out, &F);
        i = end;
        break;
      }
      case '$': {
        const uint32_t number = ParseHex8(t.substr(i + 2, 8));
        i = end;
        TKDXoggetto* o = ResolveMarker(number);
        if (!o) break;
        const int kind = o->Kind();
        if (kind == testoHtml || kind == internetLink || kind == genLink || kind == speclink) {
          AppendLinkStart(out, o);
        } else if (kind == tabellaHtml) {
          const int32_t rows = o->Record().U8(93), columns = o->Record().U8(94);
          if (rows <= 0 || columns <= 0) {
            if (t.compare(i, 3, "<@>") == 0) i += 3;
            break;
          }
          MeasureColumns(t, i, *o);
          if (tables.open.empty()) {
            tables.leftTwips = Twips(static_cast<float>(P.LeftMargin()));
            tables.rightTwips = Twips(static_cast<float>(P.RightMargin()));
            tables.open.push_back({o, rows, columns, rows * columns, PaperWidth - MarginLeft - MarginRight - tables.leftTwips - tables.rightTwips});
            firstParagraph = true;
            out += TableRowDefinition(*o, 0, tables.leftTwips, tables.rightTwips);
          } else {
            // A table in a cell is a nested table: its paragraphs one level deeper, its width the cell's.
            RtfTableWalk::Open& outer = tables.open.back();
            const int32_t cell = outer.rows * outer.columns - outer.left;
            const auto least = leastColumns_.find(outer.table);
            const std::vector<int32_t> widths =
                ColumnTwips(outer.table->Record(), std::clamp<int>(outer.columns, 0, kMaxTableColumns), std::max(outer.avail, 0),
                            least == leastColumns_.end() ? nullptr : &least->second);
            const size_t column = static_cast<size_t>(cell % outer.columns);
            const int32_t width = column < widths.size() ? widths[column] : outer.avail;
            outer.nestedInRow = true;
            tables.open.push_back({o, rows, columns, rows * columns, std::max(width - 2 * Twips(outer.table->Record().U8(91)), 0)});
            if (!firstParagraph) out += "\\par ";
            firstParagraph = true;
            out += "\\pard\\intbl" + NestingLevel(tables.open.size()) + " ";
          }
        } else if (kind == immagine || kind == immagineNew) {
          out += WritePicture(*o);
        } else if (kind == shortObj && o->Record().U8(4) == 10 && mode == 0) {
          std::string text = o->FirstMemoryStream() ? HtmlUnescape(o->FirstMemoryStream()->AsString()) : std::string();
          std::string author = "Zettar";
          const size_t cr = text.find('\r');
          if (cr != std::string::npos && cr < 50) {
            author = text.substr(0, cr);
            text = text.substr(std::min(text.size(), cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1)));
          }
          const std::string A = EscapeRtfText(author);
          std::string I = A.empty() ? std::string("Z") : A.substr(0, 1);
          I[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(I[0])));
          out += "\\v{\\*\\atnid " + I + "}{\\*\\atnauthor " + A + "}\\chatn {\\*\\annotation \\pard\\plain\\fs20 \\widctlpar{\\chatn }" +
                 EscapeRtfText(text) + "}\\v0 ";
        }
        break;
      }
      case '%':
        out += LinkEnd();
        AppendRunFormat(out, &F);
        i = end;
        break;
      case 'T':
        if (i + 2 < t.size() && t[i + 2] == '>') {
          i += 3;
          if (tables.open.empty()) break;
          RtfTableWalk::Open& top = tables.open.back();
          const size_t depth = tables.open.size();
          firstParagraph = true;
          listNumbers_.Reset();  // a list ends with its cell
          const int32_t b = top.rows * top.columns - top.left;
          const bool rowEnd = b % top.columns == top.columns - 1;
          if (depth == 1) {
            out += "\\cell ";
            if (rowEnd) {
              // A row that held a nested table states its own definition again: the nested rows' came after.
              if (top.nestedInRow) out += TableRowDefinition(*top.table, b / top.columns, tables.leftTwips, tables.rightTwips);
              top.nestedInRow = false;
              out += "\\row ";
              const int32_t next = (b + 1) / top.columns;
              if (next < top.rows) out += TableRowDefinition(*top.table, next, tables.leftTwips, tables.rightTwips);
            }
          } else {
            // A nested table's cells end with \nestcell and its rows with their definition and \nestrow.
            out += "\\nestcell ";
            if (rowEnd)
              out += "{\\*\\nesttableprops " + TableRowDefinition(*top.table, b / top.columns, 0, 0, top.avail) +
                     "\\nestrow}{\\nonesttables \\par}\r\n";
          }
          if (--top.left == 0) tables.open.pop_back();
          // What follows a nested cell or table stands at the depth it is in.
          if (depth > 1) out += "\\pard\\intbl" + NestingLevel(tables.open.size()) + " ";
        } else {
          i = end;
        }
        break;
      case 'D':
      case 'F':
      case 'R': {
        const char close[4] = {'<', static_cast<char>(tag + ('a' - 'A')), '>', '\0'};
        const size_t e = t.find(close, i + 2);
        i = e == std::string_view::npos ? t.size() : e + 3;
        break;
      }
      default: i = end; break;
    }
  }
  if (openLink_) out += LinkEnd();
  out += P.Numbering() != nbNone ? "\\par\\pard\\plain \r\n" : "\\par \r\n";
  CurrentPageText = nullptr;
}

// ---- the operations

void TKDXtortf::ExportTextToStream(TMemoryStream& source, TStream& dest) {
  ClipboardMode = 1;
  WindowNames.clear();
  FontNames.clear();
  StyleNumbers.clear();
  madeParagraphs_.clear();
  madeRuns_.clear();
  linkStarts_.clear();
  lastRunValid_ = false;
  ClearLists();
  const std::string body = WriteText(std::string_view(reinterpret_cast<const char*>(std::as_const(source).Memory()), source.Length()), 0);
  dest.WriteBytes(WriteHeader());
  dest.WriteBytes(body);
  dest.WriteBytes("}");
  dest.WriteU8(0);
  ClearLists();
  FontNames.clear();
  StyleNumbers.clear();
  madeParagraphs_.clear();
  madeRuns_.clear();
  linkStarts_.clear();
}

namespace {
// The markup of a page: a view of its text stream. A text still in the old form, which the walk over it
// converts first, and a text not held in memory are read from a copy (kept in copy).
std::string_view PageMarkup(TKDXoggetto& page, std::string& copy) {
  const TMemoryStream* m = page.FirstMemoryStream();
  if (m && page.Record().U8(195) >= 2) {
    return std::string_view(reinterpret_cast<const char*>(m->Memory()), m->Length());
  }
  if (m) {
    copy = m->AsString();
    return copy;
  }
  TMemoryStream stream;
  if (!page.CopyFirstStreamTo(stream)) return {};
  copy = stream.AsString();
  return copy;
}

// Whether the header (part 0) or footer (part 1) that page shows differs from current, the setting of
// the page before it; when it does, current becomes this page's setting and shown the page to write in
// that place (nullptr where there is none: no page, a deleted one, or the page itself, which is not
// written into itself). The page's own setting is compared: -1 (the document's) differs from the
// resolved page every time.
bool HeaderFooterChange(TKDXset* doc, TKDXoggetto& page, int part, int32_t& current, TKDXoggetto*& shown) {
  const int32_t own = HeaderFooter::ReadFrom(page.Record()).Part(part);
  if (own == current) return false;
  int32_t setting = own;
  if (setting == HeaderFooter::DocumentPart && doc)
    setting = part == 0 ? doc->Header().HeaderPage() : doc->Header().FooterPage();
  current = setting;
  TKDXoggetto* p = setting >= 0 && doc ? doc->GetObject(testoHtml, setting) : nullptr;
  shown = p && !p->IsDeleted() && p != &page ? p : nullptr;
  return true;
}

// Fills the converter's tables of fonts, colours and styles in the order in which its walk over the
// pages is expected to number them: the paragraph and run tags of the pages and of the header and footer
// pages shown with them. A forecast only: the export checks it against what the walk numbered.
void ForeseeTables(TKDXtortf& conv, const std::vector<int32_t>& pages) {
  TKDXset* doc = conv.LinkedKDXset;
  if (!doc) return;
  // What each tag met numbers; a tag met again numbers nothing new.
  struct Paragraph {
    std::string tag;
    int32_t style;
    TMyFont font;       // the paragraph's font, that its run tags start from
    std::string name;   // font and colour of its format
    int32_t color;
    bool bullet;
    uint8_t numbering;  // and its place in the lists
    int32_t leftMargin;
    int32_t listStart;
  };
  struct Run {
    std::string tag;
    TMyFont paragraph;
  };
  std::vector<Paragraph> paragraphs;
  std::vector<Run> runs;
  const auto walk = [&](TKDXoggetto& page) {
    std::string copy;
    const std::string_view t = PageMarkup(page, copy);
    const size_t first = t.find('<');
    if (first == std::string_view::npos) return;
    // The walk ends at the text's 0 byte, normally its last: the forecast does not look for it first.
    TMyFont B;
    conv.CountListItem(nbNone, 0, 0);  // each text's lists are its own
    for (size_t i = first; i < t.size();) {
      const char tag = i + 1 < t.size() ? t[i + 1] : '\0';
      const size_t end = MarkupTagEnd(t, i);
      if (tag == 'D' || tag == 'F' || tag == 'R') {
        const char close[4] = {'<', static_cast<char>(tag + ('a' - 'A')), '>', '\0'};
        const size_t e = t.find(close, i + 2);
        i = e == std::string_view::npos ? t.size() : e + 3;
      } else if (tag == 'Z') {
        const std::string_view text = t.substr(i + 2, end - (i + 2));
        auto known = std::find_if(paragraphs.begin(), paragraphs.end(), [&](const Paragraph& m) { return m.tag == text; });
        if (known == paragraphs.end()) {
          const TagValues v = ParseTag(t, i + 2, end);
          Paragraph made{std::string(text), -1, TMyFont(), std::string(), 0, false, nbNone, 0, 0};
          int32_t s = -1;
          if (v.Int('S', s) && s >= 0) {
            if (!doc->StyleRecordBytes(s)) s = 0;
            TKDXParaStyle P;
            ApplyParagraphTag(P, v, doc, s);
            made.style = s;
            made.font = P.AsMyFont();
            made.name = P.FontName();
            made.color = P.Color();
            made.bullet = P.Numbering() == nbBullet;
            made.numbering = P.Numbering();
            made.leftMargin = P.LeftMargin();
            made.listStart = P.ListStart();
          }
          known = paragraphs.insert(paragraphs.end(), std::move(made));
        }
        // A tag without a style changes nothing.
        if (known->style >= 0) {
          conv.StyleNumber(known->style);
          conv.FontNumber(known->name);
          conv.ColorNumber(static_cast<uint32_t>(known->color));
          if (known->bullet && conv.HelpMode) conv.FontNumber("Symbol");
          conv.CountListItem(known->numbering, known->leftMargin, known->listStart);
          B = known->font;
        }
        i = end;
      } else if (tag == 'Y') {
        const std::string_view text = t.substr(i + 2, end - (i + 2));
        const bool seen = std::any_of(runs.begin(), runs.end(), [&](const Run& m) {
          return m.tag == text && m.paragraph.Name == B.Name && m.paragraph.Color == B.Color;
        });
        if (!seen) {
          const TagValues v = ParseTag(t, i + 2, end);
          int32_t n = 0;
          const std::string* name = v.Get('F');
          conv.FontNumber(name ? *name : B.Name);
          conv.ColorNumber(static_cast<uint32_t>(v.Colour('c', n) ? n : B.Color));
          runs.push_back({std::string(text), B});
        }
        i = end;
      } else {
        if (tag == 'T' && i + 2 < t.size() && t[i + 2] == '>') conv.CountListItem(nbNone, 0, 0);  // a cell's end
        i = end;
      }
      i = std::min(t.size(), t.find('<', i));
    }
  };
  int32_t header = -10, footer = -10;
  for (const int32_t index : pages) {
    TKDXoggetto* page = doc->GetObject(testoHtml, index);
    if (!conv.HelpMode && page && !page->IsDeleted()) {
      for (int part = 0; part < 2; ++part) {
        TKDXoggetto* shown = nullptr;
        if (HeaderFooterChange(doc, *page, part, part == 0 ? header : footer, shown) && shown) walk(*shown);
      }
    }
    // A protected text is left to the walk, which tries its password (and tells of a wrong one) once.
    const uint8_t lock = page ? page->Record().U8(194) : 0;
    if (page && !page->IsDeleted() && (lock == 0 || lock >= 129)) walk(*page);
  }
}

}  // namespace

std::string TKDXtortf::HeaderFooterGroups(TKDXoggetto& page, bool writeEmpty, int32_t& header, int32_t& footer) {
  std::string b;
  for (int part = 0; part < 2; ++part) {
    TKDXoggetto* p = nullptr;
    if (!HeaderFooterChange(LinkedKDXset, page, part, part == 0 ? header : footer, p)) continue;
    if (!p) {
      if (writeEmpty) b += part == 0 ? "{\\header }" : "{\\footer }";
      continue;
    }
    CurrentPageText = dynamic_cast<TKDXtesto*>(p);
    CurrentViewRegistry = nullptr;
    b += part == 0 ? "{\\header " : "{\\footer ";
    std::string copy;
    AppendText(b, PageMarkup(*p, copy), part + 1);
    b += "}";
  }
  return b;
}

void TKDXtortf::AppendPageBody(std::string& out, int32_t index) {
  TKDXoggetto* page = LinkedKDXset ? LinkedKDXset->GetObject(testoHtml, index) : nullptr;
  if (!page || page->IsDeleted() || !DecodifIfNeeded(*page)) return;
  CurrentPageText = dynamic_cast<TKDXtesto*>(page);
  CurrentViewRegistry = nullptr;
  std::string copy;
  const std::string_view markup = PageMarkup(*page, copy);
  // Links between the pages of the file go to a bookmark at the start of each.
  if (!HelpMode) {
    const std::string bookmark = PageBookmark(index);
    out += "{\\*\\bkmkstart ";
    out += bookmark;
    out += "}{\\*\\bkmkend ";
    out += bookmark;
    out += "}";
  }
  AppendText(out, markup, 0);
}

void TKDXtortf::ExportPages(const std::vector<int32_t>& pages) {
  WindowNames.clear();
  FontNames.clear();
  StyleNumbers.clear();
  madeParagraphs_.clear();
  madeRuns_.clear();
  linkStarts_.clear();
  ClipboardMode = 0;
  lastRunValid_ = false;
  bitmapNames_.clear();
  bitmapFiles_.clear();
  LastExportWritten = false;
  pagesInFile_.assign(pages.begin(), pages.end());
  std::sort(pagesInFile_.begin(), pagesInFile_.end());
  ClearLists();
  bool asked = false;
  int32_t header = -10, footer = -10;
  try {
    // The header comes first yet lists the fonts, colours and styles the pages use, as the walk over
    // them numbers them. It is foreseen from the pages' tags, and the pages go into the file straight
    // after it (written, and handed to the disk, while the next pages are made). When the header made
    // after the pages differs from the foreseen one, the file is written again with the right header.
    TSafeFile target(ExportFileName);
    const std::vector<std::string> fonts = FontNames;
    const std::vector<int32_t> styles = StyleNumbers;
    const std::vector<uint32_t> colours = ColorTable;
    ForeseeTables(*this, pages);
    const std::string foreseen = WriteHeader();
    FontNames = fonts;
    StyleNumbers = styles;
    ColorTable = colours;
    ClearLists();
    target.Stream().WriteBytes(foreseen);
    constexpr size_t kPiece = 1 << 19;
    int64_t bodySize = 0;
    {
      ChunkWriter writer(target.Stream());
      std::string piece;
      piece.reserve(kPiece + kPiece / 2);
      for (size_t k = 0; k < pages.size(); ++k) {
        TKDXoggetto* page = LinkedKDXset ? LinkedKDXset->GetObject(testoHtml, pages[k]) : nullptr;
        const size_t before = piece.size();
        if (k > 0) piece += HelpMode ? "\\page" : "\\sect\\sectd ";
        if (!HelpMode && page && !page->IsDeleted()) piece += HeaderFooterGroups(*page, true, header, footer);
        Progress(static_cast<int>(k), static_cast<int>(pages.size()), 1);
        ProcessPendingEvents();
        AppendPageBody(piece, pages[k]);
        bodySize += static_cast<int64_t>(piece.size() - before);
        if (piece.size() >= kPiece) {
          writer.Put(piece);
          piece.reserve(kPiece + kPiece / 2);
        }
        if (!asked && bodySize > 5000000) {
          asked = true;
          if (AskYesNo("File greater than 5Mb: maybe slow to read with common wordprocessors. It may be better to export "
                       "2-3 page groups, insteadall-in-one. Continue anyway?") == IDNO)
            break;
        }
      }
      writer.Put(piece);
      writer.Finish();
    }
    const std::string made = WriteHeader();
    if (made == foreseen) {
      target.Stream().WriteBytes("}");
      target.Commit();
    } else {
      // The pages as written, after the right header, into a new temporary file.
      target.Stream().Flush();
      TSafeFile again(ExportFileName);
      again.Stream().WriteBytes(made);
      TFileStream written(target.TemporaryName(), FileMode::OpenRead);
      written.Seek(static_cast<int64_t>(foreseen.size()), SeekOrigin::Begin);
      std::vector<char> buffer(1 << 20);
      for (int64_t left = bodySize; left > 0;) {
        const size_t n = written.Read(buffer.data(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size()))));
        if (n == 0) throw EStreamError("Stream read error");
        again.Stream().WriteBuffer(buffer.data(), n);
        left -= static_cast<int64_t>(n);
      }
      again.Stream().WriteBytes("}");
      again.Commit();
    }
    LastExportWritten = true;
  } catch (const std::exception& e) {
    ShowError(WriteFailureText(ExportFileName, e));
  }
  FontNames.clear();
  StyleNumbers.clear();
  madeParagraphs_.clear();
  madeRuns_.clear();
  linkStarts_.clear();
  pagesInFile_.clear();
  ClearLists();
}

void TKDXtortf::ExportPage(int32_t index) {
  // Each file has tables of its own: nothing of the file before is numbered in this one.
  WindowNames.clear();
  FontNames.clear();
  StyleNumbers.clear();
  madeParagraphs_.clear();
  madeRuns_.clear();
  linkStarts_.clear();
  bitmapNames_.clear();
  bitmapFiles_.clear();
  ClipboardMode = 0;
  lastRunValid_ = false;
  pagesInFile_ = {index};
  ClearLists();
  std::string b = "{";
  TKDXoggetto* page = LinkedKDXset ? LinkedKDXset->GetObject(testoHtml, index) : nullptr;
  if (!HelpMode && page && !page->IsDeleted()) {
    int32_t header = -10, footer = -10;
    b += HeaderFooterGroups(*page, false, header, footer);
  }
  AppendPageBody(b, index);
  b += "}";
  const std::string all = WriteHeader() + b + "}";
  ClearLists();
  FontNames.clear();
  StyleNumbers.clear();
  madeParagraphs_.clear();
  madeRuns_.clear();
  linkStarts_.clear();
  pagesInFile_.clear();
  WriteFileAtomically(ExportFileName, all.data(), all.size());
}

}  // namespace vellum
