// Deleting objects from the e-book's archives: where each is used (looked up on a copy a worker may
// read), and the deletion itself, every reference dropped first, as one undo step.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

// The texts of the reference codes TKDXoggetto::RefersTo answers (0 to 16); "" for others.
std::string ReferenceLabel(int code);

// Copies of the live pages and custom objects, taken on the main thread. A worker asks them where an
// object is used while the user's document stays untouched by it (the copies read only the document's
// records, which do not change while the deletion dialog is open).
class ReferenceCopies {
 public:
  explicit ReferenceCopies(TKDXset& doc);
  ~ReferenceCopies();
  ReferenceCopies(const ReferenceCopies&) = delete;
  ReferenceCopies& operator=(const ReferenceCopies&) = delete;

  // The reports of several objects (numbers[i] named names[i]), the copies read once for all of them:
  // for each object a header line and one line per page or custom object that uses it, or a single
  // "seems unused" line. progress(read, total) follows the copies read. Stops early once stop is set
  // (the reports are then incomplete).
  std::vector<std::vector<std::string>> Reports(const std::vector<ObjectNumber>& numbers,
                                                const std::vector<std::string>& names, const std::atomic<bool>& stop,
                                                const std::function<void(int64_t, int64_t)>& progress = nullptr) const;

 private:
  std::vector<std::unique_ptr<TKDXoggetto>> copies_;
};

// Drops every reference to the objects from the live pages and custom objects, then deletes the objects
// (a stored file's copy in the work folder goes too; nothing outside the work folder is touched; the
// first page, number 0, is never deleted). All of it is one undo step, "Delete objects". The pages and
// custom objects are read once for all the numbers; progress(done, total) follows the work. Answers the
// numbers deleted.
std::vector<ObjectNumber> DeleteAlbumObjects(TKDXset& doc, const std::vector<ObjectNumber>& numbers,
                                             const std::function<void(int64_t, int64_t)>& progress = nullptr);

// Pages put back by an undo: the document is modified, and every frame set showing it builds its page
// again from them, dropping what it showed instead of storing it over them.
void ShowRestoredPages(TKDXset& doc);

}  // namespace vellum
