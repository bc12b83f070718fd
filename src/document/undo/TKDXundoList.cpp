// Undo history: pushing, trimming to the depth and taking steps back.
#include "document/undo/TKDXundoList.h"

#include <iterator>

#include "document/undo/TKDXbackup.h"
#include "document/undo/UndoChain.h"

namespace vellum {

TKDXundoList::TKDXundoList(UndoDocument* document) : document_(document) {}
TKDXundoList::~TKDXundoList() {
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
  Changed();
}

void TKDXundoList::DropPageSteps() {
  auto kept = undo_.end();
  while (kept != undo_.begin() && std::prev(kept)->snapshot && std::prev(kept)->snapshot->OutlivesPage()) --kept;
  ++gGeneration;
  undo_.erase(undo_.begin(), kept);
  redo_.clear();
  Changed();
}

void TKDXundoList::SetDepth(int32_t n) {
  if (n < 2) return;
  depth_ = n;
  if (static_cast<int32_t>(undo_.size()) > n) {
    undo_.erase(undo_.begin(), undo_.end() - n);
    Changed();
  }
}

void TKDXundoList::PushUndo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot) {
  ClearRedo();
  if (depth_ != 0 && static_cast<int32_t>(undo_.size()) > depth_) undo_.erase(undo_.begin());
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
  ++gGeneration;
  QObject* answer = step.snapshot ? step.snapshot->TakeBack() : nullptr;
  Changed();
  return answer;
}

QObject* TKDXundoList::PopUndo() { return Pop(undo_); }
QObject* TKDXundoList::PopRedo() { return Pop(redo_); }

QObject* TKDXundoList::TakeSteps(int32_t list, int32_t count) {
  QObject* answer = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    answer = list == 0 ? PopUndo() : PopRedo();
    if (list == 0 && i + 1 < count && answer && answer != UndoNothingToSelect()) {
      auto* link = dynamic_cast<UndoChainLink*>(answer);
      if (link && link->UndoChainRole() == UndoRole::TextBox) link->UndoClearSelection();
    }
  }
  return answer;
}

}  // namespace vellum
