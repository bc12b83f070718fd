// TLZH: LZSS with adaptive Huffman coding (the LZHUF method), fed and drained one byte at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace vellum {

class ElzhException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by the decoder when the bit stream needs a byte its source no longer has.
class ELzhInputEnd : public ElzhException {
 public:
  ELzhInputEnd() : ElzhException("LZH : input ends inside the bit stream") {}
};

class TLZH {
 public:
  class ByteSource {
   public:
    virtual ~ByteSource() = default;
    virtual int Get() = 0;  // the next byte, or -1 at the end
  };
  class ByteSink {
   public:
    virtual ~ByteSink() = default;
    virtual void Put(uint8_t c) = 0;
  };

  TLZH();  // ElzhException("LZH : Cannot get memory for dictionary tables") when the tables cannot be had
  ~TLZH();
  TLZH(const TLZH&) = delete;
  TLZH& operator=(const TLZH&) = delete;

  // Codes every byte of the source and flushes the last partial byte; returns the bytes written.
  int64_t Encode(ByteSource& in, ByteSink& out);
  // Decodes until at least size bytes were written and returns their number; a final copy can run a
  // few bytes past size, which the caller sees as a size mismatch. ELzhInputEnd when the source ends.
  int64_t Decode(ByteSource& in, ByteSink& out, int64_t size);

 private:
  struct Tables;
  std::unique_ptr<Tables> t_;
};

}  // namespace vellum
