// The program's five message boxes.
#include "common/Messages.h"

#include "platform/UserPrompts.h"

namespace vellum {

// Shows notices and questions through Prompts(), blocking on nothing of its own and keeping just
// the caption as state. Notices carry fixed captions, questions use ProgramTitle as it stands at
// the call, and answers are mapped to the ID constants.
std::string ProgramTitle;

void ShowInfo(const std::string& text) {
  Prompts().Message({PromptKind::Information, "Information", text, PromptButtons::Ok});
}

void ShowWarning(const std::string& text) {
  Prompts().Message({PromptKind::Warning, "Warning!", text, PromptButtons::Ok});
}

void ShowError(const std::string& text) {
  Prompts().Message({PromptKind::Error, "Error!", text, PromptButtons::Ok});
}

int AskYesNo(const std::string& text) {
  // Every answer other than Yes counts as No.
  return Prompts().Message({PromptKind::Question, ProgramTitle, text, PromptButtons::YesNo}) == PromptAnswer::Yes
             ? IDYES
             : IDNO;
}

int AskYesNoCancel(const std::string& text) {
  switch (Prompts().Message({PromptKind::Question, ProgramTitle, text, PromptButtons::YesNoCancel})) {
    case PromptAnswer::Yes: return IDYES;
    case PromptAnswer::No: return IDNO;
    default: return IDCANCEL;
  }
}

}  // namespace vellum
