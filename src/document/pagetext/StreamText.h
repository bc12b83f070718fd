// Texts kept in object streams: up to their first 0 byte, and with markup escapes undone.
#pragma once
#include <string>

namespace vellum {

class TMemoryStream;

// The stream's bytes up to the first 0 byte; empty for no stream.
std::string TextOfStream(const TMemoryStream* s);
// "&amp;", "&lt;" and "&gt;" back to the characters they stand for; anything else as it is.
std::string DecodeMarkupEscapes(const std::string& s);

}  // namespace vellum
