// A page object: its text (paragraph markup) in stream 1; resetting it resets the objects its text owns.
#pragma once
#include "document/uKDXoggetto.h"

namespace vellum {

class TKDXtesto : public TKDXoggetto {
 public:
  TKDXtesto() { SetKind(testoHtml); }
  // A registered page with a text first resets the inline objects and special links its markers name.
  void ResetToDefaults() override;
};

// The object numbers of the "<$" markers of a page text, in text order.
std::vector<ObjectNumber> PageTextMarkers(const std::string& text);

}  // namespace vellum
