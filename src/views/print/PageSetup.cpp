// Page set-up and printer settings on QPrinter, the Qt print dialogs and profiles in the option store.
#include "views/print/PageSetup.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "common/OptionStore.h"
#include "common/Messages.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {

// Stands for PDF output in place of a printer name: DeviceName answers it, and SelectPrinter
// treats it like an empty name.
const char kPdfDevice[] = "PDF";
const char kNoPrintersMessage[] =
    "No printers available.\rPlease add a printer in the system's printer settings (CUPS), or choose printing to a "
    "PDF file in the printer settings.";

const char kPrinterSetupCaption[] = "Printer setup";

const char kMarginsRaisedMessage[] = "Margins below the printer's minimum were raised to the minimum.";

namespace {

class QtPrintDialogs : public PrintDialogs {
 public:
  // The margins travel through the printer's own layout, because that is what the Qt dialog edits.
  // On cancel the caller's margins are untouched but the printer's layout is not, so Execute sets
  // the latter back to 0 in both cases.
  bool PageSetup(QPrinter& printer, QMarginsF& margins, QWidget* parent) override {
    printer.setPageMargins(margins, QPageLayout::Millimeter);
    QPageSetupDialog d(&printer, parent);
    if (d.exec() != QDialog::Accepted) return false;
    margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    return true;
  }
  // The printer dialog as a set-up: it chooses the printer and its settings and prints nothing, so it
  // asks for no pages and its button is OK, not Print.
  bool PrinterSetup(QPrinter& printer, QWidget* parent) override {
    QPrintDialog d(&printer, parent);
    d.setWindowTitle(kPrinterSetupCaption);
    d.setOption(QAbstractPrintDialog::PrintPageRange, false);
    d.setOption(QAbstractPrintDialog::PrintSelection, false);
    d.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
      if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
    return d.exec() == QDialog::Accepted;
  }
};

QtPrintDialogs gQtDialogs;
// Not owned: whoever sets it keeps it alive until it is replaced. While it is null, the Qt dialogs
// above serve.
PrintDialogs* gDialogs = nullptr;

// Thousandths of an inch per hundredth of a millimetre.
constexpr double kThouPerHmm = 1000.0 / 2540.0;

// Accepts only a string that is a 32-bit number to its last character: "12" gives 12, while
// "12mm", an empty string and "3000000000" set ok to false and give 0. The catch is needed because
// std::stoll throws when there are no digits or the number is too long.
int32_t ToInt(const std::string& s, bool& ok) {
  try {
    size_t used = 0;
    const long long v = std::stoll(s, &used);
    ok = used == s.size() && v >= INT32_MIN && v <= INT32_MAX;
    return ok ? static_cast<int32_t>(v) : 0;
  } catch (...) {
    ok = false;
    return 0;
  }
}

}  // namespace

PrintDialogs& CurrentPrintDialogs() { return gDialogs ? *gDialogs : gQtDialogs; }
void SetPrintDialogs(PrintDialogs* d) { gDialogs = d; }

TPageSetupDialog::TPageSetupDialog() {
  SetOptions(poDefaultMinMargins | poMargins | poMinMargins | poHundredthsOfMillimeters);
}

TPageSetupDialog::~TPageSetupDialog() = default;

// Creates the printer on first need and then applies what was set before it existed.
// UpdatePageMetrics, SetMargin and RestoreProfile may call back into this method; that ends at the
// first line, since printer_ is set by then.
void TPageSetupDialog::MakePrinter() {
  if (printer_) return;
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Positions on the sheet count from the paper's corner: the margins are ours.
  printer_->setFullPage(true);
  const QPrinterInfo def = QPrinterInfo::defaultPrinter();
  if (def.isNull()) printer_->setOutputFormat(QPrinter::PdfFormat);
  UpdatePageMetrics();
  // Each flag is cleared as it is read, and SetMargin, now that there is a printer, raises the
  // waiting value to the minimum. The profile comes after the margins because a margin set while a
  // profile waits is never left pending, so the ones found here are older than the profile.
  for (int side = 0; side < 4; ++side)
    if (std::exchange(marginPending_[side], false)) SetMargin(side, margins_[side]);
  if (std::exchange(profilePending_, false)) RestoreProfile();
}

