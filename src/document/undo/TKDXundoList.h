// The document's undo history: captioned snapshots, newest last, at most depth + 1 of them.
#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellum {

class TKDXbackup;
class UndoDocument;

class TKDXundoList {
 public:
  struct Step {
    std::string caption;
    std::unique_ptr<TKDXbackup> snapshot;
  };

  explicit TKDXundoList(UndoDocument* document);
  ~TKDXundoList();
  TKDXundoList(const TKDXundoList&) = delete;
  TKDXundoList& operator=(const TKDXundoList&) = delete;

  void Clear();
  // The editor let go of its page: the steps recorded on it go. The newest steps that outlive the page
  // stay, in order; everything older than the newest step that goes goes too, so no step is ever taken
  // back with a later change left in place.
  void DropPageSteps();
  // Counts every step recorded or taken back in any history of the process, and every history emptied:
  // a run of typing goes on in its own step only while this has not moved since that step was recorded.
  static uint64_t Generation();
  int32_t Depth() const { return depth_; }
  // Below 2: ignored; else trims the oldest undo steps to at most n.
  void SetDepth(int32_t n);
  // Frees the redo steps; drops the oldest step when more than depth are held; appends.
  void PushUndo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot);
  void PushRedo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot);
  void ClearRedo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  QObject* Undo() { return PopUndo(); }
  // Restores and frees the newest step; nullptr when there is none.
  QObject* PopUndo();
  QObject* PopRedo();
  // Takes back one step of the undo list wherever it stands (the part of a command that a dialog it
  // opened did, given up while the rest of the command stays); false when the step is not there.
  bool TakeBackStep(const TKDXbackup* step);
  // Steps are never made for the redo list, so there is nothing to redo.
  void Redo() {}

  // Takes back count steps of a list (0: undo, else redo), newest first, as chosen from the list of
  // captions; between undo steps a text box that a step leads to drops its selection. Answers what the
  // last step restored (nullptr when none was taken).
  QObject* TakeSteps(int32_t list, int32_t count);

  const std::vector<Step>& UndoSteps() const { return undo_; }
  const std::vector<Step>& RedoSteps() const { return redo_; }
  UndoDocument* Document() const { return document_; }
  // Set while the steps to take back are being chosen, so a second choice cannot start meanwhile.
  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  // Called whenever a step comes or goes, whichever control recorded or took it back, so that a window
  // can show Undo as the history stands.
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
  const std::function<void()>& OnChange() const { return onChange_; }

  // A command that applies several changes (a dialog's OK) opens a group (see UndoGroup): the steps
  // pushed until the outermost group closes become one step under its caption (a single step keeps its
  // own caption); none, no step.
  void OpenGroup(std::string caption);
  void CloseGroup();
  bool Grouping() const { return groupDepth_ > 0; }

 private:
  QObject* Pop(std::vector<Step>& list);
  void Changed() const {
    if (onChange_) onChange_();
  }

  UndoDocument* document_;
  std::vector<Step> undo_, redo_;
  int32_t depth_ = 10;
  bool busy_ = false;
  std::function<void()> onChange_;
  int32_t groupDepth_ = 0;
  size_t groupStart_ = 0;  // the first step of the open group in undo_
  std::string groupCaption_;
};

}  // namespace vellum
