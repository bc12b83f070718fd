// The back list of a window that keeps one of its own beside its frame set's.
#pragma once
#include <vector>

#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

// The back list of a window that keeps one of its own beside its frame set's: each page left and each
// move of the page shown to another place (to an anchor, or back to its top) is a step. Back shows the
// place before the last step again, a page shown at no anchor from its top.
class PlaceBackList {
 public:
  // The frame set showed another page or took the page it shows to another place (its OnPageChanged and
  // OnPlaceShown): the place it was at goes into the list, unless Back is showing it.
  void Shown(const TKDXCustomFrameSet& view);
  // Shows the newest place of the list in view and takes it off; false when the list is empty.
  bool Back(TKDXCustomFrameSet& view);
  bool Empty() const { return places_.empty(); }
  void Clear() {
    places_.clear();
    shown_ = {-1, -1};
  }

 private:
  std::vector<TKDXCustomFrameSet::Place> places_;
  TKDXCustomFrameSet::Place shown_{-1, -1};
  bool goingBack_ = false;
};

}  // namespace vellum
