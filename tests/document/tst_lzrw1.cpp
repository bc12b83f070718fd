// Compressed streams: block layout, both methods' round trips, malformed input, file mode and advice.
#include <QtTest>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <random>

#include "document/protection/Tlzrw1.h"
#include "support/Lzrw1Reference.h"

using namespace vellum;

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Text(size_t n) {
  static const std::string words[] = {"the ", "page ", "protected ", "of ", "a ", "book ", "reads ", "\r\n", "<Z S1>"};
  Bytes out;
  std::mt19937 gen(7);
  while (out.size() < n) {
    const std::string& w = words[gen() % 9];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(n);
  return out;
}
Bytes Random(size_t n, unsigned seed = 1) {
  Bytes out(n);
  std::mt19937 gen(seed);
  for (auto& b : out) b = uint8_t(gen());
  return out;
}
Bytes Same(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes Compress(const Bytes& in, TCompressMode mode) {
  TMemoryStream src(in), dst;
  Tlzrw1 lz;
  lz.UseStream = true;
  lz.CompressMode = mode;
  lz.InputStream = &src;
  lz.OutputStream = &dst;
  const int64_t n = lz.Compress();
  if (n != dst.Size()) throw std::logic_error("count differs from bytes written");
  return dst.Bytes();
}

// Decompresses; on an exception returns its text and leaves what was written in out.
std::string Decompress(const Bytes& in, Bytes& out) {
  TMemoryStream src(in), dst;
  Tlzrw1 lz;
  lz.UseStream = true;
  lz.InputStream = &src;
  lz.OutputStream = &dst;
  std::string error;
  try {
    const int64_t n = lz.Decompress();
    if (n != dst.Size()) error = "count differs from bytes written";
  } catch (const ELzrw1Exception& e) {
    error = e.what();
  }
  out = dst.Bytes();
  return error;
}

// The packed lengths of the LZRW1/KH blocks of a compressed stream.
std::vector<size_t> BlockLengths(const Bytes& z) {
  std::vector<size_t> lengths;
  for (size_t at = 8; at + 2 <= z.size();) {
    const size_t p = z[at] | (z[at + 1] << 8);
    lengths.push_back(p);
    at += 2 + p;
  }
  return lengths;
}

void PutSize(Bytes& z, uint32_t size) {
  for (int i = 0; i < 4; ++i) z[4 + i] = uint8_t(size >> (8 * i));
}

const char* kMismatchLzrw = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
const char* kMismatchLzh = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";

// An output stream that accepts a fixed number of bytes.
class ShortStream : public TMemoryStream {
 public:
  explicit ShortStream(size_t room) : room_(room) {}
  size_t Write(const void* p, size_t n) override {
    const size_t k = std::min(n, room_);
    room_ -= k;
    return TMemoryStream::Write(p, k);
  }

 private:
  size_t room_;
};
}  // namespace

Q_DECLARE_METATYPE(Bytes)

class TstLzrw1 : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void emptyInput() {
    const Bytes z = Compress({}, TCompressMode::Fast);
    QCOMPARE(z, (Bytes{0x57, 0x52, 0x5A, 0x4C, 0, 0, 0, 0, 1, 0, 128}));
    Bytes out;
    QCOMPARE(Decompress(z, out), std::string());
    QVERIFY(out.empty());
  }

  // Block structure: one block per 32768-byte piece, a last shorter (possibly empty) one; stored
  // blocks for pieces that do not shrink; runs for repeated bytes.
  void blocks_data() {
    QTest::addColumn<Bytes>("input");
    QTest::addColumn<std::vector<size_t>>("lengths");
    // 32768 equal bytes: a marker and a control word, eight runs of 4095 (4 bytes each), a literal and
    // a copy for the last eight bytes; then the block of the empty piece.
    QTest::newRow("one value") << Same(32768, 'x') << std::vector<size_t>{3 + 8 * 4 + 1 + 2, 1};
    QTest::newRow("random stored") << Random(1000) << std::vector<size_t>{1001};
    QTest::newRow("random two pieces") << Random(32769) << std::vector<size_t>{32769, 2};
    QTest::newRow("random at multiple") << Random(65536) << std::vector<size_t>{32769, 32769, 1};
    QTest::newRow("short") << Bytes{'a', 'b'} << std::vector<size_t>{3};
  }
  void blocks() {
    QFETCH(Bytes, input);
    QFETCH(std::vector<size_t>, lengths);
    const Bytes z = Compress(input, TCompressMode::Fast);
    QCOMPARE(BlockLengths(z), lengths);
    const bool stored = lengths[0] == std::min<size_t>(input.size(), TLZR::PieceSize) + 1;
    QCOMPARE(z[8 + 2], stored ? uint8_t(128) : uint8_t(64));
    Bytes out;
    QCOMPARE(Decompress(z, out), std::string());
    QVERIFY(out == input);
  }

  void roundTrip_data() {
    QTest::addColumn<Bytes>("input");
    QTest::addColumn<int>("mode");
    const std::pair<const char*, Bytes> inputs[] = {
        {"one byte", Bytes{42}},
        {"three equal", Same(3, 0)},
        {"fifteen equal", Same(15, 9)},
        {"text 32767", Text(32767)},
        {"text 32768", Text(32768)},
        {"text 32769", Text(32769)},
        {"text 100000", Text(100000)},
        {"long run", Same(70000, 0)},
        {"random 40000", Random(40000)},
        {"short repeats 70001", [] {  // copies from 1 to 20 bytes back, overlapping their own bytes
           Bytes b;
           std::mt19937 gen(8);
           while (b.size() < 70001) {
             const size_t period = 1 + gen() % 20, len = 1 + gen() % 30;
             for (size_t i = 0; i < len; ++i) b.push_back(b.size() >= period ? b[b.size() - period] : uint8_t(gen()));
             b.push_back(uint8_t(gen()));
           }
           b.resize(70001);
           return b;
         }()},
        {"blanks", Same(5000, ' ')},
        {"mixed", [] {
           Bytes b = Text(20000);
           const Bytes r = Random(5000, 3);
           b.insert(b.end(), r.begin(), r.end());
           b.insert(b.end(), 9000, 0xFF);
           const Bytes t = Text(10000);
           b.insert(b.end(), t.begin(), t.end());
           return b;
         }()},
    };
    for (const auto& [name, bytes] : inputs) {
      QTest::addRow("fast %s", name) << bytes << int(TCompressMode::Fast);
      QTest::addRow("lzh %s", name) << bytes << int(TCompressMode::Good);
    }
  }
  void roundTrip() {
    QFETCH(Bytes, input);
    QFETCH(int, mode);
    const Bytes z = Compress(input, TCompressMode(mode));
    const uint32_t sig = z[0] | (z[1] << 8) | (z[2] << 16) | (uint32_t(z[3]) << 24);
    QCOMPARE(sig, mode == int(TCompressMode::Fast) ? Tlzrw1::SignatureLZRW1 : Tlzrw1::SignatureLZH);
    QCOMPARE(uint32_t(z[4] | (z[5] << 8) | (z[6] << 16) | (uint32_t(z[7]) << 24)), uint32_t(input.size()));
    Bytes out;
    QCOMPARE(Decompress(z, out), std::string());
    QVERIFY(out == input);
  }

  // The block coder gives the bytes of the plain byte-at-a-time coding, and unpacks any block, sound or
  // damaged, to what the plain unpacking gives.
  void blocksMatchThePlainCoding_data() {
    QTest::addColumn<Bytes>("input");
    auto runs = [] {
      Bytes b;
      for (size_t len : {15, 16, 17, 3, 4095, 4096, 5000, 1, 18, 19, 40})
        b.insert(b.end(), len, uint8_t(b.size() % 251));
      return b;
    };
    auto periods = [] {  // repeats at offsets below and above eight bytes, matches of every length
      Bytes b;
      std::mt19937 gen(3);
      while (b.size() < 32768) {
        const size_t period = 1 + gen() % 12, len = 1 + gen() % 40;
        for (size_t i = 0; i < len; ++i) b.push_back(b.size() >= period ? b[b.size() - period] : uint8_t(gen()));
        if (gen() % 3 == 0) b.push_back(uint8_t(gen()));
      }
      b.resize(32768);
      return b;
    };
    QTest::newRow("empty") << Bytes{};
    QTest::newRow("three bytes") << Bytes{'a', 'a', 'a'};
    QTest::newRow("text 17") << Text(17);
    QTest::newRow("text piece") << Text(32768);
    QTest::newRow("runs") << runs();
    QTest::newRow("periods") << periods();
    QTest::newRow("random piece") << Random(32768, 9);
    QTest::newRow("almost random") << [] {
      Bytes b = Random(32768, 4);
      for (size_t i = 0; i + 40 < b.size(); i += 97) std::copy_n(b.begin() + long(i), 20, b.begin() + long(i) + 20);
      return b;
    }();
  }
  void blocksMatchThePlainCoding() {
    QFETCH(Bytes, input);
    TLZR lzr;
    Bytes packed(input.size() + TLZR::Slack);
    packed.resize(lzr.Compress(input.data(), packed.data(), input.size()));
    QCOMPARE(packed, lzrw1ref::Pack(input.data(), input.size()));

    std::mt19937 gen(uint32_t(input.size()));
    Bytes damaged = packed;
    for (int round = 0; round < 200; ++round) {
      Bytes expected;
      for (size_t capacity : {TLZR::PieceSize, size_t(100)}) {
        const int64_t want = lzrw1ref::Unpack(damaged.data(), damaged.size(), expected, capacity);
        Bytes out(capacity + TLZR::Slack, 0);
        const int64_t got = TLZR::Decompress(damaged.data(), out.data(), damaged.size(), capacity);
        QCOMPARE(got, want);
        if (got > 0) QVERIFY(std::equal(expected.begin(), expected.end(), out.begin()));
      }
      if (damaged.size() < 2) break;
      damaged = packed;  // one to three changed bytes, and now and then a shorter block
      for (int k = 1 + int(gen() % 3); k > 0; --k) damaged[1 + gen() % (damaged.size() - 1)] = uint8_t(gen());
      if (gen() % 4 == 0) damaged.resize(1 + gen() % damaged.size());
    }
  }

  // Copies from one to twenty bytes back (overlapping their own bytes or not) and copies that reach
  // before the start, of every length, early in a block (item by item), inside a group decoded in one
  // sweep, past the first 4096 bytes (where no copy can reach before the start) and as the block's last
  // item, into outputs that end exactly at, inside or far past the copy: each unpacks to what the plain
  // unpacking gives (or is refused as it is), and the decoder writes nothing beyond the capacity it is
  // given (the output buffer is exactly that long).
  void shortCopiesMatchThePlainUnpacking() {
    // A block of lead literals, one copy and trail literals.
    auto block = [](size_t lead, size_t offset, size_t len, size_t trail) {
      std::vector<int> items;  // a byte, or -1 for the copy
      for (size_t i = 0; i < lead; ++i) items.push_back(int((i * 37 + 11) % 251));
      items.push_back(-1);
      for (size_t i = 0; i < trail; ++i) items.push_back(int((i * 53 + 5) % 251));
      Bytes b{64};
      for (size_t g = 0; g < items.size(); g += 16) {
        const size_t at = b.size();
        b.insert(b.end(), {0, 0});
        uint16_t ctrl = 0;
        for (size_t k = 0; k < 16 && g + k < items.size(); ++k) {
          if (items[g + k] >= 0) {
            b.push_back(uint8_t(items[g + k]));
            continue;
          }
          ctrl |= uint16_t(0x8000 >> k);
          b.push_back(uint8_t(offset >> 4));
          b.push_back(uint8_t(((offset & 15) << 4) | (len - 3)));
        }
        b[at] = uint8_t(ctrl >> 8);
        b[at + 1] = uint8_t(ctrl);
      }
      return b;
    };
    std::vector<size_t> offsets{30, 100, 4095};  // and those from before the start of shorter outputs
    for (size_t offset = 1; offset <= 20; ++offset) offsets.push_back(offset);
    for (size_t offset : offsets)
      for (size_t len = 3; len <= 18; ++len)
        for (size_t lead : {offset - 1, offset, size_t(8), size_t(16), size_t(21), size_t(40), size_t(4090), size_t(4100)})
          for (size_t trail : {size_t(0), size_t(400)}) {
            const Bytes b = block(lead, offset, len, trail);
            const size_t total = lead + len + trail;
            for (size_t capacity : {total, total - 1, lead + len - 1, lead + 1, size_t(TLZR::PieceSize)}) {
              Bytes expected;
              const int64_t want = lzrw1ref::Unpack(b.data(), b.size(), expected, capacity);
              Bytes out(capacity);
              const int64_t got = TLZR::Decompress(b.data(), out.data(), b.size(), capacity);
              const QByteArray where = QString("offset %1 len %2 lead %3 trail %4 capacity %5")
                                           .arg(offset).arg(len).arg(lead).arg(trail).arg(capacity).toUtf8();
              QVERIFY2(got == want, where.constData());
              QVERIFY2(want < 0 || std::equal(expected.begin(), expected.end(), out.begin()), where.constData());
            }
          }
  }

  // Every length around where the packer stops reading whole words (24 bytes before the end), with
  // runs and repeats placed so that they reach that point or the end.
  void packingNearTheEndMatchesThePlainCoding() {
    TLZR lzr;
    const Bytes text = Text(200);
    for (size_t n = 0; n <= 80; ++n) {
      for (int tail = 0; tail < 4; ++tail) {
        Bytes input(text.begin(), text.begin() + long(n));
        for (size_t i = 0; i < input.size() && tail > 0; ++i) {
          const size_t fromEnd = input.size() - i;
          if (tail == 1 && fromEnd <= 20) input[i] = 'z';                          // a run ending the piece
          if (tail == 2 && fromEnd <= 40 && fromEnd > 22) input[i] = 'q';          // a run across the border
          if (tail == 3 && i >= 30 && fromEnd <= 30) input[i] = input[i - 30];     // a long repeat to the end
        }
        Bytes packed(input.size() + TLZR::Slack);
        packed.resize(lzr.Compress(input.data(), packed.data(), input.size()));
        QCOMPARE(packed, lzrw1ref::Pack(input.data(), input.size()));
      }
    }
  }

  // A stream packs its pieces two at a time: each block is still the plain coding of its own piece,
  // whichever of the two pieces ends first (a stored piece beside a packed one, a short last piece, an
  // empty last piece after whole ones, an odd piece left alone).
  void streamBlocksMatchThePlainCoding_data() {
    QTest::addColumn<Bytes>("input");
    auto join = [](std::initializer_list<Bytes> parts) {
      Bytes b;
      for (const Bytes& part : parts) b.insert(b.end(), part.begin(), part.end());
      return b;
    };
    QTest::newRow("two whole pieces") << Text(2 * TLZR::PieceSize);
    QTest::newRow("text beside random") << join({Text(TLZR::PieceSize), Random(TLZR::PieceSize, 5), Text(1000)});
    QTest::newRow("random beside text") << join({Random(TLZR::PieceSize, 6), Text(40000)});
    QTest::newRow("three pieces and five bytes") << Text(3 * TLZR::PieceSize + 5);
    QTest::newRow("runs beside text") << join({Same(40000, 'a'), Text(30000)});
    QTest::newRow("a piece and 20 bytes") << Text(TLZR::PieceSize + 20);
  }
  void streamBlocksMatchThePlainCoding() {
    QFETCH(Bytes, input);
    const Bytes z = Compress(input, TCompressMode::Fast);
    const std::vector<size_t> lengths = BlockLengths(z);
    QCOMPARE(lengths.size(), input.size() / TLZR::PieceSize + 1);
    size_t at = 8, from = 0;
    for (size_t len : lengths) {
      const size_t n = std::min(TLZR::PieceSize, input.size() - from);
      QVERIFY(Bytes(z.begin() + long(at + 2), z.begin() + long(at + 2 + len)) == lzrw1ref::Pack(input.data() + from, n));
      at += 2 + len;
      from += n;
    }
    QCOMPARE(at, z.size());
  }

  // Stored books and the readers of other programs rely on the compressed bytes themselves: whole
  // streams of fixed inputs stay byte for byte what they were (their length and SHA-256, and the bytes
  // outright where they are short), and unpack to the input again.
  void streamBytesStayFixed_data() {
    QTest::addColumn<Bytes>("input");
    QTest::addColumn<int>("packedSize");
    QTest::addColumn<QByteArray>("packed");  // hex of the whole stream, or of its SHA-256 when long
    auto runs = [](std::initializer_list<size_t> lengths) {
      Bytes b;
      for (size_t len : lengths) b.insert(b.end(), len, uint8_t('a' + b.size() % 26));
      return b;
    };
    // Random bytes (40, then a run filling up to offset when offset is larger), then the first len bytes
    // again, offset bytes after they first came.
    auto repeat = [](size_t offset, size_t len) {
      Bytes b = Random(std::min<size_t>(offset, 40), 21);
      b.resize(offset, '.');
      for (size_t i = 0; i < len; ++i) b.push_back(b[i]);
      b.push_back('#');
      return b;
    };
    // What the coder made of each input when these were written down.
    static const std::map<std::string, std::pair<int, const char*>> kept = {
        {"random 1000", {1011, "45e18067d9ea923fece991f9362fc3ac7bb439122ca9eebbda42cbaf2233285d"}},
        {"random 32768", {32782, "b7b57ae49aa7db19ad20f03bb0c4de2aecf9fadc616bcfd5b8b62813b9641958"}},
        {"random 32769", {32783, "e2b5760658ac7853b9422c4c0c251e435b79a861cf31cc6105ba85501a52e8af"}},
        {"runs 15 16 17", {27, "57525a4c33000000110040700061001b0000007000000166777777"}},
        {"runs 4095 to 4112", {47, "57525a4c30500000250040df80000fef61000fef6e6e000fef6200000062000fef6500000165000f"
         "ef69000002696e"}},
        {"run 32768", {51, "57525a4c00800000260040ff40000fef00000fef00000fef00000fef00000fef00000fef00000fef"
         "00000fef00000014010080"}},
        {"text 24", {35, "57525a4c180000001900807468652061200d0a70726f74656374656420612072656164"}},
        {"text 32767", {11205, "b2f514e087bb39d121332a22f4e5fd634a81fd208d6403ed7cc3285200c54574"}},
        {"text 32768", {11209, "ea84f470836f4fe1cfc2965ffb1abaebc56faeed4d40a3b7df8d8bccc1c1fa2a"}},
        {"text 32769", {11210, "296a8c04b77dc0ca57e547cc1c33574a714e40b570868f1bd3e6707edfbd308d"}},
        {"text 65536", {22408, "d2358d84db308ba5c560a1e8613d7425a8b5f7cb8ad4bfb457b1a2ba39585e59"}},
        {"text 100000", {34241, "7eea063ab7d8de0ed15b63dd506b50c5edeba11ca8110971ba0f73e99936da97"}},
        {"random beside text", {46492, "0337c259b3eaa4cf077237c2c8ca4da4d00917705d51d0be87a61699b5deabe2"}},
        {"match of 2 at 4095", {64, "57525a4c021000003600400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc0080b8a985e6e512c632000fc72ec9cf23"}},
        {"match of 3 at 4095", {64, "57525a4c031000003600400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc00c0b8a985e6e512c632000fc72efff023"}},
        {"match of 17 at 4095", {64, "57525a4c111000003600400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc00c0b8a985e6e512c632000fc72efffe23"}},
        {"match of 18 at 4095", {64, "57525a4c121000003600400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc00c0b8a985e6e512c632000fc72effff23"}},
        {"match of 19 at 4095", {65, "57525a4c131000003700400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc00c0b8a985e6e512c632000fc72efffffd23"}},
        {"match of 40 at 4095", {68, "57525a4c281000003a00400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc00f0b8a985e6e512c632000fc72efffffffffff123"}},
        {"match of 18 at 1", {18, "57525a4c140000000800408000000003c923"}},
        {"match of 18 at 2", {18, "57525a4c150000000800402000c9cf002f23"}},
        {"match of 18 at 7", {23, "57525a4c1a0000000d00400100c9cf3804307078007f23"}},
        {"match of 18 at 8", {24, "57525a4c1b0000000e00400080c9cf3804307078a3008f23"}},
        {"match of 18 at 9", {25, "57525a4c1c0000000f00400040c9cf3804307078a3bc009f23"}},
        {"match of 18 at 4096", {82, "57525a4c131000004800400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc0080b8a985e6e512c632000fc82ec9cf38043070780000a3bc62fff1ca486ebfac"
         "3d23"}},
        {"match of 18 at 4097", {82, "57525a4c141000004800400000c9cf3804307078a3bc62fff1ca486ebf0000ac3dfde9fdf67a30ee"
         "64e6543b9477cc0080b8a985e6e512c632000fc92ec9cf38043070780000a3bc62fff1ca486ebfac"
         "3d23"}},
    };
    auto row = [](const std::string& name, const Bytes& input) {
      const auto& [size, packed] = kept.at(name);
      QTest::newRow(name.c_str()) << input << size << QByteArray(packed);
    };
    row("random 1000", Random(1000, 11));
    row("random 32768", Random(32768, 12));
    row("random 32769", Random(32769, 13));
    row("runs 15 16 17", runs({15, 16, 17, 3}));
    row("runs 4095 to 4112", runs({4095, 4096, 4111, 4112, 4113, 1}));
    row("run 32768", Same(32768, 0));
    row("text 24", Text(24));
    row("text 32767", Text(32767));
    row("text 32768", Text(32768));
    row("text 32769", Text(32769));
    row("text 65536", Text(65536));
    row("text 100000", Text(100000));
    row("random beside text", [] {
      Bytes b = Random(TLZR::PieceSize, 14);
      const Bytes t = Text(40000);
      b.insert(b.end(), t.begin(), t.end());
      return b;
    }());
    for (size_t len : {2, 3, 17, 18, 19, 40})
      row("match of " + std::to_string(len) + " at 4095", repeat(4095, len));
    for (size_t offset : {1u, 2u, 7u, 8u, 9u, 4096u, 4097u})
      row("match of 18 at " + std::to_string(offset), repeat(offset, 18));
  }
  void streamBytesStayFixed() {
    QFETCH(Bytes, input);
    QFETCH(int, packedSize);
    QFETCH(QByteArray, packed);
    const Bytes z = Compress(input, TCompressMode::Fast);
    const QByteArray bytes(reinterpret_cast<const char*>(z.data()), qsizetype(z.size()));
    const QByteArray got = bytes.size() <= 96 ? bytes.toHex()
                                               : QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    QCOMPARE(int(z.size()), packedSize);
    QCOMPARE(got, packed);
    Bytes out;
    QCOMPARE(Decompress(z, out), std::string());
    QVERIFY(out == input);
  }

  void compressionShrinks() {
    const Bytes text = Text(100000);
    QVERIFY(Compress(text, TCompressMode::Fast).size() < text.size() / 2);
    QVERIFY(Compress(text, TCompressMode::Good).size() < Compress(text, TCompressMode::Fast).size());
    // The LZH dictionary starts as blanks, so blanks cost almost nothing from the first byte.
    QVERIFY(Compress(Same(60, ' '), TCompressMode::Good).size() < 8 + 4);
  }

  // Hand-made blocks: items as laid down in the format.
  void blockItems_data() {
    QTest::addColumn<Bytes>("block");
    QTest::addColumn<Bytes>("expected");
    // Control word 0100 0000 ...: a literal 'A', then a copy at offset 1 of 18 bytes.
    QTest::newRow("copy offset 1 len 18") << Bytes{64, 0x40, 0x00, 'A', 0x00, 0x1F} << Same(19, 'A');
    // Overlapping copy at offset 2 repeats a two-byte pattern.
    QTest::newRow("overlap") << Bytes{64, 0x20, 0x00, 'a', 'b', 0x00, 0x22} << Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a'};
    // A run item: 0, 0x01, 0x02 repeats the byte (258 + 16) times.
    QTest::newRow("run") << Bytes{64, 0x80, 0x00, 0, 0x01, 0x02, 'z'} << Same(274, 'z');
    QTest::newRow("stored") << Bytes{128, 1, 2, 3} << Bytes{1, 2, 3};
    QTest::newRow("length 1") << Bytes{7} << Bytes{};
    // Seventeen literals: the control word is reloaded after sixteen items.
    QTest::newRow("second control word") << [] {
      Bytes b{64, 0, 0};
      for (int i = 0; i < 16; ++i) b.push_back(uint8_t('a' + i));
      b.insert(b.end(), {0, 0, 'q'});
      return b;
    }() << [] {
      Bytes b;
      for (int i = 0; i < 17; ++i) b.push_back(uint8_t('a' + i));
      return b;
    }();
  }
  void blockItems() {
    QFETCH(Bytes, block);
    QFETCH(Bytes, expected);
    Bytes out(TLZR::PieceSize);
    const int64_t n = TLZR::Decompress(block.data(), out.data(), block.size(), out.size());
    QCOMPARE(n, int64_t(expected.size()));
    out.resize(size_t(n));
    QCOMPARE(out, expected);
  }

  // Blocks from outside that do not decode are refused, never read or written past a buffer.
  void malformedBlocks_data() {
    QTest::addColumn<Bytes>("block");
    QTest::newRow("copy before start") << Bytes{64, 0x40, 0x00, 'A', 0x00, 0x2F};
    QTest::newRow("copy with nothing out") << Bytes{64, 0x80, 0x00, 0x00, 0x1F};
    QTest::newRow("copy cut off") << Bytes{64, 0x40, 0x00, 'A', 0x00};
    QTest::newRow("run cut off") << Bytes{64, 0x80, 0x00, 0, 0x01, 0x02};
    QTest::newRow("run past piece") << Bytes{64, 0xFF, 0xFF, 0, 0x0F, 0xFF, 'a', 0, 0x0F, 0xFF, 'a', 0, 0x0F, 0xFF, 'a',
                                             0, 0x0F, 0xFF, 'a', 0, 0x0F, 0xFF, 'a', 0, 0x0F, 0xFF, 'a', 0, 0x0F, 0xFF,
                                             'a', 0, 0x0F, 0xFF, 'a', 0, 0x0F, 0xFF, 'a'};
    // Sixteen literals (the output holds 16 bytes), then groups of the given items with a full
    // group's input behind them, so that they are decoded in one sweep of the group.
    auto afterSixteen = [](const Bytes& group) {
      Bytes b{64, 0, 0};
      for (int i = 0; i < 16; ++i) b.push_back(uint8_t('a' + i));
      b.insert(b.end(), group.begin(), group.end());
      for (int g = 0; g < 8; ++g) {
        b.insert(b.end(), {0, 0});
        for (int i = 0; i < 16; ++i) b.push_back('z');
      }
      return b;
    };
    QTest::newRow("copy before start in a sweep") << afterSixteen({0x80, 0x00, 0x01, 0x10});   // offset 17
    QTest::newRow("copy far before start in a sweep") << afterSixteen({0x80, 0x00, 0xFF, 0xF0});  // offset 4095
    QTest::newRow("runs past piece in a sweep") << afterSixteen([] {
      Bytes g;
      for (int k = 0; k < 2; ++k) {
        g.insert(g.end(), {0xFF, 0xFF});
        for (int i = 0; i < 16; ++i) g.insert(g.end(), {0, 0x0F, 0xFF, 'r'});
      }
      return g;
    }());
    QTest::newRow("control word cut off") << [] {
      Bytes b{64, 0, 0};
      for (int i = 0; i < 16; ++i) b.push_back('a');
      b.push_back(0);
      return b;
    }();
  }
  void malformedBlocks() {
    QFETCH(Bytes, block);
    Bytes out(TLZR::PieceSize);
    QCOMPARE(TLZR::Decompress(block.data(), out.data(), block.size(), out.size()), int64_t(-1));
    // The same block inside a stream fails with the size mismatch text.
    Bytes z{0x57, 0x52, 0x5A, 0x4C, 0, 0, 0, 0, uint8_t(block.size()), 0};
    z.insert(z.end(), block.begin(), block.end());
    Bytes plain;
    QCOMPARE(Decompress(z, plain), std::string(kMismatchLzrw));
  }

  void streamErrors_data() {
    QTest::addColumn<Bytes>("stream");
    QTest::addColumn<QString>("error");
    const Bytes good = Compress(Text(40000), TCompressMode::Fast);
    const Bytes goodLzh = Compress(Text(40000), TCompressMode::Good);
    QTest::newRow("no header") << Bytes{'P', 'K', 3, 4, 0, 0, 0, 0} << "Lzrw1 decompression : input stream contains no valid header !";
    QTest::newRow("too short for header") << Bytes{0x57, 0x52} << "Lzrw1 decompression : input stream contains no valid header !";
    QTest::newRow("no size") << Bytes{0x57, 0x52, 0x5A, 0x4C, 1} << "Lzrw1 : Error reading from input stream !";
    QTest::newRow("packed length beyond data") << Bytes(good.begin(), good.begin() + 100)
                                               << "Lzrw1 : Error reading from input stream ! (LZRW1/KH)";
    QTest::newRow("block missing") << Bytes(good.begin(), good.begin() + 10 + BlockLengths(good)[0])
                                   << "Lzrw1 : Error reading from input stream ! (LZRW1/KH)";
    QTest::newRow("lzh past its input") << Bytes(goodLzh.begin(), goodLzh.begin() + goodLzh.size() / 2)
                                        << "Lzrw1 : Error reading from input stream ! (LZH)";
    QTest::newRow("packed length above buffer") << Bytes{0x57, 0x52, 0x5A, 0x4C, 0, 0, 0, 0, 0xFF, 0xFF} << kMismatchLzrw;
  }
  void streamErrors() {
    QFETCH(Bytes, stream);
    QFETCH(QString, error);
    Bytes out;
    QCOMPARE(QString::fromStdString(Decompress(stream, out)), error);
  }

  // Memory streams are unpacked into where their bytes lie: what lands in the output, and where its
  // position ends, is what writing through the stream gives, for a damaged block too.
  void decompressIntoMemoryStreams() {
    const Bytes input = Text(70000);  // three blocks
    const Bytes z = Compress(input, TCompressMode::Fast);
    auto run = [&](const Bytes& packed, TMemoryStream& dst) {
      TMemoryStream src(packed);
      src.SetPosition(0);
      Tlzrw1 lz;
      lz.UseStream = true;
      lz.InputStream = &src;
      lz.OutputStream = &dst;
      try {
        lz.Decompress();
      } catch (const ELzrw1Exception& e) {
        return std::string(e.what());
      }
      return std::string();
    };
    // At the end of bytes already there: appended after them.
    TMemoryStream after(Bytes{'h', 'e', 'a', 'd'});
    after.SetPosition(4);
    QCOMPARE(run(z, after), std::string());
    Bytes want{'h', 'e', 'a', 'd'};
    want.insert(want.end(), input.begin(), input.end());
    QVERIFY(after.Bytes() == want);
    QCOMPARE(after.Position(), after.Size());
    // In the middle of longer bytes: overwritten from there, the rest kept.
    TMemoryStream middle(Bytes(100000, 'x'));
    middle.SetPosition(10);
    QCOMPARE(run(z, middle), std::string());
    QCOMPARE(middle.Size(), int64_t(100000));
    QVERIFY(std::equal(input.begin(), input.end(), middle.Bytes().begin() + 10));
    QCOMPARE(middle.Bytes()[9], uint8_t('x'));
    QCOMPARE(middle.Bytes()[70010], uint8_t('x'));
    QCOMPARE(middle.Position(), int64_t(70010));
    // A damaged second block: the first piece stays, nothing of the second, the position at the end.
    Bytes damaged(z.begin(), z.begin() + 10 + long(BlockLengths(z)[0]));
    damaged.insert(damaged.end(), {6, 0, 64, 0x40, 0x00, 'A', 0x00, 0x2F});  // a copy from before the start
    TMemoryStream cut;
    QCOMPARE(run(damaged, cut), std::string(kMismatchLzrw));
    QVERIFY(cut.Bytes() == Bytes(input.begin(), input.begin() + long(TLZR::PieceSize)));
    QCOMPARE(cut.Position(), cut.Size());
    // A derived stream's own Write is still the one that writes.
    ShortStream narrow(1000);
    QCOMPARE(run(z, narrow), std::string("Lzrw1 : Error writing to output stream !"));
    QCOMPARE(narrow.Size(), int64_t(1000));
  }

  // Packed bytes a stream only views (a loaded document's contents) are read where they lie: unpacking
  // them takes no copy of the whole input.
  void decompressFromAView() {
    const Bytes input = Text(70000);
    const auto packed = std::make_shared<const Bytes>(Compress(input, TCompressMode::Fast));
    TMemoryStream src(packed, packed->data(), packed->size());
    TMemoryStream dst;
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.InputStream = &src;
    lz.OutputStream = &dst;
    QCOMPARE(lz.Decompress(), int64_t(input.size()));
    QVERIFY(dst.Bytes() == input);
    QVERIFY(src.Shared());
    QCOMPARE(src.Position(), src.Size());
  }

  // A size field that differs from what the blocks hold: the decoded bytes are written, then the error.
  void sizeMismatch_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("claimed");
    QTest::addColumn<QString>("error");
    QTest::newRow("fast larger") << int(TCompressMode::Fast) << 5001 << kMismatchLzrw;
    QTest::newRow("fast smaller") << int(TCompressMode::Fast) << 4999 << kMismatchLzrw;
    QTest::newRow("lzh larger") << int(TCompressMode::Good) << 5001 << "Lzrw1 : Error reading from input stream ! (LZH)";
    QTest::newRow("lzh negative") << int(TCompressMode::Good) << -1 << kMismatchLzh;
  }
  void sizeMismatch() {
    QFETCH(int, mode);
    QFETCH(int, claimed);
    QFETCH(QString, error);
    const Bytes input = Text(5000);
    Bytes z = Compress(input, TCompressMode(mode));
    PutSize(z, uint32_t(claimed));
    Bytes out;
    QCOMPARE(QString::fromStdString(Decompress(z, out)), error);
    if (mode == int(TCompressMode::Fast)) QVERIFY(out == input);
  }

  // An LZH stream claiming fewer bytes than it holds stops at the claim (or a copy's end past it).
  void lzhStopsAtSize() {
    const Bytes input = Text(5000);
    Bytes z = Compress(input, TCompressMode::Good);
    PutSize(z, 100);
    Bytes out;
    const std::string error = Decompress(z, out);
    QVERIFY(out.size() >= 100 && out.size() < 100 + 60);
    QVERIFY(Bytes(out.begin(), out.begin() + 100) == Bytes(input.begin(), input.begin() + 100));
    QCOMPARE(error.empty(), out.size() == 100);
  }

  // A failed compression raises instead of answering with a partial count.
  void compressWriteFailureRaises() {
    TMemoryStream src(Text(100000));
    ShortStream dst(1000);
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Fast;
    lz.InputStream = &src;
    lz.OutputStream = &dst;
    QVERIFY_THROWS_EXCEPTION(ELzrw1Exception, lz.Compress());
    try {
      lz.Compress();
    } catch (const ELzrw1Exception& e) {
      QCOMPARE(std::string(e.what()), std::string("Lzrw1 : Error writing to output stream !"));
    }
    lz.OutputStream = nullptr;
    QVERIFY_THROWS_EXCEPTION(ELzrw1Exception, lz.Compress());
  }

  // Compression starts at the input's position and records the size of what follows it.
  void compressFromPosition() {
    const Bytes input = Text(3000);
    TMemoryStream src(input), dst;
    src.SetPosition(1000);
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Fast;
    lz.InputStream = &src;
    lz.OutputStream = &dst;
    lz.Compress();
    Bytes out;
    QCOMPARE(Decompress(dst.Bytes(), out), std::string());
    QVERIFY(out == Bytes(input.begin() + 1000, input.end()));
  }

  void fileMode() {
    QTemporaryDir dir;
    const std::string plain = (dir.path() + "/page.txt").toStdString();
    const std::string packed = (dir.path() + "/page.lz").toStdString();
    const std::string back = (dir.path() + "/page.out").toStdString();
    const Bytes input = Text(70000);
    WriteFileAtomically(plain, input.data(), input.size());

    std::vector<std::string> reports;
    Tlzrw1 lz;
    lz.OnProgress = [&](const std::string& s) { reports.push_back(s); };
    lz.CompressMode = TCompressMode::Fast;
    lz.InputFile = plain;
    lz.OutputFile = packed;
    const int64_t n = lz.Compress();
    QCOMPARE(n, int64_t(std::filesystem::file_size(packed)));
    QCOMPARE(reports.back(), plain + " : Lzrw1 : successfully compressed at " + std::to_string(n * 100 / 70000) + "%");
    QVERIFY(std::count_if(reports.begin(), reports.end(), [](const std::string& s) {
              return s.rfind("(LZRW1/KH) Bytes in : ", 0) == 0;
            }) == 3);

    lz.InputFile = packed;
    lz.OutputFile = back;
    QCOMPARE(lz.Decompress(), int64_t(70000));
    QVERIFY(ReadWholeFile(back) == input);
    QVERIFY(reports.back().rfind(packed + " : Lzrw1 : successfully decompressed at ", 0) == 0);

    // A failed run deletes its output file.
    lz.InputFile = plain;
    lz.OutputFile = back;
    try {
      lz.Decompress();
      QFAIL("no exception");
    } catch (const ELzrw1Exception& e) {
      QCOMPARE(std::string(e.what()), plain + " : Lzrw1 decompression : this file has no valid header !");
    }
    QVERIFY(!std::filesystem::exists(back));

    const std::string missing = (dir.path() + "/missing.lz").toStdString();
    lz.InputFile = missing;
    try {
      lz.Compress();
      QFAIL("no exception");
    } catch (const ELzrw1Exception& e) {
      QCOMPARE(std::string(e.what()), "Lzrw1 compression : Failed to obtain the size of : " + missing);
    }
    try {
      lz.Decompress();
      QFAIL("no exception");
    } catch (const ELzrw1Exception& e) {
      QCOMPARE(std::string(e.what()), "Lzrw1 (de)compression : Failed to open input file : " + missing);
    }
  }

  void advise_data() {
    QTest::addColumn<Bytes>("input");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");
    QTest::newRow("small") << Same(98303, 0) << 40 << int(TCompressMode::Good)
                           << "Lzrw1 recommends GOOD compression :  small file !!";
    QTest::newRow("repeated") << Same(98304, 0) << 40 << int(TCompressMode::Fast) << "Lzrw1 recommends FAST compression : 0%.";
    QTest::newRow("random") << Random(200000) << 40 << int(TCompressMode::Good) << "Lzrw1 recommends GOOD compression : 100%.";
    QTest::newRow("random generous") << Random(200000) << 101 << int(TCompressMode::Fast) << "Lzrw1 recommends FAST compression : 100%.";
  }
  void advise() {
    QFETCH(Bytes, input);
    QFETCH(int, threshold);
    QFETCH(int, answer);
    QFETCH(QString, caption);
    TMemoryStream src(input);
    src.SetPosition(17);
    std::vector<std::string> reports;
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Auto;
    lz.Threshold = threshold;
    lz.InputStream = &src;
    lz.OnProgress = [&](const std::string& s) { reports.push_back(s); };
    QCOMPARE(int(lz.Advise()), answer);
    QCOMPARE(reports.front(), std::string("Guessing the best compression mode for the inputstream"));
    QCOMPARE(QString::fromStdString(reports.back()), caption);
    QCOMPARE(src.Position(), int64_t(17));
    QCOMPARE(int(lz.CompressMode), input.size() <= 98303 ? int(TCompressMode::Good) : int(TCompressMode::Auto));
  }

  // Auto mode compresses with the method the advice names.
  void autoMode() {
    const Bytes repeated = Same(200000, 'r');
    TMemoryStream src(repeated), dst;
    Tlzrw1 lz;
    lz.UseStream = true;
    lz.CompressMode = TCompressMode::Auto;
    lz.InputStream = &src;
    lz.OutputStream = &dst;
    lz.Compress();
    QCOMPARE(dst.Bytes()[0], uint8_t(0x57));
    Bytes out;
    QCOMPARE(Decompress(dst.Bytes(), out), std::string());
    QVERIFY(out == repeated);
  }
};

QTEST_GUILESS_MAIN(TstLzrw1)
#include "tst_lzrw1.moc"
