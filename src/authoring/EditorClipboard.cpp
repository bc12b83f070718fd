// Where the Edit menu's clipboard commands go: the editor's cut, copy and paste entry points.
#include "authoring/EditorClipboard.h"

#include <type_traits>

#include "textbox/TKDXbox.h"

namespace vellum {

namespace {

EditorClipboard& Entries() {
  static EditorClipboard entries = DefaultEditorClipboard();
  return entries;
}

// A command of the text box being edited, with its answer; false for any other control.
template <typename Answer>
std::function<bool(QWidget*)> BoxCommand(Answer (TKDXbox::*command)()) {
  return [command](QWidget* control) {
    auto* box = dynamic_cast<TKDXbox*>(control);
    if (!box) return false;
    if constexpr (std::is_void_v<Answer>) {
      (box->*command)();
      return true;
    } else {
      return (box->*command)();
    }
  };
}

}  // namespace

EditorClipboard DefaultEditorClipboard() {
  return {BoxCommand(&TKDXbox::CutToClipboard), BoxCommand(&TKDXbox::CopyToClipboard), BoxCommand(&TKDXbox::PasteFromClipboard)};
}

void SetEditorClipboard(EditorClipboard entries) { Entries() = std::move(entries); }
const EditorClipboard& CurrentEditorClipboard() { return Entries(); }

}  // namespace vellum
