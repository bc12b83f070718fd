// Escaping of document texts for HTML pages, comments, scripts, file names and link addresses.
#include "convert/html/HtmlEscape.h"

#include "platform/Win1252.h"

namespace vellum {

namespace {

// Element text escapes the markup characters; attribute values also both quotes. Control characters
// other than blanks are dropped and the blanks become spaces.
std::string EscapeMarkup(std::string_view t, bool quotes) {
  std::string out;
  out.reserve(t.size());
  // Read as unsigned, bytes from 128 up pass the `c >= 32` test below; as signed values they would
  // count as negative and be dropped.
  for (unsigned char c : t) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
      case '\'':
        // The numeric form serves for the apostrophe because HTML 4 defines no named reference for
        // it.
        if (quotes) out += c == '"' ? "&quot;" : "&#39;";
        else out += static_cast<char>(c);
        break;
      default:
        if (c >= 32 && c != 127) out += static_cast<char>(c);
        else if (c == '\t' || c == '\n' || c == '\r') out += ' ';
    }
  }
  return out;
}

}  // namespace

std::string HtmlTextEscape(std::string_view t) { return EscapeMarkup(t, false); }

std::string HtmlAttrEscape(std::string_view t) { return EscapeMarkup(t, true); }

std::string HtmlCommentText(std::string_view t) {
  std::string out;
  for (unsigned char c : t) {
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') continue;
    // The test looks at what was written, not at the input, so two hyphens parted only by a
    // dropped control character are still separated: "a---b" becomes "a- - -b".
    if (c == '-' && !out.empty() && out.back() == '-') out += ' ';
    out += static_cast<char>(c);
  }
  if (!out.empty() && out.front() == '>') out.insert(0, " ");
  // A final hyphen would otherwise run into the "-->" that closes the comment.
  if (!out.empty() && out.back() == '-') out += ' ';
  // "<!--" inside a comment is harmless to browsers but a nested opener confuses validators.
  for (size_t at = out.find("<!"); at != std::string::npos; at = out.find("<!", at + 2)) out[at] = ' ';
  return out;
}

std::string ScriptStringText(std::string_view t) {
  std::string out;
  for (unsigned char c : t) {
    // Codes 148 and 146 are the closing curly quotes of Windows-1252. Each input byte gives
    // exactly one output byte, so the length stays the same.
    if (c == '"') out += static_cast<char>(148);
    else if (c == '\'') out += static_cast<char>(146);
    else if (c == '\\') out += '/';
    else if (c < 32 || c == 127 || c == '<' || c == '>' || c == '&') out += ' ';
    else out += static_cast<char>(c);
  }
  return out;
}

std::string ScriptIdentifier(std::string_view t) {
  std::string out;
  for (unsigned char c : t)
    out += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') ? static_cast<char>(c)
                                                                                                     : '_';
  // Runs after the replacement, so "2nd part" first becomes "2nd_part" and then "_2nd_part".
  if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(0, "_");
  return out;
}

std::string SafeExportName(std::string_view path) {
  // A path that ends in a separator leaves an empty last component, and so an empty result.
  const size_t cut = path.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string out;
  for (unsigned char c : last)
    out += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
               ? static_cast<char>(c)
               : '_';
  while (!out.empty() && out[0] == '.') out[0] = '_';
  // The loop above stops once the first dot is replaced, so ".." becomes "_." and no longer means
  // the parent folder.
  return out;
}

std::string AddressScheme(std::string_view a) {
  size_t i = 0;
  while (i < a.size() && ((a[i] >= 'a' && a[i] <= 'z') || (a[i] >= 'A' && a[i] <= 'Z') ||
                          (i > 0 && ((a[i] >= '0' && a[i] <= '9') || a[i] == '+' || a[i] == '-' || a[i] == '.'))))
    ++i;
  // The scan must stop exactly at a colon: "page.htm#a:b" stops at "#" and so has no scheme.
  if (i == 0 || i >= a.size() || a[i] != ':') return std::string();
  return LowerCase1252(a.substr(0, i));
}

std::string SafeLinkAddress(std::string_view address, bool isExportPage) {
  // Browsers drop control characters anywhere in an address and blanks around it ("java\tscript:").
  std::string a;
  for (unsigned char c : address)
    if (c > 32 && c != 127) a += static_cast<char>(c);
    else if (c == ' ') a += "%20";
  while (a.rfind("%20", 0) == 0) a.erase(0, 3);
  while (a.size() >= 3 && a.compare(a.size() - 3, 3, "%20") == 0) a.erase(a.size() - 3);
  if (a.empty()) return a;
  // The scheme is taken from the cleaned text. In the raw "java\tscript:" the scan would stop at
  // the tab and find no scheme, which the export page case below would let through.
  const std::string scheme = AddressScheme(a);
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp") return a;
  // Being an export page excuses only a missing scheme; an address with any other scheme is still
  // refused.
  if (scheme.empty() && isExportPage) return a;
  return std::string();
}

}  // namespace vellum
