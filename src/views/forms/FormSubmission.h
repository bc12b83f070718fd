// What a form button sends: which objects make up its form, the collected name=value text in the
// form's encoding, and where that text goes. Pure: the button view gathers the values and acts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class TKDXoggetto;

// Form start methods.
enum : uint8_t { FormMethodAddress = 1, FormMethodPost = 2, FormMethodMail = 4 };

// The part of a page's object list (text order) that is the form of one of its objects.
struct FormRange {
  size_t first = 0, last = 0;  // objects first..last-1
  bool formFound = false;      // a form start precedes the object
  uint8_t method = 0;          // the form start's method byte (0 without a form start)
  const TKDXoggetto* formStart = nullptr;
};
// The nearest form start before the object opens its form, which runs up to the next form start or
// the end of the list; without a form start before the object the form is the whole list and has no
// method. Several forms on one page each keep their own fields.
FormRange FindFormOf(const std::vector<TKDXoggetto*>& objects, const TKDXoggetto* object);

// How a field's value is written: hidden fields, radio buttons and check boxes go into a mail as they
// are, the others escaped.
enum class FormValueKind : uint8_t { Plain, AsIs };

// Appends name, "=" and the value encoded by the method: 1 URL-escaped and "&"; 2 URL-escaped and CR
// LF; 4 escaped for mail (unless AsIs) and "%0d"; any other method the name and "=" alone. The
// button's own pair (lastPair) has no "&" after it with method 1.
void AppendFormPair(std::string& text, const std::string& name, const std::string& value, uint8_t method, FormValueKind kind,
                    bool lastPair = false);

// The post body of a collected text: its lines, each ended by CR LF.
std::string FormPostBody(const std::string& collected);

// Where a submission goes once collected.
struct FormDelivery {
  enum Kind { Nothing, OpenAddress, Post, Mail } kind = Nothing;
  std::string address;  // the address to open, the URL to post to, or the mail's recipient
  std::string text;     // the post body or the mail body
};
// Only a read-only (reading) button inside a form sends; an empty action opens the collected text
// itself; method 1 opens action "?" text; 2 posts; 4 mails; other methods open the collected text.
FormDelivery PlanFormDelivery(bool readOnly, const FormRange& form, const std::string& action, const std::string& collected);

// The scheme test every address a document names passes before it leaves the program: http, https
// (and mailto where mail is meant), compared without regard to case.
bool IsWebAddress(const std::string& address);
bool IsPlainHttpAddress(const std::string& address);
bool IsMailtoAddress(const std::string& address);

// A mail form's action taken apart: the address before any "?", and from the query after it the
// "subject" and "body" fields (names in any case, percent escapes decoded); other fields are dropped.
struct MailAction {
  std::string address, subject, body;
};
MailAction SplitMailAction(const std::string& action);

// Overwrites a text that held form values (passwords among them) before it is freed.
void WipeText(std::string& text);

}  // namespace vellum
