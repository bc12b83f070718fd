// Advisory document locks: flock on a descriptor of our own, shared by the documents of this program.
#include "document/storage/DocumentFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace vellum {

namespace {

struct Held {
  int fd = -1;  // our own open file description: the lock lives as long as it does
  int holds = 0;
};

using Key = std::pair<unsigned long long, unsigned long long>;

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<Key, Held>& Registry() {
  static std::map<Key, Held> r;
  return r;
}

bool LockedByOther(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

}  // namespace

std::unique_ptr<DocumentFileLock> DocumentFileLock::Take(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return nullptr;
  const Key key{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  std::lock_guard<std::mutex> guard(RegistryMutex());
  auto& registry = Registry();
  auto it = registry.find(key);
  if (it == registry.end()) {
    // A descriptor of our own: closing the caller's file keeps the lock. A description of its own where
    // the system offers one, else a duplicate, which keeps the caller's description (and its lock) open.
    int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (own < 0) own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    if (::flock(own, LOCK_EX | LOCK_NB) != 0) {
      ::close(own);
      return nullptr;
    }
    it = registry.emplace(key, Held{own, 0}).first;
  }
  ++it->second.holds;
  return std::unique_ptr<DocumentFileLock>(new DocumentFileLock(key.first, key.second));
}

bool DocumentFileLock::HeldElsewhere(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  {
    std::lock_guard<std::mutex> guard(RegistryMutex());
    const Key key{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    if (Registry().count(key)) return false;  // ours
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool other = LockedByOther(fd);
  ::close(fd);  // a lock taken just to look is released with the descriptor
  return other;
}

DocumentFileLock::~DocumentFileLock() {
  std::lock_guard<std::mutex> guard(RegistryMutex());
  auto& registry = Registry();
  const auto it = registry.find({device_, inode_});
  if (it == registry.end()) return;
  if (--it->second.holds > 0) return;
  ::close(it->second.fd);
  registry.erase(it);
}

}  // namespace vellum
