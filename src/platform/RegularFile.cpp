// Opening files named from outside: only regular files are read.
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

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
  bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && st.st_size <= maxBytes;
  std::vector<uint8_t> bytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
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

}  // namespace vellum
