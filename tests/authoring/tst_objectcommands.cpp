// Annotations and media in the authoring window: Insert > Annotations... and Animation/sound... put the
// dialogs' objects at the caret; a double click on an annotation opens its dialog on its values and
// the edit is one undo step.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "document/FormRecords.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "dialogs/frames/FramesPackage.h"
#include "dialogs/frames/TFFloat.h"
#include "views/objects/TMyyVisual.h"
#include "support/AuthoringHome.h"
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
  std::string page_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(!StartAuthoringHomeWithSample(home_, "book.kdx").empty());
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
    w.Services().SetAnnotationEditor([&](CommandContext&, AnnotationValues& v, bool old) {
      shown.push_back(v);
      existing.push_back(old);
      v.author = old ? "Second" : "First";
      v.text = old ? "changed" : "a note";
      return true;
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

  // A sound: audio, loops -1 with the controls shown; a GIF chosen runs the picture command instead.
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
