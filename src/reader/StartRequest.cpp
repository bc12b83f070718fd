// Reading the reading program's command line.
#include "reader/StartRequest.h"

#include <algorithm>
#include <cctype>

namespace vellum::reader {

namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values, so each byte passes as unsigned char, which matters
  // for non-ASCII letters in paths.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

StartRequest ParseReadingCommandLine(const std::vector<std::string>& args) {
  StartRequest r;
  if (args.empty()) return r;
  const std::string first = Upper(args[0]);
  if (first == "/INIT") r.mode = StartMode::Install;
  else if (first == "/DEINST") r.mode = StartMode::Uninstall;
  else if (first == "/DELETE") r.mode = StartMode::Delete;
  r.switchGiven = r.mode != StartMode::Normal;
  r.brochureMode = Lower(args[0]) == "brochure.kdx";
  if (r.switchGiven) {
    // A switch without a second argument leaves document empty, so callers must handle that case.
    if (args.size() >= 2) r.document = args[1];
    return r;
  }
  r.document = args[0];
  if (args.size() >= 2) {
    const std::string second = Upper(args[1]);
    const auto eq = second.find('=');
    // rfind from position 0 matches only at the start: "/page=12" yields "12", "/PAGE12" sets
    // nothing.
    if (second.rfind("/PAGE", 0) == 0 && eq != std::string::npos) {
      r.hasPage = true;
      // With "=" last, eq + 1 equals the length, which substr accepts: hasPage is then true with
      // an empty page.
      r.page = second.substr(eq + 1, kMaxLinkText);
    }
  }
  return r;
}

std::string PageLink(const std::string& file, const std::string& page) { return "zettar://" + file + "|" + page; }

}  // namespace vellum::reader
