// A small SMTP server on the loopback address for tests: records each envelope and message.
#include "LoopbackSmtpServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace testnet {

namespace {

// Its connections are TLS-capable sockets, so that STARTTLS can turn them to TLS.
class StartTlsServer : public QTcpServer {
 protected:
  void incomingConnection(qintptr descriptor) override {
    auto* s = new QSslSocket(this);
    // A descriptor that cannot be taken over drops this connection only; the server goes on
    // listening.
    if (!s->setSocketDescriptor(descriptor)) {
      delete s;
      return;
    }
    // Puts the socket in the queue that nextPendingConnection() reads; without this Accept() would
    // never see it.
    addPendingConnection(s);
  }
};

}  // namespace

QByteArray LoopbackSmtpServer::Mail::Header(const QByteArray& name) const {
  // A message without a blank line is searched whole, as if it were all headers.
  const qsizetype end = message.indexOf("\r\n\r\n");
  const QList<QByteArray> lines = message.left(end < 0 ? message.size() : end).split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Only the CR is cut, not leading blanks: a folded line such as " to: x" then keeps its blank
    // in the name and cannot pass for a "to" header.
    const QByteArray line = lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || line.left(colon).toLower() != name.toLower()) continue;
    // "Subject: a" followed by " b" gives "a b": each folded line is trimmed and joined with one
    // blank.
    QByteArray value = line.mid(colon + 1).trimmed();
    // Folded lines go on with a blank or a tab.
    while (i + 1 < lines.size() && (lines[i + 1].startsWith(' ') || lines[i + 1].startsWith('\t')))
      value += " " + lines[++i].trimmed();
    return value;
  }
  return {};
}

QByteArray LoopbackSmtpServer::Mail::Body() const {
  const qsizetype end = message.indexOf("\r\n\r\n");
  return end < 0 ? QByteArray() : message.mid(end + 4);
}

LoopbackSmtpServer::LoopbackSmtpServer() : server_(std::make_unique<StartTlsServer>()) {
  if (!server_->listen(QHostAddress::LocalHost, 0)) qFatal("loopback SMTP server: cannot listen");
  QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { Accept(); });
}

LoopbackSmtpServer::~LoopbackSmtpServer() {
  // The handlers are cut off before abort(), since its disconnected signal would otherwise change
  // sessions_ during destruction. server_ is declared before sessions_, so it outlives the map and
  // then deletes its child sockets.
  for (QTcpSocket* s : sessions_.keys()) {
    s->disconnect();
    s->abort();
  }
}

// The identity is read when STARTTLS arrives, so it must be set before the client sends that
// command.
void LoopbackSmtpServer::SetTlsIdentity(const QSslCertificate& certificate, const QSslKey& key) {
  certificate_ = certificate;
  key_ = key;
}

quint16 LoopbackSmtpServer::Port() const { return server_->serverPort(); }

QString LoopbackSmtpServer::Host() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }

bool LoopbackSmtpServer::WaitForMails(int count, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (mails_.size() < count && !deadline.hasExpired()) QTest::qWait(10);
  return mails_.size() >= count;
}

void LoopbackSmtpServer::Accept() {
  while (QTcpSocket* s = server_->nextPendingConnection()) {
    sessions_.insert(s, {});
    QObject::connect(s, &QTcpSocket::readyRead, server_.get(), [this, s] { Read(s); });
    QObject::connect(s, &QTcpSocket::disconnected, server_.get(), [this, s] {
      sessions_.remove(s);
      s->deleteLater();
    });
    // In SMTP the server speaks first; a client waits for this greeting before it sends EHLO.
    s->write("220 loopback ESMTP ready\r\n");
  }
}

