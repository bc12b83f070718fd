// What following a link asks of the separate viewer windows, which live with the dialogs: the link
// dispatcher reaches them through this interface, never through their header.
#pragma once
#include <cstdint>
#include <string>

class QWidget;

namespace vellum {

class TKDXCustomFrameSet;
class TKDXoggetto;
class TStream;

class LinkWindows {
 public:
  virtual ~LinkWindows() = default;

  // How a special link shows its target outside the window it was followed in.
  enum class Kind { Independent, NewWindow, Popup };
  struct Request {
    Kind kind = Kind::NewWindow;
    std::string name;                 // Independent: the window's name
    TStream* description = nullptr;   // Independent and Popup: the link's window description
    QWidget* placeNear = nullptr;     // Popup: the control the pop-up goes beside
    TKDXoggetto* target = nullptr;    // a page, or a link into an e-book
    int32_t anchor = -1;
    uint8_t appearAs = 0;
    TKDXCustomFrameSet* mainViewer = nullptr;  // the main window's viewer, which a pop-up hands links to
  };

  // The viewer's frame of that name, else the window that answers to it, else a new window of that name.
  virtual void ShowNamed(TKDXCustomFrameSet* viewer, const std::string& name, TKDXoggetto* target, int32_t anchor,
                         uint8_t appearAs, TKDXCustomFrameSet* mainViewer) = 0;
  virtual void Show(const Request& request) = 0;
  // Closes the first window of that name; false when there is none.
  virtual bool Close(const std::string& name) = 0;
  // Whether a separate window other than except shows now.
  virtual bool AnyShowing(const QWidget* except) const = 0;
  // Closes every separate window opened from the main window (its links handed to that window's
  // viewer) and every one that answers to no main window: the main window is closing.
  virtual void CloseAllOf(const QWidget* mainWindow) = 0;
};

}  // namespace vellum
