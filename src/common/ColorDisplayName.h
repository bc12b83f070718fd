// Short display names of colours ("Red", "Navy"; "0123456" style hexadecimal for unnamed ones).
#pragma once
#include <cstdint>
#include <string>

namespace vellum {

// The colour's identifier ("clRed", or "$" and eight upper-case hexadecimal digits when it has no
// name) from its third character on, at most 40 characters. Colours are 0x00BBGGRR; 0x80xxxxxx are
// system colours.
std::string ColorDisplayName(uint32_t color);

}  // namespace vellum
