// The base of undo snapshots: the chain of registry indexes that finds the changed control again.
#pragma once
#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/undo/UndoChain.h"
#include "platform/Streams.h"

namespace vellum {

constexpr int32_t kObjectRecordSize = 668;

// The answer of restores that leave nothing in particular to select; callers compare against it.
QObject* UndoNothingToSelect();

class TKDXbackup {
 public:
  // list 0: the undo list, 1: the redo list. Walks from the control up through its parents and records
  // the chain; the document is the frame set's. Does not push: see RecordUndoStep.
  TKDXbackup(QObject* control, int32_t list, std::string caption);
  virtual ~TKDXbackup() = default;
  TKDXbackup(const TKDXbackup&) = delete;
  TKDXbackup& operator=(const TKDXbackup&) = delete;

  // Puts the changed thing back; answers what the caller should select afterwards.
  virtual QObject* Restore() = 0;
  // Takes the whole step back: Restore, then the steps joined to it, newest first. Answers what Restore
  // answered.
  QObject* TakeBack();
  // A further change made as part of this step (the styles a paste brought in): taken back right after
  // this step's own Restore, so that nothing restored still uses what it put there.
  void Join(std::unique_ptr<TKDXbackup> step);
  // A step that names no control of the page shown and puts back whole objects of the e-book (a deletion)
  // stays takeable when the editor lets go of its page; every other step goes with the page.
  virtual bool OutlivesPage() const { return false; }

  // The control at the chain's end, or nullptr (with the error box) when a link of the chain is gone.
  QObject* ResolveChain();

  const std::vector<int32_t>& Chain() const { return chain_; }
  UndoDocument* Document() const { return document_; }
  const std::string& Caption() const { return caption_; }
  int32_t List() const { return list_; }
  QObject* Resolved() const { return resolved_; }

 protected:
  std::vector<int32_t> chain_;  // innermost first
  UndoDocument* document_ = nullptr;
  std::string caption_;
  int32_t list_ = 0;
  std::array<uint8_t, kObjectRecordSize> record_{};
  TMemoryStream stream1_, stream2_;
  QObject* resolved_ = nullptr;

 private:
  std::vector<std::unique_ptr<TKDXbackup>> joined_;
};

// Makes a snapshot and pushes it with its caption onto its document's history, which owns it from then
// on. Answers the snapshot, or nullptr when the control belongs to no document (nothing is recorded).
template <typename T, typename... Args>
T* RecordUndoStep(QObject* control, int32_t list, const std::string& caption, Args&&... args);

}  // namespace vellum

#include "document/undo/TKDXundoList.h"

namespace vellum {
template <typename T, typename... Args>
T* RecordUndoStep(QObject* control, int32_t list, const std::string& caption, Args&&... args) {
  auto step = std::make_unique<T>(control, list, caption, std::forward<Args>(args)...);
  UndoDocument* doc = step->Document();
  if (!doc) return nullptr;
  T* raw = step.get();
  if (list == 0) doc->UndoHistory().PushUndo(caption, std::move(step));
  else doc->UndoHistory().PushRedo(caption, std::move(step));
  return raw;
}
}  // namespace vellum
