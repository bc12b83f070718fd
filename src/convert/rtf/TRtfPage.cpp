// The RTF body reader. Outside data: group depth, table and picture sizes are bounded, and a damaged part
// ends what it can and is reported; every loop step consumes input.
#include "convert/rtf/TRtfPage.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <filesystem>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "convert/rtf/TKDXtortf.h"
#include "convert/rtf/WmfPicture.h"
#include "document/pictures/PictureCodecs.h"
#include "document/PageKeywordSlots.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {
// Turns the body of an RTF stream into page markup. ReadBody loops over the bytes; each round
// handles a brace, the word that opens a group, further control words and then plain text. Control
// words only change the format state on top of a stack that follows the braces, and a tag is
// written when text, a cell or an object needs it, which pending_ remembers. Tables and pictures
// are objects whose markers stand in the markup, with cells closed by "<T>". Footnotes and side
// pages use nested readers on the same import state, and FinishPage stores the collected markup as
// a page.
constexpr size_t kMaxGroupDepth = 256;
// The row count is kept in one byte of the table's record (offset 93), so 255 is the most it can
// hold.
constexpr int32_t kMaxRows = 255;
// Each column has a byte from offset 5 and a 16-bit width from offset 97: 50 columns fill bytes 5
// to 54 and 97 to 196, clear of the border, row and column counts at 92 to 94.
constexpr int32_t kMaxColumns = 50;
// Tables nested deeper than this are read as the deepest.
constexpr int32_t kMaxTableDepth = 16;
constexpr int kMaxPicturePixels = 20000;      // a side
// Compared with the size the image reader reports before decoding, so that a small file cannot ask
// for a huge bitmap; 8000 by 5000 is just allowed.
constexpr int64_t kMaxPictureArea = 40000000;  // pixels of a decoded picture

// The last six digits of a marker: after "<$00" they give a page's index, after "<$FF" an object's
// place in the clip.
std::string Hex6(int32_t v) { return IntToHexDigits(static_cast<uint32_t>(v), 6); }

// Low byte first, whatever the machine's byte order; -1, which stands for a cell without a
// background, becomes four bytes of FF.
void PutI32(std::string& b, int32_t v) {
  for (int k = 0; k < 4; ++k) b += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
}
}  // namespace

// Cuts at the delimiters only, so blanks inside a word stay: "alpha; beta gamma;;x" cut at ";"
// gives "alpha", "beta gamma" and "x". Blanks before a word are passed over and empty words are
// dropped.
std::vector<std::string> SplitWords(const std::string& text, const std::string& delimiters, bool lower) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) < '!') ++i;
    size_t j = i;
    while (j < text.size() && delimiters.find(text[j]) == std::string::npos) ++j;
    std::string w = text.substr(i, j - i);
    while (!w.empty() && w.front() == ' ') w.erase(0, 1);
    if (lower) w = LowerCase1252(w);
    if (!w.empty()) out.push_back(w);
    i = j + 1;
  }
  return out;
}

// The converter's clipboard and help modes are copied here, so they must be set before the reader
// is made. The nesting is 0 for the body itself, 1 for a header or footer page and 2 for a
// footnote; the nested ones neither cut pages nor build a contents page.
TRtfPage::TRtfPage(TRtfImp& imp, int nesting)
    : imp_(imp), conv_(imp.converter), doc_(imp.converter.LinkedKDXset), nesting_(nesting),
      clipboard_(imp.converter.ClipboardMode != 0), help_(imp.converter.HelpMode != 0) {
  paragraphImage_ = S().image;
}

// Gives the format state of the innermost open group. Fetch it again after a Push or Pop, since
// another state is the current one then.
TRtfState& TRtfPage::S() {
  if (states_.Empty()) states_ = TRtfStateList();
  return states_.Current();
}

// A clip's objects are named by their place in the clip's list, because they have no number in a
// document yet; an object not in that list, such as one in a file import, is named by its document
// number.
std::string TRtfPage::Marker(TKDXoggetto* o) {
  if (clipboard_) {
    for (size_t k = 0; k < imp_.inlineObjects.size(); ++k)
      if (imp_.inlineObjects[k].get() == o) return "<$FF" + Hex6(static_cast<int32_t>(k)) + ">";
  }
  return "<$" + IntToHexDigits(static_cast<uint32_t>(o->Number()), 8) + ">";
}

// The object must be in the clip's list or registered before its marker is made, since the marker
// is built from that place or number.
std::string TRtfPage::AddInline(TKDXoggetto* o) {
  if (clipboard_) {
    imp_.inlineObjects.emplace_back(o);
  } else {
    o->Register(-1);
  }
  return Marker(o);
}

// Does nothing without an open link, so the paragraph, cell and group ends can all call it.
void TRtfPage::CloseLink() {
  if (!linkOpen_) return;
  markup += "<%>";
  linkOpen_ = false;
}

// Finds the address in a field's instruction and gives a link object for it, or null, in which
// case the field's result is read as plain text. In an instruction with the words HYPERLINK, \o, a
// tip and an address, \o makes the loop step over the tip, so that the tip is not taken for the
// address.
TKDXoggetto* TRtfPage::FieldLink(const std::string& instruction) {
  // Links of a file read into pages only: a pasted text and a help topic keep the text alone.
  if (!doc_ || clipboard_ || help_) return nullptr;
  // Words of the instruction; a quoted one runs to its closing quote, blanks and all.
  std::vector<std::string> words;
  for (size_t i = 0; i < instruction.size();) {
    if (static_cast<unsigned char>(instruction[i]) <= ' ') {
      ++i;
    } else if (instruction[i] == '"') {
      const size_t close = instruction.find('"', i + 1);
      words.push_back(instruction.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1));
      i = close == std::string::npos ? instruction.size() : close + 1;
    } else {
      size_t j = i;
      while (j < instruction.size() && static_cast<unsigned char>(instruction[j]) > ' ') ++j;
      words.push_back(instruction.substr(i, j - i));
      i = j;
    }
  }
  if (words.empty() || LowerCase1252(words[0]) != "hyperlink") return nullptr;
  std::string address;
  for (size_t k = 1; k < words.size() && address.empty(); ++k) {
    // "\l" names a bookmark of the same file; "\o" a tip and "\t" a frame take a value; "\m", "\n", "\h" none.
    if (words[k] == "\\l") return nullptr;
    if (words[k] == "\\o" || words[k] == "\\t") ++k;
    else if (words[k].empty() || words[k][0] != '\\') address = words[k];
  }
  std::string clean;
  for (unsigned char c : address)
    if (c >= 32 && c != 127) clean += static_cast<char>(c);
  // The scheme is tested on the text without control characters, the same text the link is made
  // from, so a character hidden inside the scheme cannot make the two differ.
  const std::string lower = LowerCase1252(clean);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0 && lower.rfind("mailto:", 0) != 0 &&
      lower.rfind("ftp://", 0) != 0)
    return nullptr;
  TKDXoggetto* link = doc_->NewLinkObject(clean.substr(0, 127));
  // A link with equal content is shared: the new object is deleted while it is still unregistered,
  // and the one found needs no second registration.
  if (TKDXoggetto* same = doc_->FindEqualObject(*link)) {
    delete link;
    return same;
  }
  link->Register(-1);
  return link;
}

// Page text must open with a paragraph tag. The insertion shifts everything behind it, so an
// offset into markup may only be taken after this call.
void TRtfPage::EnsureParagraphStart() {
  if (markup.compare(0, 4, "<Z S") != 0) markup.insert(0, "<Z S0 >");
}

TKDXtesto* TRtfPage::NewPageObject() { return conv_.NewImportPage(); }

// Joins a new page to the last one made: with pages 7 and 8, page 8 opens with a link to 7 and
// page 7 ends with a link to 8. The new page's text is left without its closing 0 byte, because
// the callers append the markup and then the 0; the earlier page already has one, which is taken
// off before the link is added and put back after it.
void TRtfPage::LinkContinuationPages(TKDXtesto* page, const std::string& back, const std::string& forward) {
  if (createdPages.empty() || !page) return;
  TKDXtesto* p = createdPages.back();
  std::string text = page->FirstMemoryStream() ? page->FirstMemoryStream()->AsString() : std::string();
  text += "<Z S0 ><$00" + Hex6(p->Index()) + ">" + back + "<%><Z S0 >";
  page->SetFirstStreamText(text);
  std::string prev = p->FirstMemoryStream() ? p->FirstMemoryStream()->AsString() : std::string();
  if (!prev.empty() && prev.back() == '\0') prev.pop_back();
  prev += "<Z S0 ><Z S0 ><$00" + Hex6(page->Index()) + ">" + forward + "<%><Z S0 >";
  prev += '\0';
  p->SetFirstStreamText(prev);
}

