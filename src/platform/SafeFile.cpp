// Safe writes: temporary file in the target's folder, fsync, mode, rename; links and read-only files respected.
#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>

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
  stream_ = std::make_unique<TFileStream>(fd, temp_);
}

TSafeFile::~TSafeFile() {
  if (!committed_) {
    stream_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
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
