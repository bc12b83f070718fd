// Page set-up and printer settings: the printer, paper and margins of print jobs, the dialogs that change
// them (through a seam tests answer) and the named printer profiles kept in the option store.
#pragma once
#include <QMarginsF>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QPrinter;
class QWidget;

namespace vellum {

// Options of the page set-up; the dialog flags they stand for are the classic page set-up flags.
enum TPageSetupFlag : uint32_t {
  poDefaultMinMargins = 1u << 0,
  poDisableMargins = 1u << 1,
  poMargins = 1u << 2,
  poMinMargins = 1u << 3,
  poDisableOrientation = 1u << 4,
  poDisablePaper = 1u << 5,
  poDisablePrinter = 1u << 6,
  poHundredthsOfMillimeters = 1u << 7,
  poThousandthsOfInches = 1u << 8,
};
using TPageSetupFlags = uint32_t;

// The dialogs of printing. The Qt ones run QPageSetupDialog and QPrintDialog; tests install a double
// that answers with values. Margins are millimetres.
class PrintDialogs {
 public:
  virtual ~PrintDialogs() = default;
  // Paper, orientation and margins for printer; false when cancelled (nothing may change then).
  virtual bool PageSetup(QPrinter& printer, QMarginsF& margins, QWidget* parent) = 0;
  // The printer (a CUPS printer or a PDF file) and the copies; false when cancelled.
  virtual bool PrinterSetup(QPrinter& printer, QWidget* parent) = 0;
};
PrintDialogs& CurrentPrintDialogs();
// Installs d (not owned); nullptr restores the Qt dialogs.
void SetPrintDialogs(PrintDialogs* d);

// The device name under which printing to a PDF file is kept in profiles.
extern const char kPdfDevice[];
// The message when no printer can be had (the caller may add the reason in parentheses).
extern const char kNoPrintersMessage[];
// The caption of the printer set-up dialog.
extern const char kPrinterSetupCaption[];
// The box when the page set-up's margins lie below the minimum of the printer.
extern const char kMarginsRaisedMessage[];

class TPageSetupDialog {
 public:
  // Takes the default printer (PDF when the system has none), options [poDefaultMinMargins, poMargins,
  // poHundredthsOfMillimeters], margins 0 and the printer's default page metrics. The printer is made
  // when something first needs it (loading the print system is slow): margins and a profile given before
  // are applied to it then, in the order they came.
  TPageSetupDialog();
  ~TPageSetupDialog();
  TPageSetupDialog(const TPageSetupDialog&) = delete;
  TPageSetupDialog& operator=(const TPageSetupDialog&) = delete;

  QPrinter& Printer();

  TPageSetupFlags Options() const { return options_; }
  // Adding one of a pair of exclusive options removes the other (default and own minimum margins;
  // hundredths of millimetres and thousandths of inches).
  void SetOptions(TPageSetupFlags options);
  // The classic dialog flags the options stand for.
  uint32_t DialogFlags() const;

  // Margins in the options' unit (hundredths of millimetres on the main windows). A value below the
  // side's minimum (its own minimum, and never less than the printer's) is raised to it, the same for
  // every side; a minimum takes only values not above its margin.
  int32_t MarginLeft() const { return Ready().margins_[0]; }
  int32_t MarginTop() const { return Ready().margins_[1]; }
  int32_t MarginRight() const { return Ready().margins_[2]; }
  int32_t MarginBottom() const { return Ready().margins_[3]; }
  void SetMarginLeft(int32_t v);
  void SetMarginTop(int32_t v);
  void SetMarginRight(int32_t v);
  void SetMarginBottom(int32_t v);
  int32_t MinMarginLeft() const { return Ready().minMargins_[0]; }
  int32_t MinMarginTop() const { return Ready().minMargins_[1]; }
  int32_t MinMarginRight() const { return Ready().minMargins_[2]; }
  int32_t MinMarginBottom() const { return Ready().minMargins_[3]; }
  void SetMinMarginLeft(int32_t v);
  void SetMinMarginTop(int32_t v);
  void SetMinMarginRight(int32_t v);
  void SetMinMarginBottom(int32_t v);
  // Margins in hundredths of millimetres whatever the options' unit.
  int32_t MarginHmm(int side) const;
  // The smallest margin a side takes, in the options' unit: its own minimum, or the printer's when that
  // is larger (0 .. 3: left, top, right, bottom).
  int32_t MinimumMargin(int side) const;

  // Page metrics: the paper in hundredths of millimetres and printer pixels per hundredth of a
  // millimetre, from the printer's resolution.
  int32_t PageWidth() const { return Ready().pageWidth_; }
  int32_t PageHeight() const { return Ready().pageHeight_; }
  double ScaleX() const { return Ready().scaleX_; }
  double ScaleY() const { return Ready().scaleY_; }
  void UpdatePageMetrics();

  // The printer by device name: kPdfDevice (or empty) prints to a PDF file; a name the system does not
  // know falls back to PDF and answers false.
  bool SelectPrinter(const std::string& device);
  std::string DeviceName() const;
  // Writes PDF to path from now on; the path counts as chosen for the next print.
  void PrintToPdf(const std::string& path);
  // The PDF file printing writes to ("" when none was chosen yet).
  std::string PdfFile() const;
  // Before a print: a printer that writes a PDF file needs a file the user chose for this print (in
  // the printer dialog, or asked for here with the last one proposed; an existing file is replaced only
  // after the file dialog's question). False when the user cancelled. A print consumes the choice.
  bool ReadyToPrint();
  // A printer that failed to start a print can be stuck; a fresh one with the same settings takes its
  // place.
  void RenewPrinter();

  // Shows the page set-up; on OK the printer takes paper and orientation. The margins are taken from the
  // dialog's answer in both cases (a cancelled dialog answers them unchanged); margins the answer puts
  // below their minimum are raised to it, and a box says so.
  bool Execute(QWidget* parent = nullptr);
  // The printer dialog; false when cancelled.
  bool ExecutePrinterSetup(QWidget* parent = nullptr);

  // Profiles: "PrnSettings_" + the profile name under RegString (a key of the current user's store).
  std::string RegString = "\\Software\\BR\\printerProfiles";
  const std::string& IniSettings() const { return iniSettings_; }
  // Keeps the name and restores that profile when one was saved under it.
  void SetIniSettings(const std::string& name);
  void SaveSettings();

 private:
  // Answers whether the value was raised to the side's minimum.
  bool SetMargin(int side, int32_t v);
  std::string ProfileKey() const;
  void RestoreProfile();
  // Makes the printer once and applies what was given before it existed.
  void MakePrinter();
  // This set-up with its printer made (its values are those of a set-up made with the printer at once).
  const TPageSetupDialog& Ready() const;

  // Where a PDF file is proposed when none was chosen: never the current folder (in the reading program
  // that is the e-book's install folder, which its uninstaller deletes).
  std::string ProposedPdfFile() const;

  std::unique_ptr<QPrinter> printer_;
  bool fileChosen_ = false;  // the PDF file was chosen for the next print
  bool marginPending_[4] = {false, false, false, false};  // given before the printer, not yet raised
  bool profilePending_ = false;                           // iniSettings_ is restored when the printer is made
  TPageSetupFlags options_ = 0;
  int32_t margins_[4] = {0, 0, 0, 0};     // left, top, right, bottom
  int32_t minMargins_[4] = {0, 0, 0, 0};
  int32_t pageWidth_ = 0, pageHeight_ = 0;
  double scaleX_ = 0, scaleY_ = 0;
  std::string iniSettings_;
};

}  // namespace vellum
