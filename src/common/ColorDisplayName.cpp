// Colour identifiers for undo captions and colour swatches.
#include "common/ColorDisplayName.h"

#include <cstdio>

namespace vellum {
namespace {

// Turns a colour value into a short text by looking for an exact match in a fixed table and
// falling back to hexadecimal digits. Both ways first build an identifier, whose first two
// characters are then cut off in one place.
struct NamedColor {
  uint32_t value;
  const char* name;
};

// In lookup order: the first name of a value wins.
const NamedColor kColors[] = {
    {0x000000, "clBlack"},   {0x000080, "clMaroon"},  {0x008000, "clGreen"},   {0x008080, "clOlive"},
    {0x800000, "clNavy"},    {0x800080, "clPurple"},  {0x808000, "clTeal"},    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},  {0x0000FF, "clRed"},     {0x00FF00, "clLime"},    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},    {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},    {0xFFFFFF, "clWhite"},
    {0x80000000, "clScrollBar"},        {0x80000001, "clBackground"},     {0x80000002, "clActiveCaption"},
    {0x80000003, "clInactiveCaption"},  {0x80000004, "clMenu"},           {0x80000005, "clWindow"},
    {0x80000006, "clWindowFrame"},      {0x80000007, "clMenuText"},       {0x80000008, "clWindowText"},
    {0x80000009, "clCaptionText"},      {0x8000000A, "clActiveBorder"},   {0x8000000B, "clInactiveBorder"},
    {0x8000000C, "clAppWorkSpace"},     {0x8000000D, "clHighlight"},      {0x8000000E, "clHighlightText"},
    {0x8000000F, "clBtnFace"},          {0x80000010, "clBtnShadow"},      {0x80000011, "clGrayText"},
    {0x80000012, "clBtnText"},          {0x80000013, "clInactiveCaptionText"}, {0x80000014, "clBtnHighlight"},
    {0x80000015, "cl3DDkShadow"},       {0x80000016, "cl3DLight"},        {0x80000017, "clInfoText"},
    {0x80000018, "clInfoBk"},           {0x1FFFFFFF, "clNone"},           {0x20000000, "clDefault"},
};

}  // namespace

std::string ColorDisplayName(uint32_t color) {
  std::string ident;
  for (const auto& c : kColors) {
    if (c.value == color) {
      ident = c.name;
      break;
    }
  }
  if (ident.empty()) {
    char buffer[16];
    // "$" and eight digits with the terminating zero take 10 bytes, so the buffer is large enough.
    std::snprintf(buffer, sizeof buffer, "$%08X", static_cast<unsigned>(color));
    ident = buffer;
  }
  // Takes "cl" off a name, but "$" and the first digit off a hexadecimal text: 0x000000FF gives
  // "Red", 0x00123456 gives "$00123456" and then "0123456". substr throws when the text is shorter
  // than 2, so each name in the table needs at least two characters.
  return ident.substr(2, 40);
}

}  // namespace vellum
