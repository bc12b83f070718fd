// The document model.
#pragma once
  #  include "text/Good.h"
