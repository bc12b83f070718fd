// Asking and telling the running reading windows over their local sockets.
#include "install/ReadingWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace vellum::install {

QString ReadingSocketFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString ReadingWindowSocketPrefix() { return "vellum-lectel-" + QString::number(::getuid()) + "-window-"; }

std::string AskRunningInstance(const std::string& line, const QString& socketPath, int timeoutMs) {
  // A plain local stream socket, as the reading program's server listens at: the programs that ask (the
  // uninstaller among them) need no network module.
  const QByteArray path = QFile::encodeName(socketPath);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) return {};
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  std::string reply;
  const std::string out = line.substr(0, line.find_first_of("\r\n")) + "\n";
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Only a reading program of this user is told anything: a socket of that name made by another user (the
  // folder may be the shared temporary folder) hears nothing.
  if (sent) {
    ucred peer{};
    socklen_t length = sizeof peer;
    sent = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
  }
  for (size_t done = 0; sent && done < out.size();) {
    const ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    sent = n > 0;
    if (sent) done += static_cast<size_t>(n);
  }
  QElapsedTimer timer;
  timer.start();
  while (sent && reply.find('\n') == std::string::npos) {
    const qint64 left = timeoutMs - timer.elapsed();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
    if (reply.size() > 4096) break;
  }
  ::close(fd);
  const size_t end = reply.find('\n');
  if (end == std::string::npos) return {};
  return QString::fromStdString(reply.substr(0, end)).trimmed().toStdString();
}

namespace {

QStringList WindowSockets(const QString& folder) {
  const QDir dir(folder.isEmpty() ? ReadingSocketFolder() : folder);
  QStringList paths;
  for (const QString& name : dir.entryList({ReadingWindowSocketPrefix() + "*.socket"}, QDir::System | QDir::Files, QDir::Name))
    paths << dir.filePath(name);
  return paths;
}

}  // namespace

std::string AskEveryReadingWindow(const std::string& line, const QString& folder, int timeoutMs) {
  std::string answer;
  for (const QString& socket : WindowSockets(folder)) {
    const std::string reply = AskRunningInstance(line, socket, timeoutMs);
    if (reply == "YES") answer = reply;
    else if (reply == "NO" && answer.empty()) answer = reply;
  }
  return answer;
}

namespace {

// A reading window's reply to "RUNS" or "GOES": "YES <the e-book it shows>" when its program lies in the
// folder. The e-book shown; nothing for another reply.
std::optional<std::string> ProgramRunsReply(const std::string& reply) {
  if (reply == "YES") return std::string();
  if (reply.rfind("YES ", 0) == 0) return reply.substr(4);
  return std::nullopt;
}

}  // namespace

WindowsClosed ReadingWindowsClosedBy(const Removal& removal, const std::function<std::string(const std::string& line)>& ask,
                                     const QString& folder) {
  WindowsClosed closed;
  // One window counts once: one that shows a document of the removal is named as such, also when its
  // program goes too.
  const auto askWindow = [&](const std::function<std::string(const std::string& line)>& send) {
    for (const std::string& d : removal.documents)
      if (send("SHOWS " + d) == "YES") {
        closed.showRemoved = true;
        return;
      }
    if (removal.programFolder.empty()) return;
    if (const auto shown = ProgramRunsReply(send("RUNS " + removal.programFolder))) closed.programGoes.push_back(*shown);
  };
  if (ask) {
    askWindow(ask);
    return closed;
  }
  for (const QString& socket : WindowSockets(folder))
    askWindow([&](const std::string& line) { return AskRunningInstance(line, socket); });
  return closed;
}

bool CloseReadingWindowsOf(const Removal& removal, const std::function<std::string(const std::string& line)>& ask,
                           const QString& folder, std::chrono::milliseconds wait) {
  bool closed = false;
  if (ask) {
    for (const std::string& d : removal.documents) closed = ask("CLOSE " + d) == "YES" || closed;
    if (!removal.programFolder.empty()) closed = ProgramRunsReply(ask("GOES " + removal.programFolder)).has_value() || closed;
    return closed;
  }
  // Each window is told about every e-book and about the program folder; those that close are waited for
  // until they answer no more that they show the e-book or run from the folder (a closed window's program
  // has ended and answers nothing).
  std::vector<std::pair<QString, std::string>> closing;  // the socket, and the line it answers YES to while open
  for (const QString& socket : WindowSockets(folder)) {
    for (const std::string& d : removal.documents)
      if (AskRunningInstance("CLOSE " + d, socket) == "YES") closing.emplace_back(socket, "SHOWS " + d);
    if (!removal.programFolder.empty() && ProgramRunsReply(AskRunningInstance("GOES " + removal.programFolder, socket)))
      closing.emplace_back(socket, "RUNS " + removal.programFolder);
  }
  QElapsedTimer timer;
  timer.start();
  for (const auto& [socket, line] : closing) {
    closed = true;
    while (AskRunningInstance(line, socket, 250).rfind("YES", 0) == 0 && timer.elapsed() < wait.count()) QThread::msleep(50);
  }
  return closed;
}

}  // namespace vellum::install
