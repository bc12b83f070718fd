// Hexadecimal numbers and colours, font-style bits and number parsing.
#include "common/HexText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vellum {

namespace {
// The value of every byte as a hex digit, 0 for the others.
struct HexDigits {
  uint8_t value[256] = {};
  constexpr HexDigits() {
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
  }
};
// Built at compile time, so it can be used even while other statics are being initialised.
constexpr HexDigits kHexDigits;
}  // namespace

// The cast matters where char is signed: a byte above 0x7F would otherwise be a negative index.
int HexDigitValue(char c) { return kHexDigits.value[static_cast<unsigned char>(c)]; }

char NibbleToHexChar(unsigned v) { return v > 15 ? '0' : "0123456789ABCDEF"[v]; }

uint32_t ParseHex8(std::string_view text) {
  if (!text.empty() && text[0] == '$') text.remove_prefix(1);
  uint32_t value = 0;
  const size_t n = std::min<size_t>(text.size(), 8);
  for (size_t i = 0; i < n; ++i) value = (value << 4) | kHexDigits.value[static_cast<unsigned char>(text[i])];
  // Has to come before the shift below, which would be by 32 bits for an empty text, and that is
  // undefined.
  if (n == 0) return 0;
  // "$1A" reads as 0x1A000000, not 0x1A.
  return n < 8 ? value << (4 * (8 - n)) : value;  // missing digits count as 0
}

uint32_t HexToObjectNumber(std::string_view text, uint8_t& kind, uint32_t& index) {
  const uint32_t number = ParseHex8(text);
  kind = static_cast<uint8_t>(number >> 24);
  index = number & 0xFFFFFF;
  return number;
}

std::string IntToHexDigits(uint32_t number, int count) {
  if (count < 1) count = 1;
  if (count > 8) count = 8;
  std::string out(static_cast<size_t>(count), '0');
  // Fills from the right, taking the lowest four bits each time; higher digits that do not fit are
  // dropped, so 0x1234 with count 2 gives "34".
  for (int i = count - 1; i >= 0; --i, number >>= 4) out[static_cast<size_t>(i)] = "0123456789abcdef"[number & 15];
  return out;
}

void WriteHex8(std::string& buffer, uint8_t kind, uint32_t index) {
  const size_t at = !buffer.empty() && buffer[0] == '$' ? 1 : 0;
  // The bytes added here are all overwritten below; text after the eight digits stays as it was.
  if (buffer.size() < at + 8) buffer.resize(at + 8);
  const std::string digits = IntToHexDigits((static_cast<uint32_t>(kind) << 24) | (index & 0xFFFFFF), 8);
  buffer.replace(at, 8, digits);
}

namespace {
uint32_t ColorFromDigits(std::string_view d) {
  // The first pair of digits is red and goes into the lowest byte: "FF8000" becomes 0x000080FF.
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(HexDigitValue(d[i]) * 16 + HexDigitValue(d[i + 1])); };
  return byte(0) | (byte(2) << 8) | (byte(4) << 16);
}
}  // namespace

uint32_t HtmlColorToColor(std::string_view text) { return text.size() < 7 ? 0 : ColorFromDigits(text.substr(1, 6)); }
uint32_t HexColorToColor(std::string_view text) { return text.size() < 6 ? 0 : ColorFromDigits(text.substr(0, 6)); }

std::string ColorToHtml(uint32_t color) {
  std::string out;
  // Starts at the lowest byte, red, and so reverses ColorFromDigits; the top byte is ignored.
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned b = (color >> shift) & 0xFF;
    out.push_back(NibbleToHexChar(b >> 4));
    out.push_back(NibbleToHexChar(b & 15));
  }
  return out;
}

std::string FontStyleLabel(uint8_t bits) {
  std::string out;
  if (bits & fsItalic) out += "Italic ";
  if (bits & fsBold) out += "Bold ";
  return out;
}

int DigitsToInt(std::string_view text, int def) {
  std::string kept;
  for (char c : text)
    if (c == '-' || (c >= '0' && c <= '9')) kept.push_back(c);
  int value = 0;
  const auto [end, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), value);
  // The whole kept text must be one number that fits an int: "12 px" gives 12, while "1-2" stops
  // at the second "-" and gives def.
  return kept.empty() || ec != std::errc() || end != kept.data() + kept.size() ? def : value;
}

int ParseDecimalN(std::string_view text, int n) {
  const size_t count = n < 0 ? 0 : std::min(static_cast<size_t>(n), text.size());
  size_t i = 0;
  const bool negative = count > 0 && text[0] == '-';
  if (negative) i = 1;
  // Unsigned arithmetic: overlong inputs wrap instead of overflowing.
  uint32_t value = 0;
  // A character below "0" takes away: "1 " with n 2 gives 10 - 16 = -6.
  for (; i < count; ++i) value = value * 10u + static_cast<uint32_t>(static_cast<unsigned char>(text[i]) - 48);
  return static_cast<int>(negative ? 0u - value : value);
}

// Tests the characters only, not where a "-" stands, so "-" and "1-2" also give false.
bool IsNotInteger(std::string_view text) {
  if (text.empty()) return true;
  for (char c : text)
    if (c != '-' && (c < '0' || c > '9')) return true;
  return false;
}

bool IsNotHex(std::string_view text) {
  if (text.size() < 2) return false;
  // Starts at 1 because the first character, where "$" may stand, is not tested.
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return true;
  }
  return false;
}

int CompareBytes(const void* a, const void* b, size_t n) {
  // Returns before the pointers are used, as memcmp needs valid ones even for a length of 0.
  if (n == 0) return 0;
  const int r = std::memcmp(a, b, n);
  // memcmp promises only the sign of its result, so it is brought to -1, 0 or 1 here.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace vellum
