// From the window's state to what each command and menu shows: enabled, visible, checked. Pure.
#include "authoring/CommandState.h"

#include "authoring/CommandTable.h"

namespace vellum {
namespace {

// Help viewer mode overrides the edit, preview and examples rules: with editMode false and
// helpViewerMode true, EditMode and Preview both give false.
bool IsShown(Shown shown, const CommandStateInput& in) {
  switch (shown) {
    case Shown::Always: return true;
    case Shown::EditMode: return in.editMode && !in.helpViewerMode;
    case Shown::NotInHelp: return !in.helpViewerMode;
    case Shown::Preview: return !in.editMode && !in.helpViewerMode;
    case Shown::Examples: return in.examplesPresent && !in.helpViewerMode;
    case Shown::Never: return false;
    // Depends on showNested alone, so help viewer mode does not hide it.
    case Shown::FramesShown: return in.showNested;
  }
  return true;
}

}  // namespace

// A table and its cell share one menu. Objects without a menu give None, which matches no object
// menu in MenuVisible.
MenuId ObjectMenuOf(EditedObject edited) {
  switch (edited) {
    case EditedObject::Picture: return MenuId::Image;
    case EditedObject::Table:
    case EditedObject::TableCell: return MenuId::Table;
    case EditedObject::FloatingFrame: return MenuId::FloatingFrame;
    case EditedObject::Button: return MenuId::Button;
    default: return MenuId::None;
  }
}

bool ObjectToolbarEnabled(ToolbarId bar, EditedObject edited) {
  using E = EditedObject;
  // A table or cell counts as text too, so editing a cell enables the text bars together with the
  // Table bar.
  const bool text = edited == E::Text || edited == E::TableCell || edited == E::Table;
  switch (bar) {
    case ToolbarId::Format:
    case ToolbarId::Paragraph:
    case ToolbarId::Insertions: return text;
    case ToolbarId::Table: return edited == E::TableCell || edited == E::Table;
    case ToolbarId::Image: return edited == E::Picture;
    case ToolbarId::Floating: return edited == E::FloatingFrame;
    default: return true;
  }
}

// Climbs from a menu to its parents, so a submenu is hidden with its parent. The chain must end at
// None, or the recursion would not stop.
bool MenuVisible(MenuId menu, const CommandStateInput& in) {
  if (menu == MenuId::None) return true;
  // The object menus: at most one, for the control being edited.
  if (menu == MenuId::Image || menu == MenuId::Table || menu == MenuId::FloatingFrame || menu == MenuId::Button)
    return in.editMode && !in.helpViewerMode && ObjectMenuOf(in.edited) == menu;
  const MenuInfo& info = MenuInfoOf(menu);
  return IsShown(info.shown, in) && MenuVisible(info.parent, in);
}

// None is tested apart because ObjectToolbarEnabled does not count it as text. A picture being
// edited therefore disables Insert, while no edited object leaves it enabled.
bool MenuEnabled(MenuId menu, const CommandStateInput& in) {
  // Insertions go into text only.
  if (menu == MenuId::Insert) return in.edited == EditedObject::None || ObjectToolbarEnabled(ToolbarId::Insertions, in.edited);
  return true;
}

CommandStatus StateOf(const CommandRegistry& registry, CommandId id, const CommandStateInput& in) {
  const CommandInfo& info = CommandInfoOf(id);
  const CommandRegistration& entry = registry.Of(id);
  CommandStatus s;
  s.visible = IsShown(info.shown, in);
  // A hidden command is never enabled, and neither is one without a run action. A missing enabled
  // test means no further condition; the test is not called for a hidden command.
  s.enabled = s.visible && entry.run && (!entry.enabled || entry.enabled(in));
  // Worked out even when the command is hidden or disabled. Without a checked test the mark stays
  // at its start value from the command table.
  s.checked = entry.checked ? entry.checked(in) : (info.flags & kCheckedAtStart) != 0;
  return s;
}

CommandStatus StateOf(CommandId id, const CommandStateInput& in) { return StateOf(AuthoringCommands(), id, in); }

}  // namespace vellum
