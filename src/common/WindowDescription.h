// The 22-byte description of an independent or popup window that a special link opens.
#pragma once
#include <cstdint>

#include "platform/Streams.h"

namespace vellum {

struct WindowDescription {
  static constexpr int16_t NotGiven = -20000;
  static constexpr int RecordSize = 22;

  int16_t left = NotGiven;  // NotGiven: no position
  int16_t top = 0;
  int16_t width = NotGiven;  // NotGiven: no size
  int16_t height = 0;
  int16_t screenX = NotGiven;  // NotGiven: no screen position
  int16_t screenY = 0;
  bool dependent = false;
  bool fullScreen = false;
  bool locationBar = false;
  bool menuBar = false;
  bool resizable = false;
  bool scrollBars = false;
  bool statusBar = false;
  bool toolBar = false;

  // Empties the stream and writes the record as its whole content.
  void WriteTo(TStream& stream) const;
  // Reads the record from the stream's start; false (and the description unchanged) when the stream
  // holds fewer than 22 bytes. Any non-zero flag byte counts as set.
  bool ReadFrom(TStream& stream);
};

}  // namespace vellum
