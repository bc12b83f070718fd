// The HTML formatting state, its stack and the FONT tag helpers.
#include "convert/html/THt2State.h"

#include "common/HexText.h"
#include "platform/Win1252.h"
#include "text/StyleRecord.h"

namespace vellum {
namespace {

// Keeps the formatting in force while HTML elements open and close, and turns fonts into tags and
// back. Opening an element saves a copy of the current state; closing it brings back all of that
// copy or just the part the element governs. In tag mode the saved states and the element kinds
// are parallel lists sharing one index, so both must grow and shrink together. The size helpers
// share this table of point sizes for HTML sizes 1 to 7 and rely on its ascending order.
constexpr int32_t kSizes[7] = {8, 10, 12, 14, 19, 27, 34};

// Paragraph values such as margins and alignment stay as they are in the target.
void TakeCharValues(THt2State& to, const THt2State& from, bool position) {
  to.Color = from.Color;
  to.FontName = from.FontName;
  to.Size = from.Size;
  to.Style = from.Style;
  if (position) to.Position = from.Position;
  to.LinkSize = from.LinkSize;
  to.LinkColor = from.LinkColor;
  to.LinkStyle = from.LinkStyle;
}

}  // namespace

void THt2State::Reset() {
  *this = THt2State{};
}

void THt2State::TakeStyleRecord(const uint8_t* r) {
  FontName = stylerec::FontName(r);
  Size = stylerec::FontSize(r);
  Color = stylerec::Color(r);
  Style = stylerec::FontStyle(r);
  LinkSize = stylerec::LinkSize(r);
  LinkColor = stylerec::LinkColor(r);
  LinkStyle = stylerec::LinkStyle(r);
  LeftMargin = stylerec::LeftMargin(r);
  RightMargin = stylerec::RightMargin(r);
  TopMargin = stylerec::SpaceAbove(r);
  BottomMargin = stylerec::SpaceBelow(r);
  LineHeight = stylerec::LineHeight(r);
  FirstIndent = stylerec::FirstIndent(r);
  Unit = stylerec::Unit(r);
  Alignment = stylerec::Alignment(r);
  Numbering = stylerec::Numbering(r);
  Code = stylerec::Reserved(r);
  Position = stylerec::Position(r);
}

void THt2State::TakeFont(const TMyFont& f) {
  // Names are cut to 32 characters; link and paragraph values are left alone.
  FontName = f.Name.substr(0, 32);
  Size = f.Size;
  Color = f.Color;
  Style = f.Style;
  Position = f.Position;
}

THt2StateList::THt2StateList() : current_(std::make_unique<THt2State>()) {}

void THt2StateList::Push() { saved_.push_back(std::make_unique<THt2State>(*current_)); }

// Style and Position survive the pop: they are carried from the closing state into the restored
// one. With nothing saved, the other values fall back to defaults and the result is false.
bool THt2StateList::Pop() {
  const uint8_t style = current_->Style, position = current_->Position;
  const bool had = !saved_.empty();
  if (had) {
    current_ = std::move(saved_.back());
    saved_.pop_back();
    // A plain Push adds no kind, so this list can be empty while states are saved.
    if (!kinds_.empty()) kinds_.pop_back();
  } else {
    current_ = std::make_unique<THt2State>();
  }
  current_->Style = style;
  current_->Position = position;
  return had;
}

void THt2StateList::PushTag(int kind) {
  tagMode_ = true;
  Push();
  kinds_.push_back(kind);
}

// Searches from the top down and tests the wanted kinds first, so a kind in both lists is found
// rather than stopping the search. The result is an index into both lists, or -1.
int THt2StateList::Innermost(std::initializer_list<int> wanted, std::initializer_list<int> stoppers) const {
  for (int i = static_cast<int>(kinds_.size()) - 1; i >= 0; --i) {
    for (int w : wanted)
      if (kinds_[static_cast<size_t>(i)] == w) return i;
    for (int s : stoppers)
      if (kinds_[static_cast<size_t>(i)] == s) return -1;
  }
  return -1;
}

// Drops the entry and everything above it, which also ends inner elements that were never closed.
// A state still needed must be moved out before.
void THt2StateList::DropFrom(size_t index) {
  saved_.resize(index);
  kinds_.resize(index);
}

// For a table or cell the result tells whether it was closed. For the other kinds it tells whether
// any element was open on entry, even if none matched.
bool THt2StateList::PopTag(int kind) {
  const bool anyOpen = !kinds_.empty();
  switch (kind) {
    case ekTable:
    case ekCell: {
      // A cell end does not reach through a table: with table, cell, table open, the innermost
      // match is the table and the cell end is refused. A table end takes its open cell along.
      const int i = kind == ekTable ? Innermost({ekTable}, {}) : Innermost({ekTable, ekCell}, {});
      if (i < 0 || kinds_[static_cast<size_t>(i)] != kind) return false;
      current_ = std::move(saved_[static_cast<size_t>(i)]);
      DropFrom(static_cast<size_t>(i));
      return true;
    }
    case ekBlock: {
      const int i = Innermost({ekTable, ekCell, ekBlock}, {});
      if (i >= 0 && kinds_[static_cast<size_t>(i)] == ekBlock) {
        auto restored = std::move(saved_[static_cast<size_t>(i)]);
        // Character values flow out of a block and the paragraph values go back. The saved copy
        // may hold the format of a character element closed inside the block, which would
        // otherwise return here.
        TakeCharValues(*restored, *current_, true);
        current_ = std::move(restored);
        DropFrom(static_cast<size_t>(i));
      }
      return anyOpen;
    }
    case ekChar: {
      const int i = Innermost({ekChar}, {ekTable, ekCell});
      if (i >= 0) {
        const uint8_t position = current_->Position;
        // Removes just this entry, so a block opened after the character element stays open with
        // its margins and alignment.
        TakeCharValues(*current_, *saved_[static_cast<size_t>(i)], false);
        current_->Position = position;
        saved_.erase(saved_.begin() + i);
        kinds_.erase(kinds_.begin() + i);
      }
      return anyOpen;
    }
    case ekSubSup: {
      const int i = Innermost({ekSubSup}, {ekTable, ekCell});
      if (i >= 0) {
        const size_t at = static_cast<size_t>(i);
        current_->Size = saved_[at]->Size;
        current_->Position = saved_[at]->Position;
        // The smaller-size character element opened with it goes too.
        const size_t count = at + 1 < kinds_.size() && kinds_[at + 1] == ekChar ? 2 : 1;
        saved_.erase(saved_.begin() + i, saved_.begin() + i + static_cast<long>(count));
        kinds_.erase(kinds_.begin() + i, kinds_.begin() + i + static_cast<long>(count));
      }
      return anyOpen;
    }
    default: return anyOpen;
  }
}

void THt2StateList::Clear() {
  saved_.clear();
  kinds_.clear();
  current_ = std::make_unique<THt2State>();
  tagMode_ = false;
}

// Takes the first table size not below the given one, relative to size 3: 13 pt finds 14, which is
// size 4, so "+1". Above 34 pt the result is "+4".
std::string HtmlFontSize(int32_t p) {
  int i = 7;
  for (int k = 0; k < 7; ++k)
    if (kSizes[k] >= p) {
      i = k + 1;
      break;
    }
  const int v = i - 3;
  return v < 0 ? std::to_string(v) : "+" + std::to_string(v);
}

int32_t HtmlSizeToPt(const std::string& t) {
  if (t.empty()) return 12;
  int v = 3;
  auto number = [](const std::string& s, int& out) {
    // At most nine digits, so that stoi cannot overflow.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    out = std::stoi(s);
    return true;
  };
  if (t[0] == '+' || t[0] == '-') {
    int n = 0;
    if (!number(t.substr(1), n)) return 12;
    v = t[0] == '+' ? 3 + n : 3 - n;
  } else if (!number(t, v)) {
    v = 3;
  }
  // "+2" is size 5, so 19 pt; "-3" is size 0, out of range, so 12 pt.
  return v >= 1 && v <= 7 ? kSizes[v - 1] : 12;
}

int32_t HeadingSize(char level) {
  static constexpr int32_t kHeadings[6] = {27, 19, 14, 12, 10, 8};
  return level >= '1' && level <= '6' ? kHeadings[level - '1'] : 12;
}

// 12 gives 10 and 13 gives 12; 8 stays 8 because the table has nothing smaller.
int32_t SmallerSize(int32_t p) {
  int32_t best = p;
  for (int32_t s : kSizes)
    if (s < p) best = s;
  return best;
}

// Style and Position play no part in this test.
bool IsNonDefaultFont(const TMyFont& f) {
  return !(f.Size == 12 && f.Color == 0 && UpperCase1252(f.Name) == "TIMES NEW ROMAN");
}

// The name is written between quotes inside a tag, so characters that could end the value or the
// tag are dropped. Bytes from 128 up stay.
std::string SafeFontName(const std::string& name) {
  std::string out;
  for (unsigned char c : name)
    if (c >= 32 && c != 127 && std::string_view("\"'\\<>;{}&").find(static_cast<char>(c)) == std::string_view::npos)
      out += static_cast<char>(c);
  return out;
}

// The older attributes are measured against 12 pt black Times New Roman, the style text against
// the base font. From a 12 pt base to 14 pt in compatible mode, the other values being default,
// gives font-size:14pt and SIZE=+1. No difference in either gives an empty string.
std::string MakeFontTag(const TMyFont& base, const TMyFont& f, bool force, bool compatible) {
  const std::string face = SafeFontName(f.Name);
  std::string old;
  if (compatible && (force || IsNonDefaultFont(f))) {
    if (f.Size != 12) old += " SIZE=" + HtmlFontSize(f.Size);
    if (f.Color != 0) old += " COLOR=#" + ColorToHtml(static_cast<uint32_t>(f.Color));
    if (UpperCase1252(f.Name) != "TIMES NEW ROMAN") old += " FACE=\"" + face + "\"";
  }
  std::string css;
  if (f.Color != base.Color) css += "color:#" + ColorToHtml(static_cast<uint32_t>(f.Color)) + ";";
  if (f.Name != base.Name) css += "font-family:\"" + face + "\";";
  if (f.Size != base.Size) css += "font-size:" + std::to_string(f.Size) + "pt;";
  if ((f.Style & 0x0F) != (base.Style & 0x0F)) {
    // Bold and italic are written here just when they must be switched off against the base.
    if ((base.Style & fsBold) && !(f.Style & fsBold)) css += "font-weight:normal;";
    if ((base.Style & fsItalic) && !(f.Style & fsItalic)) css += "font-style:normal;";
    if ((f.Style & (fsUnderline | fsStrikeOut)) != (base.Style & (fsUnderline | fsStrikeOut)))
      css += "text-decoration:" + TextDecoration(f.Style) + ";";
  }
  if (css.empty() && old.empty()) return std::string();
  return "<FONT" + (css.empty() ? std::string() : " style='" + css + "'") + old + ">";
}

std::string TextDecoration(uint8_t style) {
  if ((style & fsUnderline) && (style & fsStrikeOut)) return "underline line-through";
  if (style & fsUnderline) return "underline";
  if (style & fsStrikeOut) return "line-through";
  return "none";
}

void InlineTags::Change(const std::vector<Tag>& wanted, std::string& out) {
  auto isWanted = [&](const Tag& t) {
    for (const Tag& w : wanted)
      if (w.name == t.name && w.start == t.start) return true;
    return false;
  };
  size_t keep = 0;
  while (keep < open_.size() && isWanted(open_[keep].tag)) ++keep;
  while (open_.size() > keep) {
    const Open& o = open_.back();
    const std::string& start = o.tag.start;
    // Nothing was written since this tag opened, so its start is taken back instead of closed.
    // That can bring the output back to the end of the tag around it, which then vanishes the same
    // way.
    if (out.size() == o.end && o.end >= start.size() && out.compare(o.end - start.size(), start.size(), start) == 0)
      out.resize(o.end - start.size());
    else
      out += "</" + o.tag.name + ">";
    open_.pop_back();
  }
  for (const Tag& w : wanted) {
    bool isOpen = false;
    for (const Open& o : open_)
      if (o.tag.name == w.name && o.tag.start == w.start) isOpen = true;
    if (isOpen) continue;
    out += w.start;
    open_.push_back({w, out.size()});
  }
}

// Only a bulleted paragraph opened an LI; a numbered one writes its number as text.
std::string CloseParagraph(const THt2State& s) { return std::string(s.Numbering == 10 ? "</LI>" : "") + "</DIV>\r\n"; }

}  // namespace vellum
