// Hexadecimal object numbers and colours, font-style bits and small number parsers of stored texts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum {

// Skips one leading "$", then reads exactly 8 hexadecimal digits (either case); a non-digit or a
// position past the end counts as 0.
uint32_t ParseHex8(std::string_view text);
// ParseHex8, split into kind (top 8 bits) and index (low 24 bits).
uint32_t HexToObjectNumber(std::string_view text, uint8_t& kind, uint32_t& index);
// Writes (kind << 24) | (index & 0xFFFFFF) as 8 lower-case digits into buffer, after its "$" when it
// starts with one; the buffer grows when it is too short.
void WriteHex8(std::string& buffer, uint8_t kind, uint32_t index);
// The low count digits (count 1 to 8) of number, lower case, most significant first.
std::string IntToHexDigits(uint32_t number, int count);
int HexDigitValue(char c);          // 0-15, 0 for non-digits
char NibbleToHexChar(unsigned v);  // "0"-"9", "A"-"F"; "0" above 15

// Colours are 0x00BBGGRR.
uint32_t HtmlColorToColor(std::string_view text);  // "#rrggbb" (first character not tested); 0 when shorter
uint32_t HexColorToColor(std::string_view text);   // "rrggbb" at the start; 0 when shorter
std::string ColorToHtml(uint32_t color);           // "RRGGBB", upper case, without "#"

// Font-style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
inline uint8_t FontStylesToBits(uint8_t b) { return b & 0x0F; }
inline uint8_t MergeFontStyleBits(uint8_t styles, uint8_t b) { return static_cast<uint8_t>((b & 0xF0) | (styles & 0x0F)); }
inline uint8_t FontStylesDiff(uint8_t a, uint8_t b) { return (a ^ b) & 0x0F; }
std::string FontStyleLabel(uint8_t bits);  // "Italic " then "Bold "

// Keeps only "-" and the digits and reads that as a decimal number; def when it is none.
int DigitsToInt(std::string_view text, int def);
// The first n characters as a decimal number with an optional leading "-"; each character counts as its
// code minus 48 without a check; characters past the end of text are not read.
int ParseDecimalN(std::string_view text, int n);
bool IsNotInteger(std::string_view text);  // empty, or a character other than digits and "-"
bool IsNotHex(std::string_view text);      // false below 2 characters; a non-digit after the first
int CompareBytes(const void* a, const void* b, size_t n);  // -1, 0, 1 (unsigned bytes)

}  // namespace vellum
