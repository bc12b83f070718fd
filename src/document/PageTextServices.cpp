// Style renumbering, placeholder resolution and the import name of pages.
#include "document/PageTextServices.h"

#include "common/ByteFields.h"
#include "common/uMessages.h"
#include "document/uKDXoggetto.h"
#include "document/uKDXset.h"

namespace vellum {

// Works on the two streams of a page: it rewrites paragraph style numbers in the markup of the
// first and reads a length-prefixed name out of the second. The style pass copies the text tag by
// tag into a new string, so a tag it does not recognise goes over unchanged. Renumbering 3 to 7
// turns "<Z S3 >" into "<Z S7 >" but leaves "<Z S30 >", because the whole number text is compared.
bool RenumberStyle(TKDXoggetto& page, int oldStyle, int newStyle) {
  if (!page.FirstMemoryStream()) return true;
  const std::string text = page.FirstMemoryStream()->AsString();
  std::string out;
  out.reserve(text.size());
  bool changed = false;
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
        ShowError("Truncated line!");
        // Only "<Z" is passed on and the search resumes right behind it, so later tags are still
        // found.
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
  return true;
}

void ResolvePagePlaceholders(TKDXoggetto&) {}

std::string PageImportName(const TKDXoggetto& page) {
  const TMemoryStream* s = page.SecondStream();
  if (!s || s->Bytes().size() < 8) return std::string();
  const auto& b = s->Bytes();
  const int64_t n = bytefield::GetI32(b.data() + 4);
  // The length at byte 4 must fit behind the 8 header bytes: a stream of 20 bytes allows a name of
  // at most 12.
  if (n <= 0 || n > static_cast<int64_t>(b.size()) - 8) return std::string();
  return std::string(b.begin() + 8, b.begin() + 8 + n);
}

}  // namespace vellum
