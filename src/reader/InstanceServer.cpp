// The local socket through which a second reading program hands its link to the first.
#include "reader/InstanceServer.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/Folders.h"
#include "reader/StartRequest.h"

namespace vellum::reader {

namespace {

constexpr qint64 kMaxMacroBytes = 4096;

// Only a peer of the same user may talk to the server.
bool PeerIsSameUser(QLocalSocket* socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  const int fd = static_cast<int>(socket->socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::optional<std::string> ParseShowMacro(const std::string& macro) {
  std::string line = macro.substr(0, macro.find_first_of("\r\n"));
  const auto blank = line.find(' ');
  std::string verb = line.substr(0, blank);
  std::transform(verb.begin(), verb.end(), verb.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if ((verb != "SHOW" && verb != "VISUALIZZA") || blank == std::string::npos) return std::nullopt;
  return "zettar://" + line.substr(blank + 1, kMaxLinkText);
}

bool IsShowableLink(const std::string& link) {
  const std::string prefix = "zettar://";
  if (link.rfind(prefix, 0) != 0) return false;
  const std::string rest = link.substr(prefix.size());
  const std::string file = rest.substr(0, rest.find('|'));
  if (file.empty()) return true;
  // A NUL or another control character would make the name that is checked differ from the one opened.
  if (std::any_of(link.begin(), link.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; })) return false;
  const std::string lower = Lower(file);
  // "run:", "prog:", "http:" and the like; an absolute path may hold ":" in its names.
  if (lower[0] != '/' && lower.find(':') != std::string::npos) return false;
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".kdx") == 0;
}

namespace {
QString RuntimeFolder() { return install::ReadingSocketFolder(); }
QString WindowSocketPrefix() { return install::ReadingWindowSocketPrefix(); }
}  // namespace

QString InstanceSocketPath() { return RuntimeFolder() + "/vellum-lectel-" + QString::number(::getuid()) + ".socket"; }

QString WindowSocketPath() { return RuntimeFolder() + "/" + WindowSocketPrefix() + QString::number(::getpid()) + ".socket"; }

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

InstanceServer::~InstanceServer() {
  // The socket and its lock file go with the server (an end at once removes them as it ends).
  const QString socket = server_->fullServerName();
  server_->close();
  if (!socket.isEmpty()) ForgetAtAbruptEnd(QFile::encodeName(socket).toStdString());
  if (lock_) ForgetAtAbruptEnd(QFile::encodeName(lock_->fileName()).toStdString());
}

bool InstanceServer::Listen(const QString& socketPath) {
  // Listening would replace another instance's socket, so the lock file decides who serves; a lock left
  // by a program that died is taken over.
  auto lock = std::make_unique<QLockFile>(socketPath + ".lock");
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  QLocalServer::removeServer(socketPath);
  if (!server_->listen(socketPath)) return false;
  ::chmod(QFile::encodeName(server_->fullServerName()).constData(), 0600);
  RemoveAtAbruptEnd(QFile::encodeName(server_->fullServerName()).toStdString());
  RemoveAtAbruptEnd(QFile::encodeName(lock->fileName()).toStdString());
  lock_ = std::move(lock);
  return true;
}

bool InstanceServer::ListenAlone(const QString& socketPath) {
  // The name holds this process's id: a socket left there by a program that died is replaced.
  QLocalServer::removeServer(socketPath);
  if (!server_->listen(socketPath)) return false;
  ::chmod(QFile::encodeName(server_->fullServerName()).constData(), 0600);
  RemoveAtAbruptEnd(QFile::encodeName(server_->fullServerName()).toStdString());
  return true;
}

QString InstanceServer::SocketPath() const { return server_->fullServerName(); }

void InstanceServer::Accept() {
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!PeerIsSameUser(s)) {
      s->abort();
      continue;
    }
    connect(s, &QLocalSocket::readyRead, this, [this, s] { Read(s); });
    if (s->bytesAvailable() > 0) Read(s);
  }
}

void InstanceServer::Read(QLocalSocket* s) {
  if (!s->canReadLine()) {
    if (s->bytesAvailable() > kMaxMacroBytes) s->abort();
    return;
  }
  const QByteArray line = s->readLine(kMaxMacroBytes);
  // An uninstall asks whether the window shows its e-book, and has it closed.
  const std::string text = line.toStdString().substr(0, line.toStdString().find_first_of("\r\n"));
  const auto blank = text.find(' ');
  const std::string verb = text.substr(0, blank);
  if ((verb == "SHOWS" || verb == "CLOSE") && blank != std::string::npos) {
    const bool shows = ebookQuery && ebookQuery(text.substr(blank + 1), verb == "CLOSE");
    s->write(shows ? "YES\n" : "NO\n");
    s->disconnectFromServer();
    return;
  }
  if ((verb == "RUNS" || verb == "GOES") && blank != std::string::npos) {
    const auto shown = programQuery ? programQuery(text.substr(blank + 1), verb == "GOES") : std::nullopt;
    // The reply is one line: a name that holds a line break is not sent.
    const bool oneLine = shown && shown->find_first_of("\r\n") == std::string::npos;
    s->write(shown ? QByteArray::fromStdString("YES" + (oneLine && !shown->empty() ? " " + *shown : std::string()) + "\n")
                   : QByteArray("NO\n"));
    s->disconnectFromServer();
    return;
  }
  // The sender hears "OK" only for a link that is shown; for any other it shows the document itself.
  const auto link = ParseShowMacro(line.toStdString());
  const bool shown = link && IsShowableLink(*link);
  s->write(shown ? "OK\n" : "NO\n");
  s->disconnectFromServer();
  if (shown) Q_EMIT ShowLink(QString::fromStdString(*link));
}

bool SendToRunningInstance(const std::string& macro, const QString& socketPath, int timeoutMs) {
  QLocalSocket s;
  s.connectToServer(socketPath);
  if (!s.waitForConnected(timeoutMs)) return false;
  std::string line = macro.substr(0, macro.find_first_of("\r\n")) + "\n";
  s.write(line.data(), static_cast<qint64>(line.size()));
  if (!s.waitForBytesWritten(timeoutMs)) return false;
  // The reply tells that the line was read; a server that closes at once counts as delivered too.
  if (!s.canReadLine() && !s.waitForReadyRead(timeoutMs)) return false;
  return s.readLine().startsWith("OK");
}

}  // namespace vellum::reader
