// Opening files named from outside: only regular files are read.
#include "platform/RegularFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

// Opens, reads and measures files by path, answering -1 or false for anything but a regular file.
// IsReadableRegularFile and ReadRegularFile get their descriptor here, so they share its check,
// and each closes what it gets. FolderFileSizes opens no file: its constructor takes a snapshot of
// the folder's names, and SizeOf asks that first, then the system for the current size.
int OpenRegularFileForReading(const std::string& path) {
  if (path.empty()) return -1;
  // O_NONBLOCK: opening a FIFO without a writer or a device must not hang the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool IsReadableRegularFile(const std::string& path) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxBytes) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return false;
  struct stat st;
  // The limit is checked before the buffer is allocated; bytes appended after this look are not
  // read.
  bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size <= maxBytes;
  std::vector<uint8_t> bytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // A read may return less than asked: of 10 bytes, a first read of 4 makes the next ask for 6
    // at offset 4. An empty file skips the loop and succeeds.
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;  // the file shrank or cannot be read
      else done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (ok) out = std::move(bytes);
  return ok;
}

FolderFileSizes::FolderFileSizes(const std::string& folder) : base_(folder + "/") {
  dir_ = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) return;
  // closedir() closes the descriptor given to fdopendir(), so the listing gets its own and dir_
  // stays open for SizeOf.
  const int listing = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!d) {
    if (listing >= 0) ::close(listing);
    return;
  }
  for (;;) {
    // readdir() returns null both at the end and on failure; only errno tells them apart.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      listed_ = errno == 0;  // a listing cut short answers nothing: each name is then looked up
      break;
    }
    names_.emplace(e->d_name);
  }
  ::closedir(d);
  if (!listed_) names_.clear();
}

FolderFileSizes::~FolderFileSizes() {
  if (dir_ >= 0) ::close(dir_);
}

int64_t FolderFileSizes::SizeOf(const std::string& name) const {
  struct stat st;
  if (name.empty()) return -1;
  if (dir_ < 0 || name.find('/') != std::string::npos) {
    if (::stat((base_ + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
  }
  // A file added after the constructor ran answers -1 here.
  if (listed_ && names_.find(name) == names_.end()) return -1;
  if (::fstatat(dir_, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

}  // namespace vellum
