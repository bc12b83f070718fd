// One e-mail sent through an SMTP server on a worker thread of its own, reported in the main thread.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellum {

class RequestWorker;

// Starts at once: sends one mail from sender to the one recipient through smtpHost ("host",
// "host:port", or an smtp:// or smtps:// address), with the subject and the body as one text (its line
// breaks become CR LF). Texts are Windows-1252 bytes, as the model keeps them. The connection turns to
// TLS when the server offers STARTTLS (always with an smtps:// address, and whenever the host names
// a login), and the server's certificate is verified. A login or password in the host is never shown.
//
// When the mail has been sent or has failed, in the main thread:
// - a mail that could not be sent is reported to the user in an error box naming the recipient and
//   the reason; with an offered set-up (OfferSetUpWhenNotSent) the box asks whether to change the
//   e-mail set-up, and Yes runs it;
// - the completion (when given) runs either way (when it has a receiver, only while that lives);
// - Finished(sent, reason) is sent, and the object then deletes itself.
//
// Ownership as for TOvWebThread: the receiver owns the thread (without one, the application does); the
// destructor cuts the connection off and joins the thread. Connect to Finished right after creating it.
class TOvMailThread : public QObject {
  Q_OBJECT
 public:
  using Completion = std::function<void(TOvMailThread* sender)>;

  TOvMailThread(std::string sender, std::string recipient, std::string smtpHost, std::string subject,
                std::string body, QObject* receiver, Completion completion);
  ~TOvMailThread() override;  // cuts the connection off and joins its thread
  TOvMailThread(const TOvMailThread&) = delete;
  TOvMailThread& operator=(const TOvMailThread&) = delete;

  // A mail that could not be sent offers to change the e-mail set-up: Yes runs setUp.
  void OfferSetUpWhenNotSent(std::function<void()> setUp) { offeredSetUp_ = std::move(setUp); }

 Q_SIGNALS:
  // sent: the server took the mail; reason: why it was not sent (empty when sent).
  void Finished(bool sent, const QString& reason);

 private:
  void Ended(bool sent, const std::string& reason);

  std::string recipient_;
  std::string shownServer_;   // host and port, never a login
  std::vector<std::string> passwords_;  // a password the server address holds: kept out of every text shown
  std::string setupReason_;   // why the mail was refused before any connection
  QPointer<QObject> receiver_;
  bool hasReceiver_;  // a completion with an object runs only while the object lives
  Completion completion_;
  std::function<void()> offeredSetUp_;
  std::unique_ptr<RequestWorker> worker_;
};

}  // namespace vellum
