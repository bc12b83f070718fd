// The measured side of the start-up benchmark: a new process that starts as the authoring program does
// (linking what it links, its layers registered, the command line read, the start-up steps, the main
// window made on the e-book given as its one argument and shown) until the first paint of that window;
// it then says "painted" on its output and ends.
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
    std::fputs("painted\n", stdout);
    std::fflush(stdout);
    if (then) then();
    ::_exit(0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: authoring_window <e-book>\n");
    return 2;
  }
  const std::string book = argv[1];
  RegisterQtMediaPlayer();
  RegisterDialogPackages();
  SetProgramProfile(ProgramProfile::Authoring);
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  RegisterConvertLayer();
  const StartRequest request = ParseCommandLine({book});
  if (!AuthoringStartup(request)) return 1;
  FirstPaint watch;
  watch.then = [] { RunExitAction(); };  // after the line: the next run finds a clean end
  app.installEventFilter(&watch);
  TMainForm form(request);
  form.resize(1000, 720);
  watch.window = &form;
  form.show();
  return app.exec();
}
