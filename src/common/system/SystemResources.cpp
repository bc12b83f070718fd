// The graphic resources check.
#include "common/system/SystemResources.h"

#include "common/Messages.h"

namespace vellum {

// Decides from a free percentage and a threshold whether work is refused. The system check feeds
// in the constant 75, so it can refuse only with a threshold above 71.
int FreeGdiResourcesPercent() { return 75; }

bool CheckResourcesWith(int freePercent, bool ask, int threshold) {
  // With threshold 5, 9 and up passes, 5 to 8 depends on ask, and 4 or less is refused with the
  // error.
  if (freePercent >= threshold + 4) return false;
  if (freePercent < threshold && threshold < 20) {
    ShowError("System resources too low. Close some apps.");
    return true;
  }
  if (!ask) return true;
  return AskYesNo("System resources too low. Please close some apps.\nIf you continue, the system might not respond. "
                  "Continue?") == IDNO;
}

bool CheckSystemResources(bool ask, int threshold) {
  return CheckResourcesWith(FreeGdiResourcesPercent(), ask, threshold);
}

bool CheckSystemResourcesDefault(bool ask) { return CheckSystemResources(ask, 5); }

}  // namespace vellum
