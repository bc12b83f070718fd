// Blowfish ECB over 64 MB against OpenSSL's Blowfish on the same key and bytes.
// Ours: the cipher component encrypting the buffer into a reused output buffer. Anchor: OpenSSL's
// BF_ecb_encrypt over the same bytes, block by block, into another reused buffer.
// The sides take turns over several rounds; the median of the round-by-round ratios is reported.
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
constexpr int kRounds = 7;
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
  auto oursRun = [&] {
    bf.InputBuffer = plain.data();
    bf.OutputBuffer = ours.data();
    bf.InputLength = int64_t(kSize);
    bf.Encrypt();
  };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  BF_KEY ks;
  BF_set_key(&ks, int(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
  auto theirsRun = [&] {
    for (size_t i = 0; i < kSize; i += 8) BF_ecb_encrypt(plain.data() + i, theirs.data() + i, &ks, BF_ENCRYPT);
  };
#pragma GCC diagnostic pop
  const bench::Turns t = bench::TakeTurns(kRounds, oursRun, theirsRun);
  const double oursT = bench::Median(t.ours), theirsT = bench::Median(t.anchor);

  const double mb = double(kSize) / (1 << 20);
  std::printf("Blowfish ECB, %zu MB, medians of %d rounds taking turns\n", kSize >> 20, kRounds);
  std::printf("  ours    %7.1f MB/s (%.3f s)\n", mb / oursT, oursT);
  std::printf("  OpenSSL %7.1f MB/s (%.3f s)\n", mb / theirsT, theirsT);
  bench::PrintRatio("time ours / OpenSSL", bench::RatioOf(t), 1.3);
  std::printf("  same cipher text: %s\n", ours == theirs ? "yes" : "NO");
  return ours == theirs ? 0 : 1;
}
