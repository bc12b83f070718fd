// Includes that keep to the layers.
#pragma once
#include <vector>
#include <QtCore/QObject>
#include "common/Common.h"
#include "text/Bad.h"
#include "Beside.h"
// #include "views/View.h"
