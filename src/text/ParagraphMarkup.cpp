// Paragraph markup writer and reader. The reader takes its bytes as outside input: every field is checked,
// the end of the data counts as the closing 0 byte, and every step consumes at least one byte.
#include "text/ParagraphMarkup.h"
#include "text/MarkupSource.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/Messages.h"

namespace vellum {

// ---------------------------------------------------------------------------------------------- writer

namespace {
void Num(std::string& b, char letter, int64_t v) {
  b += letter;
  b += std::to_string(v);
  b += ' ';
}
void Col(std::string& b, char letter, int32_t c) {
  b += letter;
  b += ColorToHtml(static_cast<uint32_t>(c));  // red, green, blue in upper case
  b += ' ';
}
void Name(std::string& b, const std::string& name) {
  b += "F\"";
  b += name;
  b += "\" ";
}

// The five character values in letter order; all of them, or only the overridden ones.
void FontValues(std::string& b, const TKDXFontStyle& f, bool all) {
  if (all || f.ColorValue().set) Col(b, 'c', f.Color());
  if (all || f.FontNameValue().set) Name(b, f.FontName());
  if (all || f.SizeValue().set) Num(b, 's', f.Size());
  if (all || f.StyleValue().set) Num(b, 'y', f.Style() & 0x0F);
  if (all || f.PositionValue().set) Num(b, 'p', f.Position() & 0x7F);
}
void FontValues(std::string& b, const TMyFont& f) {
  Col(b, 'c', f.Color);
  Name(b, f.Name);
  Num(b, 's', f.Size);
  Num(b, 'y', f.Style & 0x0F);
  Num(b, 'p', f.Position & 0x7F);
}

// Characters written as they stand but for the three the markup escapes; a long span goes straight to
// the stream, after what was built before it.
void EscapeSpan(std::string& b, TStream& stream, size_t& lastTagAt, size_t& lastTagEnd, const char* from, size_t n) {
  constexpr size_t kStraight = 4096;
  const bool straight = n >= kStraight;
  if (straight) {
    stream.WriteBytes(b);
    b.clear();
    lastTagAt = lastTagEnd = std::string::npos;
  }
  const char* const stop = from + n;
  // The next of each escaped character, each looked for again only once passed.
  const char* next[3] = {nullptr, nullptr, nullptr};
  const char kEscaped[3] = {'&', '<', '>'};
  const auto find = [&](int e) {
    if (next[e] && next[e] >= from) return;
    const void* at = std::memchr(from, kEscaped[e], static_cast<size_t>(stop - from));
    next[e] = at ? static_cast<const char*>(at) : stop;
  };
  while (from < stop) {
    for (int e = 0; e < 3; ++e) find(e);
    const char* k = std::min({next[0], next[1], next[2]});
    if (straight) stream.WriteBuffer(from, static_cast<size_t>(k - from));
    else b.append(from, static_cast<size_t>(k - from));
    if (k == stop) break;
    const char* escaped = *k == '&' ? "&amp;" : *k == '<' ? "&lt;" : "&gt;";
    if (straight) stream.WriteBuffer(escaped, std::strlen(escaped));
    else b += escaped;
    from = k + 1;
  }
}

void Escape(std::string& b, char c) {
  switch (c) {
    case '&': b += "&amp;"; break;
    case '<': b += "&lt;"; break;
    case '>': b += "&gt;"; break;
    default: b += c;
  }
}

bool IsTableAt(const TKDXparag& p, int32_t i, MarkupObjects* objects, int32_t& ref) {
  if (i < 0 || i >= static_cast<int32_t>(p.Text().size())) return false;
  const int32_t o = p.Records().Object(i);
  if (o < 0 || o >= static_cast<int32_t>(p.Objects().size())) return false;
  ref = p.Objects()[static_cast<size_t>(o)];
  int32_t kind = -1;
  return objects && objects->FindInline(ref, kind) && kind == kTableObjectKind;
}

void WriteMarkup(const TKDXparag& p, TStream& stream, int32_t mode, int32_t start, int32_t end,
                 std::vector<int32_t>& openTables) {
  const std::string& text = p.Text();
  const int32_t n = static_cast<int32_t>(text.size());
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, n);
  // Tables are written with their cells only inside [cellFrom, cellTo); in mode 3 every character is written.
  const int32_t cellFrom = start, cellTo = end;
  if (mode == mmDeleted) {
    start = 0;
    end = n;
  }
  MarkupObjects* objects = p.Box() ? p.Box()->objects : nullptr;
  const TKDXParaStyle& f = p.Format();
  const auto& v = f.Values();
  int32_t firstRef = -1;
  const bool tablePara = !text.empty() && text[0] == ' ' && IsTableAt(p, 0, objects, firstRef);

