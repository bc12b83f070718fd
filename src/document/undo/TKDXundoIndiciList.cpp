// Registry of controls by stable index.
#include "document/undo/TKDXundoIndiciList.h"

#include <algorithm>

namespace vellum {

int32_t TKDXundoIndiciList::Register(QObject* control) {
  // Entries put back above the last index (a registry made again for a page) are never handed out twice.
  last_ = std::max(last_ + 1, Count());
  entries_.resize(static_cast<size_t>(last_) + 1);
  entries_[static_cast<size_t>(last_)] = control;
  return last_;
}

QObject* TKDXundoIndiciList::GetControl(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[static_cast<size_t>(index)].data();
}

void TKDXundoIndiciList::PutControl(QObject* control, int32_t index) {
  if (index < 0) return;
  if (index >= Count()) entries_.resize(static_cast<size_t>(index) + 1);
  entries_[static_cast<size_t>(index)] = control;
}

}  // namespace vellum
