// LZRW1/KH against zlib at level 1 on the same inputs: compression and decompression times and sizes.
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/ulzrw1.h"

using namespace vellum;
using Bytes = std::vector<uint8_t>;

namespace {
constexpr size_t kSize = 16 << 20;
constexpr int kRounds = 5;

Bytes TextInput() {
  static const char* words[] = {"the ", "page ", "protected ", "of ", "a ", "book ", "reads ", "\r\n", "<Z S1>",
                                "hypertext ", "chapter ", "link ", "<Y B>", "</Y>", "and ", "with "};
  std::mt19937 gen(11);
  Bytes out;
  out.reserve(kSize + 16);
  while (out.size() < kSize) {
    const char* w = words[gen() % 16];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    if (gen() % 7 == 0) out.push_back(uint8_t('0' + gen() % 10));
  }
  out.resize(kSize);
  return out;
}
Bytes RepeatedInput() {
  Bytes out(kSize);
  for (size_t i = 0; i < kSize; ++i) out[i] = uint8_t((i / 500) % 3 == 0 ? 'a' : "repeat me "[i % 10]);
  return out;
}
Bytes RandomInput() {
  std::mt19937 gen(5);
  Bytes out(kSize);
  for (auto& b : out) b = uint8_t(gen());
  return out;
}

template <class F>
double Best(F f) { return bench::BestSeconds(kRounds, f); }

void Run(const char* name, const Bytes& input) {
  Bytes ours, back;
  const double oursC = Best([&] {
    TMemoryStream in(input), out;
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Fast;
    lz.InputStream = &in;
    lz.OutputStream = &out;
    lz.Compress();
    ours = out.Bytes();
  });
  const double oursD = Best([&] {
    TMemoryStream in(ours), out;
    out.Bytes().reserve(input.size());
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.InputStream = &in;
    lz.OutputStream = &out;
    lz.Decompress();
    back = out.Bytes();
  });
  if (back != input) std::printf("  LZRW1/KH round trip FAILED\n");

  Bytes z(compressBound(uLong(input.size())));
  uLongf zlen = 0;
  const double zlibC = Best([&] {
    zlen = uLongf(z.size());
    compress2(z.data(), &zlen, input.data(), uLong(input.size()), 1);
  });
  Bytes zback(input.size());
  const double zlibD = Best([&] {
    uLongf n = uLongf(zback.size());
    uncompress(zback.data(), &n, z.data(), zlen);
  });
  if (zback != input) std::printf("  zlib round trip FAILED\n");

  const double mb = double(input.size()) / (1 << 20);
  std::printf("%-9s size: LZRW1/KH %5.1f%%  zlib-1 %5.1f%%\n", name, 100.0 * double(ours.size()) / double(input.size()),
              100.0 * double(zlen) / double(input.size()));
  std::printf("          compress:   LZRW1/KH %7.1f MB/s  zlib-1 %7.1f MB/s  time ratio ours/zlib %.2f\n", mb / oursC,
              mb / zlibC, oursC / zlibC);
  std::printf("          decompress: LZRW1/KH %7.1f MB/s  zlib   %7.1f MB/s  time ratio ours/zlib %.2f\n", mb / oursD,
              mb / zlibD, oursD / zlibD);
}
}  // namespace

int main() {
  std::printf("LZRW1/KH vs zlib level 1, %zu MB per input, best of %d\n", kSize >> 20, kRounds);
  Run("text", TextInput());
  Run("repeated", RepeatedInput());
  Run("random", RandomInput());
  return 0;
}
