// The pop-up list of undo captions offscreen: choosing by keys and by mouse, and where it opens.
#include <QTimer>
#include <QtTest>

#include "document/UndoScene.h"
#include "views/lists/TUndoBox.h"

using namespace vellum;
using namespace undotest;

// Each test pushes captions onto a fresh Scene and queues its input with a zero timer before
// calling ChooseSteps. That call returns only once the list has closed, so the queued lambda runs
// while the list is open and Current() points to it. The outcome is then read from the restored
// captions and from what is left in the history.
class TstUndoBox : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The list of restored captions outlives each Scene, so entries from one test would break the
  // emptiness check in the next.
  void init() { restored.clear(); }

  void popupKeyboard() {
    Scene s;
    s.Push(5);
    s.window.resize(400, 300);
    auto* anchor = new QWidget(&s.window);
    anchor->setGeometry(20, 30, 40, 20);
    s.window.show();
    QRect geometry;
    QStringList shown;
    QTimer::singleShot(0, [&] {
      TUndoBox* box = TUndoBox::Current();
      QVERIFY(box && s.doc.history.Busy());
      geometry = box->geometry();
      for (int i = 0; i < box->count(); ++i) shown << box->item(i)->text();
      // From row 0 the keys lead to rows 1, 2, 3 and back to 2; Right moves on just as Down does.
      QTest::keyClick(box, Qt::Key_Down);
      QTest::keyClick(box, Qt::Key_Down);
      QTest::keyClick(box, Qt::Key_Right);
      QTest::keyClick(box, Qt::Key_Up);  // back to the third caption
      QTest::keyClick(box, Qt::Key_Return);
    });
    QObject* answer = TUndoBox::ChooseSteps(s.doc.history, 0, anchor);
    QCOMPARE(shown, (QStringList{"step5", "step4", "step3", "step2", "step1"}));
    QCOMPARE(geometry.topLeft(), anchor->mapToGlobal(QPoint(0, anchor->height())));
    QCOMPARE(geometry.width(), 200);
    // Accepting row 2 undoes that step and the newer ones above it, newest first: three of five,
    // leaving step1 and step2.
    QCOMPARE(restored, (std::vector<std::string>{"step5", "step4", "step3"}));
    QCOMPARE(answer, static_cast<QObject*>(s.box));
    QCOMPARE(s.box->selectionCleared, 2);  // between steps, not after the last
    QCOMPARE(Captions(s.doc.history), (QStringList{"step1", "step2"}));
    QVERIFY(!s.doc.history.Busy());
    QVERIFY(!anchor->isEnabled());
    QCOMPARE(TUndoBox::Current(), nullptr);
  }

  void popupEscapeAndMouse() {
    Scene s;
    s.Push(4);
    s.window.resize(400, 300);
    auto* anchor = new QWidget(&s.window);
    anchor->setGeometry(10, 10, 40, 20);
    s.window.show();
    QTimer::singleShot(0, [&] { QTest::keyClick(TUndoBox::Current(), Qt::Key_Escape); });
    // Escape restores nothing, so all four steps are still there for the drag below.
    QCOMPARE(TUndoBox::ChooseSteps(s.doc.history, 0, anchor), nullptr);
    QVERIFY(restored.empty());

    // A drag from the first caption to the second accepts two steps.
    QTimer::singleShot(0, [&] {
      TUndoBox* box = TUndoBox::Current();
      QWidget* vp = box->viewport();
      const QPoint p0 = box->visualItemRect(box->item(0)).center();
      const QPoint p1 = box->visualItemRect(box->item(1)).center();
      QTest::mousePress(vp, Qt::LeftButton, {}, p0);
      // The move names no changed button but reports the left one as held, which makes it a drag.
      QMouseEvent move(QEvent::MouseMove, p1, vp->mapToGlobal(p1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(vp, &move);
      QTest::mouseRelease(vp, Qt::LeftButton, {}, p1);
    });
    TUndoBox::ChooseSteps(s.doc.history, 0, anchor);
    QCOMPARE(restored, (std::vector<std::string>{"step4", "step3"}));

    // Nothing to choose from, or no anchor: nothing happens.
    QCOMPARE(TUndoBox::ChooseSteps(s.doc.history, 1, anchor), nullptr);
    QCOMPARE(TUndoBox::ChooseSteps(s.doc.history, 0, nullptr), nullptr);
    QVERIFY(!s.doc.history.Busy());
    // Four pushed less two undone.
    QCOMPARE(Captions(s.doc.history).size(), 2);
  }
};

QTEST_MAIN(TstUndoBox)
#include "tst_undobox.moc"
