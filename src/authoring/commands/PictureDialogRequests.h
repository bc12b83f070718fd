// The image chooser's, the picture properties' and the outside image editor's requests and answers.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "document/ObjectKinds.h"

namespace vellum {

class TKDXoggetto;

// The image chooser opened in a mode: 0 every source; 1 the document's own images; 2 a new image (disk
// or another document); 3 disk only, initialFile searched at once; 4 several images at once.
struct ImageChoiceRequest {
  uint8_t mode = 0;
  ObjectNumber initialImage = -1;       // selected in the album list when it opens; -1 none
  std::string initialFile;              // mode 3
};

struct ImageChoiceResult {
  bool ok = false;
  // Every object here is either in the document already (an album image, or one equal to the picture
  // chosen) or not yet registered (made from a disk file or copied from another document): the opener
  // registers those it keeps and deletes the others. chosenImage is the last one chosen.
  TKDXoggetto* chosenImage = nullptr;
  std::vector<TKDXoggetto*> chosenImages;  // mode 4, and several disk files taken at once; holds chosenImage
};

// Another program edits a placed picture (mode 0: the program that opens its type; 1: an effect program
// with its parameters) or makes a new picture (mode 2, for insertPlaced to put at the caret).
struct ImageEditRequest {
  uint8_t mode = 0;
  TKDXoggetto* placed = nullptr;
  std::string program;
  std::vector<std::string> parameters;  // each one argument; the working file follows them
  std::function<void()> beforeWrite;    // before the placement changes (its view's undo step)
  std::function<void(TKDXoggetto* placed)> insertPlaced;  // mode 2; the callee owns the placement
};

// The properties of a placed picture (placed), or of a new placement of incoming, else newPlacement. A
// picture handed in that is not registered belongs to the dialog from then on (registered when placed on
// OK, deleted otherwise).
struct PlacedImageRequest {
  TKDXoggetto* placed = nullptr;
  TKDXoggetto* incoming = nullptr;
  TKDXoggetto* newPlacement = nullptr;
  std::function<void()> beforeWrite;  // on OK, before the placement changes (its view's undo step)
};
struct PlacedImageResult {
  bool ok = false;
  TKDXoggetto* placed = nullptr;  // a new placement is not registered: the opener inserts or deletes it
  bool changed = true;            // false: OK with the values as shown, which wrote nothing
};

inline constexpr int kAlbumLinksTab = 4;  // the album's external links

}  // namespace vellum
