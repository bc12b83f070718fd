// While the office program is probed or converts (which can take long): the wait cursor, and what is
// going on in the window's status bar.
#pragma once
#include <QPointer>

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

// DetectOffice for the window, showing the wait while it probes.
bool DetectOfficeShowingWait(CommandContext& c);

}  // namespace vellum
