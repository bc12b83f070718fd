// The print job of one page: the printer, the conversions of this job, the sheet window, and the
// printable tree made from the page's text.
#pragma once
#include <QImage>
#include <QRect>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text/ParagraphMarkup.h"
#include "views/print/TPrintual.h"

class QPainter;
class QPrinter;

namespace vellum {

class PrinterTextMeasurer;
class TKDXboxP;
class TKDXoggetto;
class TKDXset;
class TMemoryStream;
class TPageSetupDialog;

// The conversions of one job: printer pixels per hundredth of a millimetre, across and down. Kept in
// the job, so two jobs never disturb each other.
struct PrintScale {
  double factorX = 0, factorY = 0;
  // A length of screen pixels in printer pixels, rounded.
  int32_t ScreenToPrinterX(int32_t v) const;
  int32_t ScreenToPrinterY(int32_t v) const;
  // Hundredths of a millimetre in printer pixels, rounded.
  int32_t HmmToPrinterX(int32_t v) const;
  int32_t HmmToPrinterY(int32_t v) const;
  // Printer pixels that 100 picture pixels take: every picture pixel is printed pictureScale hundredths
  // of a millimetre wide and high, divided by 100 (2500: 0.25 mm).
  int32_t pictureScale = 2500;
  int32_t PictureScaleX() const { return HmmToPrinterX(pictureScale); }
  int32_t PictureScaleY() const { return HmmToPrinterY(pictureScale); }
};

// What a job prints: the text streams of a page and the objects its inline markers name.
class PrintSource {
 public:
  virtual ~PrintSource() = default;
  virtual TMemoryStream* Leading() { return nullptr; }
  virtual TMemoryStream* Own() = 0;
  virtual TMemoryStream* Trailing() { return nullptr; }
  // The object an inline marker ("<$FF" + index) names; nullptr when none.
  virtual TKDXoggetto* InlineObject(int32_t index) = 0;
  TKDXset* Document = nullptr;
  int32_t BackColor = 0xFFFFFF;
  TKDXoggetto* BackPicture = nullptr;
  std::string Title;
};

struct PrintOutcome {
  bool printed = false;
  int32_t sheets = 0;
  // Why nothing, or not everything, was printed; empty when all went well.
  std::string message;
  bool noPrinter = false;  // the printer could not be opened
  bool cancelled = false;  // the user chose no file to print to
};

// Markup's view of the printables of a job: markers name objects through the source; each object gets
// its printable the first time markup meets it.
class PrintObjects : public MarkupObjects {
 public:
  PrintObjects(TKDXpageP& job, PrintSource& source) : job_(job), source_(source) {}
  bool FindInline(int32_t index, int32_t& kind) override;
  int32_t TableCellCount(int32_t index) override;
  std::vector<std::unique_ptr<TKDXparag>>* TableCell(int32_t index, int32_t cell, ParagraphBox*& box) override;
  InlineSize InlineObjectSize(int32_t index, int32_t availableWidth) override;
  TMyyPrintual* Printual(int32_t index) const;

 private:
  TKDXpageP& job_;
  PrintSource& source_;
  std::map<int32_t, std::unique_ptr<TMyyPrintual>> made_;
};

class TKDXpageP {
 public:
  TKDXpageP();
  ~TKDXpageP();
  TKDXpageP(const TKDXpageP&) = delete;
  TKDXpageP& operator=(const TKDXpageP&) = delete;

  bool PrintBackgrounds = true;
  bool PrintTableBackgrounds = true;
  // The print dialog's "Images scale:" (20 to 20000): hundredths of a millimetre for 100 picture pixels.
  int32_t ImageScale = 2500;

  // Prints a page of a document (a registered page through a working copy of it, with its shared texts;
  // an unregistered page as it is) with the printer and margins of the set-up. A protected page that
  // cannot be decoded prints nothing and says so, naming the page.
  PrintOutcome Riempi(TKDXoggetto* page, TPageSetupDialog* setup);
  // Prints what a source holds (the text of a box as it stands).
  PrintOutcome PrintFrom(PrintSource& source, TPageSetupDialog* setup);
  // Prints several pages into one print document, each from a sheet of its own; pages that cannot be
  // printed are left out and named in the outcome's message.
  PrintOutcome RiempiAll(const std::vector<TKDXoggetto*>& pages, TPageSetupDialog* setup);

  // ---- while printing
  const PrintScale& Scale() const { return scale_; }
  PrinterTextMeasurer& Measurer() { return *measurer_; }
  QPainter& Painter() { return *painter_; }
  PrintObjects* Objects() { return objects_.get(); }
  TKDXset* Document() const { return document_; }
  // The band of the page printed on the current sheet, in printer pixels of page coordinates.
  const QRect& Window() const { return window_; }
  int64_t WindowTop() const { return windowTop_; }
  int64_t WindowBottom() const { return windowTop_ + sheetHeight_; }
  // The part of the sheet the window's band is printed in (the paper's width, between the margins).
  QRect SheetBand() const { return QRect(0, topOffset_, paperWidth_, sheetHeight_); }
  int32_t LeftOffset() const { return leftOffset_; }
  int32_t TopOffset() const { return topOffset_; }
  int32_t PrintableWidth() const { return printableWidth_; }
  int32_t PrintableHeight() const { return printableHeight_; }
  // The page's box moves the window one sheet down; false when the page would need more sheets than a
  // job prints (the job then stops with a message).
  bool NextSheet();
  // Starts the sheet of the current window on the printer when nothing was printed on it yet; sheets
  // are started only for what is printed, so no empty sheet trails a page.
  void EnsureSheet();
  int32_t SheetsStarted() const { return sheetsStarted_; }
  // Notes a message for the outcome (the first one is kept).
  void Note(const std::string& message);

  // Sheets at most per page.
  static constexpr int32_t kMaxSheets = 10000;

 private:
  std::unique_ptr<PrintSource> SourceOfPage(TKDXoggetto& page, std::string& why);
  bool Begin(TPageSetupDialog& setup, const std::string& title, PrintOutcome& out);
  void PrintOne(PrintSource& source);
  void End(PrintOutcome& out);

  PrintScale scale_;
  std::unique_ptr<PrinterTextMeasurer> measurer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<PrintObjects> objects_;
  std::unique_ptr<TKDXboxP> root_;
  QPrinter* printer_ = nullptr;
  TKDXset* document_ = nullptr;
  QRect window_{0, 0, 200, 200};
  int64_t windowTop_ = 0;
  int32_t sheetIndex_ = 0, sheetsStarted_ = 0;
  int32_t sheetHeight_ = 0;
  int32_t leftOffset_ = 0, topOffset_ = 0;
  int32_t printableWidth_ = 0, printableHeight_ = 0;
  int32_t paperWidth_ = 0, paperHeight_ = 0;
  std::string note_;
};

}  // namespace vellum