// Lets const getters create the printer late. Through the cast a getter may also apply waiting
// margins and a waiting profile, so the first call can change the values it then reads.
const TPageSetupDialog& TPageSetupDialog::Ready() const {
  if (!printer_) const_cast<TPageSetupDialog*>(this)->MakePrinter();
  return *this;
}

QPrinter& TPageSetupDialog::Printer() {
  MakePrinter();
  return *printer_;
}

void TPageSetupDialog::SetOptions(TPageSetupFlags o) {
  // Margins and a profile waiting for the printer are taken in the unit they were given in.
  const bool waiting = profilePending_ ||
                       std::find(std::begin(marginPending_), std::end(marginPending_), true) != std::end(marginPending_);
  // The xor is nonzero when either unit bit changes. MakePrinter then has to run while options_
  // still holds the old unit, because MinimumMargin takes its unit from there.
  if (waiting && ((o ^ options_) & (poHundredthsOfMillimeters | poThousandthsOfInches))) MakePrinter();
  // When both of a pair come at once, the first named wins.
  const TPageSetupFlags added = o & ~options_;
  // Only a newly added option clears its opposite, so the latest choice wins: with hundredths of a
  // millimetre on, adding poThousandthsOfInches drops the former.
  if (added & poDefaultMinMargins) o &= ~poMinMargins;
  else if (added & poMinMargins) o &= ~poDefaultMinMargins;
  if (added & poHundredthsOfMillimeters) o &= ~poThousandthsOfInches;
  else if (added & poThousandthsOfInches) o &= ~poHundredthsOfMillimeters;
  options_ = o;
}

uint32_t TPageSetupDialog::DialogFlags() const {
  static const std::pair<TPageSetupFlag, uint32_t> table[] = {
      {poDefaultMinMargins, 0x0},   {poDisableMargins, 0x10},     {poMargins, 0x2},
      {poMinMargins, 0x1},          {poDisableOrientation, 0x100}, {poDisablePaper, 0x200},
      {poDisablePrinter, 0x20},     {poHundredthsOfMillimeters, 0x8}, {poThousandthsOfInches, 0x4}};
  // For example poMargins, poMinMargins and poHundredthsOfMillimeters give 0x2 | 0x1 | 0x8 = 0xB.
  // The entry with 0x0 adds no bit.
  uint32_t f = 0;
  for (const auto& [option, flag] : table)
    if (options_ & option) f |= flag;
  return f;
}

// Answers the larger of the caller's own minimum and the printer's, in the unit of the options.
// Sides run left, top, right, bottom from 0 to 3, the order of the margin arrays.
int32_t TPageSetupDialog::MinimumMargin(int side) const {
  Ready();
  side = std::clamp(side, 0, 3);
  QPageLayout layout = printer_->pageLayout();
  layout.setUnits(QPageLayout::Millimeter);
  const QMarginsF m = layout.minimumMargins();
  const double mm = side == 0 ? m.left() : side == 1 ? m.top() : side == 2 ? m.right() : m.bottom();
  // Units per millimetre. A printer minimum of 4.23 mm becomes 423 hundredths, or 166.5 and so 167
  // thousandths of an inch. The 1e-6 taken off below keeps floating-point noise, as in
  // 423.0000000001, from being rounded up to 424.
  const double unit = (options_ & poThousandthsOfInches) ? 1000.0 / 25.4 : 100.0;
  // Rounded up: a margin at the minimum never falls short of what the printer can print.
  const auto printer = static_cast<int32_t>(std::clamp(std::ceil(mm * unit - 1e-6), 0.0, double(INT32_MAX)));
  return std::max(minMargins_[side], printer);
}

