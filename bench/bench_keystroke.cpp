// A keystroke in a 1,000-paragraph page, the repaint it asks for included.
// Ours: the text box inserting a character (layout updated, caret moved) and painting the region it
// asks to have repainted, at once (QWidget::repaint of that region).
// Anchor: QTextDocument with the same text, font and width inserting the same character at the same
// place (QTextCursor::insertText, layout), then painting the typed line's rectangle into an image of the
// page's size (QTextDocument::drawContents clipped to it), as the box repaints the lines a key touches;
// beside it, the former anchor, which paints the whole typed paragraph.
// The sides take turns key by key; medians and worst cases and their ratios are reported.
// Then the same keystrokes through the authoring window on a page of the same paragraphs: a key pressed
// and released where the window's focus is, and everything the window does for it before it waits again
// (the box's repaint, the command state it refreshes once the step is recorded); beside it the same
// QTextDocument keystroke, and the window's refresh of its command state alone.
// Last, a key pressed and released on the text box in the middle of one paragraph of 1 MB and of 20 MB,
// timed until the box has painted it, against one 60 Hz frame: the user sees each key in the next frame. Letters
// typed one after another (one undo step), then letters and Delete mixed (each change of kind a step);
// then the same keys through the authoring window on a 20 MB paragraph (its undo list keeps the steps).
// "--long MB" runs only the text box's rows of one paragraph, "--window-long MB" only the window's.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/CommandIds.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

using namespace vellum;

namespace {
struct Stats {
  double median = 0, worst = 0;
};

Stats Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.back()};
}

// The anchor's side: a QTextDocument of the page's text, typed into at one place; each key painted as
// its line (or, for the former anchor, its whole paragraph) where the page shows it.
struct QtSide {
  QTextDocument doc;
  QTextCursor cursor;
  QImage canvas{600, 700, QImage::Format_ARGB32_Premultiplied};
  bool wholeParagraph = false;
  QtSide(const QFont& font, const QString& plain, int width, int paragraph, int character, bool whole)
      : wholeParagraph(whole) {
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setPlainText(plain);
    doc.setTextWidth(width);
    doc.documentLayout()->documentSize();
    cursor = QTextCursor(doc.findBlockByNumber(paragraph));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, character);
    canvas.fill(Qt::white);
  }
  // One key, timed in microseconds; the painted area is added to area.
  double Key(const QString& text, size_t& area) {
    const auto t0 = bench::Clock::now();
    cursor.insertText(text);
    const QRectF block = doc.documentLayout()->blockBoundingRect(cursor.block());
    doc.documentLayout()->documentSize();
    QRectF painted = block;
    if (!wholeParagraph) {
      const QTextLine line = cursor.block().layout()->lineForTextPosition(cursor.positionInBlock());
      if (line.isValid()) painted = QRectF(block.left(), block.top() + line.y(), block.width(), line.height());
    }
    {
      // The typed line (or paragraph) where the page shows it: its top at the middle of the image.
      QPainter painter(&canvas);
      painter.translate(0, 300 - painted.top());
      doc.drawContents(&painter, painted);
    }
    const double us = bench::SecondsSince(t0) * 1e6;
    area += static_cast<size_t>(painted.width() * painted.height());
    return us;
  }
};

