// The stream in which an object keeps its HTML wrapper text: a skipped block, then the text.
#pragma once
#include <string>

#include "platform/Streams.h"

namespace vellum {

// Reads from the stream's start: int32 n, n bytes skipped, then the rest is the text (a 0 byte and what
// follows it end the text). False, with text empty, when n is negative or runs past the stream's end.
bool ReadWrapperText(TStream& stream, std::string& text);
// Writes int32 0, the text and a 0 byte.
void WriteWrapperText(TStream& stream, const std::string& text);

}  // namespace vellum
