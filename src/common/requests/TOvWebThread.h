// One HTTP request (GET, or POST of a stream) on a worker thread of its own, reported in the main thread.
#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

namespace vellum {

class TStream;
class RequestWorker;

// Starts at once: a GET of url, or with a post stream a POST of its bytes with the user agent
// "Vellumark[]" and the content type "application/octet-stream". Only http and https addresses are
// requested; certificates are verified, redirects are followed at most a few times (to http and https
// only) and a request that takes too long ends. A POST follows redirects within its origin only (same
// scheme, host and port): 307 and 308 send the data again, other redirects fetch the new address; a
// redirect elsewhere (https to http included) is not followed and its reply is the outcome.
//
// When the request has ended, in the main thread:
// - with a completion: it runs only after a reply with a 2xx status (and, when it has a receiver, only
//   while the receiver lives);
// - without one: once a reply arrived, the information box shows where the data went + " [" + status +
//   "]": shownUrl (url when empty; a caller whose url carries secrets passes a shown form without
//   them), or the address a redirect sent the post to;
// - a request that found no reply (no server, a refused address, a time-out) ends quietly;
// - Finished(status) is sent (status 0 without a reply), and the object then deletes itself.
//
// Ownership: the receiver owns the request (without a receiver, the application does); when the owner
// goes first, the request is cut off and its thread joined in the destructor, so no thread outlives the
// objects of its window. Connect to Finished right after creating it (it is delivered by the event loop).
class TOvWebThread : public QObject {
  Q_OBJECT
 public:
  using Completion = std::function<void(TOvWebThread* sender)>;

  // post: the bytes to post, taken over (nullptr makes the request a GET); the caller must not use the
  // stream afterwards. receiver: the completion's object and the request's owner (may be null).
  TOvWebThread(std::string url, std::unique_ptr<TStream> post, QObject* receiver, Completion completion,
               std::string shownUrl = {});
  ~TOvWebThread() override;  // cuts the request off and joins its thread
  TOvWebThread(const TOvWebThread&) = delete;
  TOvWebThread& operator=(const TOvWebThread&) = delete;

  const std::string& Url() const { return url_; }

  // Whether a post answered from `from` may follow a redirect to `to`: both web addresses of one origin.
  static bool PostMayFollow(const std::string& from, const std::string& to);

 Q_SIGNALS:
  // The request has ended; status is the reply's HTTP status, 0 when no reply arrived.
  void Finished(int status);

 private:
  void Ended(int status);

  std::string url_;
  std::string shownUrl_;
  std::string postedTo_;  // the last address a redirect sent the post to (written by the worker thread)
  QPointer<QObject> receiver_;
  bool hasReceiver_;  // a completion with an object runs only while the object lives
  bool hasCompletion_;
  Completion completion_;
  std::unique_ptr<RequestWorker> worker_;
};

}  // namespace vellum