// ---- formatting tags

void TRtfPage::WriteFormatTag(bool paragraph) {
  // Writes the current state as a "<Z" paragraph tag or a "<Y" character tag holding only the
  // values that differ from the base. A paragraph tag may first cut the text collected so far into
  // a page of its own, so the tag written afterwards belongs to the next page.
  TRtfState& st = S();
  // Long texts are cut into pages by paragraph count.
  if (paragraph && !clipboard_ && !help_) {
    ++paragraphCount_;
    // With 60 paragraphs a page, the 61st tag since the body began moves what stands before it to
    // a new page. No cut is made while a table is open, since its cells must stay on the page that
    // holds its marker.
    if (nesting_ == 0 && paragraphCount_ > conv_.ParagraphsPerPage && !table_ && doc_) {
      if (TKDXtesto* page = NewPageObject()) {
        page->SetFirstStreamText(std::string());
        LinkContinuationPages(page, "...continue", "continue...");
        EnsureParagraphStart();
        std::string text = page->FirstMemoryStream() ? page->FirstMemoryStream()->AsString() : std::string();
        text += markup;
        text += '\0';
        page->SetFirstStreamText(text);
        markup.clear();
        paragraphCount_ = 0;
        // The next cut, or FinishPage, links its page to the last one in this list.
        createdPages.push_back(page);
        imp_.ReportProgress();
      }
    }
    if (paragraphCount_ % 20 == 0) imp_.ReportProgress();
  }
  if (conv_.IgnoreRtfStyles) {
    st.rtfStyle = 200;
    st.documentStyle = nullptr;
  }
  // The style number of the file is turned into a document style only when a tag needs it, and the
  // object is then kept in the state. Without a document or a matching style, a default record
  // serves for the comparisons below.
  int32_t styleIndex = imp_.header ? imp_.header->StyleIndexFor(st.rtfStyle) : 0;
  if (!st.documentStyle && doc_) st.documentStyle = doc_->GetObject(stileParagrafo, styleIndex);
  if (st.documentStyle) styleIndex = st.documentStyle->Index();
  StyleRecord fallback;
  const uint8_t* D = st.documentStyle ? st.documentStyle->Record().Data() : fallback.data();
  // Headings cut the text into sections listed on a contents page.
  if (paragraph && nesting_ == 0 && conv_.SplitByHeadings && !clipboard_ && doc_) {
    if (!imp_.contentsPage) {
      imp_.contentsPage = NewPageObject();
      if (imp_.contentsPage) imp_.contentsPage->SetFirstStreamText("<Z S0 >INDICE<Z S0 >");
    }
    const std::string name = LowerCase1252(stylerec::Name(D));
    if (imp_.contentsPage && name.rfind("heading", 0) == 0) {
      // Starts one above the limit, so a heading style without a usable number cuts nothing. With
      // a limit of 4, "heading 2" gives 2 and cuts, while "heading 7" does not.
      int level = conv_.HeadingLevel + 1;
      const std::string digits = name.size() > 8 ? name.substr(8) : std::string();
      if (!digits.empty() && !IsNotInteger(digits) && digits.size() < 4) level = std::atoi(digits.c_str());
      // The cut comes before the heading's own tag, so the page gets the text above it; a file
      // that opens with a heading has no markup yet and makes no empty page.
      if (level <= conv_.HeadingLevel && !markup.empty()) {
        if (TKDXtesto* page = NewPageObject()) {
          page->SetFirstStreamText(std::string());
          LinkContinuationPages(page, "...continue", "continue...");
          EnsureParagraphStart();
          std::string text = page->FirstMemoryStream() ? page->FirstMemoryStream()->AsString() : std::string();
          text += markup + "<Z S0 ><$00" + Hex6(imp_.contentsPage->Index()) + ">Contents<%><Z S0 >";
          text += '\0';
          page->SetFirstStreamText(text);
          createdPages.push_back(page);
          std::string entry = imp_.contentsPage->FirstMemoryStream()->AsString() + "<Z S0 >";
          for (int k = 1; k < level && k < 16; ++k) entry += ". ";
          entry += "<$00" + Hex6(page->Index()) + ">" + std::to_string(page->Index()) + "<%><Z S0 >";
          imp_.contentsPage->SetFirstStreamText(entry);
          markup.clear();
          paragraphCount_ = 0;
          // The next section must not be joined to this one by "continue" links; its pages lead
          // back through the contents page instead.
          createdPages.clear();
        }
      }
    }
  }
  // The tag, with the values of the state that differ from its style (a character tag: from the paragraph).
  const uint8_t* base = paragraph ? D : paragraphImage_.data();
  // This points at the same bytes that w changes further down, so the margin comparisons see the
  // corrected value.
  const uint8_t* s = st.image.data();
  std::string tag = paragraph ? "<Z S" + std::to_string(styleIndex) + " " : std::string("<Y ");
  auto num = [&tag](char letter, int64_t v) { tag += letter + std::to_string(v) + " "; };
  if (stylerec::Color(s) != stylerec::Color(base)) tag += "c" + ColorToHtml(static_cast<uint32_t>(stylerec::Color(s))) + " ";
  if (!conv_.KeepStyleFonts) {
    if (stylerec::FontName(s) != stylerec::FontName(base)) tag += "F\"" + stylerec::FontName(s) + "\" ";
    if (stylerec::FontSize(s) != stylerec::FontSize(base)) num('s', stylerec::FontSize(s));
  }
  // Only the low four bits take part, so a difference in the other bits writes no tag value.
  if ((stylerec::FontStyle(s) & 15) != (stylerec::FontStyle(base) & 15)) num('y', stylerec::FontStyle(s) & 15);
  if (stylerec::Position(s) != stylerec::Position(base)) num('p', stylerec::Position(s));
  if (paragraph) {
    if (stylerec::Reserved(s) != stylerec::Reserved(D)) num('P', stylerec::Reserved(s));
    if (stylerec::Alignment(s) != stylerec::Alignment(D)) num('A', stylerec::Alignment(s));
    if (stylerec::Numbering(s) != stylerec::Numbering(D)) num('N', stylerec::Numbering(s));
    if (stylerec::Unit(s) != stylerec::Unit(D)) num('M', stylerec::Unit(s));
    if (stylerec::LineHeight(s) != stylerec::LineHeight(D)) num('L', stylerec::LineHeight(s));
    if (!conv_.KeepStyleFonts) {
      uint8_t* w = st.image.data();
      const int16_t left = stylerec::LeftMargin(w);
      // Text that would start at the very edge, with margin 0 or a hanging indent equal to the
      // margin (margin 20, indent -20), is moved in by the least margin. The change stays in the
      // state, so the following paragraph does not get it a second time.
      if (left == 0 || left == -stylerec::FirstIndent(w)) stylerec::SetLeftMargin(w, static_cast<int16_t>(left + MinMargin()));
      if (stylerec::FirstIndent(s) != stylerec::FirstIndent(D)) num('I', stylerec::FirstIndent(s));
      if (stylerec::LeftMargin(s) != stylerec::LeftMargin(D)) num('l', stylerec::LeftMargin(s));
      if (stylerec::RightMargin(s) != stylerec::RightMargin(D)) num('r', stylerec::RightMargin(s));
      if (stylerec::SpaceAbove(s) != stylerec::SpaceAbove(D)) num('t', stylerec::SpaceAbove(s));
      if (stylerec::SpaceBelow(s) != stylerec::SpaceBelow(D)) num('b', stylerec::SpaceBelow(s));
    }
    if (stylerec::LinkColor(s) != stylerec::LinkColor(D)) tag += "C" + ColorToHtml(static_cast<uint32_t>(stylerec::LinkColor(s))) + " ";
    if (stylerec::LinkSize(s) != stylerec::LinkSize(D)) num('S', stylerec::LinkSize(s));
    if ((stylerec::LinkStyle(s) & 15) != (stylerec::LinkStyle(D) & 15)) num('Y', stylerec::LinkStyle(s) & 15);
    // The number the file shows where it begins the list again or goes on with one after other paragraphs.
    ListNumbering& lists = inTable_ && table_ ? cellLists_ : bodyLists_;
    const uint8_t numbering = stylerec::Numbering(s);
    const int32_t left = conv_.KeepStyleFonts ? stylerec::LeftMargin(D) : stylerec::LeftMargin(s);
    int32_t start = 0;
    if (numbering == nbNumbered && shownNumber_ > 0) {
      // The next number is tried on a copy, because counting on the real lists would use it up. If
      // the lists would give 4 and the file shows 4, nothing is written; if the file shows 1, the
      // tag gets "n1".
      ListNumbering counted = lists;
      if (counted.Next(numbering, left).number != shownNumber_) start = shownNumber_;
    }
    lists.Next(numbering, left, start);
    if (start > 0) num('n', start);
    // The shown number belongs to one paragraph; kept longer, it would restart the list at the
    // next one.
    shownNumber_ = 0;
  }
  tag += ">";
  if (paragraph) {
    if (!inTable_) ++clipParagraphs;
    // Character tags after this one are compared with these values, so they write only what
    // differs from their paragraph.
    paragraphImage_ = st.image;
    // The character values of the paragraph: what its own values leave unset is the style's.
    if (conv_.KeepStyleFonts) {
      stylerec::SetFontName(paragraphImage_.data(), stylerec::FontName(D));
      stylerec::SetFontSize(paragraphImage_.data(), stylerec::FontSize(D));
    }
    // An empty character tag means the paragraph's own format, which is in force right after its
    // tag. Taking it as already written avoids a useless "<Y >" there, while a return from bold to
    // plain still writes one.
    lastCharTag_ = "<Y >";
    markup += tag;
    if (!listLabel_.empty()) markup += listLabel_ + " ";
    listLabel_.clear();
  } else if (tag != lastCharTag_) {
    markup += tag;
    lastCharTag_ = tag;
  }
  // Hot spots of help topics: double-underlined text followed by the hidden context it jumps to.
  if (!help_) return;
  if (!contextText_.empty() && hotSpot_ >= 0 && !st.hidden) {
    // The context is cut to 20 characters because that is all a page's record keeps of it, and the
    // comparison below would otherwise miss longer ones.
    std::string ctx = contextText_;
    if (!ctx.empty() && ctx[0] == '*') ctx.erase(0, 1);
    ctx = ctx.substr(0, 20);
    TKDXtesto* target = nullptr;
    if (doc_)
      for (int k = 0; k < doc_->ObjectCount(testoHtml) && !target; ++k) {
        TKDXoggetto* p = doc_->GetObject(testoHtml, k);
        if (p && !p->IsDeleted() && CompareText1252(p->Record().Str(200, 20), ctx) == 0) target = dynamic_cast<TKDXtesto*>(p);
      }
    // A jump may come before its topic. The page made here carries the context, and FinishPage
    // finds it by that context and fills it when the topic is read.
    if (!target && (target = NewPageObject())) target->Record().SetStr(200, 20, ctx);
    // The marker was written as "<$00000000>"; the six digits from its fifth character on are
    // replaced by the target page's index.
    if (target && static_cast<size_t>(hotSpot_) + 10 <= markup.size()) markup.replace(static_cast<size_t>(hotSpot_) + 4, 6, Hex6(target->Index()));
    hotSpot_ = -1;
    contextText_.clear();
    collecting_ = false;
  }
  if (st.linkUnderline) {
    EnsureParagraphStart();
    hotSpot_ = static_cast<int64_t>(markup.size());  // the "<" of the link marker made here
    markup += "<$00000000>";
  } else if (hotSpot_ >= 0 && !collecting_) {
    EnsureParagraphStart();
    contextText_.clear();
    markup += "<%>";
  }
  // From here ReadBody sends text to contextText_ instead of the markup, until a tag is written in
  // a state that is no longer hidden.
  if (st.hidden && contextText_.empty() && hotSpot_ >= 0) collecting_ = true;
}

