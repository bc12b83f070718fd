// How document objects refer to each other: asking, collecting and dropping references.
#include <algorithm>
#include <charconv>

#include "common/ByteFields.h"
#include "common/HexText.h"
#include "common/Messages.h"
#include "document/PageRecord.h"
#include "document/ReferenceSnapshot.h"
#include "document/SpecialLinkRecord.h"
#include "document/TOvPropLoader.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"

namespace vellum {
namespace {

// Each marker is 6 characters long and is followed by 8 hexadecimal digits of an object number.
// The loops below depend on this: they read digits at offset 6 and want 14 characters in all.
constexpr const char* kRefMarkers[4] = {"!RefI:", "!RefL:", "!RefP:", "!RefF:"};
constexpr int kAreaCount = 30;
// Area 0 keeps its number at byte 73 and area 29 at 73 + 464 = 537, so the last int32 ends at 541,
// inside the 553 bytes stored for an immagineNew record.
constexpr int AreaOffset(int a) { return 73 + 16 * a; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Hex8(ObjectNumber n) { return IntToHexDigits(static_cast<uint32_t>(n), 8); }

// Where the attribute text of the second stream starts (after its header) and where it ends (its
// first 0 byte). The header starts with its int32 length, whose 0 bytes do not end the text.
std::pair<size_t, size_t> AttributeRange(const std::string& t) {
  // A header length of 10 puts the text at offset 14. Fewer than 4 bytes, a negative length or one
  // past the end give an empty range at the end of the stream.
  if (t.size() < 4) return {t.size(), t.size()};
  const int64_t h = bytefield::GetI32(reinterpret_cast<const uint8_t*>(t.data()));
  const size_t start = (h < 0 || h > static_cast<int64_t>(t.size()) - 4) ? t.size() : static_cast<size_t>(4 + h);
  return {start, std::min(t.size(), t.find('\0', start))};
}

// The header is cut off, so offsets in the result do not fit the stream. DropReferencesTo edits in
// place and therefore uses AttributeRange on the whole stream instead.
std::string SecondText(const TKDXoggetto& o) {
  if (!o.SecondStream()) return std::string();
  const std::string t = o.SecondStream()->AsString();
  const auto [start, end] = AttributeRange(t);
  return t.substr(start, end - start);
}

// The "<$" markers of a page text: offset of the "<" and the number.
std::vector<std::pair<size_t, ObjectNumber>> Markers(const std::string& text) {
  std::vector<std::pair<size_t, ObjectNumber>> out;
  // A marker takes 10 characters, the opening two and 8 digits; one cut short by the end of the
  // text is left out.
  for (size_t at = text.find("<$"); at != std::string::npos && at + 10 <= text.size(); at = text.find("<$", at + 2)) {
    bool hex = true;
    for (size_t k = at + 2; k < at + 10; ++k) hex = hex && IsHexDigit(text[k]);
    // Digits that are not hexadecimal read as 0 for those digits.
    out.emplace_back(at, static_cast<ObjectNumber>(ParseHex8(std::string_view(text).substr(at + 1))));
    (void)hex;
  }
  return out;
}

// Stops the walks below before they read a page's text. When DecodifIfNeeded fails, a byte 194 of
// 1 to 128 means unreadable, while 0 and values from 129 up still count as readable.
bool Unreadable(const TKDXoggetto& o) {
  if (o.Kind() != testoHtml) return false;
  if (DecodifIfNeeded(const_cast<TKDXoggetto&>(o))) return false;
  const uint8_t n = o.Record().U8(194);
  return n != 0 && n < 129;
}

// Null stands alike for no document, a negative number, an unknown number and a deleted object, so
// callers can pass in a field holding -1 unchecked.
TKDXoggetto* Live(const TKDXset* doc, ObjectNumber n) {
  if (!doc || n < 0) return nullptr;
  TKDXoggetto* o = doc->ObjectByNumber(n);
  return o && !o->IsDeleted() ? o : nullptr;
}

// A special link of sub-type 1 stands for its target; any other special link for nothing.
ObjectNumber Resolve(const TKDXset* doc, ObjectNumber n) {
  if (n < 0 || KindOfNumber(n) != speclink) return n;
  // The link is followed one step: if 0x0A000005 (kind 10, index 5) points at page 3, the result
  // is 3. A target that is itself a special link comes back unfollowed, and a link that is gone
  // gives -1.
  const TKDXoggetto* s = Live(doc, n);
  return s && s->Status() == 1 ? SpecialLinkRecord::ReadFrom(s->Record()).target : -1;
}

// The numbers of a custom object's file list that its first stream really holds.
std::vector<ObjectNumber> FileList(const TKDXoggetto& custom, bool* countTooLarge = nullptr) {
  std::vector<ObjectNumber> out;
  const TMemoryStream* s = custom.FirstMemoryStream();
  if (!s || s->Bytes().size() < 4) return out;
  const auto& b = s->Bytes();
  // The stream opens with the list's length in bytes, then 4 bytes per number. In a stream of 24
  // bytes 5 numbers fit: a length of 12 gives 3 of them, while a length of 40 asks for 10, so 5
  // are read and countTooLarge is set. A negative length gives an empty list and sets it too.
  const int64_t c = bytefield::GetI32(b.data());
  const int64_t fits = (static_cast<int64_t>(b.size()) - 4) / 4;
  const int64_t count = std::min<int64_t>(std::max<int64_t>(c, 0) / 4, fits);
  if (countTooLarge) *countTooLarge = c < 0 || c / 4 > fits;
  for (int64_t i = 0; i < count; ++i) out.push_back(bytefield::GetI32(b.data() + 4 + i * 4));
  return out;
}

// The property definitions of a custom object (after its file list) and the values of an instance.
bool LoadInstanceProperties(const TKDXoggetto& instance, const TKDXset* doc, TOvPropLoader& props) {
  // Field 17 of the instance names its custom object. On false nothing has been loaded into props.
  const TKDXoggetto* proto = Live(doc, instance.Record().I32(17));
  if (!proto || proto->Kind() != custom || !proto->FirstMemoryStream() || !instance.FirstMemoryStream()) return false;
  TMemoryStream defs(proto->FirstMemoryStream()->Bytes());
  const auto& b = defs.Bytes();
  if (b.size() < 4) return false;
  const int64_t c = bytefield::GetI32(b.data());
  if (c < 0 || c > static_cast<int64_t>(b.size()) - 4) return false;
  // Skips the length field and the c bytes of the file list. The seek moves a local stream, so the
  // custom object's own stream keeps its position.
  defs.Seek(4 + c, SeekOrigin::Begin);
  props.LoadDefinitions(defs);
  TMemoryStream values(instance.FirstMemoryStream()->Bytes());
  props.LoadValues(values);
  return true;
}

// The whole text has to be one decimal int32: "83886085" reads as 0x05000005, picture 5, while an
// empty text, "12x" or a value out of range gives def.
int32_t DecimalOr(const std::string& text, int32_t def) {
  int32_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty() ? v : def;
}

// Property values are object numbers written as decimal text. Kind 7 is compared for pictures,
// kinds 6 and 8 for other objects.
bool PropertyHolds(const TKDXoggetto& instance, const TKDXset* doc, ObjectNumber n, bool pictures) {
  TOvPropLoader props;
  if (!LoadInstanceProperties(instance, doc, props)) return false;
  for (size_t i = 0; i < props.Count(); ++i) {
    const TProp& p = props.Prop(i);
    const bool wanted = pictures ? p.Kind == 7 : (p.Kind == 6 || p.Kind == 8);
    if (wanted && DecimalOr(p.Value, -1) == n) return true;
  }
  return false;
}

}  // namespace

// ---- asking

uint8_t TKDXoggetto::RefersTo(ObjectNumber n) const {
  // Answers with a code for the place where n is found, or 0. The first match wins, so the order
  // of the checks decides the code: attribute markers first, then the fields that suit the kind of
  // n. AddReferenceCodes has to keep the same order.
  if (IsDeleted() || Unreadable(*this)) return 0;
  const TKDXset* doc = owner_;
  if (kind_ != custom && stream2_) {
    const std::string text = SecondText(*this);
    for (const char* m : kRefMarkers)
      if (text.find(std::string(m) + Hex8(n)) != std::string::npos) return 6;
  }
  const std::string pageText = kind_ == testoHtml ? MarkupTextForQuery() : std::string();
  // The first answer of the objects a page's markers name (pages among them are not asked).
  auto fromMarkers = [&]() -> uint8_t {
    // A named object is asked in turn and its code becomes the page's. Pages are skipped and no
    // other kind follows markers, so this goes one level deep and cannot loop.
    for (const auto& [at, m] : Markers(pageText)) {
      (void)at;
      if (m == n) return 1;
      const TKDXoggetto* o = Live(doc, m);
      if (!o || o->Kind() == testoHtml || o == this) continue;
      if (const uint8_t r = o->RefersTo(n)) return r;
    }
    return 0;
  };
  const TKDXrecord& r = record_;
  const int nk = KindOfNumber(n);
  // Past the attribute text, a keyword is looked up in a page's own slots alone; the objects its
  // markers name are not asked.
  if (nk == keyword) {
    if (kind_ != testoHtml) return 0;
    return PageKeywords::ReadFrom(r).Holds(IndexOfNumber(n)) ? 1 : 0;
  }
  if (nk == immagine) {
    const int32_t i = IndexOfNumber(n);
    // Brings both forms of a picture field to an index: 7 and 0x05000007 both become 7. The value
    // -1 is kept apart because masking it would give 0xFFFFFF, a valid index.
    auto low24 = [](int32_t v) { return v == -1 ? -1 : (v & 0xFFFFFF); };
    switch (kind_) {
      case testoHtml: return PageColours::ReadFrom(r).backgroundPicture == i ? 2 : fromMarkers();
      case tabellaHtml: {
        const TMemoryStream* s = stream1_.get();
        if (!s) return 0;
        // The cell count is the product of bytes 93 and 94, capped by the int32 values the stream
        // holds so that a short stream is not read past its end. A cell names picture 7 as
        // 0x03000007, not as 0x05000007.
        const int64_t cells = std::min<int64_t>(int64_t{r.U8(93)} * r.U8(94), static_cast<int64_t>(s->Bytes().size()) / 4);
        for (int64_t c = 0; c < cells; ++c)
          if (bytefield::GetI32(s->Bytes().data() + c * 4) == 0x3000000 + i) return 3;
        return 0;
      }
      case dbloc: return r.I32(47) == i ? 16 : 0;
      case immagineNew: return (r.I32(0) == i || r.I32(5) == i || r.I32(9) == i) ? 1 : 0;
      case inputStat: return Status() == 18 && low24(r.I32(112)) == i ? 8 : 0;
      case bottoneCGI: return low24(r.I32(177)) == i ? 9 : 0;
      case multiMedia:
        if (Status() != 6) return low24(r.I32(21)) == i ? 7 : 0;
        return PropertyHolds(*this, doc, n, true) ? 15 : 0;
      default: return 0;
    }
  }
  // From here n is neither a keyword nor a picture. A field that goes through Resolve answers for
  // the object a special link leads to, so holding the link or holding its target gives the same
  // code.
  switch (kind_) {
    case testoHtml: {
      if (TimedChange::ReadFrom(r).target == n) return 5;
      const HeaderFooter parts = HeaderFooter::ReadFrom(r);
      if (parts.header == n || parts.footer == n) return 4;
      return fromMarkers();
    }
    case speclink: return Status() == 1 && SpecialLinkRecord::ReadFrom(r).target == n ? 10 : 0;
    case shortObj: return Status() == 13 && Resolve(doc, r.I32(5)) == n ? 12 : 0;
    case custom: {
      if (nk != genLink) return 0;
      for (ObjectNumber f : FileList(*this))
        if (f == n) return 13;
      return 0;
    }
    case dbloc:
      for (int off : {51, 55, 59, 63})
        if (Resolve(doc, r.I32(off)) == n) return 16;
      return 0;
    case immagineNew:
      for (int a = 0; a < kAreaCount; ++a)
        if (Resolve(doc, r.I32(AreaOffset(a))) == n) return 11;
      return 0;
    case inputStat: return Status() == 18 && Resolve(doc, r.I32(108)) == n ? 8 : 0;
    case bottoneCGI: return Resolve(doc, r.I32(181)) == n ? 9 : 0;
    case multiMedia:
      // With status 6 field 17 names the custom object, and the property values may name n as
      // well. With another status field 17 is compared as it stands, without following a special
      // link.
      if (Status() == 6)
        return (Resolve(doc, r.I32(17)) == n || PropertyHolds(*this, doc, n, false)) ? 15 : 0;
      return r.I32(17) == n ? 14 : 0;
    default: return 0;
  }
}

// Answers for many numbers in one walk, where RefersTo would go through the text and fields once
// per number. Numbers without a reference are absent from the map.
std::unordered_map<ObjectNumber, uint8_t> TKDXoggetto::ReferenceCodes(const std::unordered_set<ObjectNumber>& asked) const {
  std::unordered_map<ObjectNumber, uint8_t> codes;
  AddReferenceCodes(asked, codes, false);
  return codes;
}

void TKDXoggetto::AddReferenceCodes(const std::unordered_set<ObjectNumber>& asked,
                                    std::unordered_map<ObjectNumber, uint8_t>& codes, bool named) const {
  if (asked.empty() || IsDeleted() || Unreadable(*this)) return;
  const TKDXset* doc = owner_;
  // Each number keeps the first code found, the checks made in the order RefersTo makes them. An object
  // a page's marker names answers for pictures and other objects, not for keywords.
  auto answer = [&](ObjectNumber n, uint8_t code) {
    // RefersTo settles a keyword before it looks at markers, so a keyword number in the attributes
    // of a named object must not count for the page.
    if (named && KindOfNumber(n) == keyword) return;
    if (asked.count(n)) codes.emplace(n, code);
  };
  // A number of neither a keyword nor a picture (those are asked through their own fields).
  auto other = [&](ObjectNumber n, uint8_t code) {
    if (KindOfNumber(n) != keyword && KindOfNumber(n) != immagine) answer(n, code);
  };
  // A picture field holding an index.
  auto picture = [&](int64_t index, uint8_t code) {
    // Turns away -1, which MakeObjectNumber would mask into picture 0xFFFFFF.
    if (index >= 0 && index <= 0xFFFFFF) answer(MakeObjectNumber(immagine, int32_t(index)), code);
  };
  if (kind_ != custom && stream2_) {
    const std::string text = SecondText(*this);
    for (const char* m : kRefMarkers) {
      for (size_t at = text.find(m); at != std::string::npos && at + 14 <= text.size(); at = text.find(m, at + 1)) {
        const std::string_view digits = std::string_view(text).substr(at + 6, 8);
        uint32_t v = 0;
        for (char c : digits) v = v * 16 + uint32_t(HexDigitValue(c));
        const ObjectNumber n = static_cast<ObjectNumber>(v);
        // The number is written back with Hex8 and compared with the digits, because RefersTo
        // searches for exactly that text. Digits in the other letter case therefore give no answer
        // in either method.
        if (asked.count(n) && Hex8(n) == digits) answer(n, 6);
      }
    }
  }
  const std::string pageText = kind_ == testoHtml ? MarkupTextForQuery() : std::string();
  const TKDXrecord& r = record_;
  auto low24 = [](int32_t v) { return v == -1 ? int64_t{-1} : int64_t{v & 0xFFFFFF}; };
  switch (kind_) {
    case testoHtml: {
      for (int32_t k : PageKeywords::ReadFrom(r).slot)
        if (k >= 0 && k <= 0xFFFFFF) answer(MakeObjectNumber(keyword, k), 1);
      // Background, timed change, header and footer come before the markers, as in RefersTo.
      // Moving one would change the code of a number found in two places.
      picture(PageColours::ReadFrom(r).backgroundPicture, 2);
      other(TimedChange::ReadFrom(r).target, 5);
      const HeaderFooter parts = HeaderFooter::ReadFrom(r);
      other(parts.header, 4);
      other(parts.footer, 4);
      // The objects the page's markers name answer for pictures and other objects, not for keywords.
      for (const auto& [at, m] : Markers(pageText)) {
        (void)at;
        if (KindOfNumber(m) != keyword) answer(m, 1);
        const TKDXoggetto* o = Live(doc, m);
        if (!o || o->Kind() == testoHtml || o == this) continue;
        o->AddReferenceCodes(asked, codes, true);
      }
      break;
    }
    case tabellaHtml:
      if (const TMemoryStream* s = stream1_.get()) {
        const int64_t cells = std::min<int64_t>(int64_t{r.U8(93)} * r.U8(94), static_cast<int64_t>(s->Bytes().size()) / 4);
        // Subtracting in 64 bits keeps a very negative cell from overflowing. A cell of -1 gives a
        // negative index, which picture turns away.
        for (int64_t c = 0; c < cells; ++c) picture(int64_t{bytefield::GetI32(s->Bytes().data() + c * 4)} - 0x3000000, 3);
      }
      break;
    case dbloc:
      picture(r.I32(47), 16);
      for (int off : {51, 55, 59, 63}) other(Resolve(doc, r.I32(off)), 16);
      break;
    case immagineNew:
      for (int off : {0, 5, 9}) picture(r.I32(off), 1);
      for (int a = 0; a < kAreaCount; ++a) other(Resolve(doc, r.I32(AreaOffset(a))), 11);
      break;
    case inputStat:
      if (Status() == 18) {
        picture(low24(r.I32(112)), 8);
        other(Resolve(doc, r.I32(108)), 8);
      }
      break;
    case bottoneCGI:
      picture(low24(r.I32(177)), 9);
      other(Resolve(doc, r.I32(181)), 9);
      break;
    case speclink:
      if (Status() == 1) other(SpecialLinkRecord::ReadFrom(r).target, 10);
      break;
    case shortObj:
      if (Status() == 13) other(Resolve(doc, r.I32(5)), 12);
      break;
    case custom:
      for (ObjectNumber f : FileList(*this))
        if (KindOfNumber(f) == genLink) answer(f, 13);
      break;
    case multiMedia:
      if (Status() != 6) {
        picture(low24(r.I32(21)), 7);
        other(r.I32(17), 14);
      } else {
        other(Resolve(doc, r.I32(17)), 15);
        TOvPropLoader props;
        if (LoadInstanceProperties(*this, doc, props))
          for (size_t i = 0; i < props.Count(); ++i) {
            const TProp& p = props.Prop(i);
            const int32_t v = DecimalOr(p.Value, -1);
            // The kind of the number is checked along with the kind of the property, matching the
            // way RefersTo picks its branch by the kind of n.
            if (p.Kind == 7 && KindOfNumber(v) == immagine) answer(v, 15);
            if (p.Kind == 6 || p.Kind == 8) other(v, 15);
          }
      }
      break;
    default: break;
  }
}

// ---- collecting

void TKDXoggetto::CollectReferences(std::vector<ObjectNumber>& list) const {
  // Appends the live pages, internet links and genLink objects reached from here, in the order
  // they are met. Entries already in list stay and are not doubled. A special link is replaced by
  // its target.
  if (IsDeleted() || Unreadable(*this)) return;
  const TKDXset* doc = owner_;
  auto add = [&](ObjectNumber v) {
    const ObjectNumber r = Resolve(doc, v);
    const TKDXoggetto* o = Live(doc, r);
    if (!o) return;
    if (o->Kind() != testoHtml && o->Kind() != internetLink && o->Kind() != genLink) return;
    if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
  };
  if (kind_ != custom && stream2_) {
    const std::string text = SecondText(*this);
    // "!RefI:" is not searched here, though RefersTo and DropReferencesTo look for it too.
    for (const char* m : {"!RefL:", "!RefP:", "!RefF:"}) {
      for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 6))
        if (at + 14 <= text.size()) add(static_cast<ObjectNumber>(ParseHex8(std::string_view(text).substr(at + 6))));
    }
  }
  const TKDXrecord& r = record_;
  switch (kind_) {
    case testoHtml: {
      for (const auto& [at, m] : Markers(MarkupTextForQuery())) {
        (void)at;
        add(m);
        const TKDXoggetto* o = Live(doc, m);
        // The named object adds its own references right after itself. Pages are added but not
        // entered, so two pages naming each other do not send the walk round in circles.
        if (o && o->Kind() != testoHtml && o != this) o->CollectReferences(list);
      }
      const HeaderFooter parts = HeaderFooter::ReadFrom(r);
      for (int32_t v : {TimedChange::ReadFrom(r).target, parts.header, parts.footer})
        if (v != -1) add(v);
      break;
    }
    case speclink:
      if (Status() == 1) add(SpecialLinkRecord::ReadFrom(r).target);
      break;
    case shortObj:
      if (Status() == 13) add(r.I32(5));
      break;
    case custom:
      if (stream1_ && stream1_->Bytes().size() >= 5)
        for (ObjectNumber f : FileList(*this)) add(f);
      break;
    case dbloc:
      for (int off : {51, 55, 59, 63}) add(r.I32(off));
      break;
    case immagineNew:
      for (int a = 0; a < kAreaCount; ++a) add(r.I32(AreaOffset(a)));
      break;
    case inputStat:
      if (Status() == 18) add(r.I32(108));
      break;
    case bottoneCGI: add(r.I32(181)); break;
    case multiMedia:
      // Status 5 adds nothing to the list, although DropReferencesTo still clears its field 17.
      if (Status() == 5) break;
      if (Status() == 6) {
        add(r.I32(17));
        TOvPropLoader props;
        if (LoadInstanceProperties(*this, doc, props))
          for (size_t i = 0; i < props.Count(); ++i)
            if (props.Prop(i).Kind == 6 || props.Prop(i).Kind == 8) add(DecimalOr(props.Prop(i).Value, -1));
      } else if (r.I32(17) != -1) {
        add(r.I32(17));
      }
      break;
    default: break;
  }
}

