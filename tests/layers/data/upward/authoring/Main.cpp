// Authoring and dialogs share a rank.
#include "dialogs/Dialog.h"
#include "views/View.h"
