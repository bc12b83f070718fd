// The command "Save SFX .exe ebook" without its form: the output name, the licence text, the packing.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellum::packing {

struct SfxPackValues {
  std::string documentPath;  // the saved document
  std::string outputPath;    // the chosen name with ".exe"
  std::string ebookUtils;    // folder with the stub and the reading program
};

struct SfxPackResult {
  bool ok = false;
  bool stopped = false;
  std::vector<std::string> errors;  // 1252 texts for the error list
};

// The chosen name with the extension ".exe" (an existing extension is replaced).
std::string SfxOutputName(const std::string& chosen);

// The licence text the author edits: the user's copy in the user data folder when there is one, else
// the one in ebookUtils. Saving always goes to the user's copy (the program's folder may be read-only).
std::string LicenceTextPath(const std::string& ebookUtils);
std::string UserLicenceTextPath();
// A licence text read from a file as UTF-8; a file that is no UTF-8 is read as Windows-1252.
std::string LicenceTextAsUtf8(const std::string& bytes);
// The author's statement (UTF-8): the licence text without its first line (the previous command line).
std::string LoadLicenceStatement(const std::string& ebookUtils);
// The statement the licence editor proposes while no licence text has been written yet.
inline constexpr const char* kDefaultLicenceStatement =
    "This e-book and its contents belong to their author, who keeps all rights to them.\n"
    "You may install it and read it on your own computers. You may not sell it, change it, or copy its "
    "contents elsewhere without the author's permission.\n"
    "The e-book is given as it is, without any warranty.\n";
// The command line for documentPath, then the statement (UTF-8); false when it could not be written.
bool SaveLicenceText(const std::string& documentPath, const std::string& statement);

// The other e-books the document's links lead to ("zettar:" links naming another file), as the links
// name them, each once. The package holds only the document: these are not in it.
std::vector<std::string> LinkedEbooks(const std::string& documentPath);
// The question before packing when the document links to other e-books (1252 text).
std::string LinkedEbooksQuestion(const std::vector<std::string>& linked);

// Asks for the output file (save question starting in the document's folder with its name and ".exe");
// nothing when the document has no name yet or the question was cancelled.
std::optional<SfxPackValues> AskSfxOutput(const std::string& documentPath, const std::string& ebookUtils);

// Writes the packed e-book: stub, length field, archive of reader, licence and document; the result is
// executable. progress gets 0..100 and returns false to stop (nothing is left behind then).
SfxPackResult PackSfxEbook(const SfxPackValues& values, const std::string& statement,
                           const std::function<bool(int percent)>& progress = {});

}  // namespace vellum::packing
