// Byte streams: memory, file and a window onto another stream, with little-endian readers and writers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vellum {

// Raised by ReadBuffer/WriteBuffer and by files that cannot be opened; caught at an operation's boundary.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A write that failed because the disk (or the user's quota on it) is full.
class EDiskFull : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// Throws EDiskFull when the error number of the failed call says the disk is full, else EStreamError;
// the text is the same.
[[noreturn]] void ThrowWriteError(const std::string& text, int error);
// A write past the process's file-size limit (ulimit -f) fails with EFBIG, which the save reports,
// instead of the signal that would end the program with its unsaved work: called at start.
void IgnoreFileSizeSignal();

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to n bytes; returns how many were read (fewer only at the end).
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes n bytes; returns how many were written.
  virtual size_t Write(const void* buffer, size_t n) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t p) { Seek(p, SeekOrigin::Begin); }
  int64_t Remaining() { return Size() - Position(); }

  // Throw "Stream read error" / "Stream write error" unless all n bytes move.
  void ReadBuffer(void* buffer, size_t n);
  void WriteBuffer(const void* buffer, size_t n);
  // Copies count bytes from the source's position; count 0 copies the whole source from its start.
  int64_t CopyFrom(TStream& source, int64_t count);

  uint8_t ReadU8();
  int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
  uint16_t ReadU16();
  int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
  uint32_t ReadU32();
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  int64_t ReadI64();
  // n bytes as a string (throws when fewer are there).
  std::string ReadBytes(size_t n);

  void WriteU8(uint8_t v) { WriteBuffer(&v, 1); }
  void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
  void WriteU16(uint16_t v);
  void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
  void WriteU32(uint32_t v);
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteI64(int64_t v);
  void WriteBytes(const std::string& s) { WriteBuffer(s.data(), s.size()); }
};

// A memory stream may also start as a view onto bytes it shares with others (a loaded document's
// contents): it reads them in place and takes a copy of its own before anything can change them. Every
// access that can write (Write, SetSize, the non-const Memory() and Bytes()) takes the copy first, and
// so does the const Bytes(), which has to hand out a vector: streams are used by one thread at a time.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  // A view onto the n bytes at bytes, kept alive by keep.
  TMemoryStream(std::shared_ptr<const void> keep, const uint8_t* bytes, size_t n)
      : keep_(std::move(keep)), view_(bytes), viewSize_(n) {}
  TMemoryStream(const TMemoryStream&) = default;  // a copy of a view views the same bytes
  TMemoryStream& operator=(const TMemoryStream&) = default;
  // A moved-from stream is empty.
  TMemoryStream(TMemoryStream&& o) noexcept
      : data_(std::move(o.data_)), keep_(std::move(o.keep_)), view_(std::exchange(o.view_, nullptr)),
        viewSize_(std::exchange(o.viewSize_, 0)), pos_(std::exchange(o.pos_, 0)) {}
  TMemoryStream& operator=(TMemoryStream&& o) noexcept {
    if (this != &o) {
      data_ = std::move(o.data_);
      o.data_.clear();
      keep_ = std::move(o.keep_);
      view_ = std::exchange(o.view_, nullptr);
      viewSize_ = std::exchange(o.viewSize_, 0);
      pos_ = std::exchange(o.pos_, 0);
    }
    return *this;
  }
  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* buffer, size_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(Length()); }
  void SetSize(int64_t size) override;

  void Clear() {
    Release();
    data_.clear();
    pos_ = 0;
  }
  uint8_t* Memory() { return Own().data(); }
  const uint8_t* Memory() const { return view_ ? view_ : data_.data(); }
  size_t Length() const { return view_ ? viewSize_ : data_.size(); }
  const std::vector<uint8_t>& Bytes() const { return Own(); }
  std::vector<uint8_t>& Bytes() { return Own(); }
  std::string AsString() const { return std::string(Memory(), Memory() + Length()); }
  // True while the bytes are still shared with others.
  bool Shared() const { return view_ != nullptr; }
  void LoadFromStream(TStream& s);
  void SaveToStream(TStream& s) const;
  // Throw EStreamError when the file cannot be read or written.
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  // The bytes as a vector of the stream's own (copied out of a view the first time).
  std::vector<uint8_t>& Own() const {
    if (view_) {
      data_.assign(view_, view_ + viewSize_);
      view_ = nullptr;
      viewSize_ = 0;
    }
    return data_;
  }
  // Own bytes, and no longer a hold on the shared ones.
  void Release() {
    Own();
    keep_.reset();
  }

  mutable std::vector<uint8_t> data_;
  // What the stream views (the block stays held until the stream changes: pointers handed out by the
  // const Memory() stay valid through a const Bytes()).
  std::shared_ptr<const void> keep_;
  mutable const uint8_t* view_ = nullptr;
  mutable size_t viewSize_ = 0;
  int64_t pos_ = 0;
};

enum class FileMode {
  Create,        // create or truncate, read and write
  OpenRead,      // existing file, read only
  OpenReadWrite  // existing file, read and write
};

class TFileStream : public TStream {
 public:
  // Throws EStreamError ("Cannot open file <path>") when the file cannot be opened.
  TFileStream(const std::string& path, FileMode mode);
  // Takes over an open descriptor (read and write); it is closed with the stream.
  TFileStream(int fd, const std::string& path);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* buffer, size_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;
  // Pushes buffered bytes to the system and, with sync, to the disk; throws on failure.
  void Flush(bool sync = false);
  // Lets the system start writing to the disk what it has of the file so far, without waiting for it, so
  // that a later sync of a long file has little left to wait for. A hint: nothing fails here (a sync
  // still reports every write error).
  void StartWriteback();
  const std::string& FileName() const { return path_; }
  int Descriptor() const;

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool lastWrite_ = false;
  bool lastRead_ = false;
};

// A read-only view of [start, start + length) of another stream; positions are relative to start.
class TStreamWindow : public TStream {
 public:
  TStreamWindow(TStream& base, int64_t start, int64_t length) : base_(base), start_(start), length_(length) {}
  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return length_; }

 private:
  TStream& base_;
  int64_t start_, length_;
  int64_t pos_ = 0;
};

// Whole file into bytes, and bytes into a file with exactly the given mode through TSafeFile.
std::vector<uint8_t> ReadWholeFile(const std::string& path);  // throws EStreamError
void WriteFileAtomically(const std::string& path, const void* data, size_t n, unsigned mode = 0644);

}  // namespace vellum
