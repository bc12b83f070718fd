// A small HTTP server on the loopback address for tests: records each request, answers as told.
#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testnet {

// Listens on 127.0.0.1 at a free port chosen by the system, in the thread that made it (the test's
// thread: its event loop must run while a request is under way, as QSignalSpy::wait or QTRY_ do). Each
// connection carries one request (Content-Length bodies; no chunked uploads) and is closed after the
// reply.
class LoopbackHttpServer {
 public:
  struct Request {
    QByteArray method;   // "GET"
    QByteArray target;   // "/path?query", as sent
    QByteArray version;  // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers;  // in order, names as sent
    QByteArray body;
    // The first header of that name (compared without regard to case); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
  };
  struct Reply {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // added to Content-Length and Connection
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  quint16 Port() const;
  // "http://127.0.0.1:<port>" + path.
  QString Url(const QString& path = "/") const;

  // The reply to every request whose path (target without its query) has no reply of its own.
  void SetReply(int status, const QByteArray& body = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {});
  void SetReplyFor(const QByteArray& path, int status, const QByteArray& body = {},
                   const QList<QPair<QByteArray, QByteArray>>& headers = {});
  // Holding: requests are read and recorded but never answered (a request that goes on until cut off).
  void SetHolding(bool holding) { holding_ = holding; }

  const QList<Request>& Requests() const { return requests_; }
  // Runs the event loop until count requests have been recorded or timeoutMs has passed.
  bool WaitForRequests(int count, int timeoutMs = 15000);
  // Connections that are still open (held ones included).
  int OpenConnections() const;

 private:
  void Accept();
  void Read(QTcpSocket* socket);

  std::unique_ptr<QTcpServer> server_;
  QMap<QTcpSocket*, QByteArray> buffers_;  // every open connection and what it sent
  QSet<QTcpSocket*> recorded_;             // connections whose request is recorded
  QList<Request> requests_;
  Reply reply_;
  QMap<QByteArray, Reply> replies_;
  bool holding_ = false;
};

}  // namespace testnet
