// Taking an installation's desktop registrations away with its folder, on the standard library and POSIX.
#include "uninstall/DesktopRegistration.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

extern char** environ;

namespace vellum::purgel {

namespace {

const char* const kKdxType = "application/x-kdx";
const char* const kDefaults = "[Default Applications]";

std::string BaseFolder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? std::string(home) + fallback : std::string();
}

std::string ReadText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Through a part file beside it, so that the file is never found half written.
bool WriteText(const std::string& path, const std::string& text) {
  struct stat st {};
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  const std::string part = path + ".vellum-part-" + std::to_string(::getpid());
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(part.c_str(), path.c_str()) == 0) return true;
  ::unlink(part.c_str());
  return false;
}

// A value of the desktop-entry format with its escapes (\s, \n, \t, \r, \\) undone.
std::string DesktopValue(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

struct Entry {
  std::string id, path, program;
  bool handlesKdx = false;
};

// The keys of an entry's main group that tell whose it is: its working folder, its program (the first
// argument of its Exec line) and whether it opens the e-book type.
Entry ReadEntry(const std::string& folder, const std::string& id) {
  Entry e;
  e.id = id;
  bool main = false;
  for (const std::string& line : Lines(ReadText(folder + "/" + id))) {
    if (!line.empty() && line[0] == '[') {
      main = line == "[Desktop Entry]";
      continue;
    }
    if (!main) continue;
    if (line.rfind("Path=", 0) == 0) e.path = DesktopValue(line.substr(5));
    if (line.rfind("MimeType=", 0) == 0) e.handlesKdx = (";" + line.substr(9) + ";").find(std::string(";") + kKdxType + ";") != std::string::npos;
    if (line.rfind("Exec=", 0) == 0) {
      const std::string exec = DesktopValue(line.substr(5));
      if (!exec.empty() && exec[0] == '"') {
        for (size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) e.program += exec[i] == '\\' && i + 1 < exec.size() ? exec[++i] : exec[i];
      } else {
        e.program = exec.substr(0, exec.find(' '));
      }
    }
  }
  return e;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameOrBelow(const std::string& path, const std::string& folder) {
  if (path.empty()) return false;
  const auto inside = [&](const std::string& p) { return p == folder || p.rfind(folder + "/", 0) == 0; };
  if (inside(path)) return true;
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) && inside(buf);
}

std::vector<std::string> OurEntries(const std::string& apps) {
  std::vector<std::string> ids;
  DIR* dir = ::opendir(apps.c_str());
  if (!dir) return ids;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    struct stat st {};
    if (name.rfind("vellum-", 0) != 0 || name.size() < 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
    if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ids.push_back(name);
  }
  ::closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Runs a tool of the desktop found on the PATH, never through a shell, and waits for it.
void RunTool(const char* tool, const std::vector<std::string>& args) {
  const char* pathList = std::getenv("PATH");
  std::string program;
  std::string list = pathList && *pathList ? pathList : "/usr/local/bin:/usr/bin:/bin";
  for (size_t at = 0; at <= list.size() && program.empty();) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    const std::string candidate = list.substr(at, end - at) + "/" + tool;
    if (end > at && list[at] == '/' && IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) program = candidate;
    at = end + 1;
  }
  if (program.empty()) return;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool HasDesktopEntries(const std::string& apps) {
  DIR* dir = ::opendir(apps.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) found = true;
  }
  ::closedir(dir);
  return found;
}

// The desktop's cache of what opens which type, made again; with no entry left, the cache made from
// ours goes, and the folder when nothing else is in it.
void RefreshApplications(const std::string& apps) {
  if (HasDesktopEntries(apps)) {
    RunTool("update-desktop-database", {"-q", apps});
    return;
  }
  ::unlink((apps + "/mimeinfo.cache").c_str());
  ::rmdir(apps.c_str());
}

// The type's MIME package went: the database is made again from the packages left, or, with none, the
// files made from ours go with the folders left empty.
void RefreshMimeDatabase(const std::string& mime) {
  bool packages = false;
  if (DIR* dir = ::opendir((mime + "/packages").c_str())) {
    while (const dirent* d = ::readdir(dir))
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) packages = true;
    ::closedir(dir);
  }
  if (packages) {
    RunTool("update-mime-database", {mime});
    return;
  }
  for (const char* made : {"aliases", "generic-icons", "globs", "globs2", "icons", "magic", "mime.cache", "subclasses",
                           "treemagic", "types", "version", "XMLnamespaces", "application/x-kdx.xml"})
    ::unlink((mime + "/" + made).c_str());
  for (const char* sub : {"/application", "/packages", ""}) ::rmdir((mime + sub).c_str());
}

