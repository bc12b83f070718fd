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
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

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
  // One draw from the system's generator gives all eight characters (36^8 < 2^64).
  uint64_t v = QRandomGenerator::system()->generate64();
  std::string s(8, '0');
  for (char& c : s) {
    c = digits[v % 36];
    v /= 36;
  }
  return s;
}

constexpr size_t kSuffixLength = 8;
// An empty temporary file younger than this is left alone even without a lock: its writer may be
// between making it and locking it. A writer writes only once it holds the lock, so a file with bytes in
// it and no lock on it is a cut-off save's, however young.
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

namespace {

// The file path ends at once symbolic links are followed, with what was found there (found: something
// is there, and last says what), so that the caller need not look again.
std::string FollowLinksAndLook(const std::string& path, struct stat& last, bool& found) {
  std::string p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    found = ::lstat(p.c_str(), &st) == 0;
    if (!found || !S_ISLNK(st.st_mode)) {
      last = st;
      return p;
    }
    std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) throw EStreamError("Cannot follow link " + path);
    to.resize(static_cast<size_t>(n));
    p = (!to.empty() && to[0] == '/') ? to : FolderOf(p) + "/" + to;
  }
  throw EStreamError("Too many links in " + path);
}

// Neither a regular file nor a folder: a device, a pipe or a socket.
bool IsSpecialMode(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

}  // namespace

std::string FollowLinks(const std::string& path) {
  struct stat st {};
  bool found = false;
  return FollowLinksAndLook(path, st, found);
}

bool IsSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  // The write bits decide, not access(): a program running as root may write anything, yet a file
  // marked read-only is still not to be replaced.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

