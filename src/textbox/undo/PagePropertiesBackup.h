// Undo step of a page's properties (title, colours, background, header and footer, timed change, the
// HTML put at its start): the page's record and second stream as they were, put back into the copy the
// page view edits while it shows the page, else into the e-book's page, and the name the e-book's lists
// show for the page. It outlives the page view: a new header or footer shows the page again at once.
#pragma once
#include <optional>
#include <string>

#include "document/storage/TKDXrecord.h"
#include "document/undo/TKDXbackup.h"

namespace vellum {

class TKDXpage;

// What the properties of a page view's page are at one moment.
struct PageProperties {
  TKDXrecord record;
  std::optional<std::string> head;  // the second stream, when the page has one
  std::string shownName;            // the document's page as its lists name it
  static PageProperties Of(const TKDXpage& view);
  bool operator==(const PageProperties& o) const;
};

class PagePropertiesBackup : public TKDXbackup {
 public:
  // control is the page view; before is what its page's properties were before the change.
  PagePropertiesBackup(QObject* control, int32_t list, const std::string& caption, PageProperties before);
  // Puts the properties back; answers UndoNothingToSelect, or nullptr when the page is gone.
  QObject* Restore() override;
  // A page of the e-book can be found again by its number once its view went; a new page not yet
  // stored cannot.
  bool OutlivesPage() const override { return pageIndex_ >= 0; }

 private:
  PageProperties before_;
  int32_t pageIndex_ = -1;  // the page among the e-book's pages
};

}  // namespace vellum
