// Undo step of one link's record and first stream, changed in place (a special link's properties, the
// window a window object opens): the link is found again by the local reference under which the page
// being edited names it, so the step still finds it once its text was deleted and brought back, or the
// page stored and shown again; a link of the e-book itself is found by its object number.
#pragma once
#include <optional>
#include <string>

#include "document/storage/TKDXrecord.h"
#include "document/undo/TKDXbackup.h"

namespace vellum {

class TKDXoggetto;

// What a link stores at one moment.
struct LinkBytes {
  TKDXrecord record;
  std::optional<std::string> first;  // the first stream, when the link has one
  static LinkBytes Of(const TKDXoggetto& link);
  void PutInto(TKDXoggetto& link) const;
  bool operator==(const LinkBytes& o) const;
};

class LinkRecordBackup : public TKDXbackup {
 public:
  // control: the page view whose copy names the link by reference; nullptr with a link of the e-book.
  LinkRecordBackup(QObject* control, UndoDocument* document, const std::string& caption, int32_t reference,
                   int32_t number, LinkBytes before);
  // Whether the link stores something else now than before; when it does, the step that gives it back
  // what it stored is recorded (on the page view whose copy names it, else on its e-book).
  static bool RecordChange(TKDXoggetto& link, const LinkBytes& before, const std::string& caption);
  // Answers UndoNothingToSelect, or nullptr when the link is not found.
  QObject* Restore() override;
  bool OutlivesPage() const override { return number_ >= 0; }

 private:
  int32_t reference_ = -1;  // the page-local reference of the link in the page view's copy
  int32_t number_ = -1;     // the e-book's object
  LinkBytes before_;
};

}  // namespace vellum