// ---- control words

void TRtfPage::ApplyStyle(int32_t number) {
  // Sets the style and copies its record from byte 39 on over the state, so direct formatting
  // given before it in that part is lost. Words that follow in the same run then change the copy.
  TRtfState& st = S();
  st.rtfStyle = number;
  st.documentStyle = doc_ ? doc_->GetObject(stileParagrafo, imp_.header ? imp_.header->StyleIndexFor(number) : 0) : nullptr;
  if (st.documentStyle && !st.documentStyle->IsDeleted())
    std::copy(st.documentStyle->Record().Data() + 39, st.documentStyle->Record().Data() + kStyleRecordSize, st.image.data() + 39);
}

void TRtfPage::ApplyControlWords(const RtfWords& words) {
  // Applies a run of words in their order, which matters: "\pard\intbl" leaves the table state and
  // enters it again, while the reverse order ends outside.
  for (const RtfWord& w : words) {
    TRtfState& st = S();
    uint8_t* r = st.image.data();
    const std::string& n = w.name;
    const int32_t v = w.param;
    const bool on = v > 0 || v == kRtfNoParam;
    // A link ends with its paragraph or cell.
    if (n == "par" || n == "cell" || n == "row" || n == "page" || n == "sect") CloseLink();
    // A switch without a number or with a positive one sets the bit and 0 clears it; any other
    // negative number leaves it as it was.
    auto bit = [&](uint8_t b) {
      uint8_t bits = stylerec::FontStyle(r);
      if (on) bits |= b;
      else if (v == 0) bits &= static_cast<uint8_t>(~b);
      stylerec::SetFontStyle(r, bits);
    };
    if (n == "b") bit(fsBold);
    else if (n == "i") bit(fsItalic);
    else if (n == "strike") bit(fsStrikeOut);
    else if (n == "ul" || n == "uld" || n == "uldb") {
      // In help topics this underline marks a jump, so it is kept as a hot spot and not shown as a
      // format.
      if (!help_) bit(fsUnderline);
      st.linkUnderline = on ? 1 : 0;
    } else if (n == "ulnone") stylerec::SetFontStyle(r, stylerec::FontStyle(r) & static_cast<uint8_t>(~fsUnderline));
    else if (n == "up") stylerec::SetPosition(r, v == kRtfNoParam ? 2 : v < 0 && v >= -10000 ? 1 : v == 0 ? 0 : v <= 10000 ? 2 : stylerec::Position(r));
    else if (n == "dn") stylerec::SetPosition(r, v == kRtfNoParam ? 1 : v < 0 && v >= -10000 ? 2 : v == 0 ? 0 : v <= 10000 ? 1 : stylerec::Position(r));
    else if (n == "sub") stylerec::SetPosition(r, 1);
    else if (n == "super") stylerec::SetPosition(r, 2);
    else if (n == "nosupersub") stylerec::SetPosition(r, 0);
    else if (n == "f" && v >= 0) stylerec::SetFontName(r, (imp_.header ? imp_.header->FontNameFor(v) : std::string("Times New Roman")).substr(0, 32));
    else if (n == "fs" && v >= 0) stylerec::SetFontSize(r, static_cast<int16_t>(std::min(v / 2, 1000)));
    else if (n == "cf" && v >= 0) stylerec::SetColor(r, static_cast<int32_t>(imp_.header ? imp_.header->ColorAt(v) : 0));
    else if (v != kRtfNoParam && (n == "fi" || n == "li" || n == "sb" || n == "sa" || n == "ri" || n == "sl")) {
      // The record's fields are 16 bits wide, so huge distances are clamped before the cast.
      // Negative space above or below becomes 0, and only a negative \sl is kept as a line height.
      const int16_t px = static_cast<int16_t>(std::clamp(TwipsToPixels(v), -32000, 32000));
      if (n == "fi") stylerec::SetFirstIndent(r, px);
      else if (n == "li") stylerec::SetLeftMargin(r, px);
      else if (n == "sb") stylerec::SetSpaceAbove(r, std::max<int16_t>(px, 0));
      else if (n == "sa") stylerec::SetSpaceBelow(r, std::max<int16_t>(px, 0));
      else if (n == "ri") stylerec::SetRightMargin(r, px >= 0 && px <= 2 ? static_cast<int16_t>(px + MinMargin()) : px);
      else stylerec::SetLineHeight(r, v < 0 ? px : int16_t{-32000});
    } else if (n == "ql") stylerec::SetAlignment(r, alLeft);
    else if (n == "qr") stylerec::SetAlignment(r, alRight);
    else if (n == "qc") stylerec::SetAlignment(r, alCenter);
    else if (n == "qj") stylerec::SetAlignment(r, alJustify);
    else if (n == "s" && v >= 1) {
      // Direct formatting must follow the style word, because the copy made here would overwrite
      // it.
      ApplyStyle(v);
      if (help_) pending_ = true;
    } else if (n == "pard") {
      ApplyStyle(0);
      inTable_ = false;
      depth_ = 0;
    } else if (n == "sectd") {
      ApplyStyle(0);
    } else if (n == "plain") {
      stylerec::SetFontStyle(r, 0);
      stylerec::SetFontSize(r, 12);
    } else if (n == "par") {
      if (inTable_) SettleDepth();
      else
        while (!outerTables_.empty()) CloseNestedTable();
      // If pending_ is still set, nothing was written in this paragraph, and its tag is made now;
      // two \par in a row therefore keep the empty paragraph between them.
      if (pending_) WriteFormatTag(true);
      pending_ = true;
      if (!inTable_ && table_) {
        CloseTable();
        // The ended table is remembered so that one begun by \intbl without a definition can take
        // over its columns.
        previousTable_ = table_;
        table_ = nullptr;
      }
    } else if (n == "v") {
      st.hidden = on ? 1 : 0;
      if (st.hidden && help_) WriteFormatTag(false);
    } else if (n == "intbl") {
      inTable_ = true;
      // Keeps a deeper level that \itap gave earlier in the run, and only makes sure there is at
      // least one.
      depth_ = std::max(depth_, 1);
    } else if (n == "itap" && v != kRtfNoParam) {
      depth_ = std::clamp(v, 0, kMaxTableDepth);
      inTable_ = depth_ > 0;
    } else if (n == "trowd") {
      // A following row of the current table keeps its columns (the previous row ended the "in table" state).
      // A definition after the last cell of a row that no \row ended begins the next row.
      cellxInRow_ = 0;
      // The row is only marked here; SettleDepth ends it when the next cell or text arrives.
      if (table_ && cellsInRow_ > 0 && columnsToGo_ <= 0) rowFull_ = true;
      if (table_) {
        // A nested table defined before its first cells makes its columns of the definition, as any table.
        if (byCells_ && table_->Record().U8(94) == 0) byCells_ = false;
        else columnsFrozen_ = table_->Record().U8(94);
        pending_ = true;
        inTable_ = true;
      } else {
        StartTable();
      }
    } else if (n == "clbrdrt" || n == "clbrdrl" || n == "clbrdrb" || n == "clbrdrr") {
      // One bit for each side, so that 15 in cellSides_ means a line on all four.
      cellSide_ = n == "clbrdrt" ? 1 : n == "clbrdrl" ? 2 : n == "clbrdrb" ? 4 : 8;
    } else if (n == "brdrnone" || n == "brdrnil" || n == "brdrtbl") {
      cellSide_ = 0;
    } else if (cellSide_ && n.rfind("brdr", 0) == 0 && n != "brdrcf" && n != "brdrbar" && n != "brdrbtw") {
      // A line style or width for the side named before it.
      cellSides_ |= cellSide_;
      if (n == "brdrw" && v != kRtfNoParam) cellBorderTwips_ = std::max(cellBorderTwips_, v);
    } else if ((n == "clcbpat" || (n == "clcfpat" && cellBackground_ == -1)) && v >= 0) {
      // A cell's background colour; a pattern's colour (which files written before stood for it) only where
      // no background is given.
      cellBackground_ = static_cast<int32_t>(imp_.header ? imp_.header->ColorAt(v) : 0);
    } else if (n == "cellx" && v != kRtfNoParam) {
      // A cell lined on all four sides: the table is drawn with borders (the e-book's tables have one
      // border width for all their cells).
      const bool lined = cellSides_ == 15;
      // The border values are taken and reset before anything can skip this word, so the lines of
      // one cell do not count for the next.
      const int32_t lineTwips = cellBorderTwips_;
      cellSides_ = cellSide_ = 0;
      cellBorderTwips_ = 0;
      if (!table_) continue;
      TKDXrecord& t = table_->Record();
      // The widest line of any fully lined cell wins, kept between 1 and 10 pixels.
      if (lined) t.SetU8(92, static_cast<uint8_t>(std::max<int>(t.U8(92), std::clamp(TwipsToPixels(lineTwips), 1, 10))));
      int32_t columns = t.U8(94);
      // Below 0, columnsFrozen_ means the columns are still being defined. \cellx gives a right
      // edge while the record keeps widths, so the earlier widths are subtracted: edges at 100 and
      // 250 pixels give columns of 100 and 150. An edge that does not lie beyond the one before it
      // still gives a width of 1.
      if (columnsFrozen_ < 0 && columns < kMaxColumns) {
        int32_t before = 0;
        for (int k = 0; k < columns; ++k) before += t.I16(97 + 2 * k);
        t.SetU8(5 + columns, 1);
        t.SetI16(97 + 2 * columns, static_cast<int16_t>(std::clamp(TwipsToPixels(v) - before, 1, 32000)));
        t.SetU8(94, static_cast<uint8_t>(++columns));
      } else if (byCells_ && cellxInRow_ < columns) {
        // A nested table's first row defined after its cells: the definition gives the columns' widths.
        int32_t before = 0;
        for (int k = 0; k < cellxInRow_; ++k) before += t.I16(97 + 2 * k);
        t.SetI16(97 + 2 * cellxInRow_, static_cast<int16_t>(std::clamp(TwipsToPixels(v) - before, 1, 32000)));
      }
      ++cellxInRow_;
      // Backgrounds are listed row by row, one for each cell. Once the columns are fixed, the list
      // grows only to the end of the current row: with 3 columns and 2 finished rows it stops at
      // 9, so a row defined twice does not push its colours into later rows.
      if (columnsFrozen_ < 0 ? true : static_cast<int32_t>(cellBackgrounds_.size()) < (t.U8(93) + 1) * columns)
        cellBackgrounds_.push_back(cellBackground_);
      cellBackground_ = -1;
      if (cellsInRow_ == 0) columnsToGo_ = columns;  // a definition after a row's cells counts none of them again
    } else if (n == "cell" || n == "nestcell") {
      // A cell of a nested table ends with \nestcell; the first row of one read before its definition
      // makes a column of each cell.
      SettleDepth();
      if (!table_ || (n == "nestcell" && outerTables_.empty())) continue;
      if (byCells_ && columnsFrozen_ < 0 && table_->Record().U8(94) < kMaxColumns) {
        TKDXrecord& t = table_->Record();
        const int32_t columns = t.U8(94);
        t.SetU8(5 + columns, 1);
        t.SetI16(97 + 2 * columns, 1);
        t.SetU8(94, static_cast<uint8_t>(columns + 1));
        // The column just made is counted as still open, since the line below takes this cell off
        // again.
        ++columnsToGo_;
      }
      --columnsToGo_;
      // Cells beyond the row's columns write nothing: in a table of 3 columns a fourth \cell
      // brings the count to -1.
      if (columnsToGo_ >= 0) {
        ++cellsInRow_;
        if (help_) WriteFormatTag(pending_);
        else if (pending_) WriteFormatTag(true);
        markup += "<T>";
        cellLists_.Reset();  // each cell's lists are its own
        pending_ = true;
      }
    } else if (n == "row" || n == "nestrow") {
      // A row of the outermost table ends the tables nested in its cells.
      if (n == "nestrow" && outerTables_.empty()) continue;
      if (n == "row")
        while (!outerTables_.empty()) CloseNestedTable();
      EndRow();
      // \nestrow leaves this set, because the text after it still stands in a cell of the outer
      // table.
      if (n == "row") inTable_ = false;
    }
  }
  // Tested after the whole run, since a \trowd in it starts a table with columns of its own. Only
  // a paragraph marked as in a table without any definition gets here, and it takes the columns of
  // the table before.
  if (inTable_ && !table_) {
    StartTable();
    CopyTableLayout();
  }
}

