// The independent-frame dialog: its record, and the refusal of a page that would show the frame's own
// page again, directly or through the independent frames of other pages.
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>
#include <cstdio>

#include "authoring/widgets/TOvSpinEdit.h"
#include "dialogs/frames/TFFloat.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"

using namespace vellum;

namespace {

// Pages 0..3; page 1 holds an independent frame showing page 2, page 2 one showing page 0.
struct Book {
  TKDXset doc;
  Book() {
    for (int i = 0; i < 4; ++i) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >page<T>") + '\0');
    FrameOn(1, 2);
    FrameOn(2, 0);
  }
  void FrameOn(int32_t page, int32_t shown) {
    TKDXoggetto* frame = kdxtest::AddObject(doc, inputStat);
    FloatingValues v;
    v.page = shown;
    WriteFloating(*frame, v, page);
    char marker[16];
    std::snprintf(marker, sizeof marker, "<$%08X>", static_cast<unsigned>(frame->Number()));
    doc.GetObject(testoHtml, page)->SetFirstStreamText(std::string("<Z S0 >frame ") + marker + "<T>" + '\0');
  }
};

}  // namespace

class TstFrameDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void selfReference_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("host");
    QTest::addColumn<bool>("refused");
    QTest::newRow("itself") << 3 << 3 << true;
    QTest::newRow("through one page") << 2 << 0 << true;
    QTest::newRow("through two pages") << 1 << 0 << true;
    QTest::newRow("another page") << 3 << 0 << false;
    QTest::newRow("page holding a loop elsewhere") << 1 << 3 << false;
    QTest::newRow("no page") << -1 << 0 << false;
  }
  void selfReference() {
    QFETCH(int, shown);
    QFETCH(int, host);
    QFETCH(bool, refused);
    Book b;
    QCOMPARE(PageWouldHoldItself(b.doc, shown, host), refused);
  }

  // Through a page's frame layout: page 0 is divided into frames showing pages 1 and 2, so a frame on
  // page 2 (or 1) may not show page 0; on page 3 it may.
  void selfReferenceThroughFrameLayouts_data() {
    QTest::addColumn<int>("host");
    QTest::addColumn<bool>("refused");
    QTest::newRow("shown in the lower frame") << 2 << true;
    QTest::newRow("shown in the upper frame") << 1 << true;
    QTest::newRow("not in the layout") << 3 << false;
  }
  void selfReferenceThroughFrameLayouts() {
    QFETCH(int, host);
    QFETCH(bool, refused);
    TKDXset doc;
    for (int i = 0; i < 4; ++i) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >page<T>") + '\0');
    kdxtest::DividePageZeroIntoTwoRows(doc, 40);
    QCOMPARE(PageWouldHoldItself(doc, 0, host), refused);
  }

  // OK with a page that holds the host warns and keeps the dialog open; another page closes it with 1.
  void okRefusesThePageOfItself() {
    Book b;
    TFFloat dialog;
    std::vector<std::string> warned;
    dialog.Warn = [&](const char* t) { warned.push_back(t); };
    dialog.HoldsHost = [&](int32_t page) { return PageWouldHoldItself(b.doc, page, 0); };
    dialog.SetFloating(FloatingValues{}, false);
    dialog.SetPage(1);
    dialog.OkClick();
    QCOMPARE(warned, std::vector<std::string>{kPageInSelf});
    QCOMPARE(dialog.result(), 0);
    dialog.SetPage(3);
    dialog.OkClick();
    QCOMPARE(dialog.result(), 1);
  }

  // A size typed in a shown dialog and taken by Enter: Enter presses OK (not "browse page..."), and with
  // Percent ticked a size past 100 reads as 100 without Percent or Scrolling clicked again.
  void sizeTypedAndTakenByEnter_data() {
    QTest::addColumn<bool>("percent");
    QTest::addColumn<int>("width");
    QTest::newRow("percent, 9999 typed") << true << 100;
    QTest::newRow("pixels, 9999 typed") << false << 9999;
  }
  void sizeTypedAndTakenByEnter() {
    QFETCH(bool, percent);
    QFETCH(int, width);
    Book b;
    TFFloat dialog;
    dialog.HoldsHost = [&](int32_t page) { return PageWouldHoldItself(b.doc, page, 0); };
    FloatingValues in;
    in.percent = percent;
    in.width = 50;
    in.height = 40;
    dialog.SetFloating(in, true);
    dialog.SetPage(3);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.EditX->setFocus();
    dialog.EditX->selectAll();
    QTest::keyClicks(dialog.EditX, "9999");
    QTest::keyClick(dialog.EditX, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.Floating().width, width);
    QCOMPARE(dialog.Floating().height, 40);
  }

  // The values go into the record and back; "Percent" lowers the size to 100.
  void recordRoundTrip() {
    TKDXset doc;
    std::unique_ptr<TKDXoggetto> o(kdxtest::NewObject(doc, inputStat));
    TFFloat dialog;
    FloatingValues in;
    in.percent = false;
    in.width = 300;
    in.height = 40;
    dialog.SetFloating(in, true);
    QCOMPARE(dialog.windowTitle(), QString("Independent frame properties"));
    dialog.Ename->setText("side");
    dialog.CBscroll->setChecked(true);
    dialog.SetPage(2);
    dialog.CBpercent->setChecked(true);
    QCOMPARE(dialog.EditX->Value(), 100);
    QCOMPARE(dialog.EditY->Value(), 40);
    WriteFloating(*o, dialog.Floating(), 5);
    QCOMPARE(int(o->Status()), int(kIndependentFrame));
    QCOMPARE(o->Record().I32(104), 5);
    FloatingValues back;
    ReadFloating(*o, back);
    QCOMPARE(back.name, std::string("side"));
    QCOMPARE(back.page, 2);
    QVERIFY(back.scrolling && back.percent);
    QCOMPARE(back.width, 100);
  }
};

QTEST_MAIN(TstFrameDialogs)
#include "tst_framedialogs.moc"
