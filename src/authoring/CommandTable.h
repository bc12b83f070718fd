// The commands' captions, shortcuts, menus and tool bars, from which the window builds its menus.
#pragma once
#include <span>

#include "authoring/CommandIds.h"

namespace vellum {

struct CommandInfo {
  CommandId id;
  const char* name;      // the item's object name
  const char* caption;   // with "&" before the access key
  const char* shortcut;  // QKeySequence text, "" for none
  MenuId menu;
  ToolbarId toolbar;     // ToolbarId::None: menu only
  const char* hint;      // shown in the status bar
  bool separatorBefore = false;
};

std::span<const CommandInfo> CommandTable();
const CommandInfo& CommandInfoOf(CommandId id);

// Menu captions in menu order.
const char* MenuCaption(MenuId menu);
// Tool-bar object names ("ToolbarFile"...) and titles.
const char* ToolbarName(ToolbarId bar);
const char* ToolbarTitle(ToolbarId bar);

}  // namespace vellum