  std::string b;
  const bool header = !(mode == mmJoin && !tablePara);
  if (header) {
    b += "<Z S";
    b += std::to_string(f.Base().index);
    b += ' ';
  } else {
    b += "<Y ";
  }
  // A join's second half names its whole character format (it may come from another style), marked so
  // that the values it names only to keep its look are told from those that are its own, which follow.
  if (mode == mmJoin) {
    b += "J ";
    FontValues(b, f.AsMyFont());
  }
  if (v.color.set) Col(b, 'c', f.Color());
  if (v.name.set) Name(b, f.FontName());
  if (v.size.set) Num(b, 's', f.Size());
  if (v.style.set) Num(b, 'y', f.Style() & 0x0F);
  if (v.position.set) Num(b, 'p', f.Position() & 0x7F);
  if (header) {
    if (v.reserved.set) Num(b, 'P', f.Reserved() & 0x7F);
    if (v.alignment.set) Num(b, 'A', f.Alignment() & 0x7F);
    if (v.numbering.set) Num(b, 'N', f.Numbering() & 0x7F);
    if (v.unit.set) Num(b, 'M', f.Unit() & 0x7F);
    if (v.lineHeight.set) Num(b, 'L', f.LineHeight());
    if (v.firstIndent.set) Num(b, 'I', f.FirstIndent());
    if (v.left.set) Num(b, 'l', f.LeftMargin());
    if (v.right.set) Num(b, 'r', f.RightMargin());
    if (v.above.set) Num(b, 't', f.SpaceAbove());
    if (v.below.set) Num(b, 'b', f.SpaceBelow());
    if (v.linkColor.set) Col(b, 'C', f.LinkColor());
    if (v.linkSize.set) Num(b, 'S', f.LinkSize());
    if (v.linkStyle.set) Num(b, 'Y', f.LinkStyle() & 0x0F);
    // Last, so that a reader that knows only the values before it passes over it.
    if (f.ListStart() > 0) Num(b, 'n', f.ListStart());
  }
  b += '>';

