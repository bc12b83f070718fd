// The measured side of the start-up benchmark: a new process that starts as the authoring program does
// (linking what it links, its layers registered, the command line read, the start-up steps, the main
// window made on the e-book given as its argument and shown) until the first paint of that window; it
// then says "painted" on its output and ends. With --ready it goes on until the window takes keys: the
// work held until the first paint has run and the event loop waits for input; it then says "ready".
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "convert/ConvertLayer.h"
#include "dialogs/DialogPackages.h"
#include "platform/Folders.h"
#include "platform/media/QtMediaPlayer.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;

namespace {

// Ends the process at the first paint of anything inside window.
class FirstPaint : public QObject {
 public:
  QWidget* window = nullptr;
  std::function<void()> then;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && window && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window) {
      window = nullptr;
      QMetaObject::invokeMethod(qApp, [this] { Said(); }, Qt::QueuedConnection);
    }
    return false;
  }
  void Said() {
    if (untilReady) {
      // Input is read when the loop has nothing left to run: the held work and what it queued have run.
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] { End("ready"); });
      return;
    }
    End("painted");
  }
  void End(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (then) then();
    // Ended without the exit handlers: the private temp folder the e-book made goes first.
    vellum::RemovePrivateTempFolderAtOnce();
    ::_exit(0);
  }
  bool untilReady = false;
};

}  // namespace

int main(int argc, char** argv) {
  const bool untilReady = argc == 3 && std::string(argv[1]) == "--ready";
  if (argc != 2 && !untilReady) {
    std::fprintf(stderr, "usage: authoring_window [--ready] <e-book>\n");
    return 2;
  }
  const std::string book = argv[argc - 1];
  RegisterQtMediaPlayer();
  RegisterDialogPackages();
  SetProgramProfile(ProgramProfile::Authoring);
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  RegisterConvertLayer();
  const StartRequest request = ParseCommandLine({book});
  if (!AuthoringStartup(request)) return 1;
  FirstPaint watch;
  watch.untilReady = untilReady;
  watch.then = [] { RunExitAction(); };  // after the line: the next run finds a clean end
  app.installEventFilter(&watch);
  TMainForm form(request);
  form.resize(1000, 720);
  watch.window = &form;
  form.show();
  return app.exec();
}
