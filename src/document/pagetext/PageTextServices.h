// Services on page texts that the document container calls.
#pragma once
#include <string>

namespace vellum {

class TKDXoggetto;

// Replaces style number oldStyle by newStyle in every paragraph header of the page; false when a header
// could not be read (it is left as it was) or the page's text cannot be read.
bool RenumberStyle(TKDXoggetto& page, int oldStyle, int newStyle);
// Points the page's placeholder links (special links of sub-type 6) and the references to them at the
// pages whose import names they hold.
void ResolvePagePlaceholders(TKDXoggetto& page);
// The name the import gave a page, kept in the header of its second stream; empty when none.
std::string PageImportName(const TKDXoggetto& page);

}  // namespace vellum
