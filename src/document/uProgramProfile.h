// ProgramProfile: whether the running program is the authoring or the reading program.
#pragma once

namespace vellum {

enum class TProgramProfile { Authoring, Reading };

// Set once by each program's main before any document is opened; authoring by default.
extern TProgramProfile ProgramProfile;

inline bool IsReadingProgram() { return ProgramProfile == TProgramProfile::Reading; }

}  // namespace vellum
