// The page view with its text box: a generated page drawn where it is laid out, typing and undo through
// the document's history, storing back, search, ranges and the spelling hooks.
#include <QBuffer>
#include <QImage>
#include <QScreen>
#include <set>
#include <QLineEdit>
#include <cstdio>
#include <memory>
#include <QPainter>
#include <QPaintEngine>
#include <functional>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "document/PageRecord.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "text/ParagraphMarkup.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

using namespace vellum;

namespace {

// The frame set as the undo history sees it: it shows the document and numbers its page views.
struct FrameSet : QWidget, UndoChainLink {
  TKDXset* doc;
  TKDXundoIndiciList pages;
  int32_t index = -1;
  explicit FrameSet(TKDXset* d) : doc(d) { index = d->FrameSetRegistry().Register(this); }
  UndoRole UndoChainRole() const override { return UndoRole::FrameSet; }
  int32_t UndoChainIndex() const override { return index; }
  UndoDocument* UndoLinkedDocument() const override { return doc; }
  TKDXundoIndiciList* UndoChildRegistry() override { return &pages; }
};

std::string PageText(int paragraphs, const std::string& words) {
  std::string t;
  for (int i = 0; i < paragraphs; ++i) t += "<Z S0 >" + words + " " + std::to_string(i);
  return t + std::string(1, '\0');
}

std::string OwnMarkup(const TKDXbox& box) {
  TMemoryStream s;
  box.WriteOwnParagraphs(s);
  return s.AsString();
}

// A document with one page of generated text shown in a page view of a frame set.
struct Scene {
  TKDXset doc;
  TKDXtesto* page;
  FrameSet frame{&doc};
  TKDXpage* view;
  explicit Scene(const std::string& text, TextMeasurer* measurer = nullptr, QSize size = QSize(420, 300))
      : Scene([&](TKDXset&) { return text; }, measurer, size) {}
  // makeText puts the objects the text names into the document and answers the page's text.
  Scene(const std::function<std::string(TKDXset&)>& makeText, TextMeasurer* measurer = nullptr,
        QSize size = QSize(420, 300)) {
    const std::string text = makeText(doc);
    page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
    page->SetFirstStreamText(text);
    frame.resize(size);
    view = new TKDXpage(&doc, &frame, &frame, measurer);
    view->setGeometry(QRect(QPoint(0, 0), size));
    frame.show();
    view->LoadPage(page);
  }
  TKDXbox& Box() { return *view->Box(); }
};

// Whether any pixel of the rectangle differs clearly from the background colour.
bool Inked(const QImage& img, const QRect& r, QColor background) {
  for (int y = std::max(r.top(), 0); y <= std::min(r.bottom(), img.height() - 1); ++y)
    for (int x = std::max(r.left(), 0); x <= std::min(r.right(), img.width() - 1); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) > 120)
        return true;
    }
  return false;
}

// A device that only adds up the width of the text drawn on it.
struct TextWidthEngine : QPaintEngine {
  qreal width = 0;
  int items = 0;
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF&, const QTextItem& item) override {
    width += item.width();
    ++items;
  }
  Type type() const override { return User; }
};
struct TextWidthCounter : QPaintDevice {
  mutable TextWidthEngine engine;
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 100000;
      case PdmHeight: return 10000;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 1;
    }
  }
};

std::string Hex8(const TKDXoggetto* o) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(o->Number()));
  return b;
}

// A page of filler paragraphs, then a picture inside a link and anchor number 3; a second picture of
// the document is not on the page.
struct ObjectsScene {
  TKDXoggetto *link = nullptr, *picture = nullptr, *elsewhere = nullptr, *anchor = nullptr;
  std::unique_ptr<Scene> scene;
  explicit ObjectsScene(int filler) {
    scene = std::make_unique<Scene>([&](TKDXset& doc) {
      link = kdxtest::AddObject(doc, internetLink);
      link->SetName("http://example.org/");
      picture = kdxtest::AddObject(doc, immagineNew);
      picture->Record().SetI16(15, 30);
      picture->Record().SetI16(17, 20);
      elsewhere = kdxtest::AddObject(doc, immagineNew);
      anchor = kdxtest::AddObject(doc, shortObj);
      anchor->Record().SetU8(4, 14);
      anchor->Record().SetI32(5, 3);
      std::string t;
      for (int i = 0; i < filler; ++i) t += "<Z S0 >filler " + std::to_string(i);
      return t + "<Z S0 >see <$" + Hex8(link) + ">x<$" + Hex8(picture) + ">y<%> and <$" + Hex8(anchor) + "> here" +
             std::string(1, '\0');
    });
  }
  TKDXbox& Box() { return scene->Box(); }
  // The view of the inline object at a character (the page shows edit copies of the objects).
  ModelView* ViewAt(int32_t paragraph, int32_t character) {
    return Box().Objects().View(Box().InlineObjectAt(paragraph, character));
  }
};

}  // namespace

class TstPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { RegisterTextBoxLayer(); }

  void pageIsDrawnWhereItIsLaidOut() {
    Scene s(PageText(30, "Hello world of pages"));
    QVERIFY(s.view->Box());
    TKDXbox& box = s.Box();
    QCOMPARE(box.Count(), 30);
    QCOMPARE(box.parentWidget(), s.view->viewport());
    QCoreApplication::processEvents();  // the scroll bars settle as they would before the user sees the page
    QVERIFY(s.view->verticalScrollBar()->isVisible());
    QCOMPARE(box.width(), s.view->viewport()->width());
    const QImage img = s.view->grab().toImage();
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) img.save(qEnvironmentVariable("VELLUM_SHOT"));
    const QColor background = ColorFromRef(box.BackColor());
    const TKDXparag& first = *box.Paragraph(0);
    const TKDXline& line = first.Lines().front();
    const QPoint origin = box.mapTo(s.view, QPoint(0, 0));
    const QRect ink(origin.x() + line.indent, origin.y() + first.Top() + first.Format().SpaceAbove() + line.top,
                    line.usedWidth, line.height);
    QVERIFY(Inked(img, ink, background));
    // Right of the first line's text and left of the text's indent nothing is drawn.
    QVERIFY(!Inked(img, QRect(ink.right() + 4, ink.top(), 40, ink.height()), background));
    QVERIFY(!Inked(img, QRect(origin.x(), ink.top(), std::max(line.indent - 2, 1), ink.height()), background));
    // A page longer than the view scrolls: the box is as tall as its text.
    QCOMPARE(box.height(), box.TextEnd());
    QVERIFY(box.height() > s.view->viewport()->height());
  }

  // A page of one run of a million characters without a blank (one line far wider than the page)
  // draws only the stretch that is visible: what a paint records stays within the painted area.
  void longRunIsDrawnOnlyWhereVisible() {
    Scene s("<Z S0 >" + std::string(1000000, 'x') + std::string(1, '\0'));
    TKDXbox& box = s.Box();
    QCOMPARE(box.Count(), 1);
    QVERIFY(box.Paragraph(0)->Lines().front().count == 1000000);
    const QRect shown(0, 0, 420, 300);
    TextWidthCounter counter;
    {
      QPainter p(&counter);
      box.PaintRect(p, shown);
    }
    QVERIFY(counter.engine.items > 0);
    QVERIFY2(counter.engine.width < 2 * shown.width(), qPrintable(QString::number(counter.engine.width)));
    // What is visible is still drawn.
    const QImage img = s.view->grab().toImage();
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) img.save(qEnvironmentVariable("VELLUM_SHOT"));
    const TKDXparag& first = *box.Paragraph(0);
    const TKDXline& line = first.Lines().front();
    const QPoint origin = box.mapTo(s.view, QPoint(0, 0));
    QVERIFY(Inked(img, QRect(origin.x(), origin.y() + first.Top() + line.top, 300, line.height),
                  ColorFromRef(box.BackColor())));
  }

  // A paint of one paragraph's band numbers a list paragraph as the paint of the whole page does: its
  // count starts at the first paragraph of its list (a nested list counts apart, the outer one goes on
  // after it), however far down the page the band lies; a paragraph outside lists starts the count anew.
  void listParagraphPaintedAloneKeepsItsNumber() {
    std::string t;
    for (int i = 0; i < 3; ++i) t += "<Z S0 >plain " + std::to_string(i);
    for (int i = 0; i < 6; ++i) t += "<Z S0 N6 >first list " + std::to_string(i);
    for (int i = 0; i < 3; ++i) t += "<Z S0 N6 l20 >nested " + std::to_string(i);
    for (int i = 0; i < 3; ++i) t += "<Z S0 N6 >first list again " + std::to_string(i);
    t += "<Z S0 >plain between";
    for (int i = 0; i < 4; ++i) t += "<Z S0 N10 >bullet " + std::to_string(i);
    for (int i = 0; i < 4; ++i) t += "<Z S0 N6 >second list " + std::to_string(i);
    Scene s(t + std::string(1, '\0'));
    TKDXbox& box = s.Box();
    QCOMPARE(box.Count(), 24);
    QCOMPARE(box.Paragraph(8)->Format().Numbering(), nbNumbered);
    const QColor background = ColorFromRef(box.BackColor());
    auto paint = [&](const QRect& r) {
      QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::magenta);
      QPainter p(&img);
      p.setClipRect(r);
      box.PaintRect(p, r);
      return img.copy(r);
    };
    const QImage whole = paint(box.rect());
    QVERIFY(Inked(whole, QRect(0, box.Paragraph(20)->Top(), 40, box.Paragraph(20)->Bottom() - box.Paragraph(20)->Top()),
                  background));  // the number stands before the text
    for (int32_t i = 0; i < box.Count(); ++i) {
      const TKDXparag& para = *box.Paragraph(i);
      const QRect band(0, para.Top(), box.width(), para.Bottom() - para.Top());
      QVERIFY(!band.isEmpty());
      QVERIFY2(paint(band) == whole.copy(band), qPrintable(QString("paragraph %1").arg(i)));
    }
  }

  // An item that begins its list again shows its number; Enter after it makes an item that counts on from
  // it, and the page's stored text, shown again, numbers alike.
  void enterAfterAnItemBegunAgainCountsOn() {
    Scene s("<Z S0 N6 >a<Z S0 N6 >b<Z S0 N6 n1 >c<Z S0 >p<Z S0 N6 n5 >d" + std::string(1, '\0'));
    auto numbers = [](TKDXbox& box) {
      box.grab();  // painted: the numbers are counted as they are drawn
      QStringList out;
      for (const auto& p : box.Paragraphs())
        out << (p->Format().Numbering() == nbNumbered ? QString::number(p->Number) : QString("-"));
      return out.join(' ');
    };
    TKDXbox& box = s.Box();
    QCOMPARE(numbers(box), QString("1 2 1 - 5"));
    s.frame.activateWindow();
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&s.frame));
    box.SelectRange({2, 1}, {2, 1});
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, "x");
    QCOMPARE(box.Paragraph(3)->Text(), std::string("x"));
    QCOMPARE(numbers(box), QString("1 2 1 2 - 5"));
    const std::string stored = OwnMarkup(box);
    QCOMPARE(QString::fromStdString(stored).count(" n1 "), 1);
    Scene again(stored + std::string(1, '\0'));
    QCOMPARE(numbers(again.Box()), QString("1 2 1 2 - 5"));
  }

  void typedWordIsUndoneByteForByte() {
    Scene s(PageText(3, "alpha beta"));
    TKDXbox& box = s.Box();
    const std::string before = OwnMarkup(box);
    s.frame.activateWindow();
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&s.frame));
    QVERIFY(box.hasFocus());
    QVERIFY(box.CaretRunning());
    QTest::keyClicks(&box, "Word ");
    QCOMPARE(box.Paragraph(0)->Text(), std::string("Word alpha beta 0"));
    QCOMPARE(box.CaretParaChar(), (ParaChar{0, 5}));
    // The caret control follows the box's caret and blinks while the box has the focus.
    QVERIFY(box.Caret()->Blinking());
    QCOMPARE(box.Caret()->CaretRect().topLeft(), QPoint(box.CaretPos().x, box.CaretPos().y));
    QVERIFY(s.view->Modified);
    const auto& steps = s.doc.UndoHistory().UndoSteps();
    QCOMPARE(steps.size(), size_t(1));
    QCOMPARE(steps[0].caption, std::string("Text insertion"));
    QCOMPARE(s.doc.UndoHistory().PopUndo(), static_cast<QObject*>(&box));
    QCOMPARE(OwnMarkup(box), before);

    // Enter, then undo: one step, the paragraph whole again.
    QTest::keyClick(&box, Qt::Key_End);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.Count(), 4);
    QCOMPARE(s.doc.UndoHistory().UndoSteps().back().caption, std::string("Paragraph insertion"));
    s.doc.UndoHistory().PopUndo();
    QCOMPARE(box.Count(), 3);
    QCOMPARE(OwnMarkup(box), before);

    // Backspace deletes the character before the caret as a selection deletion.
    box.SelectRange({1, 3}, {1, 3});
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(box.Paragraph(1)->Text(), std::string("alha beta 1"));
    QCOMPARE(s.doc.UndoHistory().UndoSteps().back().caption, std::string("Selection deletion"));
    s.doc.UndoHistory().PopUndo();
    QCOMPARE(OwnMarkup(box), before);

    // Another control taking the focus stops the caret; it does not take the focus back.
    auto* other = new QWidget(&s.frame);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    QVERIFY(other->hasFocus());
    QVERIFY(!box.Caret()->Blinking());
    QVERIFY(!box.CaretRunning());
  }

  void deletingATableGivesItBackWithItsCellsOnUndo() {
    Scene s([](TKDXset& doc) {
      TKDXoggetto* table = kdxtest::AddObject(doc, tabellaHtml);
      table->Record().SetU8(93, 1);
      table->Record().SetU8(94, 2);
      char marker[9];
      std::snprintf(marker, sizeof marker, "%08x", static_cast<uint32_t>(table->Number()));
      return "<Z S0 >before<Z S0 ><$" + std::string(marker) + "><Z S0 >cell one<T><Z S0 >cell two<T><Z S0 >after" +
             std::string(1, '\0');
    });
    TKDXbox& box = s.Box();
    QCOMPARE(box.Count(), 3);
    QVERIFY(box.IsTableParagraph(1));
    const int32_t ref = box.InlineObjectAt(1, 0);
    QVERIFY(box.Objects().View(ref));
    const std::string before = OwnMarkup(box);
    QVERIFY(before.find("cell two") != std::string::npos);

    box.SelectRange({0, 3}, {2, 2});
    box.GetTextAttributes()->DeleteSelection();
    QCOMPARE(box.Count(), 1);
    QCOMPARE(box.Paragraph(0)->Text(), std::string("befter"));
    QVERIFY(!box.Objects().View(ref));  // the table went with its view
    QCOMPARE(s.doc.UndoHistory().UndoSteps().back().caption, std::string("Selection deletion"));

    s.doc.UndoHistory().PopUndo();
    QCOMPARE(box.Count(), 3);
    QVERIFY(box.Objects().View(ref));  // back under its old registry index
    QCOMPARE(OwnMarkup(box), before);
    QVERIFY(box.SelExists);
  }

  void clickingAndShiftArrowsSelect() {
    BoxTextMeasurer m;
    Scene s(PageText(2, "abc def"), &m);
    TKDXbox& box = s.Box();
    box.setFocus();
    const TKDXtextPos at = box.MeasurePos(ParaChar{1, 4});
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(at.x + 1, at.y + 1));
    QCOMPARE(box.CaretParaChar(), (ParaChar{1, 4}));
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(box.SelExists);
    QCOMPARE(box.GetSelStart(), (ParaChar{1, 4}));
    QCOMPARE(box.GetSelEnd(), (ParaChar{1, 6}));
    QCOMPARE(box.TextAttributes().GetSelText(), std::string("de"));
    QTest::keyClicks(&box, "X");
    QCOMPARE(box.Paragraph(1)->Text(), std::string("abc Xf 1"));
    QTest::keyClick(&box, Qt::Key_Left);
    QVERIFY(!box.SelExists);
  }

  // A frame set inside the page is repainted whenever the selection under the page changes, also where
  // it does not lie over the selected text.
  void selectingRepaintsTheInnerFrameSets() {
    BoxTextMeasurer m;
    Scene s(PageText(2, "abc def"), &m);
    TKDXbox& box = s.Box();
    struct PaintCount : QWidget {
      using QWidget::QWidget;
      int paints = 0;
      void paintEvent(QPaintEvent*) override { ++paints; }
    };
    auto* inner = new PaintCount(&box);
    inner->setGeometry(box.width() - 60, box.height() - 60, 50, 50);
    inner->show();
    s.view->AddFloatingFrame(inner);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    inner->paints = 0;
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(box.SelExists);
    QTRY_VERIFY(inner->paints > 0);
    inner->paints = 0;
    QTest::keyClick(&box, Qt::Key_Right);  // the selection goes
    QTRY_VERIFY(inner->paints > 0);
  }

  void storingWritesTheEditedCopyBack() {
    Scene s(PageText(2, "one two"));
    TKDXbox& box = s.Box();
    box.SetCaret(box.MeasurePos(ParaChar{1, 0}));
    box.GetTextAttributes()->InsertChar('Z');
    const int32_t slot = s.page->Index();
    s.view->StorePage();  // the edited copy takes the page's place in the document
    TKDXoggetto* stored = s.doc.GetObject(testoHtml, slot);
    QVERIFY(stored);
    QVERIFY(stored->FirstMemoryStream()->AsString().find(">Zone two 1") != std::string::npos);
    // A second store does nothing: the page was stored once.
    QVERIFY(s.view->Stored);
  }

  void searchFindsAndSelects() {
    Scene s(PageText(4, "pane an-ana"));
    s.view->SearchOptions = stWholeWord;
    QVERIFY(s.view->ResetSearch());
    QVERIFY(s.view->FindNext("an"));
    QCOMPARE(s.Box().GetSelStart(), (ParaChar{0, 5}));
    QCOMPARE(s.Box().GetSelEnd(), (ParaChar{0, 7}));
    // Continuing after the selection finds the next paragraph's word.
    s.view->ResetSearch();
    s.view->StartSearchAt(&s.Box(), s.Box().GetSelStart(), s.Box().GetSelEnd());
    QVERIFY(s.view->FindNext("an"));
    QCOMPARE(s.Box().GetSelStart(), (ParaChar{1, 5}));
    s.view->ResetSearch();
    QVERIFY(!s.view->FindNext("absent"));
  }

  void findInText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("found");
    QTest::newRow("inside a word") << "pane" << "an" << 0 << 2;
    QTest::newRow("whole word not inside pane") << "pane" << "an" << int(stWholeWord) << 0;
    QTest::newRow("whole word before a hyphen") << "pane an-x" << "an" << int(stWholeWord) << 6;
    QTest::newRow("whole word at the end") << "pane an" << "an" << int(stWholeWord) << 6;
    QTest::newRow("accented letter is part of the word") << QString::fromLatin1("pane \xe9" "an") << "an" << int(stWholeWord) << 0;
    QTest::newRow("case ignored") << "An" << "an" << 0 << 1;
    QTest::newRow("case matched") << "An" << "an" << int(stMatchCase) << 0;
  }
  void findInText() {
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, options);
    Scene s(PageText(1, "x"));
    s.view->SearchOptions = static_cast<uint8_t>(options);
    QTEST(s.view->FindInText(text.toLatin1().toStdString(), what.toLatin1().toStdString(), 1), "found");
  }

  void tallTextCapsTheRangeButScrollsToItsEnd() {
    BoxTextMeasurer m;
    Scene s(PageText(3400, "w"), &m);
    TKDXbox& box = s.Box();
    QVERIFY(box.TextEnd() > 40000);
    QCOMPARE(box.VerticalRange, kMaxScrollRange);
    QVERIFY(box.RangeCapped);
    QCOMPARE(box.height(), box.TextEnd());
    box.SelectRange({5, 0}, {3399, 3});
    box.GetTextAttributes()->DeleteSelection();
    QVERIFY(!box.RangeCapped);
    QCOMPARE(box.VerticalRange, box.TextEnd() - box.Paragraph(box.Count() - 1)->Format().SpaceBelow());
  }

  // A page taller than its view is laid out as it loads at the width beside the scroll bar it will show,
  // so that the bar showing finds the width unchanged and does not lay the text out again; a page that
  // fits keeps the whole width and shows no bar. Either way the lines are those of the width shown.
  void pageIsLaidOutAtTheWidthItWillShow_data() {
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<bool>("bar");
    QTest::newRow("taller than the view") << 60 << true;
    QTest::newRow("one long paragraph") << -1 << true;
    QTest::newRow("fits") << 3 << false;
  }
  void pageIsLaidOutAtTheWidthItWillShow() {
    QFETCH(int, paragraphs);
    QFETCH(bool, bar);
    BoxTextMeasurer m;
    std::string words;
    for (int i = 0; i < (paragraphs < 0 ? 4000 : 1); ++i) words += "lorem ipsum dolor ";
    Scene s(PageText(std::abs(paragraphs), words), &m);
    TKDXbox& box = s.Box();
    const int pageWidth = s.view->viewport()->width();
    const int besideBar = s.view->WidthBesideScrollBar();
    QVERIFY(besideBar > 20 && besideBar < pageWidth);
    // As loaded, before the view has answered the box's size.
    QCOMPARE(box.Layout().width, bar ? besideBar : pageWidth);
    QCoreApplication::processEvents();
    QCOMPARE(s.view->verticalScrollBar()->isVisible(), bar);
    QCOMPARE(s.view->viewport()->width(), box.Layout().width);
    QCOMPARE(box.width(), box.Layout().width);
    std::vector<std::vector<int32_t>> lines;
    auto describe = [&] {
      std::vector<std::vector<int32_t>> d;
      for (const auto& p : box.Paragraphs())
        for (const TKDXline& l : p->Lines()) d.push_back({p->Top(), l.first, l.count, l.top, l.height, l.usedWidth});
      return d;
    };
    lines = describe();
    box.LayoutAll();
    QVERIFY(lines == describe());
    QCOMPARE(box.height(), std::max(box.TextEnd(), s.view->viewport()->height()));
  }

  // A page of one paragraph long enough to be read and laid out by runs, with formats, links and
  // references spread through it: shown, it is drawn; typed into, it takes the keys; stored and saved,
  // it reads back byte for byte what it held with the typed word before it.
  void longParagraphShowsTakesTypingAndSaves() {
    std::string body;
    for (int i = 0; body.size() < 3 * TKDXparag::kLongText; ++i) {
      body += "plain words of a long paragraph ";
      if (i % 97 == 5) body += "<Y y1 >bold<Y > ";
      if (i % 131 == 7) body += "<$00000005>a link<%> and &amp; ";
    }
    const std::string markup = "<Z S0 >" + body;
    Scene s(markup + std::string(1, '\0'));
    TKDXbox& box = s.Box();
    QCOMPARE(box.Count(), 1);
    QCOMPARE(OwnMarkup(box), markup);
    QCoreApplication::processEvents();
    QVERIFY(s.view->verticalScrollBar()->isVisible());
    const TKDXparag& p = *box.Paragraph(0);
    QVERIFY(p.Lines().size() > 100);
    const QImage img = s.view->grab().toImage();
    const TKDXline& line = p.Lines().front();
    const QPoint origin = box.mapTo(s.view, QPoint(0, 0));
    QVERIFY(Inked(img, QRect(origin.x() + line.indent, origin.y() + p.Top() + p.Format().SpaceAbove() + line.top,
                             line.usedWidth, line.height),
                  ColorFromRef(box.BackColor())));

    s.frame.activateWindow();
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&s.frame));
    QTest::keyClicks(&box, "Typed ");
    const std::string typed = "<Z S0 >Typed " + body;
    QCOMPARE(OwnMarkup(box), typed);
    QCOMPARE(box.CaretParaChar(), (ParaChar{0, 6}));

    const int32_t slot = s.page->Index();
    s.view->StorePage();
    QCOMPARE(s.doc.GetObject(testoHtml, slot)->FirstMemoryStream()->AsString(), typed + std::string(1, '\0'));
    QTemporaryDir dir;
    const std::string path = dir.filePath("long.kdx").toStdString();
    QVERIFY(s.doc.SaveToFile(path));
    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    QVERIFY(back.GetObject(testoHtml, slot));
    QCOMPARE(back.GetObject(testoHtml, slot)->FirstMemoryStream()->AsString(), typed + std::string(1, '\0'));
  }

  void widerPageLaysOutAgain() {
    BoxTextMeasurer m;
    Scene s(PageText(1, "aaaa bbbb cccc dddd eeee ffff"), &m, QSize(200, 200));
    const size_t narrow = s.Box().Paragraph(0)->Lines().size();
    s.view->resize(600, 200);
    QVERIFY(s.Box().Paragraph(0)->Lines().size() < narrow);
    QCOMPARE(s.Box().width(), s.view->viewport()->width());
  }

  // A fixed background picture stays where it is on the screen while the text scrolls over it; any
  // other scrolls with the text. What the window shows is read from its painted surface, so a scroll
  // that only moves the painted pixels is seen.
  void fixedBackgroundStaysPutWhileTheTextScrolls_data() {
    QTest::addColumn<bool>("fixed");
    QTest::newRow("fixed") << true;
    QTest::newRow("scrolling") << false;
  }
  void fixedBackgroundStaysPutWhileTheTextScrolls() {
    QFETCH(bool, fixed);
    TKDXset doc;
    // Every row of the tile has its own colour, so a shift by a few pixels shows.
    QImage tile(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) tile.setPixelColor(x, y, QColor(40 + 12 * y, 200 - 10 * y, x < 8 ? 30 : 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    TKDXoggetto* picture = kdxtest::NewObject(doc, immagine);
    picture->SetFirstStreamText(png.toStdString());
    picture->Record().SetI16(85, 16);
    picture->Record().SetI16(87, 16);
    picture->Register(-1);
    auto* page = static_cast<TKDXtesto*>(kdxtest::AddObject(doc, testoHtml));
    page->SetFirstStreamText(PageText(80, "w"));
    PageColours colours = PageColours::ReadFrom(page->Record());
    colours.backgroundPicture = picture->Index();
    colours.fixedBackground = fixed ? 1 : 0;
    colours.WriteTo(page->Record());
    BoxTextMeasurer m;
    FrameSet frame(&doc);
    frame.resize(300, 200);
    auto* view = new TKDXpage(&doc, &frame, &frame, &m);
    view->setGeometry(0, 0, 300, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    view->LoadPage(page);
    QVERIFY(view->verticalScrollBar()->maximum() > 50);
    QTest::qWait(50);  // the scroll bars settle
    // A column right of the short lines, where only the background is painted.
    const QPoint top = view->viewport()->mapTo(&frame, QPoint(view->viewport()->width() - 12, 0));
    auto shown = [&] {
      QTest::qWait(50);  // the window paints on its next update
      const QImage img = frame.screen()->grabWindow(frame.winId()).toImage();
      std::vector<QRgb> column;
      for (int y = 0; y < 150; ++y) column.push_back(img.pixel(top.x(), top.y() + y));
      return column;
    };
    const std::vector<QRgb> before = shown();
    QVERIFY(std::set<QRgb>(before.begin(), before.end()).size() >= 16);
    view->verticalScrollBar()->setValue(5);
    const std::vector<QRgb> after = shown();
    if (fixed) {
      QVERIFY(after == before);
    } else {
      QVERIFY(std::equal(after.begin(), after.end() - 5, before.begin() + 5));
      QVERIFY(after != before);
    }
  }

  void spellingHooksStopCleanly() {
    Scene s(PageText(2, "ab cd"));
    TKDXbox& box = s.Box();
    QVERIFY(s.view->SpellTimerActive());
    s.view->CancelSpelling();
    QVERIFY(!s.view->SpellTimerActive());
    QCOMPARE(s.view->SpellTag(), -1);
    // An edit ends with the timer started again for a run over unchecked paragraphs.
    box.SetCaret(box.MeasurePos(ParaChar{0, 0}));
    box.GetTextAttributes()->InsertChar('q');
    QVERIFY(s.view->SpellTimerActive());
    QCOMPARE(s.view->SpellTag(), 0);
    // Without a speller the timer's run stops before it starts.
    s.view->AutoSpellCheck = true;
    QTest::qWait(2300);
    QVERIFY(!s.view->SpellRun());
    QVERIFY(!s.view->SpellTimerActive());

    // A run's steps: paragraphs without marks are delivered and marked.
    TParInfoForThread run;
    run.root = std::make_unique<TKDXpar>(&box.Paragraphs(), &box.Objects());
    run.current = run.root.get();
    box.Paragraph(1)->Marks = "     ";
    std::string text;
    QVERIFY(s.view->ThreadGetPar(run, text));
    QCOMPARE(text, std::string("qab cd 0"));
    s.view->ThreadMarkError(run, 4, 2);
    QCOMPARE(box.Paragraph(0)->Marks, std::string("    !!  "));
    s.view->ThreadMarkError(run, 7, 5);  // past the text: ignored
    QCOMPARE(box.Paragraph(0)->Marks, std::string("    !!  "));
    QVERIFY(!s.view->ThreadGetPar(run, text));  // paragraph 1 is marked already
  }

  void inactiveBoxIsHatchedUnlessReadOnly_data() {
    QTest::addColumn<bool>("inactive");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hatched");
    QTest::newRow("editable") << false << false << false;
    QTest::newRow("inactive") << true << false << true;
    QTest::newRow("inactive and read-only") << true << true << false;
  }
  void inactiveBoxIsHatchedUnlessReadOnly() {
    QFETCH(bool, inactive);
    QFETCH(bool, readOnly);
    Scene s(PageText(1, "x"));
    TKDXbox& box = s.Box();
    box.SetBackColor(0xFFFFFF);
    box.SetInactive(inactive);
    box.SetReadOnly(readOnly);
    // An empty stretch below the text: only the background is there.
    const QRect area(0, box.TextEnd() + 10, 60, 60);
    QImage img(area.size(), QImage::Format_RGB32);
    QPainter p(&img);
    p.translate(-area.topLeft());
    box.PaintRect(p, area);
    p.end();
    bool allWhite = true;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) allWhite = allWhite && img.pixelColor(x, y) == QColor(Qt::white);
    QTEST(!allWhite, "hatched");
  }

  void unloadingFreesTheBox() {
    Scene s(PageText(2, "x"));
    QPointer<TKDXbox> box = s.view->Box();
    s.view->UnloadPage();
    QVERIFY(box.isNull());
    QVERIFY(!s.view->EditCopy());
  }

  void inlineObjectsAreFoundSelectedAndFollowed() {
    ObjectsScene o(1);
    TKDXbox& box = o.Box();
    // "see x" comes before the picture, "y and " between it and the anchor.
    ModelView* pictureView = o.ViewAt(1, 5);
    ModelView* anchorView = o.ViewAt(1, 12);
    QVERIFY(pictureView && anchorView);
    QCOMPARE(pictureView->ViewModel()->Kind(), immagineNew);
    QCOMPARE(box.FindInlineObject(nullptr, pictureView->ViewModel()), (ParaChar{1, 5}));
    QCOMPARE(box.FindInlineObject(pictureView, nullptr), (ParaChar{1, 5}));
    QCOMPARE(box.FindInlineObject(anchorView, anchorView->ViewModel()), (ParaChar{1, 12}));
    QCOMPARE(box.FindInlineObject(nullptr, o.elsewhere).paragraph, -1);
    QCOMPARE(box.FindInlineObject(nullptr, nullptr).paragraph, -1);

    const TKDXoggetto* link = box.LinkOfInlineObject(pictureView, nullptr);
    QVERIFY(link);
    QCOMPARE(link->Kind(), internetLink);
    QCOMPARE(link->GetName(), std::string("http://example.org/"));
    QCOMPARE(box.LinkOfInlineObject(anchorView, nullptr), nullptr);
    QCOMPARE(box.LinkOfInlineObject(nullptr, o.elsewhere), nullptr);

    o.scene->frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&o.scene->frame));
    QVERIFY(!box.SelectInlineObject(nullptr));
    QVERIFY(!box.SelExists);
    QVERIFY(box.SelectInlineObject(pictureView));
    QCOMPARE(box.GetSelStart(), (ParaChar{1, 5}));
    QCOMPARE(box.GetSelEnd(), (ParaChar{1, 6}));
    QVERIFY(box.hasFocus());
  }

  void goingToAnAnchorMovesTheCaretThereAndScrolls() {
    ObjectsScene o(60);
    TKDXpage& page = *o.scene->view;
    TKDXbox& box = o.Box();
    QCoreApplication::processEvents();
    QVERIFY(!page.HasAnchors());
    QCOMPARE(page.NextAnchorNumber(), 0);
    ModelView* anchorView = o.ViewAt(60, 12);
    QVERIFY(anchorView);
    page.AddAnchor(anchorView);
    page.AddAnchor(anchorView);
    QCOMPARE(page.Anchors().size(), size_t(1));
    QCOMPARE(page.NextAnchorNumber(), 4);

    QCOMPARE(page.verticalScrollBar()->value(), 0);
    QVERIFY(page.GoToAnchor(3));
    QCOMPARE(box.CaretParaChar(), (ParaChar{60, 12}));
    QVERIFY(!box.SelExists);
    const QRect shown(box.mapFrom(page.viewport(), QPoint(0, 0)), page.viewport()->size());
    QVERIFY(page.verticalScrollBar()->value() > 0);
    QVERIFY(shown.contains(QPoint(box.CaretPos().x, box.CaretPos().y)));

    {
      ScriptedPrompts prompts;
      QVERIFY(!page.GoToAnchor(9));
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Anchor not found: a9"});
      QCOMPARE(prompts.Records().front().box.kind, PromptKind::Warning);
      page.SetReadOnly(true);
      QVERIFY(!page.GoToAnchor(9));
      QCOMPARE(prompts.Records().size(), size_t(1));  // no message while reading
    }
    page.RemoveAnchor(anchorView);
    QVERIFY(!page.HasAnchors());
    QVERIFY(!page.GoToAnchor(3));
  }

  void focusAtStartAndCaretToEdge() {
    ObjectsScene o(2);
    TKDXbox& box = o.Box();
    auto* other = new QLineEdit(&o.scene->frame);
    other->setGeometry(0, 0, 10, 10);
    other->show();
    o.scene->frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&o.scene->frame));

    other->setFocus();
    box.SelectRange({1, 1}, {2, 2});
    box.FocusAtStart();
    QVERIFY(box.hasFocus());
    QVERIFY(!box.SelExists);
    QCOMPARE(box.CaretParaChar(), (ParaChar{0, 0}));
    QVERIFY(box.CaretRunning());

    // A read-only box does not take the focus: the caret is placed but does not run.
    other->setFocus();
    box.SetReadOnly(true);
    box.StoreCaret(box.MeasurePos(ParaChar{2, 3}));
    box.FocusAtStart();
    QVERIFY(other->hasFocus());
    QCOMPARE(box.CaretParaChar(), (ParaChar{0, 0}));
    QVERIFY(!box.CaretRunning());
    box.SetReadOnly(false);

    const ParaChar end{2, static_cast<int32_t>(box.Paragraph(2)->Text().size())};
    const struct {
      uint8_t code;
      ParaChar expected;
    } cases[] = {{ecLeftOfText, end}, {ecAboveText, end}, {ecRightOfText, {0, 0}}, {ecBelowText, {0, 0}},
                 {ecNone, {1, 2}}, {ecTableLeft, {1, 2}}};
    for (const auto& c : cases) {
      other->setFocus();
      box.StoreCaret(box.MeasurePos(ParaChar{1, 2}));
      TKDXbox::CaretToEdge(&box, c.code);
      QVERIFY2(box.CaretParaChar() == c.expected, qPrintable(QString::number(c.code)));
      QVERIFY(box.hasFocus());
    }
    TKDXbox::CaretToEdge(nullptr, ecLeftOfText);  // nothing to do, and no crash
  }

  void showingFramesOnlyAndTheBoxOption() {
    Scene s(PageText(40, "words"));
    TKDXpage& page = *s.view;
    QVERIFY(!s.Box().IsAnimated());
    page.SetBoxOption(true);
    QVERIFY(s.Box().IsAnimated());
    page.UnloadPage();
    page.LoadPage(s.page);
    QVERIFY(s.Box().IsAnimated());  // a box made later gets the option too

    QVERIFY(page.frameShape() != QFrame::NoFrame);
    page.SetShowFramesOnly(true);
    QVERIFY(page.ShowFramesOnly());
    QCOMPARE(page.frameShape(), QFrame::NoFrame);
    QCOMPARE(page.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(page.ReadOnly());
    QVERIFY(s.Box().ReadOnly());
    page.SetShowFramesOnly(false);
    QVERIFY(page.frameShape() != QFrame::NoFrame);
    QCOMPARE(page.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  }
};

QTEST_MAIN(TstPage)
#include "tst_page.moc"
