// Reading primitives of the RTF import: control-word runs, text runs, group skipping, and the formatting state.
// RTF arrives from files and the clipboard: every primitive stays inside the data, names and numbers are
// bounded, and every step either consumes a byte or ends.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "text/StyleRecord.h"

namespace vellum {

class TKDXoggetto;

// A control word without a parameter carries this value; WordValue of a missing word answers kRtfNotThere.
constexpr int32_t kRtfNoParam = -1000000;
constexpr int32_t kRtfNotThere = -12345678;
// Limits of outside data: longer control words are cut (the rest of the letters is consumed), longer
// numbers saturate.
constexpr size_t kRtfMaxWordLength = 32;
constexpr int32_t kRtfMaxParam = 1000000000;

// The bytes being read and the position in them. Reading past the end gives -1.
struct RtfInput {
  const uint8_t* d = nullptr;
  size_t n = 0;
  size_t pos = 0;
  int uc = 1;  // characters that stand in for a \u character (the last \uc read)
  size_t nextReport = 256 * 1024;  // where reading next reports its progress
  int At(size_t k = 0) const { return pos + k < n ? d[pos + k] : -1; }
  bool End() const { return pos >= n; }
  bool Starts(const char* text) const;  // the bytes at the position begin with text
};

struct RtfWord {
  std::string name;
  int32_t param = kRtfNoParam;
};
using RtfWords = std::vector<RtfWord>;

void SkipLineBreaks(RtfInput& in);
void SkipLineBreaksAndBlank(RtfInput& in);
// Appends the run of control words at the position (see the .cpp for where a run ends).
void ReadControlWords(RtfInput& in, RtfWords& list);
int32_t WordValue(const std::string& name, const RtfWords& list);
bool HasWord(const std::string& name, const RtfWords& list);
// The text run at the position as markup text ("&", "<", ">" as references); the position stays at what
// ended the run. footnoteCounter numbers \chftn.
void ReadText(RtfInput& in, int32_t& footnoteCounter, std::string& out);
// From the position, counts braces from depth until 0 (just after the closing brace) or the end.
void SkipGroup(RtfInput& in, int depth);
// Skips the groups of side destinations that start at the position (to just before their closing brace).
void SkipSideGroups(RtfInput& in);
// The plain text of the current group and its nested groups (the position just inside it).
void ReadGroupText(RtfInput& in, int32_t& footnoteCounter, std::string& out);
// The word at a backslash: letters and "*"; "\*\word" gives word and marks an ignorable destination.
// Consumes one blank after the word. False when the position is not at a backslash.
bool ReadDestinationWord(RtfInput& in, std::string& word, bool& ignorable);

// Positions of the text: 0 normal, 1 lowered, 2 raised.
struct TRtfState {
  std::array<uint8_t, kStyleRecordSize> image{};  // the paragraph-style fields of the state
  int32_t rtfStyle = 0;
  TKDXoggetto* documentStyle = nullptr;  // looked up when first needed
  uint8_t linkUnderline = 0;
  uint8_t hidden = 0;
  TRtfState() { Reset(); }
  void Reset();
};

// The current state and the saved ones. Push keeps a copy; Pop returns to the last saved one.
class TRtfStateList {
 public:
  TRtfStateList() : current_(1) {}
  TRtfState& Current() { return current_.back(); }
  void Push() { current_.push_back(current_.back()); }
  // False, leaving no current state, when none was saved.
  bool Pop();
  size_t Depth() const { return current_.empty() ? 0 : current_.size() - 1; }
  bool Empty() const { return current_.empty(); }
  void Clear() { current_.clear(); }

 private:
  std::vector<TRtfState> current_;
};

// Lengths in twips as pixels: Round(points to pixels of n x 0.05).
int32_t TwipsToPixels(int64_t twips);
// Screen pixels of the smallest left and right margin (3 mm).
int32_t MinMargin();

}  // namespace vellum
