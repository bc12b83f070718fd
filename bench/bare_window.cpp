// The anchor of the start-up benchmark: a bare Qt program of one main window with a text page (a
// QTextEdit) and nothing else, linking only Qt Widgets. At the first paint of its window it says "painted"
// on its output and ends. Given a file, it is the bare program of an editor opening it: it first reads
// the whole file into memory that stays, and its page says how many bytes it read.
#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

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
  if (argc == 2) {
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
    char* kept = static_cast<char*>(std::malloc(size_t(st.st_size) + 1));  // never freed: the editor keeps it
    size_t done = 0;
    while (done < size_t(st.st_size)) {
      const ssize_t n = ::read(fd, kept + done, size_t(st.st_size) - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::close(fd);
    auto* page = new QTextEdit;
    page->setPlainText(QString("%1 bytes read").arg(done));
    w.setCentralWidget(page);
  } else {
    w.setCentralWidget(new QTextEdit);
  }
  watch.window = &w;
  w.show();
  return app.exec();
}
