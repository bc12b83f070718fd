// From the window's state to what each command and menu shows: enabled, visible, checked. Pure.
#include "authoring/CommandState.h"

namespace vellum {

bool CommandAvailable(CommandId id) {
  switch (id) {
    case CommandId::FileNew:
    case CommandId::FileOpen:
    case CommandId::FileSave:
    case CommandId::FileSaveAs:
    case CommandId::SaveAsTemplate:
    case CommandId::FileExit:
    case CommandId::EditUndo:
    case CommandId::EditCut:
    case CommandId::EditCopy:
    case CommandId::EditPaste:
    case CommandId::SaveSfxEbook:
    case CommandId::ReadOnly:
    case CommandId::HelpContents:
    case CommandId::HelpSearch:
    case CommandId::HelpHowToUse:
    case CommandId::Help:
    case CommandId::ExamplesInEditor:
    case CommandId::PrinterSetup:
    case CommandId::PrintCurrentPage:
    case CommandId::PrintAll:
    case CommandId::FormatNormal:
    case CommandId::FormatSuperscript:
    case CommandId::FormatSubscript:
    case CommandId::Reformat:
    case CommandId::SpellCheck:
      return true;
    default:
      return false;
  }
}

namespace {

// Character and paragraph commands: only while a text box is edited.
bool TextOnly(CommandId id) {
  switch (id) {
    case CommandId::FormatNormal:
    case CommandId::FormatSuperscript:
    case CommandId::FormatSubscript:
    case CommandId::Reformat:
      return true;
    default:
      return false;
  }
}

// Items shown only in edit mode.
bool EditModeOnly(CommandId id) {
  switch (id) {
    case CommandId::EditCut:
    case CommandId::EditPaste:
    case CommandId::EditUndo:
    case CommandId::FileSave:
    case CommandId::SaveSfxEbook:
    case CommandId::Passwords:
    case CommandId::FileSaveAs:
    case CommandId::SaveAsTemplate:
    case CommandId::Import:
    case CommandId::Export:
    case CommandId::NewPage:
    case CommandId::SearchReplace:
    case CommandId::HypertextOptions:
    case CommandId::PageOrder:
    case CommandId::SpellCheck:
      return true;
    default:
      return false;
  }
}

// Items hidden in help-viewer mode.
bool HiddenInHelpViewer(CommandId id) {
  switch (id) {
    case CommandId::NewFrom:
    case CommandId::ExamplesInEditor:
    case CommandId::ContactPage:
    case CommandId::ReadOnly:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool MenuVisible(MenuId menu, const CommandStateInput& in) {
  switch (menu) {
    case MenuId::File:
    case MenuId::Help:
      return true;
    case MenuId::Edit:
    case MenuId::Hypertext:
      return !in.helpViewerMode;
    case MenuId::Insert:
    case MenuId::Format:
    case MenuId::Tools:
      return !in.helpViewerMode && in.editMode;
  }
  return true;
}

CommandStatus StateOf(CommandId id, const CommandStateInput& in) {
  CommandStatus s;
  s.enabled = CommandAvailable(id);
  if (in.helpViewerMode && HiddenInHelpViewer(id)) s.visible = false;
  if (EditModeOnly(id) && (!in.editMode || in.helpViewerMode)) s.visible = false;
  if (id == CommandId::ExamplesInEditor && !in.examplesPresent) s.visible = false;
  if (id == CommandId::EditUndo) s.enabled = in.canUndo && !in.helpViewerMode;
  // Cut and copy need a selection; paste a text box to paste into (whatever the clipboard holds).
  if (id == CommandId::EditCut) s.enabled = in.canCut && in.textActive && in.hasSelection;
  if (id == CommandId::EditCopy) s.enabled = in.canCopy && in.textActive && in.hasSelection;
  if (id == CommandId::EditPaste) s.enabled = in.canPaste && in.textActive;
  if (id == CommandId::ReadOnly) s.checked = !in.editMode;
  if (TextOnly(id)) s.enabled = s.enabled && in.textActive && in.editMode && !in.helpViewerMode;
  if (!s.visible) s.enabled = false;
  return s;
}

}  // namespace vellum
