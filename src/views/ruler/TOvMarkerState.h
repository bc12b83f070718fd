// Where a ruler marker stands: its position on the band, its limits and how it resists leaving them.
#pragma once
#include <cstdint>

namespace vellum {

// Pure state of one marker; Left is the marker's left edge relative to the ruler (its hot spot is 5
// pixels from that edge).
struct TOvMarkerState {
  int32_t position = 0;
  int32_t offset = 0;  // the band's start in the ruler
  int32_t minPos = 0, maxPos = 200;
  bool mayGoBelow = false, mayGoAbove = false;
  bool outOfRange = false;
  int32_t resistance = 8;
  int32_t left = -5;

  // Placing by value (the ruler's setters).
  void SetPosition(int32_t a);
  // Placing by the mouse: a marker that may leave its range sticks at the limit for eight moves first.
  void DragTo(int32_t a);
  void SetMinPos(int32_t a);
  void SetMaxPos(int32_t a);
  void SetOffset(int32_t a) {
    left += a - offset;
    offset = a;
  }
  // Back on the limit it crossed (a double click on an out-of-range marker).
  void BackInRange();
};

}  // namespace vellum
