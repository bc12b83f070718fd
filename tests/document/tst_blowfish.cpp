// The block cipher: published Blowfish vectors, key length rule, chaining modes, padding and file input.
#include <QtTest>
#include <QTemporaryDir>

#include "document/protection/TBlowFish.h"
#include "platform/Streams.h"

using namespace vellum;

namespace {
// Turns hex text from the vector tables into raw bytes. The result may hold zero bytes, so its
// length counts, not a terminator.
std::string Bytes(const QByteArray& hex) { return QByteArray::fromHex(hex).toStdString(); }

// Runs the cipher over a byte array and returns the output (input rounded up for ECB and CBC).
std::string Run(TBlowFish& bf, const std::string& in, bool encrypt, bool keepState = false) {
  // Rounding up to whole blocks adds at most 7 bytes, so 8 spare bytes are enough: 13 bytes in
  // give 16 out, inside a buffer of 21.
  std::vector<uint8_t> out(in.size() + 8);
  bf.InputType = TSourceType::SourceByteArray;
  // The cipher holds bare pointers to the caller's string and to the local buffer. They are stale
  // once Run returns, so each call sets them again before ciphering.
  bf.InputBuffer = reinterpret_cast<const uint8_t*>(in.data());
  bf.OutputBuffer = out.data();
  bf.InputLength = int64_t(in.size());
  if (encrypt)
    bf.Encrypt(keepState);
  else
    bf.Decrypt(keepState);
  // InputLength is read after the call because ciphering updates it to the output length, for
  // example from 13 to 16 in ECB.
  return std::string(out.begin(), out.begin() + bf.InputLength);
}

// Enciphers one block with a fresh object, so no register or key carries over between calls. The
// padding, chaining and string tests build their expected bytes from it.
std::string EcbBlock(const std::string& key, std::string block) {
  TBlowFish bf;
  bf.SetKey(key);
  bf.CipherMode = TCipherMode::ECBMode;
  return Run(bf, block, true);
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  // The bytes run 3, 10, 17 and so on. As 7 is odd, they repeat only after 256 bytes, so 32
  // neighbouring blocks all differ and a swapped or repeated block shows.
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) & 255);
  return s;
}
}  // namespace

