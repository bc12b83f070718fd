// One e-mail sent through an SMTP server on a worker thread of its own, reported in the main thread.
#include "common/requests/TOvMailThread.h"

#include "common/requests/CurlLibrary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/requests/RequestWorker.h"
#include "common/Messages.h"
#include "platform/UserPrompts.h"

namespace vellum {

namespace {

// Sends one mail through libcurl and brings the outcome back to the main thread. The constructor
// checks the server and both addresses, composes the whole message, sets up the worker's handle
// and starts it. A refused input takes the same road with a failing set-up code, so it ends in
// Ended like a failed transfer but without a connection. Ended then shows the error, runs the
// completion, emits Finished and deletes the object, in that order. The password texts found while
// parsing are kept for it, because libcurl's message may repeat them.
constexpr long kConnectSeconds = 30;
constexpr long kMailSeconds = 120;
// The longest encoded line, counting the "=" of a soft break but not the CR LF.
constexpr size_t kQuotedLine = 76;

// Text with every line break (CR LF, CR or LF) as CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a CR LF pair is skipped, so the pair gives one break; LF followed by CR gives
      // two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Decides between 7bit and quoted-printable for a text already in CR LF. The CR is counted with
// its line, so a line of 997 characters passes and one of 998 does not. Control characters other
// than tab, CR and LF also force the encoding.
bool PlainAscii(const std::string& text) {
  size_t lineLength = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      lineLength = 0;
      continue;
    }
    if (c >= 0x80 || (c < 0x20 && c != '\r' && c != '\t') || ++lineLength > 998) return false;
  }
  return true;
}

// Quoted-printable body (lines in CR LF), for texts that are not plain short-lined ASCII.
std::string QuotedPrintable(const std::string& crlfText) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  size_t start = 0;
  for (;;) {
    // A text ending in CR LF leaves one empty last line, which adds nothing, so the number of
    // breaks stays the same.
    const size_t end = crlfText.find("\r\n", start);
    const std::string line = crlfText.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      // A blank or tab that ends a line is encoded, since mail servers may strip it: "a " becomes
      // "a=20".
      const bool last = i + 1 == line.size();
      std::string piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
        piece = static_cast<char>(c);
      else
        piece = {'=', hex[c >> 4], hex[c & 15]};
      // One column stays free for the "=" of the soft break. An escape is never split: at column
      // 72 "=E9" still fits and fills 75, at column 73 it moves to the next line.
      if (column + piece.size() > kQuotedLine - 1) {
        out += "=\r\n";
        column = 0;
      }
      out += piece;
      column += piece.size();
    }
    if (end == std::string::npos) break;
    out += "\r\n";
    start = end + 2;
  }
  return out;
}

// A header text on one line: line breaks and other control characters become blanks; a text that is
// not ASCII goes as encoded words of Windows-1252.
std::string HeaderText(const std::string& text) {
  std::string flat;
  bool ascii = true;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // A line break in the subject must not survive, or the text after it would be read as a header
    // of its own.
    flat += c < 0x20 || c == 0x7f ? ' ' : ch;
    if (c >= 0x80) ascii = false;
  }
  if (ascii) return flat;
  static const char hex[] = "0123456789ABCDEF";
  std::string out, word;
  // Closes the current encoded word and folds before each one but the first. Readers drop the
  // white space between neighbouring encoded words, so the split adds no blank to the subject.
  auto flush = [&] {
    if (word.empty()) return;
    if (!out.empty()) out += "\r\n ";
    out += "=?windows-1252?Q?" + word + "?=";
    word.clear();
  };
  for (char ch : flat) {
    const auto c = static_cast<unsigned char>(ch);
    std::string piece;
    // In this encoding "_" stands for a blank, so a real underscore has to be escaped below.
    if (c == ' ')
      piece = "_";
    else if (c >= 0x80 || c == '=' || c == '?' || c == '_' || c == '"')
      piece = {'=', hex[c >> 4], hex[c & 15]};
    else
      piece = static_cast<char>(c);
    // The wrapping adds 19 characters, so a word of 45 gives 64, under the 75 an encoded word may
    // have. Pieces are added whole, so no escape is cut in two.
    if (word.size() + piece.size() > 45) flush();
    word += piece;
  }
  flush();
  return out;
}

