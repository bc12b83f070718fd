// The uninstaller.
#pragma once
#include "uninstall/Other.h"
