// Grabs one window of the X display into a PNG for the install chain test: GrabWindow <window id> <png>.
// Prints how many different colours the middle half of the window holds (below the bars, above the
// status line), so the script can tell a shown page from an empty viewer, and a hash of that part, so
// it can tell one page from another. Window id 0 grabs the whole screen.
// GrabWindow --primary prints the text of the X primary selection instead.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc == 2 && QString(argv[1]) == "--primary") {
    QGuiApplication app(argc, argv);
    std::printf("%s\n", QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8().constData());
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s window-id output.png\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  bool ok = false;
  const WId id = QString(argv[1]).toULongLong(&ok, 0);
  if (!ok || !QGuiApplication::primaryScreen()) return 2;
  const QImage image = QGuiApplication::primaryScreen()->grabWindow(id).toImage();
  if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[2]))) return 1;
  QSet<QRgb> colours;
  size_t hash = 0;
  for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      colours.insert(image.pixel(x, y));
      hash = hash * 1000003u ^ image.pixel(x, y);
    }
  }
  std::printf("%dx%d hash=%zx colours=%lld\n", image.width(), image.height(), hash,
              static_cast<long long>(colours.size()));
  return 0;
}
