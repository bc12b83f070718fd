// The HTML reader's objects and tables: pictures, maps, media, forms, fields and tables in markup form.
#include "convert/HtmlReader.h"

namespace vellum {

// Each handler is called with its tag parsed and the cursor past it; until they are built the
// elements are passed over and their text runs on.
void HtmlReader::ReadImage() {}
void HtmlReader::ReadMap() {}
void HtmlReader::ReadEmbed() {}
void HtmlReader::ReadForm() {}
void HtmlReader::ReadInput() {}
void HtmlReader::ReadSelect() {}
void HtmlReader::ReadTextArea() {}
void HtmlReader::TableStart() {}
void HtmlReader::TableRowStart() {}
void HtmlReader::TableRowEnd() {}
void HtmlReader::TableCellStart() {}
void HtmlReader::TableCellEnd() {}
void HtmlReader::TableEnd() {}
void HtmlReader::LegacyTable() {}
void HtmlReader::CloseOpenTables() {}
void HtmlReader::RepairTableMarkup(std::string&) {}

}  // namespace vellum
