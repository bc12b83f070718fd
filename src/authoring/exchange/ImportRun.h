// The import formats and the run of one import: HTML, RTF, plain text and DOC files become new pages of
// the open document.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum {

class TKDXoggetto;
class TKDXset;

struct ImportFormatInfo {
  uint8_t id;
  const char* caption;
  const char* pattern;  // the extensions taken: "*.rtf;"
  const char* mask;     // the file browser's mask
};

enum ImportFormatId : uint8_t {
  kImportHtml = 0,
  kImportRtfPages = 1,
  kImportRtfPerFile = 2,
  kImportText = 4,
  kImportDocPages = 5,
  kImportDocPerFile = 6,
};

const ImportFormatInfo* ImportFormatOf(uint8_t id);
// The format box: HTML, RTF more pages, RTF a page per file, ASCII, and the two DOC formats when the
// office converter is there.
std::vector<uint8_t> ListedImportFormats(bool docAvailable);
// The first of ids whose pattern holds the file's lower-cased extension; -1 when none does.
int ImportFormatForFile(const std::vector<uint8_t>& ids, const std::string& fileName);
bool ImportFormatAccepts(uint8_t id, const std::string& fileName);

// "Importing, phase 1: 50%"; a total of 0 or less counts as 0%.
std::string ImportProgressText(int pag, int tot, int phase);

struct ImportSettings {
  uint8_t format = kImportRtfPages;
  std::vector<std::string> files;  // full names, in their own case
  std::string htmlRoot;            // HTML: files named by the pages are read only under this folder
  bool allToGif = false;
  bool summary = false;
  bool skipTables = false;
  bool commonSummary = false;
  int paragraphsPerPage = 100;
  int headingLevel = 4;
  uint32_t backgroundColour = 0xFFFFFF;  // of every page made (0x00BBGGRR)
  TKDXoggetto* backgroundImage = nullptr;  // a picture registered in the document, behind every page made
  int32_t firstPageInto = -1;  // an empty page that takes the first page made (a new e-book's cover); -1 none
};

struct ImportOutcome {
  bool ok = false;
  int32_t page = -1;  // the first page made, to show; negative when none
  std::string message;
  std::vector<std::string> problems;  // what the converters could not read
};

// Converts DOC files to RTF files (the same count, in order); false with a message when it failed.
using DocToRtfFn = std::function<bool(const std::vector<std::string>& files, const std::vector<std::string>& targets,
                                      std::string& message)>;

// pag, tot, phase as the converters report them (phase 10: a pulse with tot 0).
using ImportProgressFn = std::function<void(int pag, int tot, int phase)>;

ImportOutcome RunImport(TKDXset& doc, const ImportSettings& settings, const ImportProgressFn& progress,
                        const DocToRtfFn& docToRtf = {});

// Temporary RTF names for DOC files in folder: each file's bare name with ".rtf", made distinct when two
// files share a name.
std::vector<std::string> TemporaryRtfNames(const std::string& folder, const std::vector<std::string>& files);

}  // namespace vellum
