// The uninstaller's guard and the folder purge, on the standard library and POSIX calls.
#include "uninstall/Purgel.h"

#include "uninstall/DesktopRegistration.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <set>
#include <vector>

namespace vellum::purgel {

namespace {

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  const std::string prefix = outer == "/" ? "/" : outer + "/";
  return inner.rfind(prefix, 0) == 0;
}

// Removes name inside the open folder parentFd; folders are opened without following links.
void PurgeAt(int parentFd, const char* name) {
  struct stat st {};
  if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlinkat(parentFd, name, 0);
    return;
  }
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  for (const auto& n : names) PurgeAt(fd, n.c_str());
  ::closedir(dir);
  ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// The folder holds our marker under its exact name, as a regular file. The name is looked for in the
// folder's listing: on a case-folding file system a lookup by name would also accept ".VELLUM-INSTALL",
// which an archive could have placed there.
bool HoldsInstallMarker(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, kInstallMarker) != 0) continue;
    struct stat st {};
    found = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    break;
  }
  ::closedir(dir);
  return found;
}

// Opens the folder at an absolute path one component at a time without following any symbolic
// link, so that a link put in place after the path was checked cannot redirect the purge.
int OpenFolderNoFollow(const std::string& path) {
  if (path.empty() || path[0] != '/') return -1;
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t start = 1;
  while (fd >= 0 && start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const int next =
        part == ".." ? -1 : ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// The names in the open folder fd, without "." and ".."; fd stays open.
std::vector<std::string> NamesIn(int fd) {
  std::vector<std::string> names;
  const int own = ::dup(fd);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    if (own >= 0) ::close(own);
    return names;
  }
  while (const dirent* e = ::readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  ::closedir(dir);
  return names;
}

// Walks the files below the open folder fd without following links: onFile gets each file (any entry
// but a folder) with its path after prefix; afterFolder each folder once its content was walked.
void WalkFiles(int fd, const std::string& prefix, const std::function<void(int, const std::string&, const std::string&)>& onFile,
               const std::function<void(int, const std::string&)>& afterFolder) {
  for (const auto& n : NamesIn(fd)) {
    struct stat st {};
    if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      onFile(fd, n, prefix + n);
      continue;
    }
    const int sub = ::openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    WalkFiles(sub, prefix + n + "/", onFile, afterFolder);
    ::close(sub);
    afterFolder(fd, n);
  }
}

std::string ReadMarker(const std::string& folder) {
  const int fd = OpenFolderNoFollow(folder);
  if (fd < 0) return {};
  const int in = ::openat(fd, kInstallMarker, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  ::close(fd);
  if (in < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(in);
  return text;
}

}  // namespace

std::vector<std::string> InstalledFiles(const std::string& folder) {
  const std::string text = ReadMarker(folder);
  std::vector<std::string> files;
  size_t start = text.find('\n');  // the first line is the marker's heading
  while (start != std::string::npos && start + 1 < text.size()) {
    const size_t end = text.find('\n', start + 1);
    const std::string line = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    start = end;
    std::string path;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        path += line[i];
        continue;
      }
      const char c = line[++i];
      path += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    if (!path.empty()) files.push_back(path);
  }
  return files;
}

std::vector<std::string> FilesNotInstalled(const std::string& folder) {
  const std::vector<std::string> installed = InstalledFiles(folder);
  if (installed.empty()) return {};
  const std::set<std::string> listed(installed.begin(), installed.end());
  const int fd = OpenFolderNoFollow(folder);
  if (fd < 0) return {};
  std::vector<std::string> all, others;
  WalkFiles(
      fd, "", [&](int, const std::string&, const std::string& path) { all.push_back(path); }, [](int, const std::string&) {});
  ::close(fd);
  for (const auto& f : all)
    if (f != kInstallMarker && !listed.count(f)) others.push_back(f);
  std::sort(others.begin(), others.end());
  return others;
}

namespace {

// Deletes the listed files below the folder, the marker, and the folders left empty.
void PurgeListedFiles(const std::string& folder, const std::vector<std::string>& installed) {
  std::set<std::string> listed(installed.begin(), installed.end());
  listed.insert(kInstallMarker);
  const int fd = OpenFolderNoFollow(folder);
  if (fd < 0) return;
  // Listed files go; a folder goes once empty (removing one that still holds something fails).
  WalkFiles(
      fd, "",
      [&](int parent, const std::string& name, const std::string& path) {
        if (listed.count(path)) ::unlinkat(parent, name.c_str(), 0);
      },
      [](int parent, const std::string& name) { ::unlinkat(parent, name.c_str(), AT_REMOVEDIR); });
  ::close(fd);
  ::rmdir(folder.c_str());  // only when nothing of the reader's is left in it
}

}  // namespace

void PurgeInstalledFiles(const std::string& folder) { PurgeListedFiles(folder, InstalledFiles(folder)); }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string PurgelFolderRefusal(const std::string& argument, const std::string& home) {
  std::string folder = argument;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder[0] != '/' || folder.find('\0') != std::string::npos)
    return "it is not a full path beginning with \"/\".";
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return "it does not exist any more.";
  if (S_ISLNK(st.st_mode)) return "its path is not the folder's own: it is a symbolic link.";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder.";
  const std::string canonical = Canonical(folder);
  if (canonical.empty() || canonical == "/") return "it is the root of the file system.";
  if (canonical != folder)
    return "its path is not the folder's own: it goes through a symbolic link, \".\" or \"..\" (the folder is " +
           canonical + ").";
  // Home itself and every folder above it are never deleted; without a known home nothing is.
  if (home.empty()) return "your home folder is not known, so no folder can be told safe to delete.";
  const std::string homeCanonical = Canonical(home);
  if (IsSameOrBelow(homeCanonical.empty() ? home : homeCanonical, canonical))
    return "it is your home folder, or a folder that holds it.";
  if (!HoldsInstallMarker(canonical))
    return std::string("it holds no install marker (") + kInstallMarker +
           "), so no installation made it, and the files in it may be your own. Delete what you no longer need "
           "yourself.";
  return {};
}

