// One reading program per user: macros, the links they may show, and a second program handing over.
#include <QtTest>
#include <QLocalSocket>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <thread>

#include "reader/InstanceServer.h"

using namespace vellum::reader;

namespace {
// A literal's bytes, NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) { return std::string(text, N - 1); }
}  // namespace

class TestInstanceServer : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private Q_SLOTS:
  void macros_data() {
    QTest::addColumn<QString>("macro");
    QTest::addColumn<QString>("link");  // "-" when the macro is ignored
    QTest::newRow("show") << "SHOW book.kdx|intro" << "zettar://book.kdx|intro";
    QTest::newRow("visualizza, small letters") << "visualizza |3" << "zettar://|3";
    QTest::newRow("only line 0") << "SHOW a.kdx|1\r\nSHOW b.kdx|2" << "zettar://a.kdx|1";
    QTest::newRow("other verb") << "OPEN a.kdx" << "-";
    QTest::newRow("verb alone") << "SHOW" << "-";
    QTest::newRow("cut at 127") << "SHOW " + QString(200, 'x') << "zettar://" + QString(127, 'x');
  }
  void macros() {
    QFETCH(QString, macro);
    QFETCH(QString, link);
    const auto got = ParseShowMacro(macro.toStdString());
    QCOMPARE(got ? QString::fromStdString(*got) : QString("-"), link);
  }

  void showableLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("showable");
    QTest::newRow("page of the open document") << "zettar://|Contents" << true;
    QTest::newRow("page of a document") << "zettar:///home/u/My Book.KDX|3" << true;
    QTest::newRow("document without page") << "zettar://guide.kdx" << true;
    QTest::newRow("program") << "zettar://run:/bin/sh|x" << false;
    QTest::newRow("other file") << "zettar:///home/u/script.sh|1" << false;
    QTest::newRow("web page") << "http://example.org/a.kdx" << false;
    QTest::newRow("drive prefix") << "zettar://c:evil.kdx" << false;
    QTest::newRow("colon in an absolute path") << "zettar:///home/u/10:30 notes.kdx|2" << true;
    QTest::newRow("colon in an absolute path, not an e-book") << "zettar:///home/u/10:30 notes.sh" << false;
    QTest::newRow("tab in the name") << "zettar:///home/u/a\tb.kdx" << false;
    QTest::newRow("line feed after the name") << "zettar:///home/u/b.kdx\n" << false;
  }
  void showableLinks() {
    QFETCH(QString, link);
    QFETCH(bool, showable);
    QCOMPARE(IsShowableLink(link.toStdString()), showable);
  }

  void nulInLinkIsRefused() {
    // The name checked would end in ".kdx", the name opened would end at the NUL.
    QVERIFY(!IsShowableLink(Bytes("zettar:///home/u/notes.sh\0.kdx")));
    QVERIFY(!IsShowableLink(Bytes("zettar:///home/u/a.kdx|\0x")));
  }

  void secondInstanceHandsItsLinkOver() {
    const QString path = dir_.path() + "/lectel.socket";
    InstanceServer first;
    QVERIFY(first.Listen(path));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);

    InstanceServer second;
    QVERIFY(!second.Listen(path));  // the first one answers there

    QSignalSpy shown(&first, &InstanceServer::ShowLink);
    bool delivered = false, refusedDelivered = false;
    std::atomic<bool> done{false};
    std::thread client([&] {
      delivered = SendToRunningInstance("SHOW /books/Guide.kdx|Chapter 2", path, 5000);
      refusedDelivered = SendToRunningInstance("SHOW run:xterm", path, 5000) ||
                         SendToRunningInstance(Bytes("SHOW /books/x.sh\0.kdx"), path, 5000);
      done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);  // the server answers from this thread's event loop
    client.join();
    QTest::qWait(50);
    QVERIFY(delivered);
    QVERIFY(!refusedDelivered);  // the server says it will not show them, so the sender knows
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QString("zettar:///books/Guide.kdx|Chapter 2"));
  }

  void leftOverSocketIsTakenOver() {
    const QString path = dir_.path() + "/stale.socket";
    {
      InstanceServer gone;
      QVERIFY(gone.Listen(path));
    }
    QFile stale(path);  // a socket file nobody serves
    if (!stale.exists()) {
      QVERIFY(stale.open(QIODevice::WriteOnly));
      stale.close();
    }
    InstanceServer server;
    QVERIFY(server.Listen(path));
    QVERIFY(!SendToRunningInstance("SHOW a.kdx", dir_.path() + "/nobody.socket", 500));
  }

  // A socket of a reading window's name made by another user (the folder may be the shared temporary
  // folder) is told nothing: the uninstall's question never reaches it, and its answer counts for nothing.
  void anotherUsersSocketHearsNothing() {
    if (::getuid() != 0) QSKIP("listening as another user needs root");
    const QString folder = dir_.path() + "/shared";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(dir_.path()).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    const QByteArray path = QFile::encodeName(folder + "/vellum-lectel-0-window-1.socket");
    int heard[2];
    QVERIFY(::pipe(heard) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // Another user's program answering every question with yes; it reports how many bytes it heard.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) ::_exit(3);
      (void)!::write(heard[1], "L", 1);
      const int peer = ::accept(fd, nullptr, nullptr);
      char buffer[256];
      pollfd p{peer, POLLIN, 0};
      const ssize_t n = ::poll(&p, 1, 2000) > 0 ? ::recv(peer, buffer, sizeof buffer, 0) : 0;
      if (n > 0) (void)!::send(peer, "YES\n", 4, MSG_NOSIGNAL);
      const char count = n > 0 ? 'H' : 'Q';
      (void)!::write(heard[1], &count, 1);
      ::_exit(0);
    }
    ::close(heard[1]);
    char c = 0;
    QCOMPARE(::read(heard[0], &c, 1), ssize_t(1));
    QCOMPARE(c, 'L');
    const std::string reply = vellum::install::AskRunningInstance("CLOSE /home/reader/book.kdx", QFile::decodeName(path), 3000);
    QCOMPARE(::read(heard[0], &c, 1), ssize_t(1));
    ::close(heard[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(c, 'Q');
    QCOMPARE(reply, std::string());
  }
};

QTEST_GUILESS_MAIN(TestInstanceServer)
#include "tst_instanceserver.moc"