// Each slot makes its own cipher objects, so the tests can run in any order. The published vectors
// anchor the single-block result on which the expected values of the later tests rest.
class TstBlowfish : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void publishedVectors_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("zeros") << QByteArray("0000000000000000") << QByteArray("0000000000000000") << QByteArray("4EF997456198DD78");
    QTest::newRow("ones") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("51866FD5B85ECB8A");
    QTest::newRow("3000") << QByteArray("3000000000000000") << QByteArray("1000000000000001") << QByteArray("7D856F9A613063F2");
    QTest::newRow("1111") << QByteArray("1111111111111111") << QByteArray("1111111111111111") << QByteArray("2466DD878B963C9D");
    QTest::newRow("0123key") << QByteArray("0123456789ABCDEF") << QByteArray("1111111111111111") << QByteArray("61F9C3802281B096");
    QTest::newRow("0123plain") << QByteArray("1111111111111111") << QByteArray("0123456789ABCDEF") << QByteArray("7D0CC630AFDA1EC7");
    QTest::newRow("fedc") << QByteArray("FEDCBA9876543210") << QByteArray("0123456789ABCDEF") << QByteArray("0ACEAB0FC6A0A28D");
    QTest::newRow("7ca1") << QByteArray("7CA110454A1A6E57") << QByteArray("01A1D6D039776742") << QByteArray("59C68245EB05282B");
  }
  void publishedVectors() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    TBlowFish bf;
    bf.SetKey(Bytes(key));
    bf.CipherMode = TCipherMode::ECBMode;
    const std::string enc = Run(bf, Bytes(plain), true);
    // toHex gives lower-case digits while the table holds capitals, hence toUpper before the
    // comparison.
    QCOMPARE(QByteArray::fromStdString(enc).toHex().toUpper(), cipher);
    QCOMPARE(Run(bf, enc, false), Bytes(plain));
  }

  // Keys outside 8..65 characters are dropped: every such key enciphers with the unkeyed tables.
  void keyLengthRule() {
    const std::string block = "ABCDEFGH";
    const std::string unkeyed = EcbBlock("", block);
    QCOMPARE(EcbBlock("1234567", block), unkeyed);
    QCOMPARE(EcbBlock(std::string(66, 'k'), block), unkeyed);
    QVERIFY(EcbBlock("12345678", block) != unkeyed);
    QVERIFY(EcbBlock(std::string(65, 'k'), block) != unkeyed);
    // Shows that the 65th character takes part in the key: if it were ignored, both keys would be
    // 64 times 'k' and the blocks would match.
    QVERIFY(EcbBlock(std::string(64, 'k') + 'x', block) != EcbBlock(std::string(64, 'k'), block));
  }

  void ecbPadsToWholeBlocks() {
    TBlowFish bf;
    // CipherMode is left alone here, so the comparison with EcbBlock also checks that ECB is the
    // default.
    bf.SetKey("a key of sixteen");
    const std::string plain = "thirteen byte";
    const std::string enc = Run(bf, plain, true);
    QCOMPARE(bf.InputLength, int64_t(16));
    QCOMPARE(enc.size(), size_t(16));
    // The 13 characters split into "thirteen" and " byte" plus three zeros. The explicit length 8
    // keeps those zeros, which a plain literal would lose.
    QVERIFY(enc == EcbBlock("a key of sixteen", "thirteen") + EcbBlock("a key of sixteen", std::string(" byte\0\0\0", 8)));
    // Decryption does not strip the padding: 16 bytes come back, and a caller who needs the 13
    // must remember the length.
    QCOMPARE(Run(bf, enc, false), plain + std::string(3, '\0'));
  }

  // CBC and CFB follow their definitions block by block and round-trip; CFB keeps the length.
  void chaining_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("length");
    // 13 ends in a partial block of 5 bytes, 16 is exactly two blocks, and 20000 is a long run of
    // 2500 blocks.
    for (int len : {13, 16, 20000}) {
      QTest::addRow("cbc-%d", len) << int(TCipherMode::CBCMode) << len;
      QTest::addRow("cfb-%d", len) << int(TCipherMode::CFBMode) << len;
    }
  }
  void chaining() {
    QFETCH(int, mode);
    QFETCH(int, length);
    const std::string key = "chaining key";
    const std::string iv = "iv:12345";
    const std::string plain = Pattern(size_t(length));
    TBlowFish bf;
    bf.SetKey(key);
    bf.CipherMode = TCipherMode(mode);
    bf.IVector = iv;
    const std::string enc = Run(bf, plain, true);

    std::string expected;
    std::string reg = iv;
    if (bf.CipherMode == TCipherMode::CBCMode) {
      std::string padded = plain;
      // Rounds up to a multiple of 8: 13 becomes 16, while 16 stays 16 and gains no extra block.
      padded.resize((plain.size() + 7) / 8 * 8, '\0');
      for (size_t i = 0; i < padded.size(); i += 8) {
        std::string block = padded.substr(i, 8);
        for (int k = 0; k < 8; ++k) block[k] ^= reg[k];
        // In CBC the cipher block just made is mixed into the next plain block.
        reg = EcbBlock(key, block);
        expected += reg;
      }
    } else {
      for (size_t i = 0; i < plain.size(); i += 8) {
        const size_t k = std::min<size_t>(8, plain.size() - i);
        const std::string stream = EcbBlock(key, reg);
        std::string c = plain.substr(i, k);
        for (size_t j = 0; j < k; ++j) c[j] ^= stream[j];
        // Shifts out the k oldest bytes and appends the new cipher bytes. For a full block the
        // register simply becomes c; a short k occurs only in the last round.
        reg = reg.substr(k) + c;
        expected += c;
      }
    }
    QCOMPARE(enc.size(), expected.size());
    QVERIFY(enc == expected);

    // A new object shows that key, mode and IVector are all that decryption needs, with nothing
    // left over from encrypting.
    TBlowFish back;
    back.SetKey(key);
    back.CipherMode = TCipherMode(mode);
    back.IVector = iv;
    // CBC returns the zero padding too, so 13 bytes come back as 16 and only the original length
    // is compared.
    QVERIFY(Run(back, enc, false).substr(0, plain.size()) == plain);
  }

  // Encrypting in two calls with kept state gives the same bytes as one call.
  void keepStateCarriesRegister() {
    const std::string plain = Pattern(64);
    TBlowFish one;
    one.SetKey("continuation");
    one.CipherMode = TCipherMode::CBCMode;
    one.IVector = "12345678";
    const std::string whole = Run(one, plain, true);
    TBlowFish two;
    two.SetKey("continuation");
    two.CipherMode = TCipherMode::CBCMode;
    two.IVector = "12345678";
    // The cut must fall on a block boundary. 24 is three blocks; a cut at 20 would be padded to 24
    // and the joined output would differ.
    std::string parts = Run(two, plain.substr(0, 24), true);
    parts += Run(two, plain.substr(24), true, true);
    QVERIFY(parts == whole);
  }

  void generatedIV() {
    TBlowFish bf;
    bf.SetKey("generated iv key");
    bf.CipherMode = TCipherMode::CFBMode;
    const std::string plain = Pattern(13);
    const std::string enc = Run(bf, plain, true);
    // With no IVector given, Encrypt makes one and leaves it in the field. The caller must pass it
    // on, as the decrypting object below receives it.
    QCOMPARE(bf.IVector.size(), size_t(8));
    for (char c : bf.IVector) QVERIFY(c >= '!' && c <= '}');
    TBlowFish back;
    back.SetKey("generated iv key");
    back.CipherMode = TCipherMode::CFBMode;
    back.IVector = bf.IVector;
    QVERIFY(Run(back, enc, false) == plain);
  }

  void stringInput() {
    TBlowFish bf;
    bf.SetKey("string key here");
    bf.InputType = TSourceType::SourceString;
    bf.InputString = "0123456789";
    // The 0xEE filler reveals output bytes that were never written; 10 characters must fill all
    // 16.
    std::vector<uint8_t> out(16, 0xEE);
    bf.OutputBuffer = out.data();
    bf.Encrypt();
    QCOMPARE(bf.InputLength, int64_t(16));
    QVERIFY(std::string(out.begin(), out.end()) == EcbBlock("string key here", "01234567") + EcbBlock("string key here", std::string("89\0\0\0\0\0\0", 8)));
    // Decryption has nothing to do for a string input.
    const std::vector<uint8_t> before = out;
    bf.Decrypt();
    QVERIFY(out == before);
  }

  // Files go through in 4096-byte pieces; the last piece is padded in ECB.
  void files_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("stored");
    // 5001 is one piece of 4096 and one of 905, and 905 is padded to 912, giving 5008.
    QTest::newRow("ecb-5001") << 5001 << int(TCipherMode::ECBMode) << 5008;
    QTest::newRow("ecb-4096") << 4096 << int(TCipherMode::ECBMode) << 4096;
    // 9000 is 1125 whole blocks, so CBC adds no padding.
    QTest::newRow("cbc-9000") << 9000 << int(TCipherMode::CBCMode) << 9000;
    QTest::newRow("cfb-5001") << 5001 << int(TCipherMode::CFBMode) << 5001;
  }
  void files() {
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(int, stored);
    QTemporaryDir dir;
    const std::string plainPath = (dir.path() + "/plain.bin").toStdString();
    const std::string encPath = (dir.path() + "/enc.bin").toStdString();
    const std::string backPath = (dir.path() + "/back.bin").toStdString();
    const std::string plain = Pattern(size_t(size));
    WriteFileAtomically(plainPath, plain.data(), plain.size());

    TBlowFish bf;
    bf.SetKey("file key 123");
    bf.CipherMode = TCipherMode(mode);
    bf.IVector = "ABCDEFGH";
    bf.InputType = TSourceType::SourceFile;
    bf.InputFilePath = plainPath;
    bf.OutputFilePath = encPath;
    bf.Encrypt();
    const auto enc = ReadWholeFile(encPath);
    QCOMPARE(int(enc.size()), stored);

    // The same object decrypts, so in CBC and CFB the register must start again from IVector, not
    // from where encryption stopped.
    bf.InputFilePath = encPath;
    bf.OutputFilePath = backPath;
    bf.Decrypt();
    const auto back = ReadWholeFile(backPath);
    QCOMPARE(int(back.size()), stored);
    QVERIFY(std::string(back.begin(), back.begin() + size) == plain);
    // For 5001 bytes in ECB this checks the 7 padding zeros; in the other rows the range is empty
    // and the check passes.
    QVERIFY(std::all_of(back.begin() + size, back.end(), [](uint8_t b) { return b == 0; }));
  }

  void missingInputFileRaises() {
    TBlowFish bf;
    bf.InputType = TSourceType::SourceFile;
    bf.InputFilePath = "/nonexistent/folder/in.bin";
    bf.OutputFilePath = "/nonexistent/folder/out.bin";
    QVERIFY_THROWS_EXCEPTION(EStreamError, bf.Encrypt());
  }
};

QTEST_GUILESS_MAIN(TstBlowfish)
#include "tst_blowfish.moc"
