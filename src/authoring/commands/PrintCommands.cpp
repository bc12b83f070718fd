// The File menu's printing commands.
#include "authoring/commands/PrintCommands.h"

#include <vector>

#include "authoring/CommandTable.h"
#include "authoring/commands/CommandAreas.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/FileCommands.h"
#include "common/Messages.h"
#include "authoring/print/PageOrder.h"
#include "document/TKDXset.h"
#include "views/print/PageSetup.h"
#include "views/frames/ShownEdits.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/print/TKDXpageP.h"

namespace vellum {

void InitMainPageSetup(TPageSetupDialog& setup) {
  setup.SetOptions(poDefaultMinMargins | poMargins | poHundredthsOfMillimeters);
  setup.SetMarginLeft(2500);
  setup.SetMarginTop(2500);
  setup.SetMarginRight(2500);
  setup.SetMarginBottom(2500);
  setup.SetIniSettings("PrinterSettings1");
}

void Impostastampante1Click(TPageSetupDialog& setup, QWidget* parent) {
  setup.SetIniSettings("PrinterSettings1");
  if (setup.Execute(parent)) setup.SaveSettings();
}

void PrinterSettingsClick(TPageSetupDialog& setup, QWidget* parent) {
  setup.SetIniSettings("PrinterSettings1");
  if (setup.ExecutePrinterSetup(parent)) setup.SaveSettings();
}

namespace {
bool Tell(const PrintOutcome& out) {
  if (out.cancelled) return false;
  if (out.noPrinter) ShowError(std::string(kNoPrintersMessage) + " (" + out.message + ")");
  else if (!out.message.empty()) ShowWarning(out.message);
  return out.printed;
}
}  // namespace

bool Stampapaginacorrente1Click(TKDXCustomFrameSet& editor, TKDXset& document, TPageSetupDialog& setup,
                                QWidget* parent, bool storeShown) {
  // Only edits the document does not hold yet are stored, so printing an untouched e-book leaves it
  // unmodified.
  if (storeShown && EditorShowsUnstoredEdits(editor)) editor.StoreShownPages();
  const int shown = editor.MainPageNumber();
  TKDXoggetto* page = shown >= 0 ? document.GetObject(testoHtml, shown) : nullptr;
  if (!page || page->IsDeleted()) return false;
  setup.SetIniSettings("PrinterSettings1");
  const bool ok = setup.ExecutePrinterSetup(parent);
  setup.SaveSettings();
  if (!ok) return false;
  TKDXpageP job;
  job.PrintBackgrounds = true;
  job.PrintTableBackgrounds = false;
  return Tell(job.Riempi(page, &setup));
}

bool Stampatutte1Click(TKDXCustomFrameSet& editor, TKDXset& document, TPageSetupDialog& setup, QWidget* parent,
                       bool storeShown) {
  // What the editor shows goes into the document first, so the printed pages have the latest edits.
  if (storeShown && EditorShowsUnstoredEdits(editor)) editor.StoreShownPages();
  setup.SetIniSettings("PrinterSettings1");
  const bool ok = setup.ExecutePrinterSetup(parent);
  setup.SaveSettings();
  if (!ok) return false;
  // In the document's predefined page order when it has one.
  const std::vector<TKDXoggetto*> pages = PagesInDefaultOrder(document);
  TKDXpageP job;
  job.PrintBackgrounds = true;
  job.PrintTableBackgrounds = true;
  return Tell(job.RiempiAll(pages, &setup));
}

namespace {

// "Margins setup...": the page set-up dialog with the margins.
void Impostamargini1Click(CommandContext& c) {
  if (TPageSetupDialog* setup = c.window.PageSetup()) vellum::Impostastampante1Click(*setup, c.window.DialogParent());
}

// "Printer setup...": the printer dialog.
void Impostastampante1Click(CommandContext& c) {
  if (TPageSetupDialog* setup = c.window.PageSetup()) PrinterSettingsClick(*setup, c.window.DialogParent());
}

void Stampapaginacorrente1Click(CommandContext& c) {
  TPageSetupDialog* setup = c.window.PageSetup();
  if (c.editor && setup) vellum::Stampapaginacorrente1Click(*c.editor, c.document, *setup, c.window.DialogParent());
}

void Stampatutte1Click(CommandContext& c) {
  TPageSetupDialog* setup = c.window.PageSetup();
  if (c.editor && setup) vellum::Stampatutte1Click(*c.editor, c.document, *setup, c.window.DialogParent());
}

}  // namespace

void FilePrintClick(CommandContext& c, int orderOnly) {
  if (orderOnly && c.state.helpViewerMode) return;
  ReadyGuard ready(c.state);
  // What the editor shows goes into the document first.
  if (c.editor && c.window.EditorModified()) c.editor->StoreShownPages();
  if (TPageSetupDialog* setup = c.window.PageSetup()) setup->SetIniSettings("PrinterSettings1");
  if (c.services && c.services->ShowPrintDialog(c, orderOnly)) SetModified(c, true);
}

void RegisterPrintCommands(CommandRegistry& r) {
  r.Register(CommandId::FilePrint, [](CommandContext& c) { FilePrintClick(c, 0); });
  r.Register(CommandId::PageOrder, [](CommandContext& c) { FilePrintClick(c, 1); });
  // The context's handlers beside the shared ones of the same names.
  r.Register(CommandId::PrinterSetup, [](CommandContext& c) { Impostastampante1Click(c); });
  r.Register(CommandId::MarginsSetup, [](CommandContext& c) { Impostamargini1Click(c); });
  r.Register(CommandId::PrintCurrentPage, [](CommandContext& c) { Stampapaginacorrente1Click(c); });
  r.Register(CommandId::PrintAll, [](CommandContext& c) { Stampatutte1Click(c); });
  // The frame pop-up's "Print current frame": the page of the frame the menu was opened on.
  r.Register(CommandId::PrintCurrentFrame, [](CommandContext& c) {
    if (!c.editor) return;
    ReadyGuard ready(c.state);
    c.editor->PrintPage(c.window.PopupTarget());
  });
}

}  // namespace vellum
