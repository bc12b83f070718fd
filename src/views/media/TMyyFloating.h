// The view of an independent frame: a read-only frame set of its own placed in the text, showing another
// page of the same document.
#pragma once
#include <QPointer>

#include "views/objects/TMyyVisual.h"

namespace vellum {

class TKDXCustomFrameSet;
class TKDXpage;

class TMyyFloating : public TMyyVisual {
  Q_OBJECT
 public:
  explicit TMyyFloating(QWidget* parent = nullptr);
  ~TMyyFloating() override;

  void ObjectChanged() override;
  void UpdateView() override;
  void SetAvailableWidth(int32_t width) override;
  std::string GetValue() const override { return std::string(); }
  void SetValue(const std::string&) override {}
  void MoveStart() override;
  void MoveStop() override;

  TKDXCustomFrameSet* Inner() const { return inner_; }
  // The page the frame is to show (-1 none), and whether it was refused because it holds the frame.
  int32_t PageField() const;
  bool Refused() const { return refused_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TKDXCustomFrameSet* OuterSet() const;
  int ReferenceHeight() const;
  // A click on what the frame shows selects the frame itself (while its page is edited).
  bool SelectedByClickInside() const;
  void ApplySettings();

  TKDXCustomFrameSet* inner_ = nullptr;
  QPointer<TKDXpage> page_;  // the page listing the inner frame set
  bool refused_ = false;
};

// Independent-frame record fields (kind 20, sub-type 18).
namespace floatrec {
constexpr int Page = 108;       // int32: the page shown, -1 none
constexpr int ShowNested = 116; // byte: the page is shown with its own frames
constexpr int Percent = 178;    // byte: 1 = the size is in percent
constexpr int Height = 180;     // int16
constexpr int Width = 182;      // int16
}  // namespace floatrec

}  // namespace vellum
