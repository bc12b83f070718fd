// LZRW1/KH against LZ4 (the same class of byte-oriented LZ77 coder) and zlib at level 1 on the same
// inputs: compression and decompression times and sizes.
#include <lz4.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/uLZR.h"
#include "document/ulzrw1.h"

using namespace vellum;
using Bytes = std::vector<uint8_t>;

namespace {
constexpr int kRounds = 5;  // every coder, both directions

Bytes TextInput(size_t size) {
  static const char* words[] = {"the ", "page ", "protected ", "of ", "a ", "book ", "reads ", "\r\n", "<Z S1>",
                                "hypertext ", "chapter ", "link ", "<Y B>", "</Y>", "and ", "with "};
  std::mt19937 gen(11);
  Bytes out;
  out.reserve(size + 16);
  while (out.size() < size) {
    const char* w = words[gen() % 16];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    if (gen() % 7 == 0) out.push_back(uint8_t('0' + gen() % 10));
  }
  out.resize(size);
  return out;
}
Bytes RepeatedInput(size_t size) {
  Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t((i / 500) % 3 == 0 ? 'a' : "repeat me "[i % 10]);
  return out;
}
Bytes RandomInput(size_t size) {
  std::mt19937 gen(5);
  Bytes out(size);
  for (auto& b : out) b = uint8_t(gen());
  return out;
}

template <class F>
double Best(F f) { return bench::BestSeconds(kRounds, f); }

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

struct Times {
  double compress, decompress;
};

// Every side writes into an output buffer that is reused from try to try, touched before the timing.
void Run(const char* name, const Bytes& input, bool goals) {
  const double mb = double(input.size()) / (1 << 20);

  // The compressed stream component, memory stream to memory stream.
  TMemoryStream in(input), packed, back;
  packed.Bytes().reserve(input.size() + input.size() / 16 + 64);
  back.Bytes().reserve(input.size());
  auto compress = [&] {
    in.SetPosition(0);
    packed.Clear();
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Fast;
    lz.InputStream = &in;
    lz.OutputStream = &packed;
    lz.Compress();
  };
  auto decompress = [&] {
    packed.SetPosition(0);
    back.Clear();
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.InputStream = &packed;
    lz.OutputStream = &back;
    lz.Decompress();
  };
  compress();
  decompress();
  const Times ours{Best(compress), Best(decompress)};
  if (back.Bytes() != input) std::printf("  LZRW1/KH round trip FAILED\n");

  // The block coder alone, piece by piece between plain buffers.
  Bytes blocks(input.size() + input.size() / 16 + 64), blockBack(input.size() + TLZR::Slack);
  std::vector<uint16_t> lengths;
  TLZR lzr;
  auto blockCompress = [&] {
    lengths.clear();
    size_t at = 0;
    for (size_t p = 0; p < input.size(); p += TLZR::PieceSize) {
      const size_t n = std::min(TLZR::PieceSize, input.size() - p);
      const uint16_t len = lzr.Compress(input.data() + p, blocks.data() + at, n);
      lengths.push_back(len);
      at += len;
    }
  };
  auto blockDecompress = [&] {
    size_t at = 0, out = 0;
    for (uint16_t len : lengths) {
      out += size_t(TLZR::Decompress(blocks.data() + at, blockBack.data() + out, len, TLZR::PieceSize));
      at += len;
    }
  };
  blockCompress();
  blockDecompress();
  const Times block{Best(blockCompress), Best(blockDecompress)};
  if (!std::equal(input.begin(), input.end(), blockBack.begin())) std::printf("  LZRW1/KH blocks round trip FAILED\n");

  // LZ4, whole buffer to whole buffer.
  Bytes l4(size_t(LZ4_compressBound(int(input.size())))), l4back(input.size());
  int l4len = 0;
  auto l4compress = [&] { l4len = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(l4.data()), int(input.size()), int(l4.size())); };
  auto l4decompress = [&] { LZ4_decompress_safe(reinterpret_cast<const char*>(l4.data()), reinterpret_cast<char*>(l4back.data()), l4len, int(l4back.size())); };
  l4compress();
  l4decompress();
  const Times lz4{Best(l4compress), Best(l4decompress)};
  if (l4back != input) std::printf("  LZ4 round trip FAILED\n");

  // zlib at level 1.
  Bytes z(compressBound(uLong(input.size()))), zback(input.size());
  uLongf zlen = 0;
  auto zcompress = [&] {
    zlen = uLongf(z.size());
    compress2(z.data(), &zlen, input.data(), uLong(input.size()), 1);
  };
  auto zdecompress = [&] {
    uLongf n = uLongf(zback.size());
    uncompress(zback.data(), &n, z.data(), zlen);
  };
  zcompress();
  zdecompress();
  const Times zlib{Best(zcompress), Best(zdecompress)};
  if (zback != input) std::printf("  zlib round trip FAILED\n");

  auto pct = [&](size_t n) { return 100.0 * double(n) / double(input.size()); };
  std::printf("%s, %.0f MB: size LZRW1/KH %.1f%%, LZ4 %.1f%%, zlib-1 %.1f%%\n", name, mb, pct(packed.Bytes().size()),
              pct(size_t(l4len)), pct(zlen));
  std::printf("  compress    MB/s: LZRW1/KH stream %7.1f, blocks %7.1f; LZ4 %7.1f; zlib-1 %7.1f\n", mb / ours.compress,
              mb / block.compress, mb / lz4.compress, mb / zlib.compress);
  std::printf("  decompress  MB/s: LZRW1/KH stream %7.1f, blocks %7.1f; LZ4 %7.1f; zlib   %7.1f\n", mb / ours.decompress,
              mb / block.decompress, mb / lz4.decompress, mb / zlib.decompress);
  const double c = ours.compress / lz4.compress, d = ours.decompress / lz4.decompress;
  std::printf("  time ratio LZRW1/KH stream / LZ4: compress %.2f, decompress %.2f; / zlib-1: compress %.2f, decompress %.2f\n",
              c, d, ours.compress / zlib.compress, ours.decompress / zlib.decompress);
  if (goals)
    std::printf("  goals: decompression <= 2.5x LZ4: %s; compression <= 1.5x LZ4: %s\n", Verdict(d <= 2.5),
                Verdict(c <= 1.5));
}
}  // namespace

int main() {
  std::printf("LZRW1/KH vs LZ4 and zlib level 1, best of %d\n", kRounds);
  Run("text", TextInput(50u << 20), true);
  Run("repeated", RepeatedInput(16u << 20), false);
  Run("random", RandomInput(16u << 20), false);
  return 0;
}
