// Page password lists: the numbered passwords of a document, kept in an INI file beside it.
#pragma once
#include <map>
#include <set>
#include <string>

namespace vellum {

// The list file a document's pages use. The authoring program uses the container's current list
// (its PasswordListName: "tmppass.vkp" in the work folder until the first save, then the document's
// name with ".vkp"); the reading program uses the document's file name with ".vzp". Empty when there
// is none (a reading document without a file name).
std::string PasswordListFile(const std::string& passwordListName, const std::string& kdxFileName);

// The text of password N (N and N - 128 name the same password); empty unless 0 < N < 255 and the
// list holds a value. The reading program asks for a password its list lacks (masked input box) and
// keeps an answer that opened its page for the rest of the run only, so it asks once. A cancelled
// question, and an answer that opened nothing (wrong or empty), is no answer and is never kept: it is
// not asked again while the command that asked it runs, and the reader's next command that needs the
// password asks again, whichever window or dialog asked it.
std::string ReadPagePassword(int n, const std::string& listFile);

// The reading program tells how an answer of this run did: a wrong one is forgotten (the page asks
// again); a right one, the first time, brings the question whether to keep it, and Yes writes it
// into the list (owner-only). Passwords the list already held are left as they are.
void PagePasswordTried(int n, const std::string& listFile, bool opened);
// Forgets the answers of this run for that list (the reader's "Reset passwords").
void ForgetSessionPagePasswords(const std::string& listFile);
// The reading program, at each change of the page shown: forgets the answers of this run that opened
// nothing (wrong or empty) on a page shown before, so that the page they failed asks again when the
// reader comes back to it, while the page shown now is not asked again each time it is read.
void ForgetWrongPagePasswords(const std::string& listFile);
// Forgets at once the questions the reader cancelled for that list (they are forgotten anyway when the
// command that asked them has ended).
void ForgetCancelledPagePasswords(const std::string& listFile);
// The reading program, right after an answer of this run failed: tells the reader and offers a new
// try. True when the reader wants one; the failed answer is then forgotten, so the next read asks.
bool OfferPagePasswordRetry(int n, const std::string& listFile);
// Counts the answers typed in this run: a page tells a new answer from the same text typed before.
unsigned PagePasswordAnswerSerial();
inline constexpr const char* kWrongPagePasswordQuestion =
    "This password does not open the page, so its text stays hidden.\r"
    "Do you want to type the password again? (No shows the page without its text; it asks again "
    "when you come back to it.)";
inline constexpr const char* kKeepPasswordQuestion =
    "Keep this password on this computer, so that the page opens without asking next time?";

inline constexpr int kMaxPagePasswords = 127;

// The numbered passwords of a list file ("pass1" to "pass127", empty ones left out).
std::map<int, std::string> ReadPagePasswordList(const std::string& listFile);
// Writes the passwords given into the list file at once (through a temporary file, owner-only) and
// takes the removed numbers out; the list's other entries stay. False, with the file as it was, when
// the list cannot be read or written.
bool WritePagePasswordList(const std::string& listFile, const std::map<int, std::string>& passwords,
                           const std::set<int>& removed);

// Keeps the key of password N in the list with an empty value.
void ErasePagePassword(int n, const std::string& listFile);

// What a document offers the two operations above: the document container implements it (or an
// adapter over it) with its current list file name and its file name.
class TPasswordListSource {
 public:
  virtual ~TPasswordListSource() = default;
  virtual std::string ListName() const = 0;          // the container's PasswordListName
  virtual std::string DocumentFileName() const = 0;  // the container's KDXFileName
};

std::string ReadPagePassword(int n, const TPasswordListSource& document);
void PagePasswordTried(int n, const TPasswordListSource& document, bool opened);
void ErasePagePassword(int n, const TPasswordListSource& document);
bool OfferPagePasswordRetry(int n, const TPasswordListSource& document);

}  // namespace vellum
