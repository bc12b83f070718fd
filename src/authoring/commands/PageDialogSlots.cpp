// The dialog services' page slots: choosing pages, the summary, the search and keywords windows, styles,
// fonts, page properties and slides.
#include "authoring/commands/DialogServices.h"

#include "authoring/commands/CommandContext.h"

namespace vellum {

// Holds one replaceable callable for each page dialog and forwards each request to it. A setter
// given an empty function installs a fallback that calls ShowStandIn and answers as if the user
// had cancelled, so commands need no separate path for an absent dialog. The forwarding methods
// call their slot untested, which relies on it having been filled first.
void DialogServices::SetPageChooser(PageChooser f) {
  pageChooser_ = f ? std::move(f) : [](CommandContext& c) {
    ShowStandIn(c, kNoPageChooser);
    return PageChoiceResult{};
  };
}

PageChoiceResult DialogServices::ChoosePages(CommandContext& c) const { return pageChooser_(c); }

// The fallback's answer has ok false but still carries clickMode 1, so ok must be read before the
// other fields.
void DialogServices::SetPageIndexChooser(PageIndexChooser f) {
  pageIndexChooser_ = f ? std::move(f) : [](CommandContext& c) {
    ShowStandIn(c, kNoPageIndexChooser);
    return PageIndexChoice{};
  };
}

PageIndexChoice DialogServices::ChoosePageIndex(CommandContext& c) const { return pageIndexChooser_(c); }

void DialogServices::SetSearchWindow(SearchWindow f) {
  searchWindow_ = f ? std::move(f) : [](CommandContext& c, SearchTab, SearchStep) { ShowStandIn(c, kNoSearchWindow); };
}

void DialogServices::ShowSearch(CommandContext& c, SearchTab tab, SearchStep step) const { searchWindow_(c, tab, step); }

void DialogServices::SetKeywordsWindow(KeywordsWindow f) {
  keywordsWindow_ = f ? std::move(f) : [](CommandContext& c) { ShowStandIn(c, kNoKeywordsWindow); };
}

void DialogServices::ShowKeywords(CommandContext& c) const { keywordsWindow_(c); }

void DialogServices::SetStyleDialog(StyleDialog f) {
  styleDialog_ = f ? std::move(f) : [](CommandContext& c, const StyleDialogRequest&) {
    ShowStandIn(c, kNoStyleDialog);
    return StyleDialogResult{};
  };
}

void DialogServices::SetStyleQuestion(StyleQuestion f) {
  styleQuestion_ = f ? std::move(f) : [](CommandContext& c, const std::string&) {
    ShowStandIn(c, kNoStyleDialog);
    return int(StyleCancelled);
  };
}

StyleDialogResult DialogServices::EditStyles(CommandContext& c, const StyleDialogRequest& request) const {
  return styleDialog_(c, request);
}

int DialogServices::AskStyleQuestion(CommandContext& c, const std::string& styleName) const {
  return styleQuestion_(c, styleName);
}

// The fallback leaves the caller's font untouched and returns false.
void DialogServices::SetFontChooser(FontChooser f) {
  fontChooser_ = f ? std::move(f) : [](CommandContext& c, TMyFont&) {
    ShowStandIn(c, kNoFontChooser);
    return false;
  };
}

bool DialogServices::ChooseFont(CommandContext& c, TMyFont& font) const { return fontChooser_(c, font); }

void DialogServices::SetPagePropertiesDialog(PagePropertiesDialog f) {
  pageProperties_ = f ? std::move(f) : [](CommandContext& c, const PagePropertiesRequest&) {
    ShowStandIn(c, kNoPageProperties);
    return false;
  };
}

bool DialogServices::EditPageProperties(CommandContext& c, const PagePropertiesRequest& request) const {
  return pageProperties_(c, request);
}

void DialogServices::SetSlidesDialog(SlidesDialog f) {
  slidesDialog_ = f ? std::move(f) : [](CommandContext& c, TKDXoggetto*) {
    ShowStandIn(c, kNoSlidesDialog);
    return false;
  };
}

// Slides1Click calls this while the editor shows no page, and puts the page back whatever the
// answer is.
bool DialogServices::EditSlides(CommandContext& c, TKDXoggetto* startPage) const { return slidesDialog_(c, startPage); }

}  // namespace vellum
