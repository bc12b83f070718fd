// Services on whole page texts: old-text conversion, search, titles, style renumbering, placeholder
// links and the browse order.
#include "document/pagetext/PageTextServices.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cstring>
#include <string_view>

#include "common/ByteFields.h"
#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "common/Messages.h"
#include "document/PageRecord.h"
#include "document/pagetext/OldPageText.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

constexpr int kPageTitleChars = 71;

bool StillProtected(const TKDXoggetto& page) { return PageTextStillProtected(page); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Each "<$" with 8 hexadecimal digits after it, by the offset of its "<".
template <class F>
void ForEachMarker(const std::string& text, F f) {
  for (size_t at = text.find("<$"); at != std::string::npos && at + 10 <= text.size(); at = text.find("<$", at + 2)) {
    bool hex = true;
    for (size_t k = at + 2; k < at + 10; ++k) hex = hex && IsHexDigit(text[k]);
    if (hex) f(at, static_cast<ObjectNumber>(ParseHex8(std::string_view(text).substr(at + 1))));
  }
}

// The marker handler of a conversion that changes nothing in the document: old stored-file numbers
// take their new numbers, every other marker stays.
OldTextMarker ReadOnlyMarker(const TKDXset* doc, uint32_t old) {
  OldTextMarker m{old, -1};
  const TKDXoggetto* o = doc ? doc->ObjectByNumber(static_cast<ObjectNumber>(old)) : nullptr;
  if (o && !o->IsDeleted()) {
    m.number = static_cast<uint32_t>(o->Number());
    m.kind = o->Kind();
    if (m.kind == tabellaHtml) {
      m.tableAlign = o->TableAlignment();
      m.cells = int64_t{o->Record().U8(93)} * o->Record().U8(94);
    }
  } else if (KindOfNumber(static_cast<ObjectNumber>(old)) == zipLink) {
    m.number = 0;
  }
  return m;
}

}  // namespace

// ---- old texts

void TKDXoggetto::ConvertOldText() {
  if (kind_ != testoHtml || record_.U8(195) >= 2 || !stream1_) return;
  if (StillProtected(*this)) {
    DecodifIfNeeded(*this);
    if (StillProtected(*this)) return;  // converted once its password is known
  }
  TKDXset* doc = owner_;
  auto handler = [&](uint32_t old) -> OldTextMarker {
    const int oldKind = KindOfNumber(static_cast<ObjectNumber>(old));
    TKDXoggetto* o = doc ? doc->ObjectByNumber(static_cast<ObjectNumber>(old)) : nullptr;
    if (o && o->IsDeleted()) o = nullptr;
    if (oldKind == zipLink) {
      if (!o || o->Kind() != genLink) return {0, -1};
      return {static_cast<uint32_t>(o->Number()), genLink};
    }
    if ((oldKind == immagine || oldKind == mappaClic) && o && o->Kind() == immagine && doc) {
      auto* placed = new TKDXoggetto;
      placed->SetOwner(doc);
      placed->Assign(*o);
      placed->Register(-1);
      return {static_cast<uint32_t>(placed->Number()), immagineNew};
    }
    if (oldKind == inputStat && o && o->Status() >= 10 && o->Status() <= 14 && doc) {
      auto* small = new TKDXoggetto;
      small->SetOwner(doc);
      small->SetKind(shortObj);
      small->Record() = o->Record();
      small->Register(-1);
      o->ResetToDefaults();
      return {static_cast<uint32_t>(small->Number()), shortObj};
    }
    return ReadOnlyMarker(doc, old);
  };
  const PageColours colours = PageColours::ReadFrom(record_);
  const std::string text = ConvertOldPageText(stream1_->AsString(), static_cast<uint32_t>(colours.text),
                                              static_cast<uint32_t>(colours.link), handler);
  SetFirstStreamText(text);
  record_.SetU8(195, 2);
}

std::string TKDXoggetto::MarkupTextForQuery() const {
  if (kind_ != testoHtml) return std::string();
  auto& self = const_cast<TKDXoggetto&>(*this);
  if (!DecodifIfNeeded(self) && StillProtected(*this)) return std::string();
  TMemoryStream bytes;
  if (!CopyFirstStreamTo(bytes)) return std::string();
  if (record_.U8(195) >= 2) return bytes.AsString();
  const TKDXset* doc = owner_;
  const PageColours colours = PageColours::ReadFrom(record_);
  return ConvertOldPageText(bytes.AsString(), static_cast<uint32_t>(colours.text), static_cast<uint32_t>(colours.link),
                            [doc](uint32_t old) { return ReadOnlyMarker(doc, old); });
}

