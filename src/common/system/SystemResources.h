// The check that refuses work when the system runs short of graphic resources.
#pragma once

namespace vellum {

// The free graphic resources in percent. The system has no such limit: always the fallback 75.
int FreeGdiResourcesPercent();
// True when the caller must not go on. With f free percent: f >= threshold + 4 never refuses; f below a
// threshold under 20 shows "System resources too low. Close some apps." and refuses; otherwise the ask
// flag asks whether to continue (No refuses) and without it the refusal is silent.
bool CheckSystemResources(bool ask, int threshold);
bool CheckSystemResourcesDefault(bool ask);  // threshold 5
// The same decision for a given free percentage (the part that does not depend on the system).
bool CheckResourcesWith(int freePercent, bool ask, int threshold);

}  // namespace vellum
