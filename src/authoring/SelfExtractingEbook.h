// The packed e-book: the stub, the length field, then a ZIP archive with the reading program, the
// licence text and the document, as the stub walks it.
#pragma once
#include <functional>
#include <string>

namespace vellum {

// Names inside EbookUtils and inside the archive.
inline constexpr const char* kStubFileName = "Unspool.exe";
inline constexpr const char* kReaderFileName = "Lectel.exe";
inline constexpr const char* kLicenceFileName = "!!licenseE.txt";

// EbookUtils beside the authoring program (no trailing separator).
std::string EbookUtilsFolder();

// The licence text is UTF-8 throughout: the file the author edits, the entry in the archive (the stub
// reads UTF-8, and older Windows-1252 texts too).
// "a=Lectel.exe /INIT " + the document's file-name part as the file system names it (no line end).
std::string LicenceCommandLine(const std::string& documentPath);
// The author's statement of a licence text: everything after its first line.
std::string LicenceStatement(const std::string& licenceText);
// The licence entry: the command line, CR LF, the statement (UTF-8) with CR LF line ends.
std::string LicenceEntryText(const std::string& documentPath, const std::string& statement);

struct SelfExtractingEbookResult {
  bool ok = false;
  std::string error;  // 1252 text for the error box
};

// Writes the packed e-book to outputPath (native paths). The archive is made in the private temp folder
// and always removed; the output is written beside its final name and renamed into place only when
// everything succeeded, then it is executable. progress gets 0..1 and returns false to stop.
SelfExtractingEbookResult WriteSelfExtractingEbook(const std::string& ebookUtils, const std::string& documentPath,
                                                   const std::string& statement, const std::string& outputPath,
                                                   const std::function<bool(double)>& progress = {});

}  // namespace vellum
