// Percent sizes, media view layouts, placeholder room and database icons.
#include "views/media/MediaSizes.h"

#include <algorithm>
#include <limits>

namespace vellum {

// Turns stored size fields into pixels and dragged pixels back into percentages, and picks the
// room of a media view, placeholder or database icon. The functions keep no state, so they may be
// called in any order. Percentages are cut to whole numbers and held between 0 and 32767, the
// positive range of the 16-bit record fields, so a trip through both conversions can lose a
// little. A reference of 0 or less gives 0 pixels one way and false the other.
int PercentOf(int percent, int reference) {
  if (reference <= 0) return 0;
  const int64_t v = int64_t(percent) * reference / 100;
  return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int16_t>::max()));
}

bool ToPercent(int length, int reference, int16_t& percent) {
  if (reference <= 0) return false;
  // The 64-bit product can't overflow; 200 of 300 gives 66, which PercentOf turns back into 198.
  const int64_t v = int64_t(length) * 100 / reference;
  percent = int16_t(std::clamp<int64_t>(v, 0, std::numeric_limits<int16_t>::max()));
  return true;
}

MediaLayout LayoutMedia(int mode, bool noControls, QSize fields, QSize bar) {
  MediaLayout l;
  const int w = std::max(fields.width(), 1), h = std::max(fields.height(), 1);
  switch (mode) {
    case 1:
    case 2:
      // A sound without controls is an icon; with them the view is the bar.
      l.view = noControls ? QSize(18, 18) : bar;
      l.barShown = !noControls;
      l.sizeMode = 0;
      break;
    case 3:
    case 4:
      if (noControls) {
        l.view = QSize(w, h);
        l.display = QRect(0, 0, w, h);
      } else {
        // The bar sits above the video and sets the least width: fields 100 x 80 with a 141 x 30
        // bar give a 141 x 110 view and a display of 141 x 80 from y 30.
        l.view = QSize(std::max(w, bar.width()), h + bar.height());
        l.display = QRect(0, bar.height(), l.view.width(), h);
        l.barShown = true;
      }
      l.sizeMode = 2;
      break;
    default:
      l.view = QSize(w, h);
      l.sizeMode = 2;
      break;
  }
  return l;
}

QSize PlaceholderSize(int kind, QSize fields, const TFormFieldMetrics& m, bool hiddenTmp) {
  const int lists = 10 * m.listLineHeight + 4;
  switch (kind) {
    case 1:
    case 9: return QSize(hiddenTmp ? 1 : 18, 18);
    case 3: return QSize(20 * m.charWidth, m.lineFieldHeight);
    case 4: return QSize(40 * m.charWidth, lists);
    case 5:
    case 6: return QSize(13, 13);
    case 7: return QSize(m.listWidth, lists);
    case 8: return QSize(m.listWidth, m.comboHeight);
    default: return QSize(std::max(fields.width(), 1), std::max(fields.height(), 1));
  }
}

std::string DatabaseIconName(int subType) {
  switch (subType) {
    case 9: return "dbtesto";
    case 10: return "dbdb";
    case 12: return "dbquery";
    case 13: return "dbbegin";
    case 14: return "dbend";
    case 15: return "dbcount";
    case 16: return "dbfirst";
    case 17: return "dblast";
    case 19: return "dbrep";
    case 21: return "dbsalto";
    // Sub-type 18 ends here too, since its view shows a picture instead of an icon.
    default: return std::string();
  }
}

int DatabaseIconWidth(int subType) {
  switch (subType) {
    case 9:
    case 21: return 36;
    case 19: return 27;
    default: return 18;
  }
}

}  // namespace vellum