  // The character format in force: the last one a character took, none while the paragraph's own holds.
  const TKDXFontStyle* running = nullptr;
  int32_t lastLink = -1;
  size_t lastTagAt = std::string::npos, lastTagEnd = std::string::npos;
  auto formatTag = [&](auto&& values) {
    if (lastTagEnd == b.size() && lastTagAt != std::string::npos) b.resize(lastTagAt);
    lastTagAt = b.size();
    b += "<Y ";
    values();
    b += '>';
    lastTagEnd = b.size();
  };
  auto formatAt = p.Records().FormatReader();
  auto linkAt = p.Records().LinkReader();
  auto objectAt = p.Records().ObjectReader();
  const auto validFormat = [&](int32_t f) { return f >= 0 && f < static_cast<int32_t>(p.Formats().size()); };
  const auto validObject = [&](int32_t o) { return o >= 0 && o < static_cast<int32_t>(p.Objects().size()); };
  for (int32_t i = 0; i < end; ++i) {
    TKDXcharRec r;
    r.format = formatAt.At(i);
    r.link = linkAt.At(i);
    r.object = objectAt.At(i);
    if (i != start && !validFormat(r.format) && (r.link == lastLink || i < start) && !validObject(r.object)) {
      // Plain characters up to where a format, a link or an object may change: written (or passed over)
      // as one span, so a paragraph of millions of characters costs little more than copying them.
      const int32_t to = std::min({formatAt.RunEnd(), linkAt.RunEnd(), objectAt.RunEnd(), end,
                                   i < start ? start : end});
      if (i >= start) EscapeSpan(b, stream, lastTagAt, lastTagEnd, text.data() + i, static_cast<size_t>(to - i));
      i = to - 1;
      continue;
    }
    if (r.format >= 0 && r.format < static_cast<int32_t>(p.Formats().size())) {
      const TKDXFontStyle& cf = p.Formats()[static_cast<size_t>(r.format)];
      if (i >= start) formatTag([&] { FontValues(b, cf, false); });
      running = &cf;
    } else if (i > 0 && i == start && running) {
      // Text taken from inside a run names the run's own values, as the run's start would.
      formatTag([&] { FontValues(b, *running, false); });
    }
    if (r.link != lastLink && i >= start) {
      if (r.link == -1) b += "<%>";
      else b += "<$" + IntToHexDigits(static_cast<uint32_t>(r.link), 8) + ">";
      lastLink = r.link;
    }
    if (i < start) continue;
    if (r.object >= 0 && r.object < static_cast<int32_t>(p.Objects().size())) {
      const int32_t ref = p.Objects()[static_cast<size_t>(r.object)];
      b += "<$FF" + IntToHexDigits(static_cast<uint32_t>(ref) & 0xFFFFFF, 6) + ">";
      int32_t tableRef = -1;
      if (IsTableAt(p, i, objects, tableRef)) {
        if (mode == mmSave || (mode == mmDeleted && i >= cellFrom && i < cellTo)) {
          stream.WriteBytes(b);
          b.clear();
          lastTagEnd = lastTagAt = std::string::npos;
          // A table that holds itself is written once, without its cells inside itself.
          if (std::find(openTables.begin(), openTables.end(), ref) == openTables.end()) {
            openTables.push_back(ref);
            const int32_t cells = objects->TableCellCount(ref);
            for (int32_t c = 0; c < cells; ++c) {
              ParagraphBox* cellBox = nullptr;
              if (auto* paras = objects->TableCell(ref, c, cellBox)) {
                for (const auto& cp : *paras) WriteMarkup(*cp, stream, mmSave, 0, -1, openTables);
              }
              stream.WriteBytes("<T>");
            }
            openTables.pop_back();
          }
        } else if (mode == mmDeleted) {
          b += "<@>";
        }
      }
      continue;
    }
    Escape(b, text[static_cast<size_t>(i)]);
  }
  if (lastLink != -1) b += "<%>";
  stream.WriteBytes(b);
}
}  // namespace

void WriteParagraphMarkup(const TKDXparag& p, TStream& stream, int32_t mode, int32_t start, int32_t end) {
  std::vector<int32_t> open;
  WriteMarkup(p, stream, mode, start, end, open);
}

void WriteParagraph(const TKDXparag& p, TStream& stream, int32_t mode) { WriteParagraphMarkup(p, stream, mode, 0, -1); }

void WriteMarkupStream(const std::vector<std::unique_ptr<TKDXparag>>& paragraphs, TStream& stream, int32_t mode) {
  for (const auto& p : paragraphs) WriteParagraph(*p, stream, mode);
  stream.WriteU8(0);
}

// ---------------------------------------------------------------------------------------------- entities

namespace {
// Paragraph styles are objects of kind 17; a style number is their index.
constexpr int32_t kStyleNumberBase = 0x11000000;
constexpr int32_t kMaxStyleIndex = 0xFFFFFF;

// Bytes of [0, n); anything at or beyond n reads as the closing 0 byte.
struct Bytes {
  const uint8_t* d;
  size_t n;
  uint8_t operator[](size_t i) const { return i < n ? d[i] : 0; }
};

// One character reference at t[pos] == '&', read by the HTML entity decoder. The text ends at its first
// 0 byte, and no reference is longer than the 16 bytes looked at.
unsigned char DecodeEntity(const Bytes& t, size_t& pos) {
  size_t end = pos;
  while (end < t.n && end - pos < 16 && t.d[end] != 0) ++end;
  size_t at = 0;
  const char c = DecodeHtmlEntity(std::string_view(reinterpret_cast<const char*>(t.d + pos), end - pos), at);
  pos += std::max<size_t>(at, 1);
  return static_cast<unsigned char>(c);
}
}  // namespace

