// Start-up work that can wait until the first window is on the screen (settings and lists written while
// the program starts): held from HoldUntilFirstPaint() until a window first paints, run at once otherwise.
#pragma once
#include <functional>

namespace vellum {

// From now on, AfterFirstPaint() work waits for the first paint of any window of the application.
void HoldUntilFirstPaint();
// Runs work now, or once the first window has painted while held.
void AfterFirstPaint(std::function<void()> work);
// Runs what is held now (the program ends, or cannot wait any longer) and holds nothing more.
void RunHeldWork();

}  // namespace vellum
