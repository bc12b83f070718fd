// The worker thread under the web and mail request threads: one libcurl transfer that can be cut off.
#include "common/requests/RequestWorker.h"

#include "common/requests/CurlLibrary.h"

#include <QMetaObject>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace vellum {

namespace {

curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* a) {
  const int fd = ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  static_cast<RequestWorker*>(self)->TrackSocket(fd);
  return fd;
}

int CloseSocket(void* self, curl_socket_t fd) { return static_cast<RequestWorker*>(self)->CloseTracked(fd); }

}  // namespace

RequestWorker::RequestWorker() {
  easy_ = curlapi::easy_init();
  multi_ = curlapi::multi_init();
  if (easy_) {
    curlapi::easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    // Worker threads must not meet signals (name look-ups time out without SIGALRM).
    curlapi::easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curlapi::easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    curlapi::easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    curlapi::easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
    curlapi::easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
    curlapi::easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
  }
}

RequestWorker::~RequestWorker() {
  Stop();
  if (multi_) {
    if (easy_) curlapi::multi_remove_handle(multi_, easy_);
    curlapi::multi_cleanup(multi_);
  }
  if (easy_) curlapi::easy_cleanup(easy_);
  for (curl_slist* l : lists_) curlapi::slist_free_all(l);
}

const std::string& RequestWorker::Keep(std::string text) {
  kept_.push_back(std::move(text));
  return kept_.back();
}

curl_slist* RequestWorker::KeepList(curl_slist* list) {
  if (list) lists_.push_back(list);
  return list;
}

void RequestWorker::SetUpload(std::string bytes) {
  upload_ = std::move(bytes);
  uploaded_ = 0;
  curlapi::easy_setopt(easy_, CURLOPT_READFUNCTION, &RequestWorker::ReadUpload);
  curlapi::easy_setopt(easy_, CURLOPT_READDATA, this);
  curlapi::easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
  curlapi::easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
}

void RequestWorker::DropReply() {
  curlapi::easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &RequestWorker::Drop);
  curlapi::easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

size_t RequestWorker::ReadUpload(char* buffer, size_t size, size_t count, void* self) {
  auto* w = static_cast<RequestWorker*>(self);
  const size_t n = std::min(size * count, w->upload_.size() - w->uploaded_);
  std::memcpy(buffer, w->upload_.data() + w->uploaded_, n);
  w->uploaded_ += n;
  return n;
}

size_t RequestWorker::Drop(char*, size_t size, size_t count, void* self) {
  // Ending here lets a stop cut off a long reply even between polls.
  return static_cast<RequestWorker*>(self)->stop_.load() ? 0 : size * count;
}

void RequestWorker::Start(QObject* target, Done done, int setupCode) {
  if (!easy_ || !multi_) setupCode = CURLE_FAILED_INIT;
  if (setupCode != 0) {
    // Without the library, why it is missing says more than libcurl's "failed initialization".
    const std::string why = curlapi::Load() ? curlapi::easy_strerror(static_cast<CURLcode>(setupCode)) : curlapi::Error();
    QMetaObject::invokeMethod(target, [done = std::move(done), setupCode, why] { done(setupCode, 0, why); },
                              Qt::QueuedConnection);
    return;
  }
  thread_ = std::thread([this, target, done = std::move(done)]() mutable { Run(target, std::move(done)); });
}

void RequestWorker::TrackSocket(int fd) {
  std::lock_guard<std::mutex> lock(socketsMutex_);
  sockets_.insert(fd);
}

int RequestWorker::CloseTracked(int fd) {
  // Under the lock, so that Stop never shuts down a number the system has meanwhile given to another file.
  std::lock_guard<std::mutex> lock(socketsMutex_);
  sockets_.erase(fd);
  return ::close(fd);
}

void RequestWorker::Stop() {
  stop_.store(true);
  if (multi_) curlapi::multi_wakeup(multi_);
  {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  if (thread_.joinable()) thread_.join();
}

void RequestWorker::FollowRedirects(int most, RedirectRule rule) {
  redirectsLeft_ = most;
  redirectRule_ = std::move(rule);
}

bool RequestWorker::Transfer(int& result) {
  result = CURLE_OK;
  if (curlapi::multi_add_handle(multi_, easy_) != CURLM_OK) {
    result = CURLE_FAILED_INIT;
    return true;
  }
  for (;;) {
    if (stop_.load()) return false;
    int running = 0;
    if (curlapi::multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      result = CURLE_RECV_ERROR;
      while (CURLMsg* m = curlapi::multi_info_read(multi_, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == easy_) result = m->data.result;
      break;
    }
    // Woken at once by Stop; otherwise at least once a second so libcurl can run its timers.
    if (curlapi::multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  curlapi::multi_remove_handle(multi_, easy_);
  return true;
}

void RequestWorker::Run(QObject* target, Done done) {
  int result = CURLE_OK;
  for (;;) {
    if (!Transfer(result)) return;
    if (result != CURLE_OK || !redirectRule_) break;
    long status = 0;
    char* to = nullptr;
    char* from = nullptr;
    curlapi::easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    curlapi::easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &to);
    curlapi::easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &from);
    if (status / 100 != 3 || !to || !*to) break;
    const RedirectStep step = redirectRule_(status, from ? std::string(from) : std::string(), to);
    if (step == RedirectStep::Stop) break;
    if (redirectsLeft_-- <= 0) {
      result = CURLE_TOO_MANY_REDIRECTS;
      std::snprintf(error_, sizeof error_, "%s", curlapi::easy_strerror(CURLE_TOO_MANY_REDIRECTS));
      break;
    }
    // Set from the worker thread only: the main thread is done with the handle once Start ran.
    const std::string next = to;
    curlapi::easy_setopt(easy_, CURLOPT_URL, next.c_str());
    if (step == RedirectStep::AgainAsGet) curlapi::easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  if (stop_.load()) return;
  long reply = 0;
  curlapi::easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply);
  std::string why;
  if (result != CURLE_OK)
    why = error_[0] ? std::string(error_) : std::string(curlapi::easy_strerror(static_cast<CURLcode>(result)));
  // The target joins this thread before it goes, so it is alive while the call is posted; the call
  // itself is dropped by Qt if the target is destroyed before the event loop delivers it.
  QMetaObject::invokeMethod(target, [done = std::move(done), code = result, reply, why] { done(code, reply, why); },
                            Qt::QueuedConnection);
}

}  // namespace vellum
