// Following the links the editor activates, and the commands that make and edit links.
#pragma once
#include <cstdint>

#include "authoring/commands/CommandContext.h"

class QObject;

namespace vellum {

class TKDXoggetto;

// The editor's link event: a link was activated in a text, picture, clickable area, button or page of
// the editor (sender), from the control source.
void EditorDoLink(CommandContext& c, QObject* sender, QObject* source, TKDXoggetto* link);

// A quick special link to the page: the selection, or the area edited, shows the page in the current
// window.
void QuickSpecialLinkTo(CommandContext& c, int32_t page);

}  // namespace vellum
