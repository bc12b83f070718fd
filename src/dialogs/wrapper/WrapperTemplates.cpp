// Template files of HTML wrapper texts: the masks that choose them, and the folders they are read from
// and written to.
#include "dialogs/wrapper/WrapperTemplates.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/Folders.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

// Turns a mask text and a directory setting into template names, and a name into a path.
// SplitTemplateMasks yields the masks that List tests directory entries against, and PathOf looks
// a name up in the same two folders that List merged. Nothing is cached: List and PathOf read the
// disk on each call, so their answers can differ once files change.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Wildcard match with backtracking over the last "*".
bool Match(const std::string& n, const std::string& m) {
  size_t i = 0, j = 0, star = std::string::npos, mark = 0;
  while (i < n.size()) {
    if (j < m.size() && (m[j] == '?' || Lower(m[j]) == Lower(n[i]))) {
      ++i;
      ++j;
    } else if (j < m.size() && m[j] == '*') {
      star = j++;
      mark = i;
    } else if (star != std::string::npos) {
      // Lets the last star take one more character and retries the mask after it: "ab.b" against
      // "*b" matches the first b, fails at the dot, resumes at i = 2 and ends on the last b.
      j = star + 1;
      i = ++mark;
    } else {
      return false;
    }
  }
  while (j < m.size() && m[j] == '*') ++j;
  return j == m.size();
}

bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string Join(const std::string& folder, const std::string& sub) {
  return sub.empty() ? folder : folder + "/" + sub;
}

}  // namespace

std::vector<std::string> SplitTemplateMasks(const std::string& mask) {
  std::vector<std::string> masks;
  size_t from = 0;
  for (size_t semi = mask.find(';'); semi != std::string::npos; semi = mask.find(';', from)) {
    masks.push_back(mask.substr(from, semi - from));
    from = semi + 1;
  }
  if (from < mask.size()) masks.push_back(mask.substr(from));
  return masks;
}

std::string TemplateDefaultExtension(const std::string& mask) {
  if (mask.size() < 2) return {};
  // For "*.ogg_txt;*.jav_txt" the ";" is at 9, so 8 characters from position 1 are taken.
  const std::string ext = mask.substr(1, mask.find(';') == std::string::npos ? std::string::npos : mask.find(';') - 1);
  if (ext.size() < 2 || ext[0] != '.' || ext.find_first_of("*?/") != std::string::npos) return {};
  return ext;
}

bool MatchesTemplateMask(const std::string& name, const std::string& mask) {
  // "*.*" also takes names without a dot, as the file dialogs have it.
  if (mask == "*.*" || mask == "*") return true;
  return Match(name, mask);
}

WrapperTemplateFolders WrapperTemplateFolders::For(const std::string& programFolder, const std::string& userDataFolder,
                                                   const std::string& directory, bool asIs) {
  WrapperTemplateFolders f;
  if (asIs) {
    // shipped stays empty, which List and PathOf take as no second folder.
    f.writable = directory;
    return f;
  }
  f.writable = Join(userDataFolder + "/HtmlTemplates", directory);
  f.shipped = Join(programFolder + "/HtmlTemplates", directory);
  return f;
}

WrapperTemplateFolders WrapperTemplateFolders::Current(const std::string& directory, bool asIs) {
  return For(ProgramFolder(), UserDataFolder(), directory, asIs);
}

bool WrapperTemplateFolders::MakeWritable() const {
  if (writable.empty()) return false;
  std::error_code ec;
  fs::create_directories(writable, ec);
  // The folder's presence decides, since create_directories also answers false when it already
  // existed.
  return fs::is_directory(writable, ec);
}

std::vector<std::string> WrapperTemplateFolders::List(const std::vector<std::string>& masks) const {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& mask : masks) {
    // One set per mask sorts the names of both folders together, while seen spans the masks:
    // "*.b;*.a" lists y.b before x.a.
    std::set<std::string> matching;
    for (const std::string* folder : {&writable, &shipped}) {
      if (folder->empty()) continue;
      std::error_code ec;
      // A missing or unreadable folder sets ec and ends only its own loop; names gathered so far
      // stay.
      for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsRegularFile(it->path()) && MatchesTemplateMask(name, mask)) matching.insert(name);
      }
    }
    for (const std::string& name : matching)
      if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

std::string WrapperTemplateFolders::PathOf(const std::string& name) const {
  const std::string own = writable + "/" + name;
  // The writable folder is asked first, and its path is also the answer when neither folder has
  // the file.
  if (shipped.empty() || IsRegularFile(own)) return own;
  const std::string beside = shipped + "/" + name;
  return IsRegularFile(beside) ? beside : own;
}

}  // namespace vellum
