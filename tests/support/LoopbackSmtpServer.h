// A small SMTP server on the loopback address for tests: records each envelope and message.
#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace testnet {

// Listens on 127.0.0.1 at a free port chosen by the system, in the test's thread (its event loop must
// run while a mail is under way). Speaks EHLO/HELO, MAIL FROM, RCPT TO, DATA, RSET, NOOP and QUIT; a
// message is recorded when its DATA ends, with the dot-stuffing undone.
class LoopbackSmtpServer {
 public:
  struct Mail {
    QByteArray helo;                // the name after EHLO or HELO
    QByteArray from;                // the MAIL FROM argument as sent ("<a@b>")
    QList<QByteArray> recipients;   // the RCPT TO arguments as sent
    QByteArray message;             // headers and body, CR LF lines, without the final "."
    // The first header of the message with that name (compared without regard to case), unfolded.
    QByteArray Header(const QByteArray& name) const;
    QByteArray Body() const;        // after the blank line
  };

  LoopbackSmtpServer();
  ~LoopbackSmtpServer();
  LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
  LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

  quint16 Port() const;
  // "127.0.0.1:<port>", as the SMTP server setting names it.
  QString Host() const;

  // Advertises STARTTLS after EHLO and answers it with 220. Without a certificate this server speaks no
  // TLS, so whatever the client sends next ends the connection; with one (SetTlsIdentity) it starts a
  // TLS handshake as that identity and goes on speaking SMTP inside it.
  void SetOfferStartTls(bool offer) { offerStartTls_ = offer; }
  void SetTlsIdentity(const QSslCertificate& certificate, const QSslKey& key);
  int TlsHandshakesStarted() const { return handshakes_; }
  // Refuses every RCPT TO with 550.
  void SetRefuseRecipients(bool refuse) { refuseRecipients_ = refuse; }

  const QList<Mail>& Mails() const { return mails_; }
  // Every command line received, in order, over all connections.
  const QList<QByteArray>& Commands() const { return commands_; }
  // Runs the event loop until count mails have been recorded or timeoutMs has passed.
  bool WaitForMails(int count, int timeoutMs = 15000);

 private:
  struct Session {
    Mail mail;
    QByteArray buffer;
    bool inData = false;
    bool tls = false;  // after STARTTLS without a certificate: nothing more is understood
  };
  void Accept();
  void Read(QTcpSocket* socket);
  void Command(QTcpSocket* socket, Session& s, const QByteArray& line);

  std::unique_ptr<QTcpServer> server_;
  QMap<QTcpSocket*, Session> sessions_;
  QList<Mail> mails_;
  QList<QByteArray> commands_;
  bool offerStartTls_ = false;
  bool refuseRecipients_ = false;
  QSslCertificate certificate_;
  QSslKey key_;
  int handshakes_ = 0;
};

}  // namespace testnet
