// Printing tests: a print-dialog double that answers with values, documents built for printing, and the
// poppler tools that read the printed PDF back.
#pragma once
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <string>
#include <vector>

#include "document/TKDXset.h"
#include "support/DocumentObjects.h"
#include "text/StyleRecord.h"
#include "views/print/PageSetup.h"

namespace printtest {

using namespace vellum;

// Answers the printing dialogs: the printer dialog prints to a PDF file; the page set-up takes margins.
class AnsweringPrintDialogs : public PrintDialogs {
 public:
  AnsweringPrintDialogs() { SetPrintDialogs(this); }
  ~AnsweringPrintDialogs() override { SetPrintDialogs(nullptr); }
  bool accept = true;
  QString pdf;        // the printer dialog's output file
  QMarginsF margins;  // the page set-up's answer, millimetres
  int pageSetups = 0, printerSetups = 0;
  bool PageSetup(QPrinter&, QMarginsF& m, QWidget*) override {
    ++pageSetups;
    if (accept) m = margins;
    return accept;
  }
  bool PrinterSetup(QPrinter& printer, QWidget*) override {
    ++printerSetups;
    if (!accept) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  }
};

// Output of a poppler tool; empty when it failed.
inline QString Run(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}
inline bool HavePoppler() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }
inline int SheetCount(const QString& pdf) {
  const QString info = Run("pdfinfo", {pdf});
  for (const QString& line : info.split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}
inline QString SheetText(const QString& pdf, int sheet) {
  return Run("pdftotext", {"-layout", "-f", QString::number(sheet), "-l", QString::number(sheet), pdf, "-"});
}
// The sheet rendered at dpi.
inline QImage Render(const QString& pdf, int sheet, int dpi, const QString& folder) {
  const QString base = folder + "/sheet";
  Run("pdftoppm", {"-png", "-singlefile", "-r", QString::number(dpi), "-f", QString::number(sheet), "-l",
                   QString::number(sheet), pdf, base});
  return QImage(base + ".png");
}
// The bounds of the pixels near colour c.
inline QRect Where(const QImage& image, QColor c) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40)
        r = r.united(QRect(x, y, 1, 1));
    }
  return r;
}

inline std::string PngOf(const QImage& image) {
  QByteArray png;
  QBuffer b(&png);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "PNG");
  return png.toStdString();
}
inline QImage Solid(int w, int h, QColor c) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(c);
  return i;
}

inline int AddStyle(TKDXset& doc, const char* name, int16_t size, uint8_t fontStyle, int16_t above, int16_t below) {
  TKDXoggetto* o = kdxtest::NewObject(doc, stileParagrafo);
  o->SetStatus(kStyleStatusLive);
  o->SetName(name);
  uint8_t* r = o->Record().Data();
  stylerec::SetFontName(r, "Times New Roman");
  stylerec::SetFontSize(r, size);
  stylerec::SetFontStyle(r, fontStyle);
  stylerec::SetSpaceAbove(r, above);
  stylerec::SetSpaceBelow(r, below);
  stylerec::SetLeftMargin(r, 0);
  stylerec::SetFirstIndent(r, 0);
  o->Register(-1);
  return doc.StyleIndexByName(name);
}

inline std::string Para(int style, const std::string& text) { return "<Z S" + std::to_string(style) + " >" + text; }
inline std::string Marker(const TKDXoggetto* o) {
  char b[16];
  std::snprintf(b, sizeof b, "<$%08x>", static_cast<unsigned>(o->Number()));
  return b;
}

inline TKDXoggetto* AddPage(TKDXset& doc, const std::string& markup) {
  TKDXoggetto* page = kdxtest::NewObject(doc, testoHtml);
  page->Record().SetI32(231, -2);  // no shared texts
  page->Record().SetI32(235, -2);
  page->Record().SetI32(101, 0xFFFFFF);
  page->SetFirstStreamText(markup + std::string(1, '\0'));
  page->Register(-1);
  return page;
}

// A placed picture of a picture object holding image (w x h screen pixels shown).
inline TKDXoggetto* AddPicture(TKDXset& doc, const QImage& image) {
  TKDXoggetto* picture = kdxtest::NewObject(doc, immagine);
  picture->SetFirstStreamText(PngOf(image));
  picture->Register(-1);
  TKDXoggetto* placed = kdxtest::NewObject(doc, immagineNew);
  placed->Record().SetI32(0, picture->Index());
  for (int f : {15, 19}) placed->Record().SetI16(f, int16_t(image.width()));
  for (int f : {17, 21}) placed->Record().SetI16(f, int16_t(image.height()));
  placed->Register(-1);
  return placed;
}

// A table of rows x cols cells whose texts follow the table's marker, as pages store them.
inline std::string AddTable(TKDXset& doc, int rows, int cols, const std::vector<std::string>& cells) {
  TKDXoggetto* t = kdxtest::NewObject(doc, tabellaHtml);
  TKDXrecord& r = t->Record();
  r.SetU8(93, uint8_t(rows));
  r.SetU8(94, uint8_t(cols));
  r.SetU8(55, 1);    // as wide as a share of its line
  r.SetU8(89, 100);
  r.SetU8(90, 2);    // padding
  r.SetU8(91, 2);    // spacing
  r.SetU8(92, 1);    // border
  for (int c = 0; c < cols; ++c) {
    r.SetU8(5 + c, 0);
    r.SetI16(97 + 2 * c, int16_t(100 / cols));
  }
  t->Register(-1);
  std::string s = Marker(t);
  for (const std::string& c : cells) s += "<Z S0 >" + c + "<T>";
  return s;
}

}  // namespace printtest
