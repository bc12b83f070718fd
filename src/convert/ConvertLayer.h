// Start-up of the converter layer: it gives the text box its plain-text conversions.
#pragma once

namespace vellum {

// Registers the plain-text converter with the text box layer (copy and paste of plain text). Programs
// call it once at start-up; calling it again changes nothing.
void RegisterConvertLayer();

}  // namespace vellum
