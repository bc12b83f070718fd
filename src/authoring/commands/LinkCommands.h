// Following the links the editor activates, and the commands that make and edit links.
#pragma once
#include <cstdint>
#include <string>

#include "authoring/commands/CommandContext.h"

class QObject;

namespace vellum {

class TKDXoggetto;

// The editor's link event: a link was activated in a text, picture, clickable area, button or page of
// the editor (sender), from the control source.
void EditorDoLink(CommandContext& c, QObject* sender, QObject* source, TKDXoggetto* link);

// A "zettar:" place (file and page): another e-book is opened first, after the save question; false when
// the place could not be reached (no such file, the question cancelled, the file not loaded). The page
// is shown at the anchor given (the history's places keep the anchor they were shown at).
bool OpenLinkedDocument(CommandContext& c, const std::string& link, int32_t anchor = -1);

// An ordinary web or mail address followed while editing: the album on its external links, where the
// e-book's addresses are kept; the caret is where it was afterwards.
void ShowLinkAlbum(CommandContext& c);

// A quick special link to the page: the selection, or the area edited, shows the page in the current
// window.
void QuickSpecialLinkTo(CommandContext& c, int32_t page);

}  // namespace vellum
