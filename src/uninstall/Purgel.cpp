// The uninstaller's guard and the folder purge, on the standard library and POSIX calls.
#include "uninstall/Purgel.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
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

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = ::getpwuid(::getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string PurgelFolderArgument(const std::string& argument, const std::string& home) {
  std::string folder = argument;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder[0] != '/' || folder.find('\0') != std::string::npos) return {};
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  const std::string canonical = Canonical(folder);
  if (canonical.empty() || canonical != folder || canonical == "/") return {};
  // Home itself and every folder above it are never deleted; without a known home nothing is.
  const std::string homeCanonical = home.empty() ? std::string() : Canonical(home);
  if (home.empty()) return {};
  if (IsSameOrBelow(homeCanonical.empty() ? home : homeCanonical, canonical)) return {};
  if (!HoldsInstallMarker(canonical)) return {};
  return canonical;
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

int PurgelMain(const std::vector<std::string>& args, std::chrono::milliseconds wait, const std::string& home) {
  std::this_thread::sleep_for(wait);
  if (args.empty()) return 1;
  const std::string folder = PurgelFolderArgument(args[0], home);
  if (folder.empty()) return 1;
  PurgeFolderTree(folder);
  PurgeFolderTree(folder);
  return 0;
}

}  // namespace vellum::purgel
