// The desktop entries live with the other install records, which the uninstaller links too.
#pragma once
#include "install/DesktopEntry.h"