// Answers true when the value was raised: with a minimum of 423, a margin of 300 is kept as 423.
// False for a margin that waits says only that it has not been checked yet. The side is used as an
// index unclamped, so it must be 0 to 3.
bool TPageSetupDialog::SetMargin(int side, int32_t v) {
  // Before the printer, a margin waits to be raised against it; after a profile that waits, it would be
  // overwritten by that profile, so the printer is made first.
  if (!printer_ && !profilePending_) {
    margins_[side] = v;
    marginPending_[side] = true;
    return false;
  }
  MakePrinter();
  const int32_t least = MinimumMargin(side);
  margins_[side] = std::max(v, least);
  return v < least;
}
void TPageSetupDialog::SetMarginLeft(int32_t v) { SetMargin(0, v); }
void TPageSetupDialog::SetMarginTop(int32_t v) { SetMargin(1, v); }
void TPageSetupDialog::SetMarginRight(int32_t v) { SetMargin(2, v); }
void TPageSetupDialog::SetMarginBottom(int32_t v) { SetMargin(3, v); }
// A minimum above the current margin is ignored, not cut down to it. To raise both, set the margin
// first. Ready makes sure the comparison sees margins that were waiting for the printer.
void TPageSetupDialog::SetMinMarginLeft(int32_t v) { if (v <= Ready().margins_[0]) minMargins_[0] = v; }
void TPageSetupDialog::SetMinMarginTop(int32_t v) { if (v <= Ready().margins_[1]) minMargins_[1] = v; }
void TPageSetupDialog::SetMinMarginRight(int32_t v) { if (v <= Ready().margins_[2]) minMargins_[2] = v; }
void TPageSetupDialog::SetMinMarginBottom(int32_t v) { if (v <= Ready().margins_[3]) minMargins_[3] = v; }

// Converts to hundredths of a millimetre whatever the option's unit: 1000 thousandths of an inch
// give 2540.
int32_t TPageSetupDialog::MarginHmm(int side) const {
  const int32_t v = Ready().margins_[std::clamp(side, 0, 3)];
  if (options_ & poThousandthsOfInches) return static_cast<int32_t>(std::lround(v / kThouPerHmm));
  return v;
}

// To be called after each change of printer, paper, orientation or resolution, since the sizes and
// factors are kept, not computed when asked for. The full rectangle is the sheet as oriented: A4
// gives 21000 x 29700 upright and 29700 x 21000 in landscape.
void TPageSetupDialog::UpdatePageMetrics() {
  MakePrinter();
  const QRectF mm = printer_->pageLayout().fullRect(QPageLayout::Millimeter);
  pageWidth_ = static_cast<int32_t>(std::lround(mm.width() * 100));
  pageHeight_ = static_cast<int32_t>(std::lround(mm.height() * 100));
  // Printer pixels per hundredth of a millimetre: the resolution over 2540. A printer that reports no
  // paper or resolution gives factors of 0, and the job refuses to print.
  const int dpi = printer_->resolution();
  scaleX_ = pageWidth_ > 0 && dpi > 0 ? dpi / 2540.0 : 0;
  scaleY_ = pageHeight_ > 0 && dpi > 0 ? dpi / 2540.0 : 0;
}

// Answers false only for a named printer that is not found. Output then goes to PDF, so the object
// still has a working target and its metrics are up to date.
bool TPageSetupDialog::SelectPrinter(const std::string& device) {
  MakePrinter();
  if (device.empty() || device == kPdfDevice) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    UpdatePageMetrics();
    return true;
  }
  const QPrinterInfo info = QPrinterInfo::printerInfo(ToUnicode(device));
  if (info.isNull()) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    UpdatePageMetrics();
    return false;
  }
  printer_->setOutputFormat(QPrinter::NativeFormat);
  printer_->setPrinterName(info.printerName());
  UpdatePageMetrics();
  return true;
}

