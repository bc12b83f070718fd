// The e-book templates installed beside the authoring program in HypTemplates, made by our own code.
#pragma once
#include <string>
#include <vector>

namespace vellum {

// The file names of the templates, in the folder.
std::vector<std::string> HypTemplateNames();
// Writes every template into folder (made when missing); false when one could not be written.
bool WriteHypTemplates(const std::string& folder);

}  // namespace vellum
