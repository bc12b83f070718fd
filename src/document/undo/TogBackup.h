// Undo step of a whole document object that is not shown by a view of its own (a picture, a paragraph
// style): an unregistered copy of the object, put back in its place.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "document/ObjectKinds.h"
#include "document/undo/TKDXbackup.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

class TogBackup : public TKDXbackup {
 public:
  // Copies a registered object through its serialised record; an unregistered object gets no copy.
  TogBackup(TKDXoggetto& object, int32_t list, const std::string& caption);
  ~TogBackup() override;
  // Records the step on the object's document and pushes it; answers it, or nullptr without a document.
  static TogBackup* Record(TKDXoggetto& object, const std::string& caption);
  // A picture's copy takes the live picture's place; a style's copy is loaded into the live style. Then
  // the frame sets showing the document lay their pages out again. Answers UndoNothingToSelect, or
  // nullptr without a copy (once restored, the copy belongs to the document).
  QObject* Restore() override;

  const TKDXoggetto* Copy() const { return copy_.get(); }

 private:
  // The sizes (natural and shown) of every placement showing a picture, as they were: a placement laid
  // out with a picture of another size takes that picture's size, so the sizes the author gave must come
  // back with the picture.
  // A placement is named by its place among the e-book's objects, or (a page's working copy shown in
  // a frame set) by the copy itself, found again among those shown when the step is taken back.
  struct PlacementSizes {
    int32_t index;
    const TKDXoggetto* shown;
    int16_t sides[4];
  };
  std::unique_ptr<TKDXoggetto> copy_;
  std::vector<PlacementSizes> placements_;
  TKDXset* owner_ = nullptr;
};

// Undo step of styles added to the e-book (a new style, styles imported): taking it back deletes them
// again and lays the shown pages out anew. Steps are taken back newest first, so nothing recorded after
// the styles came in still uses them.
class AddedStylesBackup : public TKDXbackup {
 public:
  // kind: the kind of the objects added; besides styles, the album pictures and image maps a paste
  // brings in.
  AddedStylesBackup(TKDXset& doc, std::vector<int32_t> indexes, const std::string& caption,
                    int32_t kind = stileParagrafo);
  // Records the step on the document and pushes it; nothing is recorded without styles.
  static AddedStylesBackup* Record(TKDXset& doc, std::vector<int32_t> indexes, const std::string& caption);
  QObject* Restore() override;

 private:
  TKDXset& doc_;
  std::vector<int32_t> indexes_;
  int32_t kind_;
};

// The live styles, album pictures and image maps of a document at one moment, to tell which came in
// since: a paste or a converted text brings in the styles its paragraphs use and the pictures and maps
// its placed pictures show, and those go with the undo step of that change.
class AddedStylesWatch {
 public:
  explicit AddedStylesWatch(TKDXset* doc);
  // The objects of kind (a style by default) live now that were not live when the watch began.
  std::vector<int32_t> Added(int32_t kind = stileParagrafo) const;
  // Joins what came in to step, so that taking the step back deletes it again; nothing is joined
  // without a step or without new objects.
  void JoinTo(TKDXbackup* step) const;

 private:
  TKDXset* doc_;
  // Per watched kind, which slots were live.
  std::map<int32_t, std::vector<bool>> live_;
};

// Lays the pages of a frame set registered with a document out again (the views layer sets it).
using FrameRelayout = void (*)(QObject* frameSet);
void SetFrameRelayout(FrameRelayout relayout);
// The objects the views of a frame set registered with a document show (the views layer sets it).
using FrameObjects = std::vector<TKDXoggetto*> (*)(QObject* frameSet);
void SetFrameObjects(FrameObjects objects);

}  // namespace vellum
