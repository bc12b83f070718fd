// The marker's placement rules: limits, the out-of-range state and the resistance of a drag.
#include "views/ruler/TOvMarkerState.h"

namespace vellum {

// Inside the limits the left edge is 5 pixels before the position. Past a limit it stands 7 pixels
// before minPos or 3 before maxPos, however far out the position lies.
void TOvMarkerState::SetPosition(int32_t a) {
  if (a < minPos) {
    left = offset + minPos - 7;
    if (!mayGoBelow) {
      position = minPos;
    } else {
      resistance = 0;
      outOfRange = true;
      position = a;
    }
  } else if (a <= maxPos) {
    outOfRange = false;
    resistance = 8;
    position = a;
    left = offset + a - 5;
  } else {
    left = offset + maxPos - 3;
    if (!mayGoAbove) {
      position = maxPos;
    } else {
      resistance = 0;
      outOfRange = true;
      position = a;
    }
  }
}

void TOvMarkerState::DragTo(int32_t a) {
  auto beyond = [&](int32_t limit, bool may, int32_t edge) {
    if (!may) {
      position = limit;
      left = offset + limit - edge;
      return;
    }
    // Counting down from 8, seven moves beyond the limit hold the marker there; the eighth reaches
    // 0 and lets it follow the mouse until a move inside the range sets 8 again.
    if (resistance > 0) --resistance;
    if (resistance > 0) {
      position = limit;
      left = offset + limit - 5;
      return;
    }
    outOfRange = true;
    position = a;
    left = offset + limit - edge;
  };
  if (a < minPos) {
    beyond(minPos, mayGoBelow, 7);
  } else if (a > maxPos) {
    beyond(maxPos, mayGoAbove, 3);
  } else {
    outOfRange = false;
    resistance = 8;
    position = a;
    left = offset + a - 5;
  }
}

void TOvMarkerState::SetMinPos(int32_t a) {
  minPos = a;
  if (position >= a) return;
  // Placed anew against the new limit: a marker that may go below keeps its position and is out of
  // range again, another lands on the limit.
  if (outOfRange) {
    outOfRange = false;
    resistance = -1;
    SetPosition(position);
  } else {
    SetPosition(a);
  }
}

void TOvMarkerState::SetMaxPos(int32_t a) {
  maxPos = a;
  if (position <= a) return;
  if (outOfRange) {
    outOfRange = false;
    resistance = -1;
    SetPosition(position);
  } else {
    SetPosition(a);
  }
}

void TOvMarkerState::BackInRange() {
  if (!outOfRange) return;
  // The limit itself counts as inside, so this also clears outOfRange.
  SetPosition(position < minPos ? minPos : maxPos);
}

}  // namespace vellum
