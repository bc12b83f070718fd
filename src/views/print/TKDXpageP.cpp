// The print job of one page: conversions, the printable tree of the page's text and the sheets.
#include "views/print/TKDXpageP.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "common/UnitOfMeasure.h"
#include "common/Messages.h"
#include "document/PageRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "views/print/PageSetup.h"
#include "views/print/PrinterTextMeasurer.h"
#include "views/print/TKDXboxP.h"

namespace vellum {

namespace {
int32_t RoundSat(double v) {
  if (!(v == v)) return 0;  // not a number
  return static_cast<int32_t>(std::llround(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}
double HmmOfScreen(int32_t v) { return double(ConvertLength(umPixel, umMillimeters, float(v))) * 100.0; }
}  // namespace

int32_t PrintScale::ScreenToPrinterX(int32_t v) const { return RoundSat(HmmOfScreen(v) * factorX); }
int32_t PrintScale::ScreenToPrinterY(int32_t v) const { return RoundSat(HmmOfScreen(v) * factorY); }
int32_t PrintScale::HmmToPrinterX(int32_t v) const { return RoundSat(double(v) * factorX); }
int32_t PrintScale::HmmToPrinterY(int32_t v) const { return RoundSat(double(v) * factorY); }

// ---------------------------------------------------------------------------------------------- objects

TMyyPrintual* PrintObjects::Printual(int32_t index) const {
  const auto it = made_.find(index);
  return it == made_.end() ? nullptr : it->second.get();
}

bool PrintObjects::FindInline(int32_t index, int32_t& kind) {
  TKDXoggetto* o = index >= 0 ? source_.InlineObject(index) : nullptr;
  if (!o) return false;
  kind = o->Kind();
  if (made_.find(index) == made_.end()) {
    std::unique_ptr<TMyyPrintual> p;
    if (o->Kind() == tabellaHtml) {
      auto t = std::make_unique<TMyyTableP>(job_);
      t->SetObject(o);
      p = std::move(t);
    } else {
      p = CreatePrintual(*o);
    }
    if (p) p->Job = &job_;
    made_[index] = std::move(p);
  }
  return true;
}

int32_t PrintObjects::TableCellCount(int32_t index) {
  auto* t = dynamic_cast<TMyyTableP*>(Printual(index));
  return t ? t->CellCount() : 0;
}

std::vector<std::unique_ptr<TKDXparag>>* PrintObjects::TableCell(int32_t index, int32_t cell, ParagraphBox*& box) {
  auto* t = dynamic_cast<TMyyTableP*>(Printual(index));
  TKDXboxP* c = t ? t->Cell(cell) : nullptr;
  if (!c) return nullptr;
  box = &c->Box();
  return &c->Paragraphs();
}

InlineSize PrintObjects::InlineObjectSize(int32_t index, int32_t availableWidth) {
  InlineSize s;
  TMyyPrintual* p = Printual(index);
  if (!p || !p->Object()) return s;
  p->SetAvailableWidth(availableWidth);
  p->PrintSize(job_.Scale().PictureScaleX(), job_.Scale().PictureScaleY(), s.width, s.height);
  const uint8_t align = p->Object()->GetAlign();
  if (align == vaHangBelow || align == vaMiddle) s.verticalAlign = align;
  return s;
}

// ---------------------------------------------------------------------------------------------- the job

TKDXpageP::TKDXpageP() = default;
TKDXpageP::~TKDXpageP() {
  // The tree reads the objects and the measurer: it goes first.
  root_.reset();
  objects_.reset();
}

void TKDXpageP::Note(const std::string& message) {
  if (note_.empty()) note_ = message;
}

namespace {
// A working copy of a registered page, with its shared texts; the inline markers of every part are
// renumbered into one sequence of print indexes.
class PageSource : public PrintSource {
 public:
  PageSource(TKDXtesto& text, std::unique_ptr<TKDXtesto> copy) : text_(text), copy_(std::move(copy)) {
    for (TKDXtesto* part : {&text_, text_.HeaderPart(), text_.FooterPart()}) {
      if (!part) continue;
      for (size_t i = 0; i < part->PendingInlineCount(); ++i) {
        const auto index = static_cast<int32_t>(objects_.size());
        objects_.push_back(part->TakePendingInline(i));
        part->RewriteInlineMarker(i, index, kInlineMarkerKind);
      }
      part->ClearPendingInlines();
    }
  }
  TMemoryStream* Leading() override { return text_.HeaderPart() ? text_.HeaderPart()->FirstMemoryStream() : nullptr; }
  TMemoryStream* Own() override { return text_.FirstMemoryStream(); }
  TMemoryStream* Trailing() override { return text_.FooterPart() ? text_.FooterPart()->FirstMemoryStream() : nullptr; }
  TKDXoggetto* InlineObject(int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(objects_.size()) ? objects_[static_cast<size_t>(index)].get() : nullptr;
  }

 private:
  TKDXtesto& text_;
  std::unique_ptr<TKDXtesto> copy_;  // owns the working copy (text_), when one was made
  std::vector<std::unique_ptr<TKDXoggetto>> objects_;
};
}  // namespace

PrintOutcome TKDXpageP::Riempi(TKDXoggetto* page, TPageSetupDialog* setup) {
  return RiempiAll(std::vector<TKDXoggetto*>{page}, setup);
}

std::unique_ptr<PrintSource> TKDXpageP::SourceOfPage(TKDXoggetto& page, std::string& why) {
  if (page.Kind() != testoHtml) {
    why = "not printed: no page text";
    return nullptr;
  }
  // A protected page whose text cannot be decoded is reported, not printed as if it were empty.
  const std::string noPassword = "The page \"" + page.GetName() + "\" (number " + std::to_string(page.Index()) +
                                 ") was not printed: its password was not given or did not open it.";
  if (!DecodifIfNeeded(page)) {
    why = noPassword;
    return nullptr;
  }
  // Printing works on a copy, registered page or not: the inline objects the text names become the
  // copy's own, and nothing of the page changes.
  std::unique_ptr<TKDXtesto> copy = MakeEditCopy(page, 0, nullptr, nullptr);
  TKDXtesto* text = copy.get();
  if (text->Unreadable()) {
    why = noPassword;
    return nullptr;
  }
  if (!text->HasFirstStream()) text->InitContent();
  auto source = std::make_unique<PageSource>(*text, std::move(copy));
  source->Document = page.Owner();
  const PageColours colours = PageColours::ReadFrom(page.Record());
  source->BackColor = colours.background;
  source->BackPicture = source->Document && colours.backgroundPicture >= 0
                            ? source->Document->GetObject(immagine, colours.backgroundPicture)
                            : nullptr;
  source->Title = page.GetName();
  return source;
}

PrintOutcome TKDXpageP::RiempiAll(const std::vector<TKDXoggetto*>& pages, TPageSetupDialog* setup) {
  PrintOutcome out;
  if (!setup) {
    ShowError("pagesetupdialog=NIL");
    out.message = "pagesetupdialog=NIL";
    return out;
  }
  std::vector<std::unique_ptr<PrintSource>> sources;
  std::string why;
  for (TKDXoggetto* page : pages) {
    if (!page) {
      ShowInfo("Invalid use of TKDXpageP.Riempi");
      if (why.empty()) why = "Invalid use of TKDXpageP.Riempi";
      continue;
    }
    std::string refused;
    if (auto s = SourceOfPage(*page, refused)) sources.push_back(std::move(s));
    // Every page left out is named, one a line (several pages may share one password that was not given).
    else if (why.empty()) why = refused;
    else if (("\r" + why + "\r").find("\r" + refused + "\r") == std::string::npos) why += "\r" + refused;
  }
  if (sources.empty()) {
    out.message = why;
    return out;
  }
  if (!Begin(*setup, sources.front()->Title, out)) return out;
  for (auto& s : sources) PrintOne(*s);
  End(out);
  if (out.message.empty()) out.message = why;
  return out;
}

PrintOutcome TKDXpageP::PrintFrom(PrintSource& source, TPageSetupDialog* setup) {
  PrintOutcome out;
  if (!setup) {
    ShowError("pagesetupdialog=NIL");
    out.message = "pagesetupdialog=NIL";
    return out;
  }
  if (!source.Own()) {
    out.message = "not printed: no page text";
    return out;
  }
  if (!Begin(*setup, source.Title, out)) return out;
  PrintOne(source);
  End(out);
  return out;
}

bool TKDXpageP::Begin(TPageSetupDialog& setup, const std::string& title, PrintOutcome& out) {
  setup.UpdatePageMetrics();
  QPrinter& printer = setup.Printer();
  printer_ = &printer;
  scale_.factorX = setup.ScaleX();
  scale_.factorY = setup.ScaleY();
  scale_.pictureScale = std::clamp<int32_t>(ImageScale, 20, 20000);
  const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
  paperWidth_ = paper.width();
  paperHeight_ = paper.height();
  leftOffset_ = scale_.HmmToPrinterX(setup.MarginHmm(0));
  topOffset_ = scale_.HmmToPrinterY(setup.MarginHmm(1));
  printableWidth_ = paperWidth_ - scale_.HmmToPrinterX(setup.MarginHmm(0) + setup.MarginHmm(2));
  printableHeight_ = paperHeight_ - scale_.HmmToPrinterY(setup.MarginHmm(1) + setup.MarginHmm(3));
  // Margins that leave less than a centimetre of paper are refused: nothing could be printed.
  const int32_t minimumX = scale_.HmmToPrinterX(1000), minimumY = scale_.HmmToPrinterY(1000);
  if (scale_.factorX <= 0 || scale_.factorY <= 0 || printableWidth_ < std::max(minimumX, 1) ||
      printableHeight_ < std::max(minimumY, 1)) {
    out.message = "not printed: the margins leave no room on the paper";
    return false;
  }
  sheetHeight_ = printableHeight_;
  sheetIndex_ = 0;
  sheetsStarted_ = 0;
  note_.clear();
  measurer_ = std::make_unique<PrinterTextMeasurer>(printer.resolution());
  printer.setDocName(QStringLiteral("Vellumark, pag: ") + QString::fromLatin1(title.c_str()));
  if (!setup.ReadyToPrint()) {
    out.cancelled = true;
    return false;
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer)) {
    painter_.reset();
    // The failed printer is left as it was started and refuses every change; the next print gets a fresh one.
    printer_ = nullptr;
    setup.RenewPrinter();
    out.message = "not printed: the printer could not be opened";
    out.noPrinter = true;
    return false;
  }
  return true;
}

void TKDXpageP::PrintOne(PrintSource& source) {
  TMemoryStream* own = source.Own();
  if (!own) return;
  // Every page starts on a sheet of its own, its window at the page's top.
  sheetIndex_ = sheetsStarted_;
  windowTop_ = 0;
  window_ = QRect(0, 0, printableWidth_, printableHeight_);
  document_ = source.Document;
  objects_ = std::make_unique<PrintObjects>(*this, source);
  root_ = std::make_unique<TKDXboxP>(*this);
  root_->BackColor = source.BackColor;
  root_->BackPicture = source.BackPicture;
  root_->SetBounds(0, 0, printableWidth_, printableHeight_);
  root_->ReadText(source.Leading(), *own, source.Trailing());
  root_->LayoutAll();
  root_->Print();
  EnsureSheet();  // a page with no text still prints its one sheet
  root_.reset();
  objects_.reset();
}

void TKDXpageP::End(PrintOutcome& out) {
  painter_->end();
  painter_.reset();
  out.printed = true;
  out.sheets = sheetsStarted_;
  out.message = note_;
}

bool TKDXpageP::NextSheet() {
  if (sheetIndex_ + 1 >= kMaxSheets) {
    Note("printing stopped: the page needs more than " + std::to_string(kMaxSheets) + " sheets");
    return false;
  }
  ++sheetIndex_;
  windowTop_ += sheetHeight_;
  window_.moveTop(static_cast<int>(std::min<int64_t>(windowTop_, INT32_MAX)));
  return true;
}

void TKDXpageP::EnsureSheet() {
  if (!painter_ || !printer_) return;
  while (sheetsStarted_ <= sheetIndex_) {
    if (sheetsStarted_ > 0) printer_->newPage();
    ++sheetsStarted_;
    // The page's background fills the part of the sheet the page is printed in, within the margins.
    if (PrintBackgrounds && root_)
      root_->PaintBackground(QRect(leftOffset_, topOffset_, printableWidth_, sheetHeight_), leftOffset_, topOffset_ - windowTop_);
  }
}

}  // namespace vellum
