// What the undo step of typing, or of deleting within one paragraph, keeps: the edits themselves (the
// characters typed or deleted with their records, and what each changed beside them), not the
// paragraph, so a key costs the same in a paragraph of any length. Restoring plays them back, newest first.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text/TKDXFontStyle.h"
#include "textbox/BoxText.h"

namespace vellum {

class KeyEditLog {
 public:
  // Keeps the selection as the step starts: restoring gives it back.
  explicit KeyEditLog(const BoxText& text);
  // Before characters are typed in: one is about to go in at position at of paragraph i. False when the
  // log cannot take it (it holds edits of another paragraph).
  bool NoteInsertion(const TKDXparag& p, int32_t i, int32_t at);
  // Before the characters from <= c < to of paragraph i are deleted. False when the log cannot take
  // them (an inline object among them, or edits of another paragraph).
  bool NoteErasure(const TKDXparag& p, int32_t i, int32_t from, int32_t to);
  // Whether the characters from <= c < to of p can be deleted as an edit of this log (not too many, and
  // none holds an inline object).
  static bool Erasable(const TKDXparag& p, int32_t from, int32_t to);
  // Whether edits of paragraph i can join the log.
  bool Takes(int32_t i) const { return paragraph_ < 0 || paragraph_ == i; }
  void Restore(BoxText& text);

 private:
  // Formats are kept by value: a step taken back before this one may have read the paragraph again from
  // its markup, which numbers its formats anew.
  struct Format {
    bool own = false;  // the record starts a format of its own
    TKDXFontStyle value;
  };
  struct Edit {
    int32_t at = 0;
    int32_t inserted = 0;                       // characters typed in at at
    std::string removed;                        // characters deleted at at
    std::vector<TKDXcharRec> records;           // theirs, as they were, without their formats
    std::vector<std::pair<size_t, TKDXFontStyle>> formats;  // the formats among them, by character
    Format next;                                // the format of the record after the edit, as it was
  };
  static Format FormatOf(const TKDXparag& p, int32_t i);
  static void SetFormat(TKDXparag& p, int32_t i, const Format& f);
  ParaChar selStart_, selEnd_;
  int32_t paragraph_ = -1;
  bool deletion_ = false;
  std::vector<Edit> edits_;
};

}  // namespace vellum
