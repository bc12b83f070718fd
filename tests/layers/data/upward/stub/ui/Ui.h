// The stub dialogs sit on the core.
#pragma once
#include "stub/Core.h"