// "mailto:" before an address is dropped; an address holding blanks, control characters, angle
// brackets, commas or semicolons would change the commands or headers it goes into and is refused.
bool MailAddress(const std::string& given, std::string& address) {
  address = given;
  const size_t first = address.find_first_not_of(" \t");
  address.erase(0, first == std::string::npos ? address.size() : first);
  while (!address.empty() && (address.back() == ' ' || address.back() == '\t')) address.pop_back();
  // The prefix is matched in any case. Blanks were trimmed before this, so one right after the
  // colon remains and the address is refused.
  if (address.size() >= 7 && QByteArray(address.data(), 7).toLower() == "mailto:") address.erase(0, 7);
  if (address.empty()) return false;
  for (char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f || ch == '<' || ch == '>' || ch == ',' || ch == ';') return false;
  }
  return true;
}

// Sender and recipient go into the headers as they are, so they must have passed MailAddress
// first.
std::string ComposeMessage(const std::string& sender, const std::string& recipient, const std::string& subject,
                           const std::string& body) {
  const std::string text = WithCrLf(body);
  const bool plain = PlainAscii(text);
  std::string m;
  const QDateTime now = QDateTime::currentDateTime();
  // In minutes; -12600 seconds gives -210, written as "-0330". The sign is printed apart because
  // the hours of an offset such as -30 minutes are 0 and would lose it.
  const int offset = now.offsetFromUtc() / 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, "%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
  // The C locale keeps day and month names English, as mail dates require, whatever the user's
  // language.
  m += "Date: " + QLocale::c().toString(now, "ddd, dd MMM yyyy hh:mm:ss ").toStdString() + zone + "\r\n";
  m += "From: <" + sender + ">\r\n";
  m += "To: <" + recipient + ">\r\n";
  m += "Subject: " + HeaderText(subject) + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: text/plain; charset=windows-1252\r\n";
  m += std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") + "\r\n\r\n";
  m += plain ? text : QuotedPrintable(text);
  if (m.size() < 2 || m.compare(m.size() - 2, 2, "\r\n") != 0) m += "\r\n";
  return m;
}

// The server's address as libcurl takes it, what may be shown of it (host and port, never a login),
// the password it holds (to keep it out of every text shown) and whether it names a login.
struct SmtpServer {
  std::string url;
  std::string shown;
  std::vector<std::string> password;  // as written and decoded
  bool login = false;
};

bool ParseServer(const std::string& given, SmtpServer& server, std::string& why) {
  std::string host = given;
  const size_t first = host.find_first_not_of(" \t");
  host.erase(0, first == std::string::npos ? host.size() : first);
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.pop_back();
  if (host.empty()) {
    why = "no SMTP server is set";
    return false;
  }
  // The address is parsed by libcurl's own functions, so the library has to be loaded before the
  // first of them.
  if (!curlapi::Load()) {
    why = curlapi::Error();
    return false;
  }
  const size_t scheme = host.find("://");
  server.url = scheme == std::string::npos ? "smtp://" + host : host;
  CURLU* u = curlapi::url();
  bool ok = u && curlapi::url_set(u, CURLUPART_URL, server.url.c_str(), 0) == CURLUE_OK;
  char* part = nullptr;
  std::string schemeName, hostName, port;
  if (ok && curlapi::url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) schemeName = part;
  // Reset after each release, so that a part that is not found cannot free the previous one again.
  curlapi::free(part), part = nullptr;
  if (ok && curlapi::url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) hostName = part;
  curlapi::free(part), part = nullptr;
  // Without a flag for default ports, only a port written in the address is returned, and only
  // such a port is shown.
  if (ok && curlapi::url_get(u, CURLUPART_PORT, &part, 0) == CURLUE_OK) port = part;
  curlapi::free(part), part = nullptr;
  if (ok && curlapi::url_get(u, CURLUPART_USER, &part, 0) == CURLUE_OK) server.login = true;
  curlapi::free(part), part = nullptr;
  for (unsigned flags : {0u, static_cast<unsigned>(CURLU_URLDECODE)}) {
    // An empty password is left out: Ended replaces each occurrence it finds, and an empty text is
    // found everywhere, so its loop would not end.
    if (ok && curlapi::url_get(u, CURLUPART_PASSWORD, &part, flags) == CURLUE_OK && *part) {
      server.password.push_back(part);
      server.login = true;
    }
    curlapi::free(part), part = nullptr;
  }
  curlapi::url_cleanup(u);
  // Filled before the checks below, so that a refusal for a wrong scheme can still name the
  // server.
  server.shown = hostName;
  if (!hostName.empty() && !port.empty()) server.shown += ":" + port;
  if (!ok || hostName.empty()) {
    why = "the SMTP server's address is not valid";
    return false;
  }
  if (schemeName != "smtp" && schemeName != "smtps") {
    why = "the SMTP server's address is not an smtp:// or smtps:// address";
    return false;
  }
  return true;
}

}  // namespace

