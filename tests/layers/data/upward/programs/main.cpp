// A program.
#include "views/View.h"
#include "stub/ui/Ui.h"
#include "uninstall/Purge.h"
