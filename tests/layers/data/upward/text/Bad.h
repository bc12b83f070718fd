// A text-model header that reaches up into the document model.
#pragma once
#include "document/Doc.h"
