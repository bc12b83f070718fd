// Which program is running: the authoring program or the reading program (set once in main).
#pragma once

namespace vellum {

enum class ProgramProfile { Authoring, Reading };

ProgramProfile CurrentProgramProfile();
void SetProgramProfile(ProgramProfile profile);

}  // namespace vellum
