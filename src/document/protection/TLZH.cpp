// TLZH: ring buffer of 4096 bytes, 60-byte look-ahead, 314 symbols in an adaptive Huffman tree, and a
// fixed prefix code for the upper six bits of each match position.
#include "document/protection/TLZH.h"

#include <cstring>
#include <new>

namespace vellum {

namespace {
// Packs bytes by replacing repeats with a length and a distance into the last 4096 bytes, and
// unpacks them again. Encode finds repeats through binary search trees over the ring buffer, then
// sends literals and lengths through the adaptive Huffman tree and distances through a fixed code.
// Decode reverses this without the search trees. Both sides start from the same Huffman tree and a
// buffer prefilled with spaces, and call Update after each symbol; any difference in that order
// would make the rest of the stream unreadable.
constexpr int N = 4096;
constexpr int F = 60;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314
constexpr int T = N_CHAR * 2 - 1;            // 627
constexpr int R = T - 1;                     // root
constexpr unsigned MAX_FREQ = 0x8000;

// Code lengths of the 64 values of a position's upper six bits; the codes are the canonical ones
// for these lengths, kept in the top bits of a byte.
constexpr uint8_t kPLen[64] = {3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                               6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                               7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Assigns codes in rising order and fills dcode and dlen for every byte that begins with each
// code. Value 0 has the 3-bit code 000 and takes bytes 0x00 to 0x1F; value 1 has 0010 and takes
// 0x20 to 0x2F. The lengths fill all 256 entries exactly, so any byte decodes.
struct PositionCodes {
  uint8_t code[64];
  uint8_t dcode[256];
  uint8_t dlen[256];
  PositionCodes() {
    unsigned next = 0, len = kPLen[0];
    for (int i = 0; i < 64; ++i) {
      if (kPLen[i] != len) {
        next <<= (kPLen[i] - len);
        len = kPLen[i];
      }
      code[i] = uint8_t(next << (8 - len));
      const unsigned span = 1u << (8 - len);
      for (unsigned b = 0; b < span; ++b) {
        dcode[code[i] + b] = uint8_t(i);
        dlen[code[i] + b] = uint8_t(len);
      }
      ++next;
    }
  }
};
const PositionCodes& Codes() {
  static const PositionCodes codes;
  return codes;
}
}  // namespace

struct TLZH::Tables {
  // The first F - 1 bytes are repeated after position N, so that comparing F bytes from any start
  // needs no wrap.
  uint8_t text[N + F - 1];
  // One search tree per first byte: its root is rson[N + 1 + byte], and nodes are buffer
  // positions. A dad of NIL means the position is in no tree. Slot N itself is scratch, written
  // when a missing child is relinked.
  int lson[N + 1], rson[N + 257], dad[N + 1];
  int matchPosition = 0, matchLength = 0;
  // Nodes are kept in rising order of freq, with brothers at an even index and the odd one after
  // it. A son of T or more is a leaf for symbol son - T, and prnt[symbol + T] leads back to that
  // leaf.
  unsigned freq[T + 1];
  int prnt[T + N_CHAR];
  int son[T];

  // Bits out, most significant first.
  uint32_t putBuf = 0;
  int putLen = 0;
  int64_t written = 0;
  ByteSink* sink = nullptr;
  // Bits in, fetched a byte at a time only when needed.
  unsigned getBuf = 0;
  int getLen = 0;
  ByteSource* source = nullptr;

  void StartHuff() {
    for (int i = 0; i < N_CHAR; ++i) {
      freq[i] = 1;
      son[i] = i + T;
      prnt[i + T] = i;
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq[j] = freq[i] + freq[i + 1];
      son[j] = i;
      prnt[i] = prnt[i + 1] = j;
    }
    // Stops the scan in Update at the root, whose count does not pass 0x8000. The zero parent of
    // the root ends the climb there.
    freq[T] = 0xFFFF;
    prnt[R] = 0;
  }

  void Reconstruct() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (son[i] >= T) {
        // Rounding up keeps a count of 1 at 1, so no symbol drops to zero. Leaves are gathered at
        // the front in their old order, which halving does not disturb.
        freq[j] = (freq[i] + 1) / 2;
        son[j] = son[i];
        ++j;
      }
    }
    for (int i = 0, j2 = N_CHAR; j2 < T; i += 2, ++j2) {
      const unsigned f = freq[j2] = freq[i] + freq[i + 1];
      // Finds where the new parent belongs by count. The scan stops at the pair's own second node
      // at the latest, as the sum is no smaller than that.
      int k = j2 - 1;
      while (f < freq[k]) --k;
      ++k;
      const size_t count = size_t(j2 - k);
      std::memmove(&freq[k + 1], &freq[k], count * sizeof freq[0]);
      freq[k] = f;
      std::memmove(&son[k + 1], &son[k], count * sizeof son[0]);
      son[k] = i;
    }
    for (int i = 0; i < T; ++i) {
      const int k = son[i];
      if (k >= T)
        prnt[k] = i;
      else
        prnt[k] = prnt[k + 1] = i;
    }
  }

