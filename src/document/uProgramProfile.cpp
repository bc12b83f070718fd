// ProgramProfile: the one switch between the authoring and the reading program.
#include "document/uProgramProfile.h"

namespace vellum {

TProgramProfile ProgramProfile = TProgramProfile::Authoring;

}  // namespace vellum