// ---- search

namespace {

// The words of a page as the search sees them, into out: tags dropped (the data blocks of version 2
// whole), each paragraph header a line break, character references as written; text is cut at its 0
// byte already. With fold, letters are made lower case on the way.
void PlainSearchText(std::string_view text, bool oldVersion, bool fold, std::string& out) {
  static const auto lower = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = static_cast<char>(LowerChar1252(static_cast<unsigned char>(c)));
    return t;
  }();
  out.clear();
  const size_t end = text.size();
  auto append = [&](size_t from, size_t to) {
    if (!fold) {
      out.append(text.data() + from, to - from);
      return;
    }
    const size_t at = out.size();
    out.resize(at + to - from);
    char* o = out.data() + at;
    for (size_t k = from; k < to; ++k) *o++ = lower[static_cast<unsigned char>(text[k])];
  };
  size_t i = 0;
  while (i < end) {
    const void* found = std::memchr(text.data() + i, '<', end - i);
    if (!found) {
      append(i, end);
      break;
    }
    const size_t lt = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    append(i, lt);
    const char k = lt + 1 < end ? text[lt + 1] : '\0';
    if (!oldVersion && (k == 'D' || k == 'F' || k == 'R')) {
      const char close[4] = {'<', static_cast<char>(k + ('a' - 'A')), '>', '\0'};
      const size_t stop = text.find(close, lt + 2);
      i = stop == std::string::npos || stop >= end ? end : stop + 3;
      continue;
    }
    if (!oldVersion && k == 'Z') out += "\r\n";
    const void* gt = std::memchr(text.data() + lt + 1, '>', end - lt - 1);
    i = gt ? static_cast<size_t>(static_cast<const char*>(gt) - text.data()) + 1 : end;
  }
}

// False when the words of the page (markup text cut at its 0 byte) cannot hold word, searched with
// case; true when they may (the plain text then decides). Word has at least two characters and none of
// '<', '>', CR and LF. An occurrence in the words either stands in the markup as it is, or runs on past
// a tag: then the piece of text before that tag ends with a start of the word, so its '<' follows one of
// the word's characters other than the last. One pass looks for both; pages without either are done.
bool MayHoldWord(std::string_view text, std::string_view word) {
  const size_t n = word.size(), size = text.size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::array<bool, 256> starts{};
  for (size_t k = 0; k + 1 < n; ++k) starts[static_cast<unsigned char>(word[k])] = true;
  const auto first = static_cast<unsigned char>(word[0]), last = static_cast<unsigned char>(word[n - 1]);
  auto wordAt = [&](size_t at) { return p[at + n - 1] == last && std::memcmp(p + at, word.data(), n - 1) == 0; };
  if (size < n) return false;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i vFirst = _mm_set1_epi8(static_cast<char>(first)), vLast = _mm_set1_epi8(static_cast<char>(last));
  const __m128i vTag = _mm_set1_epi8('<');
  for (; i + 16 + n - 1 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + n - 1));
    unsigned candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(block, vFirst), _mm_cmpeq_epi8(ends, vLast))));
    for (; candidates; candidates &= candidates - 1)
      if (std::memcmp(p + i + static_cast<size_t>(__builtin_ctz(candidates)), word.data(), n) == 0) return true;
    unsigned tags = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, vTag)));
    for (; tags; tags &= tags - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(tags));
      if (at > 0 && starts[p[at - 1]]) return true;
    }
  }
#endif
  for (; i < size; ++i) {
    if (p[i] == first && i + n <= size && wordAt(i)) return true;
    if (p[i] == '<' && i > 0 && starts[p[i - 1]]) return true;
  }
  return false;
}

}  // namespace

