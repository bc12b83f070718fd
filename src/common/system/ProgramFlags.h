// Program-wide flags the main window sets and the views read.
#pragma once
#include <atomic>

class QFont;

namespace vellum {

// True from the start of the main window's close question until it ends, then the decision (true when
// the program closes). Atomic: picture painter threads read it.
extern std::atomic<bool> ProgramClosing;

// Mouse cursor number over plain editable text: crIBeam with the default cursor set, 9 (the set's own
// text cursor) with the others; 9 until the options have been read.
enum : int { crIBeam = -4, crSetTextCursor = 9 };
extern int TextCursor;

// Metrics of form fields taken from the main window's font.
struct TFormFieldMetrics {
  int charWidth = 10;         // width of "h"
  int lineFieldHeight = 21;   // one-line field
  int comboHeight = 21;
  int listLineHeight = 16;
  int listWidth = 170;        // default list width
};
// The font form fields are measured with (each main window sets its own when it is created). Measuring
// makes a line edit, a combo box and a list: that waits for the first form field that asks.
void SetFormFieldFont(const QFont& font);
// The metrics for the font last set (measured at the first call after it was set; the defaults above
// while no font was set). Main thread only.
const TFormFieldMetrics& FormFieldMetrics();

// True while an object on a page is being moved or resized by its handles; paragraph painting leaves
// hidden object views where they are meanwhile.
extern bool ObjectMoving;

}  // namespace vellum
