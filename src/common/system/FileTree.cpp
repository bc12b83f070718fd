// Deleting and copying files and folder trees without following symbolic links.
#include "common/system/FileTree.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/SafeFile.h"

namespace vellum {
namespace {

// Removes folder trees, copies single files and measures file sizes. The deleting calls test each
// entry with lstat through IsRealFolder, so a link to a folder counts as a plain entry and is
// unlinked. Trailing slashes are stripped first, because lstat on "link/" would look at the link's
// target; "a/b//" becomes "a/b", while "/" stays. A folder that cannot be opened lists as empty.
std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> ListEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order; sorting makes the first match in GetFileSizeOf the first by
  // name.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsRealFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void DeleteFolderTree(const std::string& folder) {
  if (folder.empty()) return;
  const std::string path = StripTrailingSeparators(folder);
  if (!IsRealFolder(path)) {
    // A link given as the folder: only the link goes.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(path.c_str());
    return;
  }
  // The names are read completely before anything is deleted, so no directory scan is open while
  // its entries vanish or during the recursion.
  for (const auto& name : ListEntries(path)) {
    const std::string entry = path + "/" + name;
    if (IsRealFolder(entry)) DeleteFolderTree(entry);
    else ::unlink(entry.c_str());
  }
  // Whatever the first pass left (entries that appeared meanwhile) is tried once more as files.
  for (const auto& name : ListEntries(path)) ::unlink((path + "/" + name).c_str());
  ::rmdir(path.c_str());
}

void DeleteFolderFiles(const std::string& folder) {
  if (folder.empty()) return;
  const std::string path = StripTrailingSeparators(folder);
  if (!IsRealFolder(path)) return;
  for (const auto& name : ListEntries(path)) {
    const std::string entry = path + "/" + name;
    if (!IsRealFolder(entry)) ::unlink(entry.c_str());
  }
}

bool WriteAllTo(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    // A write of 0 bytes would repeat forever, and it sets no errno, so one is supplied for the
    // caller.
    if (w == 0) {
      errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool CopyFileTo(const std::string& source, const std::string& destination) {
  if (source.empty() || destination.empty()) return false;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  bool ok = true;
  try {
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    TSafeFile out(destination, {SafeModeRule::Exact, static_cast<unsigned>(st.st_mode & 07777), SafeLinkRule::Replace});
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { ok = false; break; }
      if (n == 0) break;
      out.Stream().WriteBuffer(buffer.data(), static_cast<size_t>(n));
    }
    // Commit is reached only after the whole source was read; a read error leaves the new content
    // uncommitted.
    if (ok) out.Commit();
  } catch (const EStreamError&) {
    ok = false;
  }
  ::close(in);
  return ok;
}

int64_t GetFileSizeOf(const std::string& path) {
  if (path.empty()) return 0;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  const size_t slash = path.rfind('/');
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.find_first_of("*?") == std::string::npos) return 0;
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  for (const auto& name : ListEntries(dir)) {
    // With FNM_PERIOD a leading dot must be matched explicitly, so "*" does not find ".profile".
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    const std::string entry = dir + "/" + name;
    if (::stat(entry.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return static_cast<int64_t>(st.st_size);
  }
  return 0;
}

}  // namespace vellum