// Counts the paints a widget gets.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Keys pressed and released on the text box in the middle of a page of one paragraph of about `bytes`
// characters, the typing in view; each key timed until the box has painted what it changed (the events
// the key queued, its repaint among them, processed).
void KeysInALongParagraph(size_t bytes, int width, bool withDeletes) {
  std::string text;
  text.reserve(bytes + 512);
  for (int i = 0; text.size() < bytes; ++i) text += bench::ParagraphText(i) + ' ';
  TKDXset doc;
  auto* page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  page->SetFirstStreamText("<Z S0 >" + text + '\0');
  TKDXpage view(&doc, nullptr);
  view.resize(width + 40, 700);
  view.show();
  QApplication::setActiveWindow(&view);
  const auto loaded = bench::Clock::now();
  view.LoadPage(page);
  QCoreApplication::processEvents();
  const double load = bench::SecondsSince(loaded);
  TKDXbox& box = *view.Box();
  box.setFocus();
  const auto middle = static_cast<int32_t>(box.Paragraph(0)->Text().size() / 2);
  box.SetCaret(box.MeasurePos(ParaChar{0, middle}));
  const TKDXtextPos caret = box.CaretPos();
  view.ScrollBoxRectIntoView(QRect(caret.x, caret.y - 200, 2, 400));
  QCoreApplication::processEvents();
  PaintCounter painted;
  box.installEventFilter(&painted);
  const std::string typed = "the quick brown fox jumps over the lazy dog ";
  std::vector<double> us;
  for (int k = 0; k < 300; ++k) {
    int key = Qt::Key_Delete;
    QString keyText;
    if (!withDeletes || k % 3 != 2) {  // a third of the keys are Delete
      const char c = typed[size_t(k) % typed.size()];
      key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a');
      keyText = QString(QChar::fromLatin1(c));
    }
    const auto t0 = bench::Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
    QApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keyText);
    QApplication::sendEvent(&box, &release);
    QCoreApplication::processEvents();
    us.push_back(bench::SecondsSince(t0) * 1e6);
  }
  box.removeEventFilter(&painted);
  std::vector<double> sorted = us;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2], p90 = sorted[sorted.size() * 9 / 10], worst = sorted.back();
  const double mb = double(box.Paragraph(0)->Text().size()) / 1e6;
  std::printf("%s in the middle of a %.1f MB paragraph (%zu lines, laid out and painted first in %.2f s, %d paints "
              "for %zu keys): median %.1f us, p90 %.1f us, worst %.1f us\n",
              withDeletes ? "letters and Delete (each a step of its own)" : "letters typed", mb,
              box.Paragraph(0)->Lines().size(), load, painted.paints, us.size(), median, p90, worst);
  char what[128];
  std::snprintf(what, sizeof what, "%s in a %.0f MB paragraph / one 60 Hz frame", withDeletes ? "letter or Delete" : "key",
                mb);
  std::printf("  ratio %s (median): %.3f, goal <= 1: %s\n", what, median / 16667.0, median <= 16667.0 ? "met" : "MISSED");
  std::printf("  ratio %s (p90): %.3f, goal <= 2: %s\n", what, p90 / 16667.0, p90 <= 2 * 16667.0 ? "met" : "MISSED");
}

