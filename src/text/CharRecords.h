// A paragraph's per-character layout records, kept small: a paragraph may hold millions of characters.
// Only the layout width is stored for each character (one byte; a wider one is held aside); formats, links, inline objects,
// heights, ascents and justification shares change seldom along a text and are stored as runs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/TKDXline.h"

namespace vellum {

// Values by position, held as runs of equal values; positions before the first run hold the fallback.
// The array does not know its length: each change is given it (n, the positions it has).
class RunArray {
 public:
  explicit RunArray(int32_t fallback = 0) : fallback_(fallback), version_(NewVersion()) {}

  int32_t Get(int32_t i) const;
  // Position i of n takes v.
  void Set(int32_t i, int32_t v, int32_t n);
  // A position inserted at at (of n before the insertion) holding v.
  void Insert(int32_t at, int32_t v, int32_t n);
  // Removes positions from <= i < to of n.
  void Erase(int32_t from, int32_t to, int32_t n);
  // Positions from <= i < to of n take v.
  void SetRange(int32_t from, int32_t to, int32_t v, int32_t n);
  void Clear() { starts_.clear(), values_.clear(), version_ = NewVersion(); }
  // Positions from from on, as an array of their own.
  RunArray Tail(int32_t from) const;
  size_t Runs() const { return starts_.size(); }
  bool Uniform() const { return starts_.empty(); }
  // Calls f(i, value) for each position from <= i < to of n that holds another value than the fallback,
  // run by run: positions holding the fallback cost nothing.
  template <typename F>
  void ForEachSet(int32_t from, int32_t to, int32_t n, F&& f) const {
    auto k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin());
    for (k = k > 0 ? k - 1 : 0; k < starts_.size() && starts_[k] < to; ++k) {
      if (values_[k] == fallback_) continue;
      const int32_t end = std::min(k + 1 < starts_.size() ? starts_[k + 1] : n, to);
      for (int32_t i = std::max(starts_[k], from); i < end; ++i) f(i, values_[k]);
    }
  }

  // The value of the last position at or before i whose value passes accept, run by run backwards (a
  // long run costs one test); none: answers the fallback.
  template <typename F>
  int32_t LastAtOrBefore(int32_t i, F&& accept) const {
    if (i < 0) return fallback_;
    auto k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin());
    for (; k > 0; --k)
      if (accept(values_[k - 1])) return values_[k - 1];
    return fallback_;
  }

  // Reads positions in increasing order in constant time each; its first read, or one away from where
  // the last read left off, looks its run up instead of walking there.
  class Reader {
   public:
    explicit Reader(const RunArray& a) : a_(a) {}
    int32_t At(int32_t i) {
      if (i < begin_ || i >= end_ || version_ != a_.version_) Seek(i);
      return value_;
    }
    // Where the run of the position last read ends: every position before it holds the same value.
    int32_t RunEnd() const { return end_; }
   private:
    void Seek(int32_t i);
    const RunArray& a_;
    // The run of the last position read: positions begin_ <= i < end_ hold value_ (none before a read).
    int32_t begin_ = 0, end_ = 0;
    int32_t value_ = 0;
    size_t next_ = 0;  // the index of the run starting at end_
    uint64_t version_ = 0;
  };

 private:
  void Normalize(size_t k);
  void InsertRun(size_t k, int32_t start, int32_t value);
  void EraseRuns(size_t from, size_t to);
  // Removes the runs starting in [from, to); answers where they stood.
  size_t DropRuns(int32_t from, int32_t to);
  int32_t fallback_;
  std::vector<int32_t> starts_;  // strictly increasing
  std::vector<int32_t> values_;  // each differs from the one before it (the fallback before the first)
  // Changes with every change of the runs, to a value no other array had (a copy takes its source's, as
  // it holds the same runs): a reader then looks its run up again.
  uint64_t version_;
  static uint64_t NewVersion();
};

class CharRecords {
 public:
  CharRecords() { Reset(1); }

  size_t size() const { return widths_.size(); }
  // A copy of record i.
  TKDXcharRec operator[](size_t i) const { return Get(static_cast<int32_t>(i)); }
  TKDXcharRec Get(int32_t i) const;
  TKDXcharRec back() const { return Get(N() - 1); }

  int32_t LayoutWidth(int32_t i) const {
    const Narrow w = widths_[static_cast<size_t>(i)];
    return w == kWide ? wide_.Get(i) : w;
  }
  int32_t Width(int32_t i) const { return LayoutWidth(i) + extra_.Get(i); }
  int32_t Height(int32_t i) const { return height_.Get(i); }
  int32_t Ascent(int32_t i) const { return ascent_.Get(i); }
  int32_t Format(int32_t i) const { return format_.Get(i); }
  int32_t Object(int32_t i) const { return object_.Get(i); }
  int32_t Link(int32_t i) const { return link_.Get(i); }
  // The format of the last record at or before i whose format passes accept (-1: none), in time of the
  // format runs, not of the characters.
  template <typename F>
  int32_t LastFormatAtOrBefore(int32_t i, F&& accept) const {
    return format_.LastAtOrBefore(std::min(i, N() - 1), accept);
  }

