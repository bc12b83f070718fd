// Safe writes: temporary file in the target's folder, fsync, mode, rename; links and read-only files respected.
#include "platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>

namespace vellum {

namespace {

constexpr int kMaxLinkHops = 40;  // as the system's own limit for a path

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s(8, '0');
  for (char& c : s) c = digits[QRandomGenerator::system()->bounded(36)];
  return s;
}

constexpr size_t kSuffixLength = 8;
// A temporary file younger than this is left alone even without a lock: its writer may be between
// making it and locking it.
constexpr time_t kStaleAfterSeconds = 60;

// The temporary files this process is writing now.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& LiveTemporaries() {
  static std::set<std::string> names;
  return names;
}

bool IsSuffix(const std::string& s) {
  if (s.size() != kSuffixLength) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Whether a process holds a write lock on the open file (this process's own locks do not show).
bool LockedByAProcess(int fd) {
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &l) != 0) return true;  // cannot tell: kept
  return l.l_type != F_UNLCK;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);  // the rename reaches the disk too; some file systems cannot sync folders
  ::close(fd);
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  std::string p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) throw EStreamError("Cannot follow link " + path);
    to.resize(static_cast<size_t>(n));
    p = (!to.empty() && to[0] == '/') ? to : FolderOf(p) + "/" + to;
  }
  throw EStreamError("Too many links in " + path);
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  // The write bits decide, not access(): a program running as root may write anything, yet a file
  // marked read-only is still not to be replaced.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

TSafeFile::TSafeFile(const std::string& target, const SafeFileOptions& options) : options_(options) {
  if (target.empty()) throw EStreamError("Cannot create file");
  target_ = options.links == SafeLinkRule::WriteThrough ? FollowLinks(target) : target;
  struct stat st {};
  if (::lstat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw EStreamError("Cannot create file " + target);
    if (S_ISREG(st.st_mode)) {
      if ((st.st_mode & 0222) == 0) throw EStreamError("Read-only file " + target);
      targetExisted_ = true;
      targetMode_ = st.st_mode & 07777;
    }
  }
  // The temporary file is made with its final bits where they are known, so it is never more open than
  // the file it becomes; a new file's bits get the umask from the system itself.
  unsigned createBits = options.bits & 07777;
  if (options.mode == SafeModeRule::KeepTarget && targetExisted_) createBits = 0600;
  const std::string folder = FolderOf(target_);
  const std::string stem = folder + "/." + NameOf(target_) + ".";
  std::lock_guard<std::mutex> live(LiveMutex());
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_ = stem + RandomSuffix();
    fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createBits);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temp_.clear();
    throw EStreamError("Cannot create file " + target);
  }
  if (options.mode == SafeModeRule::Exact && ::fchmod(fd, options.bits & 07777) != 0) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    throw EStreamError("Cannot create file " + target);
  }
  // While it is written the file holds a lock and is listed here, so that no cleaning of stale
  // temporary files (RemoveStaleTemporaries) takes it; the lock ends when the file is closed.
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  (void)::fcntl(fd, F_SETLK, &l);
  LiveTemporaries().insert(temp_);
  liveName_ = temp_;
  stream_ = std::make_unique<TFileStream>(fd, temp_);
}

TSafeFile::~TSafeFile() {
  if (!committed_) {
    stream_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  std::lock_guard<std::mutex> live(LiveMutex());
  LiveTemporaries().erase(liveName_);
}

int RemoveStaleTemporaries(const std::string& target) {
  std::string file;
  try {
    file = FollowLinks(target);
  } catch (const EStreamError&) {
    return 0;
  }
  const std::string folder = FolderOf(file);
  const std::string prefix = "." + NameOf(file) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int dirFd = ::dirfd(dir);
  const time_t now = std::time(nullptr);
  int removed = 0;
  std::lock_guard<std::mutex> live(LiveMutex());
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0 ||
        !IsSuffix(name.substr(prefix.size())))
      continue;
    if (LiveTemporaries().count(folder + "/" + name)) continue;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only the user's own regular files, left alone for a while and locked by no process.
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       st.st_mtime + kStaleAfterSeconds < now && !LockedByAProcess(fd);
    ::close(fd);
    if (stale && ::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void TSafeFile::Commit() {
  if (committed_ || !stream_) throw EStreamError("Cannot write file " + target_);
  bool ok = true;
  try {
    stream_->Flush(true);
  } catch (const EStreamError&) {
    ok = false;
  }
  if (ok && options_.mode == SafeModeRule::KeepTarget && targetExisted_)
    ok = ::fchmod(stream_->Descriptor(), targetMode_) == 0;
  // A target made read-only meanwhile is not replaced either.
  ok = ok && !IsReadOnlyFile(target_);
  ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    stream_.reset();
    ::unlink(temp_.c_str());
    temp_.clear();
    throw EStreamError("Cannot write file " + target_);
  }
  committed_ = true;
  SyncFolder(FolderOf(target_));
}

}  // namespace vellum
