// Where a form's post and e-mail go: the web and mail request threads, or what a test puts there.
#pragma once
#include <functional>
#include <string>

namespace vellum {

struct FormMailRequest {
  std::string sender, recipient, smtpHost, subject, body;
};

class FormRequestSender {
 public:
  virtual ~FormRequestSender() = default;
  // Posts body to url in the background; the request tells the user how the server answered.
  virtual void Post(const std::string& url, const std::string& body) = 0;
  // Sends the mail in the background; the request tells the user when it could not be sent.
  virtual void Mail(const FormMailRequest& mail) = 0;
};

// The sender in force: the request threads unless a test installed its own.
FormRequestSender& FormRequests();
// Installs sender (not owned); nullptr restores the request threads.
void SetFormRequests(FormRequestSender* sender);

// Shown when a mail form is sent before the user's e-mail address is known ("email1" empty): the
// e-mail set-up, which stores "email1" and "smtp1". The window that has that dialog installs it; with
// offeredWhenNotSent (a program with no menu item for the set-up), a form's mail that could not be sent
// offers it too.
using FormMailSetup = std::function<void()>;
void SetFormMailSetup(FormMailSetup setup, bool offeredWhenNotSent = false);
void RunFormMailSetup();

}  // namespace vellum
