// Reading and writing the window description record.
#include "common/WindowDescription.h"

namespace vellum {

// Stores a window description as six 16-bit numbers followed by ten flag bytes, 12 + 10 = 22 in
// all, and reads it back. Both directions must keep the same field order.
void WindowDescription::WriteTo(TStream& stream) const {
  stream.SetSize(0);
  stream.SetPosition(0);
  stream.WriteI16(left);
  stream.WriteI16(top);
  stream.WriteI16(width);
  stream.WriteI16(height);
  stream.WriteI16(screenX);
  stream.WriteI16(screenY);
  // Bytes 0 and 2 are written as zero and skipped on reading, but they must stay so that the other
  // flags keep their places.
  const uint8_t flags[10] = {0, dependent, 0, fullScreen, locationBar, menuBar, resizable, scrollBars, statusBar, toolBar};
  stream.WriteBuffer(flags, sizeof flags);
}

bool WindowDescription::ReadFrom(TStream& stream) {
  if (stream.Size() < RecordSize) return false;
  stream.SetPosition(0);
  // Fields are gathered in a local copy and assigned together at the end.
  WindowDescription d;
  d.left = stream.ReadI16();
  d.top = stream.ReadI16();
  d.width = stream.ReadI16();
  d.height = stream.ReadI16();
  d.screenX = stream.ReadI16();
  d.screenY = stream.ReadI16();
  uint8_t flags[10];
  stream.ReadBuffer(flags, sizeof flags);
  d.dependent = flags[1] != 0;
  d.fullScreen = flags[3] != 0;
  d.locationBar = flags[4] != 0;
  d.menuBar = flags[5] != 0;
  d.resizable = flags[6] != 0;
  d.scrollBars = flags[7] != 0;
  d.statusBar = flags[8] != 0;
  d.toolBar = flags[9] != 0;
  *this = d;
  return true;
}

}  // namespace vellum
