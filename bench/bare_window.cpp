// The anchor of the start-up benchmark: a bare Qt program of one main window with a text page (a
// QTextEdit) and nothing else, linking only Qt Widgets. At the first paint of its window it says "painted"
// on its output and ends. Given a file, it is the bare program of an editor opening it: it first reads
// the whole file into memory that stays, and its page says how many bytes it read. Given a file and a
// file of ranges (as the benchmarks record them from a load's own reads), it reads only those ranges,
// each into its own place in memory that stays, asked for as 2 MB pages as the load's blocks are.
#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#define BENCH_READLOG_FILES_ONLY
#include "BenchReadLog.h"
#include "BenchSupport.h"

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
  if (argc == 3) {
    const std::vector<readlog::Range> ranges = readlog::ReadRangesFile(argv[2]);
    size_t total = 0;
    for (const readlog::Range& r : ranges) total += r.length;
    char* kept = bench::HugePageMemory(total);  // never given back: the editor keeps it
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !kept) return 1;
    size_t at = 0, read = 0;
    for (const readlog::Range& r : ranges) {
      size_t done = 0;
      while (done < r.length) {
        const ssize_t n = ::pread(fd, kept + at + done, r.length - done, r.at + int64_t(done));
        if (n <= 0) break;
        done += size_t(n);
      }
      at += r.length;
      read += done;
    }
    ::close(fd);
    auto* page = new QTextEdit;
    page->setPlainText(QString("%1 bytes read").arg(read));
    w.setCentralWidget(page);
  } else if (argc == 2) {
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
