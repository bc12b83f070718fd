// Page password lists: section "globalpasswords", key "pass" + number, written owner-only.
#include "document/protection/PagePasswords.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <filesystem>
#include <map>

#include "common/NameText.h"
#include "common/system/ProgramProfile.h"
#include "document/protection/TCrypto.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"

namespace vellum {

namespace {
constexpr const char* kSection = "globalpasswords";
constexpr unsigned kListFileMode = 0600;

// The password number of a page password byte, or 0 when it names none.
int PasswordNumber(int n) {
  if (n <= 0 || n >= 255) return 0;
  return n % 128;
}

// The reading program's answers of this run, by list file and password number: kept in memory only,
// written to the list when the reader chooses to keep a password that opened its page.
struct SessionAnswer {
  std::string password;
  bool decided = false;  // the reader was asked whether to keep it
  bool opened = false;   // it opened a page
  bool shownBefore = false;  // it failed on a page shown before the current one
  unsigned heldFor = 0;      // it opened nothing: held only for the command it was typed in (see Hold)
};
unsigned gAnswerSerial = 0;
std::map<std::string, std::map<int, SessionAnswer>>& Session() {
  static std::map<std::string, std::map<int, SessionAnswer>> answers;
  return answers;
}

// A cancelled question, and an answer that opened nothing (wrong or empty), is no answer for later: it
// holds only while the command that asked it runs (a search through the e-book, a print, showing a page
// or a preview reads a page more than once), so that it is not asked again at once. A wrong or empty
// answer is forgotten when control is back in the loop the command came from (the reader's next command,
// in the window or the dialog that asked); a box the command opens meanwhile (the question whether to
// type the password again, the next page's question) runs a loop of its own: that is not the command's
// end. A cancelled question is forgotten at the next turn of the program's loop (see Decline).
std::map<std::string, std::map<int, unsigned>>& Declined() {  // password number -> its hold
  static std::map<std::string, std::map<int, unsigned>> declined;
  return declined;
}
unsigned gHoldSerial = 0;

void Release(const std::string& listFile, int number, unsigned hold) {
  if (const auto lists = Declined().find(listFile); lists != Declined().end()) {
    if (const auto at = lists->second.find(number); at != lists->second.end() && at->second == hold) lists->second.erase(at);
    if (lists->second.empty()) Declined().erase(lists);
  }
  if (const auto lists = Session().find(listFile); lists != Session().end()) {
    const auto at = lists->second.find(number);
    if (at == lists->second.end() || at->second.heldFor != hold) return;
    SecureZero(at->second.password.data(), at->second.password.size());
    lists->second.erase(at);
  }
}

// Deleted later, which Qt does only once control has returned to the loop the deletion was asked from
// (never inside a box the command opens): its end releases what it holds.
class CommandHold : public QObject {
 public:
  CommandHold(std::string listFile, int number, unsigned hold) : listFile_(std::move(listFile)), number_(number), hold_(hold) {}
  ~CommandHold() override { Release(listFile_, number_, hold_); }

 private:
  std::string listFile_;
  int number_;
  unsigned hold_;
};

// A hold on that password for the command now running; 0 when there is no loop to end the command by.
unsigned Hold(const std::string& listFile, int number) {
  if (!QCoreApplication::instance()) return 0;
  const unsigned hold = ++gHoldSerial;
  (new CommandHold(listFile, number, hold))->deleteLater();
  return hold;
}

// Cancelled questions are forgotten together at the next turn of the program's loop: held until a
// deferred deletion, a question cancelled while the reading window starts kept the window from
// showing another page.
bool gForgetDeclinedQueued = false;
void Decline(const std::string& listFile, int number) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no loop to end the command by: the next read asks again
  Declined()[listFile][number] = 0;
  if (gForgetDeclinedQueued) return;
  gForgetDeclinedQueued = true;
  QMetaObject::invokeMethod(
      app,
      [] {
        gForgetDeclinedQueued = false;
        Declined().clear();
      },
      Qt::QueuedConnection);
}

void HoldWrongAnswer(const std::string& listFile, int number, SessionAnswer& answer) {
  if (answer.heldFor == 0) answer.heldFor = Hold(listFile, number);
}
}  // namespace

std::string PasswordListFile(const std::string& passwordListName, const std::string& kdxFileName) {
  if ((CurrentProgramProfile() == ProgramProfile::Reading)) return kdxFileName.empty() ? std::string() : ChangeFileExtension(kdxFileName, ".vzp");
  return passwordListName;
}

std::string ReadPagePassword(int n, const std::string& listFile) {
  const int number = PasswordNumber(n);
  if (number == 0 || listFile.empty()) return {};
  TIniFile list(listFile, kListFileMode);
  const std::string key = "pass" + std::to_string(number);
  if ((CurrentProgramProfile() == ProgramProfile::Reading) && !list.ValueExists(kSection, key)) {
    if (const auto declined = Declined().find(listFile); declined != Declined().end() && declined->second.count(number))
      return {};
    auto& answers = Session()[listFile];
    if (const auto known = answers.find(number); known != answers.end()) return known->second.password;
    std::string answer;
    const bool given = Prompts().InputBox("Vellumview", "Please insert password #" + std::to_string(number), answer, true);
    ++gAnswerSerial;
    if (!given) {
      SecureZero(answer.data(), answer.size());
      Decline(listFile, number);
      return {};
    }
    answers[number] = SessionAnswer{answer};
    if (answer.empty()) HoldWrongAnswer(listFile, number, answers[number]);  // an empty answer opens nothing
    return answer;
  }
  return list.ReadString(kSection, key, "");
}

