// What a document asks of the views that show it (the frame sets implement it).
#pragma once

namespace vellum {

class TKDXsetView {
 public:
  virtual ~TKDXsetView() = default;
  // The page shown (-1: none).
  virtual int MainPageNumber() const = 0;
  virtual void SetMainPageNumber(int page) = 0;
  // Empties the view: the document is about to drop its objects.
  virtual void ClosePage() = 0;
  // The document is being destroyed: the view lets go of it and must not reach it again.
  virtual void DocumentGone() = 0;
};

}  // namespace vellum