TSafeFile::TSafeFile(const std::string& target, const SafeFileOptions& options) : options_(options) {
  if (target.empty()) throw EStreamError("Cannot create file");
  struct stat st {};
  bool found = false;
  if (options.links == SafeLinkRule::WriteThrough) {
    target_ = FollowLinksAndLook(target, st, found);  // what is there is no link (or a loop)
  } else {
    target_ = target;
    found = ::lstat(target_.c_str(), &st) == 0;
  }
  // A device, a pipe or a socket at the target (or at the end of a link in its place) is never
  // replaced by a file: every later writer to it would write into that file instead.
  if (found && (S_ISLNK(st.st_mode) ? IsSpecialFile(target_) : IsSpecialMode(st.st_mode))) throw ENotAFile(target);
  if (found) {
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
    const int error = errno;
    temp_.clear();
    ThrowWriteError("Cannot create file " + target, error);  // a full disk says so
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
  fd_ = fd;
}

TSafeFile::~TSafeFile() {
  if (!committed_) {
    CloseFile();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  } else if (!stream_ && fd_ >= 0) {
    ::close(fd_);
  }
  std::lock_guard<std::mutex> live(LiveMutex());
  LiveTemporaries().erase(liveName_);
}

void TSafeFile::CloseFile() {
  if (stream_) stream_.reset();
  else if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TFileStream& TSafeFile::Stream() {
  if (!stream_) {
    if (fd_ < 0) throw EStreamError("Cannot write file " + target_);
    const int fd = fd_;
    fd_ = -1;  // the stream owns the file from here (and closes it when it cannot be made)
    stream_ = std::make_unique<TFileStream>(fd, temp_);
  }
  return *stream_;
}

void TSafeFile::Write(const void* data, size_t n) {
  if (stream_) {
    stream_->WriteBuffer(data, n);
    return;
  }
  if (fd_ < 0 || committed_) throw EStreamError("Cannot write file " + target_);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t done = ::write(fd_, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) ThrowWriteError("Cannot write file " + target_, done < 0 ? errno : EIO);  // a full disk says so
    p += done;
    n -= static_cast<size_t>(done);
  }
}

std::unique_ptr<TFileStream> TSafeFile::ReleaseStream() {
  if (!stream_ && fd_ >= 0) Stream();
  return std::move(stream_);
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
    // Only the user's own regular files that no process holds locked, written to or left alone a while.
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       (st.st_size > 0 || st.st_mtime + kStaleAfterSeconds < now) && !LockedByAProcess(fd);
    ::close(fd);
    if (stale && ::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void TSafeFile::Commit() {
  if (committed_ || (!stream_ && fd_ < 0)) throw EStreamError("Cannot write file " + target_);
  bool ok = true, full = false;
  if (stream_) {
    try {
      stream_->Flush(options_.sync == nullptr);
    } catch (const EDiskFull&) {
      ok = false;
      full = true;
    } catch (const EStreamError&) {
      ok = false;
    }
  } else if (options_.sync == nullptr && ::fsync(fd_) != 0) {  // bytes written straight are with the system
    ok = false;
    full = errno == ENOSPC || errno == EDQUOT;
  }
  const int fd = stream_ ? stream_->Descriptor() : fd_;
  if (ok && options_.mode == SafeModeRule::KeepTarget && targetExisted_) ok = ::fchmod(fd, targetMode_) == 0;
  // A target made read-only meanwhile is not replaced either, nor one that became a device or a pipe.
  struct stat now {};
  const bool there = ok && ::stat(target_.c_str(), &now) == 0;
  const bool special = there && IsSpecialMode(now.st_mode);
  ok = ok && !special && !(there && S_ISREG(now.st_mode) && (now.st_mode & 0222) == 0);
  if (ok && there && S_ISREG(now.st_mode) && options_.sync) {
    // The new file and the one it replaces swap names in one step, and the old one then goes: a rename
    // over a file whose bytes are not on the disk yet makes the system start writing them out at once,
    // file by file, where the writes made durable together wait for the one sync that takes them all.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
      // What was at the target now has the temporary name. A removal never takes a folder: one put at
      // the target since the look above refuses it (EISDIR), gets its name back and is not replaced,
      // as a rename over it would have failed.
      if (::unlink(temp_.c_str()) != 0 && errno == EISDIR) {
        (void)::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE);
        ok = false;
      }
    } else {
      ok = std::rename(temp_.c_str(), target_.c_str()) == 0;  // a file system that cannot swap
    }
  } else {
    ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  }
  if (!ok) {
    CloseFile();
    ::unlink(temp_.c_str());
    temp_.clear();
    if (full) throw EDiskFull("Cannot write file " + target_);
    if (special) throw ENotAFile(target_);
    throw EStreamError("Cannot write file " + target_);
  }
  committed_ = true;
  if (options_.sync) options_.sync->Note(FolderOf(target_));
  else SyncFolder(FolderOf(target_));
}

void TDeferredSync::Note(const std::string& folder) {
  if (!folders_.insert(folder).second) return;
  // A folder that cannot be looked at now is synced on its own (and its failure told by Sync()).
  struct stat st {};
  const uint64_t device = ::stat(folder.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_dev) : UINT64_MAX;
  for (const auto& system : systems_)
    if (device != UINT64_MAX && system.first == device) return;
  systems_.emplace_back(device, folder);
}

int TDeferredSync::Sync() {
  int synced = 0;
  for (const auto& [device, folder] : systems_) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) throw EStreamError("Cannot write file in " + folder);
    ++synced;
  }
  folders_.clear();
  systems_.clear();
  return synced;
}

