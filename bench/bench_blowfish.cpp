// Blowfish ECB over 64 MB against OpenSSL's Blowfish on the same key and bytes.
#include <openssl/blowfish.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "document/protection/TBlowFish.h"

using namespace vellum;

namespace {
constexpr size_t kSize = 64 << 20;
constexpr int kRounds = 3;

template <class F>
double Best(F f) { return bench::BestSeconds(kRounds, f); }
}  // namespace

int main() {
  const std::string key = "benchmark key 16";
  std::vector<uint8_t> plain(kSize);
  std::mt19937 gen(3);
  for (auto& b : plain) b = uint8_t(gen());
  std::vector<uint8_t> ours(kSize), theirs(kSize);

  TBlowFish bf;
  bf.SetKey(key);
  bf.CipherMode = TCipherMode::ECBMode;
  bf.InputType = TSourceType::SourceByteArray;
  const double oursT = Best([&] {
    bf.InputBuffer = plain.data();
    bf.OutputBuffer = ours.data();
    bf.InputLength = int64_t(kSize);
    bf.Encrypt();
  });

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  BF_KEY ks;
  BF_set_key(&ks, int(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  const double theirsT = Best([&] {
    for (size_t i = 0; i < kSize; i += 8) BF_ecb_encrypt(plain.data() + i, theirs.data() + i, &ks, BF_ENCRYPT);
  });
#pragma GCC diagnostic pop

  const double mb = double(kSize) / (1 << 20);
  std::printf("Blowfish ECB, %zu MB, best of %d\n", kSize >> 20, kRounds);
  std::printf("  ours    %7.1f MB/s (%.3f s)\n", mb / oursT, oursT);
  std::printf("  OpenSSL %7.1f MB/s (%.3f s)\n", mb / theirsT, theirsT);
  std::printf("  time ratio ours/OpenSSL %.2f (goal <= 1.30)\n", oursT / theirsT);
  std::printf("  same cipher text: %s\n", ours == theirs ? "yes" : "NO");
  return ours == theirs ? 0 : 1;
}
