// The Help menu: the help pages in the desktop's browser, the help viewer and the examples.
#pragma once
#include <string>

#include "authoring/commands/CommandContext.h"

class QWidget;

namespace vellum {

// The program's HTML help page beside it ("help/index.html"), opened with the desktop's browser.
void HelpHowToUse(CommandContext& c);
// The help viewer on the examples document: the running one comes to the front, else this program
// starts again as one; an information box names the missing file when there is none.
void Help1Click(CommandContext& c);
// Brings a window to the front, out of its minimised state.
void BringForward(QWidget& window);
// Opens the examples document in this window, with the save question.
void OpenExamples(CommandContext& c);
// "Show demo..." and the first start's quick presentation: the demonstration e-book in the player.
void Mostrademo1Click(CommandContext& c);
// "Index" and "Help on...": the help page beside the program, as HelpHowToUse; the editor keeps the focus.
void HelpContents(CommandContext& c);
// "Contact us (online)...": the maker's contact page (kContactPageAddress) in the desktop's browser.
void OpenContactPage(CommandContext& c);
// "Other programs (online)...": the maker's page of its other programs (OtherProgramsAddress) in the
// desktop's browser.
void OpenOtherPrograms(CommandContext& c);

// The maker's contact page; the product's web address is the one the reading window's caption names.
inline constexpr const char* kContactPageAddress = "https://vellum.invalid/contact";
// The maker's pages in a language live under the base address and the language's number (1033 English).
inline constexpr const char* kMakerPagesAddress = "https://vellum.invalid/";
inline constexpr int kEnglishLanguage = 1033;
inline constexpr const char* kOtherProgramsPage = "programs.htm";
std::string OtherProgramsAddress();

inline constexpr const char* kMissingExamples =
    "Can't find examples directory. You may need to run setup to correct this problem. (";
inline constexpr const char* kMissingHelpPage = "Can't find the page on how to use help. You may need to run setup to correct this problem. (";

}  // namespace vellum
