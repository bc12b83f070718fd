// Beside Good.h.
#pragma once
