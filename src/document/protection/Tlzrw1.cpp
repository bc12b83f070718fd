// Tlzrw1: header, piece loop and error texts of the compressed stream format in stream and file mode.
#include "document/protection/Tlzrw1.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "common/ByteFields.h"

namespace vellum {

namespace {
constexpr int64_t kSmallInput = 98303;
}

// Reads the input, turning stream failures and short reads into the texts of this format.
class Tlzrw1::Reader : public TLZH::ByteSource {
 public:
  Reader(TStream& s, const Tlzrw1& owner, std::vector<uint8_t>& buf) : s_(s), owner_(owner), buf_(buf) {}

  std::string ReadError() const {
    std::string text = owner_.UseStream ? "Lzrw1 : Error reading from input stream !"
                                        : "Lzrw1 : Error reading from input file : " + owner_.InputFile;
    return text + suffix;
  }
  size_t Read(void* p, size_t n) {
    try {
      const size_t got = s_.Read(p, n);
      bytesIn += int64_t(got);
      return got;
    } catch (const EStreamError&) {
      throw ELzrw1Exception(ReadError());
    }
  }
  void ReadExact(void* p, size_t n) {
    if (Read(p, n) != n) throw ELzrw1Exception(ReadError());
  }
  // The next n bytes where they lie, when the input is a plain memory stream that holds them (the
  // stream moves past them as a read would); nullptr otherwise, and the caller reads them.
  const uint8_t* InPlace(size_t n) {
    if (typeid(s_) != typeid(TMemoryStream)) return nullptr;  // a derived stream may read otherwise
    auto* m = static_cast<TMemoryStream*>(&s_);
    const int64_t at = m->Position();
    if (at < 0 || m->Size() - at < int64_t(n)) return nullptr;
    m->SetPosition(at + int64_t(n));
    bytesIn += int64_t(n);
    return std::as_const(*m).Memory() + at;  // read in place: a view's bytes are not copied first
  }
  int Get() override {
    if (pos_ == len_) {
      len_ = Read(buf_.data(), buf_.size());
      pos_ = 0;
      if (len_ == 0) return -1;
    }
    return buf_[pos_++];
  }

  std::string suffix;
  int64_t bytesIn = 0;

 private:
  TStream& s_;
  const Tlzrw1& owner_;
  std::vector<uint8_t>& buf_;
  size_t pos_ = 0, len_ = 0;
};

class Tlzrw1::Writer : public TLZH::ByteSink {
 public:
  Writer(TStream& s, const Tlzrw1& owner, std::vector<uint8_t>& buf) : s_(s), owner_(owner), buf_(buf) {}

  void Write(const void* p, size_t n) {
    bool ok = false;
    try {
      ok = s_.Write(p, n) == n;
    } catch (const EStreamError&) {
    }
    if (!ok)
      throw ELzrw1Exception(owner_.UseStream ? "Lzrw1 : Error writing to output stream !"
                                             : "Lzrw1 : Error writing to output file : " + owner_.OutputFile);
    bytesOut += int64_t(n);
  }
  // Room for up to n bytes at the end of the output, when it is a plain memory stream written at its
  // end: the bytes are made there and Keep(k) keeps the first k of them (Keep(0) gives the room back).
  // nullptr otherwise, and the caller writes through Write.
  uint8_t* Room(size_t n) {
    // A derived stream may write otherwise (or refuse to).
    if (typeid(s_) != typeid(TMemoryStream) || len_ != 0) return nullptr;
    room_ = static_cast<TMemoryStream*>(&s_);
    roomAt_ = size_t(room_->Position());
    if (roomAt_ != room_->Bytes().size()) {
      room_ = nullptr;
      return nullptr;
    }
    room_->Bytes().resize(roomAt_ + n);
    return room_->Memory() + roomAt_;
  }
  // Where the room of the next call would start, when the stream's memory already reaches n bytes
  // past the current room (no growing moves it); nullptr otherwise.
  const uint8_t* NextRoom(size_t n) const {
    const std::vector<uint8_t>& bytes = room_->Bytes();
    return bytes.capacity() - bytes.size() >= n ? bytes.data() + bytes.size() : nullptr;
  }
  void Keep(size_t k) {
    room_->Bytes().resize(roomAt_ + k);
    room_->SetPosition(int64_t(roomAt_ + k));
    bytesOut += int64_t(k);
    room_ = nullptr;
  }
  void Put(uint8_t c) override {
    buf_[len_++] = c;
    if (len_ == buf_.size()) Flush();
  }
  void Flush() {
    if (len_) Write(buf_.data(), len_);
    len_ = 0;
  }

