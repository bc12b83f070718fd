// The reading program from its command line to its exit action.
#pragma once
#include "reader/ReadingStartup.h"

class QApplication;

namespace vellum::reader {

// Start-up, then (unless uninstalling or deleting) hands a document to a running reading program or
// opens the main window and serves other programs; at the end the exit action. Returns the exit code.
int RunReadingProgram(QApplication& app, StartupContext& context);

}  // namespace vellum::reader
