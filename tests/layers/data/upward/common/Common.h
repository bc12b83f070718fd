// Common.
#pragma once
