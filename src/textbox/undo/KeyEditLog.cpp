// Undo of typing and of deletions within one paragraph: the edits kept as they were made, played back.
#include "textbox/undo/KeyEditLog.h"

#include <algorithm>

namespace vellum {

namespace {
int32_t Length(const TKDXparag& p) { return static_cast<int32_t>(p.Text().size()); }
}  // namespace

KeyEditLog::KeyEditLog(const BoxText& text) {
  selStart_ = text.GetSelStart();
  selEnd_ = text.GetSelEnd();
  if (selEnd_.paragraph < 0) selEnd_ = ParaChar{0, 0};
}

bool KeyEditLog::Erasable(const TKDXparag& p, int32_t from, int32_t to) {
  // The log keeps a whole record for each deleted character: a larger deletion (a cut, say) keeps the
  // paragraph's markup instead, about a byte a character.
  constexpr int32_t kMostChars = 64 * 1024;
  if (to - from > kMostChars) return false;
  bool objects = false;
  p.Records().ForEachObject(std::max(from, 0), std::min(to, Length(p)), [&](int32_t, int32_t) { objects = true; });
  return !objects;
}

KeyEditLog::Format KeyEditLog::FormatOf(const TKDXparag& p, int32_t i) {
  const int32_t f = p.Records().Format(i);
  if (f < 0 || f >= static_cast<int32_t>(p.Formats().size())) return {};
  return {true, p.Formats()[static_cast<size_t>(f)]};
}

void KeyEditLog::SetFormat(TKDXparag& p, int32_t i, const Format& f) {
  p.Records().SetFormat(i, f.own ? p.AddFormat(f.value) : -1);
}

bool KeyEditLog::NoteInsertion(const TKDXparag& p, int32_t i, int32_t at) {
  if (paragraph_ >= 0 && paragraph_ != i) return false;
  if (at < 0 || at > Length(p)) return false;
  if (paragraph_ < 0) {
    paragraph_ = i;
    deletion_ = false;
  }
  // Typing on where the last key typed: the record after the run still holds what it held.
  if (!edits_.empty()) {
    Edit& last = edits_.back();
    if (last.removed.empty() && at == last.at + last.inserted) {
      ++last.inserted;
      return true;
    }
  }
  Edit e;
  e.at = at;
  e.inserted = 1;
  e.next = FormatOf(p, at);
  edits_.push_back(std::move(e));
  return true;
}

bool KeyEditLog::NoteErasure(const TKDXparag& p, int32_t i, int32_t from, int32_t to) {
  if (paragraph_ >= 0 && paragraph_ != i) return false;
  to = std::min(to, Length(p));
  if (from < 0 || from >= to || !Erasable(p, from, to)) return false;
  if (paragraph_ < 0) {
    paragraph_ = i;
    deletion_ = true;
  }
  Edit e;
  e.at = from;
  e.removed = p.Text().substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  e.records.reserve(e.removed.size());
  for (int32_t c = from; c < to; ++c) {
    TKDXcharRec r = p.Records().Get(c);
    r.format = -1;
    e.records.push_back(r);
    if (const Format f = FormatOf(p, c); f.own) e.formats.emplace_back(static_cast<size_t>(c - from), f.value);
  }
  e.next = FormatOf(p, to);
  if (!edits_.empty()) {
    Edit& last = edits_.back();
    const bool deleting = last.inserted == 0 && !last.removed.empty();
    if (deleting && from == last.at) {
      // Delete again at the same place: the first character now deleted was the record after the last
      // deletion, whose format that deletion may have changed.
      if (!e.formats.empty() && e.formats.front().first == 0) e.formats.erase(e.formats.begin());
      if (last.next.own) e.formats.insert(e.formats.begin(), {0, last.next.value});
      for (auto& f : e.formats) last.formats.emplace_back(f.first + last.removed.size(), f.second);
      last.removed += e.removed;
      last.records.insert(last.records.end(), e.records.begin(), e.records.end());
      last.next = e.next;
      return true;
    }
    if (deleting && to == last.at) {
      // Backspace again: the characters before the last deletion, untouched by it.
      for (auto& f : last.formats) f.first += e.removed.size();
      last.formats.insert(last.formats.begin(), e.formats.begin(), e.formats.end());
      last.removed.insert(0, e.removed);
      last.records.insert(last.records.begin(), e.records.begin(), e.records.end());
      last.at = from;
      return true;
    }
  }
  edits_.push_back(std::move(e));
  return true;
}

void KeyEditLog::Restore(BoxText& text) {
  UpdateLock lock(text);
  if (deletion_) text.HideSelection();
  if (TKDXparag* p = text.Paragraph(paragraph_)) {
    for (auto e = edits_.rbegin(); e != edits_.rend(); ++e) {
      const int32_t n = Length(*p);
      if (e->at < 0 || e->at + e->inserted > n) break;  // the paragraph is not as the edits left it
      const bool marked = p->Marks.find('!') != std::string::npos;
      p->EraseChars(e->at, e->at + e->inserted);
      p->InsertChars(e->at, e->removed, e->records);
      for (const auto& [offset, value] : e->formats) SetFormat(*p, e->at + static_cast<int32_t>(offset), {true, value});
      SetFormat(*p, e->at + static_cast<int32_t>(e->removed.size()), e->next);
      text.RelayoutEditedParagraph(paragraph_, {e->at, e->inserted, static_cast<int32_t>(e->removed.size()), marked});
    }
  }
  edits_.clear();
  if (text.Count() == 0) return;
  if (deletion_) {
    // One character deleted and given back leaves the caret before it; more stay selected.
    const bool oneChar = selStart_.paragraph == selEnd_.paragraph && selEnd_.character == selStart_.character + 1;
    if (oneChar) {
      text.SetSelectionPositions(selStart_, selStart_);
      if (text.CaretAllowed()) text.SetCaretBlinking(true);
    } else {
      text.SetSelectionPositions(selStart_, selEnd_);
      text.CaretKeepInView();
    }
  } else {
    text.SetSelectionPositions(selStart_, selEnd_);
    text.RangesChanged();
  }
  text.NotifySelectionChange();
}

}  // namespace vellum