std::string PurgelFolderArgument(const std::string& argument, const std::string& home) {
  if (!PurgelFolderRefusal(argument, home).empty()) return {};
  std::string folder = argument;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool FolderHeldOtherFiles(const std::string& folder) {
  const std::string text = ReadMarker(folder);
  return text.substr(0, text.find('\n')) == kInstallMarkerSharedHeading;
}

size_t MadeParentLevels(const std::string& folder) {
  size_t levels = 0;
  for (const std::string& line : InstalledFiles(folder)) {
    size_t n = 0;
    while (line.compare(n * 3, 3, "../") == 0) ++n;
    if (n * 3 == line.size()) levels = std::max(levels, n);
  }
  return levels;
}

namespace {

// The folders above the install folder that its setup made and that still hold another installation
// (two e-books in folders of their own side by side): the first installation found directly inside the
// lowest of them takes them over, so that they go with the last e-book that used them. Its marker gets
// the line that reaches the highest of them; a marker of an earlier build, which lists nothing, is
// left as it is (and the folders stay).
void HandOverMadeParents(const std::string& lowest, size_t levelsAbove) {
  const int fd = OpenFolderNoFollow(lowest);
  if (fd < 0) return;
  std::vector<std::string> names = NamesIn(fd);
  ::close(fd);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string other = lowest + "/" + name;
    struct stat st {};
    if (::lstat(other.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !HoldsInstallMarker(other)) continue;
    if (InstalledFiles(other).empty()) continue;
    if (MadeParentLevels(other) > levelsAbove) return;
    const int otherFd = OpenFolderNoFollow(other);
    if (otherFd < 0) continue;
    const int out = ::openat(otherFd, kInstallMarker, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    ::close(otherFd);
    if (out < 0) continue;
    const std::string text = ReadMarker(other);
    std::string line = text.empty() || text.back() == '\n' ? "" : "\n";
    for (size_t i = 0; i <= levelsAbove; ++i) line += "../";
    line += "\n";
    const bool written = ::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(out);
    if (written) return;
  }
}

}  // namespace

void RemoveEmptyParents(const std::string& folder, size_t levels, const std::string& home) {
  const std::string homeCanonical = home.empty() ? std::string() : Canonical(home);
  if (homeCanonical.empty()) return;
  std::string path = folder;
  for (size_t i = 0; i < levels; ++i) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    path = path.substr(0, slash);
    // Only folders strictly below home: home and what holds it stay whatever the marker says.
    if (IsSameOrBelow(homeCanonical, path) || Canonical(path) != path) return;
    if (::rmdir(path.c_str()) != 0) {
      // Not empty (or not ours to remove): the folders above stay too, and go with another
      // installation in it when there is one.
      if (errno == ENOTEMPTY || errno == EEXIST) HandOverMadeParents(path, levels - i - 1);
      return;
    }
  }
}

std::vector<std::string> FilesLeftIn(const std::string& folder) {
  std::vector<std::string> files;
  const int fd = OpenFolderNoFollow(folder);
  if (fd < 0) return files;
  WalkFiles(
      fd, "", [&](int, const std::string&, const std::string& path) { files.push_back(path); }, [](int, const std::string&) {});
  ::close(fd);
  std::sort(files.begin(), files.end());
  return files;
}

void PurgeFolderTree(const std::string& folder) {
  if (folder.empty() || folder == "/") return;
  const auto slash = folder.find_last_of('/');
  const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
  const std::string name = folder.substr(slash + 1);
  const int parentFd = OpenFolderNoFollow(parent);
  if (parentFd < 0) return;
  PurgeAt(parentFd, name.c_str());
  ::close(parentFd);
}

namespace {

// Whether PurgeInstallation deletes only what the installation wrote. Keeping the reader's files keeps
// them also when the marker lists nothing (an earlier build's): then only the marker and the folders
// left empty go, never the folder whole.
bool OnlyInstalledGo(const std::string& folder, bool keepNotInstalled) {
  return FolderHeldOtherFiles(folder) || keepNotInstalled;
}

}  // namespace

std::vector<std::string> EbooksThatGo(const std::string& folder, bool keepNotInstalled) {
  const std::vector<std::string> installed = InstalledFiles(folder);
  const bool onlyInstalled = OnlyInstalledGo(folder, keepNotInstalled);
  const std::set<std::string> listed(installed.begin(), installed.end());
  std::vector<std::string> ebooks;
  const int fd = OpenFolderNoFollow(folder);
  if (fd < 0) return ebooks;
  for (const std::string& name : NamesIn(fd)) {
    struct stat st {};
    if (name.size() < 4 || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".kdx" && (!onlyInstalled || listed.count(name))) ebooks.push_back(folder + "/" + name);
  }
  ::close(fd);
  std::sort(ebooks.begin(), ebooks.end());
  return ebooks;
}

void PurgeInstallation(const std::string& folder, const std::string& home, bool keepNotInstalled) {
  if (folder.empty() || folder == "/") return;
  // Read before anything goes: the marker holds both answers.
  const size_t levels = MadeParentLevels(folder);
  const std::vector<std::string> installed = InstalledFiles(folder);
  const bool onlyInstalled = OnlyInstalledGo(folder, keepNotInstalled);
  // What registered the installation with the desktop goes first, while the paths it names still lead
  // somewhere: a menu entry left behind would start a program that is gone.
  UnregisterFolder(folder);
  for (int pass = 0; pass < 2; ++pass) {
    if (onlyInstalled) PurgeListedFiles(folder, installed);
    else PurgeFolderTree(folder);
  }
  struct stat st {};
  if (levels == 0) return;
  if (::lstat(folder.c_str(), &st) != 0) RemoveEmptyParents(folder, levels, home);
  // The folder stays with the reader's files: the folders made above it stay too, and go with another
  // installation beside it when there is one.
  else if (const auto slash = folder.find_last_of('/'); slash != std::string::npos && slash > 0)
    HandOverMadeParents(folder.substr(0, slash), levels - 1);
}

int PurgelMain(const std::vector<std::string>& args, std::chrono::milliseconds wait, const std::string& home,
               const std::function<void(const std::string& folder, const std::vector<std::string>& ebooks)>& forgetRecords,
               std::ostream& errors) {
  std::this_thread::sleep_for(wait);
  if (args.empty()) {
    errors << "purgel: no folder was given; start it with the full path of an install folder to delete.\n";
    return 1;
  }
  const std::string folder = PurgelFolderArgument(args[0], home);
  if (folder.empty()) {
    errors << "purgel: the folder " << args[0] << " was not deleted: " << PurgelFolderRefusal(args[0], home) << "\n";
    return 1;
  }
  // A marker that lists no installed file (an earlier build wrote it empty, into a folder the install
  // made or found empty) cannot tell the installed files from those the reader put in since: nobody is
  // asked here, so nothing goes, and the e-books stay registered, so that their own uninstall entries,
  // which ask, still remove them. A folder holding only the marker goes.
  if (InstalledFiles(folder).empty() && FilesLeftIn(folder) != std::vector<std::string>{kInstallMarker}) {
    errors << "purgel: the folder " << folder
           << " was not deleted: its install marker, written by an earlier version, does not list what was installed, "
              "so your own files in it cannot be told from the installed ones. Uninstall the e-book from its menu "
              "entry (it asks before it deletes your files), or delete what you no longer need yourself.\n";
    return 1;
  }
  // Nobody is asked here: a folder whose marker lists what was installed loses only that, and the
  // reader's own files (told apart as the reading program's uninstall tells them) stay with the
  // folders that hold them.
  const std::vector<std::string> others = FilesNotInstalled(folder);
  if (forgetRecords) forgetRecords(folder, EbooksThatGo(folder, true));
  PurgeInstallation(folder, home, true);
  std::vector<std::string> kept;
  for (const std::string& file : others) {
    struct stat st {};
    if (::lstat((folder + "/" + file).c_str(), &st) == 0) kept.push_back(file);
  }
  if (!kept.empty()) {
    errors << "purgel: the folder " << folder << " stays: "
           << (kept.size() == 1 ? "this file was not installed with the e-book and was left in it:\n"
                                : "these files were not installed with the e-book and were left in it:\n");
    for (const std::string& file : kept) errors << "    " << file << "\n";
  }
  return 0;
}

}  // namespace vellum::purgel
