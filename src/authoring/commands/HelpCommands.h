// The Help menu: the help pages in the desktop's browser, the help viewer and the examples.
#pragma once
#include <string>

#include "authoring/commands/CommandContext.h"

namespace vellum {

// The program's HTML help page beside it ("help/index.html"), opened with the desktop's browser.
void HelpHowToUse(CommandContext& c);
// Starts this program again as a help viewer on the examples document; an information box names the
// missing file when there is none.
void Help1Click(CommandContext& c);
// Opens the examples document in this window, with the save question.
void OpenExamples(CommandContext& c);
// "Index" and "Help on...": only the editor's active control gets the focus.
void HelpContents(CommandContext& c);

inline constexpr const char* kMissingExamples =
    "Can't find examples directory. You may need to run setup to correct this problem. (";
inline constexpr const char* kMissingHelpPage = "Can't find the page on how to use help. You may need to run setup to correct this problem. (";

}  // namespace vellum