std::string TPageSetupDialog::DeviceName() const {
  Ready();
  if (printer_->outputFormat() == QPrinter::PdfFormat) return kPdfDevice;
  return FromUnicode(printer_->printerName());
}

// A path given here counts as the user's choice, so the next ReadyToPrint does not ask. An empty
// path withdraws it.
void TPageSetupDialog::PrintToPdf(const std::string& path) {
  MakePrinter();
  printer_->setOutputFormat(QPrinter::PdfFormat);
  printer_->setOutputFileName(QString::fromStdString(path));
  fileChosen_ = !path.empty();
  UpdatePageMetrics();
}

std::string TPageSetupDialog::PdfFile() const { return printer_ ? printer_->outputFileName().toStdString() : std::string(); }

// The last file is proposed only with an absolute path, as a relative one would depend on the
// working directory. Otherwise it is print.pdf in the documents folder, or in the home folder when
// that one does not exist.
std::string TPageSetupDialog::ProposedPdfFile() const {
  const QString last = printer_ ? printer_->outputFileName() : QString();
  if (!last.isEmpty() && QFileInfo(last).isAbsolute()) return last.toStdString();
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return (folder + "/print.pdf").toStdString();
}

// To be called before each print job; false means that no file was chosen and the job must not
// start. A file chosen beforehand is good for one print: the flag is used up here, so the next job
// asks again and proposes the same file.
bool TPageSetupDialog::ReadyToPrint() {
  MakePrinter();
  if (printer_->outputFormat() != QPrinter::PdfFormat) return true;
  if (fileChosen_ && !printer_->outputFileName().isEmpty()) {
    fileChosen_ = false;
    return true;
  }
  const QFileInfo proposed(QString::fromStdString(ProposedPdfFile()));
  FileQuestion q;
  q.mode = FileQuestion::Save;
  q.caption = "Print to file";
  q.filter = "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*";
  q.initialFolder = proposed.absolutePath().toStdString();
  q.fileName = proposed.fileName().toStdString();
  q.defaultExtension = "pdf";
  if (!Prompts().ChooseFile(q) || q.fileName.empty()) return false;
  printer_->setOutputFileName(QString::fromStdString(q.fileName));
  fileChosen_ = false;
  if (!iniSettings_.empty()) SaveSettings();  // remembered for the next print
  return true;
}

// Swaps in a new QPrinter that carries over the settings copied below. References obtained from
// Printer() before the call are dangling afterwards.
void TPageSetupDialog::RenewPrinter() {
  if (!printer_) return;
  auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
  fresh->setFullPage(true);
  // Format and printer name come first, because they select the print engine that the later
  // settings apply to.
  if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty()) {
    fresh->setOutputFormat(QPrinter::NativeFormat);
    fresh->setPrinterName(printer_->printerName());
  } else {
    fresh->setOutputFormat(QPrinter::PdfFormat);
  }
  fresh->setOutputFileName(printer_->outputFileName());
  fresh->setPageLayout(printer_->pageLayout());
  fresh->setResolution(printer_->resolution());
  fresh->setCopyCount(printer_->copyCount());
  fresh->setColorMode(printer_->colorMode());
  fresh->setDuplex(printer_->duplex());
  printer_ = std::move(fresh);
  // The new printer keeps the file name only as a proposal, so the next PDF print asks for it.
  fileChosen_ = false;
  UpdatePageMetrics();
}