// The user's default for the e-book type: drops it when it names a removed entry and puts the
// replacement in its place (none: the line goes, a section left without keys too, and a file left
// with nothing in it). Returns whether the type still has a default there.
bool ReplaceKdxDefault(const std::string& list, const std::set<std::string>& removed, const std::string& replacement) {
  const std::string text = ReadText(list);
  if (text.empty()) return false;
  const std::string key = std::string(kKdxType) + "=";
  std::vector<std::string> out;
  bool inDefaults = false, changed = false, hasDefault = false;
  for (const std::string& line : Lines(text)) {
    if (!line.empty() && line[0] == '[') inDefaults = line == kDefaults;
    if (inDefaults && line.rfind(key, 0) == 0) {
      const std::string value = line.substr(key.size());
      const std::string first = value.substr(0, value.find(';'));
      if (removed.count(first)) {
        changed = true;
        if (replacement.empty()) continue;
        out.push_back(key + replacement + ";");
      } else {
        out.push_back(line);
      }
      hasDefault = true;
      continue;
    }
    out.push_back(line);
  }
  if (!changed) return hasDefault;
  const auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; };
  std::vector<std::string> kept;
  for (size_t i = 0; i < out.size(); ++i) {
    size_t next = i + 1;
    while (out[i] == kDefaults && next < out.size() && blank(out[next])) ++next;
    if (out[i] == kDefaults && (next == out.size() || out[next][0] == '[')) {
      i = next - 1;
      continue;
    }
    kept.push_back(out[i]);
  }
  if (std::all_of(kept.begin(), kept.end(), blank)) {
    ::unlink(list.c_str());
    return false;
  }
  std::string written;
  for (const std::string& l : kept) written += l + "\n";
  WriteText(list, written);
  return hasDefault;
}

}  // namespace

std::vector<std::string> UnregisterFolder(const std::string& folder) {
  std::vector<std::string> removedIds;
  const std::string data = BaseFolder("XDG_DATA_HOME", "/.local/share");
  if (folder.empty() || folder[0] != '/' || data.empty()) return removedIds;
  const std::string apps = data + "/applications";
  std::set<std::string> removed;
  bool handlerRemoved = false;
  std::vector<Entry> left;
  for (const std::string& id : OurEntries(apps)) {
    const Entry e = ReadEntry(apps, id);
    if (!SameOrBelow(e.path, folder) && !SameOrBelow(e.program, folder)) {
      left.push_back(e);
      continue;
    }
    if (::unlink((apps + "/" + id).c_str()) != 0) continue;
    removed.insert(id);
    removedIds.push_back(id);
    handlerRemoved = handlerRemoved || e.handlesKdx;
  }
  if (removed.empty()) return removedIds;
  if (handlerRemoved) {
    // Another e-book's program, still installed, opens the type from now on.
    std::string replacement;
    for (const Entry& e : left)
      if (e.handlesKdx && IsRegularFile(e.program) && replacement.empty()) replacement = e.id;
    const std::string config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    const bool hasDefault = !config.empty() && ReplaceKdxDefault(config + "/mimeapps.list", removed, replacement);
    if (!hasDefault && replacement.empty() && ::unlink((data + "/mime/packages/vellum-kdx.xml").c_str()) == 0)
      RefreshMimeDatabase(data + "/mime");
  }
  RefreshApplications(apps);
  return removedIds;
}

}  // namespace vellum::purgel