  void Update(int c) {
    if (freq[R] == MAX_FREQ) Reconstruct();
    c = prnt[c + T];
    do {
      const unsigned k = ++freq[c];
      int l = c + 1;
      // The raised count broke the order, so the node trades places with the last one whose count
      // is still lower. With counts 3, 3, 3, 5 and the first raised to 4, it swaps with the third,
      // giving 3, 3, 4, 5, and the climb goes on from the new place.
      if (k > freq[l]) {
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = k;
        const int i = son[c];
        prnt[i] = l;
        if (i < T) prnt[i + 1] = l;
        const int j = son[l];
        son[l] = i;
        prnt[j] = c;
        if (j < T) prnt[j + 1] = c;
        son[c] = j;
        c = l;
      }
    } while ((c = prnt[c]) != 0);
  }

  // --- encoder ---
  void PutBits(int len, uint32_t bits) {  // the len low bits of bits
    for (int b = len - 1; b >= 0; --b) {
      putBuf = (putBuf << 1) | ((bits >> b) & 1);
      if (++putLen == 8) {
        sink->Put(uint8_t(putBuf));
        ++written;
        putBuf = 0;
        putLen = 0;
      }
    }
  }

  void EncodeChar(int c) {
    uint64_t path = 0;
    int depth = 0;
    int k = prnt[c + T];
    do {
      path |= uint64_t(k & 1) << depth;  // an odd node is the bigger brother
      ++depth;
    } while ((k = prnt[k]) != R);
    if (depth > 64) throw ElzhException("LZH : code too long");
    // The path was gathered from leaf to root, so it is sent from its top bit down, in pieces
    // PutBits can take: 40 bits go as 32 and then 8.
    for (int b = depth - 1; b >= 0; b -= 32) {
      const int n = b + 1 < 32 ? b + 1 : 32;
      PutBits(n, uint32_t(path >> (b + 1 - n)));
    }
    Update(c);
  }

  void EncodePosition(unsigned c) {
    const unsigned i = c >> 6;
    PutBits(kPLen[i], Codes().code[i] >> (8 - kPLen[i]));
    PutBits(6, c & 0x3F);
  }

  void InitTree() {
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
    for (int i = 0; i < N; ++i) dad[i] = NIL;
  }

  // Adds the string at r to its tree and, on the way down, leaves the longest match in matchLength
  // and its distance less one in matchPosition. Equal lengths prefer the nearer match, since small
  // distances have shorter codes. The first byte is equal by choice of tree, so comparing starts
  // at 1.
  void InsertNode(int r) {
    int cmp = 1;
    const uint8_t* key = &text[r];
    int p = N + 1 + key[0];
    rson[r] = lson[r] = NIL;
    matchLength = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != NIL) {
          p = rson[p];
        } else {
          rson[p] = r;
          dad[r] = p;
          return;
        }
      } else {
        if (lson[p] != NIL) {
          p = lson[p];
        } else {
          lson[p] = r;
          dad[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < F; ++i)
        if ((cmp = int(key[i]) - int(text[p + i])) != 0) break;
      if (i > THRESHOLD) {
        if (i > matchLength) {
          matchPosition = ((r - p) & (N - 1)) - 1;
          if ((matchLength = i) >= F) break;
        }
        if (i == matchLength) {
          const int c = ((r - p) & (N - 1)) - 1;
          if (c < matchPosition) matchPosition = c;
        }
      }
    }
    // All F bytes are equal, so r takes over the node of p, which would leave the buffer sooner.
    // Clearing dad[p] makes the later DeleteNode(p) do nothing.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p)
      rson[dad[p]] = r;
    else
      lson[dad[p]] = r;
    dad[p] = NIL;
  }

  void DeleteNode(int p) {
    if (dad[p] == NIL) return;
    int q;
    if (rson[p] == NIL) {
      q = lson[p];
    } else if (lson[p] == NIL) {
      q = rson[p];
    } else {
      // With two children, the largest node of the left subtree takes the place of p, which keeps
      // the search order.
      q = lson[p];
      if (rson[q] != NIL) {
        do {
          q = rson[q];
        } while (rson[q] != NIL);
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p)
      rson[dad[p]] = q;
    else
      lson[dad[p]] = q;
    dad[p] = NIL;
  }

  // --- decoder ---
  int GetBit() {
    if (getLen == 0) {
      const int c = source->Get();
      if (c < 0) throw ELzhInputEnd();
      getBuf = unsigned(c);
      getLen = 8;
    }
    --getLen;
    return (getBuf >> getLen) & 1;
  }

  unsigned GetByte() {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 1) | unsigned(GetBit());
    return v;
  }

  int DecodeChar() {
    int c = son[R];
    while (c < T) c = son[c + GetBit()];
    c -= T;
    Update(c);
    return c;
  }

  unsigned DecodePosition() {
    unsigned i = GetByte();
    const unsigned c = unsigned(Codes().dcode[i]) << 6;
    // The first byte holds the code and 8 - dlen of the low six bits, so dlen - 2 are still to
    // come: one after a 3-bit code, six after an 8-bit one.
    for (int j = Codes().dlen[i] - 2; j > 0; --j) i = (i << 1) | unsigned(GetBit());
    return c | (i & 0x3F);
  }
};

