// Text metrics of a font by name, the family read from the font's own classification tables.
#include "text/FontTextMetrics.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>

#include "platform/Win1252.h"
#include "text/TextMeasurer.h"

namespace vellum {

namespace {
// The bytes go through uint8_t because char may be signed, and a byte from 0x80 up would otherwise
// set the higher bits. The caller must have checked that at + 1 lies inside the table.
int BigEndian16(const QByteArray& t, int at) {
  return static_cast<int16_t>((static_cast<uint8_t>(t[at]) << 8) | static_cast<uint8_t>(t[at + 1]));
}
uint32_t BigEndian32(const QByteArray& t, int at) {
  return (uint32_t(uint8_t(t[at])) << 24) | (uint32_t(uint8_t(t[at + 1])) << 16) |
         (uint32_t(uint8_t(t[at + 2])) << 8) | uint32_t(uint8_t(t[at + 3]));
}
}  // namespace

uint8_t PitchAndFamilyOfTables(const QByteArray& os2, const QByteArray& post) {
  // OS/2: family class (int16) at 30, then the ten classification digits at 32.
  const bool hasClass = os2.size() >= 42;
  // The class is the high byte and the subclass below it is dropped: 0x0802 gives class 8. A table
  // too short for all ten digits counts as having none, and the zeros lead to ffDontCare unless
  // "post" says fixed pitch.
  const int familyClass = hasClass ? (BigEndian16(os2, 30) >> 8) & 0xFF : 0;
  const int kind = hasClass ? uint8_t(os2[32]) : 0, serif = hasClass ? uint8_t(os2[33]) : 0,
            proportion = hasClass ? uint8_t(os2[35]) : 0;
  // Byte 12 of "post" starts its fixed-pitch flag, where nonzero means monospaced. The proportion
  // digit means monospaced at 9 only for kind 2, Latin text, hence the test of both.
  const bool fixed = (post.size() >= 16 && BigEndian32(post, 12) != 0) || (kind == 2 && proportion == 9);
  // The first match wins: pitch, then class, then digits. Classes not listed, such as 0, fall
  // through to the digits.
  uint8_t family = ffDontCare;
  if (fixed) family = ffModern;
  else if (familyClass >= 1 && familyClass <= 7) family = ffRoman;
  else if (familyClass == 8) family = ffSwiss;
  else if (familyClass == 9 || familyClass == 12) family = ffDecorative;
  else if (familyClass == 10) family = ffScript;
  else if (kind == 3) family = ffScript;
  else if (kind == 4 || kind == 5) family = ffDecorative;
  else if (kind == 2) family = serif >= 11 && serif <= 13 ? ffSwiss : ffRoman;
  // Family and flags share no bits, so they can be joined: a proportional swiss font with tables
  // gives 0x20 + 0x01 + 0x06 = 0x27, a fixed one 0x36.
  uint8_t bits = family;
  if (!fixed) bits |= tmpfVariablePitch;
  if (!os2.isEmpty() || !post.isEmpty()) bits |= tmpfVector | tmpfTrueType;
  return bits;
}

FontTextMetrics MeasureFontTextMetrics(const std::string& name) {
  QFont font(ToUnicode(name));
  font.setPixelSize(PointsToPixels(8));
  const QFontMetrics m(font);
  FontTextMetrics r;
  r.height = m.height();
  r.ascent = m.ascent();
  r.descent = m.descent();
  r.averageCharWidth = m.averageCharWidth();
  r.maxCharWidth = m.maxWidth();
  // The tables come from the font Qt resolved the name to, which may be another family than the
  // one asked for.
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
  const QByteArray post = raw.isValid() ? raw.fontTable("post") : QByteArray();
  // Without tables the family stays unknown, and the pitch bit alone is set from Qt's own answer
  // about the resolved font.
  if (os2.isEmpty() && post.isEmpty())
    r.pitchAndFamily = QFontInfo(font).fixedPitch() ? ffDontCare : tmpfVariablePitch;
  else
    r.pitchAndFamily = PitchAndFamilyOfTables(os2, post);
  return r;
}

}  // namespace vellum
