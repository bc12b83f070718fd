// The export formats and the run of one export: pages of the open document written as RTF, plain text,
// a web site, an HTML Help or a WinHelp project, or DOC through the office converter.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/html/TKDXListHtmlToTx.h"

namespace vellum {

class TKDXset;
class TKDXtoHtml;

// One export format: its id, its caption in the format box, the extensions it takes ("*.rtf;"), whether
// the target is a folder only or a folder and a main file, the main file's default extension and the
// kind of export list.
struct ExportFormatInfo {
  uint8_t id;
  const char* caption;
  const char* pattern;
  bool folderOnly;
  const char* defaultExtension;  // "" keeps the main file's name as it is
  TOvListType listType;
};

enum ExportFormatId : uint8_t {
  kExportSite = 0,
  kExportHtmlHelp = 1,
  kExportRtfOneFile = 2,
  kExportRtfPerPage = 3,
  kExportWinHelp = 4,
  kExportText = 5,
  kExportDocOneFile = 6,
  kExportDocPerPage = 7,
};

// The format with that id (ids 0 to 7); nullptr for any other.
const ExportFormatInfo* ExportFormatOf(uint8_t id);
// The ids of the format box in its order: RTF one file, RTF per page, text, then DOC one file when the
// office converter is there, then web site, HTML Help, WinHelp, and DOC per page with the converter.
std::vector<uint8_t> ListedExportFormats(bool docAvailable);
// The first of ids whose pattern holds the file's lower-cased extension; -1 when none does.
int ExportFormatForFile(const std::vector<uint8_t>& ids, const std::string& fileName);

// "Exporting, phase 2: 40%"; a total of 0 or less counts as 0%.
std::string ExportProgressText(int pag, int tot, int phase);
int ProgressPercent(int pag, int tot);

// A name for a file in the export folder: the last component of name, with characters that do not
// belong in a file name replaced; empty when nothing usable is left ("", ".", "..").
std::string BareExportName(const std::string& name);

struct ExportSettings {
  uint8_t format = kExportRtfOneFile;
  std::string folder;    // the export folder
  std::string mainFile;  // the main file's name (reduced to a bare name inside the folder)
  std::vector<int32_t> pages;  // page indexes in list order
  bool titlesAsKeywords = false;
  bool imagesInRtf = false;
  bool runCompiler = true;
  bool useRegisteredCompiler = true;  // else compilerPath (WinHelp)
  std::string compilerPath;
  int compilerTimeoutMs = 120000;
};

struct ExportOutcome {
  bool ok = false;         // everything asked for was written
  bool cancelled = false;  // the user stopped it
  std::string message;     // what went wrong, when nothing has told the user yet
  std::vector<std::string> written;  // the main files written (full paths)
  // What the export did differently from the e-book for the user to know (links written as text...).
  std::vector<std::string> notes;
};

// Called with the progress; answering false stops the export at the next page.
using ExportProgressFn = std::function<bool(int pag, int tot, int phase)>;

// Converts RTF files of a folder to DOC files of another (names are the RTF files' bare names); false
// with a message when the converter failed. Set by the office converter; empty: DOC is not offered.
using RtfToDocFn = std::function<bool(const std::string& sourceFolder, const std::string& targetFolder,
                                      const std::vector<std::string>& names, std::string& message)>;

// Runs the export of settings on doc. html is the converter that carries the site settings (its prefix
// is taken from the document). Boxes the Part asks for (no contents tree, compiler missing) go through
// the prompts; failures come back in the outcome.
ExportOutcome RunExport(TKDXset& doc, TKDXtoHtml& html, const ExportSettings& settings,
                        const ExportProgressFn& progress, const RtfToDocFn& rtfToDoc = {});

// The program that compiles an HTML Help project here (chmcmd on the path), or "" when none is installed.
std::string HtmlHelpCompiler();
// Runs program with arguments in folder, waiting at most timeoutMs while events go on; false with the
// reason (and the end of its output) when it could not start, timed out or ended with an error.
bool RunTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
             int timeoutMs, std::string& message);

// The box telling that no help compiler was found; it names the project file the user opens in the
// compiler once it is installed: ".HHP" for an HTML Help project, ".HPJ" for a WinHelp one.
inline std::string HelpCompilerMissing(const std::string& projectFileType) {
  return "Help compiler not found. See https://www.freepascal.org/ in order to get it. If installed yet, run "
         "it then open the " + projectFileType + " file.";
}

}  // namespace vellum
