// The editor's pop-up menus that the main window gives its frame set: each item runs a command of the
// command table on the control the menu was opened on. The pictures' and areas' menus are the views'
// own (PictureMenus), with hooks that the window connects.
#pragma once
#include <cstdint>
#include <span>

#include "authoring/CommandIds.h"

namespace vellum {

enum class PopupId : uint8_t {
  FrameChild,      // PopupMenuCorniceFiglia: a frame of a frame set
  Frame,           // PopupMenuCorniceUnica: the one frame of a page
  Floating,        // PopupMenuFloating
  Button,          // PopupMenuButton: a form button
  Input,           // PopupMenuInput: a form field
  Simple,          // PopupMenuSemplice: media and the icons of special objects
  SpecialLink,     // PopupSpecLink: a special link in a text
  StoredFileLink,  // PopupGenLink: a link to a stored file in a text
  Table,           // PopupMenuTabella: a table and its cells
  Header,          // PopupHeader: text a page shows but does not own (its header and footer), inactive objects
  Spell,           // PopupMenuSpell: a word marked misspelt; the text box fills in the speller's items
  PageChoice,      // PopupMenuChPag: the page-number box: the header, footer and next slide of the page,
                   // then the first pages of the e-book
  Count
};

enum PopupItemFlag : uint8_t {
  kItemSeparatorBefore = 1,
  kItemEditModeOnly = 2,  // shown only in edit mode, although its command is shown in preview too
  kItemHidden = 4,        // kept hidden until the menu's opening shows it
};

struct PopupItem {
  CommandId id;
  const char* name;
  const char* caption;  // nullptr: the command's
  uint8_t flags = 0;
};

struct PopupInfo {
  PopupId id;
  const char* name;
  std::span<const PopupItem> items;
};

std::span<const PopupInfo> PopupTable();

}  // namespace vellum
