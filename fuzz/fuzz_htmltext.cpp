// Fuzz target: decoding references and markup text, stream previews and window descriptions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/HexText.h"
#include "common/HtmlText.h"
#include "common/NameText.h"
#include "common/WindowDescription.h"

using namespace vellum;

// Walks the input one reference at a time, then gives the same bytes to the other decoders, whose
// results are dropped; the stream calls share one stream, each taking it as the last left it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t pos = 0; pos < text.size();) {
    const size_t before = pos;
    if (text[pos] == '&') DecodeHtmlEntity(text, pos);
    // Steps one byte when nothing was consumed, so the loop ends.
    if (pos <= before) pos = before + 1;
    if (pos > text.size()) __builtin_trap();
  }
  HtmlUnescape(text);
  HtmlToSafeText(text);
  TMemoryStream m(std::vector<uint8_t>(data, data + size));
  DecodeHtmlStreamText(m);
  StreamTextPreview(&m);
  WindowDescription d;
  d.ReadFrom(m);
  UnescapeHtmlStream(m);
  ParseHex8(text);
  ParseDecimalN(text, static_cast<int>(size));
  return 0;
}
