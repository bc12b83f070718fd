// The document's undo history: captioned snapshots, newest last, at most depth + 1 of them.
#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vellum {

class TKDXbackup;
class TUndoBox;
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
  // Steps are never made for the redo list, so there is nothing to redo.
  void Redo() {}

  // Shows the pop-up list of captions under anchor and takes back the chosen number of steps.
  QObject* ChooseSteps(int32_t list, QWidget* anchor);

  const std::vector<Step>& UndoSteps() const { return undo_; }
  const std::vector<Step>& RedoSteps() const { return redo_; }
  UndoDocument* Document() const { return document_; }
  bool Busy() const { return busy_; }
  // The pop-up list while it is open.
  TUndoBox* Popup() const;

 private:
  QObject* Pop(std::vector<Step>& list);

  UndoDocument* document_;
  std::vector<Step> undo_, redo_;
  int32_t depth_ = 10;
  bool busy_ = false;
  QPointer<TUndoBox> popup_;
};

}  // namespace vellum
