// The web and mail request threads against loopback HTTP and SMTP servers started by the test.
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <memory>

#include "common/requests/TOvMailThread.h"
#include "common/requests/TOvWebThread.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "support/LoadedLibraries.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSmtpServer.h"

using namespace vellum;
using testnet::LoopbackHttpServer;
using testnet::LoopbackSmtpServer;

namespace {

// A loopback port that nothing listens on (taken from the system, then given back).
quint16 ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  const quint16 port = s.serverPort();
  s.close();
  return port;
}

std::unique_ptr<TStream> Lines(const std::string& text) {
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(text.data(), text.size());
  return s;
}

std::string Std(const QString& s) { return s.toStdString(); }

// A certificate for 127.0.0.1 that nobody vouches for, with its key (made by the openssl tool).
struct Identity {
  QSslCertificate certificate = QSslCertificate();
  QSslKey key = QSslKey();
  bool Valid() const { return !certificate.isNull() && !key.isNull(); }
};
Identity SelfSigned() {
  QTemporaryDir dir;
  QProcess p;
  p.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "2", "-subj",
                      "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return Identity();
  QFile cert(dir.filePath("cert.pem")), key(dir.filePath("key.pem"));
  if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return Identity();
  return {QSslCertificate(cert.readAll()), QSslKey(key.readAll(), QSsl::Ec)};
}

// What a completion saw.
struct Calls {
  int count = 0;
  bool inMainThread = true;
  void Record() {
    ++count;
    inMainThread = inMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  }
};

// The prompt double, also noting whether every box came up in the main thread.
class MainThreadPrompts : public ScriptedPrompts {
 public:
  bool allInMainThread = true;
  PromptAnswer Message(const PromptBox& box) override {
    allInMainThread = allInMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    return ScriptedPrompts::Message(box);
  }
};

// Waits for a thread's Finished; its arguments (the thread deletes itself right after).
QList<QVariant> WaitFinished(QSignalSpy& spy) {
  if (spy.isEmpty() && !spy.wait(20000)) return {};
  return spy.takeFirst();
}

}  // namespace

