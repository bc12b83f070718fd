// A GIF's transparency switched in a dialog before its OK. The picture object is shared by every
// placement, so the switch shows throughout the e-book at once; what the picture's file held is kept,
// and put back byte for byte unless the dialog's OK takes the change.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class TKDXoggetto;
class TKDXset;

class TransparencyPreview {
 public:
  // Switches the picture of object (an image object) on or off. The first switch of an object keeps
  // its file as it was; a switch of another object first puts the previous one back. False when the
  // picture is no GIF of a file or could not be changed.
  bool Show(TKDXoggetto& object, bool on);
  // The object switched, nullptr when none is.
  TKDXoggetto* Object() const { return object_; }
  // Its picture's transparency differs now from what it had.
  bool Changed() const;
  // The picture's file gets its bytes back and the picture is loaded again; the object is forgotten.
  void PutBack();
  // OK: object keeps the transparency shown (its own when none was switched) and its record says so
  // (-1 transparent, -2 not). When either differs from what the object had, the object as it was is
  // recorded as one undo step on doc first. Answers whether the object changed.
  bool Take(TKDXset& doc, TKDXoggetto& object);
  // The object is gone or no longer the dialog's concern: it is forgotten without being touched.
  void Forget() { object_ = nullptr; }

 private:
  TKDXoggetto* object_ = nullptr;
  std::string file_;
  std::vector<uint8_t> bytes_;
  bool was_ = false;
};

}  // namespace vellum
