// For tests: what a test looks for in the authoring main window and its document.
#pragma once
#include <memory>
#include <string>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QStatusBar>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "document/TKDXset.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

// The text box of the editor's first frame (the main page's box), or nullptr.
// The texts of the status bar's panels that show something.
inline QStringList StatusBarTexts(const TMainForm& w) {
  QStringList texts;
  for (const QLabel* l : w.statusBar()->findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  return texts;
}

inline TKDXbox* FirstBox(const TMainForm& w) {
  const auto views = w.Editor()->FrameList();
  return views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox());
}

// The document's page of that name, or nullptr.
inline TKDXoggetto* PageNamed(TKDXset& doc, const std::string& name) {
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* page = doc.GetObject(testoHtml, i); page && page->GetName() == name) return page;
  return nullptr;
}

// A right click as the window system gives it: the press, the menu request, the release.
inline void RightClick(QWidget* on, QPoint at) {
  QTest::mousePress(on, Qt::RightButton, {}, at);
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
  QApplication::sendEvent(on, &request);
  QTest::mouseRelease(on, Qt::RightButton, {}, at);
}

// Shows the window at a working size, active, and opens file in it as the user's choice would; false when
// the window was not shown or the file did not open.
inline bool ShowWindowOnFile(TMainForm& w, const std::string& file) {
  w.resize(900, 700);
  w.show();
  QApplication::setActiveWindow(&w);
  if (!QTest::qWaitForWindowExposed(&w)) return false;
  CommandContext c = w.Context();
  const bool opened = OpenByType(c, file, false, true) == OpenOutcome::Opened;
  QCoreApplication::processEvents();
  return opened;
}

// A new window as the program starts one without a file named on its command line, shown on file;
// nullptr when the window was not shown or the file did not open.
inline std::unique_ptr<TMainForm> OpenWindowOnFile(const std::string& file) {
  const StartRequest request = ParseCommandLine({});
  AuthoringStartup(request);
  auto w = std::make_unique<TMainForm>(request);
  if (!ShowWindowOnFile(*w, file)) return nullptr;
  return w;
}

}  // namespace vellum
