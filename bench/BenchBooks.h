// The e-book of the storage benchmarks, shared by the benchmarks that open it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/TKDXset.h"
#include "support/DocumentObjects.h"

namespace bench {
using namespace vellum;

// Fills a document with a fixed mix of objects: pages sharing one text, then named links and
// keywords, then objects whose filler streams come from Bytes, a new one handed over per object.
// Nothing is cleared first, so the objects join whatever doc already holds.
inline std::unique_ptr<TMemoryStream> Bytes(size_t n, char c) {
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(n, static_cast<uint8_t>(c)));
}

// 10,000 pages and 40,000 other objects per unit of scale.
inline void BuildStoredBook(TKDXset& doc, int scale) {
  // The 7-character opening plus 18 sentences of 68 characters makes 1231, the first length past
  // 1200.
  std::string text = "<Z S0 >";
  while (text.size() < 1200) text += "Some words of a page, with a link <$01000001>here<%> and more text. ";
  // Added as a char, so the terminator counts in the text's size, 1232.
  text += '\0';
  for (int i = 0; i < 10000 * scale; ++i) {
    TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
    p->SetName("Page " + std::to_string(i));
    p->SetFirstStreamText(text);
  }
  for (int i = 0; i < 10000 * scale; ++i) kdxtest::AddObject(doc, internetLink)->SetName("http://example.org/" + std::to_string(i));
  for (int i = 0; i < 8000 * scale; ++i) kdxtest::AddObject(doc, keyword)->SetName("keyword " + std::to_string(i));
  for (int i = 0; i < 6000 * scale; ++i) kdxtest::AddObject(doc, immagine)->SetFirstStream(Bytes(3000, 'p'));
  for (int i = 0; i < 4000 * scale; ++i) kdxtest::AddObject(doc, genLink)->SetFirstStream(Bytes(6000, 'f'));
  // Both loops run 6000 * scale times, so i stays below the number of immagine objects added
  // above.
  for (int i = 0; i < 6000 * scale; ++i) kdxtest::AddObject(doc, immagineNew)->Record().SetI32(0, i);
  for (int i = 0; i < 4000 * scale; ++i) kdxtest::AddObject(doc, speclink)->SetSecondStream(Bytes(40, 'a'));
  for (int i = 0; i < 2000 * scale; ++i) kdxtest::AddObject(doc, tabellaHtml)->SetFirstStream(Bytes(16, 't'));
}

}  // namespace bench
