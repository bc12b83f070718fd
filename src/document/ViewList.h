// Walking a list of registered views or frames while the calls made on them may take entries out of it.
#pragma once
#include <algorithm>
#include <vector>

namespace vellum {

// Calls fn for each element the list holds now that is still in the list when its turn comes: fn may
// free others (a frame set freeing the frame sets inside its page) or its own element, and a freed
// element leaves the list, so the list itself is never walked while it changes.
template <typename T, typename F>
void ForEachStillListed(const std::vector<T*>& list, F fn) {
  const std::vector<T*> snapshot = list;
  for (T* element : snapshot)
    if (std::find(list.begin(), list.end(), element) != list.end()) fn(element);
}

}  // namespace vellum
