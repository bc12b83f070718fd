// What the undo step of a deletion saves: the deleted selection as markup with the inline objects it
// held, so restoring gives back the text and the objects under their old registry indexes.
#pragma once
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "textbox/BoxText.h"

namespace vellum {

class DeletionSnapshot {
 public:
  explicit DeletionSnapshot(const BoxText& text);
  // Puts the deleted text back once; a second call does nothing.
  void Restore(BoxText& text);

 private:
  struct SavedObject {
    int32_t ref = -1;
    int32_t kind = 0;
    std::string record;  // the object's serialised record
    std::string cells;   // a table's cell index block
  };
  ParaChar start_, end_;
  int32_t countBefore_ = 0;  // paragraphs of the box before the deletion
  std::vector<SavedObject> objects_;
  TMemoryStream stream_;
  bool used_ = false;
};

}  // namespace vellum