// Ends the current row: fills it up, counts it and prepares the counters for the next one.
void TRtfPage::EndRow() {
  rowFull_ = false;
  if (!table_) return;
  const int32_t columns = table_->Record().U8(94);
  // A row that began but is short gets its missing cells: with 4 columns and 2 cells read, two
  // empty ones are added, so the cells in the markup still match rows times columns.
  if (columnsToGo_ != columns && columnsToGo_ > 0) AddEmptyCells(columnsToGo_);
  if (columnsToGo_ != columns || columns > 0) {
    const int32_t rows = table_->Record().U8(93) + 1;
    table_->Record().SetU8(93, static_cast<uint8_t>(rows));
    // Cells of this row without a colour get -1, so the next row's colours begin at the right
    // place.
    cellBackgrounds_.resize(static_cast<size_t>(rows * columns), -1);
    if (rows >= kMaxRows) {
      // Rows beyond what a table holds go on in a table of their own.
      FinishTable();
      previousTable_ = table_;
      table_ = nullptr;
    }
  }
  columnsToGo_ = columns;
  cellsInRow_ = 0;
  byCells_ = false;
}

// Brings the open tables to the level the current words ask for, and must run before text, a cell
// or a picture is written. Deeper tables are closed first, because that restores the outer table's
// own row state, which the full-row test then reads; nested ones are opened last, so that they
// stand in the new row.
void TRtfPage::SettleDepth() {
  if (!inTable_) return;  // a table ends with the first paragraph outside it
  const int32_t want = std::max(depth_, 1);
  while (!outerTables_.empty() && static_cast<int32_t>(outerTables_.size()) + 1 > want) CloseNestedTable();
  if (!table_) {
    StartTable();
    CopyTableLayout();
  }
  if (rowFull_) EndRow();
  while (table_ && static_cast<int32_t>(outerTables_.size()) + 1 < want) OpenNestedTable();
}

