// Page password lists: section "globalpasswords", key "pass" + number, written owner-only.
#include "document/protection/PagePasswords.h"

#include <QCoreApplication>
#include <QMetaObject>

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
};
unsigned gAnswerSerial = 0;
std::map<std::string, std::map<int, SessionAnswer>>& Session() {
  static std::map<std::string, std::map<int, SessionAnswer>> answers;
  return answers;
}

// A cancelled question is no answer and is never kept among them: it holds only while the command
// that asked it runs (a search through the e-book, a print, showing a page reads a page more than
// once), so that it is not asked again at once. When the program's loop takes the next event (the
// reader's next command), it is forgotten and the page asks again.
std::map<std::string, std::set<int>>& Declined() {
  static std::map<std::string, std::set<int>> declined;
  return declined;
}
bool gForgetDeclinedQueued = false;
void Decline(const std::string& listFile, int number) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no loop to end the command by: the next read asks again
  Declined()[listFile].insert(number);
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
  // A wrong answer stays, in memory only, while its page is shown: a page is read more than once while
  // it is shown, and the reader is asked once; the next page shown (or "Reset passwords") forgets it.
  if (!opened) return;
  at->second.opened = true;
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
