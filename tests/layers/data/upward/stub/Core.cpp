// The archive core: its own folder only.
#include "stub/Core.h"
#include "common/Common.h"
#include "stub/ui/Ui.h"
