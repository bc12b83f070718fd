// The .kdx file type lives with the other install records, which the uninstaller links too.
#pragma once
#include "install/KdxFileType.h"
