// The form of a button, the encoding of its fields, and where the collected text goes.
#include "views/forms/FormSubmission.h"

#include <algorithm>
#include <cstring>

#include "common/HtmlText.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"

namespace vellum {

// Works out what a form button submits. FindFormOf bounds the form within the page's objects,
// AppendFormPair adds one field at a time to the collected text, and PlanFormDelivery picks the
// destination from the form's method, with FormPostBody shaping a post. Further helpers test
// address schemes, take a mail action apart and wipe texts. Nothing is sent or opened here; the
// results go back to the caller.
FormRange FindFormOf(const std::vector<TKDXoggetto*>& objects, const TKDXoggetto* object) {
  FormRange range;
  range.last = objects.size();
  const auto at = std::find(objects.begin(), objects.end(), object);
  if (at == objects.end()) return range;
  const size_t index = static_cast<size_t>(at - objects.begin());
  // The test comes before the decrement, so the unsigned index stops after 0 instead of wrapping:
  // from index 3 it visits 2, 1, 0.
  for (size_t i = index; i-- > 0;) {
    if (objects[i] && objects[i]->Kind() == inizioForm) {
      range.first = i;
      range.formFound = true;
      range.formStart = objects[i];
      range.method = objects[i]->Record().U8(formstartrec::Method);
      break;
    }
  }
  if (!range.formFound) return range;
  for (size_t i = index + 1; i < objects.size(); ++i) {
    if (objects[i] && objects[i]->Kind() == inizioForm) {
      range.last = i;
      break;
    }
  }
  return range;
}

void AppendFormPair(std::string& text, const std::string& name, const std::string& value, uint8_t method, FormValueKind kind,
                    bool lastPair) {
  text += name;
  text += '=';
  switch (method) {
    case FormMethodAddress:
      text += UrlEscape(value);
      // With the button's pair last, the text reads like "a=1&b=2", with no "&" at its end.
      if (!lastPair) text += '&';
      break;
    case FormMethodPost:
      text += UrlEscape(value);
      text += "\r\n";
      break;
    case FormMethodMail:
      text += kind == FormValueKind::AsIs ? value : EscapeFormValue(value);
      text += "%0d";
      break;
    default: break;
  }
}

// "a=1\nb=2" becomes "a=1\r\nb=2\r\n", text already ended by CR LF stays as it is, and an empty
// text gives an empty body.
std::string FormPostBody(const std::string& collected) {
  // Lines end at CR, LF or CR LF; a last line without an end still counts.
  std::string body;
  size_t at = 0;
  while (at < collected.size()) {
    size_t end = at;
    while (end < collected.size() && collected[end] != '\r' && collected[end] != '\n') ++end;
    body.append(collected, at, end - at);
    body += "\r\n";
    if (end < collected.size() && collected[end] == '\r') ++end;
    if (end < collected.size() && collected[end] == '\n') ++end;
    at = end;
  }
  return body;
}

FormDelivery PlanFormDelivery(bool readOnly, const FormRange& form, const std::string& action, const std::string& collected) {
  FormDelivery d;
  if (!readOnly || !form.formFound) return d;
  auto open = [&](std::string address) {
    // With no address the delivery stays Nothing.
    if (address.empty()) return;
    d.kind = FormDelivery::OpenAddress;
    d.address = std::move(address);
  };
  if (action.empty()) {
    open(collected);
    return d;
  }
  switch (form.method) {
    // An action "find" and the text "q=x" open "find?q=x".
    case FormMethodAddress: open(action + "?" + collected); break;
    case FormMethodPost:
      d.kind = FormDelivery::Post;
      d.address = action;
      d.text = FormPostBody(collected);
      break;
    case FormMethodMail:
      d.kind = FormDelivery::Mail;
      d.address = action;
      d.text = collected;
      break;
    default: open(collected); break;
  }
  return d;
}

namespace {
// Only s is folded to lower case, so the prefix must be given in lower case.
bool StartsNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
// Strips spaces and control characters at both ends. Without the unsigned cast, bytes above 127
// could count as negative and be stripped too.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

bool IsPlainHttpAddress(const std::string& address) {
  const std::string a = Trimmed(address);
  return StartsNoCase(a, "http://") && a.size() > 7;
}

bool IsWebAddress(const std::string& address) {
  const std::string a = Trimmed(address);
  return IsPlainHttpAddress(a) || (StartsNoCase(a, "https://") && a.size() > 8);
}

bool IsMailtoAddress(const std::string& address) {
  const std::string a = Trimmed(address);
  return StartsNoCase(a, "mailto:") && a.size() > 7;
}

namespace {
// "%41" becomes 4 x 16 + 1 = 65, the letter A. A "%" without two hex digits after it is copied
// unchanged.
std::string PercentDecoded(const std::string& s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}
}  // namespace

MailAction SplitMailAction(const std::string& action) {
  MailAction m;
  const size_t q = action.find('?');
  // Trimming comes before decoding, so a space written as "%20" at either end survives.
  m.address = PercentDecoded(Trimmed(action.substr(0, q)));
  if (q == std::string::npos) return m;
  const std::string query = action.substr(q + 1);
  size_t at = 0;
  // The last field ends at the query's size, which puts at one past it and ends the loop.
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string field = query.substr(at, end - at);
    const size_t eq = field.find('=');
    std::string name = field.substr(0, eq);
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Decoding waits until the field is cut out, so an escaped "&" or "=" cannot split it:
    // "subject=a%26b" gives "a&b".
    const std::string value = eq == std::string::npos ? std::string() : PercentDecoded(field.substr(eq + 1));
    // When a name is repeated, the last value wins.
    if (name == "subject") m.subject = value;
    else if (name == "body") m.body = value;
    at = end + 1;
  }
  return m;
}

void WipeText(std::string& text) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to a text that is
  // about to be cleared.
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace vellum
