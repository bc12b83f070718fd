// A separate viewer window: a page shown read-only with its own document, frame set, tool bar, menu and
// history, opened by a link into a named, new or pop-up window; and the lookup of those windows by name.
#pragma once
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <string>

#include "common/WindowDescription.h"

class QAction;
class QComboBox;
class QLabel;
class QStatusBar;
class QMenu;
class QMenuBar;
class QToolBar;

namespace vellum {

class TKDXCustomFrameSet;
class TKDXframeSet;
class TKDXoggetto;
class TKDXset;
class TStream;

class TFseparato : public QWidget {
  Q_OBJECT
 public:
  // How ShowLink was asked to show the window.
  enum WindowKind { NewWindow = 0, NamedWindow = 1, PopupWindow = 2, FoundWindow = 3 };
  static constexpr size_t kHistoryLimit = 100;
  static constexpr const char* kNewName = "<<<new";
  static constexpr const char* kPopName = "<<<pop";

  // A top-level window of the application; it frees itself once closed.
  TFseparato();
  ~TFseparato() override;

  const std::string& WindowName() const { return name_; }
  // The description read from the stream (nullptr: the defaults) and the window name. A stream holding
  // fewer than the description's 22 bytes is refused: the defaults apply and the answer is false.
  bool ApplyWindowDescription(TStream* stream, const std::string& name);
  void ApplyWindowDescription(const WindowDescription& d);
  const WindowDescription& Description() const { return description_; }
  // Whether this window answers for the name: its own window name or one of its frames' (exact).
  bool FindTarget(const std::string& name) const;
  // Shows the page target (an object of any open document) at the anchor: in the frame named name when
  // the window has one, else as its main page. Its document is loaded from the target's file when it
  // differs; a document that cannot be loaded is reported and the window closes (false).
  // A link object that leads into an e-book ("zettar:") shows that e-book at its page, or at its cover.
  bool ShowLink(TKDXoggetto* target, int32_t anchor, uint8_t appearAs, WindowKind kind, const std::string& frameName = {});
  // A pop-up goes below and to the right of the mouse's last position over control, on its screen.
  void PlaceNear(QWidget* control);

  // The main window's viewer: a pop-up hands the links followed in it there.
  void SetMainViewer(TKDXCustomFrameSet* viewer);
  TKDXCustomFrameSet* MainViewer() const;

  TKDXframeSet* Viewer() const { return viewer_; }
  TKDXset& Document() const { return *doc_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QMenu* Menu() const { return menu_; }  // the pop-up menu of the window
  QMenuBar* MenuBar() const { return menuBar_; }
  WindowKind Kind() const { return kind_; }
  // Pages shown, as "zettar://file|page" (with "#a" + anchor when shown at one); the oldest go beyond
  // kHistoryLimit.
  const std::deque<std::string>& History() const { return history_; }
  int HistoryIndex() const { return historyAt_; }
  void GoBack();
  void GoForward();
  // Shows history entry index (the address box's choice) and selects it.
  void GoToHistory(int index);
  QComboBox* HistoryCombo() const { return historyCombo_; }
  QToolBar* HistoryBar() const { return historyBar_; }
  QStatusBar* StatusBar() const { return statusBar_; }

  // Every separate window of the application that is not closing, oldest first.
  static std::vector<TFseparato*> All();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  class LinkHostImpl;
  void ViewerDoLink(QObject* sender, QObject* source, TKDXoggetto* link);
  bool LoadDocumentOf(TKDXoggetto* target);
  bool ShowDocumentLink(TKDXoggetto& link, WindowKind kind);
  void TakeKind(WindowKind kind);
  // Shown and brought to the front, captioned after the page it shows.
  void Present();
  void CaptionFromPage();
  QString SavedFileNote() const;
  bool LoadFile(const std::string& file);
  void ShowPage(int page, int32_t anchor, bool record);
  void Record(int page);
  void UpdateActions();

  std::unique_ptr<TKDXset> doc_;
  QPointer<QWidget> mainViewer_;
  TKDXframeSet* viewer_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QToolBar* historyBar_ = nullptr;
  QComboBox* historyCombo_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* placeLabel_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  QAction* back_ = nullptr;
  QAction* forward_ = nullptr;
  std::string name_;
  WindowDescription description_;
  WindowKind kind_ = NewWindow;
  std::deque<std::string> history_;
  int historyAt_ = -1;
  bool closing_ = false;
  bool navigating_ = false;  // the window itself moves through its history
  bool wasActive_ = false;
  int createdAtLevel_ = 0;
};

// The window for the name: a new one for "<<<new" and "<<<pop" or when no window has that name
// (names compared exactly).
TFseparato* SeparateWindowFor(const std::string& name);
// Closes the first window of that name; false when there is none.
bool CloseSeparateWindow(const std::string& name);
// Shows target in the viewer's frame of that name, else in the first window that answers for it, else
// in a new window of that name.
// A new window answers to mainViewer (sized like its window).
void ShowInSeparateWindow(TKDXCustomFrameSet* viewer, const std::string& name, TKDXoggetto* target, int32_t anchor,
                          uint8_t appearAs, TKDXCustomFrameSet* mainViewer = nullptr);

}  // namespace vellum
