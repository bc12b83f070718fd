// The authoring shell sits below the dialogs.
#include "dialogs/Dialog.h"
#include "views/View.h"
