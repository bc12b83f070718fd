// The link dispatcher's host for the windows that live with the dialogs (separate windows, the
// presentation player, the reading window): separate windows and stored files are theirs to open.
#pragma once
#include "authoring/LinkDispatcher.h"
#include "authoring/LinkWindows.h"

namespace vellum {

// The application's separate viewer windows, as links reach them.
LinkWindows& SeparateViewerWindows();

class DialogLinkHost : public LinkHost {
 public:
  LinkWindows* Windows() override { return &SeparateViewerWindows(); }
  // The stored file's extension action, or the dialog (without its program-options button).
  void OpenPackedFileLink(TKDXoggetto& link) override;
};

}  // namespace vellum