bool TPageSetupDialog::Execute(QWidget* parent) {
  MakePrinter();
  // Units per millimetre, used in both directions: 1270 hundredths, or 500 thousandths of an inch,
  // go into the dialog as 12.7 mm and are multiplied back afterwards.
  const double unit = (options_ & poThousandthsOfInches) ? 1000.0 / 25.4 : 100.0;
  QMarginsF m(margins_[0] / unit, margins_[1] / unit, margins_[2] / unit, margins_[3] / unit);
  const bool ok = CurrentPrintDialogs().PageSetup(*printer_, m, parent);
  if (ok) {
    bool raised = false;
    const double answer[4] = {m.left(), m.top(), m.right(), m.bottom()};
    // SetMargin stands left of the || so that it runs for each side, even after an earlier one was
    // raised. The clamp keeps the conversion to int32_t in range.
    for (int side = 0; side < 4; ++side)
      raised = SetMargin(side, static_cast<int32_t>(std::clamp(std::round(answer[side] * unit), double(INT32_MIN), double(INT32_MAX)))) || raised;
    if (raised) ShowInfo(kMarginsRaisedMessage);
  }
  // The printer's own margins stay 0: positions on the sheet count from the paper's corner.
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  UpdatePageMetrics();
  return ok;
}

bool TPageSetupDialog::ExecutePrinterSetup(QWidget* parent) {
  MakePrinter();
  // Printing to a file proposes the last file, or one in the user's documents.
  if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty())
    printer_->setOutputFileName(QString::fromStdString(ProposedPdfFile()));
  const bool ok = CurrentPrintDialogs().PrinterSetup(*printer_, parent);
  // The dialog asked before an existing file is replaced.
  fileChosen_ = ok && printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty();
  // Set again after the dialog has worked on the printer: without full page, Qt counts positions
  // from the printable area instead of the paper's corner.
  printer_->setFullPage(true);
  UpdatePageMetrics();
  return ok;
}

// Each settings name has a key of its own. The callers check first that RegString is not empty.
std::string TPageSetupDialog::ProfileKey() const { return RegString + "\\PrnSettings_" + iniSettings_; }

void TPageSetupDialog::SaveSettings() {
  if (RegString.empty()) return;
  MakePrinter();
  const std::string key = ProfileKey();
  const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
  auto put = [&](const char* name, const std::string& v) { WriteRegistryValue(key, name, v); };
  auto putInt = [&](const char* name, int64_t v) { put(name, std::to_string(v)); };
  put("device", DeviceName().substr(0, 80));
  put("driver", pdf ? "pdf" : "cups");
  put("port", "");
  const QPageLayout layout = printer_->pageLayout();
  const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
  // The names and codes follow the Windows DEVMODE fields. Length and width are what
  // RestoreProfile falls back on when the paper number stands for no known size; A4 is saved as
  // 2970 and 2100.
  putInt("dmPaperSize", layout.pageSize().windowsId());
  putInt("dmPaperLength", std::lround(paper.height() * 10));  // tenths of a millimetre
  putInt("dmPaperWidth", std::lround(paper.width() * 10));
  putInt("dmOrientation", layout.orientation() == QPageLayout::Landscape ? 2 : 1);
  putInt("dmScale", 100);
  putInt("dmCopies", printer_->copyCount());
  putInt("dmDefaultSource", pdf ? 0 : int(printer_->paperSource()));
  putInt("dmPrintQuality", printer_->resolution());
  putInt("dmColor", printer_->colorMode() == QPrinter::Color ? 2 : 1);
  // Any two-sided mode but short side, automatic included, is saved as 2 and comes back as long
  // side.
  putInt("dmDuplex", printer_->duplex() == QPrinter::DuplexNone ? 1 : printer_->duplex() == QPrinter::DuplexShortSide ? 3 : 2);
  // Margins are saved as bare numbers in the current unit, which is not saved with them, so the
  // profile has to be read under the same unit option.
  putInt("Left", margins_[0]);
  putInt("Right", margins_[2]);
  putInt("Top", margins_[1]);
  putInt("Bottom", margins_[3]);
  put("pdfFile", pdf ? PdfFile() : std::string());
  // Written last: a key without this mark is not restored, so a first save that was cut short does
  // not pass for a profile.
  put("PrnParsSaved", "1");
}

