// Page password lists: section "globalpasswords", key "pass" + number, written owner-only.
#include "document/protection/PagePasswords.h"

#include "common/NameText.h"
#include "common/system/ProgramProfile.h"
#include "platform/IniFile.h"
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
    std::string answer;
    if (!Prompts().InputBox("Vellumark", "Please insert password #" + std::to_string(number), answer, true))
      answer.clear();
    list.WriteString(kSection, key, answer);
    return answer;
  }
  return list.ReadString(kSection, key, "");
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

}  // namespace vellum
