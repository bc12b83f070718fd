// The dialog services' file slots: printing, export and import, finding files, a new e-book, the
// e-book's options and the quick presentation.
#include "authoring/commands/DialogServices.h"

#include "authoring/commands/CommandContext.h"

namespace vellum {

void DialogServices::SetPrintDialog(PrintDialog f) {
  printDialog_ = f ? std::move(f) : [](CommandContext& c, int) {
    ShowStandIn(c, kNoPrintDialog);
    return false;
  };
}

// The three slots are tested separately but replaced together: an empty argument puts the fallback
// over a dialog set earlier.
void DialogServices::SetExchangeDialogs(ExportDialog exportDialog, ImportDialog importDialog, HtmlOpenChoice htmlOpenChoice) {
  exportDialog_ = exportDialog ? std::move(exportDialog) : [](CommandContext& c, const ExportRequest&) {
    ShowStandIn(c, kNoExchangeDialogs);
    return ExportAnswer{};
  };
  importDialog_ = importDialog ? std::move(importDialog) : [](CommandContext& c, const ImportRequest&) {
    ShowStandIn(c, kNoExchangeDialogs);
    // Leaves accepted and ok false and page -1, so there is no page to show.
    return ImportAnswer{};
  };
  htmlOpenChoice_ = htmlOpenChoice ? std::move(htmlOpenChoice) : [](CommandContext& c, const std::string&) {
    ShowStandIn(c, kNoExchangeDialogs);
    return HtmlOpenAnswer{};
  };
}

void DialogServices::SetFileFinder(FileFinder f) {
  fileFinder_ = f ? std::move(f) : [](CommandContext& c, const FindFileRequest&) {
    ShowStandIn(c, kNoFileFinder);
    return FindFileResult{};
  };
}

// The slot is called unchecked, so SetFileFinder must have run before, if only with an empty
// function.
FindFileResult DialogServices::FindFile(CommandContext& c, const FindFileRequest& request) const {
  return fileFinder_(c, request);
}

void DialogServices::SetNewHypertext(NewHypertext f) {
  newHypertext_ = f ? std::move(f) : [](CommandContext& c, const NewHypertextRequest&) {
    ShowStandIn(c, kNoNewHypertext);
    // An empty chosenFile also stands for an empty document; only ok = false marks the refusal.
    return NewHypertextResult{};
  };
}

NewHypertextResult DialogServices::ChooseNewHypertext(CommandContext& c, const NewHypertextRequest& request) const {
  return newHypertext_(c, request);
}

void DialogServices::SetHypertextOptionsDialog(HypertextOptionsDialog f) {
  hypertextOptions_ = f ? std::move(f) : [](CommandContext& c, bool) {
    ShowStandIn(c, kNoHypertextOptions);
    return false;
  };
}

void DialogServices::SetQuickPresentation(QuickPresentation f) {
  // Returns nothing, so the caller cannot tell the message from a presentation.
  quickPresentation_ = f ? std::move(f) : [](CommandContext& c) { ShowStandIn(c, kNoPresentation); };
}

}  // namespace vellum
