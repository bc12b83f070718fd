// The program's five message boxes, through the prompt seam.
#pragma once
#include <string>

namespace vellum {

// Caption of the two question boxes; set by the main window at start.
extern std::string ProgramTitle;

enum : int { IDCANCEL = 2, IDYES = 6, IDNO = 7 };

void ShowInfo(const std::string& text);     // "Information"
void ShowWarning(const std::string& text);  // "Warning!"
void ShowError(const std::string& text);    // "Error!"
int AskYesNo(const std::string& text);        // IDYES or IDNO
int AskYesNoCancel(const std::string& text);  // IDYES, IDNO or IDCANCEL

}  // namespace vellum
