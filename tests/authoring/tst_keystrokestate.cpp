// Each key typed into the page, through the window: what it changed shows as soon as the user looks
// again (the Edit commands, the modified marks, the caret's place in the status bar, the format bar, the
// ruler), and what it did not change is neither laid out nor painted again.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/FormatToolbars.h"
#include "authoring/StatusPanels.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "textbox/TKDXbox.h"
#include "views/ruler/TOvRuler.h"

using namespace vellum;

namespace {

// Paragraph 0 plain, 1 indented, 2 bold, 3 plain again.
const char* const kPage =
    "<Z S0 >alpha beta gamma delta"
    "<Z S0 l20 >indented words here"
    "<Z S0 y1 >bold words here"
    "<Z S0 >last plain words";

bool WriteBook(const std::string& file) {
  TKDXset stored;
  stored.NewDocument();
  auto* cover = static_cast<TKDXtesto*>(kdxtest::AddObject(stored, testoHtml));
  cover->SetStatus(0);
  cover->SetFirstStreamText(std::string(kPage) + '\0');
  stored.Header().SetCoverPage(0);
  return stored.SaveToFile(file);
}

// Counts the events of the given types that reach the watched objects.
struct EventCount : QObject {
  QSet<QEvent::Type> types;
  int count = 0;
  QStringList receivers;  // their classes, once each
  explicit EventCount(std::initializer_list<QEvent::Type> t) : types(t) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!types.contains(e->type())) return false;
    ++count;
    if (!receivers.contains(o->metaObject()->className())) receivers << o->metaObject()->className();
    return false;
  }
};

// The status bar's texts.
QStringList Panels(const TMainForm& w) {
  QStringList texts;
  for (const QLabel* l : w.statusBar()->findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  return texts;
}

}  // namespace

