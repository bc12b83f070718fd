// The measured side of the reading start-up row: a new process that starts as the reading program does
// (linking what it links, its layers registered, the command line read, the start-up steps, the about
// box standing in, the main window made on the e-book given as its argument and shown) until the first
// paint of the e-book's page; it then says "painted" on its output and ends.
#include <QApplication>
#include <cstdio>

#include <unistd.h>

#include "convert/ConvertLayer.h"
#include "platform/Folders.h"
#include "platform/media/QtMediaPlayer.h"
#include "reader/ReaderProgram.h"
#include "reader/TMainForm.h"
#include "textbox/TextBoxLayer.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace {

// Ends the process at the first paint of the page box of a reading window.
class PagePainted : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint || done_ || !o->isWidgetType()) return false;
    auto* form = dynamic_cast<vellum::reader::TMainForm*>(static_cast<QWidget*>(o)->window());
    if (!form || !form->Editor()) return false;
    const auto frames = form->Editor()->FrameList();
    if (frames.empty() || o != frames.front()->MainBox()) return false;
    done_ = true;
    QMetaObject::invokeMethod(qApp, [] {
      std::fputs("painted\n", stdout);
      std::fflush(stdout);
      // Ended without the exit handlers: the private temp folder the e-book made goes first.
      vellum::RemovePrivateTempFolderAtOnce();
      ::_exit(0);
    }, Qt::QueuedConnection);
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reader_window <e-book>\n");
    return 2;
  }
  QApplication app(argc, argv);
  vellum::RegisterTextBoxLayer();
  vellum::RegisterConvertLayer();
  vellum::RegisterLinkedMediaPlayer(VellumMakeMediaBackend);
  PagePainted watch;
  app.installEventFilter(&watch);
  vellum::reader::StartupContext context;  // installing and uninstalling are not asked for here
  return vellum::reader::RunReadingProgram(app, context);
}
