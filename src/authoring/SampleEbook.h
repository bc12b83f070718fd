// The sample e-book installed beside the authoring program as es_kdx/index.kdx, made by our own code.
#pragma once
#include <cstdint>
#include <string>

namespace vellum {

class TKDXset;

// Fills an empty document with the sample: a cover page and further pages with paragraph styles, links
// between the pages and to the web, a picture and a table.
void BuildSampleEbook(TKDXset& document);
// Builds the sample into a new document and saves it under path; false when it could not be written.
bool WriteSampleEbook(const std::string& path);

// The demonstration e-book of "Show demo..." (es_kdx/demoQRN.kdx): a few pages, each moving on to the
// next after kDemoPageSeconds delay units.
inline constexpr int16_t kDemoPageSeconds = 2;
void BuildDemoEbook(TKDXset& document);
bool WriteDemoEbook(const std::string& path);

}  // namespace vellum
