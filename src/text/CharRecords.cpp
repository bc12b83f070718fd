/*
 * Edits and looks up per-character layout values, which apart from a byte-wide width slot per
 * record sit in run arrays that store a value just where it changes. A record edit adjusts the
 * width slots and then the run arrays, and as those do not know their length, edits that set or
 * shift positions hand them the record count the call expects: the old one for inserting and
 * erasing, the current one for setting. Run edits first keep the value that follows the changed
 * range, then merge equal neighbours. They also take a fresh version number, by which a sequential
 * reader notices that its remembered run is stale.
 */
#include "text/CharRecords.h"

#include <algorithm>
#include <atomic>

namespace vellum {

// ---------------------------------------------------------------------------------------------- runs

uint64_t RunArray::NewVersion() {
  // Numbers start at 1, so the 0 of a new reader matches no array. Relaxed order is enough: the
  // numbers must differ, but they guard no other memory.
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The run holding i is the one before the first run that starts after i. With starts {3, 8} and
// values {5, 0}, Get(7) finds index 1 and answers 5, while Get(2) finds index 0 and answers the
// fallback.
int32_t RunArray::Get(int32_t i) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), i);
  return it == starts_.begin() ? fallback_ : values_[static_cast<size_t>(it - starts_.begin()) - 1];
}

void RunArray::InsertRun(size_t k, int32_t start, int32_t value) {
  version_ = NewVersion();
  starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(k), start);
  values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(k), value);
}

void RunArray::EraseRuns(size_t from, size_t to) {
  version_ = NewVersion();
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(from), starts_.begin() + static_cast<std::ptrdiff_t>(to));
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(from), values_.begin() + static_cast<std::ptrdiff_t>(to));
}

// Both bounds are lower bounds, so a run starting exactly at to survives. Positions in the gap
// read as the run before it until the caller puts its own runs there.
size_t RunArray::DropRuns(int32_t from, int32_t to) {
  const auto lo = static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), from) - starts_.begin());
  const auto hi = static_cast<size_t>(std::lower_bound(starts_.begin(), starts_.end(), to) - starts_.begin());
  EraseRuns(lo, hi);
  return lo;
}

// The following run goes first, as erasing it leaves k in place. If run k then equals what
// precedes it, it goes too, so a value set between two equal neighbours collapses all three into
// one run.
void RunArray::Normalize(size_t k) {
  if (k + 1 < starts_.size() && values_[k + 1] == values_[k]) EraseRuns(k + 1, k + 2);
  const int32_t before = k > 0 ? values_[k - 1] : fallback_;
  if (values_[k] == before) EraseRuns(k, k + 1);
}

// At most two runs are added. With no runs, fallback 0 and n = 5, Set(2, 7, 5) first adds 3:0 and
// then 2:7, so position 2 alone holds 7. For the last position no closing run is needed.
void RunArray::Set(int32_t i, int32_t v, int32_t n) {
  // k: the number of runs starting at or before i.
  const auto k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin());
  const int32_t old = k > 0 ? values_[k - 1] : fallback_;
  if (old == v) return;
  version_ = NewVersion();
  // The positions after i keep their value: a run of it starts after i.
  if (i + 1 < n && (k == starts_.size() || starts_[k] != i + 1)) InsertRun(k, i + 1, old);
  if (k > 0 && starts_[k - 1] == i) {
    values_[k - 1] = v;
    Normalize(k - 1);
  } else {
    InsertRun(k, i, v);
    Normalize(k);
  }
}

void RunArray::Insert(int32_t at, int32_t v, int32_t n) {
  if (at >= n) {
    // Appending: the last run reaches the end.
    if ((values_.empty() ? fallback_ : values_.back()) != v) InsertRun(starts_.size(), n, v);
    return;
  }
  // Runs from at on move up by one, which leaves position at with the value of the run before it.
  // Set then corrects that, or returns early if the value is already right, so the version must
  // change here.
  version_ = NewVersion();
  for (auto it = std::lower_bound(starts_.begin(), starts_.end(), at); it != starts_.end(); ++it) ++*it;
  Set(at, v, n + 1);
}

void RunArray::Erase(int32_t from, int32_t to, int32_t n) {
  if (from >= to) return;
  const bool tailStays = to < n;
  // Read before the runs are dropped, since the run holding position to may start inside the
  // removed range. With runs 2:7 and 5:0, Erase(1, 3, 6) drops the first, moves the second to 3
  // and must put back 1:7.
  const int32_t atTo = tailStays ? Get(to) : fallback_;
  const size_t lo = DropRuns(from, to);
  version_ = NewVersion();
  for (size_t k = lo; k < starts_.size(); ++k) starts_[k] -= to - from;
  if (!tailStays) return;
  if (lo < starts_.size() && starts_[lo] == from) Normalize(lo);
  // The run that held the first kept position started among the removed ones.
  else if ((lo > 0 ? values_[lo - 1] : fallback_) != atTo) InsertRun(lo, from, atTo);
}

