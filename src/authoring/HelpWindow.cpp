// The local socket through which "Help..." finds the help viewer already running.
#include "authoring/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {

namespace {

constexpr char kRaise[] = "RAISE\n";

HelpViewerStart gStart;

// Only a peer of the same user may bring the window forward.
bool PeerIsSameUser(QLocalSocket* socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  const int fd = static_cast<int>(socket->socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

QString HelpViewerSocketPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + "/vellum-help-" + QString::number(::getuid()) + ".socket";
}

HelpViewerServer::HelpViewerServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &HelpViewerServer::Accept);
}

HelpViewerServer::~HelpViewerServer() { server_->close(); }

bool HelpViewerServer::Listen(const QString& socketPath) {
  // The lock file decides which viewer serves; a lock left by a viewer that died is taken over.
  auto lock = std::make_unique<QLockFile>(socketPath + ".lock");
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  QLocalServer::removeServer(socketPath);
  if (!server_->listen(socketPath)) return false;
  ::chmod(QFile::encodeName(server_->fullServerName()).constData(), 0600);
  lock_ = std::move(lock);
  return true;
}

void HelpViewerServer::Accept() {
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!PeerIsSameUser(s)) {
      s->abort();
      continue;
    }
    auto read = [this, s] {
      if (!s->canReadLine()) {
        if (s->bytesAvailable() > 64) s->abort();
        return;
      }
      const bool raise = s->readLine(64) == kRaise;
      s->write(raise ? "OK\n" : "NO\n");
      s->disconnectFromServer();
      if (raise) Q_EMIT RaiseRequested();
    };
    connect(s, &QLocalSocket::readyRead, this, read);
    if (s->bytesAvailable() > 0) read();
  }
}

void SetHelpViewerStart(HelpViewerStart start) { gStart = std::move(start); }

void RaiseOrStartHelpViewer(const std::string& document, const QString& socketPath, int timeoutMs) {
  auto* s = new QLocalSocket;
  auto* timer = new QTimer(s);
  // Ends the attempt once: with the viewer's answer, or by starting a new viewer.
  auto finish = [s, timer, document](bool answered) {
    if (s->property("finished").toBool()) return;
    s->setProperty("finished", true);
    timer->stop();
    if (!answered) {
      if (gStart) gStart(document);
      else QProcess::startDetached(QCoreApplication::applicationFilePath(), {"/HELP", QString::fromLocal8Bit(document.c_str())});
    }
    s->abort();
    s->deleteLater();
  };
  QObject::connect(s, &QLocalSocket::connected, s, [s] { s->write(kRaise); });
  QObject::connect(s, &QLocalSocket::readyRead, s, [s, finish] {
    if (s->canReadLine()) finish(s->readLine().startsWith("OK"));
  });
  // The viewer closes after its answer: an answer still waiting counts.
  auto ended = [s, finish] { finish(s->canReadLine() && s->readLine().startsWith("OK")); };
  QObject::connect(s, &QLocalSocket::errorOccurred, s, ended);
  QObject::connect(s, &QLocalSocket::disconnected, s, ended);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, s, [finish] { finish(false); });
  timer->start(timeoutMs);
  s->connectToServer(socketPath);
}

}  // namespace vellum