// ---------------------------------------------------------------------------------------------- reader

namespace {
thread_local int gProvisionalSizes = 0;
thread_local std::string gMarkupSource;

class Reader {
 public:
  Reader(TKDXparag& p, TMemoryStream& s, int32_t mode, const MarkupRemap& remap, MarkupReadState& state)
      : p_(p), s_(s), t_{std::as_const(s).Memory(), static_cast<size_t>(s.Size())}, mode_(mode), remap_(remap), state_(state),
        pos_(static_cast<size_t>(std::clamp<int64_t>(s.Position(), 0, s.Size()))) {}

  bool Read();

 private:
  void Warn(bool error) {
    if (state_.warned) return;
    state_.warned = true;
    const std::string& where = CurrentMarkupSource();
    const std::string text = where.empty() ? std::string("Truncated line!") : "Truncated line! (" + where + ")";
    if (error) ShowError(text);
    else ShowInfo(text);
  }
  size_t Find(uint8_t c, size_t from) const {
    for (size_t k = from; k < t_.n; ++k) {
      if (t_.d[k] == c) return k;
      if (t_.d[k] == 0) return std::string::npos;
    }
    return std::string::npos;
  }
  // The text of a value at the current position, when its letter stands there: up to the blank that ends
  // it (within 12 characters). A text that ends first warns.
  bool ValueText(char letter, std::string& out) {
    if (t_[pos_] != static_cast<uint8_t>(letter)) return false;
    for (size_t k = pos_ + 1; k <= pos_ + 13; ++k) {
      if (t_[k] == ' ') {
        out.assign(reinterpret_cast<const char*>(t_.d + pos_ + 1), k - pos_ - 1);
        pos_ = k + 1;
        return true;
      }
      if (t_[k] == 0) {
        Warn(true);
        pos_ = std::min(k, t_.n);
        return false;
      }
    }
    // Longer than any written value: skipped as missing up to its blank or the tag's end.
    size_t k = pos_ + 1;
    while (t_[k] != 0 && t_[k] != ' ' && t_[k] != '>') ++k;
    pos_ = t_[k] == ' ' ? k + 1 : std::min(k, t_.n);
    return false;
  }
  bool Number(char letter, int32_t& v) {
    std::string s;
    if (!ValueText(letter, s) || s.empty()) return false;
    int32_t out = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    if (r.ec != std::errc() || r.ptr != e) return false;
    v = out;
    return true;
  }
  bool Colour(char letter, int32_t& v) {
    std::string s;
    if (!ValueText(letter, s) || s.empty()) return false;
    uint32_t rgb = 0;
    for (char c : s) rgb = (rgb << 4) | static_cast<uint32_t>(HexDigitValue(c));
    rgb &= 0xFFFFFF;
    v = static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
  }
  bool FontName(std::string& name, size_t cut) {
    if (t_[pos_] != 'F' || t_[pos_ + 1] != '"') return false;
    const size_t close = Find('"', pos_ + 2);
    if (close == std::string::npos) {
      Warn(false);
      pos_ = pos_ + 1;  // the letter is consumed; the rest is read as it comes
      return false;
    }
    name.assign(reinterpret_cast<const char*>(t_.d + pos_ + 2), close - pos_ - 2);
    if (name.size() > cut) name.resize(cut);
    pos_ = close + 1;
    if (t_[pos_] == ' ') ++pos_;
    return true;
  }
  void SkipBehind(uint8_t c) {
    const size_t k = Find(c, pos_);
    pos_ = k == std::string::npos ? EndPos() : k + 1;
  }
  size_t EndPos() const {
    for (size_t k = pos_; k < t_.n; ++k)
      if (t_.d[k] == 0) return k;
    return t_.n;
  }
  int32_t Remapped(const std::vector<int32_t>* from, const std::vector<int32_t>* to, int32_t v, bool& found) const {
    found = false;
    if (!from || !to) return v;
    for (size_t k = 0; k < from->size() && k < to->size(); ++k) {
      if ((*from)[k] == v) {
        found = true;
        return (*to)[k];
      }
    }
    return v;
  }
  void Measure() {
    prev_ = 0;
    metrics_ = TextMetrics{};
    if (TextMeasurer* m = Measurer()) metrics_ = RunningFontMetrics(*m, rf_->Font());
  }
  TextMeasurer* Measurer() const { return p_.Box() ? p_.Box()->measurer : nullptr; }
  void Take(unsigned char c) {
    if (c < 32) return;
    int32_t w = 0;
    if (TextMeasurer* m = Measurer()) w = m->CharWidth(prev_, c);
    prev_ = c;
    p_.AppendChar(c, w, metrics_.height, metrics_.ascent);
  }
  // Takes the plain bytes [from, to) (no tag, reference or 0 byte among them) as Take would one by one.
  void TakeRun(size_t from, size_t to) {
    constexpr size_t kChunk = 1024;
    char chars[kChunk];
    int32_t widths[kChunk];
    size_t k = 0;
    TextMeasurer* m = Measurer();
    for (size_t i = from; i < to; ++i) {
      const unsigned char c = t_.d[i];
      if (c < 32) continue;
      widths[k] = m ? m->CharWidth(prev_, c) : 0;
      prev_ = c;
      chars[k++] = static_cast<char>(c);
      if (k == kChunk) {
        p_.AppendChars(std::string_view(chars, k), widths, metrics_.height, metrics_.ascent);
        k = 0;
      }
    }
    if (k > 0) p_.AppendChars(std::string_view(chars, k), widths, metrics_.height, metrics_.ascent);
  }
  void Header();
  void LinkOrObject();
  void FormatTag();
  void ReadCells(int32_t ref);

