// Windows-1252 texts: the model keeps 8-bit texts as std::string bytes; these convert at the edges.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace vellum {

// Every byte maps to one character (the five unassigned codes map to the C1 controls of the same value).
QString ToUnicode(std::string_view bytes);
// A message of the program: 1252 text that may hold file names as the system spells them (UTF-8). Each
// well-formed UTF-8 sequence is read as one character, every other byte as its 1252 character.
QString MessageToUnicode(std::string_view bytes);
// A character with no Windows-1252 code becomes "?".
std::string FromUnicode(const QString& text);
// One character in each direction; FromUnicodeChar returns '?' when there is no code.
char16_t CharToUnicode(unsigned char c);
char FromUnicodeChar(char16_t u);

// Upper and lower case of a 1252 byte, as the Windows ANSI case tables do (letters with accents included).
unsigned char UpperChar1252(unsigned char c);
unsigned char LowerChar1252(unsigned char c);
std::string UpperCase1252(std::string_view s);
std::string LowerCase1252(std::string_view s);
// Comparison without regard to case; <0, 0, >0.
int CompareText1252(std::string_view a, std::string_view b);
inline bool SameText1252(std::string_view a, std::string_view b) { return CompareText1252(a, b) == 0; }

}  // namespace vellum