class TstKeystrokeState : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

  // The window on the book, editing, with the caret put by a click into paragraph 0 after "alp".
  std::unique_ptr<TMainForm> OpenAtAlp() {
    auto w = OpenWindowOnFile(book_);
    if (!w) return nullptr;
    if (!w->State().editMode) w->Run(CommandId::EditButton);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(*w);
    if (!box || box->Count() < 4) return nullptr;
    const TKDXtextPos at = box->MeasurePos(ParaChar{0, 3});
    const QPoint click = hand::InWindow(box, QPoint(at.x + 1, at.y + at.lineHeight / 2));
    hand::Press(w.get(), click);
    hand::Release(w.get(), click);
    QCoreApplication::processEvents();
    if (!(box->CaretParaChar() == ParaChar{0, 3})) return nullptr;
    return w;
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
    book_ = home_.filePath("keys.kdx").toStdString();
    QVERIFY(WriteBook(book_));
  }

  // The keys of a route, then one turn of the event loop: the state is the one the route left.
  // modified: the window's and the page's marks; cutCopy: Edit > Cut and Copy; position: the status
  // bar's caret place (the selection's start); indented: the ruler's left margin stands right of the
  // plain paragraph's.
  void stateFollowsEachKey_data() {
    QTest::addColumn<QList<int>>("keys");  // key, modifiers, key, modifiers...
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("cutCopy");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("indented");
    const int none = int(Qt::NoModifier), shift = int(Qt::ShiftModifier);
    QTest::newRow("letter") << QList<int>{Qt::Key_X, none} << true << true << false << "0: 4" << false << false;
    QTest::newRow("Backspace") << QList<int>{Qt::Key_Backspace, none} << true << true << false << "0: 2" << false << false;
    QTest::newRow("Enter") << QList<int>{Qt::Key_Return, none} << true << true << false << "1: 0" << false << false;
    QTest::newRow("Shift+Right") << QList<int>{Qt::Key_Right, shift} << false << false << true << "0: 3" << false << false;
    QTest::newRow("Shift+Right, Right") << QList<int>{Qt::Key_Right, shift, Qt::Key_Right, none} << false << false << false
                                        << "0: 4" << false << false;
    QTest::newRow("Down into the indented paragraph") << QList<int>{Qt::Key_Down, none} << false << false << false
                                                      << "1: " << false << true;
    QTest::newRow("Down twice into bold text") << QList<int>{Qt::Key_Down, none, Qt::Key_Down, none} << false << false
                                               << false << "2: " << true << false;
    QTest::newRow("Down three times, out of bold text") << QList<int>{Qt::Key_Down, none, Qt::Key_Down, none, Qt::Key_Down, none}
                                                        << false << false << false << "3: " << false << false;
    QTest::newRow("letter typed into bold text") << QList<int>{Qt::Key_Down, none, Qt::Key_Down, none, Qt::Key_Y, none}
                                                 << true << true << false << "2: " << true << false;
  }
  void stateFollowsEachKey() {
    QFETCH(QList<int>, keys);
    QFETCH(bool, undo);
    QFETCH(bool, modified);
    QFETCH(bool, cutCopy);
    QFETCH(QString, position);
    QFETCH(bool, bold);
    QFETCH(bool, indented);
    auto w = OpenAtAlp();
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    TOvRuler* ruler = w->Ruler();
    QVERIFY(ruler && ruler->isVisible());
    const int plainLeft = ruler->Marker(1).x();
    const float plainMargin = ruler->MargLeft();
    QVERIFY(!w->Action(CommandId::EditUndo)->isEnabled());
    QVERIFY(!w->Action(CommandId::EditCopy)->isEnabled());
    for (qsizetype i = 0; i + 1 < keys.size(); i += 2) {
      QWidget* focus = QApplication::focusWidget();
      QCOMPARE(focus, static_cast<QWidget*>(box));
      QTest::keyClick(focus, Qt::Key(keys[i]), Qt::KeyboardModifiers(keys[i + 1]));
    }
    QCoreApplication::processEvents();
    QCOMPARE(w->Action(CommandId::EditUndo)->isEnabled(), undo);
    QCOMPARE(Panels(*w).contains("HY modified"), modified);
    QCOMPARE(Panels(*w).contains("P modified"), modified);
    QCOMPARE(w->Action(CommandId::EditCut)->isEnabled(), cutCopy);
    QCOMPARE(w->Action(CommandId::EditCopy)->isEnabled(), cutCopy);
    const QString shown = w->PositionPanel()->text();
    QVERIFY2(shown.startsWith(position), qPrintable(shown));
    const ParaChar at = box->SelExists ? box->GetSelStart() : box->CaretParaChar();
    QCOMPARE(shown, QString("%1: %2").arg(at.paragraph).arg(at.character));
    // The panel shows the whole text.
    QVERIFY(w->PositionPanel()->width() >= w->PositionPanel()->fontMetrics().horizontalAdvance(shown));
    QCOMPARE(w->FormatBars()->Bold()->isChecked(), bold);
    QCOMPARE(ruler->Marker(1).x() > plainLeft, indented);
    QCOMPARE(ruler->MargLeft() > plainMargin, indented);
    w->State().modified = false;
  }

  // Typing on in a paragraph: the window is not laid out again, and of what stands around the page only
  // the caret's place in the status bar paints again (not the ruler, the other panels, the format bar's
  // fields).
  void typingPaintsOnlyWhatChanged() {
    auto w = OpenAtAlp();
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    // The first change sets the modified marks and enables Undo: its tool button's new look lays out the
    // tool bar and the window, a turn of the event loop after the other.
    QTest::keyClick(box, Qt::Key_X);
    QTest::qWait(100);
    EventCount layouts{QEvent::LayoutRequest};
    w->installEventFilter(&layouts);
    w->statusBar()->installEventFilter(&layouts);
    EventCount paints{QEvent::Paint};
    QWidget* unchanged[] = {w->Ruler(), &w->Ruler()->Marker(0), &w->Ruler()->Marker(1), &w->Ruler()->Marker(3),
                            w->DescriptionPanel(), w->FormatBars()->FontSize(), w->FormatBars()->ParStyle(),
                            w->FormatBars()->FontName()};
    for (QWidget* u : unchanged) {
      QVERIFY(u->isVisible());
      u->installEventFilter(&paints);
    }
    EventCount positionPaints{QEvent::Paint}, boxPaints{QEvent::Paint};
    w->PositionPanel()->installEventFilter(&positionPaints);
    box->installEventFilter(&boxPaints);
    for (Qt::Key key : {Qt::Key_Y, Qt::Key_Z, Qt::Key_Space, Qt::Key_W}) {
      QTest::keyClick(box, key);
      QCoreApplication::processEvents();
    }
    QCOMPARE(box->Paragraph(0)->Text().substr(0, 9), std::string("alpxyz wh"));
    QCOMPARE(w->PositionPanel()->text(), QString("0: 8"));
    QVERIFY(boxPaints.count >= 4 && positionPaints.count >= 4);
    QVERIFY2(layouts.count == 0, qPrintable(layouts.receivers.join(", ")));
    QVERIFY2(paints.count == 0, qPrintable(paints.receivers.join(", ")));
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) w->grab().save(qEnvironmentVariable("VELLUM_SHOT"));
    w->State().modified = false;
  }

  // A status panel is as wide as its text when the text is wider than the panel's own width, and as
  // narrow as that again after.
  void statusPanelFitsItsText() {
    QMainWindow window;
    auto* panel = new TStatusPanel(70, &window);
    window.statusBar()->addPermanentWidget(panel);
    window.resize(800, 200);
    window.show();
    const int narrow = panel->width();
    QCOMPARE(narrow, 70);
    const QString wide = "1600x1200 (3200x2400) and more";
    panel->SetPanelText(wide);
    QCoreApplication::processEvents();
    QCOMPARE(panel->text(), wide);
    QVERIFY(panel->width() >= panel->fontMetrics().horizontalAdvance(wide));
    panel->SetPanelText("5: 7");
    QCoreApplication::processEvents();
    QCOMPARE(panel->width(), narrow);
    QVERIFY(panel->height() >= panel->fontMetrics().height());
  }
};

QTEST_MAIN(TstKeystrokeState)
#include "tst_keystrokestate.moc"
