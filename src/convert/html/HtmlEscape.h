// Text from a document made safe for where it lands in an exported HTML page.
#pragma once
#include <string>
#include <string_view>

namespace vellum {

// Element text: "&", "<" and ">" as references; control characters dropped.
std::string HtmlTextEscape(std::string_view text);
// A double- or single-quoted attribute value: also both quotes as references.
std::string HtmlAttrEscape(std::string_view text);
// The inside of an HTML comment: "--" never appears, and the text neither starts with ">" nor ends
// with "-", so the comment ends only where the writer ends it.
std::string HtmlCommentText(std::string_view text);
// A value inside a single-quoted script string: quotes become typographic ones, backslashes slashes,
// and "<", ">", "&" and control characters blanks (so "</script>" cannot end the script).
std::string ScriptStringText(std::string_view text);
// A script variable name: letters, digits and "_" stay, anything else becomes "_"; a leading digit or
// an empty name gets a "_" in front.
std::string ScriptIdentifier(std::string_view text);
// A file name the export may create: the last component of the path ("/" and "\" both separate), with
// every character but ASCII letters, digits, "-", "_" and "." made "_" and no leading "."; empty when
// nothing is left.
std::string SafeExportName(std::string_view path);
// A link address as written into HREF: addresses whose scheme is http, https, mailto or ftp, and
// addresses of the export's own pages (isExportPage), stay; anything else gives an empty text, which
// the writer treats as no link. Blanks around it and control characters are dropped first.
std::string SafeLinkAddress(std::string_view address, bool isExportPage);
// The scheme of an address in lower case ("" when it has none).
std::string AddressScheme(std::string_view address);

}  // namespace vellum
