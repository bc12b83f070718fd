// Where the Edit menu's clipboard commands go: the editor's cut, copy and paste entry points.
#include "authoring/EditorClipboard.h"

#include "textbox/TKDXbox.h"

namespace vellum {

namespace {

EditorClipboard& Entries() {
  static EditorClipboard entries = DefaultEditorClipboard();
  return entries;
}

// A command of the text box being edited; false for any other control.
std::function<bool(QWidget*)> BoxCommand(void (TKDXbox::*command)()) {
  return [command](QWidget* control) {
    auto* box = dynamic_cast<TKDXbox*>(control);
    if (!box) return false;
    (box->*command)();
    return true;
  };
}

}  // namespace

EditorClipboard DefaultEditorClipboard() {
  return {BoxCommand(&TKDXbox::CutToClipboard), BoxCommand(&TKDXbox::CopyToClipboard), BoxCommand(&TKDXbox::PasteFromClipboard)};
}

void SetEditorClipboard(EditorClipboard entries) { Entries() = std::move(entries); }
const EditorClipboard& CurrentEditorClipboard() { return Entries(); }

}  // namespace vellum
