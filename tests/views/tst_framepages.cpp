// Frames holding the editing page view: pages of a two-frame layout load with their text boxes, typed
// text is stored when the page is left, and a clicked link follows to its page and back returns.
#include <QtTest>

#include "document/TFrameRecord.h"
#include "document/uKDXset.h"
#include "document/uKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "text/TKDXparag.h"
#include "textbox/uKDXbox.h"
#include "textbox/uKDXpag.h"
#include "views/PageFrameView.h"
#include "views/TKDXCustomFrameSet.h"

using namespace vellum;
using kdxtest::AddObject;
using kdxtest::FrameRec;

namespace {

// Page 0 is divided into a top row showing page 1, whose text links to page 3, over a row showing page 2.
struct Book {
  TKDXset doc;
  Book() {
    const char* texts[] = {"<Z S0 >Frames", "<Z S0 >See <$00000003>there<%> now", "<Z S0 >Main text", "<Z S0 >Target"};
    for (const char* t : texts) AddObject(doc, testoHtml)->SetFirstStreamText(std::string(t) + '\0');
    TKDXoggetto* map = AddObject(doc, mappaFrame);
    TMemoryStream recs;
    TFrameRecord root = FrameRec(7, -1, "Pag0", skColFirst, 0, szPercent, 100);
    root.SetDivided(true);
    for (const TFrameRecord& r : {root, FrameRec(8, 7, "Top", skRowFirst, 1, szPercent, 40), FrameRec(9, 7, "Main", skRowRest, 2, szRest, 100)})
      recs.WriteBuffer(r.Data(), kFrameRecordSize);
    map->SetFirstStream(std::make_unique<TMemoryStream>(recs.Bytes()));
    map->Record().SetI32(89, kFrameRecordSize);
    doc.GetObject(testoHtml, 0)->Record().SetI32(81, map->Index());
  }
  std::string Markup(int page) {
    const TMemoryStream* s = doc.GetObject(testoHtml, page)->FirstMemoryStream();
    return s ? std::string(s->Bytes().begin(), s->Bytes().end()) : std::string();
  }
};

struct Viewer {
  TInsiemeCornici fs;
  explicit Viewer(TKDXset& doc) {
    fs.resize(600, 400);
    fs.SetLinkedKDXset(&doc);
    fs.show();
  }
  TKDXbox* Box(size_t frame) {
    const auto views = fs.FrameList();
    return frame < views.size() ? dynamic_cast<TKDXbox*>(views[frame]->MainBox()) : nullptr;
  }
};

std::string TextOf(const TKDXbox& box) {
  std::string s;
  for (const auto& p : box.Paragraphs()) s += p->Text();
  return s;
}

// The middle of a character of the box's first paragraph.
QPoint PointOfChar(const TKDXbox& box, int32_t character) {
  const TKDXtextPos pos = box.MeasurePos(ParaChar{0, character});
  const TKDXtextPos next = box.MeasurePos(ParaChar{0, character + 1});
  return QPoint((pos.x + next.x) / 2, pos.y + pos.lineHeight / 2);
}

}  // namespace

