// Where the Edit menu's clipboard commands go: the editor's cut, copy and paste entry points.
#pragma once
#include <functional>

class QWidget;

namespace vellum {

// Each entry gets the editor's active control (a text box or an object view) and answers whether it
// did anything. The layer that owns the clipboard installs them at start-up; while an entry is missing
// its command stands disabled in the menus.
struct EditorClipboard {
  std::function<bool(QWidget* activeControl)> cut, copy, paste;
};

void SetEditorClipboard(EditorClipboard entries);
const EditorClipboard& CurrentEditorClipboard();

}  // namespace vellum
