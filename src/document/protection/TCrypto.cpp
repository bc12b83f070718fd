// TCrypto: chaining modes and input kinds shared by the block ciphers.
#include "document/protection/TCrypto.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "platform/Streams.h"

namespace vellum {

// Carries a block cipher over files, byte buffers and strings in ECB, CBC or CFB. Run prepares the
// key schedule and register_ unless the caller keeps the state, then pads the input and passes it
// in place to EncryptBuffer or DecryptBuffer, which use the derived class's block methods. In CBC
// and CFB register_ starts from IVector, then holds the latest eight bytes of ciphertext, and so
// links one call to the next.
void SecureZero(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

TCrypto::~TCrypto() {
  SecureZero(key_.data(), key_.size());
  SecureZero(register_, sizeof register_);
}

void TCrypto::SetKey(const std::string& key) {
  // Wiped before the assignment, which may move to new storage and release the old characters as
  // they are. The new key takes effect at the next run with keepState false.
  SecureZero(key_.data(), key_.size());
  key_ = key;
}

void TCrypto::GenerateIV() {
  std::random_device device;
  std::mt19937 gen(device());
  std::uniform_int_distribution<int> dist('!', '}');
  IVector.assign(BlockSize, ' ');
  for (char& c : IVector) c = static_cast<char>(dist(gen));
}

void TCrypto::LoadRegister() {
  std::memset(register_, 0, BlockSize);
  std::memcpy(register_, IVector.data(), std::min<size_t>(IVector.size(), BlockSize));
}

size_t TCrypto::Padded(size_t n) const {
  if (CipherMode == TCipherMode::CFBMode) return n;
  // 13 gives 20 / 8 * 8 = 16, while 16 and 0 stay as they are. The original length is not
  // recorded, so decryption returns the padding zeros too.
  return (n + BlockSize - 1) / BlockSize * BlockSize;
}

void TCrypto::EncryptBuffer(uint8_t* data, size_t n) {
  switch (CipherMode) {
    case TCipherMode::ECBMode:
      for (size_t i = 0; i + BlockSize <= n; i += BlockSize) EncryptBlock(data + i);
      break;
    case TCipherMode::CBCMode:
      for (size_t i = 0; i + BlockSize <= n; i += BlockSize) {
        for (int k = 0; k < BlockSize; ++k) data[i + k] ^= register_[k];
        EncryptBlock(data + i);
        std::memcpy(register_, data + i, BlockSize);
      }
      break;
    case TCipherMode::CFBMode:
      for (size_t i = 0; i < n; i += BlockSize) {
        const size_t k = std::min<size_t>(BlockSize, n - i);
        uint8_t stream[BlockSize];
        std::memcpy(stream, register_, BlockSize);
        EncryptBlock(stream);
        for (size_t j = 0; j < k; ++j) data[i + j] ^= stream[j];
        // After a piece of 3 bytes the register keeps its bytes 3 to 7 and gains those 3 of
        // ciphertext. The next call starts a new stream block, so when pieces are not multiples of
        // 8, decryption must split the data as encryption did.
        std::memmove(register_, register_ + k, BlockSize - k);
        std::memcpy(register_ + BlockSize - k, data + i, k);
      }
      break;
  }
}

void TCrypto::DecryptBuffer(uint8_t* data, size_t n) {
  switch (CipherMode) {
    case TCipherMode::ECBMode:
      for (size_t i = 0; i + BlockSize <= n; i += BlockSize) DecryptBlock(data + i);
      break;
    case TCipherMode::CBCMode:
      for (size_t i = 0; i + BlockSize <= n; i += BlockSize) {
        uint8_t cipher[BlockSize];
        // DecryptBlock overwrites the ciphertext that the next block is chained to, so it is saved
        // first.
        std::memcpy(cipher, data + i, BlockSize);
        DecryptBlock(data + i);
        for (int k = 0; k < BlockSize; ++k) data[i + k] ^= register_[k];
        std::memcpy(register_, cipher, BlockSize);
      }
      break;
    case TCipherMode::CFBMode:
      for (size_t i = 0; i < n; i += BlockSize) {
        const size_t k = std::min<size_t>(BlockSize, n - i);
        uint8_t stream[BlockSize];
        std::memcpy(stream, register_, BlockSize);
        // CFB encrypts the register in both directions; DecryptBlock plays no part in it.
        EncryptBlock(stream);
        // The ciphertext has to enter the register before the XOR below turns it into plain text.
        std::memmove(register_, register_ + k, BlockSize - k);
        std::memcpy(register_ + BlockSize - k, data + i, k);
        for (size_t j = 0; j < k; ++j) data[i + j] ^= stream[j];
      }
      break;
  }
}

void TCrypto::Encrypt(bool keepState) { Run(true, keepState); }
void TCrypto::Decrypt(bool keepState) { Run(false, keepState); }

void TCrypto::Run(bool encrypt, bool keepState) {
  if (!keepState) {
    SetUpKey();
    if (CipherMode != TCipherMode::ECBMode) {
      if (IVector.empty()) GenerateIV();
      LoadRegister();
    }
  }
  auto transform = [&](uint8_t* data, size_t n) {
    if (encrypt)
      EncryptBuffer(data, n);
    else
      DecryptBuffer(data, n);
  };

  switch (InputType) {
    case TSourceType::SourceFile: {
      TFileStream in(InputFilePath, FileMode::OpenRead);
      TFileStream out(OutputFilePath, FileMode::Create);
      std::vector<uint8_t> work(WorkBufferSize);
      for (;;) {
        const size_t got = in.Read(work.data(), WorkBufferSize);
        const size_t n = Padded(got);
        std::fill(work.begin() + got, work.begin() + n, 0);
        transform(work.data(), n);
        out.WriteBuffer(work.data(), n);
        // A short read marks the end. As 4096 is a multiple of 8, only this last chunk can need
        // padding; a file of exactly 4096 bytes takes a second pass with nothing in it.
        if (got < WorkBufferSize) break;
      }
      SecureZero(work.data(), work.size());
      out.Flush();
      break;
    }
    case TSourceType::SourceString:
      // Strings are a source for encryption only; Decrypt writes no output for them.
      if (!encrypt) break;
      InputLength = static_cast<int64_t>(InputString.size());
      [[fallthrough]];
    case TSourceType::SourceByteArray: {
      const size_t got = InputLength > 0 ? static_cast<size_t>(InputLength) : 0;
      const uint8_t* input =
          InputType == TSourceType::SourceString ? reinterpret_cast<const uint8_t*>(InputString.data()) : InputBuffer;
      const size_t n = Padded(got);
      if (n > 0 && (OutputBuffer == nullptr || (got > 0 && input == nullptr)))
        throw std::invalid_argument("TCrypto: no input or output buffer");
      if (got > 0 && input != OutputBuffer) std::memmove(OutputBuffer, input, got);
      if (n > got) std::memset(OutputBuffer + got, 0, n - got);
      // Tells the caller the output size: 13 bytes in ECB or CBC become 16.
      InputLength = static_cast<int64_t>(n);
      transform(OutputBuffer, n);
      break;
    }
  }
}

}  // namespace vellum