  TKDXparag& p_;
  TMemoryStream& s_;
  Bytes t_;
  int32_t mode_;
  const MarkupRemap& remap_;
  MarkupReadState& state_;
  size_t pos_;
  std::unique_ptr<RunningFont> rf_;
  TextMetrics metrics_;
  unsigned char prev_ = 0;
};

void Reader::Header() {
  TKDXParaStyle& f = p_.Format();
  int32_t v = 0;
  std::string name;
  uint32_t named = 0;  // the values the header names, in letter order
  auto note = [&named](int bit, bool read) {
    if (read) named |= 1u << bit;
    return read;
  };
  if (note(0, Colour('c', v))) f.SetColor(v);
  if (note(1, FontName(name, 20))) f.SetFontName(name);
  if (note(2, Number('s', v))) f.SetSize(v);
  if (note(3, Number('y', v))) f.SetStyle(static_cast<uint8_t>((f.Style() & 0xF0) | (v & 0x0F)));
  if (note(4, Number('p', v))) f.SetPosition(static_cast<uint8_t>(v & 0x7F));
  if (note(5, Number('P', v))) f.SetReserved(static_cast<uint8_t>(v & 0x7F));
  if (note(6, Number('A', v))) f.SetAlignment(static_cast<uint8_t>(v & 0x7F));
  if (note(7, Number('N', v))) f.SetNumbering(static_cast<uint8_t>(v & 0x7F));
  if (note(8, Number('M', v))) f.SetUnit(static_cast<uint8_t>(v & 0x7F));
  if (note(9, Number('L', v))) f.SetLineHeight(v);
  if (note(10, Number('I', v))) f.SetFirstIndent(v);
  if (note(11, Number('l', v))) f.SetLeftMargin(v);
  if (note(12, Number('r', v))) f.SetRightMargin(v);
  if (note(13, Number('t', v))) f.SetSpaceAbove(v);
  if (note(14, Number('b', v))) f.SetSpaceBelow(v);
  if (note(15, Colour('C', v))) f.SetLinkColor(v);
  if (note(16, Number('S', v))) f.SetLinkSize(v);
  if (note(17, Number('Y', v))) f.SetLinkStyle(static_cast<uint8_t>((f.LinkStyle() & 0xF0) | (v & 0x0F)));
  if (Number('n', v)) f.SetListStart(v);  // markup without it counts on
  // The values the markup names are the paragraph's own, whatever its style says now.
  f.KeepOwn(named);
  SkipBehind('>');
}

void Reader::LinkOrObject() {
  size_t k = pos_ + 2;
  if (t_[k] == '$') ++k;
  uint32_t value = 0;
  int digits = 0;
  for (; digits < 8 && t_[k] != '>' && t_[k] != 0; ++digits, ++k)
    value = (value << 4) | static_cast<uint32_t>(HexDigitValue(static_cast<char>(t_[k])));
  for (; digits < 8; ++digits) value <<= 4;
  pos_ = k;
  SkipBehind('>');
  const uint32_t top = value >> 24;
  if (top == 0xFF) {
    int32_t ref = (value & 0xFFFFFF) == 0xFFFFFF ? -1 : static_cast<int32_t>(value & 0xFFFFFF);
    bool found = false;
    ref = Remapped(remap_.oldObjects, remap_.newObjects, ref, found);
    if (!found && remap_.onlyListedObjects) ref = -1;
    p_.Records().SetLink(p_.CurrentIndex(), rf_->Link());
    MarkupObjects* objects = p_.Box() ? p_.Box()->objects : nullptr;
    int32_t kind = -1;
    if (objects && objects->FindInline(ref, kind)) {
      if (kind == kTableObjectKind && mode_ == mmSave) {
        if (t_[pos_] == '<' && t_[pos_ + 1] == '@' && t_[pos_ + 2] == '>') pos_ += 3;
        else ReadCells(ref);
      }
      ++gProvisionalSizes;
      const InlineSize size = objects->InlineObjectSize(ref, p_.FirstLineWidth());
      --gProvisionalSizes;
      p_.AppendInline(ref, size);
    } else {
      p_.AppendChar(' ', 0, 0, 0);
    }
    prev_ = 0;
    return;
  }
  if (top == 0x6F || top < 4) {
    int32_t id = static_cast<int32_t>(value);
    if (top == 0x6F && remap_.oldNumbers && remap_.newNumbers) {
      bool found = false;
      id = Remapped(remap_.oldNumbers, remap_.newNumbers, id, found);
      if (!found) id = -1;
    }
    if (id == -1) rf_->EndLink();
    else rf_->StartLink(id);
    Measure();
  }
  p_.Records().SetLink(p_.CurrentIndex(), rf_->Link());
}

void Reader::ReadCells(int32_t ref) {
  MarkupObjects* objects = p_.Box()->objects;
  // A table met again inside its own cells is not read a second time.
  if (std::find(state_.openTables.begin(), state_.openTables.end(), ref) != state_.openTables.end()) return;
  // Tables inside tables are read to a fixed depth, so no stream can exhaust the stack.
  if (state_.openTables.size() >= kMaxTableNesting) return;
  state_.openTables.push_back(ref);
  const int32_t cells = objects->TableCellCount(ref);
  s_.SetPosition(static_cast<int64_t>(pos_));
  for (int32_t c = 0; c < cells; ++c) {
    ParagraphBox* box = nullptr;
    auto* paras = objects->TableCell(ref, c, box);
    if (!paras) continue;
    *paras = ReadMarkupStream(box, s_, mmSave, remap_, &state_);
    if (s_.Position() >= s_.Size()) break;
  }
  state_.openTables.pop_back();
  pos_ = static_cast<size_t>(s_.Position());
}

void Reader::FormatTag() {
  pos_ += 2;
  if (t_[pos_] == ' ') ++pos_;
  // A join's second half: its whole format, then the values that are its own.
  const bool whole = mode_ == mmJoin && t_[pos_] == 'J' && t_[pos_ + 1] == ' ';
  if (whole) pos_ += 2;
  int32_t color = 0, size = 0, italic = 0, bold = 0, style = 0, position = 0;
  std::string name;
  const bool hc = Colour('c', color);
  const bool hf = FontName(name, std::string::npos);
  const bool hs = Number('s', size);
  const bool hi = Number('i', italic);
  const bool hg = Number('g', bold);
  const bool hy = Number('y', style);
  const bool hp = Number('p', position);
  uint32_t own = (hc ? 1u : 0u) | (hf ? 2u : 0u) | (hs ? 4u : 0u) | (hy || hi || hg ? 8u : 0u) | (hp ? 16u : 0u);
  if (whole) {
    // The own values repeat what the whole format holds: only which of them are named counts.
    int32_t n = 0;
    std::string ignored;
    own = (Colour('c', n) ? 1u : 0u) | (FontName(ignored, std::string::npos) ? 2u : 0u) | (Number('s', n) ? 4u : 0u) |
          (Number('y', n) ? 8u : 0u) | (Number('p', n) ? 16u : 0u);
  }
  SkipBehind('>');

  const int32_t current = p_.Records().Format(p_.CurrentIndex());
  const bool updating = current >= 0 && current < static_cast<int32_t>(p_.Formats().size());
  // Missing values: those of the format being updated, else the paragraph's.
  TMyFont base = updating ? p_.Formats()[static_cast<size_t>(current)].AsMyFont() : p_.Format().AsMyFont();
  TMyFont r = base;
  if (hc) r.Color = color;
  if (hf) r.Name = name;
  if (hs) r.Size = size;
  if (hy) {
    r.Style = static_cast<uint8_t>((base.Style & 0xF0) | (style & 0x0F));
  } else if (hi || hg) {
    r.Style = updating ? base.Style : rf_->CharFormat().Style;
    if (hi) r.Style = static_cast<uint8_t>(italic == 1 ? (r.Style | fsItalic) : (r.Style & ~fsItalic));
    if (hg) r.Style = static_cast<uint8_t>(bold == 1 ? (r.Style | fsBold) : (r.Style & ~fsBold));
  }
  if (hp) r.Position = static_cast<uint8_t>(position & 0x7F);

  TKDXFontStyle fs;
  fs.SetBaseStyle(p_.Format().Base());
  fs.Assign(r);
  // The values the markup names are the text's own, whatever its style says now; a format updated by a
  // second tag at the same character keeps the values the first one named.
  if (updating) own |= p_.Formats()[static_cast<size_t>(current)].OwnMask();
  fs.KeepOwn(own);
  if (updating) {
    p_.Formats()[static_cast<size_t>(current)] = fs;
  } else {
    p_.Records().SetFormat(p_.CurrentIndex(), p_.AddFormat(fs));
  }
  rf_->SetFormat(fs.AsMyFont());
  Measure();
}

bool Reader::Read() {
  p_.Clear();
  const size_t lt = Find('<', pos_);
  if (lt == std::string::npos) {
    s_.SetPosition(static_cast<int64_t>(EndPos()));
    return false;
  }
  const size_t header = lt;
  pos_ = lt + 3;
  int32_t style = -1;
  if (!Number('S', style) || style < 0) {
    pos_ = header + 1;
    SkipBehind('>');
    s_.SetPosition(static_cast<int64_t>(pos_ > header + 1 && t_[pos_ - 1] == '>' ? pos_ - 1 : pos_));
    return false;
  }
  // A style is object index n of kind 17: only 0..0xFFFFFF can be one, and only those are looked up as
  // the number 0x11000000 + n (a larger n would not fit the number). Any other n names no style.
  if (style <= kMaxStyleIndex) {
    bool found = false;
    const int32_t mapped = Remapped(remap_.oldNumbers, remap_.newNumbers, kStyleNumberBase + style, found);
    if (found) style = mapped & kMaxStyleIndex;
  }
  const StyleSource* styles = p_.Box() ? p_.Box()->styles : nullptr;
  if (!styles || !styles->StyleRecordBytes(style)) style = 0;
  p_.Format().ClearOverrides();
  p_.Format().SetBaseStyle(BaseStyle{styles, style});
  Header();

  p_.Format().CharFormat().Assign(p_.Format());
  rf_ = std::make_unique<RunningFont>(p_.Format());
  Measure();
  p_.SetTextHeight(metrics_.height);
  // A long paragraph is given room for its characters at once: no bytes beyond the next paragraph,
  // cell end or the text's end can be one, and growing by doubling would hold two copies at its peak.
  // A text too short to hold a long paragraph is not looked through for it.
  if (t_.n - std::min(pos_, t_.n) >= TKDXparag::kLongText) {
    size_t end = pos_;
    while (end < t_.n && t_.d[end] != 0 &&
           !(t_.d[end] == '<' && end + 1 < t_.n && (t_.d[end + 1] == 'Z' || t_.d[end + 1] == 'T')))
      ++end;
    p_.ReserveChars(end - pos_);
  }

  bool ended = false, cellEnd = false;
  while (true) {
    const uint8_t c = t_[pos_];
    if (c == 0) {
      ended = true;
      break;
    }
    if (c == '<') {
      const uint8_t n1 = t_[pos_ + 1];
      if (n1 == '$') {
        LinkOrObject();
      } else if (n1 == '%' && t_[pos_ + 2] == '>') {
        pos_ += 3;
        rf_->EndLink();
        p_.Records().SetLink(p_.CurrentIndex(), -1);
        Measure();
      } else if (n1 == 'Y') {
        FormatTag();
      } else if (n1 == 'D' || n1 == 'F' || n1 == 'R') {
        const uint8_t close[3] = {'<', static_cast<uint8_t>(n1 + 32), '>'};
        SkipBehind('>');
        size_t k = pos_;
        while (k < t_.n && t_[k] != 0 && !(t_[k] == close[0] && t_[k + 1] == close[1] && t_[k + 2] == close[2])) ++k;
        pos_ = t_[k] == 0 ? std::min(k, t_.n) : k + 3;
      } else if (n1 == 'T' && t_[pos_ + 2] == '>') {
        pos_ += 3;
        cellEnd = true;
        break;
      } else if (n1 == 'Z') {
        break;
      } else {
        ++pos_;
        SkipBehind('>');
      }
    } else if (c == '&') {
      Take(DecodeEntity(t_, pos_));
    } else {
      size_t end = pos_ + 1;
      while (end < t_.n && t_.d[end] != 0 && t_.d[end] != '<' && t_.d[end] != '&') ++end;
      TakeRun(pos_, end);
      pos_ = end;
    }
  }
  p_.InitLines();
  p_.FitChars();
  s_.SetPosition(static_cast<int64_t>(std::min(pos_, t_.n)));
  return ended || cellEnd;
}
}  // namespace

