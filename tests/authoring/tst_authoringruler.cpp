// The paragraph ruler and the spell checker in the authoring window: the ruler follows the caret's
// paragraph, a dragged marker changes the paragraph's indents as undo steps, and the window's checker
// marks misspelt words of the page in the background.
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cmath>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoList.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "text/TKDXparag.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/ruler/TOvRuler.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

}  // namespace

class TstAuthoringRuler : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "ruler.kdx");
    QVERIFY(!book_.empty());
  }

  void rulerFollowsAndSetsIndents() {
    ScriptedPrompts prompts;
    StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.Editor()->SetActiveControl(box);
    w.RefreshCommandState();
    TOvRuler& ruler = *w.Ruler();
    QVERIFY(ruler.isVisible());
    QVERIFY(ruler.ShowControls());
    QCOMPARE(ruler.WindowSize(), box->width());
    TKDXparag* p = box->Paragraph(box->CaretParaChar().paragraph);
    const int startPx = p->Format().LeftMargin();
    QCOMPARE(ruler.MargLeft(), ConvertLength(umPixel, umMillimeters, float(startPx)));
    QCOMPARE(ruler.Marker(2).Position(), startPx);

    // The box marker 38 pixels to the right: the paragraph's left margin becomes that, cut to whole
    // millimetres, in one undo step.
    const size_t steps = w.Document().UndoHistory().UndoSteps().size();
    QTest::mousePress(&ruler.Marker(2), Qt::LeftButton, {}, QPoint(5, 3));
    QMouseEvent move(QEvent::MouseMove, QPoint(5 + 38, 3), ruler.Marker(2).mapToGlobal(QPoint(5 + 38, 3)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&ruler.Marker(2), &move);
    QVERIFY(ruler.GuideLine());  // over the page the box is on
    QTest::mouseRelease(&ruler.Marker(2), Qt::LeftButton, {}, QPoint(5, 3));
    const float mm = std::trunc(ConvertLength(umPixel, umMillimeters, float(startPx + 38)));
    const auto& format = box->Paragraph(box->CaretParaChar().paragraph)->Format();
    QCOMPARE(format.Unit(), uint8_t(umMillimeters));
    QCOMPARE(format.LeftMargin(), int(std::lrint(ConvertLength(umMillimeters, umPixel, mm))));
    const auto& history = w.Document().UndoHistory().UndoSteps();
    QCOMPARE(history.size(), steps + 1);
    QCOMPARE(history.back().caption, "Left margin " + std::to_string(int(mm)));
    w.RefreshCommandState();
    QCOMPARE(ruler.MargLeft(), ConvertLength(umPixel, umMillimeters, float(format.LeftMargin())));
    // Undo gives the margin back, and the ruler shows it.
    w.Document().UndoHistory().PopUndo();
    QCOMPARE(box->Paragraph(box->CaretParaChar().paragraph)->Format().LeftMargin(), startPx);
    w.RefreshCommandState();
    QCOMPARE(ruler.Marker(2).Position(), startPx);
    w.State().modified = false;
  }

  // The window's checker loads in the background and the page's misspelt words get their marks.
  // The editor reports a moved box while the window is not laid out: the ruler timer tries again until
  // it is, then the ruler takes the box's width; a window that never comes back stops the tries.
  void rulerWaitsForTheLayout() {
    ScriptedPrompts prompts;
    StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    w.Editor()->SetActiveControl(box);
    TOvRuler& ruler = *w.Ruler();

    w.hide();
    ruler.SetWindowSize(1);
    w.Editor()->RulerPosChanged(box);
    QVERIFY(w.TimerRuler().isActive());
    QCOMPARE(ruler.WindowSize(), 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(!w.TimerRuler().isActive());
    QCOMPARE(ruler.WindowSize(), box->width());

    w.hide();
    w.Editor()->RulerPosChanged(box);
    QVERIFY(w.TimerRuler().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!w.TimerRuler().isActive(), (TMainForm::kRulerTries + 10) * 100);
    QTest::qWait(300);
    QVERIFY(!w.TimerRuler().isActive());
    w.State().modified = false;
  }

  // A page wider than its frame, scrolled to the right: the ruler's band starts where the page's text
  // starts, left of where the frame shows it; a table cell's band starts at the cell.
  void rulerBandFollowsTheScrolledText() {
    ScriptedPrompts prompts;
    StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    const QString html = home_.filePath("wide.htm");
    {
      QFile f(html);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("<html><body><p>" + QByteArray(400, 'w') +
              "</p><table border=1><tr><td>left</td><td>right</td></tr></table></body></html>");
    }
    QVERIFY(ShowWindowOnFile(w, html.toStdString()));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && box->Page());
    QScrollBar* h = box->Page()->horizontalScrollBar();
    QVERIFY(h->maximum() > 60);
    h->setValue(60);
    box->setFocus();
    w.Editor()->SetActiveControl(box);
    w.RefreshCommandState();
    TOvRuler& ruler = *w.Ruler();
    QWidget* viewport = box->Page()->viewport();
    QCOMPARE(ruler.WindowStartOfs(), ruler.mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x() - 60);

    int32_t tableAt = -1;
    for (int32_t i = 0; i < box->Count() && tableAt < 0; ++i)
      if (box->IsTableParagraph(i)) tableAt = i;
    CellTable* table = tableAt >= 0 ? TableOfParagraph(*box, tableAt) : nullptr;
    TKDXbox* cell = table ? table->CellBoxAt(0, 1) : nullptr;
    QVERIFY(cell);
    h->setValue(0);
    cell->setFocus();
    w.Editor()->SetActiveControl(cell);
    w.RefreshCommandState();
    QCOMPARE(ruler.WindowStartOfs(), ruler.mapFromGlobal(cell->mapToGlobal(QPoint(0, 0))).x());
    w.State().modified = false;
  }

  void windowChecksThePage() {
    if (FindDictionary(1033).aff.empty()) QSKIP("no English dictionary installed");
    ScriptedPrompts prompts;
    StartRequest request = ParseCommandLine({book_});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TOvSpellChecker& checker = w.SpellChecker();
    QTRY_VERIFY_WITH_TIMEOUT(checker.Loaded(), 30000);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->SetCaret(box->MeasurePos(ParaChar{0, 0}));
    QTest::keyClicks(box, "Wrongg ");
    QVERIFY(box->Paragraph(0)->Marks.empty());  // edited: not checked yet
    QTRY_VERIFY_WITH_TIMEOUT(box->Paragraph(0)->Marks.rfind("!!!!!!", 0) == 0, 30000);
    w.State().modified = false;
  }
};

QTEST_MAIN(TstAuthoringRuler)
#include "tst_authoringruler.moc"
