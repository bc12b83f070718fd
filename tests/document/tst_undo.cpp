// Undo history: depth and order, and snapshot chains through the registries.
#include <QtTest>

#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "document/undo/UndoGroup.h"
#include "document/UndoScene.h"
#include "platform/UserPrompts.h"

using namespace vellum;

using namespace undotest;

namespace {
// A step that stays when the editor lets go of its page.
struct KeptBackup : LogBackup {
  using LogBackup::LogBackup;
  bool OutlivesPage() const override { return true; }
};
}  // namespace

class TstUndo : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { restored.clear(); }

  void depthAndOrder_data() {
    QTest::addColumn<int>("depthBefore");
    QTest::addColumn<int>("pushes");
    QTest::addColumn<int>("depthAfter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("kept");
    QTest::newRow("eleven pushes keep eleven") << 0 << 11 << 0 << 10 << "step1,step11";
    QTest::newRow("twelve pushes drop the oldest") << 0 << 12 << 0 << 10 << "step2,step12";
    QTest::newRow("depth 10 set again trims to 10") << 0 << 11 << 10 << 10 << "step2,step11";
    QTest::newRow("depth 1 ignored") << 1 << 12 << 0 << 10 << "step2,step12";
    QTest::newRow("depth 0 ignored") << 0 << 12 << 0 << 10 << "step2,step12";
    QTest::newRow("depth 3") << 3 << 6 << 0 << 3 << "step3,step6";
    QTest::newRow("depth lowered later") << 0 << 8 << 2 << 2 << "step7,step8";
  }
  void depthAndOrder() {
    QFETCH(int, depthBefore);
    QFETCH(int, pushes);
    QFETCH(int, depthAfter);
    QFETCH(int, depth);
    QFETCH(QString, kept);
    Scene s;
    if (depthBefore) s.doc.history.SetDepth(depthBefore);
    s.Push(pushes);
    if (depthAfter) s.doc.history.SetDepth(depthAfter);
    QCOMPARE(s.doc.history.Depth(), depth);
    const QStringList caps = Captions(s.doc.history);
    const QStringList ends = kept.split(',');
    QCOMPARE(caps.front(), ends[0]);
    QCOMPARE(caps.back(), ends[1]);
    // Taking everything back restores newest first and ends with an empty history.
    const int n = static_cast<int>(caps.size());
    while (s.doc.history.CanUndo()) QCOMPARE(s.doc.history.Undo(), static_cast<QObject*>(s.box));
    QCOMPARE(int(restored.size()), n);
    QCOMPARE(QString::fromStdString(restored.front()), ends[1]);
    QCOMPARE(QString::fromStdString(restored.back()), ends[0]);
    QCOMPARE(s.doc.history.PopUndo(), nullptr);
  }

  void chainAndRecording() {
    Scene s;
    auto* step = RecordUndoStep<LogBackup>(s.box, 0, "Typing");
    QVERIFY(step);
    QCOMPARE(step->Chain(), (std::vector<int32_t>{2, 0, 0}));
    QCOMPARE(s.box->modified, 1);
    QCOMPARE(s.page->modified, 1);
    QCOMPARE(s.doc.history.UndoSteps().size(), size_t(1));

    // A redo step is dropped by the next undo step; redo itself does nothing.
    RecordUndoStep<LogBackup>(s.box, 1, "Redo me");
    QVERIFY(s.doc.history.CanRedo());
    s.doc.history.Redo();
    QVERIFY(s.doc.history.CanRedo());
    s.Push(1, "Paste");
    QVERIFY(!s.doc.history.CanRedo());

    // A control outside any frame set records nothing.
    QWidget loose;
    Control orphan(UndoRole::TextBox, &loose);
    QCOMPARE(RecordUndoStep<LogBackup>(&orphan, 0, "Lost"), nullptr);
    QCOMPARE(s.doc.history.UndoSteps().size(), size_t(2));
  }

  void chainFindsRebuiltControls() {
    Scene s;
    s.Push(3);
    // The page is shown again: new page view and box, put back under their old indexes.
    delete s.page;
    auto* page = new Control(UndoRole::PageView, s.frame);
    page->index = 0;
    s.frame->children.PutControl(page, 0);
    auto* box = new Control(UndoRole::TextBox, page);
    box->index = 2;
    page->children.PutControl(box, 2);
    QCOMPARE(s.doc.history.Undo(), static_cast<QObject*>(box));

    // With the page view gone the chain breaks at its registry; with the frame set gone, at the document.
    ScriptedPrompts prompts;
    delete page;
    QCOMPARE(s.doc.history.Undo(), UndoNothingToSelect());
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Error in undo list chain!"}));
    prompts.Clear();
    delete s.frame;
    QCOMPARE(s.doc.history.Undo(), UndoNothingToSelect());
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"Error in undo list chain!"}));
    QCOMPARE(restored, (std::vector<std::string>{"step3", "step2", "step1"}));
  }

  // A command's steps become one: a script of pushes ("push:x", "keep:x" for a step that outlives the
  // page), groups opened and closed, the page let go ("drop"), a step taken back ("undo") and the depth
  // set ("depth:n"); then the captions held, and what one more undo restores.
  void commandGroups_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("captions");
    QTest::addColumn<QString>("undone");
    QTest::newRow("several steps become one, taken back newest first")
        << "push:a open:Font push:colour push:name push:size close" << "a,Font" << "size,name,colour";
    QTest::newRow("one step keeps its own caption") << "push:a open:Font push:colour close" << "a,colour" << "colour";
    QTest::newRow("no step, nothing recorded") << "push:a open:Font close" << "a" << "a";
    QTest::newRow("nested groups make one step") << "open:Styles push:x open:New push:y push:z close push:w close"
                                                  << "Styles" << "w,z,y,x";
    QTest::newRow("the depth counts the group as one step")
        << "depth:3 push:a push:b push:c push:d open:G push:e push:f close" << "b,c,d,G" << "f,e";
    QTest::newRow("depth lowered while the group is open") << "push:a push:b open:G push:c push:d depth:2 close" << "G" << "d,c";
    QTest::newRow("page let go while the group is open") << "push:a open:G push:x drop keep:k push:y close" << "G" << "y,k";
    QTest::newRow("a group of steps that outlive the page stays") << "keep:k1 open:G keep:k2 keep:k3 close drop"
                                                                  << "k1,G" << "k3,k2";
    QTest::newRow("a group with a page step goes with the page") << "keep:k1 open:G keep:k2 push:p close drop" << "" << "";
    QTest::newRow("a step taken back inside the group") << "push:a open:G push:x undo push:y close" << "a,y" << "x,y";
  }
  void commandGroups() {
    QFETCH(QString, script);
    QFETCH(QString, captions);
    QFETCH(QString, undone);
    Scene s;
    TKDXundoList& h = s.doc.history;
    std::vector<std::unique_ptr<UndoGroup>> open;
    for (const QString& word : script.split(' ')) {
      const QString arg = word.section(':', 1);
      if (word.startsWith("push:")) RecordUndoStep<LogBackup>(s.box, 0, arg.toStdString());
      else if (word.startsWith("keep:")) RecordUndoStep<KeptBackup>(s.box, 0, arg.toStdString());
      else if (word.startsWith("open:")) open.push_back(std::make_unique<UndoGroup>(s.doc, arg.toStdString()));
      else if (word == "close") open.pop_back();
      else if (word == "drop") h.DropPageSteps();
      else if (word == "undo") h.Undo();
      else if (word.startsWith("depth:")) h.SetDepth(arg.toInt());
      else QFAIL(qPrintable("unknown word " + word));
    }
    QVERIFY(!h.Grouping());
    QCOMPARE(Captions(h).join(','), captions);
    h.Undo();
    QStringList log;
    for (const std::string& r : restored) log << QString::fromStdString(r);
    QCOMPARE(log.join(','), undone);
  }

  void registry() {
    TKDXundoIndiciList r;
    QObject a, b, c;
    QCOMPARE(r.Register(&a), 0);
    QCOMPARE(r.Register(&b), 1);
    QCOMPARE(r.Register(nullptr), 2);
    r.PutControl(&c, 5);
    QCOMPARE(r.Count(), 6);
    QCOMPARE(r.GetControl(3), nullptr);
    QCOMPARE(r.GetControl(4), nullptr);
    QCOMPARE(r.GetControl(5), &c);
    QCOMPARE(r.GetControl(6), nullptr);
    QCOMPARE(r.GetControl(-1), nullptr);
    r.PutControl(&a, -3);
    QCOMPARE(r.Count(), 6);
    {
      QObject gone;
      r.PutControl(&gone, 1);
    }
    QCOMPARE(r.GetControl(1), nullptr);
    // A new registration is found under the index it is given, past the entries put back.
    QObject d;
    const int32_t i = r.Register(&d);
    QCOMPARE(i, 6);
    QCOMPARE(r.GetControl(i), &d);
  }
};

QTEST_MAIN(TstUndo)
#include "tst_undo.moc"