// Puts all the outer table's counters aside and starts a table inside its current cell. table_
// must be null before StartTable runs, which would otherwise finish the outer table.
void TRtfPage::OpenNestedTable() {
  OuterTable o;
  o.table = table_;
  o.previous = previousTable_;
  o.columnsToGo = columnsToGo_;
  o.columnsFrozen = columnsFrozen_;
  o.cellBackground = cellBackground_;
  o.cellsInRow = cellsInRow_;
  o.cellxInRow = cellxInRow_;
  o.rowFull = rowFull_;
  o.byCells = byCells_;
  o.cellBackgrounds = std::move(cellBackgrounds_);
  outerTables_.push_back(std::move(o));
  table_ = previousTable_ = nullptr;
  cellsInRow_ = cellxInRow_ = 0;
  rowFull_ = false;
  StartTable();
  byCells_ = true;
}

void TRtfPage::CloseNestedTable() {
  if (outerTables_.empty()) return;
  if (table_) {
    FinishTable();
    TKDXrecord& t = table_->Record();
    if (t.U8(93) == 0 || t.U8(94) == 0) {
      // A nested table that no cell ended holds what was read after it in one cell.
      if (pending_) WriteFormatTag(true);
      markup += "<T>";
      t.SetU8(93, 1);
      t.SetU8(94, 1);
      if (t.I16(97) <= 0) t.SetI16(97, 1);
    }
  }
  // The saved entry is used by reference until its last field is copied back, so it may be removed
  // only after that.
  OuterTable& o = outerTables_.back();
  table_ = o.table;
  previousTable_ = o.previous;
  columnsToGo_ = o.columnsToGo;
  columnsFrozen_ = o.columnsFrozen;
  cellBackground_ = o.cellBackground;
  cellsInRow_ = o.cellsInRow;
  cellxInRow_ = o.cellxInRow;
  rowFull_ = o.rowFull;
  byCells_ = o.byCells;
  cellBackgrounds_ = std::move(o.cellBackgrounds);
  outerTables_.pop_back();
  // Text that goes on in the outer cell after the nested table needs a paragraph tag of its own.
  pending_ = true;
}

// An empty cell is still a paragraph tag and a "<T>". The callers count the row themselves.
void TRtfPage::AddEmptyCells(int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    WriteFormatTag(true);
    markup += "<T>";
    cellLists_.Reset();
  }
  pending_ = true;
}

// Nested tables go first, since FinishTable works only on the current one.
void TRtfPage::CloseTable() {
  while (!outerTables_.empty()) CloseNestedTable();
  FinishTable();
}

// Completes the record of the current table but leaves table_ set; the callers decide whether it
// becomes the previous one. A second call changes nothing, because the row counters are reset and
// the emptied backgrounds are all -1.
void TRtfPage::FinishTable() {
  if (!table_) return;
  TKDXrecord& t = table_->Record();
  const int32_t columns = t.U8(94);
  if (columns > 0 && columnsToGo_ > 0 && columnsToGo_ < columns) {
    // A row whose cells started but that no \row ended: the open cell is closed, the rest added empty.
    int32_t missing = columnsToGo_;
    // With text already in the open cell, a "<T>" closes it and one cell fewer is missing: of 4
    // columns with 2 still to go, that leaves one empty cell to add.
    if (!pending_) {
      markup += "<T>";
      --missing;
      pending_ = true;
    }
    AddEmptyCells(missing);
    t.SetU8(93, static_cast<uint8_t>(std::min(t.U8(93) + 1, kMaxRows)));
  } else if (columns > 0 && columnsToGo_ <= 0 && cellsInRow_ > 0) {
    // A row whose cells all came but that no \row ended.
    t.SetU8(93, static_cast<uint8_t>(std::min(t.U8(93) + 1, kMaxRows)));
  }
  cellsInRow_ = 0;
  rowFull_ = false;
  columnsToGo_ = columns;
  const size_t cells = static_cast<size_t>(t.U8(93)) * static_cast<size_t>(columns);
  cellBackgrounds_.resize(cells, -1);
  // The colours are stored only when some cell has one, as 4 bytes for each cell: 2 rows of 3
  // columns take 24 bytes.
  if (std::any_of(cellBackgrounds_.begin(), cellBackgrounds_.end(), [](int32_t c) { return c != -1; })) {
    std::string bytes;
    for (int32_t c : cellBackgrounds_) PutI32(bytes, c);
    table_->SetFirstStreamText(bytes);
    t.SetI32(81, 1);
    t.SetI16(85, static_cast<int16_t>(std::min<size_t>(bytes.size(), 32000)));
  }
  cellBackgrounds_.clear();
}

void TRtfPage::StartTable() {
  // A table still open is completed first and kept as the model for columns.
  if (table_) {
    FinishTable();
    previousTable_ = table_;
  }
  // The table stands in a paragraph of its own, which is no item of the list before it: its format is
  // the style's, as after \pard.
  states_.Push();
  // The format is changed on a pushed state, so the paragraph that follows still has the values
  // read for it.
  ApplyStyle(S().rtfStyle);
  WriteFormatTag(true);
  states_.Pop();
  pending_ = false;
  // A list does not go on across a table, and the first cell begins with fresh lists.
  bodyLists_.Reset();
  cellLists_.Reset();
  auto* t = new TKDXoggetto;
  t->SetOwner(doc_);
  t->SetKind(tabellaHtml);
  t->ResetToDefaults();
  t->InitContent();
  // Rows and columns start at 0 whatever the defaults are, because both are counted up as the
  // words arrive.
  t->Record().SetU8(93, 0);
  t->Record().SetU8(94, 0);
  t->Record().SetI32(81, 0);
  table_ = t;
  columnsFrozen_ = -1;
  cellBackground_ = -1;
  cellBackgrounds_.clear();
  columnsToGo_ = 0;
  markup += AddInline(t);
  pending_ = true;
  inTable_ = true;
}