class TstFramePages : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Both frames of the layout hold editing page views with text boxes showing their own pages.
  void framesHoldEditingPageViews() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    QVERIFY(v.fs.HasFrames());
    const auto views = v.fs.FrameList();
    QCOMPARE(views.size(), size_t(2));
    for (FramePageView* view : views) QVERIFY(dynamic_cast<PageFrameView*>(view));
    QVERIFY(v.Box(0) && v.Box(1));
    QCOMPARE(TextOf(*v.Box(0)), std::string("See there now"));
    QCOMPARE(TextOf(*v.Box(1)), std::string("Main text"));
    QCOMPARE(views[1]->PageObject(), book.doc.GetObject(testoHtml, 2));
    QTest::qWait(20);
    // Both boxes are on screen inside their frames, one above the other.
    const QImage img = v.fs.grab().toImage();
    QVERIFY(img.save(QDir::temp().filePath("vellum-framepages.png")));
    const QPoint top = v.Box(0)->mapTo(&v.fs, QPoint(0, 0)), main = v.Box(1)->mapTo(&v.fs, QPoint(0, 0));
    QVERIFY(v.Box(0)->isVisible() && v.Box(1)->isVisible());
    QVERIFY(top.y() < main.y());
    QVERIFY(main.y() < v.fs.height());
    // Text is painted in each box: the first character's cell differs from the box's background.
    for (TKDXbox* box : {v.Box(0), v.Box(1)}) {
      const QImage b = box->grab().toImage();
      const QPoint p = PointOfChar(*box, 0);
      bool ink = false;
      for (int dx = -3; dx <= 3 && !ink; ++dx)
        for (int dy = -3; dy <= 3 && !ink; ++dy) ink = b.pixelColor(p + QPoint(dx, dy)) != b.pixelColor(b.width() - 2, b.height() - 2);
      QVERIFY(ink);
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Typing into a frame's box and leaving the page stores the text into the page's markup when the
  // frame set saves on exit; otherwise the page stays as it was.
  void typedTextIsStoredOnLeavingThePage_data() {
    QTest::addColumn<bool>("saveOnExit");
    QTest::newRow("saves") << true;
    QTest::newRow("discards") << false;
  }
  void typedTextIsStoredOnLeavingThePage() {
    QFETCH(bool, saveOnExit);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetSaveOnExit(saveOnExit);
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(1);
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, PointOfChar(*box, 0));
    QTest::keyClicks(box, "Typed ");
    QCOMPARE(TextOf(*box), std::string("Typed Main text"));
    v.fs.SetMainPageNumber(3);
    QCOMPARE(v.fs.MainPageNumber(), 3);
    QCOMPARE(book.Markup(2).find("Typed Main text") != std::string::npos, saveOnExit);
    QVERIFY(book.Markup(2).find("Main text") != std::string::npos);
    // Shown again, the page has what was stored.
    v.fs.SetMainPageNumber(0);
    QCOMPARE(TextOf(*v.Box(1)), std::string(saveOnExit ? "Typed Main text" : "Main text"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // A click on a linked word follows the link when the frame set is read-only or Ctrl is held; a plain
  // click while editing places the caret. Back returns to the page with the frames.
  void clickedLinkFollowsAndBackReturns_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("follows");
    QTest::newRow("read-only click") << true << false << true;
    QTest::newRow("editing ctrl+click") << false << true << true;
    QTest::newRow("editing click") << false << false << false;
  }
  void clickedLinkFollowsAndBackReturns() {
    QFETCH(bool, readOnly);
    QFETCH(bool, ctrl);
    QFETCH(bool, follows);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetReadOnly(readOnly);
    v.fs.SetMainPageNumber(0);
    TKDXbox* box = v.Box(0);
    QVERIFY(box);
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // "See there now": 'h' of the linked word, then the unlinked 'S'.
    QTest::mouseClick(box, Qt::LeftButton, mods, PointOfChar(*box, 0));
    QCoreApplication::processEvents();
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QTest::mouseClick(box, Qt::LeftButton, mods, PointOfChar(*box, 5));
    QCoreApplication::processEvents();
    if (!follows) {
      QCOMPARE(v.fs.MainPageNumber(), 0);
      QCOMPARE(box->CaretPos().charIndex, 5);
      return;
    }
    QCOMPARE(v.fs.MainPageNumber(), 3);
    QVERIFY(!v.fs.HasFrames());
    QCOMPARE(TextOf(*v.Box(0)), std::string("Target"));
    QCOMPARE(v.fs.History(), (std::vector<int>{0}));
    QCOMPARE(v.fs.GoBack(), 0);
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(TextOf(*v.Box(0)), std::string("See there now"));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }
};

QTEST_MAIN(TstFramePages)
#include "tst_framepages.moc"
