// The size arithmetic of media and independent-frame views: percentages of a reference length and back,
// the room of placeholders and database icons. Pure; no division by a zero or negative reference.
#pragma once
#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>

#include "common/system/ProgramFlags.h"

namespace vellum {

// percent % of reference, in whole pixels (truncated); 0 for a reference of 0 or less.
int PercentOf(int percent, int reference);
// length as a percentage of reference; false (nothing to store) when the reference is 0 or less.
bool ToPercent(int length, int reference, int16_t& percent);

// Where a media view with a player bar of size bar puts things, for fields (w, h) in pixels.
struct MediaLayout {
  QSize view;
  QRect display;        // where a video is drawn; empty without one
  bool barShown = false;
  uint8_t sizeMode = 0; // how the handles resize the view
};
// Modes 1 to 5: 1 and 2 sound, 3 and 4 video, 5 an embedded object; noControls: no player bar.
MediaLayout LayoutMedia(int mode, bool noControls, QSize fields, QSize bar);

// The room of a placeholder of a custom-object instance by its kind (1 to 9); fields for kind 2 and
// kinds without a control. hiddenTmp: the view is hidden in the current mode while the frame set shows
// its temporary read-only view (kinds 1 and 9 then take width 1).
QSize PlaceholderSize(int kind, QSize fields, const TFormFieldMetrics& m, bool hiddenTmp);

// The icon of a name/value block by its database sub-type ("" for none; 18 shows a picture) and its width.
std::string DatabaseIconName(int subType);
int DatabaseIconWidth(int subType);

}  // namespace vellum
