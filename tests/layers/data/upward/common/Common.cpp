// A common service that names the document model in angle brackets.
#include <document/Doc.h>
#include "common/Common.h"
