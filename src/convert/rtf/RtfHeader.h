// One RTF import (TRtfImp) and the reader of an RTF document's header: fonts, colours and the style sheet
// mapped onto the document's paragraph styles.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/rtf/RtfTokens.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;
class TKDXtesto;
class TKDXtortf;
class TRtfHeader;

// What one import (a file or a paste) shares between its readers.
class TRtfImp {
 public:
  explicit TRtfImp(TKDXtortf& converter) : converter(converter) {}
  ~TRtfImp();
  TRtfImp(const TRtfImp&) = delete;
  TRtfImp& operator=(const TRtfImp&) = delete;

  // A pulse of progress (phase 10).
  void ReportProgress();
  // Closes the contents page: a 0 byte ends a text that holds entries; an empty one is removed.
  void CloseContentsPage();
  // Notes damage met in the data (each text once), for the report at the end of the import.
  void Problem(const std::string& text);

  TKDXtortf& converter;
  TRtfHeader* header = nullptr;
  // Objects made while pasting: their positions are the numbers of the "<$FF" markers.
  std::vector<std::unique_ptr<TKDXoggetto>> inlineObjects;
  TKDXtesto* contentsPage = nullptr;
  int32_t pictureCount = 0;  // pictures read so far
  std::vector<std::string> problems;
};

class TRtfHeader {
 public:
  TRtfHeader(TRtfImp& imp, TKDXset* document) : imp_(imp), document_(document) { imp.header = this; }

  // Reads the header; false when the data is not RTF (or this header was already read).
  bool ReadHeader(RtfInput& in);
  int32_t StyleIndexFor(int32_t rtfStyle) const;
  uint32_t ColorAt(int32_t n) const;
  std::string FontNameFor(int32_t n) const;
  // Applies a style entry's words to a style record.
  void ApplyStyleWords(uint8_t* record, const RtfWords& words) const;

  int32_t defaultFont = 0;
  std::vector<std::pair<int32_t, std::string>> fonts;
  std::vector<std::pair<int32_t, int32_t>> styleMap;  // RTF style number, document style index
  std::vector<uint32_t> colors;
  // The document's title from its information group; empty when it has none.
  std::string documentTitle;
  // Reads an information group (the position after its word) up to its closing brace, which stays;
  // its title becomes documentTitle.
  void ReadInfo(RtfInput& in);

 private:
  bool ReadHeaderGroups(RtfInput& in);
  void ReadStyleSheet(RtfInput& in);
  void MatchStyleObject(std::unique_ptr<TKDXoggetto> style, const std::string& name, int32_t rtfNumber);

  TRtfImp& imp_;
  TKDXset* document_;
};

}  // namespace vellum