void LoopbackSmtpServer::Read(QTcpSocket* socket) {
  if (!sessions_.contains(socket)) return;
  Session& s = sessions_[socket];
  s.buffer += socket->readAll();
  // Any bytes after an unanswerable STARTTLS cut the connection. abort() makes the disconnected
  // handler remove the session, so s is not touched again.
  if (s.tls) {
    socket->abort();
    return;
  }
  // One read may hold several lines or part of one. Whole lines are handled in turn, and a
  // remainder stays in the buffer for the next call.
  for (;;) {
    const qsizetype end = s.buffer.indexOf("\r\n");
    if (end < 0) return;
    const QByteArray line = s.buffer.left(end);
    s.buffer.remove(0, end + 2);
    if (s.inData) {
      if (line == ".") {
        s.inData = false;
        mails_.append(s.mail);
        // The fields are cleared for the next mail on this connection, but helo stays, as the
        // client greets only once.
        s.mail.from.clear();
        s.mail.recipients.clear();
        s.mail.message.clear();
        socket->write("250 OK: queued\r\n");
      } else {
        // Undoes dot-stuffing: "..x" is recorded as ".x". The lone "." was handled above, so it
        // never lands in the message.
        s.mail.message += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
      }
      continue;
    }
    Command(socket, s, line);
    // Command() may have closed the socket, which removes the session and leaves s dangling, so
    // the map is asked before s.tls is read.
    if (!sessions_.contains(socket) || s.tls) return;
  }
}

// Runs for command lines only, so message text never reaches commands_. "mail FROM:<a@b>" gives
// the verb "MAIL" and the argument "FROM:<a@b>"; the verb's case does not matter.
void LoopbackSmtpServer::Command(QTcpSocket* socket, Session& s, const QByteArray& line) {
  commands_.append(line);
  const QByteArray verb = line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')).toUpper();
  const QByteArray argument = line.mid(verb.size()).trimmed();
  if (verb == "EHLO") {
    s.mail.helo = argument;
    // In a multi-line reply a hyphen follows the code on all lines but the last, so 8BITMIME
    // changes its form when STARTTLS comes after it.
    socket->write(offerStartTls_ ? "250-loopback\r\n250-8BITMIME\r\n250 STARTTLS\r\n" : "250-loopback\r\n250 8BITMIME\r\n");
  } else if (verb == "HELO") {
    s.mail.helo = argument;
    socket->write("250 loopback\r\n");
  } else if (verb == "STARTTLS" && offerStartTls_) {
    // The go-ahead must leave in plain text, hence the flush() before encryption starts. When
    // STARTTLS is not offered, the command falls through to 502.
    socket->write("220 Go ahead\r\n");
    if (certificate_.isNull()) {
      s.tls = true;
    } else {
      // The cast holds because StartTlsServer makes each socket a QSslSocket.
      auto* ssl = static_cast<QSslSocket*>(socket);
      ssl->flush();
      ssl->setLocalCertificate(certificate_);
      ssl->setPrivateKey(key_);
      // Counts handshakes begun, whether or not they succeed.
      ++handshakes_;
      ssl->startServerEncryption();
    }
  } else if (verb == "MAIL" && argument.toUpper().startsWith("FROM:")) {
    // "FROM:<a@b> SIZE=100" loses its first 5 characters, then everything from the blank on,
    // leaving "<a@b>".
    s.mail.from = argument.mid(5).trimmed();
    const qsizetype blank = s.mail.from.indexOf(' ');  // parameters such as SIZE=
    if (blank > 0) s.mail.from.truncate(blank);
    socket->write("250 OK\r\n");
  } else if (verb == "RCPT" && argument.toUpper().startsWith("TO:")) {
    // A refused recipient is not stored, so a later DATA finds the list empty and answers 554.
    if (refuseRecipients_) {
      socket->write("550 No such user here\r\n");
    } else {
      s.mail.recipients.append(argument.mid(3).trimmed());
      socket->write("250 OK\r\n");
    }
  } else if (verb == "DATA") {
    if (s.mail.recipients.isEmpty()) {
      socket->write("554 No valid recipients\r\n");
    } else {
      s.inData = true;
      socket->write("354 End data with <CR><LF>.<CR><LF>\r\n");
    }
  } else if (verb == "RSET") {
    // Drops the envelope but keeps helo, so the client need not greet again.
    s.mail.from.clear();
    s.mail.recipients.clear();
    socket->write("250 OK\r\n");
  } else if (verb == "NOOP") {
    socket->write("250 OK\r\n");
  } else if (verb == "QUIT") {
    socket->write("221 Bye\r\n");
    socket->disconnectFromHost();
  } else {
    socket->write("502 Command not implemented\r\n");
  }
}

}  // namespace testnet
