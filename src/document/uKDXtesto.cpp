// Page objects.
#include "document/uKDXtesto.h"

#include "document/uKDXset.h"

namespace vellum {

// Gathers the object numbers a page text names, then uses that list to reset the objects the text
// owns before the page itself.
std::vector<ObjectNumber> PageTextMarkers(const std::string& text) {
  std::vector<ObjectNumber> out;
  // A marker needs eight characters after "<$", so one cut short by the end of the text ends the
  // search.
  for (size_t at = text.find("<$"); at != std::string::npos && at + 10 <= text.size(); at = text.find("<$", at + 2)) {
    uint32_t v = 0;
    for (size_t i = at + 2; i < at + 10; ++i) {
      const char c = text[i];
      const uint32_t d = (c >= '0' && c <= '9') ? static_cast<uint32_t>(c - '0')
                         : (c >= 'a' && c <= 'f') ? static_cast<uint32_t>(c - 'a' + 10)
                         : (c >= 'A' && c <= 'F') ? static_cast<uint32_t>(c - 'A' + 10)
                                                  : 0;  // digits that are not hexadecimal read as 0
      // Eight digits of four bits fill v exactly: "<$0000001F" gives 31.
      v = (v << 4) | d;
    }
    out.push_back(static_cast<ObjectNumber>(v));
  }
  return out;
}

void TKDXtesto::ResetToDefaults() {
  if (Registered() && Owner() && FirstMemoryStream()) {
    for (ObjectNumber n : PageTextMarkers(FirstMemoryStream()->AsString())) {
      const int k = KindOfNumber(n);
      const bool owned = k == tabellaHtml || k == speclink || k == shortObj || k == dbloc ||
                         (k >= immagineNew && k <= multiMedia && k != stileParagrafo && k != fontFace && k != formato);
      if (!owned) continue;
      TKDXoggetto* o = Owner()->ObjectByNumber(n);
      // A number may match no object, or name this page, whose reset would then read the same text
      // and call itself without end.
      if (o && o != this) o->ResetToDefaults();
    }
  }
  TKDXoggetto::ResetToDefaults();
}

}  // namespace vellum
