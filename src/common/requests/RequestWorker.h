// The worker thread under the web and mail request threads: one libcurl transfer that can be cut off.
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <QObject>

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace vellum {

// Owns a libcurl easy handle that its user sets up before Start. Start runs the transfer on a thread of
// its own and hands the outcome to done in the thread of target (the main thread), unless the worker was
// stopped first. The destructor stops the transfer at once (the thread waits on a wakeable poll) and
// joins the thread, so a target that owns its worker and destroys it in its own destructor can never
// receive a call after it has gone. Whatever the transfer reads (texts, lists, the upload) is kept here
// so it lives as long as the transfer. Connections are never kept for reuse: each is closed when its
// transfer ends.
class RequestWorker {
 public:
  // code: libcurl's result (0: done); reply: the last reply code of the server (0: none); error:
  // libcurl's message, empty when done.
  using Done = std::function<void(int code, long reply, const std::string& error)>;

  RequestWorker();
  ~RequestWorker();
  RequestWorker(const RequestWorker&) = delete;
  RequestWorker& operator=(const RequestWorker&) = delete;

  CURL* Handle() const { return easy_; }
  // A copy of text that stays valid (and in place) as long as the worker.
  const std::string& Keep(std::string text);
  // Takes over a list handed to libcurl.
  curl_slist* KeepList(curl_slist* list);
  // The bytes sent by an upload (the mail), read by libcurl from the worker thread.
  void SetUpload(std::string bytes);
  // Counts and drops the bytes of a reply.
  void DropReply();

  // How a redirect goes on: not at all (its reply is the outcome), with the same request to the new
  // address, or with a GET of it.
  enum class RedirectStep { Stop, Again, AgainAsGet };
  // Called on the worker thread for each redirect reply (status, the address that answered, the address
  // it names); without a rule, redirects are not looked at here. After most steps taken, a further
  // redirect ends the transfer as libcurl's "too many redirects".
  using RedirectRule = std::function<RedirectStep(long status, const std::string& from, const std::string& to)>;
  void FollowRedirects(int most, RedirectRule rule);

  // Nothing happens after a failed set-up: Start with a code reports it as the outcome at once (in
  // target's thread, through the event loop) without a transfer.
  void Start(QObject* target, Done done, int setupCode = 0);
  // Ends the transfer without reporting; waits for the thread.
  void Stop();

  // For the transfer's socket callbacks: a socket it opened, and closing one.
  void TrackSocket(int fd);
  int CloseTracked(int fd);

 private:
  void Run(QObject* target, Done done);
  // One transfer of the handle as it is set up; libcurl's result, or nothing when stopped.
  bool Transfer(int& result);
  static size_t ReadUpload(char* buffer, size_t size, size_t count, void* self);
  static size_t Drop(char* buffer, size_t size, size_t count, void* self);

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // The transfer's open sockets: Stop shuts them down, so that nothing can wait on a silent server (a
  // read, or the goodbye libcurl says to an SMTP server when the handle is cleaned up).
  std::mutex socketsMutex_;
  std::set<int> sockets_;
  std::deque<std::string> kept_;
  std::deque<curl_slist*> lists_;
  int redirectsLeft_ = 0;
  RedirectRule redirectRule_;
  std::string upload_;
  size_t uploaded_ = 0;
  char error_[256] = {};
};

}  // namespace vellum
