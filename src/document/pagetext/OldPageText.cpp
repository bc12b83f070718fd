// Reading page texts of text version 1 into paragraph markup.
#include "document/pagetext/OldPageText.h"

#include <cctype>
#include <vector>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "document/ObjectKinds.h"

namespace vellum {
namespace {

// Rewrites a version 1 text in one pass from left to right. Run copies the characters and hands
// each complete tag to Tag, which updates the font, alignment and indent and either starts a
// paragraph through Header or only notes that the font changed. That change is written by
// FlushFont just before the next visible content, so neighbouring font tags collapse into one.
// Object markers go through the caller's handler; a table marker adds its cells to depth_, CellEnd
// counts them down, and Header chooses style S1 or S0 from what is left.
struct Font {
  uint32_t colour = 0;
  int size = 12;
  std::string name = "Times New Roman";
  uint8_t bits = 0;
  int position = 0;
};

class Converter {
 public:
  Converter(std::string_view old, uint32_t textColour, uint32_t linkColour, const OldMarkerHandler& handler)
      : in_(old), link_(ColorToHtml(linkColour)), handler_(handler) {
    initial_.colour = textColour;
    font_ = initial_;
  }

  std::string Run() {
    out_ = "<Z S0 C" + link_ + " >";
    size_t i = 0;
    bool closed = false;
    while (i < in_.size() && !(closed = in_[i] == '\0')) {
      const unsigned char c = static_cast<unsigned char>(in_[i]);
      // Control characters such as line breaks neither flush the font nor set seen_, so blank
      // lines between tags do not count as paragraph content.
      if (c < 32) {
        out_ += static_cast<char>(c);
        ++i;
      } else if (c == '<') {
        const size_t close = in_.find('>', i);
        if (close == std::string_view::npos) {  // an unclosed tag is kept as it stands
          out_.append(in_.substr(i));
          break;
        }
        Tag(in_.substr(i, close - i + 1));
        i = close + 1;
      } else if (c == '&') {
        FlushFont();
        size_t end = i;
        // The reference is copied undecoded; the decoder only supplies its end. If it does not
        // advance, the "&" alone is copied, so the loop always moves on.
        DecodeHtmlEntity(in_, end);
        if (end <= i) end = i + 1;
        out_.append(in_.substr(i, end - i));
        seen_ = true;
        i = end;
      } else {
        FlushFont();
        out_ += static_cast<char>(c);
        seen_ = true;
        ++i;
      }
    }
    if (closed) out_ += '\0';  // the text kept its closing 0 byte
    return std::move(out_);
  }

