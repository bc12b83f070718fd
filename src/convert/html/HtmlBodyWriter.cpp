// The HTML page body: paragraph markup walked into DIVs, character formats, tables and the page's objects.
#include <algorithm>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "common/TextTables.h"
#include "common/WindowDescription.h"
#include "common/Messages.h"
#include "convert/html/HtmlEscape.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/FormRecords.h"
#include "document/TOvPropLoader.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "text/ListNumbering.h"
#include "text/StyleRecord.h"
#include "views/objects/ImageAreas.h"

namespace vellum {
namespace {

// Turns the markup of one page into body HTML in a single walk from left to right. The letter
// after each opening bracket picks a handler for a paragraph, a format, an object, the end of a
// link or a table cell, and the handlers append to one output string. They share a stack of
// paragraph states, the open tables, the open inline elements and a pending font, which waits
// until text or an object needs it. Files and pages met on the way go into the export's lists. The
// converter's methods at the end start a walk, and may start another for a page embedded in an
// object's text.
constexpr int32_t kAbsent = -10000000;

// A negative number, an unknown one and a deleted object all give null, so numbers read from a
// record can be passed in unchecked and callers have one case to test.
TKDXoggetto* LiveNumber(TKDXset* doc, int32_t n) {
  if (!doc || n < 0) return nullptr;
  TKDXoggetto* o = doc->ObjectByNumber(n);
  return o && !o->IsDeleted() ? o : nullptr;
}

// Keeps the order in which objects were first met. A null list or object is ignored, so callers
// need not test for an optional list first.
void AddOnce(std::vector<TKDXoggetto*>* list, TKDXoggetto* o) {
  if (list && o && std::find(list->begin(), list->end(), o) == list->end()) list->push_back(o);
}

// Attributes of a markup tag read in their fixed order: each is a letter, a value and a blank.
class TagAttributes {
 public:
  explicit TagAttributes(std::string_view text) : t_(text) {}
  bool truncated = false;
  // The cursor moves only when the next attribute has this letter. Calls must therefore follow the
  // order of the tag, and a missing attribute costs nothing: on "s12 g1 " a read of i fails in
  // between and g is still found. A value that does not convert is passed over and returns false,
  // but v has then been overwritten with kAbsent.
  bool Number(char letter, int32_t& v) {
    if (!At(letter)) return false;
    const size_t end = t_.find(' ', p_ + 1);
    if (end == std::string_view::npos) return Truncated();
    const std::string digits(t_.substr(p_ + 1, end - p_ - 1));
    p_ = end + 1;
    v = DigitsToInt(digits, kAbsent);
    return v != kAbsent;
  }
  // Follows the rules of Number, except that v keeps its old value on failure. A value shorter
  // than six digits is passed over without being used.
  bool Color(char letter, int32_t& v) {
    if (!At(letter)) return false;
    const size_t end = t_.find(' ', p_ + 1);
    if (end == std::string_view::npos) return Truncated();
    const std::string_view hex = t_.substr(p_ + 1, end - p_ - 1);
    p_ = end + 1;
    if (hex.size() < 6) return false;
    v = static_cast<int32_t>(HexColorToColor(hex));
    return true;
  }
  // The value ends at the closing quote and not at a blank, so a font name such as Times New Roman
  // can hold blanks. When the letter is there without a quote behind it, nothing is consumed.
  bool Quoted(char letter, std::string& v) {
    if (!At(letter) || p_ + 1 >= t_.size() || t_[p_ + 1] != '"') return false;
    const size_t end = t_.find('"', p_ + 2);
    if (end == std::string_view::npos) return Truncated();
    v.assign(t_.substr(p_ + 2, end - p_ - 2));
    p_ = end + 1;
    if (p_ < t_.size() && t_[p_] == ' ') ++p_;
    return true;
  }

 private:
  // Looks at the next letter without consuming it; only the blanks before it are passed.
  bool At(char letter) {
    while (p_ < t_.size() && t_[p_] == ' ') ++p_;
    return p_ < t_.size() && t_[p_] == letter;
  }
  bool Truncated() {
    // Moving to the end makes the later reads of this tag fail too, so the rest of a broken tag is
    // not taken for other attributes. The flag is left for the caller, which shows the message.
    truncated = true;
    p_ = t_.size();
    return false;
  }
  std::string_view t_;
  size_t p_ = 0;
};

}  // namespace

// One page body being written: the walk of the markup with everything it keeps track of.
class HtmlBodyWriter {
 public:
  // The output, the feature bits and the lists are held by reference and must outlive the writer.
  // Without a linked document the page's owner is used, and without a written page the page itself
  // stands for it.
  HtmlBodyWriter(TKDXtoHtml& conv, TKDXoggetto& page, std::string& out, uint8_t& features, const HtmlExportLists& lists,
                 TKDXoggetto* writtenPage)
      : c_(conv), doc_(conv.LinkedKDXset ? conv.LinkedKDXset : page.Owner()), page_(page), out_(out),
        features_(features), lists_(lists), written_(writtenPage ? writtenPage : &page) {}

  void BodyTag();
  void FrameBreaker();
  void Text(const std::string& markup);

 private:
  struct OpenTable {
    TKDXoggetto* table;
    // Index of the cell that the next boundary opens, counted row by row from 0. When it equals
    // the number of cells, the next boundary closes the table.
    int32_t next = 0;
    bool cellEmpty = false;
    bool paragraphWasOpen = false;
  };
  // The state of the innermost level. Table pushes a level for its cells and the last CellBoundary
  // pops it, so the same call means another paragraph before and after those steps.
  THt2State& S() { return states_.Current(); }
  void Put(std::string_view s) { out_ += s; }
  // Called by whatever puts visible content into a cell. A cell still marked empty at its end is
  // given a no-break space.
  void MarkFilled() {
    if (!tables_.empty()) tables_.back().cellEmpty = false;
  }
  void ParagraphStart(std::string_view tag);
  void ReadCharFormat(TagAttributes& a);
  void FormatChange();
  // The inline elements the text being written needs, outermost first: the format run's font, bold,
  // italic, sub- or superscript, then the open link. Changed through tags_ alone.
  std::vector<InlineTags::Tag> WantedTags();
  void UpdateTags() {
    tags_.Change(WantedTags(), out_);
    tagsStale_ = false;
  }
  // The open link ends (with whatever was opened inside it).
  void EndLink() {
    // The link has to be cleared before the update, because WantedTags asks for an A element as
    // long as openLink_ is set.
    openLink_ = nullptr;
    UpdateTags();
  }
  void EndParagraph();
  void CellBoundary();
  void Object(int32_t number);
  std::string LinkStart(TKDXoggetto& link);
  // Whether a link's target is part of the site; a link that leads out of it is counted.
  bool LeadsIntoSite(TKDXoggetto& link);
  std::string LinkTarget(TKDXoggetto& o);
  std::string WindowOpen(int type, TKDXoggetto& specialLink, bool withDescription, int32_t anchor);
  std::string WindowClose(bool asLink, const std::string& name);
  std::string CartCall(TKDXoggetto& specialLink);
  std::string ButtonAction(TKDXoggetto& o);
  std::string CellBackground(int32_t v);
  std::string Extra(TKDXoggetto& o) { return c_.ExpandReferenceMarkers(o, features_, lists_); }
  std::string Name(TKDXoggetto& o, int mode) { return c_.TargetFileName(o, mode); }
  // Pages are kept out of the file list; they reach the export through the lists of linked pages
  // and window pages instead.
  void AddFile(TKDXoggetto* o) {
    if (o && !o->IsDeleted() && o->Kind() != testoHtml) AddOnce(lists_.files, o);
  }
  void Table(TKDXoggetto& t);
  void ShortObject(TKDXoggetto& o);
  void PlacedImage(TKDXoggetto& o);
  void FormField(TKDXoggetto& o);
  void FloatingFrame(TKDXoggetto& o);
  void Button(TKDXoggetto& o);
  void FormStart(TKDXoggetto& o);
  void Media(TKDXoggetto& o);
  std::string ExpandCustomTemplate(TKDXoggetto& instance, TKDXoggetto& definition);
  std::string SizeUnit(uint8_t percent) { return PercentSuffixes[percent >= 1 ? 1 : 0]; }

  TKDXtoHtml& c_;
  TKDXset* doc_;
  TKDXoggetto& page_;
  std::string& out_;
  uint8_t& features_;
  const HtmlExportLists& lists_;
  TKDXoggetto* written_;

