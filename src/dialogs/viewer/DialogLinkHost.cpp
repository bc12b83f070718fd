// Separate viewer windows behind the link dispatcher's interface.
#include "dialogs/viewer/DialogLinkHost.h"

#include <QToolBar>

#include "dialogs/links/TFFiles.h"
#include "dialogs/viewer/TFseparato.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {

// Turns link requests into calls on TFseparato windows. It keeps no state of its own: windows are
// looked up by name or through TFseparato::All, and each one's main viewer tells which main window
// it belongs to.
class ViewerWindows : public LinkWindows {
 public:
  void ShowNamed(TKDXCustomFrameSet* viewer, const std::string& name, TKDXoggetto* target, int32_t anchor,
                 uint8_t appearAs, TKDXCustomFrameSet* mainViewer) override {
    ShowInSeparateWindow(viewer, name, target, anchor, appearAs, mainViewer);
    // Gives every window that still lacks a main viewer this one, while those that have one keep
    // it. CloseAllOf relies on that link.
    for (TFseparato* w : TFseparato::All())
      if (!w->MainViewer()) w->SetMainViewer(mainViewer);
  }

  void Show(const Request& r) override {
    switch (r.kind) {
      case Kind::Independent: {
        // The window gets its main viewer, toolbar state and description before ShowLink puts the
        // target in it.
        TFseparato* w = SeparateWindowFor(r.name);
        w->SetMainViewer(r.mainViewer);
        w->ToolBar()->hide();
        w->ApplyWindowDescription(r.description, r.name);
        w->ShowLink(r.target, r.anchor, r.appearAs, TFseparato::NamedWindow);
        break;
      }
      case Kind::NewWindow: {
        TFseparato* w = SeparateWindowFor(TFseparato::kNewName);
        w->SetMainViewer(r.mainViewer);
        w->ShowLink(r.target, r.anchor, r.appearAs, TFseparato::NewWindow);
        break;
      }
      case Kind::Popup: {
        TFseparato* w = SeparateWindowFor(TFseparato::kPopName);
        w->SetMainViewer(r.mainViewer);
        w->ApplyWindowDescription(r.description, TFseparato::kPopName);
        // Placed after the description has been applied and before the target is shown.
        w->PlaceNear(r.placeNear);
        w->ShowLink(r.target, r.anchor, r.appearAs, TFseparato::PopupWindow);
        break;
      }
    }
  }

  bool Close(const std::string& name) override { return CloseSeparateWindow(name); }

  void CloseAllOf(const QWidget* mainWindow) override {
    for (TFseparato* w : TFseparato::All()) {
      const TKDXCustomFrameSet* main = w->MainViewer();
      // A window without a main viewer can't be tied to any main window, so it closes with
      // whichever one asks.
      if (!main || main->window() == mainWindow) w->close();
    }
  }

  // Hidden windows don't count, and a null argument excludes none.
  bool AnyShowing(const QWidget* except) const override {
    for (TFseparato* w : TFseparato::All())
      if (w != except && w->isVisible()) return true;
    return false;
  }
};

}  // namespace

LinkWindows& SeparateViewerWindows() {
  // Created on the first call and kept until the program ends, so the pointer that
  // DialogLinkHost::Windows returns stays valid.
  static ViewerWindows windows;
  return windows;
}

void DialogLinkHost::OpenPackedFileLink(TKDXoggetto& link) { OpenStoredFile(link, LinkWindow(), {}); }

}  // namespace vellum
