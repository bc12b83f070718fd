// The Tools menu: spell checking of the page and of the whole e-book, the tool-bar and window dialogs
// and the skin. The custom component prototypes come with their dialog: CustomPrototypes.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "common/Messages.h"
#include "common/OptionStore.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {
namespace {

// The speller once its dictionary is there; nullptr (after saying so when none is installed) otherwise.
TOvSpellChecker* ReadySpeller(CommandContext& c) {
  TOvSpellChecker* checker = c.window.Speller();
  if (!checker || !c.editor) return nullptr;
  // A check asked for as soon as the window shows waits for the dictionary instead of doing nothing.
  if (!checker->Loaded()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      checker->FinishOpening();
    } catch (const ESpellError&) {
      // An unreadable dictionary is told as a missing one.
    }
    QApplication::restoreOverrideCursor();
  }
  if (!checker->Loaded()) {
    ShowInfo("No spelling dictionary is installed for this language.");
    return nullptr;
  }
  return checker;
}

// The page's spell check from the caret. A read-only e-book (preview) is not checked: its words cannot
// be changed there, and the Tools menu is not on the menu bar.
void Controlloortografia1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.state.editMode || !ReadySpeller(c)) return;
  c.editor->SpellCheckFromCaret();
}

// Every page of the e-book in turn, then the page shown before.
void Controlloortografiaipertesto1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.state.editMode || !ReadySpeller(c)) return;
  c.editor->SpellCheckDocument();
}

// The program's other windows: those on the screen but the main window and its menus and tips.
std::vector<QWidget*> OtherWindows(const QWidget* main) {
  std::vector<QWidget*> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == main || !w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
        w->windowType() == Qt::Desktop || qobject_cast<QMenu*>(w))
      continue;
    windows.push_back(w);
  }
  return windows;
}

void Finestre1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  c.services->ShowWindowList(c, OtherWindows(c.window.DialogParent()));
}

// The main window's tool bars: the top dock's, the bottom's, the left's and the right's, each in the
// order the window made them (hidden bars have no place on the screen to sort by).
std::vector<TOvToolBar97*> DockedToolbars(QWidget* window) {
  auto* main = qobject_cast<QMainWindow*>(window);
  if (!main) return {};
  std::vector<TOvToolBar97*> bars;
  const QList<TOvToolBar97*> all = main->findChildren<TOvToolBar97*>(Qt::FindDirectChildrenOnly);
  for (Qt::ToolBarArea area : {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea})
    for (TOvToolBar97* bar : all)
      if (main->toolBarArea(bar) == area) bars.push_back(bar);
  return bars;
}

void Toolbars1Click(CommandContext& c) {
  if (c.state.helpViewerMode || !c.services) return;
  ReadyGuard ready(c.state);
  c.services->ShowToolbarModes(c, DockedToolbars(c.window.DialogParent()));
}

// The skin switch only keeps its setting: there is no skin to apply.
void Skin1Click(CommandContext& c) {
  QWidget* window = c.window.DialogParent();
  const QAction* item = window ? window->findChild<QAction*>(CommandInfoOf(CommandId::Skin).name) : nullptr;
  const bool checked = item ? item->isChecked() : ReadOption("skin") == "0";
  WriteOption("skin", checked ? "1" : "0");
}

}  // namespace

void RegisterToolsCommands(CommandRegistry& r) {
  r.Register(CommandId::SpellCheck, Controlloortografia1Click);
  r.Register(CommandId::SpellCheckHypertext, Controlloortografiaipertesto1Click);
  r.Register(CommandId::WindowsDialog, Finestre1Click);
  r.Register(CommandId::ToolbarsDialog, Toolbars1Click);
  r.Register(CommandId::Skin, Skin1Click);
}

}  // namespace vellum