  THt2StateList states_;
  // paraFont_ is the font of the paragraph's style and the base that runs are compared with.
  // pending_ gathers the format of the next run and reaches the current state in FormatChange, or
  // in ParagraphStart for the paragraph's own format.
  TMyFont paraFont_, pending_, paraCopy_;
  bool paraOpen_ = false, prevBlank_ = false, changePending_ = false, warned_ = false;
  TKDXoggetto* openLink_ = nullptr;
  std::string openLinkTag_;  // the start tag of the open link
  InlineTags tags_;
  bool tagsStale_ = false;  // elements were closed that the next text opens again
  TKDXoggetto* paraStyle_ = nullptr;
  int32_t styleNumber_ = 0;
  // The link format of the paragraph's style. LinkStart compares the current state with these
  // three values and writes out just the differences.
  int32_t linkColor_ = 0xFF0000, linkSize_ = -1;
  uint8_t linkStyle_ = 4;
  ListNumbering listNumbers_;
  // Forms started so far in this walk. It decides whether an earlier form must be closed first,
  // and gives a reset picture the index of its form.
  int32_t formCounter_ = 0;
  std::vector<OpenTable> tables_;
  std::string unitName_ = "mm";
};

// ---- BODY tag and frame breaker

void HtmlBodyWriter::BodyTag() {
  const PageColours colours = PageColours::ReadFrom(page_.Record());
  std::string s = "<BODY";
  // The picture is named in the tag and added to the file list together, so that the export also
  // writes what the page refers to. A deleted picture leaves the attribute out and the background
  // colour below still applies.
  if (colours.backgroundPicture >= 0 && doc_) {
    TKDXoggetto* bg = doc_->GetObject(immagine, colours.backgroundPicture);
    if (bg && !bg->IsDeleted()) {
      s += " BACKGROUND=\"" + HtmlAttrEscape(Name(*bg, lists_.mode)) + "\"";
      AddFile(bg);
    }
  }
  if (colours.FixedBackground()) s += " bgproperties=\"fixed\"";
  s += " TEXT=#" + ColorToHtml(static_cast<uint32_t>(colours.text)) +
       " LINK=#" + ColorToHtml(static_cast<uint32_t>(colours.link)) +
       " VLINK=#" + ColorToHtml(static_cast<uint32_t>(colours.visited)) +
       " BGCOLOR=#" + ColorToHtml(static_cast<uint32_t>(colours.background)) + " >\r\n";
  Put(s);
}

void HtmlBodyWriter::FrameBreaker() {
  // The script compares the window's name with that of the top window. When they are equal the
  // page is taken to be shown outside its frames, and the browser is sent to the file that mode 0
  // names for it.
  Put("<SCRIPT language=javascript>\r\n<!--\r\nif(self.name==top.name){\r\nlocation.href=\"" +
      ScriptStringText(Name(page_, 0)) + "\"\r\n}\r\n// -->\r\n</SCRIPT>\r\n");
}

// ---- the markup walk

namespace {
// A character the page's HTML holds as itself: printable ASCII other than the blank and markup.
bool IsPlainTextChar(unsigned char c) { return c > ' ' && c < 127 && c != '&' && c != '<' && c != '>'; }
}  // namespace

// The text ends at the first NUL and the walk begins at the first tag, so anything before that tag
// is not written, and a text without a tag writes nothing at all. Each handler relies on the state
// left by the ones before it, so the tags have to be taken in order.
void HtmlBodyWriter::Text(const std::string& t) {
  const size_t end = std::min(t.size(), t.find('\0'));
  size_t i = t.find('<');
  if (i == std::string::npos) return;
  while (i < end) {
    const char ch = t[i];
    if (ch == '<') {
      const char tag = i + 1 < end ? t[i + 1] : '\0';
      // These three tags enclose a block that is dropped with its content. The end tag is the same
      // letter in lower case: D is 68, and adding 32 gives d. A block that is not closed before
      // the end of the text drops everything after it.
      if (tag == 'D' || tag == 'F' || tag == 'R') {
        const char close[4] = {'<', static_cast<char>(tag + ('a' - 'A')), '>', '\0'};
        const size_t e = t.find(close, i + 2);
        i = e == std::string::npos || e >= end ? end : e + 3;
        continue;
      }
      const size_t close = t.find('>', i);
      if (close == std::string::npos || close >= end) break;  // a tag without its ">" ends the text
      const std::string_view inner(t.data() + i + 2, close - i - 2);
      switch (tag) {
        case 'Z': ParagraphStart(inner); break;
        case 'Y': {
          TagAttributes a(inner);
          ReadCharFormat(a);
          break;
        }
        case '$':
          // The waiting format is applied first, so that an object stands inside the same inline
          // elements as text at this place would.
          FormatChange();
          Object(static_cast<int32_t>(ParseHex8(inner)));
          break;
        case '%': EndLink(); break;
        case 'T':
          // A boundary is a T tag with nothing after the letter; a T tag with attributes is passed
          // over.
          if (inner.empty()) CellBoundary();
          break;
        default: break;
      }
      i = close + 1;
      continue;
    }
    if (ch == '&') {
      FormatChange();
      // The call has to move i past the entity, since nothing else in this branch advances the
      // walk. The character is then encoded again, so entities and plain characters leave in the
      // form that CharToHtml gives.
      const char decoded = DecodeHtmlEntity(std::string_view(t.data(), end), i);
      Put(CharToHtml(static_cast<unsigned char>(decoded)));
      prevBlank_ = false;
      MarkFilled();
      continue;
    }
    // Browsers fold a run of blanks into one, so every blank after the first is written as a
    // no-break space: three blanks become one plain and two no-break. A blank neither applies a
    // waiting format nor marks a cell as filled, so a cell holding nothing else still counts as
    // empty.
    if (ch == ' ') {
      Put(prevBlank_ ? "&nbsp;" : " ");
      prevBlank_ = true;
      ++i;
      continue;
    }
    const unsigned char u = static_cast<unsigned char>(ch);
    if (IsPlainTextChar(u)) {
      // A run of characters that stand for themselves goes out in one piece.
      size_t run = i + 1;
      while (run < end && IsPlainTextChar(static_cast<unsigned char>(t[run]))) ++run;
      FormatChange();
      Put(std::string_view(t.data() + i, run - i));
      prevBlank_ = false;
      MarkFilled();
      i = run;
      continue;
    }
    // Control characters below 32, line breaks among them, fall through and are dropped.
    if (u >= 32) {
      FormatChange();
      Put(CharToHtml(u));
      prevBlank_ = false;
      MarkFilled();
    }
    ++i;
  }
  FormatChange();
  // Tables the text leaves open are closed, so no element runs past the page's text.
  while (!tables_.empty()) {
    const OpenTable& top = tables_.back();
    const int32_t cells = top.table->Record().U8(93) * top.table->Record().U8(94);
    if (top.next > cells) {
      tables_.pop_back();
      continue;
    }
    // Raising the count to the number of cells makes the next boundary the closing one. A table of
    // 2 by 2 cells that stops in its second cell has next at 2; it is set to 4, and CellBoundary
    // closes cell, row and table without opening the cells that were never reached. That call also
    // removes the table from the list, which lets the loop end.
    tables_.back().next = std::max(tables_.back().next, cells);
    CellBoundary();
  }
  EndParagraph();
}

void HtmlBodyWriter::EndParagraph() {
  // The order keeps the nesting right. The link ends first so the trailing no-break space is not
  // part of it, the space is written while the run's format is still open, and the inline elements
  // close before the paragraph around them. The space also gives an empty paragraph a line of its
  // own height.
  EndLink();
  if (paraOpen_) Put("&nbsp;");
  tags_.CloseAll(out_);
  if (paraOpen_) Put(CloseParagraph(S()));
  paraOpen_ = false;
}

void HtmlBodyWriter::ReadCharFormat(TagAttributes& a) {
  // A format tag starts from the paragraph's font and not from the run before it, so whatever it
  // leaves out returns to the style. Several tags with no text between them add up, because the
  // first one has set changePending_. The reads below must keep the order of the tag.
  if (!changePending_) pending_ = paraFont_;
  int32_t v = 0;
  std::string name;
  if (a.Color('c', v)) pending_.Color = v;
  if (a.Quoted('F', name)) pending_.Name = name.substr(0, 32);
  if (a.Number('s', v) && v > 0) pending_.Size = v;
  if (a.Number('i', v)) pending_.Style = static_cast<uint8_t>(v == 1 ? pending_.Style | fsItalic : pending_.Style & ~fsItalic);
  if (a.Number('g', v)) pending_.Style = static_cast<uint8_t>(v == 1 ? pending_.Style | fsBold : pending_.Style & ~fsBold);
  // The y value carries bold, italic, underline and strike-out together and replaces all four at
  // once. It is read after i and g, so it wins over them; the other bits of Style stay as they
  // are.
  constexpr uint8_t kRunBits = fsBold | fsItalic | fsUnderline | fsStrikeOut;
  if (a.Number('y', v)) pending_.Style = static_cast<uint8_t>((pending_.Style & ~kRunBits) | (v & kRunBits));
  if (a.Number('p', v)) pending_.Position = static_cast<uint8_t>(v & 0x7F);
  changePending_ = true;
  // The message is shown once for a page walk, however many of its tags are cut short.
  if (a.truncated && !warned_) {
    warned_ = true;
    ShowError("Truncated line!");
  }
}

void HtmlBodyWriter::ParagraphStart(std::string_view tag) {
  // The old paragraph must be closed before anything is read, because its closing text is made
  // from the state that the lines below overwrite.
  EndParagraph();
  prevBlank_ = false;
  TagAttributes a(tag);
  int32_t n = 0;
  a.Number('S', n);
  // Without a readable style number the paragraph falls back to style 0. This also catches the
  // large negative value that Number leaves when its digits do not convert.
  if (n < 0) n = 0;
  TKDXoggetto* style = doc_ ? doc_->GetObject(stileParagrafo, n) : nullptr;
  if (style && style->IsDeleted()) style = nullptr;
  if (style) {
    const uint8_t* r = style->Record().Data();
    paraFont_ = {stylerec::FontName(r), stylerec::FontStyle(r), stylerec::Color(r), stylerec::FontSize(r), stylerec::Position(r)};
    linkColor_ = stylerec::LinkColor(r);
    linkSize_ = stylerec::LinkSize(r);
    linkStyle_ = stylerec::LinkStyle(r);
  }
  paraStyle_ = style;
  styleNumber_ = n;
  paraCopy_ = paraFont_;
  std::string s = "<DIV";
  // Drops a format change that no text followed. Without this, ReadCharFormat would build on the
  // pending font of the old paragraph instead of the new paragraph's font.
  changePending_ = false;
  ReadCharFormat(a);
  THt2State& st = S();
  // The layers go from general to particular: the style record, then the font given in the tag,
  // then the single attributes read below. Changing the order would let the style undo what the
  // paragraph sets for itself.
  if (style) st.TakeStyleRecord(style->Record().Data());
  st.TakeFont(pending_);
  std::string css;
  const bool useCss = c_.ExpCSS == ecUseCSS;
  int32_t v = 0;
  // The value is not used, but the read moves the cursor past it. Without it a tag that has a P
  // would match none of the attributes that follow.
  a.Number('P', v);
  if (a.Number('A', v)) {
    // The mask keeps the value between 0 and 3, which is also the range used to index the
    // alignment names.
    st.Alignment = static_cast<uint8_t>(v & 3);
    if (useCss) css += std::string("text-align: ") + HtmlAlignNames[st.Alignment] + ";";
  }
  if (st.Alignment != 0) s += std::string(" ALIGN=") + HtmlAlignNames[st.Alignment & 3];
  if (a.Number('N', v)) {
    st.Numbering = static_cast<uint8_t>(v & 0x7F);
    if (useCss) css += st.Numbering == 6 ? "list-style-type:decimal;" : st.Numbering == 10 ? "list-style-type:disc;" : "list-style-type:none;";
  }
  // The unit has to be known before the lengths are read, because CssLength gets it with each of
  // them. Values above 5 are held at 5.
  if (a.Number('M', v)) st.Unit = static_cast<uint8_t>(std::min(v & 0x7F, 5));
  unitName_ = LengthUnitNames[std::min<int>(st.Unit, 5)];
  struct LengthAttr {
    char letter;
    int32_t THt2State::*field;
    const char* css;
  };
  // The entries stand in the order of the attributes in the tag. Moving one would make the reads
  // miss, since the cursor does not go back.
  static constexpr LengthAttr kLengths[] = {{'L', &THt2State::LineHeight, "line-height: "},
                                            {'I', &THt2State::FirstIndent, "text-indent: "},
                                            {'l', &THt2State::LeftMargin, "margin-left: "},
                                            {'r', &THt2State::RightMargin, "margin-right: "},
                                            {'t', &THt2State::TopMargin, "margin-top: "},
                                            {'b', &THt2State::BottomMargin, "margin-bottom: "}};
  for (const LengthAttr& l : kLengths)
    if (a.Number(l.letter, v)) {
      st.*l.field = v;
      if (useCss) css += std::string(l.css) + TKDXtoHtml::CssLength(v, st.Unit) + ";";
    }
  if (a.Color('C', v)) st.LinkColor = v;
  if (a.Number('S', v)) st.LinkSize = v;
  // The bits are added to those of the style, so a paragraph can add a link decoration here but
  // cannot take one away.
  if (a.Number('Y', v)) st.LinkStyle = static_cast<uint8_t>(st.LinkStyle | (v & 7));
  s += " class=s" + std::to_string(n) + (css.empty() ? ">" : " style='" + css + "'>") + "\r\n";
  // Items count on in their list level, as the editor numbers them; a bullet inside a list is hollow.
  int32_t start = 0;
  a.Number('n', start);
  // Called for paragraphs without numbering too, so that the counter sees where a list is
  // interrupted. The left margin is passed along with the kind of numbering and the start value,
  // which stays 0 when the tag gives none.
  const ListNumbering::Item item = listNumbers_.Next(st.Numbering, st.LeftMargin, start);
  // A decimal number is written as text, between two marker tags that enclose it. Kind 10 gets a
  // list item whose bullet depends on the level: disc at 0, circle at 1 and square from 2 on.
  if (st.Numbering == 6) s += "<!lisnum>" + std::to_string(item.number) + ". <!/lisnum>";
  else if (st.Numbering == 10)
    s += item.level == 0 ? "<LI>" : item.level == 1 ? "<LI style='list-style-type:circle'>" : "<LI style='list-style-type:square'>";
  // The paragraph's own format is already in the state, so nothing is pending. The DIV is put out
  // before UpdateTags, which opens the inline elements inside it.
  changePending_ = false;
  paraOpen_ = true;
  Put(s);
  UpdateTags();
  if (a.truncated && !warned_) {
    warned_ = true;
    ShowError("Truncated line!");
  }
}

// Called before text and objects are written. Waiting until then means that a format switched on
// and off again with no text between leaves no elements behind. The second condition reopens
// elements that were closed without any change of format, such as a link after an anchor.
void HtmlBodyWriter::FormatChange() {
  if (!changePending_ && !tagsStale_) return;
  if (changePending_) S().TakeFont(pending_);
  changePending_ = false;
  UpdateTags();
}

std::vector<InlineTags::Tag> HtmlBodyWriter::WantedTags() {
  std::vector<InlineTags::Tag> wanted;
  const THt2State& st = S();
  // The run's font is set against the paragraph's, and an empty result means that no FONT element
  // is needed.
  const std::string font = MakeFontTag(paraFont_, st.Font(), false, c_.ExpCompatibleOB);
  if (!font.empty()) wanted.push_back({"FONT", font});
  if (st.Style & fsBold) wanted.push_back({"B", "<B>"});
  if (st.Style & fsItalic) wanted.push_back({"I", "<I>"});
  if (st.Position == 1) wanted.push_back({"SUB", "<SUB>"});
  else if (st.Position == 2) wanted.push_back({"SUP", "<SUP>"});
  // As the innermost element the link can end without touching the font around it. When an outer
  // element changes inside a link, the A element has to be opened again, and the stored tag text
  // is what it is opened with.
  if (openLink_) wanted.push_back({"A", openLinkTag_});
  return wanted;
}

// ---- tables

std::string HtmlBodyWriter::CellBackground(int32_t v) {
  // The value has two ranges. Below 0x1000000 it is a colour; from 0x3000000 to 0x3FFFFFF the low
  // 24 bits are a picture number, so 0x3000005 means picture 5. Anything else, negative values
  // included, gives no attribute.
  if (v >= 0 && v < 0x1000000) return " BGCOLOR=#" + ColorToHtml(static_cast<uint32_t>(v));
  if (v >= 0x3000000 && v <= 0x3FFFFFF && doc_) {
    TKDXoggetto* p = doc_->GetObject(immagine, v & 0xFFFFFF);
    if (p && !p->IsDeleted()) {
      AddFile(p);
      return " background=\"" + HtmlAttrEscape(Name(*p, lists_.mode)) + "\"";
    }
  }
  return std::string();
}

void HtmlBodyWriter::Table(TKDXoggetto& t) {
  // A table inside its own cells (a damaged text) is not opened again.
  for (const OpenTable& o : tables_)
    if (o.table == &t) return;
  prevBlank_ = false;
  MarkFilled();
  // The surrounding list does not count on into the table or across it. The link and the inline
  // elements end here as well, so that none of them spans the table.
  listNumbers_.Reset();
  EndLink();
  tags_.CloseAll(out_);
  // Clears the run format of the surrounding state before it is put aside, then gives the cells a
  // fresh state of their own. The matching pop is in CellBoundary, so each table that is opened
  // has to reach its closing boundary.
  S().Style = 0;
  S().Position = 0;
  states_.Push();
  S().Reset();
  const TKDXrecord& r = t.Record();
  // Whether a paragraph was open is remembered here, because paraOpen_ is about to serve the
  // paragraphs inside the cells.
  tables_.push_back({&t, 0, false, paraOpen_});
  // The byte at 55 chooses between a width in percent and one in pixels.
  const std::string width = r.U8(55) ? std::to_string(r.U8(89)) + "%" : std::to_string(r.I16(56));
  Put("<TABLE WIDTH=\"" + width + "\" BORDER=\"" + std::to_string(r.U8(92)) + "\" CELLPADDING=\"" + std::to_string(r.U8(90)) +
      "\" CELLSPACING=\"" + std::to_string(r.U8(91)) + "\"" + CellBackground(r.I32(207)) + " " + Extra(t) + ">\r\n");
  paraOpen_ = false;
  // The first boundary has no tag in the markup; this call stands for it and opens the first row
  // and cell. A table with no cells is closed by it at once.
  CellBoundary();
}

// One boundary ends a cell and begins the next, so the position alone tells what to write. With 2
// rows and 3 columns, k at 0 opens the first row, 1 and 2 open cells beside it, 3 ends that row
// and starts the second, and 6 closes the table.
void HtmlBodyWriter::CellBoundary() {
  if (tables_.empty()) return;
  OpenTable& top = tables_.back();
  const TKDXrecord& r = top.table->Record();
  const int32_t rows = r.U8(93), columns = r.U8(94), cells = rows * columns;
  const int32_t k = top.next++;
  // Writes the end of a cell from the inside out: filler, link, inline elements, paragraph, then
  // the cell itself. It uses top, a reference into tables_, so no table may be added or removed
  // while it is in use.
  auto closeCell = [&](const char* end) {
    if (top.cellEmpty) Put("&nbsp;");
    EndLink();
    tags_.CloseAll(out_);
    Put((paraOpen_ ? CloseParagraph(S()) : std::string()) + end);
  };
  if (k < cells) {
    // A value of k below cells means that there is at least one column, so the remainder is
    // defined.
    const int32_t column = k % columns;
    if (column != 0) closeCell("</TD>\r\n");
    else if (k > 0) closeCell("</TD></TR>\r\n");
    if (column == 0) Put("<TR>\r\n");
    S().Reset();
    listNumbers_.Reset();  // each cell has lists of its own
    top.cellEmpty = true;
    paraOpen_ = false;
    std::string td = "<TD";
    // The record keeps one mode byte and one 16-bit width for each column: mode 0 is percent and
    // mode 1 is pixels. A width of zero or less is left out, and the browser sets the column.
    const uint8_t mode = r.U8(5 + column);
    const int16_t w = r.I16(97 + 2 * column);
    if (mode == 0 && w > 0) td += " WIDTH=" + std::to_string(w) + "%";
    else if (mode == 1 && w > 0) td += " WIDTH=" + std::to_string(w);
    td += std::string(" VALIGN=") + VAlignKeywords[std::min<int>(r.U8(96), 2)];
    const TMemoryStream* block = top.table->FirstMemoryStream();
    // The stream holds a four-byte background value for each cell, in the same order as k. Cell 5
    // is read at offset 20 and needs a stream of at least 24 bytes; a shorter stream gives the
    // cell no background.
    if (r.I32(81) != 0 && block && block->Bytes().size() >= static_cast<size_t>(k + 1) * 4) {
      const std::string bg = CellBackground(bytefield::GetI32(block->Bytes().data() + k * 4));
      if (!bg.empty()) td += bg;
    }
    Put(td + ">\r\n");
    return;
  }
  if (k == cells) {
    if (cells > 0) {
      Put(top.cellEmpty ? "&nbsp;\r\n" : "\r\n");
      EndLink();
      tags_.CloseAll(out_);
      Put((paraOpen_ ? CloseParagraph(S()) : std::string()) + "</TD></TR></TABLE>");
    } else {
      Put("</TABLE>");
    }
    // Copied out before the pop, since top refers to the entry that is removed.
    const bool wasOpen = top.paragraphWasOpen;
    tables_.pop_back();
    states_.Pop();
    S().Style = 0;
    S().Position = 0;
    // The state has to be popped by now: this ends the paragraph that surrounded the table, and
    // its closing text depends on that paragraph's state and not on that of the last cell.
    Put(wasOpen ? CloseParagraph(S()) : std::string("\r\n"));
    paraOpen_ = false;
    changePending_ = true;  // the next text starts from the paragraph's format again
    pending_ = paraFont_;
  }
}

// ---- objects

void HtmlBodyWriter::Object(int32_t number) {
  TKDXoggetto* o = LiveNumber(doc_, number);
  if (!o) return;
  switch (o->Kind()) {
    case testoHtml:
    case internetLink:
    case zipLink:
    case genLink:
    case programma:
    case speclink:
      // Links do not nest in HTML, so a new link ends the one before it, even when the new one
      // turns out to lead nowhere in the site.
      EndLink();
      if (o->Kind() == genLink) AddFile(o);
      // A link whose page the site does not hold is written as its text.
      if (!LeadsIntoSite(*o)) break;
      openLink_ = o;
      // LinkStart leaves its tag open at the end. Here the bracket is added, while PlacedImage
      // puts its mouse handlers there first.
      openLinkTag_ = LinkStart(*o) + ">";
      UpdateTags();
      break;
    case immagine:
    case mappaClic: ShowError("Internal error: a picture object is not expected here."); break;
    case tabellaHtml: Table(*o); break;
    case shortObj: ShortObject(*o); break;
    case immagineNew: PlacedImage(*o); break;
    case inputStat: o->Status() == 18 ? FloatingFrame(*o) : FormField(*o); break;
    case bottoneCGI: Button(*o); break;
    case inizioForm: FormStart(*o); break;
    case multiMedia: Media(*o); break;
    default: break;
  }
}

bool HtmlBodyWriter::LeadsIntoSite(TKDXoggetto& link) {
  // The test also does the counting, so ask once for each link that is to be written.
  return !c_.CountLinkOutOfSite(c_.LinkEndOf(link));
}

std::string HtmlBodyWriter::LinkStart(TKDXoggetto& link) {
  // The class carries the link format of the paragraph's style, and the style attribute holds what
  // the current state changes. With equal values no style attribute is written.
  std::string s = "<A class=s" + std::to_string(styleNumber_) + " ";
  const THt2State& st = S();
  std::string css;
  if (st.LinkColor != linkColor_) css += "color:#" + ColorToHtml(static_cast<uint32_t>(st.LinkColor)) + ";";
  if (st.LinkSize != linkSize_) css += "font-size:" + std::to_string(st.LinkSize) + "pt;";
  if ((st.LinkStyle & fsBold) != (linkStyle_ & fsBold)) css += st.LinkStyle & fsBold ? "font-weight:bold;" : "font-weight:normal;";
  if ((st.LinkStyle & fsItalic) != (linkStyle_ & fsItalic)) css += st.LinkStyle & fsItalic ? "font-style:italic;" : "font-style:normal;";
  constexpr uint8_t kLines = fsUnderline | fsStrikeOut;
  if ((st.LinkStyle & kLines) != (linkStyle_ & kLines)) css += "text-decoration:" + TextDecoration(st.LinkStyle) + ";";
  if (!css.empty()) s += "style='" + css + "' ";
  return s + LinkTarget(link);
}

std::string HtmlBodyWriter::LinkTarget(TKDXoggetto& o) {
  if (o.Kind() != speclink) {
    // These two kinds give an A element without an address, so their text stays visible but leads
    // nowhere.
    if (o.Kind() == zipLink || o.Kind() == programma) return std::string();
    const std::string name = Name(o, 0);
    // Page and file names are the export's own; a link object's text is an outside address, kept only
    // for the web and mail schemes (or when it led to a page of a document).
    const bool own = o.Kind() != internetLink || o.GetName().rfind("zettar:", 0) == 0;
    const std::string address = SafeLinkAddress(name, own);
    return address.empty() ? std::string() : "HREF=\"" + HtmlAttrEscape(address) + "\"";
  }
  const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(o.Record());
  const int32_t anchor = link.anchor;
  std::string s;
  switch (link.subType) {
    case SpecialLinkRecord::Jump:
      switch (link.targetWindow) {
        case SpecialLinkRecord::ReplaceCurrent:
          s = "TARGET=_self HREF=\"" + HtmlAttrEscape(WindowOpen(2, o, false, anchor)) + "\"";
          break;
        case SpecialLinkRecord::NamedWindow:
          s = "TARGET=\"" + HtmlAttrEscape(link.windowName) + "\" HREF=\"" +
              HtmlAttrEscape(WindowOpen(2, o, false, anchor)) + "\"";
          break;
        case SpecialLinkRecord::IndependentWindow:
        case SpecialLinkRecord::Popup: s = "HREF=\"" + HtmlAttrEscape(WindowOpen(0, o, true, anchor)) + "\""; break;
        case SpecialLinkRecord::NewBrowserWindow:
          s = "HREF=\"" + HtmlAttrEscape(WindowOpen(4, o, false, anchor)) + "\" TARGET=_new ";
          break;
        case SpecialLinkRecord::CurrentWindow: s = "HREF=\"" + HtmlAttrEscape(WindowOpen(2, o, false, anchor)) + "\""; break;
        // The name matches the one that ShortObject writes for an anchor object: anchor 5 is
        // reached as an5 in both places.
        case SpecialLinkRecord::AnchorInPage: s = "HREF=\"#an" + std::to_string(anchor) + "\" TARGET=_self"; break;
        default: break;
      }
      break;
    case SpecialLinkRecord::CloseWindow: s = "HREF=\"" + HtmlAttrEscape(WindowClose(true, link.windowName)) + "\""; break;
    case SpecialLinkRecord::PreviousPage:
    case SpecialLinkRecord::NextPage: {
      // The neighbours are those of the page being written. When there is none, or it gets no file
      // of its own in this export, the link is left without an address.
      const int32_t slide = link.subType == SpecialLinkRecord::PreviousPage ? written_->PreviousSlide() : written_->NextSlide();
      TKDXoggetto* target = doc_ ? doc_->GetObject(testoHtml, slide) : nullptr;
      if (target && !target->IsDeleted() && c_.WritesOwnFile(*target)) s = "HREF=\"" + HtmlAttrEscape(Name(*target, 0)) + "\"";
      break;
    }
    case SpecialLinkRecord::CartItem: s = "HREF=\"" + HtmlAttrEscape(CartCall(o)) + "\""; break;
    default: break;
  }
  const std::string extra = Extra(o);
  if (!extra.empty()) s += " " + extra;
  return s;
}

// The type sets the form of the result: 0 is a script address that opens a window, 1 a whole
// script element that does so as the page loads, 3 a script address for a new browser window, and
// any other value the plain address with its anchor. Types 1 and 3 do not use the anchor. A
// missing target gives an empty string. Besides making the text, the method enters the target page
// in an export list.
std::string HtmlBodyWriter::WindowOpen(int type, TKDXoggetto& specialLink, bool withDescription, int32_t anchor) {
  const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(specialLink.Record());
  TKDXoggetto* target = LiveNumber(doc_, link.target);
  if (!target) return std::string();
  const std::string name = ScriptStringText(link.windowName);
  // A page shown without its frames is exported as a linked page, unless nothing collects linked pages
  // (a linked page's own links): then the page as written for itself. A page that has no frames is the
  // same either way: the window opens the page's own file, written once.
  const bool framed = target->Kind() == testoHtml && doc_ && doc_->PageFrameMap(target->Index());
  int mode = link.appearAs == 1 || !lists_.linked || !framed ? 0 : 1;
  // Naming a page and listing it belong together: the address written below points to a file that
  // the export must then also produce. Mode 1 goes to the linked pages and mode 0 to the window
  // pages.
  if (mode == 1 && target->Kind() == testoHtml) AddOnce(lists_.linked, target);
  if (mode == 0 && lists_.linked && target->Kind() == testoHtml) AddOnce(&c_.windowPages_, target);
  const std::string url = ScriptStringText(Name(*target, mode));
  // A negative anchor means none; anchor 5 is added to the address as "#an5".
  const std::string at = anchor >= 0 ? "#an" + std::to_string(anchor) : std::string();
  const std::string features = withDescription ? TKDXtoHtml::WindowFeatures(specialLink.FirstMemoryStream()) : ",''";
  const std::string pageName = std::to_string(written_->Index());
  switch (type) {
    case 0:
      // The bits in features_ record which script functions the page calls. Bit 8 goes with
      // ZettarF_open here, so a new call of such a function must set its bit as well.
      features_ |= 8;
      return "javascript:ZettarF_open('" + url + at + "','" + name + "'" + features + ",'Pag" + pageName + "');";
    case 1:
      features_ |= 8;
      return "\r\n<SCRIPT language=javascript>\r\n<!--//\r\n  " + ScriptIdentifier(name) + "=ZettarF_open('" + url + "','" + name +
             "'" + features + ",'Pag" + pageName + "');\r\n//-->\r\n</SCRIPT>\r\n";
    case 3: features_ |= 16; return "javascript:ZettarF_openB('" + url + "');";
    default: return url + at;
  }
}

std::string HtmlBodyWriter::WindowClose(bool asLink, const std::string& rawName) {
  const std::string name = ScriptStringText(rawName);
  // The link form calls a helper function and sets its bit. The script form needs no helper:
  // opening an empty address under an existing window's name returns that window, which is then
  // closed.
  if (asLink) {
    features_ |= 4;
    return "javascript:ZettarF_close('" + name + "');";
  }
  const std::string id = ScriptIdentifier(rawName);
  return "\r\n<SCRIPT language=javascript><!--//\r\n  " + id + "=open('','" + name + "' );\r\n  " + id +
         ".close( );\r\n//--></SCRIPT>\r\n";
}

std::string HtmlBodyWriter::CartCall(TKDXoggetto& specialLink) {
  features_ |= 32;
  std::vector<std::string> v;
  if (specialLink.FirstMemoryStream()) {
    std::string text = specialLink.FirstMemoryStream()->AsString();
    size_t s = 0;
    // Takes up to four lines, ended by a line feed with or without a carriage return. The line
    // after the loop adds a last one that has no line end.
    for (size_t e; v.size() < 4 && (e = text.find('\n', s)) != std::string::npos; s = e + 1) {
      std::string line = text.substr(s, e - s);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      v.push_back(line);
    }
    if (v.size() < 4 && s < text.size()) v.push_back(text.substr(s));
  } else {
    // Without a stored description the item gets values made up from its number: object 7 becomes
    // auto7 with the price field 0.
    v = {"auto" + std::to_string(specialLink.Index()), "0", "$", ""};
  }
  // Missing fields become empty strings, so the four uses below are within the vector. The two
  // arguments after them stay unquoted, as they are names of script variables.
  v.resize(4);
  return "javascript:MyAddAndShowCart('" + ScriptStringText(v[0]) + "','" + ScriptStringText(v[1]) + "','" +
         ScriptStringText(v[2]) + "','" + ScriptStringText(v[3]) + "',colpari,coldisp)";
}

// Chooses its cases much as LinkTarget does, but returns a click handler, because an INPUT element
// has no address of its own. A link out of the site returns an empty string, so the button is
// written without an action.
std::string HtmlBodyWriter::ButtonAction(TKDXoggetto& o) {
  if (!LeadsIntoSite(o)) return std::string();
  if (o.Kind() != speclink) {
    const std::string name = Name(o, 0);
    const bool own = o.Kind() != internetLink || o.GetName().rfind("zettar:", 0) == 0;
    const std::string address = SafeLinkAddress(name, own);
    if (address.empty()) return std::string();
    // Escaped twice, from the inside out: first the address as the text of a script string, then
    // the whole script as an attribute. The browser undoes the two in the opposite order.
    return " onClick=\"" + HtmlAttrEscape("javascript:location='" + ScriptStringText(address) + "'") + "\" ";
  }
  const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(o.Record());
  std::string s;
  switch (link.subType) {
    case SpecialLinkRecord::Jump:
      switch (link.targetWindow) {
        case SpecialLinkRecord::IndependentWindow:
        case SpecialLinkRecord::Popup: s = " onClick=\"" + HtmlAttrEscape(WindowOpen(0, o, true, link.anchor)) + "\""; break;
        case SpecialLinkRecord::NewBrowserWindow:
          s = " onClick=\"" + HtmlAttrEscape(WindowOpen(3, o, false, link.anchor)) + "\"";
          break;
        case SpecialLinkRecord::AnchorInPage:
          s = " onClick=\"javascript:location='#an" + std::to_string(link.anchor) + "'\" ";
          break;
        default: {
          // The page's address, opened in this window (a bare address is no script a browser follows).
          const std::string url = WindowOpen(2, o, false, link.anchor);
          if (!url.empty()) s = " onClick=\"" + HtmlAttrEscape("javascript:location='" + ScriptStringText(url) + "'") + "\" ";
        }
      }
      break;
    case SpecialLinkRecord::CloseWindow: s = " onClick=\"" + HtmlAttrEscape(WindowClose(true, link.windowName)) + "\" "; break;
    case SpecialLinkRecord::CartItem: s = " onClick=\"" + HtmlAttrEscape(CartCall(o)) + "\" "; break;
    default: break;
  }
  return s + " " + Extra(o);
}

void HtmlBodyWriter::ShortObject(TKDXoggetto& o) {
  const TKDXrecord& r = o.Record();
  switch (o.Status()) {
    case 10:
      if (r.I32(5) != 0) Put("<!-- " + HtmlCommentText(TKDXtoHtml::ReadObjectText(o)) + " -->");
      break;
    case 11:
      MarkFilled();
      Put(Extra(o));
      break;
    case 13: {
      TKDXoggetto* specialLink = LiveNumber(doc_, r.I32(5));
      if (!specialLink || specialLink->Kind() != speclink || !LeadsIntoSite(*specialLink)) break;
      const SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(specialLink->Record());
      // The window opens or closes while the page loads, at the place where the script stands in
      // the text. No anchor is passed, since type 1 does not use one.
      if (link.subType == SpecialLinkRecord::Jump) Put(WindowOpen(1, *specialLink, link.DescribesWindow(), -1));
      else if (link.subType == SpecialLinkRecord::CloseWindow) Put(WindowClose(false, link.windowName));
      break;
    }
    case 14: {
      // An anchor is no link's content: the open link ends before it and goes on after it.
      TKDXoggetto* link = openLink_;
      EndLink();
      Put("<A NAME=\"an" + std::to_string(r.I32(5)) + "\"></A>");
      // The link counts as open again, but its tag is not written yet. Setting tagsStale_ makes
      // the next FormatChange write it; with no format pending, that call would otherwise return
      // at once.
      openLink_ = link;
      tagsStale_ = link != nullptr;
      break;
    }
    default: break;
  }
}

void HtmlBodyWriter::PlacedImage(TKDXoggetto& o) {
  MarkFilled();
  const TKDXrecord& r = o.Record();
  auto picture = [&](int32_t index) -> TKDXoggetto* {
    TKDXoggetto* p = index >= 0 && doc_ ? doc_->GetObject(immagine, index) : nullptr;
    return p && !p->IsDeleted() ? p : nullptr;
  };
  TKDXoggetto* main = picture(r.I32(0));
  TKDXoggetto* low = picture(r.I32(5));
  TKDXoggetto* over = picture(r.I32(9));
  AddFile(main);
  AddFile(low);
  AddFile(over);
  // One number, made from the object's index, ties the map, the image and the mouse handlers
  // together. All of them have to use the same six digits.
  const std::string n6 = IntToHexDigits(static_cast<uint32_t>(o.Index()), 6);
  bool areas = false;
  // A single slot with a link number of zero or more is enough to need a map. The links themselves
  // are looked up in the loop below, where slots with a deleted link are skipped.
  for (int a = 0; a < kMaxAreas; ++a)
    if (r.I32(kAreaTableOffset + kAreaEntryBytes * a) >= 0) areas = true;
  // The picture's own link (its rollover) takes the open link's place around it.
  TKDXoggetto* link = openLink_;
  if (over && link) {
    EndLink();
    openLink_ = link;
    tagsStale_ = true;
  }
  std::string s;
  if (areas) {
    s += "<MAP NAME=ma" + n6 + " >\r\n";
    for (int a = 0; a < kMaxAreas; ++a) {
      const TZonaRecord z = ReadZonaRecord(r.Data() + kAreaTableOffset + kAreaEntryBytes * a);
      // Hides the outer link for the length of this loop; the picture's own link is used again
      // after it.
      TKDXoggetto* link = LiveNumber(doc_, z.link);
      if (!link || !LeadsIntoSite(*link)) continue;
      if (link->Kind() == genLink) AddFile(link);
      // The record holds a corner and a size, while the attribute wants two corners. Left 10, top
      // 20, width 30 and height 40 become 10,20,40,60.
      s += "<AREA COORDS=" + std::to_string(z.left) + "," + std::to_string(z.top) + "," + std::to_string(z.left + z.width) +
           "," + std::to_string(z.top + z.height) + " " + LinkTarget(*link);
      if (c_.ExpAlt && !link->GetName().empty()) {
        const std::string alt = HtmlAttrEscape(link->GetName());
        s += " ALT=\"" + alt + "\" TITLE=\"" + alt + "\"";
      }
      s += ">\r\n";
    }
    s += "</MAP>\r\n";
  }
  if (over) {
    // The mouse handlers sit on an A element, so a rollover without a link gets one that leads to
    // the page itself. The tag is still open at this point and is ended after the handlers.
    s += link ? LinkStart(*link) : "<A " + LinkTarget(*written_);
    features_ |= 3;
    // The rollover picture is listed for preloading, in addition to its place among the files.
    AddOnce(lists_.preload, over);
    s += " onMouseOver=\"ZettarF_over('i" + n6 + "','" + HtmlAttrEscape(ScriptStringText(Name(*over, lists_.mode))) +
         "');\" onMouseOut=\"ZettarF_over('i" + n6 + "','" + HtmlAttrEscape(ScriptStringText(Name(o, lists_.mode))) + "');\" >";
  }
  s += "<IMG SRC=\"" + HtmlAttrEscape(Name(o, lists_.mode)) + "\" BORDER=0 ALIGN=" + HtmlAlignKeywords[std::min<int>(r.U8(13), 5)];
  const std::string alt = r.Str(28, 32);
  if (!alt.empty()) s += " ALT=\"" + HtmlAttrEscape(alt) + "\"";
  if (over) s += " NAME=i" + n6;
  if (areas) s += " USEMAP=#ma" + n6;
  if (low) s += " LOWSRC=\"" + HtmlAttrEscape(Name(*low, lists_.mode)) + "\"";
  // A size that was never set is left to the picture.
  if (r.I16(19) > 0 && r.I16(21) > 0) s += " WIDTH=" + std::to_string(r.I16(19)) + " HEIGHT=" + std::to_string(r.I16(21));
  s += " " + Extra(o) + " >";
  if (over) s += "</A>";
  Put(s);
}

void HtmlBodyWriter::FormField(TKDXoggetto& o) {
  MarkFilled();
  const TKDXrecord& r = o.Record();
  const uint8_t sub = o.Status();
  const std::string name = HtmlAttrEscape(r.Str(formrec::Name, 79));
  const std::string value = HtmlAttrEscape(r.Str(formrec::Value, 79));
  std::string s;
  switch (sub) {
    case 1:
    case 2:
    case 3:
      // The status picks the element: 1 to 3 are one-line inputs, 4 is a text area, 5 to 7 are
      // hidden, radio and check box, and 8 and 9 are lists. Name and value are already escaped
      // above, so they are inserted here as they are.
      s = std::string("<INPUT") + (sub == 2 ? " TYPE=\"password\"" : sub == 3 ? " TYPE=\"file\"" : "") + " NAME=\"" + name + "\"";
      if (r.U8(formrec::ValueGiven) == 1) s += " VALUE=\"" + value + "\"";
      s += " SIZE=\"" + std::to_string(r.U8(formrec::Size)) + "\" " + Extra(o) + ">\r\n";
      break;
    case 4:
      s = "<TEXTAREA NAME=\"" + name + "\" ROWS=\"" + std::to_string(r.U8(formrec::Rows)) + "\" COLS=\"" +
          std::to_string(r.U8(formrec::Columns)) + "\" " + Extra(o) + ">\r\n";
      // The content comes from the object's own text and not from the value field of the record,
      // which is read up to 79 characters.
      if (r.U8(formrec::ValueGiven) == 1) s += HtmlTextEscape(TKDXtoHtml::ReadObjectText(o));
      s += "\r\n</TEXTAREA>";
      break;
    case 5:
    case 6:
    case 7:
      s = std::string("<INPUT TYPE=\"") + (sub == 5 ? "hidden" : sub == 6 ? "radio" : "checkbox") + "\" NAME=\"" + name + "\" VALUE=\"" +
          value + "\" " + (sub != 5 && r.U8(formrec::Checked) == 1 ? "CHECKED " : "") + " " + Extra(o) + ">\r\n";
      break;
    case 8:
    case 9: {
      s = "<SELECT NAME=\"" + name + "\" ";
      // Status 8 writes a size and may allow several choices; status 9 writes neither and so shows
      // as a drop-down list.
      if (sub == 8) {
        s += " SIZE=\"" + std::to_string(r.U8(formrec::Size)) + "\"";
        if (r.U8(formrec::Multiple) == 1) s += " MULTIPLE";
      }
      s += " " + Extra(o) + " >";
      const std::string items = TKDXtoHtml::ReadObjectText(o);
      std::vector<std::string> lines;
      size_t at = 0;
      for (size_t e; (e = items.find('\n', at)) != std::string::npos; at = e + 1) {
        std::string line = items.substr(at, e - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
      // Three lines make one option: the label, the value and a mark. The lines Red, r and X give
      // an option labelled Red with the value r, already selected. Seven lines give two options,
      // and the incomplete third group is dropped.
      for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        const char mark = lines[i + 2].empty() ? ' ' : lines[i + 2][0];
        s += "<OPTION VALUE=\"" + HtmlAttrEscape(lines[i + 1]) + "\"" +
             (mark == 'X' || mark == 'Y' || mark == 'x' || mark == 'y' ? " SELECTED" : "") + " >" + HtmlTextEscape(lines[i]) + "\r\n";
      }
      s += "</SELECT>";
      break;
    }
    default: return;
  }
  Put(s);
}

void HtmlBodyWriter::FloatingFrame(TKDXoggetto& o) {
  MarkFilled();
  const TKDXrecord& r = o.Record();
  std::string s = "<IFRAME ";
  const int mh = r.U8(framerec::MarginHeight), mw = r.U8(framerec::MarginWidth);
  // One margin that is not zero writes both; two zero margins stand for a frame without a border.
  if (mh != 0 || mw != 0) s += " MARGINHEIGHT=\"" + std::to_string(mh) + "\" MARGINWIDTH=\"" + std::to_string(mw) + "\"";
  else s += " FRAMEBORDER=\"no\" ";
  const std::string frameName = r.Str(formrec::Name, 79);
  if (!frameName.empty()) s += " NAME=\"" + HtmlAttrEscape(frameName) + "\"";
  const std::string unit = SizeUnit(r.U8(framerec::SizeUnit));
  s += " HEIGHT=\"" + std::to_string(r.I16(framerec::Height)) + unit + "\" WIDTH=\"" + std::to_string(r.I16(framerec::Width)) + unit + "\"";
  std::string src;
  const int32_t number = r.I32(framerec::Page);
  TKDXoggetto* page = number >= 0 && doc_ ? doc_->GetObject(testoHtml, number & 0xFFFFFF) : nullptr;
  if (page && !page->IsDeleted()) {
    // A page the site leaves out is shown by no frame: the frame stays empty, counted as its links are.
    if (!c_.ExportsPage(*page)) {
      c_.CountLinkOutOfSite(TKDXtoHtml::LinkEnd::leftOut);
    } else if (r.U8(framerec::FullPage) == 1 || !lists_.linked) {
      // The page's own file: written as a window page when the export's list leaves it out.
      if (lists_.linked) AddOnce(&c_.windowPages_, page);
      // When linked pages are collected, the page has just been listed as a window page, so its
      // file can be named. Otherwise it is named only if this export writes it, and the frame is
      // left without a source if not.
      if (lists_.linked || c_.WritesOwnFile(*page)) src = Name(*page, 0);
      else c_.CountLinkOutOfSite(TKDXtoHtml::LinkEnd::notChosen);
    } else {
      // Shown without its own frames, the page goes under its mode 1 name and must be listed as a
      // linked page under the same mode.
      src = Name(*page, 1);
      AddOnce(lists_.linked, page);
    }
  }
  if (!src.empty()) s += " SRC=\"" + HtmlAttrEscape(src) + "\"";
  s += std::string(" TARGET=") + TargetNames[std::min<int>(r.U8(framerec::Target), 3)] +
       " BORDERCOLOR=#" + ColorToHtml(static_cast<uint32_t>(r.I32(framerec::BorderColor))) + " SCROLLING=" +
       NoYesNames[r.U8(framerec::Scrolling) == 1 ? 1 : 0];
  if (r.U8(framerec::NoExtra) != 1) {
    const std::string extra = Extra(o);
    if (!extra.empty()) s += " " + extra;
  }
  Put(s + ">\r\n</IFRAME>\r\n");
}

void HtmlBodyWriter::Button(TKDXoggetto& o) {
  MarkFilled();
  const TKDXrecord& r = o.Record();
  const uint8_t type = o.Status();
  TKDXoggetto* picture = LiveNumber(doc_, r.I32(buttonrec::Picture));
  if (picture && picture->Kind() != immagine) picture = nullptr;
  TKDXoggetto* link = LiveNumber(doc_, r.I32(buttonrec::Link));
  const std::string w = std::to_string(r.I16(buttonrec::Width)), h = std::to_string(r.I16(buttonrec::Height));
  // HTML has no reset input that shows a picture, so a linked image resets the form by script. The
  // form is found by its index in the document: after two form starts the index is 1, and before
  // the first it is held at 0.
  if (type == 3 && picture) {
    AddFile(picture);
    Put("<A HREF=\"#\" onclick=\"document.forms[" + std::to_string(std::max(formCounter_ - 1, 0)) + "].reset()\"><IMG SRC=\"" +
        HtmlAttrEscape(Name(*picture, lists_.mode)) + "\" BORDER=0 WIDTH=" + w + " HEIGHT=" + h + " ></A>\r\n");
    return;
  }
  std::string s = type == 1 && picture ? "<INPUT TYPE=\"image\"" : std::string("<INPUT TYPE=\"") + ButtonTypeNames[type <= 3 ? type : 0] + "\"";
  // Type 0 and types above 3 become a plain button. The index in the line above is limited for the
  // same reason, as the type is used to look up a name.
  if (type > 3 || type == 0) s = "<INPUT TYPE=\"button\"";
  const std::string name = r.Str(buttonrec::Name, 79);
  // A button with a link is known by its action, and its name is left out.
  if (!link && !name.empty()) s += " NAME=\"" + HtmlAttrEscape(name) + "\" ";
  if (type == 2 || (type == 1 && picture)) {
    if (picture) {
      AddFile(picture);
      s += " SRC=\"" + HtmlAttrEscape(Name(*picture, lists_.mode)) + "\" BORDER=0";
    }
    s += " WIDTH=\"" + w + "\" HEIGHT=\"" + h + "\"";
  }
  s += " VALUE=\"" + HtmlAttrEscape(r.Str(buttonrec::Value, 79)) + "\"  " + Extra(o);
  if (link) s += ButtonAction(*link);
  Put(s + ">\r\n");
}

void HtmlBodyWriter::FormStart(TKDXoggetto& o) {
  const TKDXrecord& r = o.Record();
  // The paragraph that holds the form start goes inside the form.
  const size_t div = out_.rfind("<DIV");
  const size_t from = div == std::string::npos ? 0 : div;
  // The text from the last DIV on is cut off, the form tag is written, and the text is put back
  // behind it. Without this the form would open inside a paragraph that closes before it. When the
  // output has no DIV, all of it moves into the form.
  const std::string taken = out_.substr(from);
  out_.erase(from);
  // Forms do not nest in HTML, so the one before is closed first.
  std::string s = formCounter_ > 0 ? "</FORM><FORM " : "<FORM ";
  const uint8_t method = r.U8(formstartrec::Method);
  const std::string action = r.Str(formstartrec::Action, 59);
  // Methods 1 and 2 send to the stored address, and method 4 mails the fields as plain text. With
  // any other value the form has neither method nor address.
  if (method == 1 || method == 2) {
    const std::string safe = SafeLinkAddress(action, false);
    s += std::string("TARGET=\"_top\" METHOD=\"") + FormMethodNames[method] + "\" ACTION=\"" + HtmlAttrEscape(safe) + "\" ";
    if (r.U8(formstartrec::EnctypeGiven) == 1)
      s += " ENCTYPE=\"" + HtmlAttrEscape(r.Str(formstartrec::Enctype, 20)) + "\" ";
  } else if (method == 4) {
    const std::string safe = SafeLinkAddress("mailto:" + action, false);
    s += "METHOD=\"POST\" ACTION=\"" + HtmlAttrEscape(safe) + "\" ENCTYPE=\"text/plain\" ";
  }
  s += " " + Extra(o) + ">\r\n";
  ++formCounter_;
  out_ += s + taken;
}

void HtmlBodyWriter::Media(TKDXoggetto& o) {
  const TKDXrecord& r = o.Record();
  const uint8_t type = o.Status();
  TKDXoggetto* file = LiveNumber(doc_, r.I32(mediarec::Source));
  // A custom definition is a template to expand and not a file to copy, so it stays out of the
  // file list.
  if (file && file->Kind() != custom) AddFile(file);
  const std::string unit = SizeUnit(r.U8(mediarec::Percent));
  const std::string w = std::to_string(r.I16(mediarec::Width)) + unit, h = std::to_string(r.I16(mediarec::Height)) + unit;
  const bool autostart = r.U8(mediarec::Action) != 0;
  const int16_t loops = r.I16(mediarec::Repeats);
  const std::string src = file ? HtmlAttrEscape(Name(*file, lists_.mode)) : std::string();
  std::string s;
  switch (type) {
    case 1:
    case 2:
      // These two types write no size. When they start by themselves they are hidden, and a
      // negative number of repeats loops without end; otherwise a small control is shown.
      s = "<EMBED SRC=\"" + src + "\"" +
          (autostart ? " AUTOSTART=true HIDDEN=true LOOP=" + (loops < 0 ? std::string("true") : std::to_string(loops))
                     : std::string(" CONTROLS=\"SMALLCONSOLE\" ")) + ">\r\n";
      break;
    case 3:
    case 4:
      MarkFilled();
      // Here -1 alone loops, and any other number of repeats plays once.
      s = "<EMBED SRC=\"" + src + "\" WIDTH=\"" + w + "\" HEIGHT=\"" + h + "\"" +
          (autostart ? std::string(" CONTROLLER=false AUTOSTART=true LOOP=") + (loops == -1 ? "true" : "false") : std::string(" CONTROLS=true ")) +
          " >";
      break;
    case 5:
      MarkFilled();
      Put(Extra(o));
      return;
    case 6:
      if (file && file->Kind() == custom) Put(ExpandCustomTemplate(o, *file));
      return;
    default: return;
  }
  // A picture set for the object is written between the EMBED tags, at the size given to the media
  // and not at its own.
  if (TKDXoggetto* poster = LiveNumber(doc_, r.I32(mediarec::Picture)); poster && poster->Kind() == immagine) {
    AddFile(poster);
    s += std::string("<IMG BORDER=0 ALIGN=") + HtmlAlignKeywords[std::min<int>(poster->Record().U8(89), 5)] + " ALT=\"" +
         HtmlAttrEscape(poster->GetName()) + "\" SRC=\"" + HtmlAttrEscape(Name(*poster, lists_.mode)) + "\" WIDTH=\"" + w +
         "\" HEIGHT=\"" + h + "\" >";
  }
  Put(s + "</EMBED>\r\n");
}

// The first stream of the definition holds a byte count, that many bytes of object numbers, and
// then the property definitions. The second holds a length to pass over and then the template
// text. The instance supplies the property values and the size. A stream that is missing, or a
// length that does not fit, gives an empty result.
std::string HtmlBodyWriter::ExpandCustomTemplate(TKDXoggetto& instance, TKDXoggetto& def) {
  const TMemoryStream* first = def.FirstMemoryStream();
  const TMemoryStream* second = def.SecondStream();
  if (!first || !second || first->Bytes().size() < 4 || second->Bytes().size() < 4) return std::string();
  const auto& fb = first->Bytes();
  const int64_t count = bytefield::GetI32(fb.data());
  if (count < 0 || count > static_cast<int64_t>(fb.size()) - 4) return std::string();
  std::vector<int32_t> fileNumbers;
  // The count is in bytes and not in entries: 12 means three numbers, with the property
  // definitions starting at offset 16. Bytes beyond the last whole number are not read.
  for (int64_t i = 0; i + 4 <= count; i += 4) fileNumbers.push_back(bytefield::GetI32(fb.data() + 4 + i));
  TOvPropLoader props;
  {
    TMemoryStream defs(fb);
    defs.Seek(4 + count, SeekOrigin::Begin);
    props.LoadDefinitions(defs);
    // The values come after the definitions because they belong to properties that have to be
    // known first. An instance without a stream leaves the properties as defined.
    if (instance.FirstMemoryStream()) {
      TMemoryStream values(instance.FirstMemoryStream()->Bytes());
      props.LoadValues(values);
    }
  }
  const auto& sb = second->Bytes();
  const int64_t skip = bytefield::GetI32(sb.data());
  if (skip < 0 || skip > static_cast<int64_t>(sb.size()) - 4) return std::string();
  const std::string t(sb.begin() + 4 + skip, sb.end());
  const TKDXrecord& r = instance.Record();
  const std::string unit = SizeUnit(r.U8(mediarec::Percent));
  std::string out;
  // Naming an object also puts it on the file list, so a template cannot refer to a file that the
  // export does not know of. A deleted object gives empty text.
  auto objectName = [&](int32_t number) {
    TKDXoggetto* x = LiveNumber(doc_, number);
    if (!x) return std::string();
    AddFile(x);
    return HtmlAttrEscape(Name(*x, 0));
  };
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 3, "!Re") != 0) {
      out += t[i++];
      continue;
    }
    if (t.compare(i, 6, "!ReCF:") == 0 && i + 14 <= t.size()) {
      // The eight hex digits are a position in the definition's own list and not an object number:
      // 00000001 picks the second entry. The marker takes 14 characters, six for its head and
      // eight for the digits.
      const uint32_t k = ParseHex8(std::string_view(t).substr(i + 6, 8));
      if (k < fileNumbers.size()) out += objectName(fileNumbers[k]);
      i += 14;
    } else if (t.compare(i, 6, "!ReCP:") == 0) {
      // The property name runs to the next exclamation mark, or to the end of the template when
      // there is none. An unknown name writes nothing, and of several equal names the first is
      // used.
      const size_t bang = t.find('!', i + 6);
      const std::string prop = t.substr(i + 6, (bang == std::string::npos ? t.size() : bang) - i - 6);
      i = bang == std::string::npos ? t.size() : bang + 1;
      for (size_t p = 0; p < props.Count(); ++p) {
        const TProp& pr = props.Prop(p);
        if (pr.Name != prop) continue;
        switch (pr.Kind) {
          // A value of at least seven characters gives the six after its first one, so "#FF8000"
          // becomes FF8000. A shorter value becomes six zeros.
          case 3: out += pr.Value.size() >= 7 ? SafeExportName(pr.Value.substr(1, 6)) : std::string("000000"); break;
          case 6:
          case 7:
          // These three kinds hold an object number as digits. Text that is no number becomes -1,
          // which LiveNumber turns into no object.
          case 8: out += objectName(DigitsToInt(pr.Value, -1)); break;
          case 1:
          case 2:
          case 4:
          case 5:
          case 9: out += HtmlAttrEscape(pr.Value); break;
          default: break;
        }
        break;
      }
    } else if (t.compare(i, 6, "!RefX:") == 0 || t.compare(i, 6, "!RefY:") == 0) {
      out += std::to_string(r.I16(t[i + 4] == 'X' ? mediarec::Width : mediarec::Height)) + unit;
      i += 6;
    } else {
      // An unknown marker is text. Its three characters are copied and the walk goes on behind
      // them, so the loop advances in every branch.
      out += "!Re";
      i += 3;
    }
  }
  return out;
}

