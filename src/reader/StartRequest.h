// The reading program's command line, read purely into what the start-up is asked to do.
#pragma once
#include <string>
#include <vector>

namespace vellum::reader {

enum class StartMode { Normal, Install, Uninstall, Delete };

struct StartRequest {
  StartMode mode = StartMode::Normal;
  bool switchGiven = false;   // argument 1 is "/INIT", "/DEINST" or "/DELETE"
  bool brochureMode = false;  // argument 1 is "brochure.kdx" in any case
  // The document to show: argument 2 after a switch, else argument 1; empty when none was named.
  // For "/DELETE" this is the folder to delete.
  std::string document;
  // "/PAGE=" in argument 2 after a document: the text after the first "=", in capitals, at most 127
  // characters.
  bool hasPage = false;
  std::string page;
};

// Longest link or page text taken from a command line or from another program.
inline constexpr size_t kMaxLinkText = 127;

// Arguments without the program name. Switch words are compared without regard to case; an absolute
// path that begins with "/" is a document, not a switch.
StartRequest ParseReadingCommandLine(const std::vector<std::string>& args);

// The link that shows the requested page of the document: "zettar://" + file + "|" + page.
std::string PageLink(const std::string& file, const std::string& page);

}  // namespace vellum::reader
