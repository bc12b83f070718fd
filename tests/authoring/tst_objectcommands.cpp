// Annotations and media in the authoring window: Insert > Annotations... and Animation/sound... put the
// dialogs' objects at the caret; a double click on an annotation opens its dialog on its values and
// the edit is one undo step.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/CommandPopups.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "document/FormRecords.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "dialogs/frames/FramesPackage.h"
#include "dialogs/frames/TFFloat.h"
#include "views/objects/TMyyVisual.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

TMyyVisual* ViewOfKind(TKDXbox& box, int kind) {
  for (auto* v : box.findChildren<TMyyVisual*>())
    if (v->Model() && v->Model()->Kind() == kind) return v;
  return nullptr;
}

}  // namespace

class TstObjectCommands : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string page_, book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
    page_ = home_.path().toStdString() + "/page.html";
    std::ofstream(page_) << "<html><body><p>before</p></body></html>";
  }

  void annotationInsertedAndEditedByDoubleClick() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    CommandContext c = w.Context();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 3}, {0, 3});
    w.RefreshCommandState();

    std::vector<AnnotationValues> shown;
    std::vector<bool> existing;
    w.Services().SetInsertObjectEditor([&](CommandContext&, InsertObjectValues& v, const InsertObjectRequest& r) {
      shown.push_back(v.annotation);
      existing.push_back(r.existing);
      v.subType = kAnnotationObject;
      v.annotation.author = r.existing ? "Second" : "First";
      v.annotation.text = r.existing ? "changed" : "a note";
      return 1;
    });
    QAction* insert = w.Action(CommandId::InsertAnnotation);
    QVERIFY(insert->isEnabled());
    insert->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(existing, std::vector<bool>{false});
    TMyyVisual* view = ViewOfKind(*box, shortObj);
    QVERIFY(view);
    QCOMPARE(view->Model()->Status(), kAnnotationObject);

    TKDXundoList& undo = w.Document().UndoHistory();
    const size_t before = undo.UndoSteps().size();
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    QCOMPARE(existing, (std::vector<bool>{false, true}));
    QCOMPARE(shown.back().author, std::string("First"));
    QCOMPARE(shown.back().text, std::string("a note"));
    AnnotationValues stored;
    ReadAnnotation(*view->Model(), stored);
    QCOMPARE(stored.author, std::string("Second"));
    QCOMPARE(stored.text, std::string("changed"));
    QCOMPARE(undo.UndoSteps().size(), before + 1);
    w.State().modified = false;
  }

  // Insert > Html > Within text... (Ctrl+H) and Insert > Open/close windows...: the dialog starts on its
  // HTML and window pages; what it gives back is the object at the caret, read back the same when opened
  // again by a double click (the window's special link found through the page).
  void htmlAndWindowObjectsInsertedAndReadBack() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, book_));
    TKDXoggetto* cover = PageNamed(w.Document(), "Cover");
    TKDXoggetto* target = PageNamed(w.Document(), "Writing an ebook");
    QVERIFY(cover && target);
    QVERIFY(w.Editor()->ShowPage(cover->Index()));
    const int32_t targetNumber = target->Number();
    const std::string targetName = target->GetName();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    box->SelectRange({0, 3}, {0, 3});
    w.RefreshCommandState();

    std::vector<InsertObjectRequest> requests;
    std::vector<InsertObjectValues> shown;
    InsertObjectValues answer;
    w.Services().SetInsertObjectEditor([&](CommandContext&, InsertObjectValues& v, const InsertObjectRequest& r) {
      requests.push_back(r);
      shown.push_back(v);
      if (r.existing) return 0;
      v = answer;
      return 1;
    });
    answer.subType = kHtmlObject;
    answer.html = "<b>raw</b>";
    answer.htmlChanged = true;
    QTest::keyClick(box, Qt::Key_H, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(int(requests.size()), 1);
    QCOMPARE(requests[0].startPage, 0);
    TMyyVisual* html = ViewOfKind(*box, shortObj);
    QVERIFY(html);
    QCOMPARE(html->Model()->Status(), kHtmlObject);
    QVERIFY(html->Model()->SecondStream());
    QCOMPARE(html->Model()->SecondStream()->AsString(), std::string("<b>raw</b>"));

    answer = {};
    answer.subType = kWindowObject;
    answer.window.name = "helpwin";
    answer.window.page = targetNumber;
    answer.window.appearAs = 1;
    answer.window.description.width = 320;
    answer.window.description.height = 200;
    answer.window.description.scrollBars = true;
    box->setFocus();
    w.RefreshCommandState();
    QVERIFY(w.Action(CommandId::InsertWindowScript)->isEnabled());
    w.Action(CommandId::InsertWindowScript)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(int(requests.size()), 2);
    QCOMPARE(requests[1].startPage, 2);
    TMyyVisual* window = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kWindowObject) window = v;
    QVERIFY(window);

    // The page stored and shown again; then the object opened again: the dialog shows what was stored,
    // with the page's name.
    const int shownPage = w.Editor()->MainPageNumber();
    w.Editor()->SetMainPageNumber(-1);
    w.Editor()->SetMainPageNumber(shownPage);
    QCoreApplication::processEvents();
    box = FirstBox(w);
    QVERIFY(box);
    window = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kWindowObject) window = v;
    QVERIFY(window);

    // Its pop-up menu offers "Go to related page...", which follows the window's link to its page; the
    // HTML object's menu does not offer it.
    QMenu* menu = w.Popup(PopupId::Simple);
    QAction* related = menu->findChild<QAction*>("Vaiapaginariferita1");
    QVERIFY(related);
    html = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kHtmlObject) html = v;
    QVERIFY(html);
    QTest::mouseClick(html, Qt::RightButton, {}, QPoint(3, 3));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!related->isVisible());
    menu->hide();
    QTest::qWait(QApplication::doubleClickInterval() + 20);  // a second click, not a double click
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(3, 3));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(related->isVisible() && related->isEnabled());
    related->trigger();
    menu->hide();
    QCoreApplication::processEvents();
    QCOMPARE(w.Editor()->MainPageNumber(), PageNamed(w.Document(), targetName)->Index());
    w.Editor()->SetMainPageNumber(shownPage);
    QCoreApplication::processEvents();
    box = FirstBox(w);
    QVERIFY(box);
    window = nullptr;
    for (auto* v : box->findChildren<TMyyVisual*>())
      if (v->Model() && v->Model()->Kind() == shortObj && v->Model()->Status() == kWindowObject) window = v;
    QVERIFY(window);

    QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(3, 3));
    QCoreApplication::processEvents();
    QCOMPARE(int(requests.size()), 3);
    QVERIFY(requests[2].existing);
    QCOMPARE(requests[2].pageName, targetName);
    const WindowObjectValues& back = shown[2].window;
    QCOMPARE(shown[2].subType, kWindowObject);
    QCOMPARE(back.name, std::string("helpwin"));
    QCOMPARE(back.page, targetNumber);
    QCOMPARE(int(back.appearAs), 1);
    QVERIFY(back.independent && !back.close);
    QCOMPARE(back.description.width, int16_t(320));
    QVERIFY(back.description.scrollBars);

    w.State().modified = false;
  }

  // Insert > Custom component...: the dialog starts on "Custom"; the library's prototype comes into the
  // e-book, updating the one of the same name there rather than adding a second, and the instance at the
  // caret names it.
  void customComponentUpdatesTheSameNamedPrototype() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    QVERIFY(ShowWindowOnFile(w, page_));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    auto streamOf = [](const std::string& text) {
      auto s = std::make_unique<TMemoryStream>();
      const int32_t none = 0;
      s->WriteBuffer(&none, 4);
      s->WriteBuffer(text.data(), text.size());
      return s;
    };
    TKDXoggetto* ours = kdxtest::AddObject(w.Document(), custom);
    ours->SetName("clock");
    ours->SetFirstStream(streamOf("old"));
    TKDXoggetto* theirs = kdxtest::AddObject(*w.PrototypeLibrary(), custom);
    theirs->SetName("Clock");
    theirs->SetFirstStream(streamOf("new"));
    const int prototypes = w.Document().ObjectCount(custom);

    std::vector<int> kinds;
    w.Services().SetMediaEditor([&](CommandContext&, MediaValues& v, const std::string&, bool) {
      kinds.push_back(v.kind);
      v.kind = kPrototypeInstance;
      v.reference = theirs->Number();
      v.width = v.height = 15;
      return 1;
    });
    box->setFocus();
    w.RefreshCommandState();
    QAction* insert = w.Action(CommandId::InsertCustomComponent);
    QVERIFY(insert->isVisible() && insert->isEnabled());
    insert->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(kinds, std::vector<int>{kPrototypeInstance});
    QCOMPARE(w.Document().ObjectCount(custom), prototypes);
    TMemoryStream updated;
    QVERIFY(ours->CopyFirstStreamTo(updated));
    QCOMPARE(updated.AsString().substr(4), std::string("new"));
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    QCOMPARE(view->Model()->Status(), kPrototypeInstance);
    QCOMPARE(view->Model()->Record().I32(mediarec::Source), ours->Number());
    w.State().modified = false;
  }

  // A sound: audio, loops -1 with the controls shown; a GIF chosen runs the picture command instead.
  // The object clicked names itself in the status bar.
  void multimediaInserted() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    QVERIFY(OpenByType(c, page_, false, true) == OpenOutcome::Opened);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.RefreshCommandState();
    int answer = 1;
    w.Services().SetMediaEditor([&](CommandContext&, MediaValues& v, const std::string&, bool) {
      v.video = false;
      v.loop = false;
      v.loops = 4;
      v.infinite = false;
      return answer;
    });
    w.Action(CommandId::InsertMultimedia)->trigger();
    QCoreApplication::processEvents();
    TMyyVisual* view = ViewOfKind(*box, multiMedia);
    QVERIFY(view);
    QCOMPARE(int(view->Model()->Record().U8(4)), 1);
    QCOMPARE(int(view->Model()->Record().I16(mediarec::Repeats)), -1);
    // Clicked, the object says what it is in the status bar.
    QTRY_VERIFY(view->isVisible() && view->width() > 4);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
    QTRY_COMPARE(w.DescriptionPanel()->text(), QString("Multimedia object. "));
    w.State().modified = false;
  }

  // The real independent-frame dialog: its own page is refused with a warning and, cancelled then,
  // nothing is made; a frame showing no page yet goes in at the caret.
  void floatingFrameRefusesItsOwnPage() {
    ScriptedPrompts prompts;
    const StartRequest request = ParseCommandLine({});
    AuthoringStartup(request);
    TMainForm w(request);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    QVERIFY(OpenByType(c, page_, false, true) == OpenOutcome::Opened);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.RefreshCommandState();
    InstallFrameDialogs(w.Services());
    const size_t steps = w.Document().UndoHistory().UndoSteps().size();
    bool refusedSeen = false;
    auto drive = [&](int32_t page, bool thenCancel) {
      QTimer::singleShot(0, [&, page, thenCancel] {
        auto* dialog = qobject_cast<TFFloat*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->SetPage(page);
        dialog->OkClick();
        refusedSeen = refusedSeen || dialog->isVisible();
        if (thenCancel) dialog->BCancel->click();
      });
    };
    drive(0, true);
    w.Action(CommandId::InsertFloatingFrame)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(refusedSeen);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{kPageInSelf});
    QVERIFY(!ViewOfKind(*box, inputStat));
    QCOMPARE(w.Document().UndoHistory().UndoSteps().size(), steps);

    drive(-1, false);
    w.Action(CommandId::InsertFloatingFrame)->trigger();
    QCoreApplication::processEvents();
    TMyyVisual* frame = ViewOfKind(*box, inputStat);
    QVERIFY(frame);
    QCOMPARE(int(frame->Model()->Status()), int(kIndependentFrame));
    w.State().modified = false;
  }
};

QTEST_MAIN(TstObjectCommands)
#include "tst_objectcommands.moc"
