// One undo step for everything a command does (a dialog's OK that applies several changes): the steps
// recorded while the group is open become one step under the group's caption.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/undo/TKDXbackup.h"

namespace vellum {

class TKDXundoList;

// The steps of one command, oldest first; taken back newest first, each with the steps joined to it.
class GroupBackup : public TKDXbackup {
 public:
  GroupBackup(UndoDocument* document, const std::string& caption, std::vector<std::unique_ptr<TKDXbackup>> steps);
  // Answers what the oldest step's restore answered (the state before the command); a step with nothing
  // to select leaves what a newer one answered.
  QObject* Restore() override;
  bool OutlivesPage() const override;
  size_t Size() const { return steps_.size(); }

 private:
  std::vector<std::unique_ptr<TKDXbackup>> steps_;
};

// Opens a group on a document's history for its lifetime. Groups nest: only the outermost one makes the
// step. When the group closes, the steps recorded since it opened are replaced by one step under the
// caption (a single step stays as it was; none: nothing is recorded). The history is asked of the
// document again at the close: a document emptied meanwhile has a new history, with no group open.
class UndoGroup {
 public:
  UndoGroup(UndoDocument& document, std::string caption);
  ~UndoGroup();
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;
  // The command was given up (its dialog cancelled): what was recorded since the group opened (a
  // picture changed by a dialog it opened) is taken back, newest first, and leaves the history.
  // Answers whether anything was.
  bool TakeBack();

 private:
  UndoDocument& document_;
  TKDXundoList* history_;
  size_t start_;
};

}  // namespace vellum