TLZH::TLZH() {
  try {
    t_ = std::make_unique<Tables>();
  } catch (const std::bad_alloc&) {
    throw ElzhException("LZH : Cannot get memory for dictionary tables");
  }
}

TLZH::~TLZH() = default;

int64_t TLZH::Encode(ByteSource& in, ByteSink& out) {
  Tables& t = *t_;
  t.sink = &out;
  t.putBuf = 0;
  t.putLen = 0;
  t.written = 0;
  t.StartHuff();
  t.InitTree();
  int s = 0, r = N - F;
  std::memset(t.text, ' ', size_t(r));
  int len = 0;
  for (int c; len < F && (c = in.Get()) >= 0; ++len) t.text[r + len] = uint8_t(c);
  if (len == 0) return 0;
  // Enters the strings that begin in the prefilled spaces, so that leading spaces in the input can
  // match at once.
  for (int i = 1; i <= F; ++i) t.InsertNode(r - i);
  t.InsertNode(r);
  do {
    // Near the end the comparison may run over bytes that are not input, so the match is cut to
    // what is left.
    if (t.matchLength > len) t.matchLength = len;
    if (t.matchLength <= THRESHOLD) {
      t.matchLength = 1;
      t.EncodeChar(t.text[r]);
    } else {
      // Lengths 3 to 60 become symbols 256 to 313, just above the literals.
      t.EncodeChar(255 - THRESHOLD + t.matchLength);
      t.EncodePosition(unsigned(t.matchPosition));
    }
    // Saved because InsertNode overwrites matchLength with the match for the next position.
    const int last = t.matchLength;
    int i = 0;
    // Get is called again in later rounds after the end, so a source must go on returning a
    // negative value.
    for (int c; i < last && (c = in.Get()) >= 0; ++i) {
      // The oldest string leaves its tree before its first byte is replaced.
      t.DeleteNode(s);
      t.text[s] = uint8_t(c);
      if (s < F - 1) t.text[s + N] = uint8_t(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      t.InsertNode(r);
    }
    while (i++ < last) {
      t.DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      // With the input used up, the look-ahead shrinks by one for each position passed, and the
      // outer loop ends at zero.
      if (--len) t.InsertNode(r);
    }
  } while (len > 0);
  if (t.putLen) t.PutBits(8 - t.putLen, 0);
  return t.written;
}

int64_t TLZH::Decode(ByteSource& in, ByteSink& out, int64_t size) {
  Tables& t = *t_;
  t.source = &in;
  t.getBuf = 0;
  t.getLen = 0;
  t.StartHuff();
  std::memset(t.text, ' ', N - F);
  int r = N - F;
  int64_t count = 0;
  while (count < size) {
    const int c = t.DecodeChar();
    if (c < 256) {
      out.Put(uint8_t(c));
      t.text[r++] = uint8_t(c);
      r &= N - 1;
      ++count;
    } else {
      const int i = (r - int(t.DecodePosition()) - 1) & (N - 1);
      const int j = c - 255 + THRESHOLD;
      for (int k = 0; k < j; ++k) {
        // Copied byte by byte because the source may run into bytes this copy has just written:
        // position 0 with length 5 repeats the last byte five times.
        const uint8_t b = t.text[(i + k) & (N - 1)];
        out.Put(b);
        t.text[r++] = b;
        r &= N - 1;
        ++count;
      }
    }
  }
  return count;
}

}  // namespace vellum
