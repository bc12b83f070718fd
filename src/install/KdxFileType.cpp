// Registering the .kdx type: mime package, handler entry, default in the user's mimeapps.list.
#include "install/KdxFileType.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "install/DesktopEntry.h"
#include "common/system/ProgramRunner.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

namespace vellum::install {

namespace fs = std::filesystem;

namespace {

const char* const kDefaultsSection = "[Default Applications]";
const char* const kPackageName = "vellum-kdx.xml";

std::string BaseFolder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + fallback;
}

std::string ConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }
std::string DataHome() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }
std::string UserMimeApps() { return ConfigHome() + "/mimeapps.list"; }
std::string PackagePath() { return DataHome() + "/mime/packages/" + kPackageName; }

std::vector<std::string> SearchList(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  std::stringstream in(v && *v ? v : fallback);
  std::vector<std::string> out;
  for (std::string part; std::getline(in, part, ':');) {
    if (!part.empty() && part[0] == '/') out.push_back(part);
  }
  return out;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The value of key in section of an INI-like file ("" when absent).
std::string IniValue(const std::string& path, const std::string& section, const std::string& key) {
  bool inSection = false;
  for (const auto& l : ReadLines(path)) {
    if (!l.empty() && l[0] == '[') {
      inSection = l == section;
    } else if (inSection && l.rfind(key + "=", 0) == 0) {
      return l.substr(key.size() + 1);
    }
  }
  return {};
}

// The first desktop id of a ";"-separated list.
std::string FirstId(const std::string& list) {
  const auto semi = list.find(';');
  return semi == std::string::npos ? list : list.substr(0, semi);
}

void WriteText(const std::string& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  WriteFileAtomically(path, text.data(), text.size(), 0644);
}

// Sets (value non-empty) or removes key in section, keeping every other line as it was.
void SetIniValue(const std::string& path, const std::string& section, const std::string& key, const std::string& value) {
  std::vector<std::string> lines = ReadLines(path);
  std::vector<std::string> out;
  bool inSection = false, seenSection = false, done = false;
  for (const auto& l : lines) {
    if (!l.empty() && l[0] == '[') {
      if (inSection && !done && !value.empty()) {
        out.push_back(key + "=" + value);
        done = true;
      }
      inSection = l == section;
      seenSection = seenSection || inSection;
    } else if (inSection && l.rfind(key + "=", 0) == 0) {
      if (!done && !value.empty()) out.push_back(key + "=" + value);
      done = true;
      continue;
    }
    out.push_back(l);
  }
  if (!done && !value.empty()) {
    if (!seenSection) out.push_back(section);
    out.push_back(key + "=" + value);
  }
  // A section left without keys goes (the blank lines after it too), and a file left with nothing in
  // it goes: a file this program made alone leaves nothing behind.
  if (value.empty()) {
    const auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; };
    std::vector<std::string> kept;
    for (size_t i = 0; i < out.size(); ++i) {
      size_t next = i + 1;
      while (out[i] == section && next < out.size() && blank(out[next])) ++next;
      if (out[i] == section && (next == out.size() || out[next][0] == '[')) {
        i = next - 1;  // the section holds no key any more
        continue;
      }
      kept.push_back(out[i]);
    }
    out = std::move(kept);
    if (std::all_of(out.begin(), out.end(), blank)) {
      std::error_code ec;
      fs::remove(path, ec);
      return;
    }
  }
  std::string text;
  for (const auto& l : out) text += l + "\n";
  WriteText(path, text);
}

void UpdateMimeDatabase() {
  const QString tool = QStandardPaths::findExecutable("update-mime-database");
  const std::string folder = DataHome() + "/mime";
  if (tool.isEmpty() || !fs::is_directory(folder)) return;
  QProcess::execute(tool, {QString::fromStdString(folder)});
}

