// The running program's profile.
#include "common/system/ProgramProfile.h"

#include <atomic>

namespace vellum {
namespace {
// Keeps one process-wide value, readable and settable from any thread; it is Authoring until set.
std::atomic<ProgramProfile> gProfile{ProgramProfile::Authoring};
}

ProgramProfile CurrentProgramProfile() { return gProfile.load(); }
void SetProgramProfile(ProgramProfile profile) { gProfile.store(profile); }

}  // namespace vellum