// The same keys through the authoring window: the paragraph as the cover page of an e-book opened at
// start, each key pressed and released where the window's focus is and timed until the window waits again.
void KeysInALongParagraphWindow(size_t bytes, int width, bool withDeletes) {
  std::string text;
  text.reserve(bytes + 512);
  for (int i = 0; text.size() < bytes; ++i) text += bench::ParagraphText(i) + ' ';
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  const std::string file = home.path().toStdString() + "/long.kdx";
  {
    TKDXset stored;
    stored.NewDocument();
    auto* cover = static_cast<TKDXtesto*>(kdxtest::AddObject(stored, testoHtml));
    cover->SetStatus(0);
    cover->SetFirstStreamText("<Z S0 >" + text + '\0');
    stored.Header().SetCoverPage(0);
    if (!stored.SaveToFile(file)) {
      std::printf("cannot write the e-book\n");
      return;
    }
  }
  TMainForm form(ParseCommandLine({file}));
  form.resize(width + 200, 800);
  form.show();
  QApplication::setActiveWindow(&form);
  QCoreApplication::processEvents();
  if (!form.State().editMode) form.Run(CommandId::EditButton);
  QCoreApplication::processEvents();
  TKDXbox* box = form.ActiveBox();
  if (!box || box->Paragraphs().empty()) {
    std::printf("the window shows no text box with the page\n");
    return;
  }
  const auto middle = static_cast<int32_t>(box->Paragraph(0)->Text().size() / 2);
  box->SetCaret(box->MeasurePos(ParaChar{0, middle}));
  const TKDXtextPos at = box->CaretPos();
  box->ScrollBoxRectIntoView(QRect(at.x, at.y - 200, 2, 400));
  box->setFocus();
  QCoreApplication::processEvents();
  const std::string typed = "the quick brown fox jumps over the lazy dog ";
  std::vector<double> us;
  for (int k = 0; k < 300; ++k) {
    int key = Qt::Key_Delete;
    QString keyText;
    if (!withDeletes || k % 3 != 2) {
      const char c = typed[size_t(k) % typed.size()];
      key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a');
      keyText = QString(QChar::fromLatin1(c));
    }
    const auto t0 = bench::Clock::now();
    QWidget* focus = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
    QApplication::sendEvent(focus ? focus : box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keyText);
    QApplication::sendEvent(focus ? focus : box, &release);
    QCoreApplication::processEvents();
    us.push_back(bench::SecondsSince(t0) * 1e6);
  }
  std::vector<double> sorted = us;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2], p90 = sorted[sorted.size() * 9 / 10], worst = sorted.back();
  const double mb = double(box->Paragraph(0)->Text().size()) / 1e6;
  std::printf("through the authoring window, %s in the middle of a %.1f MB paragraph: median %.1f us, p90 %.1f us, "
              "worst %.1f us\n",
              withDeletes ? "letters and Delete" : "letters typed", mb, median, p90, worst);
  char what[128];
  std::snprintf(what, sizeof what, "window %s in a %.0f MB paragraph / one 60 Hz frame",
                withDeletes ? "letter or Delete" : "key", mb);
  std::printf("  ratio %s (median): %.3f, goal <= 1: %s\n", what, median / 16667.0, median <= 16667.0 ? "met" : "MISSED");
  std::printf("  ratio %s (p90): %.3f, goal <= 2: %s\n", what, p90 / 16667.0, p90 <= 2 * 16667.0 ? "met" : "MISSED");
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterTextBoxLayer();
  // --long MB / --window-long MB: only the keys in the middle of one paragraph of MB megabytes, to profile them.
  if (argc == 3 && std::string(argv[1]) == "--long") {
    const size_t bytes = size_t(std::max(1, std::atoi(argv[2]))) * 1000000;
    KeysInALongParagraph(bytes, 600, false);
    KeysInALongParagraph(bytes, 600, true);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--window-long") {
    const size_t bytes = size_t(std::max(1, std::atoi(argv[2]))) * 1000000;
    KeysInALongParagraphWindow(bytes, 600, false);
    KeysInALongParagraphWindow(bytes, 600, true);
    return 0;
  }
  constexpr int kParagraphs = 1000;
  constexpr int kWidth = 600;
  constexpr int kKeys = 400;
  constexpr int kTarget = kParagraphs / 2;  // typing happens in the middle of the page
  const std::string typed = "the quick brown fox jumps over the lazy dog ";

  std::string markup;
  QString plain;
  for (int i = 0; i < kParagraphs; ++i) {
    const std::string t = bench::ParagraphText(i);
    markup += "<Z S0 >" + t;
    if (i) plain += QChar::ParagraphSeparator;
    plain += QString::fromLatin1(t.c_str());
  }
  markup += '\0';

  // Ours: the page view of a document page, typed into through the box's command object.
  TKDXset doc;
  auto* page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
  page->SetFirstStreamText(markup);
  TKDXpage view(&doc, nullptr);
  view.resize(kWidth + 40, 700);
  view.show();
  view.LoadPage(page);
  QCoreApplication::processEvents();
  TKDXbox& box = *view.Box();
  box.SetCaret(box.MeasurePos(ParaChar{kTarget, 20}));
  const TKDXtextPos caret = box.CaretPos();
  view.ScrollBoxRectIntoView(QRect(caret.x, caret.y - 200, 2, 400));  // the typing is in view
  QCoreApplication::processEvents();
  box.TakeRequestedRepaint();
  // The anchor: the same text, font and width in a QTextDocument, the same characters at the same place;
  // the former anchor in a document of its own.
  QtTextMeasurer measurer;
  const QFont font = measurer.PaintFont(box.Paragraph(kTarget)->Format().AsMyFont());
  QtSide line(font, plain, kWidth - 20, kTarget, 20, false), whole(font, plain, kWidth - 20, kTarget, 20, true);
  QTextDocument& qdoc = line.doc;

  std::vector<double> ours, qt, qtWhole;
  size_t repaintArea = 0, qtArea = 0, wholeArea = 0;
  for (int k = 0; k < kKeys; ++k) {
    const auto ch = static_cast<unsigned char>(typed[static_cast<size_t>(k) % typed.size()]);
    auto t0 = bench::Clock::now();
    box.GetTextAttributes()->InsertChar(ch);
    box.MoveCaretRight();
    const QRegion region = box.TakeRequestedRepaint();
    box.repaint(region);
    ours.push_back(bench::SecondsSince(t0) * 1e6);
    for (const QRect& r : region) repaintArea += static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
    QCoreApplication::processEvents();  // the updates the keystroke also posted, not timed

    const QString qch(QChar(typed[static_cast<size_t>(k) % typed.size()]));
    if (k % 2 == 0) {
      qt.push_back(line.Key(qch, qtArea));
      qtWhole.push_back(whole.Key(qch, wholeArea));
    } else {
      qtWhole.push_back(whole.Key(qch, wholeArea));
      qt.push_back(line.Key(qch, qtArea));
    }
  }

  const Stats a = Summarise(ours), b = Summarise(qt);
  const std::string after = box.Paragraph(kTarget)->Text().substr(20, 24);
  const QString qtAfter = qdoc.findBlockByNumber(kTarget).text().mid(20, 24);
  std::printf("typed text, ours: \"%s\", QTextDocument: \"%s\"\n", after.c_str(), qtAfter.toLatin1().constData());
  std::printf("lines of the typed paragraph, ours: %zu, QTextDocument: %d\n", box.Paragraph(kTarget)->Lines().size(),
              qdoc.findBlockByNumber(kTarget).layout()->lineCount());
  std::printf("keystrokes: %d into paragraph %d of %d, width %d px\n", kKeys, kTarget, kParagraphs, kWidth);
  std::printf("text box:      median %8.1f us, worst %8.1f us, painted %.0f px2 a key\n", a.median, a.worst,
              double(repaintArea) / kKeys);
  std::printf("QTextDocument painting the typed line: median %8.1f us, worst %8.1f us, painted %.0f px2 a key\n",
              b.median, b.worst, double(qtArea) / kKeys);
  const Stats bw = Summarise(qtWhole);
  std::printf("QTextDocument painting the typed paragraph (the former anchor): median %8.1f us, worst %8.1f us, "
              "painted %.0f px2 a key\n",
              bw.median, bw.worst, double(wholeArea) / kKeys);
  bench::PrintRatio("keystroke text box / QTextDocument painting the line", bench::RatioOf(ours, qt), 0.5);
  bench::PrintRatio("keystroke text box / QTextDocument painting the paragraph (the former anchor)",
                    bench::RatioOf(ours, qtWhole));
  std::printf("  ratio worst text box / QTextDocument: %.3f, no goal\n", a.worst / b.worst);
  std::printf("  ratio worst keystroke / one 60 Hz frame (16667 us): %.3f, goal <= 1: %s\n", a.worst / 16667.0,
              a.worst <= 16667.0 ? "met" : "MISSED");

  // Through the authoring window: the page above as the cover of an e-book opened at start.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  const std::string file = home.path().toStdString() + "/long.kdx";
  {
    TKDXset stored;
    stored.NewDocument();
    auto* cover = static_cast<TKDXtesto*>(kdxtest::AddObject(stored, testoHtml));
    cover->SetStatus(0);
    cover->SetFirstStreamText(markup);
    stored.Header().SetCoverPage(0);
    if (!stored.SaveToFile(file)) {
      std::printf("cannot write the e-book\n");
      return 1;
    }
  }
  TMainForm form(ParseCommandLine({file}));
  form.resize(kWidth + 200, 800);
  form.show();
  QApplication::setActiveWindow(&form);
  QCoreApplication::processEvents();
  if (!form.State().editMode) form.Run(CommandId::EditButton);
  QCoreApplication::processEvents();
  TKDXbox* inWindow = form.ActiveBox();
  if (!inWindow || inWindow->Paragraphs().size() <= size_t(kTarget)) {
    std::printf("the window shows no text box with the page\n");
    return 1;
  }
  inWindow->SetCaret(inWindow->MeasurePos(ParaChar{kTarget, 20}));
  const TKDXtextPos at = inWindow->CaretPos();
  inWindow->ScrollBoxRectIntoView(QRect(at.x, at.y - 200, 2, 400));
  inWindow->setFocus();
  QCoreApplication::processEvents();
  std::vector<double> window, qtAgain, qtWholeAgain;
  for (int k = 0; k < kKeys; ++k) {
    const char c = typed[static_cast<size_t>(k) % typed.size()];
    const QString text(QChar::fromLatin1(c));
    const int key = c == ' ' ? Qt::Key_Space : Qt::Key_A + (c - 'a');
    auto t0 = bench::Clock::now();
    QWidget* focus = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(focus ? focus : inWindow, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(focus ? focus : inWindow, &release);
    QCoreApplication::processEvents();  // what the key queued: the repaint, the command state
    window.push_back(bench::SecondsSince(t0) * 1e6);

    qtAgain.push_back(line.Key(text, qtArea));
    qtWholeAgain.push_back(whole.Key(text, wholeArea));
  }
  std::vector<double> refresh;
  for (int k = 0; k < 200; ++k) {
    const auto t0 = bench::Clock::now();
    form.RefreshCommandState();
    refresh.push_back(bench::SecondsSince(t0) * 1e6);
  }
  const Stats w = Summarise(window), q = Summarise(qtAgain), r = Summarise(refresh);
  std::printf("typed through the window: \"%s\"\n", inWindow->Paragraph(kTarget)->Text().substr(20, 24).c_str());
  std::printf("window keystroke: median %8.1f us, worst %8.1f us; QTextDocument median %8.1f us; the window's command "
              "state refreshed alone: median %.1f us, worst %.1f us\n",
              w.median, w.worst, q.median, r.median, r.worst);
  bench::PrintRatio("keystroke through the authoring window / QTextDocument painting the line",
                    bench::RatioOf(window, qtAgain), 0.5);
  bench::PrintRatio("keystroke through the authoring window / QTextDocument painting the paragraph (the former anchor)",
                    bench::RatioOf(window, qtWholeAgain));
  std::printf("  ratio command-state refresh / window keystroke (medians): %.3f, no goal\n", r.median / w.median);
  for (bool withDeletes : {false, true}) {
    KeysInALongParagraph(1000000, kWidth, withDeletes);
    KeysInALongParagraph(20000000, kWidth, withDeletes);
  }
  for (bool withDeletes : {false, true}) KeysInALongParagraphWindow(20000000, kWidth, withDeletes);
  return 0;
}