// ---- dropping

void TKDXoggetto::DropReferencesTo(ObjectNumber n) {
  // Clears n out of this object, out of special links it names and, for a page, out of the objects
  // its markers name. Past this check the document header is cleaned too, whichever object the
  // call is made on.
  if (IsDeleted() || Unreadable(*this)) return;
  TKDXset* doc = owner_;
  // v naming n becomes -1; v naming a jump to n keeps its link, whose target becomes -1.
  auto drop = [&](int32_t v) -> int32_t {
    if (v == n) return -1;
    // A field of 0x0A000005 stays as it is when that link points at n. The link's own record is
    // written instead, so other fields naming the link see the change.
    if (v >= 0 && KindOfNumber(v) == speclink) {
      TKDXoggetto* s = Live(doc, v);
      if (s && s->Status() == 1) {
        SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(s->Record());
        if (link.target == n) {
          link.target = -1;
          link.WriteTo(s->Record());
        }
      }
    }
    return v;
  };
  // Picture fields hold an index (kind 5 implied) or a full number.
  auto dropPicture = [&](int32_t v) -> int32_t {
    if (v == -1) return -1;
    // With n = 0x05000007 a field of 7 is widened to 0x05000007 for the comparison and ends as -1.
    // A field that does not match is given back as v, so an index stays an index.
    if (v < 0 || v > 0xFFFFFF) return drop(v);
    return drop(MakeObjectNumber(immagine, v)) == -1 ? -1 : v;
  };
  auto dropField = [&](int off) { record_.SetI32(off, drop(record_.I32(off))); };
  auto dropPictureField = [&](int off) { record_.SetI32(off, dropPicture(record_.I32(off))); };

  if (kind_ != custom && stream2_) {
    std::string text = stream2_->AsString();
    const auto [start, end] = AttributeRange(text);
    bool changed = false;
    for (const char* m : kRefMarkers) {
      const std::string key = std::string(m) + Hex8(n);
      for (size_t at = text.find(key, start); at != std::string::npos && at + key.size() <= end;
           at = text.find(key, at + key.size())) {
        // Eight characters replace eight, so start, end and the header length stay right during
        // the loop. The new digits are -1 in hexadecimal.
        text.replace(at + 6, 8, "ffffffff");
        changed = true;
      }
    }
    if (changed) SetSecondStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(text.begin(), text.end())));
  }
  if (doc) {
    DocumentHeader& h = doc->Header();
    // Header and footer go to -1, but summary and cover go to 0, which as an object number is page
    // 0.
    if (h.HeaderPage() == n) h.SetHeaderPage(-1);
    if (h.FooterPage() == n) h.SetFooterPage(-1);
    if (h.SummaryPage() == n) h.SetSummaryPage(0);
    if (h.CoverPage() == n) h.SetCoverPage(0);
    // The header keeps its background as a picture index: a deleted picture leaves it too.
    if (KindOfNumber(n) == immagine && h.BackgroundImage() == IndexOfNumber(n)) h.SetBackgroundImage(-1);
  }
  TKDXrecord& r = record_;
  switch (kind_) {
    case testoHtml: {
      // The markers are edited in the first stream itself, not in the text from
      // MarkupTextForQuery, so the conversion has to run before that stream is read.
      ConvertOldText();
      if (!stream1_) break;
      std::string text = stream1_->AsString();
      bool changed = false;
      // The offsets are all taken before the first edit and hold because each edit keeps the
      // length of the text.
      for (const auto& [at, m] : Markers(text)) {
        if (m == n) {
          text.replace(at + 2, 8, "ffffffff");
          changed = true;
          continue;
        }
        // Called for its effect on a special link: the marker stays and the link's target is
        // cleared.
        drop(m);
        TKDXoggetto* o = Live(doc, m);
        if (!o || o->Kind() == testoHtml || o == this) continue;
        // Read before the object drops its references, because the change is what counts: an
        // immagineNew object that loses its first picture now is reset and its marker cleared,
        // while one that had none before keeps its marker.
        const bool hadPicture = o->Kind() == immagineNew && o->Record().I32(0) != -1;
        o->DropReferencesTo(n);
        if (hadPicture && o->Record().I32(0) == -1) {
          text.replace(at + 2, 8, "ffffffff");
          changed = true;
          o->ResetToDefaults();
        }
      }
      if (changed) SetFirstStreamText(text);
      PageColours colours = PageColours::ReadFrom(r);
      colours.backgroundPicture = dropPicture(colours.backgroundPicture);
      colours.WriteTo(r);
      TimedChange change = TimedChange::ReadFrom(r);
      if (change.target == n) change.target = TimedChange::None;
      change.WriteTo(r);
      // A header or footer page deleted gives way to the document's own.
      HeaderFooter parts = HeaderFooter::ReadFrom(r);
      if (parts.header == n) parts.header = HeaderFooter::DocumentPart;
      if (parts.footer == n) parts.footer = HeaderFooter::DocumentPart;
      parts.WriteTo(r);
      break;
    }
    case tabellaHtml:
      if (KindOfNumber(n) == immagine && stream1_) {
        std::vector<uint8_t> b = stream1_->Bytes();
        const int64_t cells = std::min<int64_t>(int64_t{r.U8(93)} * r.U8(94), static_cast<int64_t>(b.size()) / 4);
        bool changed = false;
        for (int64_t c = 0; c < cells; ++c)
          if (bytefield::GetI32(b.data() + c * 4) == 0x3000000 + IndexOfNumber(n)) {
            // The cell is cleared in place, so the cell count and the stream length stay the same.
            bytefield::SetI32(b.data() + c * 4, -1);
            changed = true;
          }
        if (changed) SetFirstStream(std::make_unique<TMemoryStream>(std::move(b)));
      }
      break;
    case speclink:
      if (Status() == 1) {
        SpecialLinkRecord link = SpecialLinkRecord::ReadFrom(r);
        link.target = drop(link.target);
        link.WriteTo(r);
      }
      break;
    case shortObj:
      if (Status() == 13) dropField(5);
      break;
    case custom:
      // More than 7 bytes means that the length and at least one number are present. Dropped
      // entries become -1 and the list keeps its length, so the property definitions behind it do
      // not move.
      if (stream1_ && stream1_->Bytes().size() > 7) {
        bool tooLarge = false;
        const std::vector<ObjectNumber> files = FileList(*this, &tooLarge);
        std::vector<uint8_t> b = stream1_->Bytes();
        for (size_t i = 0; i < files.size(); ++i) bytefield::SetI32(b.data() + 4 + i * 4, drop(files[i]));
        SetFirstStream(std::make_unique<TMemoryStream>(std::move(b)));
        if (tooLarge) ShowError("Error in custom comp.");
      }
      break;
    case dbloc:
      for (int off : {51, 55, 59, 63}) dropField(off);
      break;
    case immagineNew:
      for (int off : {0, 5, 9}) dropPictureField(off);
      for (int a = 0; a < kAreaCount; ++a) dropField(AreaOffset(a));
      break;
    case inputStat:
      // The picture field is handled at any status, field 108 at status 18 alone.
      dropPictureField(112);
      if (Status() == 18) dropField(108);
      break;
    case bottoneCGI:
      dropField(181);
      dropPictureField(177);
      break;
    case multiMedia:
      if (Status() == 5) {
        dropField(17);
      } else if (Status() == 6) {
        // Field 17 is cleared before the properties are loaded through it. When n is the custom
        // object itself, the load returns false and the value stream stays as it was.
        dropField(17);
        TOvPropLoader props;
        if (LoadInstanceProperties(*this, doc, props)) {
          for (size_t i = 0; i < props.Count(); ++i) {
            TProp& p = props.Prop(i);
            if (p.Kind < 6 || p.Kind > 8) continue;
            const int32_t v = DecimalOr(p.Value, -1);
            const int32_t now = drop(v);
            // A value that is not a number reads as -1, comes back unchanged and so keeps its
            // text.
            if (now != v) p.Value = std::to_string(now);
          }
          auto out = std::make_unique<TMemoryStream>();
          props.SaveValues(*out);
          SetFirstStream(std::move(out));
        }
      } else {
        dropField(17);
        dropPictureField(21);
      }
      break;
    default: break;
  }
}

}  // namespace vellum

