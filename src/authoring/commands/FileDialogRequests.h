// The file dialogs' requests and answers: finding files, a new e-book, export and import.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// The find-files dialog in a mode (0 e-books, 1 pictures, 2 object libraries, 3 HTML pages), searching
// for name when one is given.
struct FindFileRequest {
  uint8_t mode = 0;
  std::string name;
};
struct FindFileResult {
  bool ok = false;
  std::string file;  // the chosen file's full name
};

// The new-e-book dialog, starting from a document when chosenFile names one.
struct NewHypertextRequest {
  std::string chosenFile;
};
struct NewHypertextResult {
  bool ok = false;
  std::string chosenFile;  // the template or document to start from; empty for an empty document
};

// The export dialog on a proposed file name, preselecting a format (-1: by the name's extension); what
// it wrote when it exported.
struct ExportRequest {
  std::string fileName;
  int format = -1;
  // The user chose the name's folder (in Save As): the export goes there, not to the folder the format
  // was last exported to.
  bool folderChosen = false;
};
struct ExportAnswer {
  bool ok = false;
  std::vector<std::string> written;
};
// The import dialog: shown on its path tab, run at once without showing, shown on the pages linked from
// the first file (HTML), or shown through the modal seam (a link to a missing file). The first file is
// the user's choice (it sets the format, unless one is given); the others join when its format takes
// them. officeFormats: the office program is looked for and its formats offered.
enum class ImportStart { PathTab, AtOnce, LinkedPages, Modal };
struct ImportRequest {
  ImportStart start = ImportStart::PathTab;
  std::vector<std::string> files;
  int format = -1;
  bool officeFormats = true;
  int32_t firstPageInto = -1;  // an empty page that takes the first page made (a new e-book's cover)
};
struct ImportAnswer {
  bool accepted = false;  // closed with OK (or run at once)
  bool ok = false;        // pages were made
  int32_t page = -1;      // the page to show
};
// The open choice for an exported page whose e-book is named by its marker.
struct HtmlOpenAnswer {
  bool ok = false;
  int choice = 0;
  std::string source;  // the e-book the user settled on
};

}  // namespace vellum
