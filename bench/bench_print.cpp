// Benchmark: printing a 100-page document to PDF, against QTextDocument::print of the same text to PDF.
#include <QApplication>
#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/uKDXset.h"
#include "support/DocumentObjects.h"
#include "views/PageSetup.h"
#include "views/TKDXpageP.h"
#include "views/ViewsLayer.h"

using namespace vellum;

namespace {
constexpr int kPages = 100, kParagraphs = 8;
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  RegisterViewsLayer();
  QTemporaryDir dir;
  TKDXset doc;
  std::vector<TKDXoggetto*> pages;
  QTextDocument plain;
  plain.setDefaultFont(QFont("Times New Roman", 12));
  QTextCursor cursor(&plain);
  for (int p = 0; p < kPages; ++p) {
    std::string markup;
    for (int i = 0; i < kParagraphs; ++i) {
      const std::string t = bench::ParagraphText(p * kParagraphs + i);
      markup += "<Z S0 >" + t;
      QTextBlockFormat f;
      if (i == 0 && p > 0) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      if (p > 0 || i > 0) cursor.insertBlock(f);
      else cursor.setBlockFormat(f);
      cursor.insertText(QString::fromLatin1(t.c_str()));
    }
    TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
    page->Record().SetI32(231, -2);
    page->Record().SetI32(235, -2);
    page->SetFirstStreamText(markup + '\0');
    pages.push_back(page);
  }

  TPageSetupDialog setup;
  setup.Printer().setPageSize(QPageSize(QPageSize::A4));
  setup.Printer().setResolution(600);
  for (auto set : {&TPageSetupDialog::SetMarginLeft, &TPageSetupDialog::SetMarginTop, &TPageSetupDialog::SetMarginRight,
                   &TPageSetupDialog::SetMarginBottom})
    (setup.*set)(2500);
  int sheets = 0;
  const double ours = bench::BestSeconds(5, [&] {
    setup.PrintToPdf(dir.filePath("ours.pdf").toStdString());
    TKDXpageP job;
    sheets = job.RiempiAll(pages, &setup).sheets;
  });

  QPrinter anchor(QPrinter::HighResolution);
  anchor.setOutputFormat(QPrinter::PdfFormat);
  anchor.setPageSize(QPageSize(QPageSize::A4));
  anchor.setResolution(600);
  anchor.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
  const double qt = bench::BestSeconds(5, [&] {
    anchor.setOutputFileName(dir.filePath("anchor.pdf"));
    plain.print(&anchor);
  });
  std::printf("print %d pages to PDF: %.1f ms (%d sheets); QTextDocument::print %.1f ms; ratio %.2f (goal <= 1.5)\n",
              kPages, ours * 1000, sheets, qt * 1000, ours / qt);
  return 0;
}