// ---- a folder written as one

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path, bool followLinks) {
  struct stat st {};
  return (followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A new folder at stem + a random suffix, with the bits a new folder gets here (the umask applied) but
// open only to the user while it is written; answers its path and those bits, or an empty path.
std::string MakeNewFolder(const std::string& stem, unsigned& bits) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = stem + RandomSuffix();
    if (::mkdir(path.c_str(), 0777) == 0) {
      struct stat st {};
      bits = ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0755;
      (void)::chmod(path.c_str(), 0700);
      return path;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// Moves every entry of from that to lacks into to, going down into folders both have; false when one
// could not be moved (it then stays in from).
bool MoveMissing(const std::string& from, const std::string& to) {
  bool all = true, moved = false;
  for (const std::string& name : EntriesOf(from)) {
    const std::string a = from + "/" + name, b = to + "/" + name;
    if (!Exists(b)) {
      if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) moved = true;
      else all = false;
    } else if (IsFolder(a, false) && IsFolder(b, false)) {
      all = MoveMissing(a, b) && all;
    }
  }
  if (moved) SyncFolder(to);
  return all;
}

// The first entry of to that an entry of from would take the place of and that is neither a file nor a
// folder (a device, a pipe, a socket), going down into folders both have; "" when there is none.
std::string SpecialUnder(const std::string& from, const std::string& to) {
  for (const std::string& name : EntriesOf(from)) {
    const std::string a = from + "/" + name, b = to + "/" + name;
    struct stat st {};
    if (::lstat(b.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode) ? IsSpecialFile(b) : !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return b;
    if (S_ISDIR(st.st_mode) && IsFolder(a, false))
      if (std::string inner = SpecialUnder(a, b); !inner.empty()) return inner;
  }
  return {};
}

// Renames every entry of from over the same name in to, going down into folders both have.
void MoveOver(const std::string& from, const std::string& to) {
  for (const std::string& name : EntriesOf(from)) {
    const std::string a = from + "/" + name, b = to + "/" + name;
    if (IsFolder(a, false) && IsFolder(b, false)) {
      MoveOver(a, b);
      continue;
    }
    if (std::rename(a.c_str(), b.c_str()) != 0) throw EStreamError("Cannot write file " + b);
  }
  SyncFolder(to);
}

}  // namespace

TSafeFolder::TSafeFolder(const std::string& target) {
  if (target.empty()) throw EStreamError("Unable to create directory");
  target_ = FollowLinks(WithoutTrailingSlashes(target));
  if (Exists(target_) && !IsFolder(target_, true)) throw EStreamError("Unable to create directory " + target);
  const std::string parent = FolderOf(target_), name = NameOf(target_);
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  unsigned bits = 0;
  if (!name.empty() && name != "." && name != "..") path_ = MakeNewFolder(parent + "/." + name + ".", bits);
  if (path_.empty() && IsFolder(target_, true)) {
    inside_ = true;
    path_ = MakeNewFolder(target_ + "/.export.", bits);
  }
  if (path_.empty()) throw EStreamError("Unable to create directory " + target);
  // The folder that replaces the target keeps the target's bits; a new one gets those of a new folder.
  struct stat st {};
  if (!inside_ && ::stat(target_.c_str(), &st) == 0) bits = st.st_mode & 07777;
  finalBits_ = bits;
}

TSafeFolder::~TSafeFolder() {
  if (committed_ || path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TSafeFolder::PrepareFile(const std::string& relative) {
  const std::string path = path_ + "/" + relative;
  std::error_code ec;
  std::filesystem::create_directories(FolderOf(path), ec);
  return path;
}

void TSafeFolder::WriteFile(const std::string& relative, const std::string& bytes) {
  const std::string path = PrepareFile(relative);
  const std::string shown = target_ + "/" + relative;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) throw EStreamError("Cannot create file " + shown);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw EStreamError("Cannot write file " + shown);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw EStreamError("Cannot write file " + shown);
}

void TSafeFolder::Commit() {
  if (committed_ || path_.empty()) throw EStreamError("Cannot write directory " + target_);
  // One sync brings every file written into the new folder to the disk.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::syncfs(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) throw EStreamError("Cannot write directory " + target_);
  // A device, a pipe or a socket where a written file goes is never replaced (nor taken away with the
  // old folder): the whole write is refused, and the target stays as it was.
  if (const std::string special = SpecialUnder(path_, target_); !special.empty()) throw ENotAFile(special);
  if (inside_) {
    MoveOver(path_, target_);
    committed_ = true;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    return;
  }
  if (::chmod(path_.c_str(), finalBits_) != 0) throw EStreamError("Cannot write directory " + target_);
  const std::string parent = FolderOf(target_);
  if (!Exists(target_)) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0)
      throw EStreamError("Cannot write directory " + target_);
    committed_ = true;
    SyncFolder(parent);
    return;
  }
  // One rename swaps the two folders; where the file system cannot swap, two renames do it.
  std::string old = path_;
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
    unsigned ignored = 0;
    old = MakeNewFolder(parent + "/." + NameOf(target_) + ".", ignored);
    if (old.empty() || std::rename(target_.c_str(), old.c_str()) != 0) {
      if (!old.empty()) ::rmdir(old.c_str());
      throw EStreamError("Cannot write directory " + target_);
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
      (void)std::rename(old.c_str(), target_.c_str());
      throw EStreamError("Cannot write directory " + target_);
    }
  }
  committed_ = true;
  SyncFolder(parent);
  // What the export did not rewrite comes back; only when all of it did, the old folder goes.
  if (MoveMissing(old, target_)) {
    std::error_code ec;
    std::filesystem::remove_all(old, ec);
  }
}

}  // namespace vellum