std::string TKDXoggetto::MatchesSearch(std::string a1, std::string a2, int options, std::string b2, std::string b1) {
  if (kind_ != testoHtml || !DecodifIfNeeded(*this)) {
    // An old text answers false from DecodifIfNeeded; it is searched when it is not protected.
    if (kind_ != testoHtml || StillProtected(*this) || record_.U8(195) >= 2) return std::string();
  }
  if (a1.empty() && a2.empty() && b1.empty() && b2.empty()) return std::string();
  const bool caseSensitive = (options & 2) != 0;
  if (!caseSensitive) {
    for (std::string* w : {&a1, &a2, &b1, &b2}) *w = LowerCase1252(*w);
  }
  if (a1.empty() && a2.empty()) {
    a1 = b1;
    a2 = b2;
    b1.clear();
    b2.clear();
  }
  // Within the pair too, so that a second pair's lone second word ends up first.
  if (a1.empty()) {
    a1 = a2;
    a2.clear();
  }
  if (b1.empty() && !b2.empty()) {
    b1 = b2;
    b2.clear();
  }
  // A text in memory is read where it is; the plain text goes into a buffer kept from page to page.
  std::string_view text;
  TMemoryStream copy;
  if (stream1_) {
    text = std::string_view(reinterpret_cast<const char*>(std::as_const(*stream1_).Memory()), stream1_->Length());
  } else {
    if (!CopyFirstStreamTo(copy)) return std::string();
    text = std::string_view(reinterpret_cast<const char*>(copy.Bytes().data()), copy.Bytes().size());
  }
  text = text.substr(0, text.find('\0'));  // the words end at the text's 0 byte
  if (caseSensitive) {
    // Most pages cannot hold the words at all: one pass over the markup tells them without a copy.
    auto fits = [](const std::string& w) {
      return w.empty() || (w.size() >= 2 && w.find_first_of("<>\r\n") == std::string::npos);
    };
    if (fits(a1) && fits(a2) && fits(b1) && fits(b2)) {
      auto may = [&](const std::string& w) { return w.empty() || MayHoldWord(text, w); };
      const bool aMay = !a1.empty() && may(a1) && may(a2);
      const bool bMay = !b1.empty() && may(b1) && may(b2);
      if (!aMay && !bMay) return std::string();
    }
  }
  thread_local std::string plain;
  PlainSearchText(text, record_.U8(195) < 2, !caseSensitive, plain);
  auto has = [&](const std::string& w) { return memmem(plain.data(), plain.size(), w.data(), w.size()) != nullptr; };
  if (!a1.empty() && has(a1) && (a2.empty() || has(a2))) return a1;
  if (!b1.empty() && has(b1) && (b2.empty() || has(b2))) return b1;
  return std::string();
}

// ---- titles

void TKDXoggetto::TitleFromText() {
  if (kind_ != testoHtml || GetName().rfind("Untitled", 0) != 0) return;
  const std::string text = MarkupTextForQuery();
  std::string words;
  size_t i = 0;
  const size_t end = std::min(text.size(), text.find('\0'));
  while (i < end) {
    if (text[i] == '<') {
      if (i + 1 < end && text[i + 1] == 'Z') {
        if (words.size() > 5) break;
        if (!words.empty() && words.back() != ' ') words += ' ';
      }
      const size_t gt = text.find('>', i);
      i = gt == std::string::npos ? end : gt + 1;
      continue;
    }
    const size_t lt = std::min(end, text.find('<', i));
    words.append(text, i, lt - i);
    i = lt;
    if (words.size() > 35) break;
  }
  size_t first = 0;
  while (first < words.size() && static_cast<unsigned char>(words[first]) <= 32) ++first;
  words.erase(0, first);
  const size_t run = words.find("   ");
  if (run != std::string::npos && run >= 2) words.resize(run);
  std::string title = ToSafeQuotedText(HtmlToSafeText(words));
  if (title.size() > kPageTitleChars) title.resize(kPageTitleChars);
  if (!title.empty()) SetName(title);
}

// ---- placeholders

TKDXoggetto* TKDXoggetto::PlaceholderTarget() {
  if (kind_ != speclink || Status() != 6 || !owner_ || !stream1_ || stream1_->Size() == 0) return this;
  std::string name = stream1_->AsString();
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return this;
  TKDXoggetto* page = owner_->PageByImportName(name);
  return page ? page : this;
}

// ---- browse order

namespace {

int32_t Slide(const TKDXoggetto& page, bool next) {
  const int16_t own = page.Record().I16(79);
  if (own < 0 || !page.Owner()) return page.Index();
  const int16_t group = page.Record().I16(77);
  const TKDXset& doc = *page.Owner();
  int32_t best = page.Index();
  int bestNumber = next ? INT32_MAX : INT32_MIN;
  for (int i = 0, n = doc.ObjectCount(testoHtml); i < n; ++i) {
    const TKDXoggetto* p = doc.GetObject(testoHtml, i);
    if (!p || p == &page || p->IsDeleted() || p->Record().I16(77) != group) continue;
    const int number = p->Record().I16(79);
    if (number < 0) continue;  // not in the browse sequence
    if (next ? (number > own && number < bestNumber) : (number < own && number > bestNumber)) {
      best = p->Index();
      bestNumber = number;
      if (number == (next ? own + 1 : own - 1)) break;
    }
  }
  return best;
}

}  // namespace

