// The data folders of the authoring program: the read-only ones beside it and the user's own copies.
#include "authoring/ProgramFolders.h"

#include <filesystem>

#include "platform/Folders.h"

namespace vellum {
namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Tries the folder directly under the program first, then climbs at most three parents: for
// "/a/b/c/d" and "Templates" the second candidate is "/a/Templates". The climb stops early at the
// root, which is its own parent. When neither exists, the first path comes back, so callers get a
// usable name but no promise that the folder is there.
std::string Beside(const std::string& program, const char* name) {
  const std::string here = program + "/" + name;
  if (IsFolder(here)) return here;
  fs::path up = fs::path(program);
  for (int i = 0; i < 3 && up.has_parent_path() && up != up.parent_path(); ++i) up = up.parent_path();
  const std::string above = (up / name).string();
  return IsFolder(above) ? above : here;
}

// Folders are compared exactly (paths on Linux keep their case), each made absolute and normal.
std::string Normal(const std::string& p) {
  std::error_code ec;
  // A relative path is resolved against the working folder. The normalising that follows is purely
  // textual: "x/../y" becomes "y", but symbolic links are not resolved, so a folder reached
  // through a link compares as different.
  fs::path a = fs::absolute(p, ec);
  if (ec) return p;
  std::string s = a.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // A slash at position 0 is the root itself; cutting there would give an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = path.substr(dot);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

ProgramFolders ProgramFolders::For(const std::string& programFolder, const std::string& userDataFolder) {
  ProgramFolders f;
  f.program = programFolder;
  f.hypTemplates = Beside(programFolder, "HypTemplates");
  f.templates = Beside(programFolder, "Templates");
  f.examples = programFolder + "/es_kdx";
  f.clipart = Beside(programFolder, "Clipart");
  f.userData = userDataFolder;
  f.userHypTemplates = userDataFolder + "/HypTemplates";
  f.userTemplates = userDataFolder + "/Templates";
  f.userExamples = userDataFolder + "/es_kdx";
  return f;
}

ProgramFolders ProgramFolders::Current() { return For(ProgramFolder(), UserDataFolder()); }

bool ProgramFolders::IsExampleFile(const std::string& file) const {
  // Only the immediate folder is compared, so a file in a subfolder of the examples does not
  // count.
  const std::string folder = Normal(FolderOf(file));
  return folder == Normal(examples) || folder == Normal(userExamples);
}

bool ProgramFolders::IsTemplateFile(const std::string& file) const {
  const std::string folder = Normal(FolderOf(file));
  for (const std::string* t : {&templates, &hypTemplates, &userTemplates, &userHypTemplates})
    if (folder == Normal(*t)) return true;
  return false;
}

std::string ProgramFolders::ExamplesIndex() const {
  std::error_code ec;
  // Both names are tried in the user's copy before the program's folder, so the user's "index.kdx"
  // wins over an "indexE.kdx" beside the program.
  for (const std::string& folder : {userExamples, examples})
    for (const char* name : {"/indexE.kdx", "/index.kdx"})
      if (fs::is_regular_file(folder + name, ec)) return folder + name;
  return examples + "/index.kdx";
}

}  // namespace vellum
