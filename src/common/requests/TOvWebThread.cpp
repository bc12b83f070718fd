// One HTTP request (GET, or POST of a stream) on a worker thread of its own, reported in the main thread.
#include "common/requests/TOvWebThread.h"

#include "common/requests/CurlLibrary.h"

#include <QCoreApplication>
#include <cctype>

#include "common/requests/RequestWorker.h"
#include "common/Messages.h"
#include "platform/Streams.h"

namespace vellum {

namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectSeconds = 30;
constexpr long kRequestSeconds = 120;

// The whole stream from its start; a stream that cannot be read gives what was read.
std::string StreamBytes(TStream& s) {
  std::string bytes;
  try {
    s.SetPosition(0);
    const int64_t n = s.Remaining();
    if (n > 0) {
      bytes.resize(static_cast<size_t>(n));
      bytes.resize(s.Read(bytes.data(), bytes.size()));
    }
  } catch (const EStreamError&) {
  }
  return bytes;
}

// Scheme, host and port of a web address (the port filled in from the scheme); empty when it is none.
std::string Origin(const std::string& url) {
  CURLU* u = curlapi::url();
  if (!u) return {};
  std::string out;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (curlapi::url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curlapi::url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curlapi::url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curlapi::url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    std::string s = scheme, h = host;
    for (std::string* t : {&s, &h})
      for (char& c : *t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "http" || s == "https") out = s + "://" + h + ":" + port;
  }
  curlapi::free(scheme);
  curlapi::free(host);
  curlapi::free(port);
  curlapi::url_cleanup(u);
  return out;
}

}  // namespace

bool TOvWebThread::PostMayFollow(const std::string& from, const std::string& to) {
  const std::string origin = Origin(from);
  return !origin.empty() && origin == Origin(to);
}

TOvWebThread::TOvWebThread(std::string url, std::unique_ptr<TStream> post, QObject* receiver,
                           Completion completion, std::string shownUrl)
    : QObject(receiver ? receiver : QCoreApplication::instance()),
      url_(std::move(url)),
      shownUrl_(shownUrl.empty() ? url_ : std::move(shownUrl)),
      receiver_(receiver),
      hasReceiver_(receiver != nullptr),
      hasCompletion_(static_cast<bool>(completion)),
      completion_(std::move(completion)),
      worker_(std::make_unique<RequestWorker>()) {
  CURL* h = worker_->Handle();
  int setup = CURLE_FAILED_INIT;
  if (h) {
    curlapi::easy_setopt(h, CURLOPT_URL, worker_->Keep(url_).c_str());
    // Only web addresses, also after a redirect: a redirect never reaches a file or another protocol.
    setup = curlapi::easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    if (setup == CURLE_OK) setup = curlapi::easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (post) {
      // The data goes to no other origin than the one the form names: redirects are looked at here.
      worker_->FollowRedirects(static_cast<int>(kMaxRedirects), [this, posting = true](long status, const std::string& from,
                                                                                        const std::string& to) mutable {
        if (!PostMayFollow(from, to)) return RequestWorker::RedirectStep::Stop;
        if (status == 307 || status == 308) {
          if (posting) postedTo_ = to;
          return RequestWorker::RedirectStep::Again;
        }
        if (status != 301 && status != 302 && status != 303) return RequestWorker::RedirectStep::Stop;
        posting = false;  // the new address is fetched without the data
        return RequestWorker::RedirectStep::AgainAsGet;
      });
    } else {
      curlapi::easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curlapi::easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    }
    curlapi::easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curlapi::easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curlapi::easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curlapi::easy_setopt(h, CURLOPT_TIMEOUT, kRequestSeconds);
    curlapi::easy_setopt(h, CURLOPT_USERAGENT, "Vellumark[]");
    worker_->DropReply();
    if (post) {
      const std::string& bytes = worker_->Keep(StreamBytes(*post));
      post.reset();
      curlapi::easy_setopt(h, CURLOPT_POST, 1L);
      curlapi::easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
      curlapi::easy_setopt(h, CURLOPT_POSTFIELDS, bytes.c_str());
      // No "Expect: 100-continue" round before the body: servers that do not know it would stall.
      curl_slist* headers = curlapi::slist_append(nullptr, "Content-Type: application/octet-stream");
      headers = curlapi::slist_append(headers, "Expect:");
      curlapi::easy_setopt(h, CURLOPT_HTTPHEADER, worker_->KeepList(headers));
    } else {
      curlapi::easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
  }
  worker_->Start(this, [this](int code, long reply, const std::string&) { Ended(code == CURLE_OK ? static_cast<int>(reply) : 0); },
                 setup);
}

TOvWebThread::~TOvWebThread() {
  // Before the QObject part goes: the worker may be posting to this object until it is joined.
  worker_.reset();
}

void TOvWebThread::Ended(int status) {
  if (status > 0) {
    if (!hasCompletion_) {
      QPointer<TOvWebThread> alive(this);
      ShowInfo((postedTo_.empty() ? shownUrl_ : postedTo_) + " [" + std::to_string(status) + "]");
      if (!alive) return;  // its owner went while the box was up
    } else if (status / 100 == 2 && (receiver_ || !hasReceiver_) && completion_) {
      QPointer<TOvWebThread> alive(this);
      completion_(this);
      if (!alive) return;
    }
  }
  Q_EMIT Finished(status);
  deleteLater();
}

}  // namespace vellum
