// The named character references of HTML ("&OpenCurlyDoubleQuote;", "&mdash;", ...).
#pragma once
#include <string_view>

namespace vellum {

// The characters a reference name stands for (the name without "&" and ";", case counts); second is 0
// for a name of one character. False for a name that is not in the table.
bool LookUpNamedReference(std::string_view name, char32_t& first, char32_t& second);

}  // namespace vellum