void TPageSetupDialog::SetIniSettings(const std::string& name) {
  // A different profile than the one waiting: the waiting one is applied first, as it came first.
  if (profilePending_ && name != iniSettings_) MakePrinter();
  // Changed only after the waiting profile was applied, because RestoreProfile builds its key from
  // this name.
  iniSettings_ = name;
  if (RegString.empty()) return;
  if (ReadRegistryValue(ProfileKey(), "PrnParsSaved") != "1") return;
  // Naming a profile does not create the printer; MakePrinter restores it when the printer is
  // first needed.
  if (!printer_) {
    profilePending_ = true;
    return;
  }
  RestoreProfile();
}

void TPageSetupDialog::RestoreProfile() {
  if (RegString.empty()) return;
  const std::string key = ProfileKey();
  if (ReadRegistryValue(key, "PrnParsSaved") != "1") return;
  // A value that cannot be read ends the restore quietly; what was applied so far stays.
  bool ok = true;
  // After the first failure this answers 0 without reading on, so ok stays false and one check
  // after a whole group of values is enough.
  auto num = [&](const char* n) -> int32_t {
    if (!ok) return 0;
    const int32_t v = ToInt(ReadRegistryValue(key, n), ok);
    return v;
  };
  const std::string device = ReadRegistryValue(key, "device");
  // The device is chosen before the paper, resolution and duplex settings, which are then made on
  // that printer.
  if (!SelectPrinter(device)) {
    // The profile's printer is gone: say so once; printing to PDF still works.
    ShowError(std::string(kNoPrintersMessage) + " (" + device + ")");
  }
  // The last PDF file is proposed again; it is asked for before it is written.
  const std::string pdfFile = ReadRegistryValue(key, "pdfFile");
  if (printer_->outputFormat() == QPrinter::PdfFormat && !pdfFile.empty() && printer_->outputFileName().isEmpty())
    printer_->setOutputFileName(QString::fromStdString(pdfFile));
  const int32_t paperSize = num("dmPaperSize");
  const int32_t length = num("dmPaperLength");
  const int32_t width = num("dmPaperWidth");
  const int32_t orientation = num("dmOrientation");
  // Its value is not used, but one that cannot be read ends the restore like the others.
  num("dmScale");
  const int32_t copies = num("dmCopies");
  num("dmDefaultSource");
  const int32_t quality = num("dmPrintQuality");
  const int32_t color = num("dmColor");
  const int32_t duplex = num("dmDuplex");
  // Up to here only the device and the PDF file name have been applied; a bad number among those
  // read above leaves the page settings as they were.
  if (!ok) return;
  // A known paper number wins over the measures. Otherwise 2100 and 2970 tenths give a custom
  // sheet of 210 x 297 mm, and without positive measures the paper stays as it is.
  const QPageSize::PageSizeId id = QPageSize::id(paperSize);
  if (id != QPageSize::Custom) printer_->setPageSize(QPageSize(id));
  else if (length > 0 && width > 0)
    printer_->setPageSize(QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter));
  printer_->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A copy count or resolution out of range is passed over, and the printer keeps its current
  // value.
  if (copies > 0 && copies < 1000) printer_->setCopyCount(copies);
  if (quality > 0 && quality <= 4800) printer_->setResolution(quality);
  printer_->setColorMode(color == 1 ? QPrinter::GrayScale : QPrinter::Color);
  printer_->setDuplex(duplex == 2 ? QPrinter::DuplexLongSide : duplex == 3 ? QPrinter::DuplexShortSide : QPrinter::DuplexNone);
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  const int32_t left = num("Left"), top = num("Top"), right = num("Right"), bottom = num("Bottom");
  // The four margins are set together or not at all. SetMargin checks them against the printer
  // selected above, so they can come back larger than they were saved.
  if (ok) {
    SetMarginLeft(left);
    SetMarginTop(top);
    SetMarginRight(right);
    SetMarginBottom(bottom);
  }
  UpdatePageMetrics();
}

}  // namespace vellum
