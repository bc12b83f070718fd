// The commands' captions, shortcuts, icons, menus and tool bars, from which the window builds its menus,
// and the registry in which the command areas put their handlers and enabling rules.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

#include "authoring/CommandIds.h"

namespace vellum {

struct CommandContext;
struct CommandStateInput;

// When an item (or a menu) is on screen.
enum class Shown : uint8_t {
  Always,
  EditMode,   // only in edit mode, never in the help viewer
  NotInHelp,  // hidden in the help viewer
  Preview,    // only in preview, never in the help viewer
  Examples,   // only when the examples document is beside the program, never in the help viewer
  Never,      // kept hidden in this system
  FramesShown,  // only while the editor shows pages with their frames
};

enum CommandFlag : uint8_t {
  kSeparatorBefore = 1,  // a separator comes before the item in its menu (and before its button)
  kCheckable = 2,
  kCheckedAtStart = 4,
};

struct CommandInfo {
  CommandId id;
  const char* name;      // the item's object name
  const char* caption;   // with "&" before the access key
  const char* shortcut;  // QKeySequence text, "" for none
  MenuId menu;           // MenuId::None: in no menu of the menu bar (a button, or an item of a views pop-up menu)
  const char* hint = nullptr;  // the status bar's text and the button's tip; nullptr: the caption's words
  Shown shown = Shown::Always;
  const char* icon = nullptr;  // freedesktop icon name; a button without one shows its text
  int fallbackIcon = -1;       // QStyle::StandardPixmap used when the theme has no such icon; -1 none
  uint8_t flags = 0;
};

struct MenuInfo {
  MenuId id;
  const char* name;
  const char* caption;
  MenuId parent;  // MenuId::None: a menu of the menu bar
  Shown shown;
};

// Every command in menu order (the order of the buttons on each tool bar too).
std::span<const CommandInfo> CommandTable();
const CommandInfo& CommandInfoOf(CommandId id);
// Every menu in menu-bar order, submenus after their parent.
std::span<const MenuInfo> MenuTable();
const MenuInfo& MenuInfoOf(MenuId menu);

// Where a submenu's entry stands in its parent: before that command's item (CommandId::Count: at the end).
CommandId SubmenuBefore(MenuId menu);

// The buttons of a tool bar in their order; kToolbarSeparator between groups. A command on a tool bar
// and in a menu is one action in both places.
inline constexpr CommandId kToolbarSeparator = CommandId::Count;
std::span<const CommandId> ToolbarLayout(ToolbarId bar);

// Tool-bar object names ("ToolbarFile"...) and titles.
const char* ToolbarName(ToolbarId bar);
const char* ToolbarTitle(ToolbarId bar);

// ---- the registry

using CommandHandler = std::function<void(CommandContext&)>;
// A pure rule over the window's state (CommandState.h).
using StateRule = bool (*)(const CommandStateInput&);

struct CommandRegistration {
  CommandHandler run;           // empty: no handler, the command stands disabled
  StateRule enabled = nullptr;  // nullptr: enabled whenever shown
  StateRule checked = nullptr;  // nullptr: the window leaves the check mark as it is
};

// What each command area answers. An area registers a handler once per command; items of several
// menus and their buttons that share a handler are registered together.
class CommandRegistry {
 public:
  void Register(CommandId id, CommandHandler run, StateRule enabled = nullptr, StateRule checked = nullptr);
  void Register(std::initializer_list<CommandId> ids, const CommandHandler& run, StateRule enabled = nullptr,
                StateRule checked = nullptr);
  const CommandRegistration& Of(CommandId id) const { return entries_[static_cast<size_t>(id)]; }
  bool Registered(CommandId id) const { return bool(Of(id).run); }
  // Runs the command's handler; false when it has none.
  bool Run(CommandId id, CommandContext& c) const;

 private:
  std::array<CommandRegistration, static_cast<size_t>(CommandId::Count)> entries_{};
};

// Every command area's registration (commands/CommandAreas.cpp).
void RegisterAuthoringCommands(CommandRegistry& r);
// The authoring program's registry, filled once.
const CommandRegistry& AuthoringCommands();

}  // namespace vellum
