// New-document values of the document header.
#include "document/storage/DocumentHeader.h"

#include <algorithm>

namespace vellum {

// Takes the bytes from 84 up to the first zero. A field with no zero in it still ends at byte
// 1341, as the page tree number starts at 1342.
std::string DocumentHeader::Description() const {
  std::string s;
  for (int i = 84; i <= 1341 && U8(i) != 0; ++i) s.push_back(static_cast<char>(U8(i)));
  return s;
}

void DocumentHeader::SetDescription(const std::string& s) {
  // The cap of 1257 leaves room for the 0: with a full text it lands on 84 + 1257 = 1341, the last
  // byte of the field.
  const size_t n = std::min<size_t>(s.size(), 1341 - 84);
  for (size_t i = 0; i < n; ++i) SetU8(84 + static_cast<int>(i), static_cast<uint8_t>(s[i]));
  SetU8(84 + static_cast<int>(n), 0);
}

void DocumentHeader::SetStandardColours() {
  SetHeaderPage(-1);
  SetFooterPage(-1);
  SetI32(1736, 0xC0C0C0);
  SetBackgroundImage(-1);
  SetI16(1744, 1033);
  SetI32(1746, 0);
  SetI32(1750, 0xFF0000);
  SetI32(1754, 255);
}

void DocumentHeader::SetNewDocumentValues(const std::string& authors) {
  // Clearing comes first, as the lines below write only the fields that differ from zero.
  Fill(0);
  std::copy_n("NORO", 4, bytes_.begin());
  SetTitle("Untitled");
  SetAuthors(authors);
  SetKindCount(26);
  SetVersion(2);
  SetDocVersion(2);
  SetU8(1639, 1);  // cover switch, stored inverted
  SetU8(1641, 1);  // buttons shown
  SetStr(1642, 39, "Courier New");
  SetStr(1682, 39, "Times New Roman");
  SetPixelsPerInch(kDocumentPixelsPerInch);
  SetStandardColours();
  SetU8(1762, 1);  // CBindex
  SetU8(1784, 1);  // CBimage00
}

}  // namespace vellum
