// Plain text from and to paragraph markup.
#include "convert/text/TKDXtoTxt.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStringDecoder>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "convert/ChunkWriter.h"
#include "convert/WaitCursor.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/SafeFile.h"
#include "platform/Win1252.h"
#include "document/pagetext/PageTextView.h"
#include "text/ListNumbering.h"
#include "text/StyleRecord.h"

namespace vellum {

struct TableWalk {
  struct Open {
    int32_t cells;    // rows x columns
    int32_t columns;
    int32_t left;     // cells not closed yet
  };
  std::vector<Open> open;
};

namespace {

constexpr int kMarkerSubTypeFirst = 21;
// Texts of the reference markers by sub-type 21..28 ("!ReCP:" of 27 carries its text instead of a number).
const char* const kMarkerTexts[8] = {"!RefI:", "!RefL:", "!RefP:", "!RefF:", "!RefX:", "!RefY:", "!ReCP:", "!ReCF:"};

bool AllAscii(std::string_view s) {
  // Eight bytes at a time: a byte from 0x80 up sets its top bit.
  const char* p = s.data();
  const char* const end = p + s.size();
  uint64_t high = 0;
  for (; end - p >= 8; p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    high |= w;
  }
  for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ull) == 0;
}

// Where the plain characters from i end: the first "<" or "&" at or after i, or the end of the text.
size_t NextTagOrEntity(std::string_view t, size_t i) {
  const char* p = t.data() + i;
  const char* const end = t.data() + t.size();
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)));
    if (hit) return static_cast<size_t>(p - t.data()) + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hit)));
  }
#endif
  for (; p < end; ++p)
    if (*p == '<' || *p == '&') break;
  return static_cast<size_t>(p - t.data());
}

// The UTF-8 form of every Windows-1252 byte, taken once from the character table itself.
struct Utf8Of1252 {
  char bytes[256][4];
  uint8_t size[256];
  Utf8Of1252() {
    for (int c = 0; c < 256; ++c) {
      const QByteArray u = ToUnicode(std::string_view(reinterpret_cast<const char*>(&c), 1)).toUtf8();
      size[c] = static_cast<uint8_t>(std::min<qsizetype>(u.size(), 4));
      std::memcpy(bytes[c], u.constData(), size[c]);
    }
  }
};

}  // namespace

void AppendUtf8Of1252(std::string_view text, std::string& out) {
  static const Utf8Of1252 table;
  size_t i = 0;
  while (i < text.size()) {
    // Runs below 0x80 go over as they are.
    size_t j = i;
    while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80) ++j;
    out.append(text.data() + i, j - i);
    for (i = j; i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      out.append(table.bytes[c], table.size[c]);
    }
  }
}

namespace {

// Text files are written in UTF-8; page texts hold Windows-1252.
void ToUtf8(std::string& text, std::string& spare) {
  if (AllAscii(text)) return;
  spare.clear();
  spare.reserve(text.size() + text.size() / 2);
  AppendUtf8Of1252(text, spare);
  std::swap(text, spare);
}

}  // namespace

