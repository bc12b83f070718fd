// The frame set on a generated document: frame layouts from frame-layout objects, link following and
// history, timed page changes, dividing and removing frames, and layout streams.
#include <QtTest>

#include "document/TFrameRecord.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "views/frames/FramePageView.h"
#include "views/frames/FrameSizes.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;
using kdxtest::AddObject;
using kdxtest::FrameRec;

namespace {

const uint32_t kColours[] = {0x0000C0, 0x00C000, 0xC00000, 0x00C0C0, 0xC0C000};  // 0x00BBGGRR

QColor Qc(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Five pages of different background colours; page 0 is divided into a 30 % row showing page 1 over
// a row showing page 2.
struct Book {
  TKDXset doc;
  Book() {
    for (uint32_t c : kColours) {
      TKDXoggetto* p = AddObject(doc, testoHtml);
      p->Record().SetI32(101, static_cast<int32_t>(c));
      p->SetFirstStreamText(std::string("<Z S0 >Page text") + '\0');
    }
    kdxtest::DividePageZeroIntoTwoRows(doc, 30);
  }
  TKDXoggetto* Page(int i) { return doc.GetObject(testoHtml, i); }
};

struct Viewer {
  TInsiemeCornici fs;
  std::vector<std::pair<QObject*, TKDXoggetto*>> links;
  explicit Viewer(TKDXset& doc) {
    fs.resize(600, 400);
    fs.SetLinkedKDXset(&doc);
    fs.OnDoLink = [this](QObject*, QObject* source, TKDXoggetto* link) { links.push_back({source, link}); };
    fs.show();
  }
  QObject* Box() { return fs.FrameList().front()->MainBox(); }
};

std::vector<int> Pages(const TKDXCustomFrameSet& fs) {
  std::vector<int> pages;
  for (FramePageView* v : fs.FrameList()) pages.push_back(v->PageObject() ? v->PageObject()->Index() : -1);
  return pages;
}

// Where a divided frame's children should be: side by side along the split direction, each with its
// size rule's share of the caption area less the bars, the bars between them, across the full other
// extent. Empty when every divided frame of the tree is so, else what differs.
std::string TilingFaults(const TKDXFrame& f) {
  std::string faults;
  if (f.IsDivided()) {
    const QRect area = f.CaptionPanel()->contentsRect();
    const bool byWidth = f.Children().front()->SplitMode() == smTopBar;
    const int bw = f.EffectiveBarWidth();
    const int n = static_cast<int>(f.Children().size());
    std::vector<FrameSizeRule> rules;
    for (const TKDXFrame* c : f.Children())
      rules.push_back({c->Record().SizeKind(), c->Record().Percent(), c->Record().Pixels()});
    const auto sizes = ArrangeFrameSizes(rules, (byWidth ? area.width() : area.height()) - bw * (n - 1));
    int pos = byWidth ? area.left() : area.top();
    for (int i = 0; i < n; ++i) {
      const TKDXFrame* c = f.Children()[static_cast<size_t>(i)];
      const int s = sizes[static_cast<size_t>(i)];
      const QRect want = byWidth ? QRect(pos, area.top(), s, area.height()) : QRect(area.left(), pos, area.width(), s);
      if (c->geometry() != want || s <= 0 || !c->isVisible()) {
        QString d;
        QDebug(&d) << c->Record().Name().c_str() << c->geometry() << "wanted" << want << c->isVisible();
        faults += d.toStdString() + "; ";
      }
      pos += s + bw;
    }
    for (const TKDXFrame* c : f.Children()) faults += TilingFaults(*c);
  }
  return faults;
}

}  // namespace

class TstFrameSet : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A page with a frame layout opens with its frames, each showing its own page; both are drawn.
  void pageWithFramesShowsAndDrawsThem() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(Pages(v.fs), (std::vector<int>{1, 2}));
    QCOMPARE(v.fs.FindFrameByName("TOP")->Record().Page(), 1);
    QTest::qWait(20);
    const QImage img = v.fs.grab().toImage();
    QCOMPARE(img.pixelColor(300, 300), Qc(kColours[2]));  // lower row
    const TKDXFrame* top = v.fs.RootFrame()->Children().front();
    QVERIFY(top->height() > 90 && top->height() < 130);  // 30 % of what the bar leaves
    const QPoint inTop = top->mapTo(&v.fs, QPoint(top->width() / 2, top->height() / 2));
    QCOMPARE(img.pixelColor(inTop), Qc(kColours[1]));
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) QVERIFY(img.save(qEnvironmentVariable("VELLUM_SHOT")));
    QCOMPARE(prompts.UnexpectedCount(), 0);
    QVERIFY(prompts.Texts().empty());
  }

  void showNestedOffShowsOneFrame() {
    Book book;
    Viewer v(book.doc);
    v.fs.SetShowNested(false);
    v.fs.SetMainPageNumber(0);
    QVERIFY(!v.fs.HasFrames());
    QCOMPARE(Pages(v.fs), (std::vector<int>{0}));
    v.fs.SetShowNested(true);
    QVERIFY(v.fs.HasFrames());
  }

  // Links to pages change the page and grow the history; back and the last visited page return.
  void linksHistoryAndBack() {
    Book book;
    Viewer v(book.doc);
    v.fs.SetShowNested(false);
    v.fs.SetMainPageNumber(0);
    for (int page : {3, 4}) {
      v.fs.PostLinkActivation(v.Box(), book.Page(page));
      QCOMPARE(v.fs.MainPageNumber(), page == 3 ? 0 : 3);  // posted: nothing happens before the loop runs
      QCoreApplication::processEvents();
      QCOMPARE(v.fs.MainPageNumber(), page);
    }
    QCOMPARE(v.fs.History(), (std::vector<int>{0, 3}));
    QCOMPARE(v.links.size(), size_t(2));
    QCOMPARE(v.links[1].second, book.Page(4));
    QCOMPARE(v.fs.GoBack(), 3);
    QCOMPARE(v.fs.MainPageNumber(), 3);
    QCOMPARE(v.fs.History(), (std::vector<int>{0}));
    QCOMPARE(v.fs.ShowLastVisitedPage(), 0);
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QCOMPARE(v.fs.History(), (std::vector<int>{0}));
    v.fs.SetAutoJump(false);
    QVERIFY(v.fs.History().empty());
    v.fs.PostLinkActivation(v.Box(), book.Page(2));
    QCoreApplication::processEvents();
    QCOMPARE(v.fs.MainPageNumber(), 0);  // handed to the owner only
    QCOMPARE(v.links.back().second, book.Page(2));
    QVERIFY(v.fs.History().empty());
  }

  // A link object freed before its message arrives, or one of another document, is not followed: the
  // owner is told of the link without its object.
  void staleAndForeignLinksAreNotFollowed() {
    Book book;
    TKDXset other;
    TKDXoggetto* foreign = AddObject(other, testoHtml);
    Viewer v(book.doc);
    v.fs.SetShowNested(false);
    v.fs.SetMainPageNumber(0);
    v.fs.PostLinkActivation(v.Box(), foreign);
    auto* gone = new TKDXtesto;
    gone->SetOwner(&book.doc);
    gone->ResetToDefaults();
    v.fs.PostLinkActivation(v.Box(), gone);  // never part of the document
    delete gone;
    QCoreApplication::processEvents();
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QCOMPARE(v.links.size(), size_t(2));
    QCOMPARE(v.links[0].second, nullptr);
    QCOMPARE(v.links[1].second, nullptr);
  }

  // A page with a timed change moves on by itself in a read-only previewing frame set; the owner shows
  // the page it is handed. Pausing the slide show holds it back; a target that is no page never fires.
  void timedPageChange() {
    Book book;
    book.Page(0)->Record().SetI16(221, 0);
    book.Page(0)->Record().SetI32(227, 3);
    book.Page(1)->Record().SetI16(221, 0);
    book.Page(1)->Record().SetI32(227, MakeObjectNumber(internetLink, 0));
    AddObject(book.doc, internetLink);
    Viewer v(book.doc);
    v.fs.OnDoLink = [&](QObject* sender, QObject* source, TKDXoggetto* link) {
      QCOMPARE(source, &v.fs);
      QVERIFY(v.fs.AutoLinkPending);
      if (link && link->Kind() == testoHtml) v.fs.SetMainPageNumber(link->Index());
    };
    v.fs.SetShowNested(false);
    v.fs.SetReadOnly(true);
    v.fs.ActivePreview = true;
    SlideShowPaused = true;
    v.fs.SetMainPageNumber(0);
    QVERIFY(v.fs.NextLinkTimer().isActive());
    QCOMPARE(v.fs.NextLinkTimer().interval(), 100);
    QTest::qWait(250);
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QVERIFY(v.fs.NextLinkTimer().isActive());
    SlideShowPaused = false;
    QTRY_COMPARE(v.fs.MainPageNumber(), 3);
    QVERIFY(!v.fs.AutoLinkPending);
    QCOMPARE(v.fs.History(), (std::vector<int>{0}));
    book.Page(4)->Record().SetI16(221, 3);
    book.Page(4)->Record().SetI32(227, 0);
    v.fs.SetMainPageNumber(4);
    QCOMPARE(v.fs.NextLinkTimer().interval(), 3000);
    v.fs.SetMainPageNumber(1);
    QVERIFY(!v.fs.NextLinkTimer().isActive());
  }

  // Dividing the page's frame, removing the new frame again by dragging its bar flat, and storing the
  // layout into the page when it is left.
  void divideRemoveAndStoreTheLayout() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetSaveOnExit(true);
    v.fs.SetMainPageNumber(3);
    TKDXFrame* root = v.fs.RootFrame();
    QCOMPARE(root->SplitMode(), uint8_t(smBothBars));
    root->SplitFrame(0, 120);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(Pages(v.fs), (std::vector<int>{-1, 3}));  // the new frame holds a new page; the page goes on below
    TKDXFrame* first = root->Children().front();
    QCOMPARE(first->Record().SplitKind(), skRowFirst);
    // Leaving the page stores the new page and the layout.
    v.fs.SetMainPageNumber(4);
    const int32_t mapIndex = book.Page(3)->Record().I32(81);
    QVERIFY(mapIndex >= 0);
    QCOMPARE(book.doc.ObjectCount(testoHtml), 6);
    v.fs.SetMainPageNumber(3);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(Pages(v.fs), (std::vector<int>{5, 3}));
    // Dragging the first frame's bar up to 2 pixels removes it once the drag is over.
    first = v.fs.RootFrame()->Children().front();
    TKDXSplit* bar = first->OwnSplitter();
    QVERIFY(bar);
    bar->BeginSplit();
    bar->MoveSplit(0, -first->height() + 2);
    bar->EndSplit();
    QVERIFY(v.fs.HasFrames());
    QCoreApplication::processEvents();
    QVERIFY(!v.fs.HasFrames());
    QCOMPARE(Pages(v.fs), (std::vector<int>{3}));
    QCOMPARE(v.fs.RootFrame()->SplitMode(), uint8_t(smBothBars));
    v.fs.SetMainPageNumber(4);  // no frames left: the layout object is freed
    QCOMPARE(book.Page(3)->Record().I32(81), -1);
    QVERIFY(book.doc.GetObject(mappaFrame, mapIndex)->IsDeleted());
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The layout stream written by one frame set rebuilds the same tree in another; templates forget pages.
  void layoutStreamRoundTrip() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetMainPageNumber(0);
    v.fs.RootFrame()->Children().back()->SplitFrame(1, 80);
    TMemoryStream s;
    v.fs.SaveFramesToStream(s, 0);
    QCOMPARE(s.Size(), int64_t(8 + 5 * kFrameRecordSize));
    Viewer w(book.doc);
    w.fs.SetShowNested(false);
    w.fs.SetMainPageNumber(4);
    w.fs.LoadFramesFromStream(s, 0);
    std::function<std::string(const TKDXFrame&)> shape = [&](const TKDXFrame& f) {
      std::string r = std::to_string(f.Record().SplitKind()) + ":" + std::to_string(f.Record().Page());
      if (!f.IsDivided()) return r;
      r += "(";
      for (const TKDXFrame* c : f.Children()) r += shape(*c) + " ";
      return r + ")";
    };
    QCOMPARE(shape(*w.fs.RootFrame()), shape(*v.fs.RootFrame()).replace(0, 1, "1"));
    std::unique_ptr<TKDXoggetto> map = w.fs.CreateFrameSetObject();
    QVERIFY(map);
    QCOMPARE(map->Kind(), int(mappaFrame));
    QVERIFY(!map->Registered());
    s.SetPosition(0);
    w.fs.LoadFramesFromStream(s, 1);
    QCOMPARE(w.fs.RootFrame()->Children().front()->Record().Page(), -1);

    TMemoryStream bad;
    bad.WriteI32(99);
    bad.WriteI32(58);
    w.fs.LoadFramesFromStream(bad, 0);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"File format error!"}));
    QVERIFY(w.fs.RootFrame() && !w.fs.HasFrames());
    TMemoryStream none;
    w.fs.SaveFramesToStream(none, 0);
    QCOMPARE(none.Size(), int64_t(0));
    QVERIFY(!w.fs.CreateFrameSetObject());
    // Records that name themselves as parent nest no deeper and no wider than a layout may.
    TMemoryStream loop;
    WriteFrameSetHeader(loop);
    TFrameRecord self = FrameRec(5, 5, "Loop", skRowFirst, 0, szPercent, 50);
    for (int i = 0; i < kMaxFrameCount + 20; ++i) loop.WriteBuffer(self.Data(), kFrameRecordSize);
    w.fs.LoadFramesFromStream(loop, 1);
    int frames = 0, depth = 0;
    std::function<void(const TKDXFrame&, int)> count = [&](const TKDXFrame& f, int d) {
      ++frames;
      depth = std::max(depth, d);
      for (const TKDXFrame* c : f.Children()) count(*c, d + 1);
    };
    count(*w.fs.RootFrame(), 1);
    QCOMPARE(frames, kMaxFrameCount);
    QVERIFY(depth <= kMaxFrameDepth);
  }

  // A document destroyed before its frame sets: each lets go of it (also one blocked by a failed page
  // change, which still shows its page), is destroyed later without reaching it, and can be linked to
  // another document.
  void frameSetOutlivesItsDocument() {
    ScriptedPrompts prompts;
    auto book = std::make_unique<Book>();
    auto v = std::make_unique<Viewer>(book->doc);
    auto blocked = std::make_unique<Viewer>(book->doc);
    v->fs.SetSaveOnExit(true);
    v->fs.SetMainPageNumber(0);
    QVERIFY(v->fs.HasFrames());
    blocked->fs.SetMainPageNumber(3);
    blocked->fs.OnPageChanged = [](QObject*) { throw std::runtime_error("broken handler"); };
    blocked->fs.SetMainPageNumber(4);
    QVERIFY(blocked->fs.Blocked);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Unknown error. Better to save and exit. You might have to reboot."}));
    QVERIFY(blocked->fs.RootFrame());
    book.reset();
    for (Viewer* w : {v.get(), blocked.get()}) {
      QCOMPARE(w->fs.LinkedKDXset(), nullptr);
      QCOMPARE(w->fs.RootFrame(), nullptr);
      QCOMPARE(w->fs.MainPageNumber(), -1);
    }
    QTest::qWait(20);  // paints and posted events find nothing of the document
    blocked.reset();
    Book other;
    v->fs.SetLinkedKDXset(&other.doc);
    QCOMPARE(other.doc.FrameSetRegistry().GetControl(0), &v->fs);
    v->fs.SetMainPageNumber(2);
    QCOMPARE(Pages(v->fs), (std::vector<int>{2}));
    v.reset();
    QVERIFY(other.doc.Views().empty());
  }

  // A page shown with its layout inside one frame of another layout: that frame keeps its place, size
  // and split kind, the layout's frames share its area, every other frame keeps its pixels, and all of
  // them still share the viewer after it is resized by a pixel.
  void layoutShownInsideAFrame_data() {
    QTest::addColumn<QString>("frame");
    QTest::newRow("first row") << "Top";
    QTest::newRow("rest row") << "Main";
  }
  void layoutShownInsideAFrame() {
    QFETCH(QString, frame);
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetReadOnly(true);
    v.fs.SetMainPageNumber(0);
    QTest::qWait(20);
    TKDXFrame* root = v.fs.RootFrame();
    TKDXFrame* host = v.fs.FindFrameByName(frame.toStdString());
    QVERIFY(host);
    std::vector<std::pair<TKDXFrame*, QRect>> before;
    for (TKDXFrame* f : {root, root->Children()[0], root->Children()[1]}) before.push_back({f, f->geometry()});
    const uint8_t kind = host->Record().SplitKind(), mode = host->SplitMode(), sizeKind = host->Record().SizeKind();
    QVERIFY(v.fs.ShowInFrame(host, book.Page(0), -1, 1));
    QCOMPARE(v.fs.RootFrame(), root);
    for (const auto& [f, g] : before) QCOMPARE(f->geometry(), g);
    QCOMPARE(host->Record().SplitKind(), kind);
    QCOMPARE(host->SplitMode(), mode);
    QCOMPARE(host->Record().SizeKind(), sizeKind);
    QCOMPARE(host->Children().size(), size_t(2));
    QCOMPARE(TilingFaults(*root), std::string());
    QCOMPARE(Pages(v.fs), (frame == "Top" ? std::vector<int>{1, 2, 2} : std::vector<int>{1, 1, 2}));

    auto colourIn = [&](const TKDXFrame* f) {
      QCoreApplication::processEvents();
      const QImage img = v.fs.grab().toImage();
      return img.pixelColor(f->mapTo(&v.fs, QPoint(f->width() / 2, f->height() / 2)));
    };
    for (int grow : {0, 1}) {
      if (grow) {
        v.fs.resize(v.fs.width(), v.fs.height() + 1);
        QCoreApplication::processEvents();
        QCOMPARE(root->geometry(), v.fs.contentsRect());
        QCOMPARE(TilingFaults(*root), std::string());
      }
      QCOMPARE(colourIn(host->Children()[0]), Qc(kColours[1]));
      QCOMPARE(colourIn(host->Children()[1]), Qc(kColours[2]));
      const TKDXFrame* other = root->Children()[host == root->Children()[0] ? 1 : 0];
      QCOMPARE(colourIn(other), Qc(kColours[other == root->Children()[0] ? 1 : 2]));
    }
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Frames made anew (a page shown, a layout loaded) keep the frame set's margin flag: in the
  // frames-only display each frame is a named box with a margin, and the clicked frame is marked.
  void frameMarginSurvivesRebuilds() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetShowFramesOnly(true);
    v.fs.SetFrameMargin(true);
    v.fs.SetMainPageNumber(0);
    std::function<int(const TKDXFrame&)> withoutMargin = [&](const TKDXFrame& f) {
      int n = f.CaptionPanel()->contentsMargins() == QMargins(10, 10, 10, 10) ? 0 : 1;
      for (const TKDXFrame* c : f.Children()) n += withoutMargin(*c);
      return n;
    };
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(withoutMargin(*v.fs.RootFrame()), 0);
    QVERIFY(v.fs.SelectFrameByName("Main"));
    QCoreApplication::processEvents();
    const QImage img = v.fs.grab().toImage();
    auto at = [&](const TKDXFrame* f, QPoint p) { return img.pixel(f->CaptionPanel()->mapTo(&v.fs, p)); };
    const TKDXFrame* top = v.fs.FindFrameByName("Top");
    const TKDXFrame* main = v.fs.FindFrameByName("Main");
    QCOMPARE(at(main, QPoint(4, 4)), v.fs.palette().color(QPalette::Dark).rgb());
    QCOMPARE(at(top, QPoint(4, 4)), v.fs.palette().color(QPalette::Button).rgb());
    // The name is written in the middle of the box.
    const QRect caption = top->CaptionPanel()->rect();
    int dark = 0;
    for (int x = caption.center().x() - 30; x < caption.center().x() + 30; ++x)
      for (int y = caption.center().y() - 8; y < caption.center().y() + 8; ++y)
        if (qGray(at(top, QPoint(x, y))) < 80) ++dark;
    QVERIFY(dark > 5);

    TMemoryStream layout;
    v.fs.SaveFramesToStream(layout, 0);
    v.fs.LoadFramesFromStream(layout, 0);
    QVERIFY(v.fs.HasFrames());
    QCOMPARE(withoutMargin(*v.fs.RootFrame()), 0);
    v.fs.SetFrameMargin(false);
    QCOMPARE(withoutMargin(*v.fs.RootFrame()), 3);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Linking a frame set to another document while it edits a divided page with SaveOnExit: the new
  // frame's page and the layout are stored into the document the page belongs to; the other document
  // gains nothing.
  void relinkingStoresIntoTheOldDocument() {
    ScriptedPrompts prompts;
    Book first, second;
    const int32_t secondMap = second.Page(3)->Record().I32(81);
    Viewer v(first.doc);
    v.fs.SetSaveOnExit(true);
    v.fs.SetMainPageNumber(3);
    v.fs.RootFrame()->SplitFrame(0, 120);
    v.fs.SetLinkedKDXset(&second.doc);
    QCOMPARE(v.fs.MainPageNumber(), -1);
    QCOMPARE(second.doc.ObjectCount(testoHtml), 5);
    QCOMPARE(second.doc.ObjectCount(mappaFrame), 1);
    QCOMPARE(second.Page(3)->Record().I32(81), secondMap);
    QCOMPARE(first.doc.ObjectCount(testoHtml), 6);
    QVERIFY(first.Page(3)->Record().I32(81) >= 0);
    Viewer w(first.doc);
    w.fs.SetMainPageNumber(3);
    QCOMPARE(Pages(w.fs), (std::vector<int>{5, 3}));
    v.fs.SetMainPageNumber(3);
    QVERIFY(!v.fs.HasFrames());
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // Ending a temporary view that is not shown changes nothing: the frame set stays editable on its page.
  void endingATemporaryViewNotShown() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    v.fs.SetSaveOnExit(true);
    v.fs.SetMainPageNumber(0);
    const TKDXFrame* root = v.fs.RootFrame();
    v.fs.SetTmpFrameSetMode(false);
    QVERIFY(!v.fs.IsShowingTmpFrameSet());
    QVERIFY(!v.fs.ReadOnly());
    QVERIFY(v.fs.SaveOnExit());
    QCOMPARE(v.fs.MainPageNumber(), 0);
    QCOMPARE(v.fs.RootFrame(), root);
    QCOMPARE(Pages(v.fs), (std::vector<int>{1, 2}));
    // A view that is shown is ended as before.
    v.fs.SetTmpFrameSetMode(true);
    QVERIFY(v.fs.IsShowingTmpFrameSet());
    QVERIFY(v.fs.ReadOnly());
    v.fs.SetTmpFrameSetMode(false);
    QVERIFY(!v.fs.IsShowingTmpFrameSet());
    QVERIFY(!v.fs.ReadOnly());
    QCOMPARE(Pages(v.fs), (std::vector<int>{1, 2}));
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  void pageNumbersAndBlocking() {
    ScriptedPrompts prompts;
    Book book;
    Viewer v(book.doc);
    QCOMPARE(v.fs.MainPageNumber(), -1);
    QCOMPARE(book.doc.FrameSetRegistry().GetControl(0), &v.fs);
    v.fs.SetMainPageNumber(40);  // beyond the list: a new page at the end
    QCOMPARE(v.fs.MainPageNumber(), 5);
    QCOMPARE(book.doc.ObjectCount(testoHtml), 6);
    v.fs.SetMainPageNumber(-1);
    QVERIFY(!v.fs.RootFrame());
    v.fs.OnPageChanged = [](QObject*) { throw std::runtime_error("broken handler"); };
    v.fs.SetMainPageNumber(1);
    QVERIFY(v.fs.Blocked);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Unknown error. Better to save and exit. You might have to reboot."}));
    v.fs.SetMainPageNumber(2);
    QCOMPARE(v.fs.MainPageNumber(), 1);
  }
};

QTEST_MAIN(TstFrameSet)
#include "tst_frameset.moc"
