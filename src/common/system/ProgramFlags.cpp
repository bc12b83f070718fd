// Storage of the program-wide flags.
#include "common/system/ProgramFlags.h"

namespace vellum {

std::atomic<bool> ProgramClosing{false};
int TextCursor = crSetTextCursor;
TFormFieldMetrics FormFieldMetrics;
bool ObjectMoving = false;

}  // namespace vellum
