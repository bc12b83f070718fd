// Benchmark: printing a 100-page document to PDF, against QTextDocument::print of the same text to PDF.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"
#include "views/print/PageSetup.h"
#include "views/print/TKDXpageP.h"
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
  QPrinter anchor(QPrinter::HighResolution);
  anchor.setOutputFormat(QPrinter::PdfFormat);
  anchor.setPageSize(QPageSize(QPageSize::A4));
  anchor.setResolution(600);
  // QTextDocument::print keeps 2 cm inside the printer's margins: 5 mm more makes its text area ours
  // (25 mm on every side), so both lay the same text out on the same lines of the same sheets.
  anchor.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);

  // VELLUM_BENCH_SIDE=ours or anchor runs one side only (for a profiler). The two take turns round by
  // round, so that a busy moment of a shared machine falls on both alike; ratios are taken per round.
  const QByteArray side = qgetenv("VELLUM_BENCH_SIDE");
  constexpr int kRounds = 9;
  int sheets = 0;
  std::vector<double> ours, qt, ratios;
  for (int round = 0; round < kRounds; ++round) {
    if (side != "anchor")
      ours.push_back(bench::Seconds([&] {
        setup.PrintToPdf(dir.filePath("ours.pdf").toStdString());
        TKDXpageP job;
        sheets = job.RiempiAll(pages, &setup).sheets;
      }));
    if (side != "ours")
      qt.push_back(bench::Seconds([&] {
        anchor.setOutputFileName(dir.filePath("anchor.pdf"));
        plain.print(&anchor);
      }));
    if (!side.size()) ratios.push_back(ours.back() / qt.back());
  }
  const QString anchorPdf = dir.filePath("anchor.pdf"), oursPdf = dir.filePath("ours.pdf");
  std::printf("PDF files: ours %lld bytes, anchor %lld bytes\n", (long long)QFileInfo(oursPdf).size(),
              (long long)QFileInfo(anchorPdf).size());
  if (!qgetenv("VELLUM_BENCH_KEEP").isEmpty()) {
    const QString keep = qEnvironmentVariable("VELLUM_BENCH_KEEP");
    QFile::remove(keep + "/ours.pdf");
    QFile::remove(keep + "/anchor.pdf");
    QFile::copy(oursPdf, keep + "/ours.pdf");
    QFile::copy(anchorPdf, keep + "/anchor.pdf");
  }
  const auto [low, high] = ratios.empty() ? std::pair<double, double>{0, 0}
                                          : std::pair{*std::min_element(ratios.begin(), ratios.end()),
                                                      *std::max_element(ratios.begin(), ratios.end())};
  std::printf("print %d pages to PDF, median of %d rounds taking turns: %.1f ms (%d sheets); QTextDocument::print "
              "%.1f ms; ratio %.2f (range %.2f-%.2f; goal <= 1.5)\n",
              kPages, kRounds, bench::Median(ours) * 1000, sheets, bench::Median(qt) * 1000, bench::Median(ratios), low,
              high);
  return 0;
}
