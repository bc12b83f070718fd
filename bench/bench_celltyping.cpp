// Typing into a cell of a table of 50 columns by 255 rows (the most rows a table has) against typing
// into a paragraph of the same page.
// The page: a paragraph of about fifty words, then the table (a fixed width of 90 pixels a column, equal
// shares, every cell holding a few words), then a closing paragraph; the page view is 1000 x 700 pixels.
// Ours: key presses (QKeyEvent, as the keyboard delivers them) to the box of the cell in row 127, column
// 25, each followed by the repaint it asked for (the window's pending update request, every widget the
// key made dirty painted); the caret starts at the end of the cell's text.
// Anchor: the same key presses and their repaints in the page's box, the caret in the middle of the
// paragraph before the table.
// Both sides type the same characters (words and spaces, so the cell's text wraps and its row grows now
// and then, as the paragraph's does more seldom). The sides take turns over several rounds, each round
// typing kKeys characters on either side; the median of the round-by-round ratios is reported with its
// range, beside the goal of at most 2.
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "common/HexText.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "support/PageScene.h"
#include "textbox/FrameSetLink.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/objects/TMyyTable.h"
#include "views/ViewsLayer.h"

using namespace vellum;

namespace {

constexpr int kColumns = 50, kRows = 255, kColumnWidth = 90;
constexpr int kRow = kRows / 2, kColumn = kColumns / 2;
constexpr int kRounds = 9, kKeys = 40;
const std::string kTyped = "the quick brown fox jumps over the lazy dog ";

// The frame set the page's views find (it only has to be there).
struct Frame : QWidget, FrameSetLink {
  void DoEditStart(QWidget*) override {}
  void DoEditStop(QWidget*) override {}
};

// The page's text: a paragraph, the table with its cells, a closing paragraph.
std::string PageText(TKDXset& doc) {
  TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
  TKDXrecord& r = table->Record();
  r.SetU8(93, kRows);
  r.SetU8(94, kColumns);
  for (int c = 0; c < kColumns; ++c) {
    r.SetU8(5 + c, 0);  // columns of shares,
    r.SetI16(97 + 2 * c, 1);  // all equal
  }
  r.SetU8(55, 0);                                                 // a fixed width
  r.SetI16(56, static_cast<int16_t>(kColumns * kColumnWidth));
  r.SetU8(90, 2);  // padding
  r.SetU8(91, 2);  // spacing
  r.SetU8(92, 1);  // border
  r.SetI32(207, 0xFFFFFF);
  std::string text = "<Z S0 >" + bench::ParagraphText(1) + "<Z S0 ><$" + IntToHexDigits(uint32_t(table->Number()), 8) + ">";
  for (int k = 0; k < kRows * kColumns; ++k) text += "<Z S0 >" + bench::ParagraphText(k).substr(0, 8 + k % 9) + "<T>";
  return text + "<Z S0 >" + bench::ParagraphText(2) + '\0';
}

// Paint events and the area they cover, over every widget of the program.
struct PaintCounter : QObject {
  size_t events = 0;
  double area = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++events;
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) area += double(r.width()) * r.height();
    }
    return false;
  }
};

// One key press to the box, and the repaint it asked for.
void Press(TKDXbox& box, char ch) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
  QApplication::sendEvent(&box, &press);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// The box takes the focus with its caret at at; what the other side left behind is settled untimed.
void Enter(TKDXbox& box, ParaChar at) {
  box.setFocus(Qt::OtherFocusReason);
  box.SelectRange(at, at);
  const TKDXtextPos caret = box.CaretPos();
  box.ScrollBoxRectIntoView(QRect(caret.x, caret.y - 100, 2, 200));
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterViewsLayer();
  kdxtest::FindFrameSetsAmongParents();

  TKDXset doc;
  doc.NewDocument();
  auto* page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  page->SetFirstStreamText(PageText(doc));
  Frame frame;
  frame.resize(1000, 700);
  auto* view = new TKDXpage(&doc, &frame, &frame, nullptr);
  view->setGeometry(0, 0, 1000, 700);
  view->LoadPage(page);
  frame.show();
  QApplication::setActiveWindow(&frame);
  frame.grab();
  QCoreApplication::processEvents();

  TKDXbox& box = *view->Box();
  auto* table = box.findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
  TKDXbox* cell = table ? table->CellBoxAt(kRow, kColumn) : nullptr;
  if (!cell || table->RowCount() != kRows || table->ColumnCount() != kColumns) {
    std::printf("the table was not shown as %d x %d\n", kColumns, kRows);
    return 1;
  }
  ParaChar cellAt{0, static_cast<int32_t>(cell->Paragraph(0)->Text().size())};
  ParaChar paragraphAt{0, static_cast<int32_t>(box.Paragraph(0)->Text().size() / 2)};
  const int tableHeight = table->height();
  const size_t cellBefore = cell->Paragraph(0)->Text().size(), paragraphBefore = box.Paragraph(0)->Text().size();

  PaintCounter paints;
  app.installEventFilter(&paints);
  size_t cellPaints = 0, paragraphPaints = 0;
  double cellArea = 0, paragraphArea = 0;
  size_t typed = 0;  // characters typed on each side so far
  auto typeInto = [&](TKDXbox& target, ParaChar& at, size_t& events, double& area) {
    Enter(target, at);
    paints.events = 0;
    paints.area = 0;
    const double s = bench::Seconds([&] {
      for (int k = 0; k < kKeys; ++k) Press(target, kTyped[(typed + size_t(k)) % kTyped.size()]);
    });
    events += paints.events;
    area += paints.area;
    at = target.CaretParaChar();
    return s;
  };

  bench::Turns turns;
  for (int round = 0; round < kRounds; ++round) {
    auto ours = [&] { return typeInto(*cell, cellAt, cellPaints, cellArea); };
    auto anchor = [&] { return typeInto(box, paragraphAt, paragraphPaints, paragraphArea); };
    if (round % 2 == 0) {
      turns.ours.push_back(ours());
      turns.anchor.push_back(anchor());
    } else {
      turns.anchor.push_back(anchor());
      turns.ours.push_back(ours());
    }
    typed += kKeys;
  }
  app.removeEventFilter(&paints);

  const double keys = double(kRounds) * kKeys;
  const size_t cellTyped = cell->Paragraph(0)->Text().size() - cellBefore;
  const size_t paragraphTyped = box.Paragraph(0)->Text().size() - paragraphBefore;
  std::printf("table: %d columns x %d rows, %d px wide; typing into row %d, column %d\n", table->ColumnCount(),
              table->RowCount(), table->width(), kRow, kColumn);
  std::printf("characters arrived, cell: %zu of %.0f, paragraph: %zu of %.0f\n", cellTyped, keys, paragraphTyped, keys);
  std::printf("cell: %zu lines after typing; table height %d -> %d px\n", cell->Paragraph(0)->Lines().size(),
              tableHeight, table->height());
  std::printf("cell:      median %8.1f us a key, painted %6.1f widgets and %9.0f px2 a key\n",
              bench::Median(turns.ours) / kKeys * 1e6, double(cellPaints) / keys, cellArea / keys);
  std::printf("paragraph: median %8.1f us a key, painted %6.1f widgets and %9.0f px2 a key\n",
              bench::Median(turns.anchor) / kKeys * 1e6, double(paragraphPaints) / keys, paragraphArea / keys);
  bench::PrintRatio("typing in a cell / in a paragraph", bench::RatioOf(turns), 2);
  return 0;
}