void RunArray::SetRange(int32_t from, int32_t to, int32_t v, int32_t n) {
  to = std::min(to, n);
  if (from >= to) return;
  // The value at to is saved and gets a run of its own there, or v would spread over the positions
  // behind the range. Normalize removes that run again if it equals v.
  const bool tailStays = to < n;
  const int32_t atTo = tailStays ? Get(to) : fallback_;
  const size_t lo = DropRuns(from, to);
  if (tailStays && (lo == starts_.size() || starts_[lo] != to)) InsertRun(lo, to, atTo);
  InsertRun(lo, from, v);
  Normalize(lo);
}

RunArray RunArray::Tail(int32_t from) const {
  RunArray t(fallback_);
  const int32_t first = Get(from);
  // A leading run is stored just when it differs from the fallback, as Normalize would leave it.
  // The run starting at from itself is covered here, so the loop begins with later ones.
  if (first != fallback_) {
    t.starts_.push_back(0);
    t.values_.push_back(first);
  }
  for (auto it = std::upper_bound(starts_.begin(), starts_.end(), from); it != starts_.end(); ++it) {
    t.starts_.push_back(*it - from);
    t.values_.push_back(values_[static_cast<size_t>(it - starts_.begin())]);
  }
  return t;
}

void RunArray::Reader::Seek(int32_t i) {
  const auto& s = a_.starts_;
  // A few runs on are walked; a position farther away or behind, or a first read, or one after the
  // runs changed, is looked up.
  size_t k = next_;
  // next_ can be used as an index only while the version is unchanged. After eight steps the
  // search goes on from k, so a long jump forward costs a binary search of the rest.
  if (version_ == a_.version_ && i >= end_) {
    for (int steps = 0; k < s.size() && s[k] <= i && steps < 8; ++steps) ++k;
    if (k < s.size() && s[k] <= i)
      k = static_cast<size_t>(std::upper_bound(s.begin() + static_cast<std::ptrdiff_t>(k), s.end(), i) - s.begin());
  } else {
    k = static_cast<size_t>(std::upper_bound(s.begin(), s.end(), i) - s.begin());
  }
  // k: the number of runs starting at or before i.
  version_ = a_.version_;
  // Open ends take the extreme int32_t values, so reads before the first run or after the last
  // start do not seek again.
  next_ = k;
  begin_ = k > 0 ? s[k - 1] : INT32_MIN;
  end_ = k < s.size() ? s[k] : INT32_MAX;
  value_ = k > 0 ? a_.values_[k - 1] : a_.fallback_;
}

// ---------------------------------------------------------------------------------------------- records

TKDXcharRec CharRecords::Get(int32_t i) const {
  TKDXcharRec r;
  r.layoutWidth = LayoutWidth(i);
  r.width = r.layoutWidth + extra_.Get(i);
  r.height = height_.Get(i);
  r.ascent = ascent_.Get(i);
  r.format = format_.Get(i);
  r.object = object_.Get(i);
  r.link = link_.Get(i);
  return r;
}

// Widths 0 to 254 go into the byte; 255 is the marker, so 255 itself, larger and negative widths
// go to wide_. A record turning narrow gives its wide_ entry back to 0, which keeps that array
// short.
void CharRecords::SetLayoutWidth(int32_t i, int32_t v) {
  const bool fits = Fits(v);
  Narrow& w = widths_[static_cast<size_t>(i)];
  if (w == kWide && fits) wide_.Set(i, 0, N());
  w = fits ? static_cast<Narrow>(v) : kWide;
  if (!fits) wide_.Set(i, v, N());
  extra_.Set(i, 0, N());
}

void CharRecords::Set(int32_t i, const TKDXcharRec& r) {
  // Must come first: it clears the extra share, and SetWidth then derives the new share from the
  // layout width just stored.
  SetLayoutWidth(i, r.layoutWidth);
  SetWidth(i, r.width);
  SetHeight(i, r.height);
  SetAscent(i, r.ascent);
  SetFormat(i, r.format);
  SetObject(i, r.object);
  SetLink(i, r.link);
}