TOvMailThread::TOvMailThread(std::string sender, std::string recipient, std::string smtpHost, std::string subject,
                             std::string body, QObject* receiver, Completion completion)
    : QObject(receiver ? receiver : QCoreApplication::instance()),
      recipient_(recipient),
      receiver_(receiver),
      hasReceiver_(receiver != nullptr),
      completion_(std::move(completion)),
      worker_(std::make_unique<RequestWorker>()) {
  SmtpServer server;
  std::string from, to, why;
  if (!ParseServer(smtpHost, server, why)) {
  } else if (!MailAddress(sender, from)) {
    why = sender.empty() ? "no sender address is set" : "the sender address \"" + sender + "\" is not valid";
  } else if (!MailAddress(recipient, to)) {
    why = "the recipient address \"" + recipient + "\" is not valid";
  }
  shownServer_ = server.shown;
  passwords_ = server.password;
  CURL* h = worker_->Handle();
  // Stays in force when the worker has no handle; the reason shown is then the one the worker
  // gives.
  int setup = CURLE_FAILED_INIT;
  if (!why.empty()) {
    // Any code but 0 keeps Start from connecting; the user sees setupReason_ instead of libcurl's
    // text for this code.
    setup = CURLE_URL_MALFORMAT;
    setupReason_ = why;
  } else if (h) {
    curlapi::easy_setopt(h, CURLOPT_URL, worker_->Keep(server.url).c_str());
    // The result decides whether the mail starts at all: if libcurl cannot limit the protocols,
    // nothing is sent.
    setup = curlapi::easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // TLS when the server offers it; required when a login would otherwise cross in the clear.
    curlapi::easy_setopt(h, CURLOPT_USE_SSL, server.login ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY));
    curlapi::easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curlapi::easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curlapi::easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    // Covers the whole transfer, connecting included.
    curlapi::easy_setopt(h, CURLOPT_TIMEOUT, kMailSeconds);
    curlapi::easy_setopt(h, CURLOPT_MAIL_FROM, worker_->Keep("<" + from + ">").c_str());
    // libcurl does not copy this list, so the worker holds it until the transfer is over.
    curlapi::easy_setopt(h, CURLOPT_MAIL_RCPT, worker_->KeepList(curlapi::slist_append(nullptr, ("<" + to + ">").c_str())));
    worker_->SetUpload(ComposeMessage(from, to, subject, body));
  }
  // Even a refusal is reported through the event loop, never from inside this constructor, so the
  // caller still has time to connect to Finished and to offer the set-up.
  worker_->Start(this, [this](int code, long, const std::string& error) {
    Ended(code == CURLE_OK, code == CURLE_OK ? std::string() : setupReason_.empty() ? error : setupReason_);
  }, setup);
}

TOvMailThread::~TOvMailThread() {
  // Before the QObject part goes: the worker may be posting to this object until it is joined.
  worker_.reset();
}

void TOvMailThread::Ended(bool sent, const std::string& reason) {
  std::string shownReason = reason;
  for (const std::string& secret : passwords_)
    for (size_t at; (at = shownReason.find(secret)) != std::string::npos;) shownReason.replace(at, secret.size(), "***");
  if (!sent) {
    // The box runs an event loop, in which the receiver, and this object with it, may be
    // destroyed.
    QPointer<TOvMailThread> alive(this);
    const std::string text = "The e-mail to " + recipient_ + " could not be sent" +
                             (shownServer_.empty() ? std::string() : " through " + shownServer_) + ": " + shownReason;
    if (!offeredSetUp_) {
      ShowError(text);
    } else {
      // A copy, because the member goes with this object if that is destroyed while the question
      // is up.
      const std::function<void()> setUp = offeredSetUp_;
      const PromptAnswer change = Prompts().Message(
          {PromptKind::Error, "Error!", text + "\rChange the e-mail set-up?", PromptButtons::YesNo});
      if (change == PromptAnswer::Yes) setUp();
    }
    if (!alive) return;  // its owner went while the box was up
  }
  // A null receiver_ alone is ambiguous: hasReceiver_ tells a receiver that has gone, where the
  // completion is skipped, from one that was never given, where it runs.
  if ((receiver_ || !hasReceiver_) && completion_) {
    QPointer<TOvMailThread> alive(this);
    completion_(this);
    if (!alive) return;
  }
  Q_EMIT Finished(sent, QString::fromLatin1(shownReason.data(), static_cast<int>(shownReason.size())));
  // Not a plain delete: Qt is still delivering the worker's call to this object.
  deleteLater();
}

}  // namespace vellum
