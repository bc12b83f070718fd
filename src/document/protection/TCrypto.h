// TCrypto: the base of the 8-byte block ciphers, running ECB, CBC or CFB over files, byte buffers and strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

enum class TSourceType { SourceFile = 0, SourceByteArray = 1, SourceString = 2 };
enum class TCipherMode { ECBMode = 0, CBCMode = 1, CFBMode = 2 };

// Overwrites n bytes in a way the optimiser keeps.
void SecureZero(void* p, size_t n);

class TCrypto {
 public:
  static constexpr int BlockSize = 8;
  static constexpr size_t WorkBufferSize = 4096;

  TCrypto() = default;
  virtual ~TCrypto();
  TCrypto(const TCrypto&) = delete;
  TCrypto& operator=(const TCrypto&) = delete;

  // The key text; the previous one is overwritten with zeros.
  void SetKey(const std::string& key);

  TSourceType InputType = TSourceType::SourceFile;
  std::string InputFilePath;
  std::string OutputFilePath;
  std::string InputString;
  // Bytes of input for SourceByteArray; ECB and CBC round it up to a multiple of BlockSize.
  int64_t InputLength = 0;
  TCipherMode CipherMode = TCipherMode::ECBMode;
  // Initialisation vector text for CBC and CFB; its first BlockSize bytes (zero-filled when shorter)
  // load the register. Generated when empty.
  std::string IVector;
  // SourceByteArray and SourceString: the output must have room for InputLength rounded up to a
  // multiple of BlockSize. Input and output may be the same buffer.
  const uint8_t* InputBuffer = nullptr;
  uint8_t* OutputBuffer = nullptr;

  // keepState false: set up the key and load the register from IVector first; true: carry on with the
  // previous key schedule and register. File errors raise EStreamError.
  void Encrypt(bool keepState = false);
  void Decrypt(bool keepState = false);
  // IVector becomes BlockSize random characters from '!' to '}'.
  void GenerateIV();

  // Run the chaining mode over n bytes in place (n a multiple of BlockSize for ECB and CBC).
  virtual void EncryptBuffer(uint8_t* data, size_t n);
  virtual void DecryptBuffer(uint8_t* data, size_t n);

 protected:
  virtual void EncryptBlock(uint8_t* block) = 0;
  virtual void DecryptBlock(uint8_t* block) = 0;
  virtual void SetUpKey() = 0;

  std::string key_;

 private:
  void Run(bool encrypt, bool keepState);
  void LoadRegister();
  size_t Padded(size_t n) const;

  uint8_t register_[BlockSize] = {};
};

}  // namespace vellum
