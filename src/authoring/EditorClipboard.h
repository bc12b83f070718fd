// Where the Edit menu's clipboard commands go: the editor's cut, copy and paste entry points.
#pragma once
#include <functional>

class QWidget;

namespace vellum {

// Each entry gets the editor's active control (a text box or an object view) and answers whether it
// did anything: for cut and paste, whether the text changed. While an entry is missing its command stands disabled in the menus.
struct EditorClipboard {
  std::function<bool(QWidget* activeControl)> cut, copy, paste;
};

// The text box's own cut, copy and paste (what the window starts with).
EditorClipboard DefaultEditorClipboard();
// Other entries (the frame set's commands for objects as well as text) take their place.
void SetEditorClipboard(EditorClipboard entries);
const EditorClipboard& CurrentEditorClipboard();

}  // namespace vellum