bool ReadParagraphMarkup(TKDXparag& paragraph, TMemoryStream& stream, int32_t mode, const MarkupRemap& remap,
                         MarkupReadState* state) {
  MarkupReadState local;
  Reader r(paragraph, stream, mode, remap, state ? *state : local);
  return r.Read();
}

bool MarkupAsksProvisionalSize() { return gProvisionalSizes > 0; }

MarkupSourceName::MarkupSourceName(std::string name) : previous_(std::move(gMarkupSource)) {
  gMarkupSource = std::move(name);
}
MarkupSourceName::~MarkupSourceName() { gMarkupSource = std::move(previous_); }
const std::string& CurrentMarkupSource() { return gMarkupSource; }

bool TKDXparag::LoadFromStream(TMemoryStream& stream, int32_t mode) { return ReadParagraphMarkup(*this, stream, mode); }

std::vector<std::unique_ptr<TKDXparag>> ReadMarkupStream(ParagraphBox* box, TMemoryStream& stream, int32_t mode,
                                                         const MarkupRemap& remap, MarkupReadState* state) {
  MarkupReadState local;
  MarkupReadState& st = state ? *state : local;
  std::vector<std::unique_ptr<TKDXparag>> out;
  while (stream.Position() < stream.Size()) {
    const int64_t before = stream.Position();
    auto p = std::make_unique<TKDXparag>(box);
    const bool last = ReadParagraphMarkup(*p, stream, mode, remap, &st);
    const bool read = !p->Lines().empty();
    if (read) out.push_back(std::move(p));
    if (last || stream.Position() <= before) break;
  }
  return out;
}

}  // namespace vellum