// Gives a table without a definition the columns and widths of the one before. Setting
// columnsFrozen_ keeps a later \cellx from adding columns to the copied ones.
void TRtfPage::CopyTableLayout() {
  if (!previousTable_ || !table_ || previousTable_ == table_) return;
  const TKDXrecord& p = previousTable_->Record();
  TKDXrecord& t = table_->Record();
  const int32_t columns = std::min<int32_t>(p.U8(94), kMaxColumns);
  t.SetU8(94, static_cast<uint8_t>(columns));
  for (int k = 0; k < columns; ++k) {
    t.SetU8(5 + k, p.U8(5 + k));
    t.SetI16(97 + 2 * k, p.I16(97 + 2 * k));
  }
  columnsToGo_ = columns;
  columnsFrozen_ = columns;
  cellBackgrounds_.assign(static_cast<size_t>(columns), -1);
}

// ---- groups

void TRtfPage::SkipToGroupEnd(RtfInput& in) {
  // Stops in front of the closing brace, because ReadBody must see it to pop the state it pushed
  // for this group.
  SkipGroup(in, 1);
  if (in.pos > 0 && in.d[in.pos - 1] == '}') --in.pos;
}

// Looks at the word that opens a group and either reads the group whole, skips it, or returns so
// that its content is read as ordinary text. Groups read or skipped here end before their closing
// brace, which is left to ReadBody.
void TRtfPage::ReadDestination(RtfInput& in) {
  for (;;) {
    SkipLineBreaks(in);
    const size_t at = in.pos;
    std::string w;
    bool ignorable = false;
    if (!ReadDestinationWord(in, w, ignorable)) return;
    static const char* const kSkipped[] = {"aftnsep", "aftnsepc", "aftncn", "ftnsep", "ftnsepc", "ftncn", "bkmkstart",
                                           "bkmkend", "do",       "object", "pnseclvl", "pntext", "tc",    "xe",
                                           "nonshppict", "fonttbl", "colortbl", "stylesheet", "listtable",
                                           "listoverridetable", "revtbl", "themedata", "colorschememapping",
                                           "datastore", "latentstyles", "generator", "rsidtbl", "xmlnstbl",
                                           "mmathPr", "nonesttables"};
    bool skip = false;
    for (const char* k : kSkipped) skip = skip || w == k;
    if (skip) {
      SkipToGroupEnd(in);
    } else if (w == "info") {
      if (imp_.header && !ignorable) imp_.header->ReadInfo(in);
      else SkipToGroupEnd(in);
    } else if (w == "annotation") {
      ReadAnnotation(in);
    } else if (w == "atnauthor") {
      author_.clear();
      ReadGroupText(in, footnoteCounter_, author_);
    } else if (w == "fldinst") {
      std::string instruction;
      ReadGroupText(in, footnoteCounter_, instruction);
      // The instruction arrives escaped as markup, so it is unescaped before the address is taken.
      // The link waits in fieldLink_ for the result group of the same field.
      fieldLink_ = FieldLink(HtmlUnescape(instruction));
    } else if (w == "field" || w == "fldrslt" || w == "shppict") {
      // Read as ordinary text (a picture inside follows as its own group); the result of a field that
      // links to an address is the link's text.
      if (w == "field") fieldLink_ = nullptr;
      if (w == "fldrslt" && fieldLink_) {
        SettleDepth();
        CloseLink();
        WriteFormatTag(pending_);
        pending_ = false;
        markup += Marker(fieldLink_);
        // ReadBody closes the link when the group depth falls below this one, that is, when the
        // result group ends.
        linkDepth_ = states_.Depth();
        linkOpen_ = true;
        fieldLink_ = nullptr;
      }
      return;
    } else if (w == "footnote") {
      ReadFootnote(in);
    } else if (w == "header" || w == "headerl" || w == "headerr" || w == "headerf" || w == "footer" || w == "footerl" ||
               w == "footerr" || w == "footerf") {
      ReadSidePage(in);
      // Other words that begin so ("\headery", "\footery": a section's distances) are no groups: skipping to
      // the end of the group they stand in would drop the rest of the section, or of the document.
    } else if (w == "pn") {
      // The words are only collected and not applied, so the formatting of the number does not
      // reach the paragraph.
      RtfWords words;
      ReadControlWords(in, words);
      if (WordValue("pnlvlcont", words) != kRtfNoParam) {
        const uint8_t kind = WordValue("pnlvlbody", words) == kRtfNoParam ? 6 : 10;
        // The numbering belongs to the paragraph around this group.
        if (states_.Depth() > 0) {
          // The group's own state is dropped, the one around it changed and a new one pushed. The
          // depth stays the same, so the closing brace still pops the right state.
          states_.Pop();
          stylerec::SetNumbering(S().image.data(), kind);
          states_.Push();
        }
      }
      SkipToGroupEnd(in);
    } else if (w == "listtext") {
      ReadListText(in);
    } else if (w == "pict") {
      SettleDepth();
      ReadPictureGroup(in);
    } else if (w == "nesttableprops") {
      // A nested row's definition and its end, read as the group's words; nothing without a nested table.
      if (outerTables_.empty()) SkipToGroupEnd(in);
      else return;
    } else if (ignorable) {
      SkipToGroupEnd(in);
    } else {
      // An ordinary word is given back, so that ReadControlWords reads it with the rest of its
      // run.
      in.pos = at;
      return;
    }
    if (in.pos == at) return;
  }
}

void TRtfPage::ReadListText(RtfInput& in) {
  // The number or bullet a word processor shows before a list item, as it would draw it.
  std::string shown;
  // Sorts the label into a number, a bullet or plain text. The first two set the list kind of the
  // surrounding paragraph, and the markup gets no label, since the list draws its own.
  ReadGroupText(in, footnoteCounter_, shown);
  SkipToGroupEnd(in);
  // The text comes as markup (its "&", "<" and ">" escaped); the tab after the number is no part of it.
  const size_t from = shown.find_first_not_of(" \t"), to = shown.find_last_not_of(" \t");
  if (from == std::string::npos) return;
  const std::string text = shown.substr(from, to - from + 1);
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const auto c = static_cast<unsigned char>(text[0]);
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  uint8_t kind = nbNone;
  // One to six digits with a single dot and nothing else: "12." has 2 digits in 3 characters and
  // passes, while "1.2." has 1 digit in 4 and stays text.
  if (digits > 0 && digits < 7 && digits + 1 == text.size() && text.back() == '.') kind = nbNumbered;
  else if (text.size() == 1 && !alnum) kind = nbBullet;
  if (kind != nbNone && states_.Depth() > 0) {
    // The list belongs to the paragraph around this group.
    states_.Pop();
    stylerec::SetNumbering(S().image.data(), kind);
    states_.Push();
    // WriteFormatTag compares this with its own count and writes a start number only where they
    // differ.
    if (kind == nbNumbered) shownNumber_ = std::atoi(text.c_str());
    return;
  }
  if (kind != nbNone) return;
  // A number the e-book's lists do not draw ("a)", "iv.") stays as the item's text, in the item's own
  // paragraph: its margins follow this group.
  if (pending_) {
    // The paragraph has no tag yet, and words still to come may change it, so the label waits
    // until WriteFormatTag has written that tag.
    listLabel_ = text;
    return;
  }
  WriteFormatTag(false);
  markup += text + " ";
}

