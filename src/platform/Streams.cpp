// Byte streams: memory, file and window streams.
#include "platform/Streams.h"

#include <cerrno>
#include <csignal>

#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace vellum {

// Gives streams over memory, a file or a section of another stream one set of typed reads and
// writes. The helpers of TStream rest on the virtual Read, Write and Seek: numbers pass through
// ReadBuffer and WriteBuffer, which turn a short transfer into an exception. Each kind of stream
// keeps its own position, but a window also moves that of its base. A file stream must besides
// reposition its FILE between reading and writing, which it tracks with two flags.
int64_t TStream::Size() {
  const int64_t here = Position();
  const int64_t end = Seek(0, SeekOrigin::End);
  Seek(here, SeekOrigin::Begin);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, size_t n) {
  // With n 0 Read is not called, so an empty vector's null pointer is fine here. On a short read
  // the bytes that were there have already been consumed.
  if (n != 0 && Read(buffer, n) != n) throw EStreamError("Stream read error");
}

void ThrowWriteError(const std::string& text, int error) {
  if (error == ENOSPC || error == EDQUOT) throw EDiskFull(text);
  throw EStreamError(text);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void TStream::WriteBuffer(const void* buffer, size_t n) {
  // Cleared first, so that a short write that sets no error number is not taken for a full disk
  // because of an older ENOSPC.
  errno = 0;
  if (n != 0 && Write(buffer, n) != n) ThrowWriteError("Stream write error", errno);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EStreamError("Stream read error");
  // The copy goes in pieces of at most 64 KB: 150000 bytes move as 65536, 65536 and 18928. A
  // source that ends early throws after the earlier pieces have been written.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
  int64_t left = count;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

uint8_t TStream::ReadU8() {
  uint8_t v;
  ReadBuffer(&v, 1);
  return v;
}

uint16_t TStream::ReadU16() {
  uint8_t b[2];
  ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TStream::ReadU32() {
  uint8_t b[4];
  ReadBuffer(b, 4);
  // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

int64_t TStream::ReadI64() {
  // Two statements fix the order of the reads, low half first: halves 5 and 1 give 4294967301.
  const uint64_t lo = ReadU32();
  const uint64_t hi = ReadU32();
  return static_cast<int64_t>(lo | (hi << 32));
}

std::string TStream::ReadBytes(size_t n) {
  // Checked before the string is made, so a spoilt length of 3 GB in a 1 KB stream throws instead
  // of claiming the memory.
  if (static_cast<int64_t>(n) > Remaining()) throw EStreamError("Stream read error");
  std::string s(n, '\0');
  ReadBuffer(s.data(), n);
  return s;
}

void TStream::WriteU16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  WriteBuffer(b, 2);
}

void TStream::WriteU32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  WriteBuffer(b, 4);
}

void TStream::WriteI64(int64_t v) {
  // Low half first, as ReadI64 expects: -2 goes out as FE FF FF FF, then FF FF FF FF.
  WriteU32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  WriteU32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

// ---- memory

size_t TMemoryStream::Read(void* buffer, size_t n) {
  const int64_t size = Size();
  if (pos_ >= size || n == 0) return 0;
  const size_t k = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size - pos_));
  // as_const picks the const Memory(), which leaves a shared view shared; the other overload would
  // copy it on the first read.
  std::memcpy(buffer, std::as_const(*this).Memory() + pos_, k);
  pos_ += static_cast<int64_t>(k);
  return k;
}

size_t TMemoryStream::Write(const void* buffer, size_t n) {
  if (n == 0) return 0;
  // Must come before data_ is used: for a view, data_ does not hold the bytes yet.
  Release();
  const size_t end = static_cast<size_t>(pos_) + n;
  // Room at least doubles, so many small writes do not each move the whole block: with a capacity
  // of 100, an end of 101 reserves 200.
  if (end > data_.capacity()) data_.reserve(std::max(end, data_.capacity() * 2));
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (static_cast<size_t>(pos_) == data_.size()) {
    data_.insert(data_.end(), bytes, bytes + n);  // appending touches the new bytes once, not twice
  } else {
    // A position beyond the end leaves a gap that resize fills with zeros: with 4 bytes held, 2
    // written at position 10 make 12, bytes 4 to 9 being zero.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, n);
  }
  pos_ = static_cast<int64_t>(end);
  return n;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t p = offset;
  if (origin == SeekOrigin::Current) p += pos_;
  if (origin == SeekOrigin::End) p += Size();
  if (p < 0) throw EStreamError("Stream seek error");
  // A position past the end is allowed: Read then returns 0 and Write fills the gap.
  pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  Release();
  data_.resize(static_cast<size_t>(size));
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::LoadFromStream(TStream& s) {
  s.SetPosition(0);
  const int64_t n = s.Size();
  // The old contents go before the read, so a source that fails midway does not leave them in
  // place.
  Clear();
  data_.assign(static_cast<size_t>(n), 0);
  s.ReadBuffer(data_.data(), data_.size());
}

void TMemoryStream::SaveToStream(TStream& s) const { s.WriteBuffer(Memory(), Length()); }

void TMemoryStream::LoadFromFile(const std::string& path) {
  // Read in full before Clear, so a file that cannot be read leaves the stream as it was.
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  Clear();
  data_ = std::move(bytes);
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  TFileStream f(path, FileMode::Create);
  f.WriteBuffer(Memory(), Length());
  // Flushed here because the destructor ignores the result of fclose, and a full disk would go
  // unnoticed.
  f.Flush();
}

// ---- file

TFileStream::TFileStream(const std::string& path, FileMode mode) : path_(path) {
  // Only regular files: the open never waits on a pipe or a device, and never writes into one.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode == FileMode::Create) flags |= O_RDWR | O_CREAT | O_TRUNC;
  else flags |= mode == FileMode::OpenRead ? O_RDONLY : O_RDWR;
  if (mode == FileMode::Create && IsSpecialFile(path)) throw ENotAFile(path);
  const int fd = ::open(path.c_str(), flags, 0666);
  struct stat st {};
  // The descriptor is checked as well, since the name may have come to mean something else after
  // the check above.
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    if (mode == FileMode::Create) throw ENotAFile(path);
    throw EStreamError("Cannot open file " + path + ": it is not a file");
  }
  if (fd < 0) throw EStreamError("Cannot open file " + path);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_ = ::fdopen(fd, mode == FileMode::Create ? "w+b" : (mode == FileMode::OpenRead ? "rb" : "r+b"));
  if (!file_) {
    ::close(fd);
    throw EStreamError("Cannot open file " + path);
  }
}

TFileStream::TFileStream(int fd, const std::string& path) : path_(path) {
  // fdopen does not truncate, even with "w+b". On failure the descriptor is closed here, as no
  // destructor runs for an object whose constructor throws.
  file_ = fdopen(fd, "w+b");
  if (!file_) {
    ::close(fd);
    throw EStreamError("Cannot open file " + path);
  }
}

int TFileStream::Descriptor() const { return fileno(file_); }

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

size_t TFileStream::Read(void* buffer, size_t n) {
  // C requires a reposition between writing and reading the same FILE; a seek by 0 meets that
  // without moving. Write does the same the other way round.
  if (lastWrite_) std::fseek(file_, 0, SEEK_CUR);
  lastWrite_ = false;
  lastRead_ = true;
  return std::fread(buffer, 1, n, file_);
}

size_t TFileStream::Write(const void* buffer, size_t n) {
  if (lastRead_) std::fseek(file_, 0, SEEK_CUR);
  lastRead_ = false;
  lastWrite_ = true;
  return std::fwrite(buffer, 1, n, file_);
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : (origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END);
  // Position() comes through here as a seek by 0 from the current place: it only asks ftello, and
  // the flags stay, since nothing was repositioned.
  if (!(origin == SeekOrigin::Current && offset == 0)) {
    if (fseeko(file_, offset, whence) != 0) ThrowWriteError("Stream seek error", errno);  // a seek writes what is buffered
    lastRead_ = lastWrite_ = false;
  }
  return ftello(file_);
}

int64_t TFileStream::Size() {
  // fstat does not see bytes still in the FILE buffer, so they are pushed out first.
  std::fflush(file_);
  struct stat st;
  if (fstat(fileno(file_), &st) != 0) throw EStreamError("Stream size error");
  return st.st_size;
}

void TFileStream::SetSize(int64_t size) {
  // Flushed before the cut, or buffered bytes could be written later and lengthen the file again.
  std::fflush(file_);
  if (ftruncate(fileno(file_), size) != 0) throw EStreamError("Stream size error");
}

void TFileStream::StartWriteback() {
  // Bytes still in the stream's own buffer are left there: they reach the system with the next write.
#if defined(__linux__)
  (void)::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void TFileStream::Flush(bool sync) {
  // fflush comes first because fsync covers only what the system has already been given.
  if (std::fflush(file_) != 0) ThrowWriteError("Stream write error", errno);
  if (sync && fsync(fileno(file_)) != 0) ThrowWriteError("Stream write error", errno);
}

// ---- window

size_t TStreamWindow::Read(void* buffer, size_t n) {
  if (pos_ >= length_) return 0;
  const size_t k = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), length_ - pos_));
  // The base may have been moved by others since the last read, so its place is set each time;
  // windows on one base can thus take turns.
  base_.Seek(start_ + pos_, SeekOrigin::Begin);
  const size_t got = base_.Read(buffer, k);
  // Advances by what came, which is less than k when the base ends inside the window.
  pos_ += static_cast<int64_t>(got);
  return got;
}

int64_t TStreamWindow::Seek(int64_t offset, SeekOrigin origin) {
  int64_t p = offset;
  if (origin == SeekOrigin::Current) p += pos_;
  if (origin == SeekOrigin::End) p += length_;
  if (p < 0) throw EStreamError("Stream seek error");
  pos_ = p;
  return pos_;
}

// ---- whole files

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream f(path, FileMode::OpenRead);
  std::vector<uint8_t> data(static_cast<size_t>(f.Size()));
  f.ReadBuffer(data.data(), data.size());
  return data;
}

void WriteFileAtomically(const std::string& path, const void* data, size_t n, unsigned mode) {
  // A link in its place is replaced, never written through: list files beside a stranger's e-book
  // cannot send the write elsewhere.
  TSafeFile file(path, {SafeModeRule::Exact, mode, SafeLinkRule::Replace});
  file.Stream().WriteBuffer(data, n);
  // Reached only when all n bytes were taken, since WriteBuffer throws on a short write.
  file.Commit();
}

}  // namespace vellum