// After our package went: with other packages left the desktop's tool makes the database again; with
// none, the files it made from ours go, and the folders left empty.
void UpdateMimeDatabaseAfterRemoval() {
  const std::string folder = DataHome() + "/mime";
  std::error_code ec;
  if (!fs::is_empty(folder + "/packages", ec) && !ec) {
    UpdateMimeDatabase();
    return;
  }
  for (const char* made : {"aliases", "generic-icons", "globs", "globs2", "icons", "magic", "mime.cache", "subclasses",
                           "treemagic", "types", "version", "XMLnamespaces", "application/x-kdx.xml"})
    fs::remove(folder + "/" + made, ec);
  for (const char* sub : {"application", "packages", ""}) {
    const std::string f = folder + (*sub ? "/" + std::string(sub) : std::string());
    if (fs::is_directory(f, ec) && fs::is_empty(f, ec)) fs::remove(f, ec);
  }
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The ids of a ";"-separated list, in order.
std::vector<std::string> Ids(const std::string& list) {
  std::vector<std::string> ids;
  std::stringstream in(list);
  for (std::string id; std::getline(in, id, ';');)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// A handler counts only while its program is there: the entry exists in the user's or the system's
// applications and the program of its TryExec (or of its Exec line) is a file, or is found on the PATH.
// An entry left behind by an uninstalled program does not hold the type.
bool HandlerProgramExists(const std::string& id) {
  std::vector<std::string> folders{DataHome()};
  for (const auto& d : SearchList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) folders.push_back(d);
  for (const auto& folder : folders) {
    const std::string entry = folder + "/applications/" + id;
    std::error_code ec;
    if (!fs::is_regular_file(entry, ec)) continue;
    std::string program = IniValue(entry, "[Desktop Entry]", "TryExec");
    if (program.empty()) {
      const std::vector<std::string> command = ExecCommand(QString::fromStdString(IniValue(entry, "[Desktop Entry]", "Exec")), {});
      if (!command.empty()) program = command.front();
    }
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return fs::is_regular_file(program, ec);
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
  }
  return false;
}

// The first handler of the list whose program is there.
std::string FirstLiveId(const std::string& list) {
  for (const std::string& id : Ids(list))
    if (HandlerProgramExists(id)) return id;
  return {};
}

}  // namespace

std::string RegisteredKdxHandler() {
  std::vector<std::string> lists{UserMimeApps()};
  for (const auto& d : SearchList("XDG_CONFIG_DIRS", "/etc/xdg")) lists.push_back(d + "/mimeapps.list");
  for (const auto& d : SearchList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
    lists.push_back(d + "/applications/mimeapps.list");
    lists.push_back(d + "/applications/defaults.list");
  }
  for (const auto& path : lists) {
    const std::string id = FirstLiveId(IniValue(path, kDefaultsSection, kKdxMimeType));
    if (!id.empty()) return id;
  }
  // A program that only announces the type counts as a handler too.
  for (const auto& d : SearchList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
    const std::string id = FirstLiveId(IniValue(d + "/applications/mimeinfo.cache", "[MIME Cache]", kKdxMimeType));
    if (!id.empty()) return id;
  }
  return {};
}

std::string KdxHandlerFileId(const std::string& programPath) {
  return DesktopFileId(programPath, kKdxHandlerItemName);
}

bool RegisterKdxType(const std::string& typeName, const std::string& programPath) {
  try {
    WriteText(PackagePath(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"" + std::string(kKdxMimeType) + "\">\n"
              "    <comment>" + XmlEscape(typeName) + "</comment>\n"
              "    <glob pattern=\"*.kdx\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    UpdateMimeDatabase();
    DesktopEntry handler;
    handler.name = fs::path(programPath).stem().string();
    handler.command = {programPath};
    handler.fieldCode = "%f";
    handler.workingFolder = fs::path(programPath).parent_path().string();
    handler.mimeType = kKdxMimeType;
    handler.noDisplay = true;
    const std::string id = KdxHandlerFileId(programPath);
    if (!WriteDesktopEntry(id, handler)) return false;
    SetIniValue(UserMimeApps(), kDefaultsSection, kKdxMimeType, id + ";");
    RefreshDesktopDatabase();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// A handler entry of ours for the type, other than the one going, whose program is still there.
std::string OtherLiveHandler(const std::string& going) {
  const std::string folder = DataHome() + "/applications";
  std::error_code ec;
  std::vector<std::string> ids;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string id = e.path().filename().string();
    if (id != going && id.rfind("vellum-", 0) == 0 && e.path().extension() == ".desktop") ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    const std::string types = ";" + IniValue(folder + "/" + id, "[Desktop Entry]", "MimeType");
    if (types.find(std::string(";") + kKdxMimeType + ";") != std::string::npos && HandlerProgramExists(id)) return id;
  }
  return {};
}

}  // namespace

void UnregisterKdxType(const std::string& programPath) {
  const std::string id = KdxHandlerFileId(programPath);
  RemoveDesktopEntry(id);
  try {
    if (FirstId(IniValue(UserMimeApps(), kDefaultsSection, kKdxMimeType)) == id) {
      // The program that opened the type before this one took it over (an installed e-book's) opens it
      // again.
      SetIniValue(UserMimeApps(), kDefaultsSection, kKdxMimeType, "");
      if (const std::string other = OtherLiveHandler(id); !other.empty())
        SetIniValue(UserMimeApps(), kDefaultsSection, kKdxMimeType, other + ";");
    }
    if (IniValue(UserMimeApps(), kDefaultsSection, kKdxMimeType).empty()) {
      std::error_code ec;
      if (fs::remove(PackagePath(), ec)) UpdateMimeDatabaseAfterRemoval();
    }
  } catch (const std::exception&) {
  }
  RefreshDesktopDatabase();
}

}  // namespace vellum::install
