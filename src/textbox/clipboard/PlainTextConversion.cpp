// The plain-text conversions the converter layer registers for the box.
#include "textbox/clipboard/PlainTextConversion.h"

namespace vellum {

namespace {
PlainTextConversion& Registered() {
  static PlainTextConversion conversion;
  return conversion;
}
}  // namespace

void SetPlainTextConversion(PlainTextConversion conversion) { Registered() = std::move(conversion); }

const PlainTextConversion& PlainTextConverter() { return Registered(); }

}  // namespace vellum
