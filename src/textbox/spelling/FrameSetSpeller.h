// The spell checker as the text box, its page view and the frame set see it.
#pragma once
#include <QObject>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vellum {

class TKDXpage;

// A misspelt stretch of a paragraph's text: byte offset and length.
using MisspeltSpan = std::pair<int32_t, int32_t>;

// Words and texts are Windows-1252 bytes, as the paragraphs hold them.
class FrameSetSpeller : public QObject {
 public:
  using QObject::QObject;
  // A dictionary is there and loaded.
  virtual bool Loaded() const = 0;
  // The interactive check of a page from where the page's search stands (TKDXpage::StartSearchAt /
  // ResetSearch). documentWide: one page of a whole-document check. False when the user cancelled.
  virtual bool Check(TKDXpage& page, bool documentWide) = 0;

  // ---- the text box's spelling menu
  // Suggestions for a word, best first, without duplicates.
  virtual std::vector<std::string> GetSuggestions(const std::string& word) {
    (void)word;
    return {};
  }
  // The word is taken as right from now on in this session (the ignore-always list).
  virtual void AddIgnoreAllWord(const std::string& word) { (void)word; }
  // The word goes into the user's own dictionary, which is kept.
  virtual void AddUserWord(const std::string& word) { (void)word; }

  // ---- background marking
  // The misspelt words of one paragraph's text, in order. Safe to call from the page's spelling thread
  // while the main thread uses the checker; returns early (with what it found) once stop is set.
  virtual std::vector<MisspeltSpan> MisspeltSpans(const std::string& text, const std::atomic<bool>* stop) {
    (void)text;
    (void)stop;
    return {};
  }
};

}  // namespace vellum
