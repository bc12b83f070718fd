// The style preview: a frame set over a hidden document of its own that shows a sample page in the
// paragraph style being edited.
#pragma once
#include <functional>
#include <memory>

#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

class TKDXstyleView : public TKDXCustomFrameSet {
 public:
  explicit TKDXstyleView(QWidget* parent = nullptr);
  ~TKDXstyleView() override;

  std::function<void(TKDXstyleView*)> OnStyleChange;

  // The style is copied into the preview style; the sample page is shown (or laid out again) in it.
  void SetStyle(const TKDXoggetto& style);
  // The preview style is copied into style.
  void GetStyle(TKDXoggetto& style) const;
  // The preview style starts again as a new style named "New style " and a number; no page is shown.
  void NewStyle();
  TKDXoggetto* PreviewStyle() const { return style_; }
  TKDXset& PreviewDocument() const { return *doc_; }

 private:
  std::unique_ptr<TKDXset> doc_;
  TKDXoggetto* style_ = nullptr;
};

}  // namespace vellum
