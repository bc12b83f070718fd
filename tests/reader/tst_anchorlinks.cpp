// A link to an anchor on another page shows the page at its anchor, in both programs: a long page whose
// anchor lies below its first screen, reached by a special link in the same window and by the link
// editor's link to a page and anchor, shows the anchor's line and the words after it, with the scroll
// bar where the view is.
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/DialogPackages.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "reader/TMainForm.h"
#include "support/DocumentObjects.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/TextBoxLayer.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

namespace {

constexpr int32_t kAnchor = 0;

struct ProgramWindow {
  std::unique_ptr<vellum::TMainForm> authoring;
  std::unique_ptr<reader::TMainForm> reading;

  ProgramWindow(bool author, const std::string& book) {
    if (author) {
      SetProgramProfile(ProgramProfile::Authoring);
      const StartRequest request = ParseCommandLine({book});
      AuthoringStartup(request);
      authoring = std::make_unique<vellum::TMainForm>(request);
      authoring->resize(800, 600);
      authoring->show();
    } else {
      SetProgramProfile(ProgramProfile::Reading);
      reading = std::make_unique<reader::TMainForm>(reader::ParseReadingCommandLine({book}), "/nowhere");
      reading->resize(800, 600);
      reading->show();
    }
  }
  ~ProgramWindow() {
    if (authoring) authoring->State().modified = false;
  }
  QWidget* Window() const { return authoring ? static_cast<QWidget*>(authoring.get()) : reading.get(); }
  TKDXCustomFrameSet* Viewer() const {
    return authoring ? static_cast<TKDXCustomFrameSet*>(authoring->Editor()) : reading->Editor();
  }
};

// The page view showing the viewer's main page.
TKDXpage* ShownPage(TKDXCustomFrameSet* v) {
  const auto views = v->FrameList();
  if (views.empty()) return nullptr;
  auto* box = dynamic_cast<TKDXbox*>(views.front()->MainBox());
  return box ? box->Page() : nullptr;
}

// The paragraph holding text in the page's box, or -1.
int32_t ParagraphWith(const TKDXbox& box, const std::string& text) {
  for (int32_t i = 0; i < box.Count(); ++i)
    if (box.Paragraph(i)->Text().find(text) != std::string::npos) return i;
  return -1;
}

}  // namespace

class TstAnchorLinks : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    RegistryStore::ResetAll();
    RegisterTextBoxLayer();
    RegisterDialogPackages();
    book_ = dir_.path().toStdString() + "/anchors.kdx";
    TKDXset doc;
    doc.NewDocument();
    while (doc.ObjectCount(testoHtml) < 2) kdxtest::AddObject(doc, testoHtml);
    TKDXoggetto* anchor = kdxtest::AddObject(doc, shortObj);
    anchor->Record().SetU8(4, 14);
    anchor->Record().SetI32(5, kAnchor);
    std::string longPage;
    for (int i = 1; i <= 60; ++i) longPage += "<Z S0 >Line " + std::to_string(i);
    longPage += "<Z S0 >" + kdxtest::ObjectMarker(anchor) + "END<Z S0 >after the end";
    doc.GetObject(testoHtml, 1)->SetFirstStreamText(longPage + '\0');
    doc.GetObject(testoHtml, 1)->SetName("Long");
    std::string cover;
    for (uint8_t window : {SpecialLinkRecord::ReplaceCurrent, SpecialLinkRecord::CurrentWindow}) {
      TKDXoggetto* o = kdxtest::AddObject(doc, speclink);
      cover += "<Z S0 >" + kdxtest::ObjectMarker(o) + "Go to the end<%>";
      SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = window;
      r.target = MakeObjectNumber(testoHtml, 1);
      r.anchor = kAnchor;
      r.WriteTo(o->Record());
    }
    doc.GetObject(testoHtml, 0)->SetFirstStreamText(cover + '\0');
    QVERIFY(doc.SaveToFile(book_));
  }

  void theLinkShowsTheAnchor_data() {
    QTest::addColumn<bool>("author");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<int>("link");
    for (int program : {0, 1, 2})
      for (int link : {0, 1})
        QTest::addRow("%s, %s", program == 0 ? "authoring, preview" : program == 1 ? "authoring, editing" : "reading",
                      link == 0 ? "this window" : "current window")
            << (program < 2) << (program != 1) << link;
  }
  void theLinkShowsTheAnchor() {
    QFETCH(bool, author);
    QFETCH(bool, preview);
    QFETCH(int, link);
    ScriptedPrompts prompts;
    ProgramWindow w(author, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    TKDXCustomFrameSet* v = w.Viewer();
    if (author && preview) w.authoring->Action(CommandId::ReadOnly)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(v->MainPageNumber(), 0);
    const auto views = v->FrameList();
    QVERIFY(!views.empty());
    v->PostLinkActivation(views.front()->MainBox(), v->LinkedKDXset()->GetObject(speclink, link));
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(v->MainPageNumber(), 1);
    TKDXpage* page = ShownPage(v);
    QVERIFY(page && page->Box());
    TKDXbox* box = page->Box();
    const int32_t end = ParagraphWith(*box, "END");
    QVERIFY(end > 0);
    const TKDXtextPos at = box->MeasurePos(ParaChar{end, 1});
    const QPoint inView = box->mapTo(page->viewport(), QPoint(at.x, at.y));
    QVERIFY2(page->viewport()->rect().contains(inView) && page->viewport()->rect().contains(inView + QPoint(0, at.lineHeight - 1)),
             qPrintable(QString("END at %1,%2 in a view of %3 high; bar at %4 of %5")
                            .arg(inView.x())
                            .arg(inView.y())
                            .arg(page->viewport()->height())
                            .arg(page->verticalScrollBar()->value())
                            .arg(page->verticalScrollBar()->maximum())));
    // The bar stands where the view is.
    QCOMPARE(-box->y(), page->verticalScrollBar()->value());
  }
};

QTEST_MAIN(TstAnchorLinks)
#include "tst_anchorlinks.moc"
