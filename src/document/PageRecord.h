// Fields of a page's record (kind 0) by name: colours and background, keywords, timed change, header and footer.
// Each is read whole from the record and written whole back; the bytes around a field keep their values.
#pragma once
#include <array>
#include <cstdint>

#include "document/storage/TKDXrecord.h"

namespace vellum {

// Colours are 0x00BBGGRR values as stored (a top byte of 0x80 names a system colour).
struct PageColours {
  static constexpr int BackgroundPictureAt = 85;  // int32
  static constexpr int TextAt = 89;               // int32
  static constexpr int LinkAt = 93;               // int32
  static constexpr int VisitedAt = 97;            // int32
  static constexpr int BackgroundAt = 101;        // int32
  static constexpr int FixedBackgroundAt = 288;   // byte

  int32_t backgroundPicture = -1;  // index of a picture object (kind 5), -1 none
  int32_t text = 0;
  int32_t link = 0;
  int32_t visited = 0;
  int32_t background = 0;
  // 1: the background picture does not scroll with the text. Kept as stored (a reset page holds 0xFF).
  uint8_t fixedBackground = 0;

  bool FixedBackground() const { return fixedBackground == 1; }

  bool operator==(const PageColours&) const = default;

  static PageColours ReadFrom(const TKDXrecord& r) {
    PageColours c;
    c.backgroundPicture = r.I32(BackgroundPictureAt);
    c.text = r.I32(TextAt);
    c.link = r.I32(LinkAt);
    c.visited = r.I32(VisitedAt);
    c.background = r.I32(BackgroundAt);
    c.fixedBackground = r.U8(FixedBackgroundAt);
    return c;
  }
  void WriteTo(TKDXrecord& r) const {
    r.SetI32(BackgroundPictureAt, backgroundPicture);
    r.SetI32(TextAt, text);
    r.SetI32(LinkAt, link);
    r.SetI32(VisitedAt, visited);
    r.SetI32(BackgroundAt, background);
    r.SetU8(FixedBackgroundAt, fixedBackground);
  }
};

// Twenty slots of keyword object indexes (kind 4); a negative slot is empty (-1 as written).
struct PageKeywords {
  static constexpr int At = 105;  // 20 x int32
  static constexpr int Slots = 20;
  static constexpr int32_t Empty = -1;

  std::array<int32_t, Slots> slot{};

  // Whether a slot holds the keyword of that index.
  bool Holds(int32_t keywordIndex) const {
    for (int32_t k : slot)
      if (k == keywordIndex) return true;
    return false;
  }

  bool operator==(const PageKeywords&) const = default;

  static PageKeywords ReadFrom(const TKDXrecord& r) {
    PageKeywords k;
    for (int i = 0; i < Slots; ++i) k.slot[static_cast<size_t>(i)] = r.I32(At + 4 * i);
    return k;
  }
  void WriteTo(TKDXrecord& r) const {
    for (int i = 0; i < Slots; ++i) r.SetI32(At + 4 * i, slot[static_cast<size_t>(i)]);
  }
};

// The page changes by itself to another page after a number of seconds.
struct TimedChange {
  static constexpr int SecondsAt = 221;  // int16
  static constexpr int TargetAt = 227;   // int32
  static constexpr int32_t None = -1;

  int16_t seconds = 0;
  int32_t target = None;  // object number of the page shown when the time is up

  bool Set() const { return target != None; }

  bool operator==(const TimedChange&) const = default;

  static TimedChange ReadFrom(const TKDXrecord& r) { return {r.I16(SecondsAt), r.I32(TargetAt)}; }
  void WriteTo(TKDXrecord& r) const {
    r.SetI16(SecondsAt, seconds);
    r.SetI32(TargetAt, target);
  }
};

// The pages shown above and below the page's text: a page number, the document's own part, or none.
struct HeaderFooter {
  static constexpr int HeaderAt = 231;  // int32
  static constexpr int FooterAt = 235;  // int32
  static constexpr int32_t DocumentPart = -1;  // the document's header (or footer) page
  static constexpr int32_t None = -2;

  int32_t header = DocumentPart;
  int32_t footer = DocumentPart;

  // The setting of one part: 0 the header, 1 the footer.
  int32_t Part(int part) const { return part == 0 ? header : footer; }

  bool operator==(const HeaderFooter&) const = default;

  static HeaderFooter ReadFrom(const TKDXrecord& r) { return {r.I32(HeaderAt), r.I32(FooterAt)}; }
  void WriteTo(TKDXrecord& r) const {
    r.SetI32(HeaderAt, header);
    r.SetI32(FooterAt, footer);
  }
};

}  // namespace vellum
