// Undo step of a table view: the table object's record and streams and the texts of all its cells, with
// the row or column change it was recorded for.
#pragma once
#include <string>
#include <vector>

#include "document/undo/TKDXbackup.h"

namespace vellum {

class TtaBackup : public TKDXbackup {
 public:
  enum Operation { None = 0, RowsInsertedOp = 1, ColumnsInsertedOp = 2, RowsDeletedOp = 3, ColumnsDeletedOp = 4 };

  // control is the table view (a TMyyTable).
  TtaBackup(QObject* control, int32_t list, const std::string& caption);
  void RowsInserted(int32_t first, int32_t count) { Note(RowsInsertedOp, first, count); }
  void ColumnsInserted(int32_t first, int32_t count) { Note(ColumnsInsertedOp, first, count); }
  void RowsDeleted(int32_t first, int32_t count) { Note(RowsDeletedOp, first, count); }
  void ColumnsDeleted(int32_t first, int32_t count) { Note(ColumnsDeletedOp, first, count); }
  // Puts the table as it was back; answers UndoNothingToSelect, or nullptr when the view is gone.
  QObject* Restore() override;

  Operation RecordedOperation() const { return op_; }
  int32_t First() const { return first_; }
  int32_t Count() const { return count_; }

 private:
  void Note(Operation op, int32_t first, int32_t count) {
    op_ = op;
    first_ = first;
    count_ = count;
  }
  bool valid_ = false;
  bool hasStream1_ = false, hasStream2_ = false;
  std::vector<std::string> cells_;
  std::vector<int32_t> cellIndexes_;  // registry index of each cell, row by row
  Operation op_ = None;
  int32_t first_ = 0, count_ = 0;
};

}  // namespace vellum
