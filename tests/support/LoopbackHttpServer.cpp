// A small HTTP server on the loopback address for tests: records each request, answers as told.
#include "LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace testnet {

namespace {

QByteArray ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // An unlisted status still gets a phrase, so the status line keeps its three parts.
    default: return "Status";
  }
}

}  // namespace

// Returns the same empty array for an absent header and for one sent with no value; HasHeader()
// tells the two apart.
QByteArray LoopbackHttpServer::Request::Header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.toLower() == name.toLower()) return h.second;
  return {};
}

bool LoopbackHttpServer::Request::HasHeader(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.toLower() == name.toLower()) return true;
  return false;
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<QTcpServer>()) {
  // Port 0 lets the system pick a free port, which Port() reads back. A failed listen ends the
  // process.
  if (!server_->listen(QHostAddress::LocalHost, 0)) qFatal("loopback HTTP server: cannot listen");
  QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // keys() is a copy, so the map may change meanwhile. Each socket's connections are dropped
  // before abort(), or its disconnected handler would run on a server half torn down. The sockets
  // themselves go with server_, which is declared first and so destroyed after the maps.
  for (QTcpSocket* s : buffers_.keys()) {
    s->disconnect();
    s->abort();
  }
}

quint16 LoopbackHttpServer::Port() const { return server_->serverPort(); }

QString LoopbackHttpServer::Url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
}

void LoopbackHttpServer::SetReply(int status, const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers) {
  reply_ = {status, body, headers};
}

void LoopbackHttpServer::SetReplyFor(const QByteArray& path, int status, const QByteArray& body,
                                     const QList<QPair<QByteArray, QByteArray>>& headers) {
  replies_[path] = {status, body, headers};
}

// Counts all requests since construction, not new ones: after one request, waiting for a second
// needs count 2. An already reached count returns true without running the event loop.
bool LoopbackHttpServer::WaitForRequests(int count, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (requests_.size() < count && !deadline.hasExpired()) QTest::qWait(10);
  return requests_.size() >= count;
}

int LoopbackHttpServer::OpenConnections() const {
  int n = 0;
  // An answered socket can still be in the map while it closes; checking the state keeps it out of
  // the count.
  for (QTcpSocket* s : buffers_.keys())
    if (s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

void LoopbackHttpServer::Accept() {
  while (QTcpSocket* s = server_->nextPendingConnection()) {
    // The server (a child of nothing but server_) owns the sockets through Qt's parent.
    buffers_.insert(s, {});
    QObject::connect(s, &QTcpSocket::readyRead, server_.get(), [this, s] { Read(s); });
    // Forgets the socket in both containers before it goes. deleteLater() is needed because this
    // runs inside the socket's own signal.
    QObject::connect(s, &QTcpSocket::disconnected, server_.get(), [this, s] {
      buffers_.remove(s);
      recorded_.remove(s);
      s->deleteLater();
    });
  }
}

void LoopbackHttpServer::Read(QTcpSocket* socket) {
  QByteArray& buffer = buffers_[socket];
  // TCP may split a request anywhere, so bytes pile up here and parsing starts again from the
  // front on each call until head and body are complete.
  buffer += socket->readAll();
  // Also means that a request recorded while holding stays unanswered after holding is switched
  // off.
  if (recorded_.contains(socket)) return;
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return;
  Request r;
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  r.method = first.value(0);
  r.target = first.value(1);
  r.version = first.value(2);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  // Without the header this is 0 and the request is complete at its blank line. With headEnd 50,
  // length 10 and 60 bytes buffered, 60 - 54 = 6 is too few, so it waits for more.
  const qsizetype length = r.Header("Content-Length").toLongLong();
  if (buffer.size() - (headEnd + 4) < length) return;
  r.body = buffer.mid(headEnd + 4, length);
  requests_.append(r);
  recorded_.insert(socket);
  if (holding_) return;
  // "/a?b=1" looks up the reply set for "/a".
  const QByteArray path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
  const Reply& reply = replies_.contains(path) ? replies_[path] : reply_;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
  for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
  out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
  socket->write(out);
  // Closes only once the written reply has gone out. The disconnected handler removes the buffer's
  // map entry, so buffer must not be used after this.
  socket->disconnectFromHost();
}

}  // namespace testnet