// ---- the converter's entry points

void TKDXtoHtml::WriteBody(std::string& out, int kind, bool ownText, uint8_t& features, const HtmlExportLists& lists,
                           TKDXoggetto* page) {
  if (!page || page->IsDeleted() || page->Kind() != testoHtml) return;
  HtmlBodyWriter w(*this, *page, out, features, lists, nullptr);
  // Kind 1 writes the BODY tag and the text, kind 6 the tag alone, and other kinds the text alone.
  // Kind 0 is the one used for a page embedded by a marker, which must not bring a second BODY
  // tag.
  if (kind == 1 || kind == 6) w.BodyTag();
  if (kind == 6) return;
  // Needed for a page written in mode 1, without its frames, whose record asks for it. An embedded
  // page passes ownText as false and so never writes this script into the page around it.
  if (ownText && lists.mode == 1 && page->Record().U8(193) == 1) w.FrameBreaker();
  w.Text(page->MarkupTextForQuery());
}

// The second stream starts with a length to pass over; the text after it, up to a NUL, is copied
// with its markers replaced. I, L and F give the name of an object's file, P the whole text of a
// page, and X and Y the size of a media object. Markers for a deleted object vanish, and a marker
// with an unknown letter stays as text.
std::string TKDXtoHtml::ExpandReferenceMarkers(TKDXoggetto& o, uint8_t& features, const HtmlExportLists& lists) {
  const TMemoryStream* s = o.SecondStream();
  if (!s || s->Bytes().size() < 4) return std::string();
  const auto& b = s->Bytes();
  const int64_t skip = bytefield::GetI32(b.data());
  if (skip < 0 || skip > static_cast<int64_t>(b.size()) - 4) return std::string();
  std::string t(b.begin() + 4 + skip, b.end());
  t.erase(std::min(t.size(), t.find('\0')));
  TKDXset* doc = LinkedKDXset ? LinkedKDXset : o.Owner();
  std::string out;
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 4, "!Ref") != 0 || i + 6 > t.size() || t[i + 5] != ':') {
      out += t[i++];
      continue;
    }
    const char letter = t[i + 4];
    if (letter == 'X' || letter == 'Y') {
      if (o.Kind() == multiMedia) {
        const TKDXrecord& r = o.Record();
        out += std::to_string(r.I16(letter == 'X' ? mediarec::Width : mediarec::Height)) + PercentSuffixes[r.U8(mediarec::Percent) >= 1 ? 1 : 0];
      }
      i += 6;
      // The X and Y markers may carry digits like the others.
      if (i + 8 <= t.size() && !IsNotHex(t.substr(i - 1, 9).substr(1))) i += 8;
      continue;
    }
    if ((letter != 'I' && letter != 'L' && letter != 'F' && letter != 'P') || i + 14 > t.size()) {
      out += "!Ref";
      i += 4;
      continue;
    }
    const int32_t number = static_cast<int32_t>(ParseHex8(std::string_view(t).substr(i + 6, 8)));
    i += 14;
    TKDXoggetto* x = LiveNumber(doc, number);
    if (!x) continue;
    if (letter == 'P') {
      // A page's text; a page already being written through these markers is not written again.
      if (x->Kind() != testoHtml || expanding_.count(x)) continue;
      // The set holds the pages being expanded at this moment. The page goes in before its text is
      // written and comes out afterwards, so a page may be embedded twice in a row but not within
      // itself, which would not end.
      expanding_.insert(x);
      std::string inner;
      WriteBody(inner, 0, false, features, lists, x);
      expanding_.erase(x);
      out += inner;
      continue;
    }
    // An embedded name has to point to a file that is exported, so the object is listed before it
    // is named. Pages are left out of the file list.
    if (x->Kind() != testoHtml) AddOnce(lists.files, x);
    out += TargetFileName(*x, 0);
  }
  return out;
}