  int64_t bytesOut = 0;

 private:
  TStream& s_;
  const Tlzrw1& owner_;
  std::vector<uint8_t>& buf_;
  size_t len_ = 0;
  TMemoryStream* room_ = nullptr;
  size_t roomAt_ = 0;
};

Tlzrw1::Tlzrw1() : lzr_(std::make_unique<TLZR>()), lzh_(std::make_unique<TLZH>()) {}
Tlzrw1::~Tlzrw1() = default;

void Tlzrw1::Report(const std::string& text) const {
  if (OnProgress) OnProgress(text);
}

void Tlzrw1::GetBuffers() {
  try {
    inBuf_.resize(BufferSize);
    outBuf_.resize(BufferSize);
  } catch (const std::bad_alloc&) {
    throw ELzrw1Exception("Lzrw1 (de)compression : Failed to get memory for I/O buffers !");
  }
}

namespace {
std::string Percent(int64_t part, int64_t whole) {
  return std::to_string(whole > 0 ? part * 100 / whole : 0);
}

// Opens the files of file mode with the texts of this format; a failed run deletes the output.
struct FilePair {
  std::unique_ptr<TFileStream> in, out;
  FilePair(const std::string& input, const std::string& output) {
    try {
      in = std::make_unique<TFileStream>(input, FileMode::OpenRead);
    } catch (const EStreamError&) {
      throw ELzrw1Exception("Lzrw1 (de)compression : Failed to open input file : " + input);
    }
    try {
      out = std::make_unique<TFileStream>(output, FileMode::Create);
    } catch (const EStreamError&) {
      throw ELzrw1Exception("Lzrw1 (de)compression : Failed to open output file : " + output);
    }
  }
  template <class Run>
  int64_t Guard(const std::string& output, Run run) {
    try {
      const int64_t n = run();
      out->Flush();
      return n;
    } catch (...) {
      out.reset();
      std::error_code ec;
      std::filesystem::remove(output, ec);
      throw;
    }
  }
};
}  // namespace

// ---------- compression ----------

int64_t Tlzrw1::Compress() {
  const TCompressMode mode = CompressMode == TCompressMode::Auto ? Advise() : CompressMode;
  GetBuffers();
  if (UseStream) {
    if (!InputStream) throw ELzrw1Exception("Lzrw1 (de)compression : Failed to initialize input stream !");
    if (!OutputStream) throw ELzrw1Exception("Lzrw1 (de)compression : Failed to initialize output stream !");
    int64_t size = -1;
    try {
      size = InputStream->Remaining();
    } catch (const EStreamError&) {
    }
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
      throw ELzrw1Exception("Lzrw1 compression : Failed to obtain the size of the input stream !");
    const int64_t written = RunCompress(*InputStream, *OutputStream, size, mode);
    Report("Lzrw1 : inputstream successfully compressed at " + Percent(written, size) + "%");
    return written;
  }
  std::error_code ec;
  const auto fsize = std::filesystem::file_size(InputFile, ec);
  if (ec || fsize > uintmax_t(std::numeric_limits<int32_t>::max()))
    throw ELzrw1Exception("Lzrw1 compression : Failed to obtain the size of : " + InputFile);
  FilePair files(InputFile, OutputFile);
  const int64_t size = int64_t(fsize);
  const int64_t written = files.Guard(OutputFile, [&] { return RunCompress(*files.in, *files.out, size, mode); });
  Report(InputFile + " : Lzrw1 : successfully compressed at " + Percent(written, size) + "%");
  return written;
}

int64_t Tlzrw1::RunCompress(TStream& inStream, TStream& outStream, int64_t size, TCompressMode mode) {
  Reader in(inStream, *this, inBuf_);
  Writer out(outStream, *this, outBuf_);
  const bool fast = mode == TCompressMode::Fast;
  uint8_t header[8];
  const uint32_t sig = fast ? SignatureLZRW1 : SignatureLZH;
  const uint32_t sz = uint32_t(size);
  for (int i = 0; i < 4; ++i) {
    header[i] = uint8_t(sig >> (8 * i));
    header[4 + i] = uint8_t(sz >> (8 * i));
  }
  out.Write(header, 8);
  if (fast) {
    in.suffix = " (LZRW1/KH)";
    CompressLZRW1(in, out);
  } else {
    in.suffix = " (LZH)";
    lzh_->Encode(in, out);
    out.Flush();
    Report("(LZH) Bytes in : " + std::to_string(in.bytesIn) + " Bytes out : " + std::to_string(out.bytesOut));
  }
  return out.bytesOut;
}

int64_t Tlzrw1::CompressLZRW1(Reader& in, Writer& out) {
  // Pieces are read and packed two at a time (the coder interleaves two pieces); the blocks, the
  // progress texts and where the stream ends are those of packing one piece after the other: a read
  // short of a whole piece ends the stream, so a stream of whole pieces ends with an empty one.
  constexpr size_t kPiece = TLZR::PieceSize;
  constexpr size_t kBlock = kPiece + TLZR::Slack + 2;  // packing needs n + 16 bytes, after the length's two
  std::vector<uint8_t> pieces(2 * kPiece), packed(2 * kBlock);
  int64_t bytesIn = 0;
  auto put = [&](uint8_t* block, uint16_t p, size_t n) {
    block[0] = uint8_t(p);
    block[1] = uint8_t(p >> 8);
    out.Write(block, size_t(p) + 2);
    bytesIn += int64_t(n);
    if (OnProgress)  // the text is only made for someone who shows it
      Report("(LZRW1/KH) Bytes in : " + std::to_string(bytesIn) + " Bytes out : " + std::to_string(out.bytesOut));
  };
  for (;;) {
    const size_t got = in.Read(pieces.data(), 2 * kPiece);
    if (got < kPiece) {
      put(packed.data(), lzr_->Compress(pieces.data(), packed.data() + 2, got), got);
      break;
    }
    const size_t second = got - kPiece;  // a whole piece, a shorter last one or none (the empty last piece)
    uint16_t p[2];
    lzr_->CompressTwo(pieces.data(), packed.data() + 2, kPiece, pieces.data() + kPiece, packed.data() + kBlock + 2,
                      second, p);
    put(packed.data(), p[0], kPiece);
    put(packed.data() + kBlock, p[1], second);
    if (second < kPiece) break;
  }
  return out.bytesOut;
}

// ---------- decompression ----------

int64_t Tlzrw1::Decompress() {
  GetBuffers();
  int64_t bytesIn = 0;
  if (UseStream) {
    if (!InputStream) throw ELzrw1Exception("Lzrw1 (de)compression : Failed to initialize input stream !");
    if (!OutputStream) throw ELzrw1Exception("Lzrw1 (de)compression : Failed to initialize output stream !");
    const int64_t written = RunDecompress(*InputStream, *OutputStream, bytesIn);
    Report("LZrw1 : inputstream successfully decompressed at " + Percent(written, bytesIn) + "%");
    return written;
  }
  FilePair files(InputFile, OutputFile);
  const int64_t written =
      files.Guard(OutputFile, [&] { return RunDecompress(*files.in, *files.out, bytesIn); });
  Report(InputFile + " : Lzrw1 : successfully decompressed at " + Percent(written, bytesIn) + "%");
  return written;
}

int64_t Tlzrw1::RunDecompress(TStream& inStream, TStream& outStream, int64_t& bytesIn) {
  Reader in(inStream, *this, inBuf_);
  Writer out(outStream, *this, outBuf_);
  uint8_t header[8];
  uint32_t sig = 0;
  if (in.Read(header, 4) == 4) sig = bytefield::GetU32(header);
  if (sig != SignatureLZRW1 && sig != SignatureLZH)
    throw ELzrw1Exception(UseStream ? "Lzrw1 decompression : input stream contains no valid header !"
                                    : InputFile + " : Lzrw1 decompression : this file has no valid header !");
  in.ReadExact(header + 4, 4);
  const int64_t size = bytefield::GetI32(header + 4);
  // Either method writes what the header declares: a few bytes may declare gigabytes.
  if (MaxOutput >= 0 && size > MaxOutput) throw ELzrw1TooLarge(size, MaxOutput);

  int64_t written = 0;
  if (sig == SignatureLZRW1) {
    in.suffix = " (LZRW1/KH)";
    written = DecompressLZRW1(in, out, size);
    if (written != size)
      throw ELzrw1Exception("Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !");
  } else {
    in.suffix = " (LZH)";
    try {
      written = lzh_->Decode(in, out, size);
    } catch (const ELzhInputEnd&) {
      out.Flush();
      throw ELzrw1Exception(in.ReadError());
    }
    out.Flush();
    Report("(LZH) Bytes in : " + std::to_string(in.bytesIn) + " Bytes out : " + std::to_string(out.bytesOut));
    if (written != size)
      throw ELzrw1Exception("Lzrw1 (LZH decompression) : Original and compressed sizes do not match !");
  }
  bytesIn = in.bytesIn;
  return written;
}

int64_t Tlzrw1::DecompressLZRW1(Reader& in, Writer& out, int64_t size) {
  const char* mismatch = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
  int64_t total = 0;
  int64_t got = 0;
  do {
    uint8_t len[2];
    in.ReadExact(len, 2);
    const size_t p = size_t(len[0]) | (size_t(len[1]) << 8);
    // No block of a piece packs to more than the piece and its marker byte.
    if (p > BufferSize) throw ELzrw1Exception(mismatch);
    // Memory streams are read and written where their bytes lie, without a copy through the buffers.
    const uint8_t* block = in.InPlace(p);
    if (!block) {
      in.ReadExact(inBuf_.data(), p);
      block = inBuf_.data();
    }
    if (uint8_t* room = out.Room(TLZR::PieceSize)) {
      got = TLZR::Decompress(block, room, p, TLZR::PieceSize, out.NextRoom(TLZR::PieceSize));
      out.Keep(got < 0 ? 0 : size_t(got));
      if (got < 0) throw ELzrw1Exception(mismatch);
    } else {
      got = TLZR::Decompress(block, outBuf_.data(), p, TLZR::PieceSize);
      if (got < 0) throw ELzrw1Exception(mismatch);
      out.Write(outBuf_.data(), size_t(got));
    }
    total += got;
    if (OnProgress)  // the text is only made for someone who shows it
      Report("(LZRW1/KH) Bytes in : " + std::to_string(in.bytesIn) + " Bytes out : " + std::to_string(out.bytesOut));
    // A stream that goes on past its declared size is not read further.
    if (total > size) throw ELzrw1Exception(mismatch);
  } while (got == int64_t(TLZR::PieceSize));
  return total;
}

// ---------- advice ----------

TCompressMode Tlzrw1::Advise() {
  Report(UseStream ? "Guessing the best compression mode for the inputstream"
                   : "Guessing the best compression mode for : " + InputFile);
  try {
    inBuf_.resize(BufferSize);
    outBuf_.resize(BufferSize);
  } catch (const std::bad_alloc&) {
    throw ELzrw1Exception("Lzrw1 advise : Error getting I/O buffers");
  }
  std::unique_ptr<TFileStream> file;
  TStream* in = nullptr;
  int64_t size = 0;
  if (UseStream) {
    if (!InputStream) throw ELzrw1Exception("Lzrw1 edvise : can not initialize the input stream!");
    in = InputStream;
    size = in->Size();
  } else {
    std::error_code ec;
    const auto fsize = std::filesystem::file_size(InputFile, ec);
    if (ec) throw ELzrw1Exception("Lzrw1 advise : can not get the size of : " + InputFile);
    size = int64_t(fsize);
    try {
      file = std::make_unique<TFileStream>(InputFile, FileMode::OpenRead);
    } catch (const EStreamError&) {
      throw ELzrw1Exception("Lzrw1 advise : can open input file : " + InputFile);
    }
    in = file.get();
  }
  const int64_t saved = in->Position();
  if (size <= kSmallInput) {
    CompressMode = TCompressMode::Good;
    Report("Lzrw1 recommends GOOD compression :  small file !!");
    return TCompressMode::Good;
  }
  std::vector<uint8_t> packed(TLZR::PieceSize + TLZR::Slack);
  int64_t read = 0, packedTotal = 0;
  for (const int64_t at : {size / 3, size * 2 / 3}) {
    const int64_t offset = at - at % int64_t(TLZR::PieceSize);
    size_t got = 0;
    try {
      in->SetPosition(offset);
      got = in->Read(inBuf_.data(), TLZR::PieceSize);
    } catch (const EStreamError&) {
      if (UseStream) in->SetPosition(saved);
      throw ELzrw1Exception(UseStream ? "Lzrw1 advise : input stream read error !"
                                      : "Lzrw1 advise : read error on input file : " + InputFile);
    }
    packedTotal += lzr_->Compress(inBuf_.data(), packed.data(), got);
    read += int64_t(got);
  }
  in->SetPosition(saved);
  const std::string percent = Percent(packedTotal, read);
  if (packedTotal < read * Threshold / 100) {
    Report("Lzrw1 recommends FAST compression : " + percent + "%.");
    return TCompressMode::Fast;
  }
  Report("Lzrw1 recommends GOOD compression : " + percent + "%.");
  return TCompressMode::Good;
}

}  // namespace vellum
