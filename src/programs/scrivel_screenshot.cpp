// Starts the authoring program's main window as scrivel does, waits until it is painted, and writes a
// picture of it: scrivel_screenshot output.png [scrivel's arguments...]
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWindow>
#include <cstdio>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "textbox/TextBoxLayer.h"

int main(int argc, char** argv) {
  using namespace vellum;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s output.png [document or switches...]\n", argv[0]);
    return 2;
  }
  SetProgramProfile(ProgramProfile::Authoring);
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  const std::vector<std::string> args(argv + 2, argv + argc);
  const StartRequest request = ParseCommandLine(args);
  if (!AuthoringStartup(request)) return 1;
  int code = 0;
  {
    TMainForm form(request);
    form.resize(1100, 760);
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      code = 1;
    }
    form.State().modified = false;  // a picture never asks to save
  }
  RunExitAction();
  return code;
}
