// The headers of nearly every test program, compiled once and shared by all of them.
#pragma once
#include "QtHeaders.h"
#include <QTemporaryDir>
#include <QtTest>
