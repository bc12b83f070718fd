// HTML character references and the escaping of text for HTML, forms and URLs (Windows-1252 bytes).
#pragma once
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/Streams.h"

namespace vellum {

// 104 names: "quot", "amp", "lt", "gt" twice (lower, upper case), then the names of characters 160-255.
extern const char* const HtmlEntityNames[104];
// The character an entry of HtmlEntityNames stands for.
unsigned char HtmlEntityChar(int entry);

// Decodes one reference at text[pos] == '&' and moves pos past what it used (see the .cpp for the
// exact rules, which stored texts rely on). Never reads past the end of text.
char DecodeHtmlEntity(std::string_view text, size_t& pos);
// The same, with the three references paragraph markup itself writes ("&amp;", "&lt;", "&gt;", each the
// first of its letter in the table) decoded in place, for the walks over whole pages.
inline char DecodeMarkupEntity(std::string_view text, size_t& pos) {
  if (pos + 4 <= text.size() && text[pos + 3] == ';') {
    const char a = text[pos + 1], b = text[pos + 2];
    if (a == 'l' && b == 't') return pos += 4, '<';
    if (a == 'g' && b == 't') return pos += 4, '>';
  } else if (pos + 5 <= text.size() && text[pos + 1] == 'a' && text[pos + 2] == 'm' && text[pos + 3] == 'p' &&
             text[pos + 4] == ';') {
    return pos += 5, '&';
  }
  return DecodeHtmlEntity(text, pos);
}
// Position just past the ">" that ends the tag at text[pos] == '<', or the end of text, for the same walks.
inline size_t MarkupTagEnd(std::string_view text, size_t pos) {
  // Tags are short: a few bytes are looked at one by one before the search of the rest.
  const size_t near = std::min(text.size(), pos + 24);
  for (size_t e = pos; e < near; ++e)
    if (text[e] == '>') return e + 1;
  const size_t e = text.find('>', near);
  return e == std::string_view::npos ? text.size() : e + 1;
}
// Every reference of text decoded.
std::string HtmlUnescape(std::string_view text);
// One character for HTML: the three specials and 160-251 as references, nothing for 1-31.
std::string CharToHtml(unsigned char c);
// "&", "<", ">" escaped and each tab replaced by eight blanks.
std::string TextToHtml(std::string_view text);
// Replace the stream's content by its escaped / decoded form; position 0 afterwards.
void EscapeHtmlStream(TStream& stream);
void UnescapeHtmlStream(TStream& stream);
// The stream's text from position 0 up to its first 0 byte, with the references of paragraph markup
// ("&amp;", "&gt;", "&lt;") and any other reference decoded.
std::string DecodeHtmlStreamText(TStream& stream);
// Like DecodeHtmlStreamText on a text, but "&&" and "&a..." give "+", "&g..." "]" and "&l..." "[".
std::string HtmlToSafeText(std::string_view text);
std::string DoubleQuotes(std::string_view text);
// CR, LF, "&" and "=" as "%0d", "%0a", "%26", "%3d"; stops at a 0 character.
std::string EscapeFormValue(std::string_view text);
// Letters, digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+", every other byte "%" + two digits.
std::string UrlEscape(std::string_view text);

}  // namespace vellum