// Reads until a page or section break, the end of the data, or the closing brace of the group this
// reader was started in. It returns true only at a break, where more may follow. The values of one
// page are reset here, but the format states go on from page to page, and markup is not emptied:
// callers that want separate pieces must clear it.
bool TRtfPage::ReadBody(RtfInput& in, int32_t footnoteStart) {
  footnoteCounter_ = footnoteStart;
  context_.clear();
  title_.clear();
  paragraphCount_ = 0;
  createdPages.clear();
  if (nesting_ == 0 && !conv_.CommonContents) imp_.CloseContentsPage();
  pending_ = true;
  if (!table_) {
  } else {
    CloseTable();
    previousTable_ = table_;
  }
  table_ = nullptr;
  inTable_ = false;
  depth_ = 0;
  author_.clear();
  hotSpot_ = -1;
  collecting_ = false;
  contextText_.clear();
  pendingLines_.clear();
  keywords_.clear();
  SkipLineBreaks(in);
  bool brokeOff = false;
  while (!in.End()) {
    const size_t before = in.pos;
    if (conv_.ReadProgress(in.pos, in.n, in.nextReport)) {
      imp_.Problem("the import was stopped at offset " + std::to_string(in.pos) + ": the rest of the file is not read");
      // Moving to the end makes the callers' loops stop as well, as they watch the position.
      in.pos = in.n;
      break;
    }
    if (in.At() == '{') {
      if (states_.Depth() >= kMaxGroupDepth) {
        imp_.Problem("Groups nested too deep were left out");
        // The whole group is passed over without a Push, so the braces and the states still match.
        SkipGroup(in, 0);
        continue;
      }
      ++in.pos;
      states_.Push();
    } else if (in.At() == '}') {
      // A nested reader starts at depth 0, so the brace that closes its footnote or header group
      // ends it here. The brace is not consumed, because the outer reader has to pop its own state
      // with it.
      if (states_.Depth() == 0) break;  // the end of the document (or of this group's reader)
      ++in.pos;
      states_.Pop();
      if (linkOpen_ && states_.Depth() < linkDepth_) CloseLink();
    }
    ReadDestination(in);
    RtfWords words;
    ReadControlWords(in, words);
    ApplyControlWords(words);
    SkipLineBreaks(in);
    // A section break ends the page anywhere, a page break only outside a table, whose cells have
    // to stay together.
    if ((WordValue("page", words) == kRtfNoParam && !inTable_) || WordValue("sect", words) == kRtfNoParam) {
      // Written even without text after it, so the last open paragraph of the page keeps its
      // format.
      WriteFormatTag(pending_);
      brokeOff = true;
      break;
    }
    std::string text;
    ReadText(in, footnoteCounter_, text);
    if (!text.empty()) {
      SettleDepth();
      WriteFormatTag(pending_);
      if (help_ && collecting_) {
        // Hidden text after a hot spot is the name of its target and must not show on the page.
        contextText_ += text;
      } else {
        pending_ = false;
        markup += text;
      }
    }
    SkipLineBreaks(in);
    if (in.pos == before) ++in.pos;  // a byte no step reads (a stray control symbol) is passed over
  }
  CloseLink();
  fieldLink_ = nullptr;
  // Only at the real end is the table closed here; after a break the next call of ReadBody does
  // it.
  if (!brokeOff) {
    CloseTable();
    if (table_) previousTable_ = table_;
    table_ = nullptr;
  }
  return brokeOff;
}

// ---- objects

void TRtfPage::ReadPictureGroup(RtfInput& in) {
  // Collects the picture's words, takes its data, decodes it, and then stores two objects: the
  // image itself and a placement that carries the shown size.
  RtfWords words;
  ReadControlWords(in, words);
  // Nested groups before the data (picture properties, identifiers) are skipped.
  for (;;) {
    // After \bin the raw bytes begin at once, so nothing more may be skipped, not even what looks
    // like a line break or a brace.
    if (HasWord("bin", words)) break;
    SkipLineBreaksAndBlank(in);
    if (in.At() == '{') SkipGroup(in, 0);
    else if (in.At() == '\\') {
      const size_t at = in.pos;
      ReadControlWords(in, words);
      if (in.pos == at) ++in.pos;
    } else break;
  }
  std::string data;
  const int32_t bin = WordValue("bin", words);
  if (bin > 0) {
    // \bin ended the words: its bytes follow, never beyond the data.
    const size_t n = std::min(static_cast<size_t>(bin), in.n - std::min(in.pos, in.n));
    if (n < static_cast<size_t>(bin)) imp_.Problem("A picture's binary data is cut short");
    data.assign(reinterpret_cast<const char*>(in.d + in.pos), n);
    in.pos += n;
  } else {
    auto hex = [](int c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    while (!in.End()) {
      const int c = in.At();
      if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
        ++in.pos;
        continue;
      }
      // Two digits make a byte, so "4F" gives 79. The first pair that is not hexadecimal ends the
      // data, and a single digit left over is dropped.
      const int h = hex(c), l = hex(in.At(1));
      if (h < 0 || l < 0) break;
      data += static_cast<char>(h * 16 + l);
      in.pos += 2;
    }
  }
  SkipToGroupEnd(in);
  TKDXtortf::ProcessPendingEventsNow();
  int32_t picw = WordValue("picw", words), pich = WordValue("pich", words);
  if (picw < 1) picw = 1000;
  if (pich < 1) pich = 1000;
  int32_t gw = WordValue("picwgoal", words), gh = WordValue("pichgoal", words);
  const bool metafile = HasWord("wmetafile", words);
  auto goalPx = [](int32_t twips) { return TwipsToPixels(twips); };
  QImage image;
  std::string bytes, fileName;
  const auto* raw = reinterpret_cast<const uint8_t*>(data.data());
  if (HasWord("pngblip", words) || HasWord("jpegblip", words)) {
    QBuffer buffer;
    buffer.setData(data.data(), static_cast<qsizetype>(data.size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // without taking its memory.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<int64_t>(size.width()) * size.height() <= kMaxPictureArea) image = reader.read();
    if (!image.isNull()) {
      // PNG and JPEG data is stored as it came, without loss from encoding it again; other
      // pictures have no bytes yet and are encoded below.
      bytes = data;
      fileName = HasWord("pngblip", words) ? ".png" : ".jpg";
    }
  } else if (metafile) {
    image = MetafileBitmap(raw, data.size(), kMaxPictureArea);
  }
  int w, h, goalW, goalH;
  if (!image.isNull()) {
    w = image.width();
    h = image.height();
  } else {
    w = metafile ? goalPx(picw) / 15 : picw;
    h = metafile ? goalPx(pich) / 15 : pich;
  }
  // The size wanted by the file is used where it is given, else the picture's own. Scaling then
  // applies to it: 300 pixels at 50 percent give 150, with the product taken in 64 bits so that it
  // cannot overflow.
  goalW = gw > 0 ? goalPx(gw) : w;
  goalH = gh > 0 ? goalPx(gh) : h;
  // Scaling in percent of the goal size.
  const int32_t sx = WordValue("picscalex", words), sy = WordValue("picscaley", words);
  if (sx > 0 && sx <= 10000) goalW = static_cast<int>(static_cast<int64_t>(goalW) * sx / 100);
  if (sy > 0 && sy <= 10000) goalH = static_cast<int>(static_cast<int64_t>(goalH) * sy / 100);
  goalW = std::clamp(goalW, 1, kMaxPicturePixels);
  goalH = std::clamp(goalH, 1, kMaxPicturePixels);
  if (image.isNull()) {
    imp_.Problem("A picture that could not be read was replaced by \"Import error\"");
    image = QImage(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Text needs the fonts of a GUI application; without one the picture stays blank.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QPainter p(&image);
      p.drawText(2, 14, "Import error");
      p.end();
    }
    goalW = goalH = 100;
  }
  if (bytes.empty()) {
    std::vector<uint8_t> out;
    // GIF is tried first, and JPEG only when that fails.
    if (EncodeGif(image, out)) fileName = ".gif";
    else if (EncodeJpeg(image, 90, out)) fileName = ".jpg";
    bytes.assign(out.begin(), out.end());
  }
  if (!doc_ || bytes.empty()) return;
  auto* img = new TKDXoggetto;
  img->SetOwner(doc_);
  img->SetKind(immagine);
  img->ResetToDefaults();
  img->InitContent();
  const std::string name = "Img" + std::to_string(imp_.inlineObjects.size());
  img->SetName(name);
  // Each picture of an import is named by its place in it; the document keeps stored names apart.
  img->SetFileName("picture" + std::to_string(++imp_.pictureCount) + fileName);
  img->SetStatus(fileName == ".gif" ? 0 : 1);
  img->Record().SetI32(174, static_cast<int32_t>(bytes.size()));
  img->SetFirstStreamText(bytes);
  img->Record().SetI16(85, static_cast<int16_t>(image.width()));
  img->Record().SetI16(87, static_cast<int16_t>(image.height()));
  // An image already in the document is used again and the new object deleted, so a logo repeated
  // on many pages is stored once.
  if (TKDXoggetto* equal = doc_->FindEqualObject(*img)) {
    delete img;
    img = equal;
  } else {
    img->Register(doc_->ObjectCount(immagine));
  }
  doc_->DropCachedImage(img);
  TKDXoggetto* placed = doc_->AddImmagineNew(img);
  if (!placed) return;
  placed->SetName(name);
  // The placement keeps the natural size at 15 and 17 and the shown size at 19 and 21, so one
  // image can appear in several sizes.
  placed->Record().SetI16(15, static_cast<int16_t>(image.width()));
  placed->Record().SetI16(17, static_cast<int16_t>(image.height()));
  placed->Record().SetI16(19, static_cast<int16_t>(goalW));
  placed->Record().SetI16(21, static_cast<int16_t>(goalH));
  // The tag has to stand before the marker; a picture that opens a paragraph would otherwise fall
  // into the one before.
  WriteFormatTag(pending_);
  pending_ = false;
  markup += AddInline(placed);
}

// Makes an inline note object whose first line is the author, taken from the \atnauthor group read
// earlier, and whose remaining lines are the comment.
void TRtfPage::ReadAnnotation(RtfInput& in) {
  std::string text;
  ReadGroupText(in, footnoteCounter_, text);
  // The blank that ends the comment's mark word is no part of the text.
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!doc_) return;
  auto* c = new TKDXoggetto;
  c->SetOwner(doc_);
  c->SetKind(shortObj);
  c->ResetToDefaults();
  c->InitContent();
  c->Record().SetU8(4, 10);
  // The text arrives with markup escapes and is unescaped first; converting it as it stands would
  // escape it twice.
  c->SetFirstStreamText(author_ + "\r\n" + TextToHtml(HtmlUnescape(text)));
  if (pending_) {
    WriteFormatTag(true);
    pending_ = false;
  }
  markup += AddInline(c);
}

// In a help topic a footnote is no note but a property of the topic, chosen by its first
// character: "K apples;pears" adds two keywords, "#" gives the context and "$" the title.
// Elsewhere it becomes a line at the end of the page.
void TRtfPage::ReadFootnote(RtfInput& in) {
  if (help_) {
    std::string text;
    ReadGroupText(in, footnoteCounter_, text);
    text = HtmlUnescape(text);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.empty()) return;
    const char mark = text[0];
    std::string content = text.substr(1);
    while (!content.empty() && content.front() == ' ') content.erase(0, 1);
    // The same mark stands in the text just before the footnote and was already written, so it is
    // taken out of the page.
    if (!markup.empty() && markup.back() == mark) markup.pop_back();
    if (content.empty()) return;
    if (mark == '#') context_ = content;
    else if (mark == '$') title_ = content;
    else if (mark == 'K')
      for (std::string& k : SplitWords(content, ";", false)) keywords_.push_back(k);
    return;
  }
  if (nesting_ != 0) {
    SkipToGroupEnd(in);
    return;
  }
  // A reader of its own keeps the note's paragraphs, states and tables apart from those of the
  // page.
  TRtfPage note(imp_, 2);
  note.ReadBody(in, footnoteCounter_);
  pendingLines_.push_back(note.markup);
}