  // A layout width also sets the painted width to it.
  void SetLayoutWidth(int32_t i, int32_t v);
  void SetWidth(int32_t i, int32_t v) { extra_.Set(i, v - LayoutWidth(i), N()); }
  void SetHeight(int32_t i, int32_t v) { height_.Set(i, v, N()); }
  void SetAscent(int32_t i, int32_t v) { ascent_.Set(i, v, N()); }
  void SetFormat(int32_t i, int32_t v) { format_.Set(i, v, N()); }
  void SetObject(int32_t i, int32_t v) { object_.Set(i, v, N()); }
  void SetLink(int32_t i, int32_t v) { link_.Set(i, v, N()); }
  void Set(int32_t i, const TKDXcharRec& r);
  // Records from <= i < to link to v.
  void SetLinks(int32_t from, int32_t to, int32_t v) { link_.SetRange(from, to, v, N()); }
  void SetObjects(int32_t from, int32_t to, int32_t v) { object_.SetRange(from, to, v, N()); }
  // No record starts a format of its own.
  void ClearFormats() { format_.Clear(); }

  void Insert(int32_t at, const TKDXcharRec& r);
  // Records inserted at at in their order: the records after them move once, not once for each.
  void InsertRecords(int32_t at, const std::vector<TKDXcharRec>& records);
  void PushBack(const TKDXcharRec& r) { Insert(N(), r); }
  // The end record and k - 1 records after it take the layout widths given, the height and the ascent,
  // and a new end record follows them, with the link of the old one: what k appended characters leave.
  // The old end record keeps its format and object; the others hold none.
  void AppendRun(const int32_t* widths, int32_t k, int32_t height, int32_t ascent);
  void Erase(int32_t from, int32_t to);
  // n default records.
  void Reset(size_t n);
  // Grows with default records or cuts to n records.
  void Resize(size_t n);
  // Every painted width back to its layout width.
  void ResetWidths() { extra_.Clear(); }
  // The painted widths of records from <= i < to back to their layout widths.
  void ResetWidths(int32_t from, int32_t to) { extra_.SetRange(from, to, 0, N()); }
  void Reserve(size_t n) { widths_.reserve(n); }
  void ShrinkToFit() { widths_.shrink_to_fit(); }
  // Records from from on, as records of their own.
  CharRecords Tail(int32_t from) const;
  // Calls f(i, object) for each record from <= i < to that holds an inline object.
  template <typename F>
  void ForEachObject(int32_t from, int32_t to, F&& f) const {
    object_.ForEachSet(from, to, N(), f);
  }

  // Copies of the records in order.
  class const_iterator {
   public:
    const_iterator(const CharRecords& r, int32_t i) : r_(&r), i_(i) {}
    TKDXcharRec operator*() const { return r_->Get(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
   private:
    const CharRecords* r_;
    int32_t i_;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, N()}; }

  // Sequential readers, for layout and painting.
  RunArray::Reader AscentReader() const { return RunArray::Reader(ascent_); }
  RunArray::Reader HeightReader() const { return RunArray::Reader(height_); }
  RunArray::Reader ObjectReader() const { return RunArray::Reader(object_); }
  RunArray::Reader ExtraReader() const { return RunArray::Reader(extra_); }
  RunArray::Reader FormatReader() const { return RunArray::Reader(format_); }
  RunArray::Reader LinkReader() const { return RunArray::Reader(link_); }
  bool HasObjects() const { return !object_.Uniform(); }
  // Runs held over all fields: what the records cost beyond a byte a character.
  size_t RunsHeld() const {
    return wide_.Runs() + extra_.Runs() + height_.Runs() + ascent_.Runs() + format_.Runs() + object_.Runs() + link_.Runs();
  }

 private:
  using Narrow = uint8_t;
  static constexpr Narrow kWide = 0xFF;
  int32_t N() const { return static_cast<int32_t>(widths_.size()); }
  static bool Fits(int32_t width) { return width >= 0 && width < kWide; }
  // Fills the width slot at i, already made, with r and inserts r's other fields at i, where the runs
  // held before records before.
  void PlaceInserted(int32_t i, const TKDXcharRec& r, int32_t before);

  std::vector<Narrow> widths_;
  RunArray wide_{0};     // layout widths that one byte cannot hold
  RunArray extra_{0};    // painted width less layout width
  RunArray height_{0}, ascent_{0};
  RunArray format_{-1}, object_{-1}, link_{-1};
};

}  // namespace vellum
