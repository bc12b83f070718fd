// Writes that nothing on the screen waits for (the run marked in the settings, the desktop's list of
// recent documents): they run one after another on a worker thread, so that a window never waits for the
// disk to sync them.
#pragma once
#include <functional>

namespace vellum {

// Queues work to run after everything queued before it. The work must not touch widgets.
void WriteInBackground(std::function<void()> work);
// Returns once everything queued so far has run (at once on the worker itself).
void FinishBackgroundWrites();

}  // namespace vellum