namespace vellum {

// ---- a copy for workers

ReferenceSnapshot TakeReferenceSnapshot(TKDXset& doc) {
  // Copies into plain data what PageReferences needs, so lists can be worked out later without the
  // document. Pages keep their raw text, while other objects have their references collected here.
  ReferenceSnapshot s;
  for (int kind = 0; kind < kKindListCount; ++kind) {
    for (int i = 0, n = doc.ObjectCount(kind); i < n; ++i) {
      TKDXoggetto* o = doc.GetObject(kind, i);
      if (!o || o->IsDeleted() || o->Kind() != kind) continue;
      const ObjectNumber number = o->Number();
      if (kind == testoHtml) {
        ReferenceSnapshot::Page page;
        page.number = number;
        // An unreadable page still gets an entry, with empty text and no fields, so its list comes
        // out empty.
        if (!Unreadable(*o)) {
          page.markup = o->MarkupTextForQuery();
          if (o->SecondStream()) page.attributes = SecondText(*o);
          const HeaderFooter parts = HeaderFooter::ReadFrom(o->Record());
          for (int32_t v : {TimedChange::ReadFrom(o->Record()).target, parts.header, parts.footer})
            if (v != -1) page.fields.push_back(v);
        }
        s.pages.push_back(std::move(page));
      } else {
        std::vector<ObjectNumber> refs;
        o->CollectReferences(refs);
        if (!refs.empty()) s.objectReferences.emplace(number, std::move(refs));
      }
      // What naming this object adds to a list: itself resolved, when that is a live page, link or file.
      const ObjectNumber r = Resolve(&doc, number);
      // A special link to page 3 is stored as leading to 3. A picture gets no entry, and a missing
      // entry makes PageReferences add nothing.
      const TKDXoggetto* target = Live(&doc, r);
      if (target && (target->Kind() == testoHtml || target->Kind() == internetLink || target->Kind() == genLink))
        s.leadsTo.emplace(number, r);
    }
  }
  return s;
}

// Builds the list in the order CollectReferences uses for a page: attributes, then markers with
// the objects they name, then fields. A change to one has to be made in the other.
std::vector<ObjectNumber> PageReferences(const ReferenceSnapshot& s, const ReferenceSnapshot::Page& page) {
  std::vector<ObjectNumber> list;
  auto addOne = [&](ObjectNumber r) {
    if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
  };
  auto add = [&](ObjectNumber v) {
    const auto it = s.leadsTo.find(v);
    if (it != s.leadsTo.end()) addOne(it->second);
  };
  const std::string& text = page.attributes;
  for (const char* m : {"!RefL:", "!RefP:", "!RefF:"})
    for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 6))
      if (at + 14 <= text.size()) add(static_cast<ObjectNumber>(ParseHex8(std::string_view(text).substr(at + 6))));
  for (const auto& [at, m] : Markers(page.markup)) {
    (void)at;
    add(m);
    if (m == page.number || KindOfNumber(m) == testoHtml) continue;
    // These references were resolved and filtered when the snapshot was taken, so they go in
    // without a lookup in leadsTo.
    const auto it = s.objectReferences.find(m);
    if (it != s.objectReferences.end())
      for (ObjectNumber r : it->second) addOne(r);
  }
  for (ObjectNumber v : page.fields) add(v);
  return list;
}

}  // namespace vellum
