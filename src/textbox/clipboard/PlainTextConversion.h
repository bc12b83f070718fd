// How the box turns its selection into plain text and plain text into a text clip: the converter layer,
// which sits above the box, registers the two conversions at start-up.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Streams.h"

namespace vellum {

class TKDXset;
class TKDXtesto;
class TKDXoggetto;

struct PlainTextConversion {
  // Paragraph markup (ended by a 0 byte) of the page into another format; inlineModel finds the object
  // of an inline-object marker.
  using MarkupConverter = std::function<std::string(TMemoryStream& markup, TKDXset* document, TKDXtesto* page,
                                                    const std::function<TKDXoggetto*(int32_t)>& inlineModel)>;
  // The plain text of the markup, without a terminator (reference markers of a wrapper text become
  // their texts).
  MarkupConverter markupToText;
  // A text clip (version 1) of the plain text, one paragraph per line in the style, or in wrapper mode.
  std::function<void(TStream& text, TStream& clip, TKDXset* document, int32_t style, bool wrapper)> textToClip;
  // RTF of the markup: a complete document ended by a 0 byte.
  MarkupConverter markupToRtf;
  // A text clip (version 1) of pasted RTF; the styles and pictures it brings join the document.
  std::function<void(TStream& rtf, TStream& clip, TKDXset* document, int32_t style)> rtfToClip;
};

void SetPlainTextConversion(PlainTextConversion conversion);
// Empty functions until the converter layer registered its own.
const PlainTextConversion& PlainTextConverter();

}  // namespace vellum
