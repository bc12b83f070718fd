// The wait shown while the office program works.
#include "authoring/word/OfficeWait.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

#include "authoring/commands/CommandContext.h"
#include "authoring/word/OfficeLink.h"

namespace vellum {

OfficeWait::OfficeWait(CommandContext& c, const char* text) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (auto* w = qobject_cast<QMainWindow*>(c.window.DialogParent())) bar_ = w->statusBar();
  if (bar_) bar_->showMessage(QString::fromLatin1(text));
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

OfficeWait::~OfficeWait() {
  if (bar_) bar_->clearMessage();
  QApplication::restoreOverrideCursor();
}

bool DetectOfficeShowingWait(CommandContext& c) {
  if (!OfficeProbePending(c.state.helpViewerMode)) return DetectOffice(c.state.helpViewerMode);
  OfficeWait wait(c, kOfficeProbing);
  return DetectOffice(c.state.helpViewerMode);
}

}  // namespace vellum
