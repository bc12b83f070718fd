// Printable counterparts of a page and of the objects in its text: the base of every printable, the
// printables of pictures, tables and placeholders, and how pictures reach the printer.
#pragma once
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace vellum {

class TKDXboxP;
class TKDXoggetto;
class TKDXpageP;

// Left, top, width and height relative to the holder box, in printer pixels. The root box has no holder.
class TPrintual {
 public:
  virtual ~TPrintual() = default;
  virtual bool IsOpaque() const = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // Prints on the job's painter, whose origin is the sheet's corner.
  virtual void Print() {}

  void SetLeft(int32_t v) { if (v != left_) SetBounds(v, top_, width_, height_); }
  void SetTop(int32_t v) { if (v != top_) SetBounds(left_, v, width_, height_); }
  void SetWidth(int32_t v) { if (v != width_) SetBounds(left_, top_, v, height_); }
  void SetHeight(int32_t v) { if (v != height_) SetBounds(left_, top_, width_, v); }
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Sums of the lefts (tops) along the chain of holders; the root box counts as 0.
  int64_t AbsoluteLeft() const;
  int64_t AbsoluteTop() const;

  TPrintual* Holder = nullptr;  // the box (or table) it sits in; nullptr for the page's box
  TKDXpageP* Job = nullptr;
  int32_t ParagraphIndex = -1;

 protected:
  int32_t left_ = 0, top_ = 0, width_ = 110, height_ = 110;
};

// A printable of a document object.
class TMyyPrintual : public TPrintual {
 public:
  TMyyPrintual() { width_ = height_ = 105; }
  bool IsOpaque() const override { return true; }
  void SetObject(TKDXoggetto* object) {
    if (object == object_) return;
    object_ = object;
    ObjectChanged();
  }
  TKDXoggetto* Object() const { return object_; }
  virtual void ObjectChanged() {}
  virtual void SetAvailableWidth(int32_t) {}
  virtual void UpdateSize() {}
  // The room the object takes in a printed line, with the job's picture scale in percent.
  virtual void PrintSize(int32_t scaleX, int32_t scaleY, int32_t& w, int32_t& h) const;

 protected:
  TKDXoggetto* object_ = nullptr;
};

// Form fields, buttons and the like: a gap 10 pixels high, nothing printed.
class TMyyRectangleP : public TMyyPrintual {
 public:
  void PrintSize(int32_t, int32_t, int32_t& w, int32_t& h) const override;
};

// A placed picture at 0.25 mm per picture pixel; pictures with transparency print on white.
class TMyyImageP : public TMyyPrintual {
 public:
  bool IsOpaque() const override;
  void ObjectChanged() override { if (object_) UpdateSize(); }
  void UpdateSize() override { SetAvailableWidth(0); }
  void SetAvailableWidth(int32_t) override;
  void Print() override;
  // The picture printed: the object's, else the file its "externalfile" attribute names in the
  // document's work folder, when that is a regular readable file.
  QImage Picture() const;

 private:
  int32_t nativeW_ = 0, nativeH_ = 0;
  mutable QImage external_;
  mutable bool externalTried_ = false;
};

// Makes the printable of an object; nullptr for objects that print nothing and take no room.
std::unique_ptr<TMyyPrintual> CreatePrintual(TKDXoggetto& object);

// Draws the image at (x, y) at scale percentages; an image wider than the job's printable width is
// scaled down to it, its proportions kept.
void PrintBitmap(TKDXpageP& job, int64_t x, int64_t y, const QImage& image, int32_t scaleX, int32_t scaleY);
// The image with its transparent colour (or alpha) printing white: the mask is combined into the image
// here, since printers and PDF have no raster operations.
void PrintTransparentBitmap(TKDXpageP& job, int64_t x, int64_t y, const QImage& image, int32_t scale);
// The image composited over white.
QImage OverWhite(const QImage& image);

}  // namespace vellum