int32_t TKDXoggetto::PreviousSlide() const { return Slide(*this, false); }
int32_t TKDXoggetto::NextSlide() const { return Slide(*this, true); }

// ---- functions of the container

bool RenumberStyle(TKDXoggetto& page, int oldStyle, int newStyle) {
  page.ConvertOldText();
  if (!page.FirstMemoryStream()) return true;
  if (!DecodifIfNeeded(page)) return false;
  const std::string text = page.FirstMemoryStream()->AsString();
  std::string out;
  out.reserve(text.size());
  bool changed = false, ok = true;
  size_t i = 0;
  while (i < text.size()) {
    const size_t tag = text.find("<Z", i);
    if (tag == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, tag - i);
    // "<Z S" then the number up to the next blank, looked for at most 12 characters on.
    size_t p = tag + 2;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p < text.size() && text[p] == 'S') {
      const size_t numStart = p + 1;
      const size_t blank = text.find(' ', numStart);
      if (blank == std::string::npos || blank - numStart > 12) {
        ShowError("Truncated line! (page \"" + page.GetName() + "\")");
        ok = false;
        out.append(text, tag, 2);
        i = tag + 2;
        continue;
      }
      const std::string num = text.substr(numStart, blank - numStart);
      if (num == std::to_string(oldStyle)) {
        out += "<Z S" + std::to_string(newStyle) + " ";
        changed = true;
        i = blank + 1;
        continue;
      }
    }
    out.append(text, tag, 2);
    i = tag + 2;
  }
  if (changed && page.Owner()) {
    const int32_t counter = page.Owner()->Header().DocVersion();
    page.SetVersion(counter);
  }
  page.SetFirstStreamText(out);
  return ok;
}

void ResolvePagePlaceholders(TKDXoggetto& page) {
  if (page.Kind() != testoHtml) return;
  if (!page.HasFirstStream()) {
    page.SetFirstStreamText(std::string("<Z S0 >") + '\0');
    return;
  }
  page.ConvertOldText();
  if (!DecodifIfNeeded(page) || !page.FirstMemoryStream() || !page.Owner()) return;
  TKDXset& doc = *page.Owner();
  // A reference naming a placeholder link takes the number of the page it stands for.
  auto resolve = [&doc](int32_t ref) -> int32_t {
    if (ref < 0) return ref;
    TKDXoggetto* o = doc.ObjectByNumber(ref);
    if (!o) return -1;
    if (o->Kind() == speclink && o->Status() == 6) return o->PlaceholderTarget()->Number();
    return ref;
  };
  std::string text = page.FirstMemoryStream()->AsString();
  bool rewritten = false;
  ForEachMarker(text, [&](size_t at, ObjectNumber n) {
    const int k = KindOfNumber(n);
    if (!(k == speclink || k == shortObj || k == immagineNew || (k >= inputStat && k <= multiMedia))) return;
    TKDXoggetto* o = doc.ObjectByNumber(n);
    if (!o || o->IsDeleted()) return;
    if (o->Kind() == speclink && o->Status() == 6) {
      text.replace(at + 2, 8, IntToHexDigits(static_cast<uint32_t>(o->PlaceholderTarget()->Number()), 8));
      rewritten = true;
      return;
    }
    TKDXrecord& r = o->Record();
    auto fix = [&](int off) { r.SetI32(off, resolve(r.I32(off))); };
    switch (o->Kind()) {
      case speclink: fix(13); break;
      case shortObj:
        if (o->Status() == 13) fix(5);
        break;
      case immagineNew:
        for (int a = 0; a < 30; ++a) fix(73 + 16 * a);
        break;
      case bottoneCGI: fix(181); break;
      default: break;
    }
  });
  if (rewritten) page.SetFirstStreamText(text);
}

std::string PageImportName(const TKDXoggetto& page) {
  const TMemoryStream* s = page.SecondStream();
  if (!s || s->Bytes().size() < 8) return std::string();
  const auto& b = s->Bytes();
  const int64_t n = bytefield::GetI32(b.data() + 4);
  if (n <= 0 || n > static_cast<int64_t>(b.size()) - 8) return std::string();
  return std::string(b.begin() + 8, b.begin() + 8 + n);
}

}  // namespace vellum
