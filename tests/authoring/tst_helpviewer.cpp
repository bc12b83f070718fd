// One help viewer per user: "Help..." brings the running viewer forward through its socket, and starts a
// new viewer when none answers.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "authoring/HelpWindow.h"

using namespace vellum;

namespace {

// The documents new viewers were started on, for as long as it lives.
struct Starts {
  std::vector<std::string> documents;
  Starts() {
    SetHelpViewerStart([this](const std::string& document) { documents.push_back(document); });
  }
  ~Starts() { SetHelpViewerStart(nullptr); }
};

// A client of the viewer's socket: sends bytes, returns the answer (empty when the viewer closed it).
QByteArray Ask(const QString& path, const QByteArray& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "refused";
  }
  (void)::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
  QByteArray answer;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    char buffer[64];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) answer.append(buffer, static_cast<int>(n));
    if (n == 0) break;
  }
  ::close(fd);
  return answer;
}

}  // namespace

class TstHelpViewer : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A second "Help..." reaches the running viewer, which comes forward; no viewer is started.
  void runningViewerComesForward() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/help.socket";
    HelpViewerServer server;
    QVERIFY(server.Listen(path));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QSignalSpy raised(&server, &HelpViewerServer::RaiseRequested);
    Starts starts;
    RaiseOrStartHelpViewer("/books/help.kdx", path, 5000);
    QTRY_COMPARE(raised.count(), 1);
    QTest::qWait(50);
    QVERIFY(starts.documents.empty());
  }

  // Nothing listening (no socket, or one left by a viewer that died), or a listener that never answers:
  // a new viewer is started on the document, once.
  void withoutAnAnswerANewViewerStarts_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("no socket") << 0;
    QTest::newRow("socket left behind") << 1;
    QTest::newRow("silent listener") << 2;
  }
  void withoutAnAnswerANewViewerStarts() {
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString path = dir.path() + "/help.socket";
    int listener = -1;
    if (kind > 0) {
      listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const QByteArray name = QFile::encodeName(path);
      std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
      QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      if (kind == 2) QCOMPARE(::listen(listener, 4), 0);
      else ::close(listener), listener = -1;
    }
    Starts starts;
    RaiseOrStartHelpViewer("/books/help.kdx", path, 300);
    QTRY_COMPARE(starts.documents.size(), size_t(1));
    QCOMPARE(starts.documents[0], std::string("/books/help.kdx"));
    QTest::qWait(400);
    QCOMPARE(starts.documents.size(), size_t(1));
    if (listener >= 0) ::close(listener);
  }

  // The viewer answers only its one request; anything else is refused without coming forward, and a
  // line that never ends is cut off.
  void onlyTheRequestBringsItForward() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/help.socket";
    HelpViewerServer server;
    QVERIFY(server.Listen(path));
    QSignalSpy raised(&server, &HelpViewerServer::RaiseRequested);
    QCOMPARE(Ask(path, "RAISE\n"), QByteArray("OK\n"));
    QCOMPARE(Ask(path, "QUIT\n"), QByteArray("NO\n"));
    QCOMPARE(Ask(path, QByteArray(100, 'x')), QByteArray());
    QCOMPARE(raised.count(), 1);
  }

  // One viewer serves a socket: a second cannot listen there while the first runs, and can once it ended
  // (its socket gone with it).
  void oneViewerServes() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/help.socket";
    {
      HelpViewerServer first;
      QVERIFY(first.Listen(path));
      HelpViewerServer second;
      QVERIFY(!second.Listen(path));
      QCOMPARE(Ask(path, "RAISE\n"), QByteArray("OK\n"));
    }
    QVERIFY(!QFileInfo::exists(path));
    HelpViewerServer next;
    QVERIFY(next.Listen(path));
    QCOMPARE(Ask(path, "RAISE\n"), QByteArray("OK\n"));
  }
};

QTEST_MAIN(TstHelpViewer)
#include "tst_helpviewer.moc"
