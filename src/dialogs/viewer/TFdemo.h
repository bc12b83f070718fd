// The presentation player: plays an e-book with its timed pages and follows its links inside the window,
// with play, pause, stop, back, restart and speed.
#pragma once
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "views/frames/PlaceBackList.h"

class QAction;
class QSlider;
class QToolBar;

namespace vellum {

class TKDXframeSet;
class TKDXoggetto;
class TKDXset;

class TFdemo : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kWindowName = "DemoWindow";
  static constexpr int kSpeedMin = 250, kSpeedMax = 4000, kSpeedStart = 3000;

  explicit TFdemo(QWidget* parent = nullptr);
  ~TFdemo() override;

  // Loads the e-book and shows its cover; false (reported by the load) when it cannot be read.
  bool LoadDocument(const std::string& file);
  // The player on the screen, or nullptr: links to "DemoWindow" or to one of its frames go there.
  static TFdemo* Playing();
  // Whether the player answers for the window name: "DemoWindow" or a frame of its preview (exact).
  bool FindTarget(const std::string& name) const;
  // Shows the page target in the frame of that name when the preview has one, else as its page; its
  // e-book is loaded into the player when it is another.
  bool ShowLink(TKDXoggetto* target, int32_t anchor, uint8_t appearAs, const std::string& name);
  // Milliseconds per second of a page's delay for a speed position: 4250 - position.
  static int DelayUnitFor(int position) { return 4250 - position; }

  void BplayClick();
  void BpauseClick(bool down);
  void BinizioClick();
  void BbackClick();
  void BStopClick() { done(1); }
  void TrackBar1Change(int position);

  TKDXframeSet* Preview() const { return preview_; }
  TKDXset& Document() const { return *doc_; }
  QAction* PauseButton() const { return pause_; }
  QSlider* TrackBar1() const { return speed_; }
  QToolBar* ToolbarFile() const { return toolBar_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  class LinkHostImpl;

  std::unique_ptr<TKDXset> doc_;
  TKDXframeSet* preview_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction* pause_ = nullptr;
  QSlider* speed_ = nullptr;
  PlaceBackList back_;  // the places left, for Back
};

// "Show demo...": plays es_kdx/demoQRN.kdx of the program folder in the player, modally; a missing file
// is reported. Either way the demonstration counts as shown (option demoShown) from the moment it starts.
void ShowQuickPresentation(const std::string& programFolder, QWidget* parent);
// Where the quick presentation lies in a program folder.
std::string QuickPresentationFile(const std::string& programFolder);

}  // namespace vellum
