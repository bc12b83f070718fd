// Tlzrw1: compressed streams and files (LZRW1/KH blocks or one LZH bit stream behind an 8-byte header).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/protection/TLZH.h"
#include "document/protection/TLZR.h"
#include "platform/Streams.h"

namespace vellum {

class ELzrw1Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by Decompress when the stream declares more bytes than MaxOutput, before any is decoded.
class ELzrw1TooLarge : public ELzrw1Exception {
 public:
  ELzrw1TooLarge(int64_t declaredSize, int64_t most)
      : ELzrw1Exception("Lzrw1 decompression : the stream declares " + std::to_string(declaredSize) +
                        " bytes, more than the " + std::to_string(most) + " taken !"),
        declared(declaredSize) {}
  int64_t declared;
};

enum class TCompressMode { Good = 0, Fast = 1, Auto = 2 };

class Tlzrw1 {
 public:
  static constexpr uint32_t SignatureLZRW1 = 0x4C5A5257;
  static constexpr uint32_t SignatureLZH = 0x4C5A4821;
  static constexpr size_t BufferSize = 32784;

  Tlzrw1();
  ~Tlzrw1();
  Tlzrw1(const Tlzrw1&) = delete;
  Tlzrw1& operator=(const Tlzrw1&) = delete;

  bool UseStream = false;
  std::string InputFile;
  std::string OutputFile;
  TCompressMode CompressMode = TCompressMode::Good;
  int Threshold = 40;
  // Stream mode: set by the caller, not owned. Compress reads from the input's current position.
  TStream* InputStream = nullptr;
  TStream* OutputStream = nullptr;
  // Decompress refuses (ELzrw1TooLarge) a stream declaring more original bytes than this; -1: no bound
  // beyond the 2 GB a header can declare.
  int64_t MaxOutput = -1;
  // Receives the progress and result texts ("(LZRW1/KH) Bytes in : ..."); unset, nothing is reported.
  std::function<void(const std::string&)> OnProgress;

  // Writes the compressed form of the whole input; returns the bytes written, header included.
  // Every failure raises ELzrw1Exception; in file mode the output file is deleted first.
  int64_t Compress();
  // Reads a compressed stream of either method and writes the original bytes; returns their number.
  // A malformed stream raises ELzrw1Exception (after writing what decoded so far).
  int64_t Decompress();
  // Fast when LZRW1/KH packs two samples of the input below Threshold percent, else Good.
  TCompressMode Advise();

 private:
  class Reader;
  class Writer;
  void Report(const std::string& text) const;
  void GetBuffers();
  std::string InName() const;
  int64_t CompressLZRW1(Reader& in, Writer& out);
  int64_t DecompressLZRW1(Reader& in, Writer& out, int64_t size);
  int64_t RunCompress(TStream& in, TStream& out, int64_t size, TCompressMode mode);
  int64_t RunDecompress(TStream& in, TStream& out, int64_t& bytesIn);

  std::unique_ptr<TLZR> lzr_;
  std::unique_ptr<TLZH> lzh_;
  std::vector<uint8_t> inBuf_, outBuf_;
};

}  // namespace vellum
