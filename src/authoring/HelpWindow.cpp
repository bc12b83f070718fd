// The local socket through which "Help..." finds the help viewer already running.
#include "authoring/HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace vellum {

namespace {

constexpr char kRaise[] = "RAISE\n";
constexpr int kMostLine = 64;

HelpViewerStart gStart;

// Only a peer of the same user may bring the window forward.
bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// The socket's address; false when the path does not fit.
bool Address(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  return true;
}

// One connection to the viewer: its line is read as it comes (at most kMostLine bytes), answered, and
// the connection closed.
class Peer : public QObject {
 public:
  Peer(int fd, QObject* parent, std::function<void()> raise) : QObject(parent), fd_(fd), raise_(std::move(raise)) {
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
  }
  ~Peer() override {
    delete notifier_;  // before its socket is closed
    ::close(fd_);
  }

 private:
  void Read() {
    char buffer[kMostLine];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return End();
    line_.append(buffer, static_cast<int>(n));
    const int newline = line_.indexOf('\n');
    if (newline < 0) {
      if (line_.size() >= kMostLine) End();
      return;
    }
    const bool raise = line_.left(newline + 1) == kRaise;
    const char* answer = raise ? "OK\n" : "NO\n";
    (void)::send(fd_, answer, std::strlen(answer), MSG_NOSIGNAL);
    End();
    if (raise && raise_) raise_();
  }
  void End() {
    notifier_->setEnabled(false);
    deleteLater();
  }

  int fd_;
  QSocketNotifier* notifier_;
  QByteArray line_;
  std::function<void()> raise_;
};

}  // namespace

QString HelpViewerSocketPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + "/vellum-help-" + QString::number(::getuid()) + ".socket";
}

HelpViewerServer::HelpViewerServer(QObject* parent) : QObject(parent) {}

HelpViewerServer::~HelpViewerServer() { Close(); }

void HelpViewerServer::Close() {
  delete notifier_;
  notifier_ = nullptr;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(QFile::encodeName(path_).constData());
    ForgetAtAbruptEnd(QFile::encodeName(path_).toStdString());
  }
  // The lock goes with the socket (an end at once removes both as it ends).
  if (lock_) {
    ForgetAtAbruptEnd(QFile::encodeName(lock_->fileName()).toStdString());
    lock_.reset();
  }
}

bool HelpViewerServer::Listen(const QString& socketPath) {
  Close();
  sockaddr_un address;
  if (!Address(socketPath, address)) return false;
  // The lock file decides which viewer serves; a lock left by a viewer that died is taken over.
  auto lock = std::make_unique<QLockFile>(socketPath + ".lock");
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return false;
  ::unlink(address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Only the user may connect: the socket is the user's alone before anyone can connect to it.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::chmod(address.sun_path, 0600) != 0 ||
      ::listen(fd, 8) != 0) {
    ::close(fd);
    ::unlink(address.sun_path);
    return false;
  }
  fd_ = fd;
  path_ = socketPath;
  RemoveAtAbruptEnd(address.sun_path);
  RemoveAtAbruptEnd(QFile::encodeName(lock->fileName()).toStdString());
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &HelpViewerServer::Accept);
  lock_ = std::move(lock);
  return true;
}

void HelpViewerServer::Accept() {
  for (;;) {
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) return;
    if (!PeerIsSameUser(peer)) {
      ::close(peer);
      continue;
    }
    new Peer(peer, this, [self = QPointer<HelpViewerServer>(this)] {
      if (self) Q_EMIT self->RaiseRequested();
    });
  }
}

void SetHelpViewerStart(HelpViewerStart start) { gStart = std::move(start); }

namespace {

// One "come to the front" to the running viewer: the request is written once connected, the answer
// line read; the attempt ends once (answered, refused, gone, or out of time).
class RaiseRequest : public QObject {
 public:
  RaiseRequest(std::string document, const QString& socketPath, int timeoutMs) : document_(std::move(document)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Finish(false); });
    timer_.start(timeoutMs);
    sockaddr_un address;
    fd_ = Address(socketPath, address) ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    if (fd_ < 0) {
      Later(false);
      return;
    }
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (errno != EAGAIN && errno != EINPROGRESS) {
        Later(false);
        return;
      }
      writer_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
      connect(writer_, &QSocketNotifier::activated, this, [this] {
        writer_->setEnabled(false);
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return Finish(false);
        Send();
      });
      return;
    }
    Send();
  }
  ~RaiseRequest() override {
    delete reader_;  // before their socket is closed
    delete writer_;
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  void Later(bool answered) {
    QMetaObject::invokeMethod(this, [this, answered] { Finish(answered); }, Qt::QueuedConnection);
  }
  void Send() {
    // A socket at that path held by someone else is no viewer of ours: start one of our own.
    if (!PeerIsSameUser(fd_)) return Later(false);
    if (::send(fd_, kRaise, sizeof kRaise - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kRaise - 1)) return Later(false);
    reader_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, [this] { Read(); });
  }
  void Read() {
    char buffer[kMostLine];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) answer_.append(buffer, static_cast<int>(n));
    // The viewer closes after its answer: an answer still waiting counts.
    if (answer_.contains('\n') || n <= 0 || answer_.size() >= kMostLine) Finish(answer_.startsWith("OK\n"));
  }
  void Finish(bool answered) {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    if (reader_) reader_->setEnabled(false);
    if (writer_) writer_->setEnabled(false);
    if (!answered) {
      if (gStart) gStart(document_);
      else QProcess::startDetached(QCoreApplication::applicationFilePath(), {"/HELP", QString::fromLocal8Bit(document_.c_str())});
    }
    deleteLater();
  }

  std::string document_;
  int fd_ = -1;
  QTimer timer_;
  QSocketNotifier* reader_ = nullptr;
  QSocketNotifier* writer_ = nullptr;
  QByteArray answer_;
  bool finished_ = false;
};

}  // namespace

void RaiseOrStartHelpViewer(const std::string& document, const QString& socketPath, int timeoutMs) {
  new RaiseRequest(document, socketPath, timeoutMs);
}

}  // namespace vellum
