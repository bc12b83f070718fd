// What the frame set's clipboard and spelling commands call in the layers that build those services.
#pragma once
#include <QObject>
#include <functional>

#include "textbox/spelling/FrameSetSpeller.h"

class QWidget;

namespace vellum {

class TKDXbox;
class TKDXpage;

// What the active control is, for the clipboard commands.
enum class ControlRole : uint8_t { None, TextBox, Picture, ClickableArea, OtherView };

// The object views' own copying and pasting are installed here by the layers that build them; a
// command whose handler is missing does nothing (the box's selection is not deleted either, so nothing
// is lost). Text boxes use their own clipboard commands unless a handler is given for them.
struct FrameSetClipboardHandlers {
  // What a control that is no text box is (text boxes are known); missing: an object view of the page
  // (an inline-object view) is OtherView, anything else None.
  std::function<ControlRole(QWidget& control)> roleOf;
  std::function<void(TKDXbox& box)> cutBox, copyBox, pasteBox;
  // A view (or a clickable area) puts itself on the clipboard.
  std::function<void(QWidget& view)> copyView;
  // A clickable area leaves its picture.
  std::function<void(QWidget& area)> deleteArea;
  // A picture view pastes into itself (an area's paste goes to the picture holding it).
  std::function<void(QWidget& picture)> pasteView;
};
void SetFrameSetClipboardHandlers(FrameSetClipboardHandlers handlers);
const FrameSetClipboardHandlers& FrameSetClipboard();

}  // namespace vellum
