// Climbs out of its folder.
#include "../views/View.h"