std::string TextFileTo1252(std::string_view bytes) {
  std::string_view body = bytes;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (AllAscii(body)) return std::string(body);
  // Decoded a piece at a time, each ending before the lead byte of a character, so that a large file
  // never has all of its characters in 16-bit form at once.
  constexpr size_t kPiece = 1 << 20;
  // Only the text's first piece may start with a byte-order mark to drop: in any later piece the same
  // bytes are a character of the text.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QStringDecoder inside(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  std::string out;
  out.reserve(body.size());
  for (size_t at = 0; at < body.size();) {
    size_t end = std::min(body.size(), at + kPiece);
    for (int back = 0; back < 3 && end < body.size() && end > at + 1 &&
                       (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80;
         ++back)
      --end;
    QStringDecoder& decoder = at == 0 ? utf8 : inside;
    const QString text = decoder.decode(QByteArrayView(body.data() + at, static_cast<qsizetype>(end - at)));
    if (decoder.hasError()) return std::string(bytes);
    out += FromUnicode(text);
    at = end;
  }
  return out;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// ---- export

std::string TKDXtoTxt::MarkerText(uint32_t number, TableWalk& tables) {
  const uint8_t kind = static_cast<uint8_t>(number >> 24);
  TKDXoggetto* o = nullptr;
  if (kind == kLocalReferenceKind) {
    o = CurrentPageText ? CurrentPageText->ObjectByReference(static_cast<int32_t>(number)) : nullptr;
  } else if (kind == kInlineMarkerKind) {
    const int32_t index = static_cast<int32_t>(number & 0xFFFFFF);
    if (CurrentViewRegistry) o = ModelOfRegisteredView(*CurrentViewRegistry, index);
    else if (InlineModel) o = InlineModel(index);
  } else if (LinkedKDXset) {
    // Only tables and reference markers give text; other objects are not looked up.
    if (kind != tabellaHtml && kind != shortObj) return {};
    o = LinkedKDXset->ObjectByNumber(static_cast<ObjectNumber>(number));
  }
  if (!o) return {};
  if (o->Kind() == tabellaHtml) {
    const int32_t rows = o->Record().U8(93), columns = o->Record().U8(94);
    // A table without cells has nothing behind its tag: it opens nothing.
    if (rows > 0 && columns > 0) tables.open.push_back({rows * columns, columns, rows * columns});
    return {};
  }
  if (o->Kind() == shortObj) {
    const int sub = o->Record().U8(4);
    if (sub < kMarkerSubTypeFirst || sub > 28) return {};
    std::string s = kMarkerTexts[sub - kMarkerSubTypeFirst];
    if (sub == 27) {
      if (TMemoryStream* m = o->FirstMemoryStream()) s += m->AsString();
      return s + "!";
    }
    return s + IntToHexDigits(static_cast<uint32_t>(o->Record().I32(5)), 8);
  }
  return {};
}

namespace {

// The numbering of a paragraph tag ("<Z S3 N6 l40 >"): its own N value, else its style's; and its left
// margin likewise; and the number it starts its list again with (0: it counts on). The first "S" names
// the style; a later one is the size of the paragraph's links.
uint8_t TagNumbering(std::string_view tag, const TKDXset* doc, int32_t& leftMargin, int32_t& listStart) {
  int32_t style = -1, own = -1, left = INT32_MIN, start = 0;
  bool styleRead = false;
  for (size_t i = 2; i < tag.size();) {
    if (tag[i] == '"') {
      const size_t close = tag.find('"', i + 1);
      i = close == std::string_view::npos ? tag.size() : close + 1;
      continue;
    }
    const bool minus = tag[i] == 'l' && i + 2 < tag.size() && tag[i + 1] == '-';
    const size_t digits = i + (minus ? 2 : 1);
    if (tag[i - 1] == ' ' && (tag[i] == 'S' || tag[i] == 'N' || tag[i] == 'l' || tag[i] == 'n') && digits < tag.size() && tag[digits] >= '0' &&
        tag[digits] <= '9') {
      int32_t v = 0;
      size_t j = digits;
      for (; j < tag.size() && tag[j] >= '0' && tag[j] <= '9' && v < 100000; ++j) v = v * 10 + (tag[j] - '0');
      if (tag[i] != 'S') (tag[i] == 'N' ? own : tag[i] == 'n' ? start : left) = minus ? -v : v;
      else if (!styleRead) style = v;
      styleRead = styleRead || tag[i] == 'S';
      i = j;
      continue;
    }
    ++i;
  }
  const uint8_t* r = doc && style >= 0 ? doc->StyleRecordBytes(style) : nullptr;
  leftMargin = left != INT32_MIN ? left : r ? stylerec::LeftMargin(r) : 0;
  listStart = start;
  if (own >= 0) return static_cast<uint8_t>(own & 0x7F);
  return r ? stylerec::Numbering(r) : nbNone;
}

}  // namespace

std::string TKDXtoTxt::MarkupToText(std::string_view t) {
  std::string out;
  AppendMarkupText(t, out);
  return out;
}

void TKDXtoTxt::AppendMarkupText(std::string_view t, std::string& out) {
  const size_t first = t.find('<');
  if (first == std::string_view::npos) {
    CurrentPageText = nullptr;
    return;
  }
  t = t.substr(0, std::min(t.find('\0', first), t.size()));
  TableWalk tables;
  bool firstParagraph = true;
  bool noBreak = false;  // the next paragraph follows a closed cell directly
  ListNumbering lists;
  size_t i = first;
  // Plain characters go over in runs up to the next tag or reference.
  while (i < t.size()) {
    const size_t run = NextTagOrEntity(t, i);
    if (run > i) {
      out.append(t.data() + i, run - i);
      i = run;
      if (i >= t.size()) break;
    }
    if (t[i] == '&') {
      out += DecodeMarkupEntity(t, i);
      continue;
    }
    const char tag = i + 1 < t.size() ? t[i + 1] : '\0';
    switch (tag) {
      case 'Z': {
        if (!firstParagraph && !noBreak && tables.open.empty()) out += "\r\n";
        firstParagraph = false;
        noBreak = false;
        const size_t end = MarkupTagEnd(t, i);
        // The list's numbers and bullets, as the editor draws them, become the item's first characters.
        // Items of a list inside a list are indented by their level.
        int32_t left = 0, start = 0;
        const uint8_t numbering = TagNumbering(t.substr(i, end - i), LinkedKDXset, left, start);
        const ListNumbering::Item item = lists.Next(numbering, left, start);
        if (numbering == nbNumbered || numbering == nbBullet) out += std::string(4 * static_cast<size_t>(std::min(item.level, 8)), ' ');
        if (numbering == nbNumbered) out += std::to_string(item.number) + ". ";
        if (numbering == nbBullet) out += item.level == 0 ? "\x95 " : item.level == 1 ? "o " : "- ";
        i = end;
        break;
      }
      case '$':
        out += MarkerText(ParseHex8(t.substr(i + 2, 8)), tables);
        i = MarkupTagEnd(t, i);
        break;
      case 'T':
        if (i + 2 < t.size() && t[i + 2] == '>') {
          if (!tables.open.empty()) {
            TableWalk::Open& top = tables.open.back();
            const int32_t closed = top.cells - top.left;
            out += closed % top.columns != top.columns - 1 ? "\t" : "\r\n";
            if (--top.left == 0) tables.open.pop_back();
          }
          noBreak = true;
          lists.Reset();  // a list ends with its cell
          i += 3;
        } else {
          i = MarkupTagEnd(t, i);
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
      default: i = MarkupTagEnd(t, i); break;
    }
  }
  CurrentPageText = nullptr;
}

void TKDXtoTxt::MarkupToText(const TMemoryStream& source, TStream& dest) {
  const std::string text = MarkupToText(std::string_view(reinterpret_cast<const char*>(source.Memory()), source.Length()));
  dest.WriteBytes(text);
}

void TKDXtoTxt::ExportTextToStream(TMemoryStream& source, TStream& dest) {
  ClipboardMode = 1;
  MarkupToText(source, dest);
  dest.WriteU8(0);
}

void TKDXtoTxt::AppendPageText(int32_t index, std::string& out) {
  TKDXoggetto* page = LinkedKDXset ? LinkedKDXset->GetObject(testoHtml, index) : nullptr;
  CurrentPageText = dynamic_cast<TKDXtesto*>(page);
  CurrentViewRegistry = nullptr;
  // A protected text whose password is not at hand stays encrypted: it has no plain text to give.
  if (!page || page->IsDeleted() || !DecodifIfNeeded(*page)) {
    CurrentPageText = nullptr;
    return;
  }
  if (const TMemoryStream* m = page->FirstMemoryStream()) {
    // Read where it lies: a loaded book's text is not copied into its page for this.
    AppendMarkupText(std::string_view(reinterpret_cast<const char*>(m->Memory()), m->Length()), out);
    return;
  }
  TMemoryStream copy;
  if (!page->CopyFirstStreamTo(copy)) {
    CurrentPageText = nullptr;
    return;
  }
  const std::string markup = copy.AsString();
  AppendMarkupText(markup, out);
}

void TKDXtoTxt::ExportPages(const std::vector<int32_t>& pages) {
  ClipboardMode = 0;
  TSafeFile file(ExportFileName);
  // Text goes out in chunks through a few reused buffers, so a long export holds no copy of it all; each
  // page's text is made straight into the chunk.
  constexpr size_t kChunk = 1 << 19;
  std::string chunk, spare;
  chunk.reserve(kChunk + kChunk / 2);
  {
    ChunkWriter writer(file.Stream());
    bool wrote = false;
    for (size_t i = 0; i < pages.size(); ++i) {
      // A blank line between pages, so that one page's last line does not run into the next one's first;
      // a page without text gets none.
      const size_t before = chunk.size();
      if (wrote) chunk += "\r\n\r\n";
      const size_t start = chunk.size();
      AppendPageText(pages[i], chunk);
      if (chunk.size() == start) chunk.resize(before);
      else wrote = true;
      if (chunk.size() >= kChunk) {
        ToUtf8(chunk, spare);
        writer.Put(chunk);
        chunk.reserve(kChunk + kChunk / 2);
      }
      Progress(static_cast<int>(i), static_cast<int>(pages.size()), 1);
      ProcessPendingEvents();
    }
    ToUtf8(chunk, spare);
    writer.Put(chunk);
    writer.Finish();
  }
  file.Commit();
}

void TKDXtoTxt::ExportPage(int32_t page) {
  ClipboardMode = 0;
  std::string text, spare;
  AppendPageText(page, text);
  ToUtf8(text, spare);
  WriteFileAtomically(ExportFileName, text.data(), text.size());
}

// ---- import

std::vector<uint8_t> TextToPageMarkup(std::string_view text, size_t lineLimit) {
  lineLimit = std::max<size_t>(lineLimit, 1);
  static constexpr std::string_view kHeader = "<Z S0 >";
  const auto escapedSize = [](char c) -> size_t {
    switch (c) {
      case '&': return 5;
      case '<':
      case '>': return 4;
      case '\t': return 8;
      case '\0': return 0;
      default: return 1;
    }
  };
  // Walks the paragraphs: each line, cut into pieces of at most lineLimit characters; calls
  // paragraph(from, to) for each piece (0 bytes inside count for nothing).
  const auto walk = [&](auto&& paragraph) {
    size_t i = 0, start = 0, count = 0;
    bool any = false;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\r' || c == '\n') {
        paragraph(start, i);
        any = true;
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
        count = 0;
        continue;
      }
      if (c != '\0' && ++count > lineLimit) {
        paragraph(start, i);
        any = true;
        start = i;
        count = 1;
      }
      ++i;
    }
    if (count > 0 || !any) paragraph(start, text.size());
  };
  size_t size = 1;  // the closing 0 byte
  walk([&](size_t from, size_t to) {
    size += kHeader.size();
    for (size_t k = from; k < to; ++k) size += escapedSize(text[k]);
  });
  std::vector<uint8_t> out;
  out.reserve(size);
  const auto put = [&](std::string_view s) { out.insert(out.end(), s.begin(), s.end()); };
  walk([&](size_t from, size_t to) {
    put(kHeader);
    for (size_t k = from; k < to; ++k) {
      switch (const char c = text[k]) {
        case '&': put("&amp;"); break;
        case '<': put("&lt;"); break;
        case '>': put("&gt;"); break;
        case '\t': put("        "); break;
        case '\0': break;
        default: out.push_back(static_cast<uint8_t>(c));
      }
    }
  });
  out.push_back(0);
  return out;
}

int32_t TKDXtoTxt::ImportFiles(const std::vector<std::string>& files, uint8_t) {
  WaitCursor wait;
  int32_t result = -1;
  ClipboardMode = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    Progress(static_cast<int>(i), static_cast<int>(files.size()), 1);
    ProcessPendingEvents();
    std::vector<uint8_t> markup;
    {
      std::string decoded;
      {
        std::vector<uint8_t> bytes;
        try {
          bytes = ReadWholeFile(files[i]);
        } catch (const EStreamError&) {
          continue;  // an unreadable file is skipped; the others are still imported
        }
        decoded = TextFileTo1252(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      }  // the file's bytes go before the page's markup is made
      markup = TextToPageMarkup(decoded, kImportLineLimit);
    }
    TKDXtesto* page = NewImportPage();
    if (!page) break;
    page->SetFirstStream(std::make_unique<TMemoryStream>(std::move(markup)));
    if (result < 0) result = page->Index();
  }
  return result < 0 ? 0 : result;
}

namespace {

// "!Ref..." texts of a wrapper line and their sub-types.
struct MarkerKey {
  const char* text;
  uint8_t subType;
};
constexpr MarkerKey kMarkerKeys[] = {{"RefI:", 21}, {"RefL:", 22}, {"RefP:", 23}, {"RefX:", 25},
                                     {"RefY:", 26}, {"RefF:", 24}, {"ReCF:", 28}, {"ReCP:", 27}};

}  // namespace

void TKDXtoTxt::ImportStream(TStream& source, TStream& dest, int32_t styleNumber, uint8_t wrapper) {
  int32_t style = styleNumber;
  if (wrapper == 1 && LinkedKDXset) {
    TKDXoggetto* code = LinkedKDXset->StyleNameExists("Code") ? LinkedKDXset->StyleByName("Code") : nullptr;
    if (!code) {
      code = new TKDXoggetto;
      code->SetOwner(LinkedKDXset);
      code->SetKind(stileParagrafo);
      code->ResetToDefaults();
      code->InitContent();
      stylerec::SetName(code->Record().Data(), "Code");
      stylerec::SetFontName(code->Record().Data(), "Courier New");
      stylerec::SetFontSize(code->Record().Data(), 10);
      code->Register(-1);  // a freed slot serves again
    }
    style = code->Index();
  }

  const int64_t left = source.Size() - source.Position();
  const std::string text = left > 0 ? source.ReadBytes(static_cast<size_t>(left)) : std::string();
  std::vector<std::string> lines = SplitTextLines(text);
  if (lines.empty()) lines.emplace_back();

  std::vector<std::unique_ptr<TKDXoggetto>> markers;
  std::string paragraphs;
  const std::string header = "<Z S" + std::to_string(style) + " >";
  for (const std::string& line : lines) {
    std::string escaped = TextToHtml(line);
    if (wrapper == 1) {
      std::string withMarkers;
      size_t i = 0;
      while (i < escaped.size()) {
        const MarkerKey* key = nullptr;
        if (escaped[i] == '!') {
          for (const MarkerKey& k : kMarkerKeys)
            if (escaped.compare(i + 1, 5, k.text) == 0) key = &k;
        }
        if (!key) {
          withMarkers += escaped[i++];
          continue;
        }
        auto m = std::make_unique<TKDXoggetto>();
        m->SetOwner(LinkedKDXset);
        m->SetKind(shortObj);
        m->ResetToDefaults();
        m->InitContent();
        m->Record().SetU8(4, key->subType);
        if (key->subType == 27) {
          const size_t from = i + 6;
          const size_t bang = escaped.find('!', from);
          const size_t to = bang == std::string::npos ? escaped.size() : bang;
          m->SetFirstStreamText(escaped.substr(from, to - from));
          m->Record().SetI32(5, 0);
          i = bang == std::string::npos ? escaped.size() : bang + 1;
        } else {
          m->Record().SetI32(5, static_cast<int32_t>(ParseHex8(std::string_view(escaped).substr(std::min(i + 6, escaped.size()), 8))));
          i = std::min(i + 14, escaped.size());
        }
        withMarkers += "<$FF" + IntToHexDigits(static_cast<uint32_t>(markers.size()), 6) + ">";
        markers.push_back(std::move(m));
      }
      escaped = std::move(withMarkers);
    }
    paragraphs += header;
    paragraphs += escaped;
  }

  dest.WriteI32(1);
  dest.WriteI32(0);  // styles
  dest.WriteI32(0);  // pictures
  dest.WriteI32(static_cast<int32_t>(markers.size()));
  for (size_t i = 0; i < markers.size(); ++i) {
    dest.WriteI32(shortObj);
    dest.WriteI32(static_cast<int32_t>(i));
    markers[i]->SaveToStream(dest);
  }
  dest.WriteI32(static_cast<int32_t>(lines.size()));
  dest.WriteBytes(paragraphs);
  dest.WriteU8(0);
}

}  // namespace vellum
