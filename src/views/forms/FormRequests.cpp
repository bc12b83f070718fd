// Form posts and mails handed to the web and mail request threads.
#include "views/forms/FormRequests.h"

#include <memory>

#include "common/requests/TOvMailThread.h"
#include "common/requests/TOvWebThread.h"
#include "platform/Streams.h"

namespace vellum {

namespace {

bool& SetUpOfferedWhenNotSent() {
  static bool offered = false;
  return offered;
}

// The application owns each request (no receiver): it runs on when the page that sent it is left, and
// is cut off and joined when the program ends.
class ThreadSender : public FormRequestSender {
 public:
  void Post(const std::string& url, const std::string& body) override {
    auto stream = std::make_unique<TMemoryStream>(std::vector<uint8_t>(body.begin(), body.end()));
    new TOvWebThread(url, std::move(stream), nullptr, nullptr);
  }
  void Mail(const FormMailRequest& m) override {
    auto* thread = new TOvMailThread(m.sender, m.recipient, m.smtpHost, m.subject, m.body, nullptr, nullptr);
    if (SetUpOfferedWhenNotSent()) thread->OfferSetUpWhenNotSent([] { RunFormMailSetup(); });
  }
};

ThreadSender gThreads;
FormRequestSender* gSender = nullptr;
FormMailSetup& MailSetup() {
  static FormMailSetup setup;
  return setup;
}

}  // namespace

FormRequestSender& FormRequests() { return gSender ? *gSender : gThreads; }
void SetFormRequests(FormRequestSender* sender) { gSender = sender; }

void SetFormMailSetup(FormMailSetup setup, bool offeredWhenNotSent) {
  SetUpOfferedWhenNotSent() = setup && offeredWhenNotSent;
  MailSetup() = std::move(setup);
}
void RunFormMailSetup() {
  if (MailSetup()) MailSetup()();
}

}  // namespace vellum
