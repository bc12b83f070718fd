// What fuzz targets that show pages in text boxes set up once per process: an application on the
// offscreen platform, silent message boxes, the box's text measurer and the text box layer.
#pragma once
#include <QApplication>

#include "platform/UserPrompts.h"
#include "text/TextMeasurer.h"
#include "textbox/TextBoxLayer.h"

namespace kdxtest {

// What the process keeps: the silent answers to its message boxes (a target may clear what they
// recorded) and the measurer page views lay text out with.
struct FuzzBoxApp {
  vellum::ScriptedPrompts& prompts;
  vellum::BoxTextMeasurer& measurer;
};

inline FuzzBoxApp StartFuzzBoxApp(const char* programName) {
  static int argc = 1;
  static char name[64] = {};
  static char* argv[] = {name, nullptr};
  static const bool platform = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
  (void)platform;
  if (!name[0]) qstrncpy(name, programName, sizeof name);
  static QApplication app(argc, argv);
  static vellum::ScriptedPrompts prompts;
  static vellum::BoxTextMeasurer measurer;
  static const bool registered = (vellum::RegisterTextBoxLayer(), true);
  (void)registered;
  return {prompts, measurer};
}

}  // namespace kdxtest
