// The anchor of the start-up benchmark: a bare Qt program, a main window with one label and nothing else,
// linking only Qt Widgets. At the first paint of its window it says "painted" on its output and ends.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>

#include <unistd.h>

namespace {

class FirstPaint : public QObject {
 public:
  QWidget* window = nullptr;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && window && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window) {
      window = nullptr;
      QMetaObject::invokeMethod(qApp, [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        ::_exit(0);
      }, Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstPaint watch;
  app.installEventFilter(&watch);
  QMainWindow w;
  w.resize(1000, 720);
  w.setCentralWidget(new QLabel("bare"));
  watch.window = &w;
  w.show();
  return app.exec();
}