void PagePasswordTried(int n, const std::string& listFile, bool opened) {
  const int number = PasswordNumber(n);
  auto lists = Session().find(listFile);
  if (number == 0 || lists == Session().end()) return;
  const auto at = lists->second.find(number);
  if (at == lists->second.end()) return;
  // A wrong answer stays, in memory only, while the command that asked it runs and its page is shown: a
  // page is read more than once while it is shown, and the reader is asked once; the end of the command,
  // the next page shown or "Reset passwords" forgets it.
  if (!opened) {
    HoldWrongAnswer(listFile, number, at->second);
    return;
  }
  at->second.opened = true;
  at->second.heldFor = 0;
  if (at->second.decided) return;
  at->second.decided = true;
  const PromptAnswer keep = Prompts().Message({PromptKind::Question, "Vellumview", kKeepPasswordQuestion, PromptButtons::YesNo});
  if (keep != PromptAnswer::Yes) return;
  TIniFile list(listFile, kListFileMode);
  list.WriteString(kSection, "pass" + std::to_string(number), at->second.password);
}

void ForgetSessionPagePasswords(const std::string& listFile) {
  Declined().erase(listFile);
  const auto lists = Session().find(listFile);
  if (lists == Session().end()) return;
  for (auto& [number, answer] : lists->second) SecureZero(answer.password.data(), answer.password.size());
  Session().erase(lists);
}

void ForgetWrongPagePasswords(const std::string& listFile) {
  const auto lists = Session().find(listFile);
  if (lists == Session().end()) return;
  // The answers that failed on the page shown until now stay while that page may still be read; the
  // next change of page forgets them.
  for (auto at = lists->second.begin(); at != lists->second.end();) {
    if (at->second.opened || !at->second.shownBefore) {
      at->second.shownBefore = !at->second.opened;
      ++at;
      continue;
    }
    SecureZero(at->second.password.data(), at->second.password.size());
    at = lists->second.erase(at);
  }
}

void ForgetCancelledPagePasswords(const std::string& listFile) { Declined().erase(listFile); }

bool OfferPagePasswordRetry(int n, const std::string& listFile) {
  const int number = PasswordNumber(n);
  auto lists = Session().find(listFile);
  if (number == 0 || lists == Session().end() || !lists->second.count(number)) return false;
  const PromptAnswer again =
      Prompts().Message({PromptKind::Question, "Vellumview", kWrongPagePasswordQuestion, PromptButtons::YesNo});
  if (again != PromptAnswer::Yes) return false;
  SessionAnswer& answer = lists->second[number];
  SecureZero(answer.password.data(), answer.password.size());
  lists->second.erase(number);
  return true;
}

bool OfferPagePasswordRetry(int n, const TPasswordListSource& document) {
  return OfferPagePasswordRetry(n, PasswordListFile(document.ListName(), document.DocumentFileName()));
}

unsigned PagePasswordAnswerSerial() { return gAnswerSerial; }

void PagePasswordTried(int n, const TPasswordListSource& document, bool opened) {
  PagePasswordTried(n, PasswordListFile(document.ListName(), document.DocumentFileName()), opened);
}

void ErasePagePassword(int n, const std::string& listFile) {
  const int number = PasswordNumber(n);
  if (number == 0 || listFile.empty()) return;
  TIniFile list(listFile, kListFileMode);
  list.WriteString(kSection, "pass" + std::to_string(number), "");
}

std::string ReadPagePassword(int n, const TPasswordListSource& document) {
  return ReadPagePassword(n, PasswordListFile(document.ListName(), document.DocumentFileName()));
}

void ErasePagePassword(int n, const TPasswordListSource& document) {
  ErasePagePassword(n, PasswordListFile(document.ListName(), document.DocumentFileName()));
}

std::map<int, std::string> ReadPagePasswordList(const std::string& listFile) {
  std::map<int, std::string> passwords;
  if (listFile.empty()) return passwords;
  const TIniFile list(listFile, kListFileMode);
  for (int n = 1; n <= kMaxPagePasswords; ++n) {
    std::string text = list.ReadString(kSection, "pass" + std::to_string(n), "");
    if (!text.empty()) passwords[n] = std::move(text);
  }
  return passwords;
}

bool WritePagePasswordList(const std::string& listFile, const std::map<int, std::string>& passwords,
                           const std::set<int>& removed) {
  if (listFile.empty()) return false;
  IniDocument list;
  try {
    if (std::error_code ec; std::filesystem::exists(listFile, ec)) {
      const std::vector<uint8_t> bytes = ReadWholeFile(listFile);
      list.Parse(std::string(bytes.begin(), bytes.end()));
    }
  } catch (const EStreamError&) {
    return false;  // a list that cannot be read is not overwritten
  }
  list.EnsureSection(kSection);
  for (const auto& [number, text] : passwords) list.Write(kSection, "pass" + std::to_string(number), text);
  for (int number : removed) list.DeleteKey(kSection, "pass" + std::to_string(number));
  std::string text = list.Serialize();
  try {
    WriteFileAtomically(listFile, text.data(), text.size(), kListFileMode);
  } catch (const EStreamError&) {
    SecureZero(text.data(), text.size());
    return false;
  }
  SecureZero(text.data(), text.size());
  return true;
}

}  // namespace vellum
