// LZRW1/KH against LZ4 (the same class of byte-oriented LZ77 coder) and zlib at level 1 on the same
// inputs: compression and decompression times and sizes.
// Ours: the compressed stream component, memory stream to memory stream (and the block coder alone,
// reported beside it). Anchors: LZ4's default compressor and its safe decompressor, whole buffer to
// whole buffer, and zlib at level 1, on the same input bytes into reused output buffers.
#include <lz4.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/protection/TLZR.h"
#include "document/protection/Tlzrw1.h"

using namespace vellum;
using Bytes = std::vector<uint8_t>;

namespace {
// Every coder, both directions, runs once per round, the coders taking turns within each round, so that
// a busy moment of a shared machine falls on all of them alike; ratios are taken round by round and
// their median reported, with the range.
constexpr int kRounds = 9;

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

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// One coder's times, round by round.
struct Tries {
  std::vector<double> seconds;
  double Median() const { return bench::Median(seconds); }
};

// The median, lowest and highest of the round-by-round ratios of a to b.
struct Ratio {
  double median, low, high;
};
Ratio RatioOf(const Tries& a, const Tries& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.seconds.size() && i < b.seconds.size(); ++i) r.push_back(a.seconds[i] / b.seconds[i]);
  return {bench::Median(r), *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end())};
}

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
  if (back.Bytes() != input) std::printf("  LZRW1/KH round trip FAILED\n");

  // The block coder alone between plain buffers, pieces packed two at a time as the stream packs them.
  constexpr size_t kPiece = TLZR::PieceSize;
  Bytes blocks(input.size() + input.size() / 16 + 4 * kPiece), blockBack(input.size() + TLZR::Slack);
  std::vector<uint16_t> lengths;
  TLZR lzr;
  auto blockCompress = [&] {
    lengths.clear();
    size_t at = 0, p = 0;
    for (; p + 2 * kPiece <= input.size(); p += 2 * kPiece) {
      uint16_t len[2];
      // The second piece goes past the first's room and is moved down after it.
      uint8_t* second = blocks.data() + at + kPiece + TLZR::Slack;
      lzr.CompressTwo(input.data() + p, blocks.data() + at, kPiece, input.data() + p + kPiece, second, kPiece, len);
      std::memmove(blocks.data() + at + len[0], second, len[1]);
      lengths.insert(lengths.end(), {len[0], len[1]});
      at += size_t(len[0]) + len[1];
    }
    for (; p < input.size(); p += kPiece) {
      const size_t n = std::min(kPiece, input.size() - p);
      lengths.push_back(lzr.Compress(input.data() + p, blocks.data() + at, n));
      at += lengths.back();
    }
  };
  auto blockDecompress = [&] {
    size_t at = 0, out = 0;
    for (uint16_t len : lengths) {
      out += size_t(TLZR::Decompress(blocks.data() + at, blockBack.data() + out, len, kPiece));
      at += len;
    }
  };
  blockCompress();
  blockDecompress();
  if (!std::equal(input.begin(), input.end(), blockBack.begin())) std::printf("  LZRW1/KH blocks round trip FAILED\n");

  // LZ4, whole buffer to whole buffer.
  Bytes l4(size_t(LZ4_compressBound(int(input.size())))), l4back(input.size());
  int l4len = 0;
  auto l4compress = [&] { l4len = LZ4_compress_default(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(l4.data()), int(input.size()), int(l4.size())); };
  auto l4decompress = [&] { LZ4_decompress_safe(reinterpret_cast<const char*>(l4.data()), reinterpret_cast<char*>(l4back.data()), l4len, int(l4back.size())); };
  l4compress();
  l4decompress();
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
  if (zback != input) std::printf("  zlib round trip FAILED\n");

  Tries ours[2], block[2], lz4[2], zlib[2];  // [0] compression, [1] decompression
  for (int r = 0; r < kRounds; ++r) {
    ours[0].seconds.push_back(bench::Seconds(compress));
    lz4[0].seconds.push_back(bench::Seconds(l4compress));
    block[0].seconds.push_back(bench::Seconds(blockCompress));
    zlib[0].seconds.push_back(bench::Seconds(zcompress));
    ours[1].seconds.push_back(bench::Seconds(decompress));
    lz4[1].seconds.push_back(bench::Seconds(l4decompress));
    block[1].seconds.push_back(bench::Seconds(blockDecompress));
    zlib[1].seconds.push_back(bench::Seconds(zdecompress));
  }

  auto pct = [&](size_t n) { return 100.0 * double(n) / double(input.size()); };
  std::printf("%s, %.0f MB: size LZRW1/KH %.1f%%, LZ4 %.1f%%, zlib-1 %.1f%%\n", name, mb, pct(packed.Bytes().size()),
              pct(size_t(l4len)), pct(zlen));
  const char* what[2] = {"compress  ", "decompress"};
  for (int d = 0; d < 2; ++d)
    std::printf("  %s MB/s (median): LZRW1/KH stream %7.1f, blocks %7.1f; LZ4 %7.1f; zlib-1 %7.1f\n", what[d],
                mb / ours[d].Median(), mb / block[d].Median(), mb / lz4[d].Median(), mb / zlib[d].Median());
  const Ratio c = RatioOf(ours[0], lz4[0]), d = RatioOf(ours[1], lz4[1]);
  std::printf("  time ratio LZRW1/KH stream / LZ4, median of %d rounds (range): compress %.2f (%.2f-%.2f), decompress %.2f (%.2f-%.2f)\n",
              kRounds, c.median, c.low, c.high, d.median, d.low, d.high);
  std::printf("  time ratio LZRW1/KH stream / zlib-1: compress %.2f, decompress %.2f\n", RatioOf(ours[0], zlib[0]).median,
              RatioOf(ours[1], zlib[1]).median);
  if (goals)
    std::printf("  goals: decompression <= 1.5x LZ4: %s; compression <= 1.2x LZ4: %s\n", Verdict(d.median <= 1.5),
                Verdict(c.median <= 1.2));
}
}  // namespace

int main() {
  std::printf("LZRW1/KH vs LZ4 and zlib level 1, %d rounds taking turns\n", kRounds);
  Run("text", TextInput(50u << 20), true);
  Run("repeated", RepeatedInput(16u << 20), false);
  Run("random", RandomInput(16u << 20), false);
  return 0;
}
