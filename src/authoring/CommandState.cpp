// From the window's state to what each command and menu shows: enabled, visible, checked. Pure.
#include "authoring/CommandState.h"

#include "authoring/CommandTable.h"

namespace vellum {
namespace {

bool IsShown(Shown shown, const CommandStateInput& in) {
  switch (shown) {
    case Shown::Always: return true;
    case Shown::EditMode: return in.editMode && !in.helpViewerMode;
    case Shown::NotInHelp: return !in.helpViewerMode;
    case Shown::Preview: return !in.editMode && !in.helpViewerMode;
    case Shown::Examples: return in.examplesPresent && !in.helpViewerMode;
    case Shown::Never: return false;
  }
  return true;
}

}  // namespace

bool MenuVisible(MenuId menu, const CommandStateInput& in) {
  if (menu == MenuId::None) return true;
  const MenuInfo& info = MenuInfoOf(menu);
  return IsShown(info.shown, in) && MenuVisible(info.parent, in);
}

CommandStatus StateOf(const CommandRegistry& registry, CommandId id, const CommandStateInput& in) {
  const CommandInfo& info = CommandInfoOf(id);
  const CommandRegistration& entry = registry.Of(id);
  CommandStatus s;
  s.visible = IsShown(info.shown, in);
  s.enabled = s.visible && entry.run && (!entry.enabled || entry.enabled(in));
  s.checked = entry.checked ? entry.checked(in) : (info.flags & kCheckedAtStart) != 0;
  return s;
}

CommandStatus StateOf(CommandId id, const CommandStateInput& in) { return StateOf(AuthoringCommands(), id, in); }

}  // namespace vellum
