// Object kinds, object numbers, stored record sizes and where each kind keeps its content streams.
#pragma once
#include <cstdint>

namespace vellum {

enum TOggettiHel : uint8_t {
  testoHtml = 0,
  internetLink = 1,
  zipLink = 2,
  genLink = 3,
  keyword = 4,
  immagine = 5,
  mappaClic = 6,
  programma = 7,
  tabellaHtml = 8,
  mappaFrame = 9,
  speclink = 10,
  shortObj = 11,
  custom = 12,
  dbloc = 13,
  spazio4 = 14,
  spazio5 = 15,
  immagineNew = 16,
  stileParagrafo = 17,
  fontFace = 18,
  formato = 19,
  inputStat = 20,
  inputDin = 21,
  bottoneCGI = 22,
  inizioForm = 23,
  multiMedia = 24,
  none = 25,
  testoHtmlRtf = 26
};

constexpr int kKindListCount = 27;      // one object list per kind 0..26
constexpr int kRecordBytes = 668;       // the in-memory record of every object
constexpr int32_t kMaxObjectIndex = 0xFFFFFF;

using ObjectNumber = int32_t;

constexpr ObjectNumber MakeObjectNumber(int kind, int32_t index) {
  return static_cast<ObjectNumber>((static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu));
}
constexpr int KindOfNumber(ObjectNumber n) { return static_cast<int>((static_cast<uint32_t>(n) >> 24) & 0xFF); }
constexpr int32_t IndexOfNumber(ObjectNumber n) { return static_cast<int32_t>(static_cast<uint32_t>(n) & 0xFFFFFFu); }

// The save counter read from a file may be any value: it steps as a 32-bit value that wraps.
constexpr int32_t WrapAdd(int32_t v, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
}

// Bytes of a record written for a kind (taken modulo 128).
int RecordSizeOfKind(int kind);

// Where a kind's record keeps the position and length of its content streams (-1: no such stream).
struct StreamFields {
  int pos1 = -1, len1 = -1;  // stream 1
  bool len1IsInt16 = false;  // tables keep the length of stream 1 as an int16
  int pos2 = -1, len2 = -1;  // stream 2
};
// Inline: a load asks it for every object it reads.
constexpr StreamFields StreamFieldsOfKind(int kind) {
  switch (kind) {
    case testoHtml: return {0, 185, false, 239, 243};
    case zipLink:
    case genLink: return {0, 85, false, -1, -1};
    case immagine:
    case mappaClic: return {0, 174, false, -1, -1};
    case tabellaHtml: return {0, 85, true, 58, 62};
    case mappaFrame: return {0, 85, false, -1, -1};
    case speclink: return {0, 5, false, 39, 43};
    case shortObj: return {0, 13, false, 20, 24};
    case custom: return {0, 13, false, 72, 76};
    case dbloc: return {0, 13, false, 38, 42};
    case immagineNew: return {-1, -1, false, 61, 65};
    case inputStat: return {0, 13, false, 184, 188};
    case inputDin: return {0, 13, false, 452, 456};
    case bottoneCGI: return {-1, -1, false, 195, 199};
    case inizioForm: return {-1, -1, false, 356, 360};
    case multiMedia: return {0, 13, false, 38, 42};
    default: return {};
  }
}
// A table's cell block holds an int32 per cell and its length is an int16: a table has at most this
// many cells.
constexpr int kMaxTableCells = 32767 / 4;

// Stored files and pictures: stream 1 stays in the document file and is read on demand.
constexpr bool ContentStaysInFile(int kind) {
  return kind == zipLink || kind == genLink || kind == immagine || kind == mappaClic;
}

}  // namespace vellum