 private:
  // Letters of tags are compared without regard to case, as HTML reads them.
  static char At(std::string_view t, size_t p) {
    // Positions past the end read as 0, so Tag can probe fixed offsets in short tags.
    return p < t.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[p]))) : '\0';
  }

  void Tag(std::string_view t) {
    if (t.size() == 11 && t[1] == '$' && IsHex8(t.substr(2, 8))) return Marker(t);
    if (t == "<%>") { out_.append(t); return; }
    const char a = At(t, 1), b = At(t, 2);
    if (a == 'B') {
      if (b == '>') return FontChange([&] { font_.bits |= 1; });
      return Header();
    }
    if (a == 'I') return FontChange([&] { font_.bits |= 2; });
    if (a == '/' && b == 'B') return FontChange([&] { font_.bits &= static_cast<uint8_t>(~1u); });
    if (a == '/' && b == 'I') return FontChange([&] { font_.bits &= static_cast<uint8_t>(~2u); });
    if (a == 'F' && At(t, 6) == 'C') {
      // In <FONT COLOR=#FF0000> the six digits start at offset 13, so the tag needs at least 19
      // characters.
      const std::string_view digits = t.size() >= 19 ? t.substr(13, 6) : std::string_view();
      return FontChange([&] { font_.colour = HexColorToColor(digits); });
    }
    if (a == 'F' && At(t, 6) == 'S') {
      static const int kSizes[7] = {8, 10, 12, 14, 19, 27, 34};
      // In <FONT SIZE=4> the digit is at offset 11 and selects kSizes[3], which is 14. Any other
      // character there leaves the size alone.
      const char d = At(t, 11);
      return FontChange([&] { if (d >= '1' && d <= '7') font_.size = kSizes[d - '1']; });
    }
    if (a == 'C') { align_ = 2; return Header(); }
    if (a == 'D' && b == 'I') { align_ = At(t, 11) == 'R' ? 1 : 0; return Header(); }
    if (a == 'L') return Header();
    if (a == 'U') { indent_ += 40; return Header(); }
    if (a == '/' && b == 'U') { indent_ = indent_ > 40 ? indent_ - 40 : 0; return Header(); }
    if (a == 'P') return FontChange([&] { font_.name = "Courier New"; });
    if (a == '/' && b == 'P') return FontChange([&] { font_.name = "Times New Roman"; });
    if (a == 'T' && b == 'T') return FontChange([&] { font_.name = "Courier New"; });
    if (a == '/' && b == 'T' && At(t, 3) == 'T') return FontChange([&] { font_.name = "Times New Roman"; });
    if (a == 'T' && (b == 'E' || b == 'F')) return CellEnd(b == 'E');
    out_.append(t);
  }

  static bool IsHex8(std::string_view d) {
    for (char c : d)
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
  }

  void Marker(std::string_view t) {
    const OldTextMarker m = handler_ ? handler_(ParseHex8(t.substr(1))) : OldTextMarker{ParseHex8(t.substr(1)), -1};
    const int k = m.kind;
    // Links and markers that name no object only get their new number; font and paragraph state
    // stay untouched.
    const bool plain = k < 0 || k == internetLink || k == zipLink || k == genLink || k == programma || k == speclink;
    if (!plain) FlushFont();
    if (!plain && k == tabellaHtml) {
      // Must run before align_ and depth_ change: this header still belongs to the surroundings of
      // the table.
      if (seen_) Header();
      alignStack_.push_back(align_);
      align_ = m.tableAlign;
      tableAlign_ = m.tableAlign;
      // A table of 2 by 3 cells adds 6, so the header after its sixth cell end is back at the
      // outer level. Nested tables simply add theirs.
      depth_ += m.cells > 0 ? m.cells : 0;
    }
    out_ += "<$" + IntToHexDigits(m.number, 8) + ">";
    if (plain) return;
    if (k == tabellaHtml) {
      font_ = initial_;
      Header();
    } else if (k == shortObj || k == immagineNew || (k >= inputStat && k <= multiMedia)) {
      seen_ = true;
    }
  }

  // With restore, the alignment saved at the table's marker returns; otherwise the next cell
  // starts with the table's alignment. The count drops first because Header reads it.
  void CellEnd(bool restore) {
    if (depth_ > 0) --depth_;
    if (restore) {
      if (!alignStack_.empty()) {
        align_ = alignStack_.back();
        alignStack_.pop_back();
      }
    } else {
      align_ = tableAlign_;
    }
    font_ = initial_;
    indent_ = 0;
    out_ += "<T>";
    Header();
  }

  template <class F>
  void FontChange(F change) {
    change();
    pending_ = true;
  }

  void FlushFont() {
    if (pending_) FormatTag();
  }

  void FormatTag() {
    out_ += "<Y c" + ColorToHtml(font_.colour) + " F\"" + font_.name + "\" s" + std::to_string(font_.size) + " y" +
            std::to_string(font_.bits) + " p" + std::to_string(font_.position) + " >";
    pending_ = false;
  }

  void Header() {
    out_ += depth_ > 0 ? "<Z S1 " : "<Z S0 ";
    out_ += "A" + std::to_string(align_) + " ";
    if (indent_ > 0) out_ += "l" + std::to_string(indent_) + " ";
    out_ += "C" + link_ + " >";
    // Each header restates the whole font, which also settles a pending change.
    FormatTag();
    seen_ = false;
  }

  std::string_view in_;
  std::string link_;
  // Held by reference, so the handler must outlive the converter.
  const OldMarkerHandler& handler_;
  std::string out_;
  Font initial_, font_;
  int indent_ = 0;
  int align_ = 0;
  uint8_t tableAlign_ = 2;
  std::vector<int> alignStack_;
  int64_t depth_ = 0;
  bool pending_ = false;
  bool seen_ = false;
};

}  // namespace

std::string ConvertOldPageText(std::string_view old, uint32_t textColour, uint32_t linkColour,
                               const OldMarkerHandler& handler) {
  return Converter(old, textColour, linkColour, handler).Run();
}

}  // namespace vellum