// A header or footer becomes a page of its own, read by a nested reader. Clips have no pages, and
// a side page inside a nested reader is left out.
void TRtfPage::ReadSidePage(RtfInput& in) {
  if (nesting_ != 0 || clipboard_) {
    SkipToGroupEnd(in);
    return;
  }
  imp_.ReportProgress();
  TRtfPage side(imp_, 1);
  side.fileName = fileName;
  side.ReadBody(in, footnoteCounter_);
  if (!side.markup.empty()) side.FinishPage();
}

// Replaces references such as "{bmc picture.bmp}" in a help topic's text by markers of placed
// images. One that cannot be resolved stays as text, and the search goes on behind it.
void TRtfPage::ConvertBitmapReferences() {
  size_t at = 0;
  while ((at = markup.find("{bm", at)) != std::string::npos) {
    const size_t blank = markup.find(' ', at);
    const size_t close = markup.find('}', at);
    if (blank == std::string::npos || close == std::string::npos || blank > close) {
      at += 3;
      continue;
    }
    const std::string name = markup.substr(blank + 1, close - blank - 1);
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    // Only a bare name beside the RTF file is taken.
    TKDXoggetto* image = nullptr;
    if (doc_ && name.find('/') == std::string::npos && name.find("..") == std::string::npos)
      image = doc_->AddImageFile(folder + "/" + name);
    if (!image) {
      at = close + 1;
      continue;
    }
    if (!image->Registered()) image->Register(doc_->ObjectCount(immagine));
    TKDXoggetto* placed = doc_->AddImmagineNew(image);
    if (!placed) {
      at = close + 1;
      continue;
    }
    // Registered before the marker is made, because the marker is written from the object's
    // number.
    placed->Register(-1);
    const std::string marker = Marker(placed);
    markup.replace(at, close + 1 - at, marker);
    // Goes on behind the marker, as the markup now has another length than before.
    at += marker.size();
  }
}

void TRtfPage::AttachKeywords(TKDXtesto* page) {
  if (!doc_) return;
  for (size_t i = 0; i < keywords_.size() && i < 200; ++i) {
    bool added = false;
    TKDXoggetto* use = FindOrAddKeyword(*doc_, keywords_[i], &added);
    if (!use) continue;
    if (added) conv_.ImportReportList.emplace_back(keywords_[i], 1);
    // Words beyond the twentieth are made but not attached.
    if (i < static_cast<size_t>(PageKeywords::Slots)) AddKeywordToPage(*page, use->Index());
  }
}

// Stores the collected markup as a page and returns the page to show: the contents page if there
// is one, else this page, or -1 when none could be made.
int32_t TRtfPage::FinishPage() {
  EnsureParagraphStart();
  for (const std::string& line : pendingLines_) markup += "<Z S0 >" + line + "\r\n";
  EnsureParagraphStart();
  TKDXtesto* page = nullptr;
  // An earlier jump may already have made a page for this context. That page is filled, so the
  // links to it stay right.
  if (help_ && !context_.empty() && doc_) {
    const std::string ctx = context_.substr(0, 20);
    for (int k = 0; k < doc_->ObjectCount(testoHtml) && !page; ++k) {
      TKDXoggetto* p = doc_->GetObject(testoHtml, k);
      if (p && !p->IsDeleted() && CompareText1252(p->Record().Str(200, 20), ctx) == 0) page = dynamic_cast<TKDXtesto*>(p);
    }
  }
  if (!page) page = NewPageObject();
  if (!page) return -1;
  page->SetFirstStreamText(std::string());
  if (!conv_.SplitByHeadings) LinkContinuationPages(page, "...continue", "continue...");
  if (help_) ConvertBitmapReferences();
  EnsureParagraphStart();
  std::string text = page->FirstMemoryStream() ? page->FirstMemoryStream()->AsString() : std::string();
  text += markup;
  // The closing 0 byte goes on last; LinkContinuationPages takes it off when a later page is
  // linked to this one.
  text += '\0';
  page->SetFirstStreamText(text);
  if (help_ && doc_) AttachKeywords(page);
  if (context_.empty()) context_ = "BadPageId" + std::to_string(page->Index());
  // The first page of a document that carries a title is named by it.
  if (!title_.empty()) page->SetName(title_.substr(0, 71));
  else if (nesting_ == 0 && !documentTitled_ && imp_.header && !imp_.header->documentTitle.empty())
    page->SetName(imp_.header->documentTitle.substr(0, 71));
  // Set after the first body page even if it got another name, so the document's title is not
  // given to a later page.
  if (nesting_ == 0) documentTitled_ = true;
  page->Record().SetStr(200, 20, context_.substr(0, 20));
  page->TitleFromText();
  // The dots fill the column to 32 characters: "intro:12)" has 9 and is followed by 23 of them.
  std::string head = context_ + ":" + std::to_string(page->Index()) + ")" + std::string(33, '.');
  conv_.ImportReportList.emplace_back("(" + head.substr(0, 32) + ".." + page->GetName(), 0);
  const int32_t result = imp_.contentsPage ? imp_.contentsPage->Index() : page->Index();
  // The reader is used again for the next piece, which must not repeat this page's text or notes.
  markup.clear();
  pendingLines_.clear();
  createdPages.push_back(page);
  imp_.ReportProgress();
  TKDXtortf::ProcessPendingEventsNow();
  return result;
}

}  // namespace vellum
