// A dialog.
#pragma once
#include "authoring/Main.h"
