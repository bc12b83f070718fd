// Services on page texts that the document container calls.
#pragma once
#include <string>

namespace vellum {

class TKDXoggetto;

// Replaces style number oldStyle by newStyle in every paragraph header of the page; true when done.
bool RenumberStyle(TKDXoggetto& page, int oldStyle, int newStyle);
// Resolves the template placeholder links of a page (the placeholder resolver is not there yet: no effect).
void ResolvePagePlaceholders(TKDXoggetto& page);
// The name the import gave a page, kept in the header of its second stream; empty when none.
std::string PageImportName(const TKDXoggetto& page);

}  // namespace vellum
