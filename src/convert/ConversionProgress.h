// The window that shows how far a long import has come, with a Stop button that ends it early.
#pragma once
#include <QPointer>
#include <memory>
#include <string>

#include "convert/TKDXconv.h"

class QProgressDialog;
class QWidget;

namespace vellum {

// Attached to one converter for the length of one run: shows a window-modal progress window once the
// run has taken a moment, follows the converter's progress reports (before handing them on to the
// handler that was attached before), and asks the converter to stop when Stop is pressed. Detaches
// when destroyed.
class ConversionProgress {
 public:
  ConversionProgress(TKDXconv& converter, const std::string& fileName, QWidget* parent = nullptr);
  ~ConversionProgress();
  ConversionProgress(const ConversionProgress&) = delete;
  ConversionProgress& operator=(const ConversionProgress&) = delete;

  // How long a run goes before the window shows (tests set 0).
  static int ShowAfterMs;

 private:
  void Report(int pag, int tot, int phase);

  TKDXconv& converter_;
  TMyExpProgressEvent previous_;
  QPointer<QProgressDialog> window_;
};

}  // namespace vellum
