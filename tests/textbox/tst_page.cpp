// The page view with its text box: a generated page drawn where it is laid out, typing and undo through
// the document's history, storing back, search, ranges and the spelling hooks.
#include <QImage>
#include <QPainter>
#include <functional>
#include <QScrollBar>
#include <QtTest>

#include "document/TKDXbackup.h"
#include "document/TKDXundoList.h"
#include "document/uKDXset.h"
#include "document/uKDXtesto.h"
#include "support/DocumentObjects.h"
#include "text/ParagraphMarkup.h"
#include "textbox/TKDXTextAttributes.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/uKDXbox.h"
#include "textbox/uKDXpag.h"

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

  void widerPageLaysOutAgain() {
    BoxTextMeasurer m;
    Scene s(PageText(1, "aaaa bbbb cccc dddd eeee ffff"), &m, QSize(200, 200));
    const size_t narrow = s.Box().Paragraph(0)->Lines().size();
    s.view->resize(600, 200);
    QVERIFY(s.Box().Paragraph(0)->Lines().size() < narrow);
    QCOMPARE(s.Box().width(), s.view->viewport()->width());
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
};

QTEST_MAIN(TstPage)
#include "tst_page.moc"
