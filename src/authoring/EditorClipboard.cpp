// Where the Edit menu's clipboard commands go: the editor's cut, copy and paste entry points.
#include "authoring/EditorClipboard.h"

namespace vellum {

namespace {
EditorClipboard& Entries() {
  static EditorClipboard entries;
  return entries;
}
}  // namespace

void SetEditorClipboard(EditorClipboard entries) { Entries() = std::move(entries); }
const EditorClipboard& CurrentEditorClipboard() { return Entries(); }

}  // namespace vellum
