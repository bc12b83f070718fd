// The last check of an imported page's markup: every table reference is followed by exactly its cells.
#include "convert/html/HtmlTableRepair.h"

#include <algorithm>
#include <vector>

#include "common/ByteFields.h"
#include "common/HexText.h"
#include "document/ObjectKinds.h"
#include "document/TKDXset.h"

namespace vellum {
namespace {

// Copies the markup in one forward pass while a stack holds each open table with the cells it
// still expects. A table reference pushes an entry, a T tag counts down the innermost one, and
// zero pops it, so a table inside a cell ends before the outer count goes on. Tables still open at
// the end are filled up. The pass also writes to the document: the tables' records and cell blocks
// are adjusted on the way.
constexpr const char* kCellStart = "<Z S1 >";

struct OpenTable {
  TKDXoggetto* table;
  int32_t expected;  // cells still to come
};

// The position may equal the length, which gives false, but must not exceed it: compare throws
// there.
bool StartsWith(const std::string& s, size_t at, const char* what) {
  return s.compare(at, std::char_traits<char>::length(what), what) == 0;
}

// A cell's paragraph tag, unless the output already ends with one (no empty paragraph is added).
void AddCellStart(std::string& out) {
  const size_t n = std::char_traits<char>::length(kCellStart);
  if (out.size() < n || out.compare(out.size() - n, n, kCellStart) != 0) out += kCellStart;
}

// The output ends with a paragraph tag, character-format tags after it passed over.
bool AtParagraphStart(const std::string& out) {
  // Walks backwards tag by tag: a Z tag followed by two Y tags still counts as a start, while
  // empty output or trailing text does not.
  size_t p = out.size();
  while (p > 0 && out[p - 1] == '>') {
    const size_t lt = out.rfind('<', p - 1);
    if (lt == std::string::npos) return false;
    if (StartsWith(out, lt, "<Z")) return true;
    if (!StartsWith(out, lt, "<Y")) return false;
    p = lt;
  }
  return false;
}

// The cell-background block holds exactly one int32 per cell (for no more cells than a record holds);
// entries that were never read are -1.
void FitCellBlock(TKDXoggetto& t, size_t cells) {
  cells = std::min<size_t>(cells, kMaxTableCells);
  std::vector<uint8_t> bytes;
  if (const TMemoryStream* s = t.FirstMemoryStream()) bytes = s->Bytes();
  // Cuts to whole entries first: 10 bytes for 3 cells become 8, and the loop below adds one -1 to
  // reach 12.
  bytes.resize(std::min(bytes.size() / 4, cells) * 4);
  bool any = false;
  for (size_t k = 0; k < bytes.size() / 4; ++k) any = any || bytefield::GetI32(bytes.data() + k * 4) != -1;
  while (bytes.size() < cells * 4) {
    uint8_t v[4];
    bytefield::SetI32(v, -1);
    bytes.insert(bytes.end(), v, v + 4);
  }
  TKDXrecord& r = t.Record();
  r.SetI32(81, any ? 1 : 0);
  r.SetI16(85, static_cast<int16_t>(bytes.size()));
  t.SetFirstStream(std::make_unique<TMemoryStream>(std::move(bytes)));
}

TKDXoggetto* TableOfReference(TKDXset* doc, const std::string& m, size_t at, size_t close) {
  // "<$08" + 6 hexadecimal digits + ">"
  if (!doc || close != at + 10 || !StartsWith(m, at, "<$08")) return nullptr;
  // HexDigitValue also gives 0 for a character that is no digit, so a real '0' has to be told
  // apart.
  for (size_t k = at + 2; k < close; ++k)
    if (HexDigitValue(m[k]) == 0 && m[k] != '0') return nullptr;
  TKDXoggetto* t = doc->ObjectByNumber(static_cast<ObjectNumber>(ParseHex8(std::string_view(m).substr(at + 2, 8))));
  return t && t->Kind() == tabellaHtml && !t->IsDeleted() ? t : nullptr;
}

}  // namespace

std::string RepairTableMarkup(const std::string& markup, TKDXset* doc) {
  const std::string& m = markup;
  // A NUL ends the markup; without one find gives npos and the full size counts.
  const size_t end = std::min(m.size(), m.find('\0'));
  std::string out;
  out.reserve(end + 64);
  if (m.find("<Z S") >= end) out += "<Z S0 >";
  std::vector<OpenTable> open;
  size_t i = 0;
  while (i < end) {
    const size_t lt = m.find('<', i);
    if (lt >= end) {
      out.append(m, i, end - i);
      break;
    }
    out.append(m, i, lt - i);
    i = lt;
    const char tag = i + 1 < end ? m[i + 1] : '\0';
    // A T tag or table reference inside such a block must not count as a cell or table. The
    // closing tag is the same letter in lower case; without it the rest is copied unchanged.
    if (tag == 'D' || tag == 'F' || tag == 'R') {
      // A block up to its closing tag is passed over whole.
      const char close[4] = {'<', static_cast<char>(tag + ('a' - 'A')), '>', '\0'};
      const size_t e = m.find(close, i + 2);
      const size_t stop = e == std::string::npos || e >= end ? end : e + 3;
      out.append(m, i, stop - i);
      i = stop;
      continue;
    }
    if (StartsWith(m, i, "<T>")) {
      i += 3;
      if (open.empty()) {
        out += "\t\t\t";
        continue;
      }
      out += "<T>";
      OpenTable& top = open.back();
      // With 2 cells the first T leaves 1 and the second leaves 0, which closes the table. The
      // text after a cell needs a paragraph tag of its own, except where a nested table's last
      // cell is directly followed by the T that ends the outer cell.
      const bool last = --top.expected <= 0;
      if (!StartsWith(m, i, "<Z S") && !(last && StartsWith(m, i, "<T>"))) out += kCellStart;
      if (last) open.pop_back();
      continue;
    }
    const size_t close = m.find('>', i);
    if (close >= end) {
      out.append(m, i, end - i);
      break;
    }
    TKDXoggetto* t = tag == '$' ? TableOfReference(doc, m, i, close) : nullptr;
    if (!t) {
      out.append(m, i, close + 1 - i);
      i = close + 1;
      continue;
    }
    TKDXrecord& r = t->Record();
    const int32_t columns = std::min<int32_t>(r.U8(94), 50);
    if (columns == 0) {
      t->ResetToDefaults();
      out += std::string(11, '\t');
      i = close + 1;
      continue;
    }
    if (r.U8(93) == 0) r.SetU8(93, 1);
    // The row byte and the column limit keep this at 255 x 50 = 12750 or less.
    const int32_t cells = r.U8(93) * columns;
    FitCellBlock(*t, static_cast<size_t>(cells));
    open.push_back({t, cells});
    if (!AtParagraphStart(out)) out += kCellStart;
    out.append(m, i, close + 1 - i);
    i = close + 1;
    // Looks past line breaks and other control characters without consuming them; the main loop
    // still copies them.
    size_t j = i;
    while (j < end && static_cast<unsigned char>(m[j]) < 32) ++j;
    if (!StartsWith(m, j, "<Z S")) out += kCellStart;
  }
  // Innermost first. The paragraph tag written after a finished table also serves the outer
  // table's unfinished cell, so AddCellStart does not add a second one there.
  while (!open.empty()) {
    for (int32_t k = 0; k < open.back().expected; ++k) {
      AddCellStart(out);
      out += "<T>";
    }
    out += kCellStart;
    open.pop_back();
  }
  return out;
}

}  // namespace vellum
