// The File menu's printing commands: page set-up, printing the current page and printing every page.
#pragma once

class QWidget;

namespace vellum {

class TKDXCustomFrameSet;
class TKDXset;
class TPageSetupDialog;

// The page set-up of a main window: margins of 25 mm and the profile "PrinterSettings1".
void InitMainPageSetup(TPageSetupDialog& setup);
// The page set-up dialog with the margins ("Margins setup..." here, "Margin settings..." in the reading
// program) on the saved profile; the choice is saved again.
void Impostastampante1Click(TPageSetupDialog& setup, QWidget* parent);
// "Print current page": the editor's main page as the document holds it (the shown pages are stored
// first when it edits), after the printer dialog, with the page's background and without table
// backgrounds.
bool Stampapaginacorrente1Click(TKDXCustomFrameSet& editor, TKDXset& document, TPageSetupDialog& setup,
                                QWidget* parent, bool storeShown = true);
// "Print all": every page of the document in its predefined page order (else by number), after the
// printer dialog, into one print document. The editor's shown edits are stored first (the reading
// program never stores).
bool Stampatutte1Click(TKDXCustomFrameSet& editor, TKDXset& document, TPageSetupDialog& setup, QWidget* parent,
                       bool storeShown = true);
// "&Print..." (orderOnly 0) and "Predefined page order - TOC..." (1): the print dialog on the editor's
// page; a stored tree of contents marks the document modified.
struct CommandContext;
void FilePrintClick(CommandContext& c, int orderOnly);
// "Printer setup..." ("Printer settings..." in the reading program): the printer dialog on the saved
// profile; the choice is saved again.
void PrinterSettingsClick(TPageSetupDialog& setup, QWidget* parent);

}  // namespace vellum