// The result begins with a comma because WindowOpen adds it behind the two arguments it has
// already written. No description, or one that cannot be read, still gives an empty third
// argument, so the page name stays in fourth place.
std::string TKDXtoHtml::WindowFeatures(TStream* description) {
  WindowDescription d;
  if (!description) return ",''";
  const int64_t pos = description->Position();
  const bool ok = d.ReadFrom(*description);
  // The position is put back whether or not the read succeeded, so a second link or a second
  // export reads the description from the same place.
  description->SetPosition(pos);
  if (!ok) return ",''";
  std::vector<std::string> items;
  auto given = [](int16_t v) { return v != WindowDescription::NotGiven; };
  // One value of a pair speaks for both: the width for the height, screenX for screenY, and left
  // for top. A width of 400 with a height of 300 begins the list as height=300,width=400.
  if (given(d.width)) {
    items.push_back("height=" + std::to_string(d.height));
    items.push_back("width=" + std::to_string(d.width));
  }
  if (given(d.screenX)) items.push_back("screenX=" + std::to_string(d.screenX));
  if (given(d.left)) items.push_back("left=" + std::to_string(d.left));
  if (given(d.screenX)) items.push_back("screenY=" + std::to_string(d.screenY));
  if (given(d.left)) items.push_back("top=" + std::to_string(d.top));
  const std::pair<const char*, bool> flags[] = {{"dependent", d.dependent}, {"fullscreen", d.fullScreen}, {"location", d.locationBar},
                                                {"menubar", d.menuBar},     {"resizable", d.resizable},   {"scrollbars", d.scrollBars},
                                                {"status", d.statusBar},    {"toolbar", d.toolBar}};
  // The flags are written as 1 or 0 even when they are off, so the browser's own defaults do not
  // decide them.
  for (const auto& [n, v] : flags) items.push_back(std::string(n) + "=" + (v ? "1" : "0"));
  std::string s = ",'";
  for (size_t k = 0; k < items.size(); ++k) s += (k ? "," : "") + items[k];
  return s + "'";
}

}  // namespace vellum
