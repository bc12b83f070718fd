// Moving between pages: the page-number box's rules.
#pragma once
#include "authoring/commands/CommandContext.h"

namespace vellum {

class TKDXset;

// Where the page-number box leads: the page and whether the number typed was at or above the number of
// page slots (the box then turns red).
struct PageBoxTarget {
  int page = 0;
  bool beyond = false;
};

// A number typed into the box (below 0 counts as 0) while mainPage is shown: deleted slots are skipped
// in the direction of travel; a number no page has leads to the first free number (the page count).
PageBoxTarget PageNumberTarget(const TKDXset& doc, int typed, int mainPage);
// Page +1 / -1 from the number the box shows: deleted slots are skipped the same way; never below 0.
PageBoxTarget PageStepTarget(const TKDXset& doc, int shown, int step);

// The box's number is shown: its colour says whether it is at or above the page count.
void GoToPageNumber(CommandContext& c);

// The page the page being edited changes to by itself when its time is up (its next slide), or -1:
// none, no page being edited, or the help viewer.
int32_t NextSlidePage(CommandContext& c);

}  // namespace vellum
