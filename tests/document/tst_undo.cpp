// Undo history: depth and order, and snapshot chains through the registries.
#include <QtTest>

#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "document/UndoScene.h"
#include "platform/UserPrompts.h"

using namespace vellum;

using namespace undotest;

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
