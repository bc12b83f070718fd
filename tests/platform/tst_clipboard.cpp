// The process-wide clipboard: formats of one copy arrive together, text crosses in Windows-1252, and
// pictures are found by format or in the clipboard's own order. On an X server (QT_QPA_PLATFORM=xcb
// under Xvfb) the program's own formats and text also cross to and from another process.
#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtTest>

#include "platform/OvClipbrd.h"

using namespace vellum;

namespace {
TMemoryStream Bytes(const std::string& s) { return TMemoryStream(std::vector<uint8_t>(s.begin(), s.end())); }

const std::string kProbeClip("clip\0from another program", 26);

// The other process: "read" prints what the clipboard holds under the clip format and as text; "own"
// puts a clip and text there and keeps serving them until its input closes.
int Probe(const QByteArray& mode) {
  TOvClipboard& board = OvClipboard();
  if (mode == "own") {
    TMemoryStream s(std::vector<uint8_t>(kProbeClip.begin(), kProbeClip.end()));
    board.Open();
    board.PutStream(kClipObjectsFormat, s);
    board.PutText("caf\xe9 from the probe");
    board.Close();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
      char c;
      if (::read(STDIN_FILENO, &c, 1) <= 0) QCoreApplication::quit();
    });
    // "ready" goes out from the running event loop, once the claim on the clipboard has reached the server.
    QTimer::singleShot(0, [] {
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
    });
    return QCoreApplication::exec();
  }
  TMemoryStream s;
  board.GetStream(kClipObjectsFormat, s);
  std::string text;
  board.GetText(text);
  std::fputs(QByteArray(reinterpret_cast<const char*>(s.Memory()), static_cast<qsizetype>(s.Size())).toHex().constData(), stdout);
  std::fputs(("|" + text).c_str(), stdout);
  return 0;
}

// Runs the probe in another process while this one keeps serving its own clipboard.
QByteArray RunProbe(const QByteArray& mode, QProcess& p, bool waitForReady) {
  p.setProgram(QCoreApplication::applicationFilePath());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELLUM_CLIPBOARD_PROBE", QString::fromLatin1(mode));
  p.setProcessEnvironment(env);
  QEventLoop loop;
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  if (waitForReady)
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, [&] {
      if (p.canReadLine()) loop.quit();
    });
  p.start();
  loop.exec();
  return waitForReady ? p.readLine() : p.readAllStandardOutput();
}

std::string Stream(const QString& format) {
  TMemoryStream s;
  s.WriteBytes("kept:");
  const int64_t n = OvClipboard().GetStream(format, s);
  return std::to_string(n) + "|" + s.AsString();
}
}  // namespace

class TstClipboard : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void formatsOfOneCopyArriveTogether() {
    TOvClipboard& board = OvClipboard();
    TMemoryStream a = Bytes(std::string("clip\0bytes", 10)), b = Bytes("picture clip");
    board.Open();
    board.PutStream(kClipObjectsFormat, a);
    board.PutStream(kClipPictureFormat, b);
    board.PutText("text");
    board.Close();
    QCOMPARE(Stream(kClipObjectsFormat), std::string("10|kept:clip\0bytes", 18));
    QCOMPARE(Stream(kClipPictureFormat), std::string("12|kept:picture clip"));
    QVERIFY(board.HasText());
    QCOMPARE(board.Formats().first(), kClipObjectsFormat);
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats().size(), 3);

    // A write outside Open and Close replaces everything at once.
    TMemoryStream z = Bytes("zone");
    board.PutStream(kClipZoneFormat, z);
    QVERIFY(!board.HasFormat(kClipObjectsFormat));
    QVERIFY(!board.HasText());
    QCOMPARE(Stream(kClipZoneFormat), std::string("4|kept:zone"));
    QCOMPARE(Stream(kClipObjectsFormat), std::string("0|kept:"));
  }

  void textCrossesInWindows1252() {
    TOvClipboard& board = OvClipboard();
    board.PutText("caf\xe9 \x80 5\r\nline");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\u00e9 \u20ac 5\nline"));
    std::string back;
    QVERIFY(board.GetText(back));
    QCOMPARE(back, std::string("caf\xe9 \x80 5\nline"));
    // What Windows-1252 cannot hold becomes "?".
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u0416\u00fc"));
    QVERIFY(board.GetText(back));
    QCOMPARE(back, std::string("?\xfc"));
    board.Clear();
    QVERIFY(!board.GetText(back));
  }

  void picturesByFormatAndInOrder() {
    TOvClipboard& board = OvClipboard();
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    auto* data = new QMimeData;
    data->setData("image/x-wmf", "not decoded");
    data->setData("image/png", png);
    data->setText("words");
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(board.HasPicture());
    QImage got;
    board.GetAnyPicture(got);
    QCOMPARE(got.size(), QSize(4, 3));
    board.GetPicture(got, "image/png");
    QCOMPARE(got.pixelColor(0, 0), QColor(Qt::red));
    QVERIFY_THROWS_EXCEPTION(EClipboardError, board.GetPicture(got, "text/plain"));
    QVERIFY_THROWS_EXCEPTION(EClipboardError, board.GetPicture(got, "image/x-wmf"));

    board.PutText("only text");
    QVERIFY(!board.HasPicture());
    QVERIFY_THROWS_EXCEPTION(EClipboardError, board.GetAnyPicture(got));
    board.PutPicture(red);
    board.GetAnyPicture(got);
    QCOMPARE(got.size(), QSize(4, 3));
  }

  void formatsCrossToAndFromAnotherProgram() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X server (runs under Xvfb)");
    TOvClipboard& board = OvClipboard();
    const std::string clip("clip\0bytes", 10);
    TMemoryStream s(std::vector<uint8_t>(clip.begin(), clip.end()));
    board.Open();
    board.PutStream(kClipObjectsFormat, s);
    board.PutText("na\xefve");
    board.Close();
    QProcess reader;
    const QByteArray seen = RunProbe("read", reader, false);
    QCOMPARE(seen, QByteArray(QByteArray(clip.data(), 10).toHex() + "|na\xefve"));

    QProcess owner;
    QCOMPARE(RunProbe("own", owner, true), QByteArray("ready\n"));
    // This process learns of its lost ownership through an event of the X server: wait for it.
    std::string got;
    const auto read = [&] {
      TMemoryStream s;
      const int64_t n = board.GetStream(kClipObjectsFormat, s);
      got = s.AsString();
      return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(read(), static_cast<int64_t>(kProbeClip.size()), 10000);
    QCOMPARE(got, kProbeClip);
    std::string text;
    QVERIFY(board.GetText(text));
    QCOMPARE(text, std::string("caf\xe9 from the probe"));
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(10000));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QByteArray probe = qgetenv("VELLUM_CLIPBOARD_PROBE");
  if (!probe.isEmpty()) return Probe(probe);
  TstClipboard test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboard.moc"
