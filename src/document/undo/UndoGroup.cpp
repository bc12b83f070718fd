// Undo groups: the steps of one command taken back as one.
#include "document/undo/UndoGroup.h"

#include "document/undo/TKDXundoList.h"

namespace vellum {

GroupBackup::GroupBackup(UndoDocument* document, const std::string& caption, std::vector<std::unique_ptr<TKDXbackup>> steps)
    : TKDXbackup(nullptr, 0, caption), steps_(std::move(steps)) {
  document_ = document;
}

QObject* GroupBackup::Restore() {
  QObject* answer = nullptr;
  // Each step is taken back once, newest first, as the history would have taken them one by one.
  while (!steps_.empty()) {
    std::unique_ptr<TKDXbackup> step = std::move(steps_.back());
    steps_.pop_back();
    QObject* taken = step->TakeBack();
    // A step with nothing to select (a picture's own) leaves what a newer step selects: the page it
    // put back is shown.
    if (!answer || taken != UndoNothingToSelect()) answer = taken;
  }
  return answer;
}

bool GroupBackup::OutlivesPage() const {
  for (const auto& step : steps_)
    if (!step->OutlivesPage()) return false;
  return !steps_.empty();
}

UndoGroup::UndoGroup(UndoDocument& document, std::string caption)
    : document_(document), history_(&document.UndoHistory()), start_(document.UndoHistory().UndoSteps().size()) {
  document_.UndoHistory().OpenGroup(std::move(caption));
}

bool UndoGroup::TakeBack() {
  TKDXundoList& history = document_.UndoHistory();
  // A document emptied meanwhile has a new history, holding nothing of this command.
  if (&history != history_ || history.UndoSteps().size() <= start_) return false;
  while (history.UndoSteps().size() > start_) history.PopUndo();
  return true;
}

UndoGroup::~UndoGroup() { document_.UndoHistory().CloseGroup(); }

}  // namespace vellum
