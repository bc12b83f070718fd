// Undo history: pushing, trimming to the depth and taking steps back.
#include "document/undo/TKDXundoList.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "document/undo/TKDXbackup.h"
#include "document/undo/UndoGroup.h"
#include "document/undo/UndoChain.h"

namespace vellum {

// Holds the undo and redo steps as vectors with the newest at the back; taking one back moves it
// out of its vector and then runs its TakeBack. Steps pushed while a group is open stand singly
// from groupStart_ on, and closing the outermost group folds them into one GroupBackup. Whatever
// erases from undo_ during a group must therefore keep groupStart_ in step.
TKDXundoList::TKDXundoList(UndoDocument* document) : document_(document) {}
TKDXundoList::~TKDXundoList() {
  // Clear ends by calling Changed, so the callback goes first; otherwise a history being destroyed
  // would still call its listener.
  onChange_ = nullptr;
  Clear();
}

namespace {
uint64_t gGeneration = 0;
}

uint64_t TKDXundoList::Generation() { return gGeneration; }

void TKDXundoList::Clear() {
  ++gGeneration;
  undo_.clear();
  redo_.clear();
  groupStart_ = 0;
  Changed();
}

void TKDXundoList::DropPageSteps() {
  // Walks back from the newest step and stops at one that goes with the page or has no snapshot.
  auto kept = undo_.end();
  while (kept != undo_.begin() && std::prev(kept)->snapshot && std::prev(kept)->snapshot->OutlivesPage()) --kept;
  ++gGeneration;
  const size_t dropped = static_cast<size_t>(kept - undo_.begin());
  undo_.erase(undo_.begin(), kept);
  // With 3 steps dropped, a start of 5 becomes 2 and a start of 1 becomes 0.
  groupStart_ = groupStart_ > dropped ? groupStart_ - dropped : 0;
  redo_.clear();
  Changed();
}

void TKDXundoList::SetDepth(int32_t n) {
  if (n < 2) return;
  depth_ = n;
  if (static_cast<int32_t>(undo_.size()) > n) {
    const size_t dropped = undo_.size() - static_cast<size_t>(n);
    undo_.erase(undo_.begin(), undo_.end() - n);
    groupStart_ = groupStart_ > dropped ? groupStart_ - dropped : 0;
    Changed();
  }
}

// The trim comes before the append and needs more than depth_ steps, so at depth 10 the list
// settles at 11.
void TKDXundoList::PushUndo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot) {
  ClearRedo();
  // Within a group the depth is kept once the group has become one step.
  if (groupDepth_ == 0 && depth_ != 0 && static_cast<int32_t>(undo_.size()) > depth_) undo_.erase(undo_.begin());
  undo_.push_back({caption, std::move(snapshot)});
  ++gGeneration;
  Changed();
}

void TKDXundoList::PushRedo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot) {
  redo_.push_back({caption, std::move(snapshot)});
}

void TKDXundoList::ClearRedo() { redo_.clear(); }

QObject* TKDXundoList::Pop(std::vector<Step>& list) {
  if (list.empty()) return nullptr;
  // The step leaves the list before it restores, so a restore that records steps cannot disturb it.
  Step step = std::move(list.back());
  list.pop_back();
  // Popping a step from before the open group would leave groupStart_ past the end.
  if (&list == &undo_ && groupStart_ > undo_.size()) groupStart_ = undo_.size();
  ++gGeneration;
  QObject* answer = step.snapshot ? step.snapshot->TakeBack() : nullptr;
  Changed();
  return answer;
}

bool TKDXundoList::TakeBackStep(const TKDXbackup* step) {
  // The test for a null step keeps it from matching an entry without a snapshot, which is
  // dereferenced below.
  const auto at = std::find_if(undo_.begin(), undo_.end(), [step](const Step& s) { return step && s.snapshot.get() == step; });
  if (at == undo_.end()) return false;
  const size_t place = static_cast<size_t>(at - undo_.begin());
  Step taken = std::move(*at);
  undo_.erase(at);
  if (groupStart_ > place) --groupStart_;
  ++gGeneration;
  taken.snapshot->TakeBack();
  Changed();
  return true;
}

void TKDXundoList::OpenGroup(std::string caption) {
  // Nested opens only count; the outermost start and caption stand.
  if (groupDepth_++ > 0) return;
  groupStart_ = undo_.size();
  groupCaption_ = std::move(caption);
}

void TKDXundoList::CloseGroup() {
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  if (groupStart_ >= undo_.size()) return;
  // The depth trims as it would have had the command recorded one step.
  auto trim = [this](size_t keep) {
    // The same limit PushUndo arrives at: with depth 10 and 13 steps, room is 11 and the oldest 2
    // go.
    const size_t room = static_cast<size_t>(depth_) + 1;
    if (depth_ != 0 && keep > room) undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(keep - room));
  };
  // One step keeps its own caption, which says more than the command's.
  if (groupStart_ + 1 == undo_.size()) {
    trim(undo_.size());
    Changed();
    return;
  }
  std::vector<std::unique_ptr<TKDXbackup>> steps;
  for (size_t i = groupStart_; i < undo_.size(); ++i) steps.push_back(std::move(undo_[i].snapshot));
  undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(groupStart_), undo_.end());
  auto group = std::make_unique<GroupBackup>(document_, groupCaption_, std::move(steps));
  undo_.push_back({groupCaption_, std::move(group)});
  trim(undo_.size());
  ++gGeneration;
  Changed();
}

QObject* TKDXundoList::PopUndo() { return Pop(undo_); }
QObject* TKDXundoList::PopRedo() { return Pop(redo_); }

QObject* TKDXundoList::TakeSteps(int32_t list, int32_t count) {
  QObject* answer = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    answer = list == 0 ? PopUndo() : PopRedo();
    // The last step is left out, so a text box it leads to keeps its selection.
    if (list == 0 && i + 1 < count && answer && answer != UndoNothingToSelect()) {
      auto* link = dynamic_cast<UndoChainLink*>(answer);
      if (link && link->UndoChainRole() == UndoRole::TextBox) link->UndoClearSelection();
    }
  }
  return answer;
}

}  // namespace vellum