class TestRequestThreads : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The web library is not part of the program's start: the first request loads it (and still works).
  // First here, before any other request of this process.
  void webLibraryLoadsWithTheFirstRequest() {
    QVERIFY(!kdxtest::LibraryLoaded("libcurl"));
    ScriptedPrompts prompts;
    LoopbackHttpServer server;
    server.SetReply(200, "ok");
    QObject owner;
    Calls calls;
    auto* t = new TOvWebThread(Std(server.Url("/first")), nullptr, &owner, [&](TOvWebThread*) { calls.Record(); });
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), 200);
    QCOMPARE(calls.count, 1);
    QVERIFY(kdxtest::LibraryLoaded("libcurl"));
  }

  // GET and POST reach the server with the agent, the query, the content type and the body lines; the
  // completion runs once, in the main thread, after a 2xx reply, and nothing is shown.
  void getAndPostReachTheServer_data() {
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("status");
    QTest::newRow("get 200") << false << 200;
    QTest::newRow("post 200") << true << 200;
    QTest::newRow("post 204") << true << 204;
  }
  void getAndPostReachTheServer() {
    QFETCH(bool, post);
    QFETCH(int, status);
    ScriptedPrompts prompts;
    LoopbackHttpServer server;
    server.SetReply(status, status == 204 ? QByteArray() : QByteArray("thanks"));
    QObject owner;
    Calls calls;
    const std::string body = "a=x+y\r\nb=1%262\r\ngo=ok\r\n";
    const std::string url = post ? Std(server.Url("/cgi/form")) : Std(server.Url("/cgi/form?a=x+y&b=1%262&go=ok"));
    auto* t = new TOvWebThread(url, post ? Lines(body) : nullptr, &owner, [&](TOvWebThread*) { calls.Record(); });
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), status);
    QCOMPARE(server.Requests().size(), 1);
    const auto& r = server.Requests()[0];
    QCOMPARE(r.method, QByteArray(post ? "POST" : "GET"));
    QCOMPARE(r.target, QByteArray(post ? "/cgi/form" : "/cgi/form?a=x+y&b=1%262&go=ok"));
    QCOMPARE(r.Header("User-Agent"), QByteArray("Vellumark[]"));
    if (post) {
      QCOMPARE(r.Header("Content-Type"), QByteArray("application/octet-stream"));
      QCOMPARE(r.body, QByteArray::fromStdString(body));
    } else {
      QVERIFY(r.body.isEmpty());
    }
    QCOMPARE(calls.count, 1);
    QVERIFY(calls.inMainThread);
    QVERIFY(prompts.Texts().empty());
  }

  // Without a completion the reply's status is shown after the address; with one, only a 2xx reply
  // reaches it and nothing is shown.
  void statusOfTheReply_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withCompletion");
    QTest::addColumn<int>("completions");
    QTest::newRow("404 shown") << 404 << false << 0;
    QTest::newRow("200 shown") << 200 << false << 0;
    QTest::newRow("500 shown") << 500 << false << 0;
    QTest::newRow("404 silent") << 404 << true << 0;
    QTest::newRow("500 silent") << 500 << true << 0;
    QTest::newRow("201 completes") << 201 << true << 1;
  }
  void statusOfTheReply() {
    QFETCH(int, status);
    QFETCH(bool, withCompletion);
    QFETCH(int, completions);
    MainThreadPrompts prompts;
    LoopbackHttpServer server;
    server.SetReply(status, "<html>reply</html>");
    Calls calls;
    const std::string url = Std(server.Url("/missing.html"));
    auto* t = new TOvWebThread(url, nullptr, nullptr,
                               withCompletion ? TOvWebThread::Completion([&](TOvWebThread*) { calls.Record(); })
                                              : TOvWebThread::Completion());
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), status);
    QCOMPARE(calls.count, completions);
    if (withCompletion)
      QVERIFY(prompts.Texts().empty());
    else
      QCOMPARE(prompts.Texts(), std::vector<std::string>{url + " [" + std::to_string(status) + "]"});
    QVERIFY(prompts.allInMainThread);
  }

  // A caller whose address carries a secret (a password field in the query) has another form shown.
  void shownAddressReplacesTheRequestedOne() {
    ScriptedPrompts prompts;
    LoopbackHttpServer server;
    server.SetReply(404);
    auto* t = new TOvWebThread(Std(server.Url("/login?user=me&pw=s3cret")), nullptr, nullptr, nullptr,
                               Std(server.Url("/login?user=me&pw=***")));
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), 404);
    QCOMPARE(server.Requests().value(0).target, QByteArray("/login?user=me&pw=s3cret"));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{Std(server.Url("/login?user=me&pw=***")) + " [404]"});
  }

  // Requests that find no reply end quietly: no server, an address that is not http or https, a
  // redirect without end, a redirect to a file.
  void requestsWithoutReplyEndQuietly_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("requests");
    QTest::newRow("closed port") << "closed" << 0;
    QTest::newRow("file address") << "file" << 0;
    QTest::newRow("redirect loop") << "/loop" << 6;
    QTest::newRow("redirect to a file") << "/tofile" << 1;
  }
  void requestsWithoutReplyEndQuietly() {
    QFETCH(QString, path);
    QFETCH(int, requests);
    ScriptedPrompts prompts;
    LoopbackHttpServer server;
    server.SetReplyFor("/loop", 302, {}, {{"Location", "/loop"}});
    server.SetReplyFor("/tofile", 302, {}, {{"Location", "file:///etc/hostname"}});
    std::string url;
    if (path == "closed")
      url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    else if (path == "file")
      url = "file:///etc/hostname";
    else
      url = Std(server.Url(path));
    auto* t = new TOvWebThread(url, nullptr, nullptr, nullptr);
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), 0);
    QCOMPARE(server.Requests().size(), requests);
    QVERIFY(prompts.Texts().empty());
  }

  // A redirect is followed, and the final reply's status counts.
  void redirectIsFollowed() {
    ScriptedPrompts prompts;
    LoopbackHttpServer server;
    server.SetReplyFor("/old", 301, {}, {{"Location", "/new"}});
    server.SetReply(200, "here");
    Calls calls;
    auto* t = new TOvWebThread(Std(server.Url("/old")), nullptr, nullptr, [&](TOvWebThread*) { calls.Record(); });
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), 200);
    QCOMPARE(server.Requests().size(), 2);
    QCOMPARE(server.Requests()[1].target, QByteArray("/new"));
    QCOMPARE(calls.count, 1);
  }

  // A post's data goes to no other origin than the form's: a redirect elsewhere is not followed and its
  // reply is the outcome; within the origin 307 and 308 post again, 303 fetches the new page. The box
  // names where the data went.
  void postsFollowRedirectsOnlyWithinTheirOrigin_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<QByteArray>("secondMethod");  // of the form's server, empty: no second request
    QTest::newRow("307 to another origin") << 307 << true << QByteArray();
    QTest::newRow("308 to another origin") << 308 << true << QByteArray();
    QTest::newRow("302 to another origin") << 302 << true << QByteArray();
    QTest::newRow("307 within the origin") << 307 << false << QByteArray("POST");
    QTest::newRow("308 within the origin") << 308 << false << QByteArray("POST");
    QTest::newRow("303 within the origin") << 303 << false << QByteArray("GET");
  }
  void postsFollowRedirectsOnlyWithinTheirOrigin() {
    QFETCH(int, status);
    QFETCH(bool, elsewhere);
    QFETCH(QByteArray, secondMethod);
    ScriptedPrompts prompts;
    LoopbackHttpServer form, other;
    const QString next = elsewhere ? other.Url("/steal") : form.Url("/next");
    form.SetReplyFor("/form", status, {}, {{"Location", next.toUtf8()}});
    form.SetReply(200, "thanks");
    other.SetReply(200, "got it");
    auto* t = new TOvWebThread(Std(form.Url("/form")), Lines("user=me\r\npassword=s3cret\r\n"), nullptr, nullptr);
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), elsewhere ? status : 200);
    QVERIFY(other.Requests().isEmpty());
    QCOMPARE(form.Requests().size(), elsewhere ? 1 : 2);
    QCOMPARE(form.Requests()[0].body, QByteArray("user=me\r\npassword=s3cret\r\n"));
    if (!elsewhere) {
      QCOMPARE(form.Requests()[1].method, secondMethod);
      QCOMPARE(form.Requests()[1].target, QByteArray("/next"));
      QCOMPARE(form.Requests()[1].body.isEmpty(), secondMethod == "GET");
    }
    const std::string wentTo = secondMethod == "POST" ? Std(form.Url("/next")) : Std(form.Url("/form"));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{wentTo + " [" + std::to_string(elsewhere ? status : 200) + "]"});
  }

  void postMayFollowOnlyWithinItsOrigin_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("follows");
    QTest::newRow("same origin") << "https://Example.org/a" << "https://example.org:443/b?x=1" << true;
    QTest::newRow("http default port") << "http://example.org/a" << "http://example.org:80/b" << true;
    QTest::newRow("https to http") << "https://example.org/a" << "http://example.org/a" << false;
    QTest::newRow("http to https") << "http://example.org/a" << "https://example.org/a" << false;
    QTest::newRow("another host") << "https://example.org/a" << "https://example.org.evil.test/a" << false;
    QTest::newRow("another port") << "http://127.0.0.1:8000/a" << "http://127.0.0.1:8001/a" << false;
    QTest::newRow("not a web address") << "http://example.org/a" << "ftp://example.org/a" << false;
    QTest::newRow("nonsense") << "http://example.org/a" << "::" << false;
  }
  void postMayFollowOnlyWithinItsOrigin() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, follows);
    QCOMPARE(TOvWebThread::PostMayFollow(Std(from), Std(to)), follows);
  }

  // The server's certificate is verified: one nobody vouches for ends the request before anything is
  // sent, quietly as any request without a reply.
  void untrustedWebServerGetsNothing() {
    if (!QSslSocket::supportsSsl()) QSKIP("Qt has no TLS backend here");
    const Identity identity = SelfSigned();
    QVERIFY2(identity.Valid(), "openssl could not make a certificate");
    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.certificate);
    config.setPrivateKey(identity.key);
    server.setSslConfiguration(config);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    int handshakes = 0, requests = 0;
    connect(&server, &QSslServer::startedEncryptionHandshake, this, [&] { ++handshakes; });
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&] {
      while (QTcpSocket* s = server.nextPendingConnection())
        connect(s, &QTcpSocket::readyRead, this, [&requests] { ++requests; });
    });
    ScriptedPrompts prompts;
    auto* t = new TOvWebThread("https://127.0.0.1:" + std::to_string(server.serverPort()) + "/form", Lines("a=1\r\n"),
                               nullptr, nullptr);
    QSignalSpy finished(t, &TOvWebThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toInt(), 0);
    QCOMPARE(handshakes, 1);
    QCOMPARE(requests, 0);
    QVERIFY(prompts.Texts().empty());
  }

  // A mail reaches the server with its envelope, its headers and its body (line breaks as CR LF, a
  // leading dot kept); the completion runs once in the main thread and nothing is shown.
  void mailReachesTheServer() {
    ScriptedPrompts prompts;
    LoopbackSmtpServer server;
    QObject owner;
    Calls calls;
    auto* t = new TOvMailThread("me@example.org", "you@example.org", Std(server.Host()), "Email from: (book.kdx)",
                                "a=x y\nb=1&2\r\n.hidden\rgo=ok", &owner, [&](TOvMailThread*) { calls.Record(); });
    QSignalSpy finished(t, &TOvMailThread::Finished);
    const QList<QVariant> args = WaitFinished(finished);
    QCOMPARE(args.value(0).toBool(), true);
    QCOMPARE(args.value(1).toString(), QString());
    QCOMPARE(server.Mails().size(), 1);
    const auto& m = server.Mails()[0];
    QCOMPARE(m.from, QByteArray("<me@example.org>"));
    QCOMPARE(m.recipients, QList<QByteArray>{"<you@example.org>"});
    QCOMPARE(m.Header("From"), QByteArray("<me@example.org>"));
    QCOMPARE(m.Header("To"), QByteArray("<you@example.org>"));
    QCOMPARE(m.Header("Subject"), QByteArray("Email from: (book.kdx)"));
    QCOMPARE(m.Header("Content-Type"), QByteArray("text/plain; charset=windows-1252"));
    QVERIFY(!m.Header("Date").isEmpty());
    QCOMPARE(m.Body(), QByteArray("a=x y\r\nb=1&2\r\n.hidden\r\ngo=ok\r\n"));
    QCOMPARE(calls.count, 1);
    QVERIFY(calls.inMainThread);
    QVERIFY(prompts.Texts().empty());
  }

  // Windows-1252 letters travel quoted-printable, and the subject as an encoded word.
  void lettersBeyondAsciiAreEncoded() {
    ScriptedPrompts prompts;
    LoopbackSmtpServer server;
    auto* t = new TOvMailThread("mailto:me@example.org", "you@example.org", Std(server.Host()),
                                "Email from: (caff\xE8.kdx)", "prezzo=3\x80\nnota=perch\xE9 no", nullptr, nullptr);
    QSignalSpy finished(t, &TOvMailThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toBool(), true);
    QCOMPARE(server.Mails().size(), 1);
    const auto& m = server.Mails()[0];
    QCOMPARE(m.from, QByteArray("<me@example.org>"));
    QCOMPARE(m.Header("Subject"), QByteArray("=?windows-1252?Q?Email_from:_(caff=E8.kdx)?="));
    QCOMPARE(m.Header("Content-Transfer-Encoding"), QByteArray("quoted-printable"));
    QCOMPARE(m.Body(), QByteArray("prezzo=3D3=80\r\nnota=3Dperch=E9 no\r\n"));
    QVERIFY(prompts.Texts().empty());
  }

  // A mail that could not be sent is reported, naming the recipient and the server; the completion
  // still runs. Addresses that would change the commands or headers are refused before connecting.
  void unsentMailIsReported_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("shownHost");
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed port") << "closed" << "me@example.org" << "you@example.org" << false << "closed" << "";
    QTest::newRow("recipient refused") << "live" << "me@example.org" << "you@example.org" << true << "live" << "";
    QTest::newRow("no server") << "" << "me@example.org" << "you@example.org" << false << ""
                               << "no SMTP server is set";
    QTest::newRow("no sender") << "live" << "" << "you@example.org" << false << "live" << "no sender address is set";
    QTest::newRow("recipient with a command") << "live" << "me@example.org" << "you@example.org>\r\nRCPT TO:<them@x"
                                              << false << "live" << "the recipient address";
    QTest::newRow("sender with a header") << "live" << "me@example.org\r\nBcc: them@x" << "you@example.org" << false
                                          << "live" << "the sender address";
    QTest::newRow("web address as server") << "http://127.0.0.1/" << "me@example.org" << "you@example.org" << false
                                           << "127.0.0.1" << "not an smtp:// or smtps:// address";
  }
  void unsentMailIsReported() {
    QFETCH(QString, host);
    QFETCH(QString, sender);
    QFETCH(QString, recipient);
    QFETCH(bool, refuse);
    QFETCH(QString, shownHost);
    QFETCH(QString, reason);
    MainThreadPrompts prompts;
    LoopbackSmtpServer server;
    server.SetRefuseRecipients(refuse);
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    const auto named = [&](const QString& h) { return h == "live" ? server.Host() : h == "closed" ? closed : h; };
    Calls calls;
    auto* t = new TOvMailThread(Std(sender), Std(recipient), Std(named(host)), "subject", "text", nullptr,
                                [&](TOvMailThread*) { calls.Record(); });
    QSignalSpy finished(t, &TOvMailThread::Finished);
    const QList<QVariant> args = WaitFinished(finished);
    QCOMPARE(args.value(0).toBool(), false);
    QVERIFY(!args.value(1).toString().isEmpty());
    QCOMPARE(calls.count, 1);
    QVERIFY(server.Mails().isEmpty());
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    const std::string start = "The e-mail to " + Std(recipient) + " could not be sent" +
                              (shownHost.isEmpty() ? std::string() : " through " + Std(named(shownHost))) + ": ";
    QVERIFY2(texts[0].rfind(start, 0) == 0, texts[0].c_str());
    QVERIFY2(texts[0].find(Std(reason)) != std::string::npos, texts[0].c_str());
    QCOMPARE(prompts.Records()[0].box.kind, PromptKind::Error);
    QVERIFY(prompts.allInMainThread);
    if (!reason.isEmpty() && reason != "no SMTP server is set")
      QVERIFY(server.Commands().isEmpty());  // refused before connecting
  }

  // A server that offers STARTTLS gets it, and nothing of the mail goes out in the clear when TLS
  // cannot be set up (this server speaks none).
  void startTlsWhenOffered() {
    ScriptedPrompts prompts;
    LoopbackSmtpServer server;
    server.SetOfferStartTls(true);
    auto* t = new TOvMailThread("me@example.org", "you@example.org", Std(server.Host()), "s", "secret text", nullptr,
                                nullptr);
    QSignalSpy finished(t, &TOvMailThread::Finished);
    QCOMPARE(WaitFinished(finished).value(0).toBool(), false);
    QVERIFY(server.Commands().contains("STARTTLS"));
    for (const QByteArray& c : server.Commands()) QVERIFY2(!c.startsWith("MAIL"), c.constData());
    QVERIFY(server.Mails().isEmpty());
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  // After STARTTLS the server's certificate is verified: one nobody vouches for stops the mail, and
  // the report says why.
  void startTlsVerifiesTheCertificate() {
    if (!QSslSocket::supportsSsl()) QSKIP("Qt has no TLS backend here");
    const Identity identity = SelfSigned();
    QVERIFY2(identity.Valid(), "openssl could not make a certificate");
    ScriptedPrompts prompts;
    LoopbackSmtpServer server;
    server.SetOfferStartTls(true);
    server.SetTlsIdentity(identity.certificate, identity.key);
    auto* t = new TOvMailThread("me@example.org", "you@example.org", Std(server.Host()), "s", "secret text", nullptr,
                                nullptr);
    QSignalSpy finished(t, &TOvMailThread::Finished);
    const QList<QVariant> args = WaitFinished(finished);
    QCOMPARE(args.value(0).toBool(), false);
    QVERIFY2(args.value(1).toString().contains("certificate"), qPrintable(args.value(1).toString()));
    QCOMPARE(server.TlsHandshakesStarted(), 1);
    for (const QByteArray& c : server.Commands()) QVERIFY2(!c.startsWith("MAIL"), c.constData());
    QVERIFY(server.Mails().isEmpty());
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  // A login in the server's address is never shown, and it never crosses without TLS: against a server
  // without STARTTLS the mail is not sent and no command after EHLO is given.
  void loginNeedsTlsAndIsNeverShown_data() {
    QTest::addColumn<bool>("live");
    QTest::newRow("live server without TLS") << true;
    QTest::newRow("closed port") << false;
  }
  void loginNeedsTlsAndIsNeverShown() {
    QFETCH(bool, live);
    ScriptedPrompts prompts;
    LoopbackSmtpServer server;
    const quint16 port = live ? server.Port() : ClosedPort();
    const std::string host = "smtp://me%40example.org:s3cret@127.0.0.1:" + std::to_string(port);
    auto* t = new TOvMailThread("me@example.org", "you@example.org", host, "s", "text", nullptr, nullptr);
    QSignalSpy finished(t, &TOvMailThread::Finished);
    const QList<QVariant> args = WaitFinished(finished);
    QCOMPARE(args.value(0).toBool(), false);
    QVERIFY(!args.value(1).toString().contains("s3cret"));
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(texts[0].find("s3cret") == std::string::npos, texts[0].c_str());
    QVERIFY2(texts[0].find("through 127.0.0.1:" + std::to_string(port) + ":") != std::string::npos, texts[0].c_str());
    for (const QByteArray& c : server.Commands())
      QVERIFY2(c.startsWith("EHLO") || c.startsWith("QUIT"), c.constData());
  }

  // A thread still running when its owner goes is cut off and joined: nothing runs afterwards, no box
  // appears, and the connection is closed. One without an owner belongs to the application.
  void runningThreadGoesWithItsOwner() {
    ScriptedPrompts prompts;
    LoopbackHttpServer server;
    server.SetHolding(true);  // answers nothing, neither to the web request nor as a mail server
    Calls calls;
    auto owner = std::make_unique<QObject>();
    QPointer<TOvWebThread> web = new TOvWebThread(Std(server.Url("/slow")), Lines("a=1\r\n"), owner.get(),
                                                  [&](TOvWebThread*) { calls.Record(); });
    QPointer<TOvMailThread> mail = new TOvMailThread("me@example.org", "you@example.org",
                                                     "127.0.0.1:" + std::to_string(server.Port()), "s", "t",
                                                     owner.get(), [&](TOvMailThread*) { calls.Record(); });
    QSignalSpy webFinished(web.data(), &TOvWebThread::Finished);
    QSignalSpy mailFinished(mail.data(), &TOvMailThread::Finished);
    QVERIFY(server.WaitForRequests(1));
    QTRY_COMPARE(server.OpenConnections(), 2);
    owner.reset();
    QVERIFY(web.isNull());
    QVERIFY(mail.isNull());
    QTRY_COMPARE(server.OpenConnections(), 0);
    QTest::qWait(100);
    QCOMPARE(calls.count, 0);
    QVERIFY(webFinished.isEmpty());
    QVERIFY(mailFinished.isEmpty());
    QVERIFY(prompts.Texts().empty());

    auto* unowned = new TOvWebThread(Std(server.Url("/slow")), nullptr, nullptr, nullptr);
    QCOMPARE(unowned->parent(), QCoreApplication::instance());
    delete unowned;
  }

  // A program that ends while its requests still wait for a server (they belong to the application)
  // ends cleanly: the requests are cut off and their threads joined (this program again, in the role
  // below, under the same sanitizers).
  void programEndsWhileRequestsRun() {
    LoopbackHttpServer server;
    server.SetHolding(true);
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {"--end-while-requests-run", QString::number(server.Port())});
    QVERIFY(program.waitForStarted());
    QVERIFY(server.WaitForRequests(1, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(server.OpenConnections(), 2, 30000);
    program.write("end\n");
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 30000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    QTRY_COMPARE(server.OpenConnections(), 0);
  }
};

// The role of programEndsWhileRequestsRun: starts a web request and a mail to the server at the given
// port, and ends the program when a line arrives on its input.
int EndWhileRequestsRun(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string port = argv[2];
  new TOvWebThread("http://127.0.0.1:" + port + "/slow", nullptr, nullptr, nullptr);
  new TOvMailThread("me@example.org", "you@example.org", "127.0.0.1:" + port, "s", "t", nullptr, nullptr);
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  return app.exec();
}

int main(int argc, char** argv) {
  // The loopback servers are reached directly, whatever proxy the environment names.
  qputenv("no_proxy", "127.0.0.1,localhost");
  qputenv("NO_PROXY", "127.0.0.1,localhost");
  if (argc == 3 && std::string(argv[1]) == "--end-while-requests-run") return EndWhileRequestsRun(argc, argv);
  QCoreApplication app(argc, argv);
  TestRequestThreads test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_requestthreads.moc"
