// A view.
#pragma once
#include "mystery/Thing.h"
#include "uninstall/Purge.h"
