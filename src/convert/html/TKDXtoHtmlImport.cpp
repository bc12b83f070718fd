// The HTML import: files into new pages, and the listing of the pages a file links to.
#include <QString>
#include <algorithm>
#include <filesystem>
#include <set>

#include "common/Messages.h"
#include "convert/html/HtmlEscape.h"
#include "convert/html/HtmlReader.h"
#include "convert/html/TKDXtoHtml.h"
#include "convert/WaitCursor.h"
#include "platform/Streams.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

// Loads HTML files into new pages and, separately, walks the links from one page to list the files
// it reaches. Both paths go through ReadImportFile, which checks the size before loading and turns
// failures into a short problem text. ImportFiles gives each file its own HtmlReader, gathers the
// problems and reports them together at the end. ListLinkedFiles uses a reader only to scan tags,
// working breadth first, one level of links at a time.
constexpr uintmax_t kMaxImportBytes = 256u << 20;

// Fills bytes only when it returns true; on false, problem holds the reason. A file of exactly the
// limit is still accepted.
bool ReadImportFile(const std::string& name, std::string& bytes, std::string& problem) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(name, ec);
  if (ec) {
    problem = "cannot be read";
    return false;
  }
  if (size > kMaxImportBytes) {
    problem = "larger than 256 MB: not read";
    return false;
  }
  // The size check does not guarantee the read: the file can vanish or be locked in between, so an
  // exception ends in the same message.
  try {
    const std::vector<uint8_t> b = ReadWholeFile(name);
    bytes.assign(b.begin(), b.end());
  } catch (const std::exception&) {
    problem = "cannot be read";
    return false;
  }
  return true;
}

}  // namespace

// Returns the number of the first page made, or -1 when no file gave one. A file that fails is
// noted and the run goes on with the next.
int32_t TKDXtoHtml::ImportFiles(const std::vector<std::string>& files, uint8_t) {
  WaitCursor wait;
  ImportProblems.clear();
  importedFiles_.clear();
  StopRequested = false;  // a new run
  const uint16_t language = Language;
  int32_t first = -1;
  const int total = static_cast<int>(files.size());
  for (int i = 0; i < total && !StopRequested; ++i) {
    const std::string& name = files[static_cast<size_t>(i)];
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) continue;  // a file that does not exist is skipped quietly
    Progress(i, total, 1);
    // Lets a stop request arrive; this loop looks at the flag again only before the next file.
    ProcessPendingEvents();
    std::string bytes, problem;
    if (!ReadImportFile(name, bytes, problem)) {
      ImportProblems.push_back(name + ": " + problem);
      continue;
    }
    HtmlReader reader(*this, name);
    reader.Read(bytes);
    // Stays -1 when MakePage throws, so a failed file cannot become the returned first page.
    int32_t made = -1;
    try {
      made = reader.MakePage();
    } catch (const std::exception& e) {
      reader.Problem(std::string("the page could not be made: ") + e.what());
    }
    if (first < 0 && made >= 0) first = made;
    for (const std::string& p : reader.problems) ImportProblems.push_back(name + ": " + p);
  }
  // Puts back the language saved before the loop.
  Language = language;
  if (!ImportProblems.empty()) {
    Progress(0, 0, kProgressEnded);
    std::string text = StopRequested ? "The import was stopped; what was read until then was imported.\n"
                                     : "Some of what the files hold was left out; the rest was imported.\n";
    for (const std::string& p : ImportProblems) text += p + "\n";
    ShowWarning(text);
  }
  return first;
}

void TKDXtoHtml::ListLinkedFiles(const std::string& file, std::vector<std::string>& result, int levels,
                                 const std::function<void()>& step) {
  std::error_code ec;
  const std::string start = fs::weakly_canonical(fs::absolute(file, ec), ec).string();
  const std::string root = fs::path(start).parent_path().string();
  // Names the caller already had in result count as listed: they are neither added again nor read.
  std::set<std::string> listed(result.begin(), result.end());
  std::vector<std::string> level{start};
  // With levels 1 the start file is read and its links are only listed; with 2 those links are
  // read as well.
  for (int l = 0; l < std::clamp(levels, 0, 1000) && !level.empty(); ++l) {
    std::vector<std::string> next;
    for (const std::string& f : level) {
      if (!listed.insert(f).second) continue;
      result.push_back(f);
      if (result.size() > 100000) return;
      std::string bytes, problem;
      if (fs::is_regular_file(f, ec) && ReadImportFile(f, bytes, problem)) {
        // The links of every tag; a BASE tag's HREF goes in front of the names after it.
        HtmlReader scan(*this, f);
        scan.rootFolder = root;
        scan.src = HtmlReader::DecodeCharacterSet(bytes);
        // Taken before the padding, so the loop below does not search for tags in the added zeros.
        scan.length = scan.src.size();
        scan.src.append(20, '\0');
        std::string base;
        for (size_t at = scan.src.find('<'); at != std::string::npos && at < scan.length; at = scan.src.find('<', at + 1)) {
          if (!scan.ParseTag(at)) break;
          if (scan.tagName == "base") {
            base = scan.Attr("HREF");
            if (base.find("http:") != std::string::npos || base.find("https:") != std::string::npos) base.clear();
            // A base naming a file is cut to its folder: "docs/index.html" becomes "docs/".
            if (!base.empty() && base.back() != '/') base = fs::path(base).parent_path().string() + "/";
            continue;
          }
          std::string link = scan.HasAttr("HREF") ? scan.Attr("HREF") : scan.Attr("SRC");
          // "page.htm#part" gives "page.htm"; a bare "#part" gives an empty path, which the
          // extension test drops.
          const std::string path = link.substr(0, link.find_first_of("#?"));
          std::string ext = fs::path(path).extension().string();
          std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
          if (ext != ".htm" && ext != ".html" && ext != ".txt") continue;
          const std::string full = scan.LocalFile(base + path);
          // This removes duplicates within the next level; repeats of earlier levels are caught by
          // listed.
          if (!full.empty() && std::find(next.begin(), next.end(), full) == next.end()) next.push_back(full);
        }
      }
      if (step) step();
      ProcessPendingEvents();
    }
    level = std::move(next);
  }
  // What the last level found is listed without being read.
  for (const std::string& f : level)
    if (listed.insert(f).second) result.push_back(f);
  result.erase(std::remove(result.begin(), result.end(), start), result.end());
}

}  // namespace vellum