// Each run array gets an insertion, even of a plain 0, because the runs behind i must shift along
// with the width slots.
void CharRecords::PlaceInserted(int32_t i, const TKDXcharRec& r, int32_t before) {
  const bool fits = Fits(r.layoutWidth);
  widths_[static_cast<size_t>(i)] = fits ? static_cast<Narrow>(r.layoutWidth) : kWide;
  wide_.Insert(i, fits ? 0 : r.layoutWidth, before);
  extra_.Insert(i, r.width - r.layoutWidth, before);
  height_.Insert(i, r.height, before);
  ascent_.Insert(i, r.ascent, before);
  format_.Insert(i, r.format, before);
  object_.Insert(i, r.object, before);
  link_.Insert(i, r.link, before);
}

void CharRecords::Insert(int32_t at, const TKDXcharRec& r) {
  // Taken before widths_ grows, as the run arrays expect the count without the new record.
  const int32_t n = N();
  at = std::clamp(at, 0, n);
  widths_.insert(widths_.begin() + at, Narrow{0});
  PlaceInserted(at, r, n);
}

void CharRecords::InsertRecords(int32_t at, const std::vector<TKDXcharRec>& records) {
  const int32_t n = N();
  at = std::clamp(at, 0, n);
  widths_.insert(widths_.begin() + at, records.size(), Narrow{0});
  // Each record raises the count for the next: three records put at 4 among 10 go to positions 4,
  // 5 and 6 with counts 10, 11 and 12.
  for (size_t k = 0; k < records.size(); ++k)
    PlaceInserted(at + static_cast<int32_t>(k), records[k], n + static_cast<int32_t>(k));
}

// Needs an existing end record and k readable widths. With one record and widths {7, 300, 9},
// record 0 takes 7, record 1 the marker with 300 in wide_, record 2 takes 9, and record 3 is the
// new end with width, height and ascent 0.
void CharRecords::AppendRun(const int32_t* widths, int32_t k, int32_t height, int32_t ascent) {
  if (k <= 0) return;
  const int32_t last = N() - 1;
  const int32_t link = link_.Get(last);
  SetLayoutWidth(last, widths[0]);
  widths_.resize(widths_.size() + static_cast<size_t>(k), 0);
  const int32_t n = N();
  // The new positions hold what the last run held until they are given their own values.
  for (RunArray* a : {&wide_, &extra_}) a->SetRange(last + 1, n, 0, n);
  format_.SetRange(last + 1, n, -1, n);
  object_.SetRange(last + 1, n, -1, n);
  link_.SetRange(last + 1, n, link, n);
  for (int32_t j = 1; j < k; ++j) {
    const int32_t w = widths[j];
    if (Fits(w)) {
      widths_[static_cast<size_t>(last + j)] = static_cast<Narrow>(w);
    } else {
      widths_[static_cast<size_t>(last + j)] = kWide;
      wide_.Set(last + j, w, n);
    }
  }
  height_.SetRange(last, n - 1, height, n);
  height_.SetRange(n - 1, n, 0, n);
  ascent_.SetRange(last, n - 1, ascent, n);
  ascent_.SetRange(n - 1, n, 0, n);
}

void CharRecords::Erase(int32_t from, int32_t to) {
  // The run arrays need the count from before the removal, so it is kept while widths_ shrinks.
  // Clamping to against from turns a reversed range into an empty one.
  const int32_t n = N();
  from = std::clamp(from, 0, n);
  to = std::clamp(to, from, n);
  if (from == to) return;
  widths_.erase(widths_.begin() + from, widths_.begin() + to);
  for (RunArray* a : {&wide_, &extra_, &height_, &ascent_, &format_, &object_, &link_}) a->Erase(from, to, n);
}

void CharRecords::Reset(size_t n) {
  widths_.assign(n, 0);
  for (RunArray* a : {&wide_, &extra_, &height_, &ascent_, &format_, &object_, &link_}) a->Clear();
}

void CharRecords::Resize(size_t n) {
  const auto have = widths_.size();
  if (n < have) {
    Erase(static_cast<int32_t>(n), static_cast<int32_t>(have));
    return;
  }
  // Growing widths_ alone would let the last run of each array spread over the new records;
  // PushBack stores the default record's own values.
  for (size_t k = have; k < n; ++k) PushBack(TKDXcharRec{});
}

CharRecords CharRecords::Tail(int32_t from) const {
  CharRecords t;
  from = std::clamp(from, 0, N());
  // The slots may carry the wide marker, so wide_ has to be cut at the same position for their
  // widths to be found.
  t.widths_.assign(widths_.begin() + from, widths_.end());
  t.wide_ = wide_.Tail(from);
  t.extra_ = extra_.Tail(from);
  t.height_ = height_.Tail(from);
  t.ascent_ = ascent_.Tail(from);
  t.format_ = format_.Tail(from);
  t.object_ = object_.Tail(from);
  t.link_ = link_.Tail(from);
  return t;
}

}  // namespace vellum
