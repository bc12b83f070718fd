// While the office program is probed or converts (which can take long): the wait cursor, and what is
// going on in the window's status bar.
#pragma once
#include <QPointer>
#include <functional>

class QStatusBar;

namespace vellum {

struct CommandContext;

inline constexpr const char* kOfficeProbing = "Looking for LibreOffice (the first time this can take a minute)...";
inline constexpr const char* kOfficeConverting = "Converting with LibreOffice...";

class OfficeWait {
 public:
  OfficeWait(CommandContext& c, const char* text);
  ~OfficeWait();
  OfficeWait(const OfficeWait&) = delete;
  OfficeWait& operator=(const OfficeWait&) = delete;

 private:
  QPointer<QStatusBar> bar_;
};

// DetectOffice for the window, showing the wait while it probes (or while a probe started in the
// background ends).
bool DetectOfficeShowingWait(CommandContext& c);

// The probe in the background, so that the window goes on answering while it runs: started when no
// result is stored and none runs yet. done is called on the main thread with whether the office program
// is there once that is known (at once when it is stored), unless context is gone by then.
void WhenOfficeKnown(QObject* context, std::function<void(bool present)> done, bool helpViewerMode = false);
// Whether a probe runs in the background.
bool OfficeProbeRunning();
// Waits for a probe running in the background, the window's events going on (input held back).
void WaitForOfficeProbe();

}  // namespace vellum
