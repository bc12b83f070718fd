// Each key typed into the page, through the window: what it changed shows as soon as the user looks
// again (the Edit commands, the modified marks, the caret's place in the status bar, the format bar, the
// ruler), and what it did not change is neither laid out nor painted again.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <numeric>
#include <optional>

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
#include "views/objects/TMyyTable.h"
#include "views/ruler/TOvRuler.h"

using namespace vellum;

namespace {

// Paragraph 0 plain, 1 indented, 2 bold, 3 plain again.
const char* const kPage =
    "<Z S0 >alpha beta gamma delta"
    "<Z S0 l20 >indented words here"
    "<Z S0 y1 >bold words here"
    "<Z S0 >last plain words";

// Paragraphs of several lines each: 0 left-aligned, 1 justified, 2 centred, 3 words of five letters in a
// font of fixed pitch (a word pushed into a line pushes one of the same width out: the line keeps its
// count and width); 4 a short one below them.
std::string LongPage() {
  const char* const words[] = {"lorem", "ipsum", "dolor", "sit",   "amet,", "consectetur",
                               "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
  auto text = [&](int n, int from) {
    std::string t;
    for (int i = 0; i < n; ++i) t += std::string(i ? " " : "") + words[(i * 7 + from) % 12];
    return t;
  };
  std::string fives = "lorem";
  for (int i = 1; i < 60; ++i) fives += i % 2 ? " ipsum" : " dolor";
  return "<Z S0 >" + text(90, 0) + "<Z S0 A3 >" + text(70, 3) + "<Z S0 A2 >" + text(80, 5) +
         "<Z S0 F\"DejaVu Sans Mono\" >" + fives + "<Z S0 >after";
}

bool WriteBook(const std::string& file, const std::string& page = kPage) {
  TKDXset stored;
  stored.NewDocument();
  auto* cover = static_cast<TKDXtesto*>(kdxtest::AddObject(stored, testoHtml));
  cover->SetStatus(0);
  cover->SetFirstStreamText(page + '\0');
  stored.Header().SetCoverPage(0);
  return stored.SaveToFile(file);
}

// A paragraph, then a table of 3 columns of 100 pixels by 40 rows, each cell holding a short word, then
// a closing paragraph.
constexpr int kTableRows = 40;
bool WriteTableBook(const std::string& file) {
  TKDXset stored;
  stored.NewDocument();
  auto* cover = static_cast<TKDXtesto*>(kdxtest::AddObject(stored, testoHtml));
  cover->SetStatus(0);
  TKDXoggetto* table = kdxtest::AddObject(stored, tabellaHtml);
  TKDXrecord& r = table->Record();
  r.SetU8(93, kTableRows);
  r.SetU8(94, 3);
  for (int c = 0; c < 3; ++c) {
    r.SetU8(5 + c, 0);  // equal shares
    r.SetI16(97 + 2 * c, 1);
  }
  r.SetU8(55, 0);  // a fixed width
  r.SetI16(56, 300);
  r.SetU8(90, 2);  // padding
  r.SetU8(91, 2);  // spacing
  r.SetU8(92, 1);  // border
  std::string text = "<Z S0 >before the table<Z S0 >" + kdxtest::ObjectMarker(table);
  for (int k = 0; k < kTableRows * 3; ++k) text += "<Z S0 >cell " + std::to_string(k) + "<T>";
  cover->SetFirstStreamText(text + "<Z S0 >after the table" + '\0');
  stored.Header().SetCoverPage(0);
  return stored.SaveToFile(file);
}

// The box as the window shows it now against the box painted afresh; on a difference, the first row of
// the box that differs.
std::optional<int> RowShownStale(QWidget* window, TKDXbox* box) {
  // What was asked to be repainted is painted first (the caret's blink may just have asked).
  QCoreApplication::sendPostedEvents();
  const QRect area = box->VisibleArea().intersected(box->rect());
  const QPoint at = box->mapTo(window, area.topLeft());
  const QImage shown = window->screen()
                           ->grabWindow(window->winId(), at.x(), at.y(), area.width(), area.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  const QImage fresh = box->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
  if (shown.size() != fresh.size()) return area.top();
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != fresh.pixel(x, y)) return area.top() + y;
  return std::nullopt;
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

// The region the watched widget paints, summed.
struct PaintedRegion : QObject {
  QRegion region;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

}  // namespace

class TstKeystrokeState : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_, longBook_, tableBook_;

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
    longBook_ = home_.filePath("long.kdx").toStdString();
    QVERIFY(WriteBook(longBook_, LongPage()));
    tableBook_ = home_.filePath("table.kdx").toStdString();
    QVERIFY(WriteTableBook(tableBook_));
  }

  // Keys typed into a cell in the middle of the page shown, until its words take more lines and its row
  // grows, then taken back with Backspace until the row is as high as before: after each key the window
  // shows the page as a fresh paint of it does, and no key repaints the page above the cell's row (the
  // rows above it stay where they were). Two letters more are saved with the e-book and read back.
  void keysGrowingACellRowRepaintFromTheRowDown() {
    auto w = OpenWindowOnFile(tableBook_);
    QVERIFY(w);
    if (!w->State().editMode) w->Run(CommandId::EditButton);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    auto* table = box->findChild<TMyyTable*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(table && table->RowCount() == kTableRows);
    constexpr int kRow = kTableRows / 2;
    auto rowTop = [&] { return table->y() + table->CellRect(kRow, 1).top(); };
    // The page scrolled with its bar so that the row stands in the middle of the view.
    auto* area = qobject_cast<QScrollArea*>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr);
    QVERIFY(area);
    area->verticalScrollBar()->setValue(rowTop() - area->viewport()->height() / 2);
    QCoreApplication::processEvents();
    const QRect shown = box->VisibleArea();
    QVERIFY2(shown.top() + 100 < rowTop() && rowTop() + 100 < shown.bottom(), "the row is not in the middle of the view");
    TKDXbox* cell = table->CellBoxAt(kRow, 1);
    QVERIFY(cell);
    const QPoint click = hand::InWindow(cell, QPoint(cell->width() / 2, 4));
    hand::Press(w.get(), click);
    hand::Release(w.get(), click);
    QCoreApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cell));
    QVERIFY(!RowShownStale(w.get(), box));
    const int heightBefore = table->height();
    PaintedRegion painted;
    box->installEventFilter(&painted);
    int grew = 0, shrank = 0, typed = 0;
    auto press = [&](Qt::Key key, const char* what) {
      const int before = table->height();
      painted.region = QRegion();
      QTest::keyClick(QApplication::focusWidget(), key);
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents();
      // Above the row only the table's frame lines and their handles, which follow its height, are
      // painted again, not a band of the page (a glyph may reach a little above its line).
      const QRect visible = box->VisibleArea();
      const QRegion above = painted.region & QRect(visible.left(), visible.top(), visible.width(), rowTop() - 2 - visible.top());
      const int widest = std::accumulate(above.begin(), above.end(), 0, [](int m, const QRect& r) { return std::max(m, r.width()); });
      grew += table->height() > before;
      shrank += table->height() < before;
      const std::optional<int> stale = RowShownStale(w.get(), box);
      QVERIFY2(!stale, qPrintable(QString("%1 %2: row %3 of the box").arg(what).arg(typed).arg(stale.value_or(0))));
      QVERIFY2(widest <= 10, qPrintable(QString("%1 %2 painted a band %3 px wide above the row").arg(what).arg(typed).arg(widest)));
    };
    for (; typed < 40 && table->height() < heightBefore + 40; ++typed) {
      press(typed % 5 == 4 ? Qt::Key_Space : Qt::Key_M, "key");
      if (QTest::currentTestFailed()) return;
    }
    for (; typed > 0; --typed) {
      press(Qt::Key_Backspace, "Backspace");
      if (QTest::currentTestFailed()) return;
    }
    QVERIFY2(grew >= 2 && shrank >= 2, qPrintable(QString("the row grew %1 times, shrank %2 times").arg(grew).arg(shrank)));
    QCOMPARE(table->height(), heightBefore);
    // Two letters more, saved and read back: the cell holds them after its own text.
    press(Qt::Key_Q, "key");
    press(Qt::Key_Z, "key");
    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(tableBook_));
    const std::string saved = kdxtest::FirstContent(back.GetObject(testoHtml, 0));
    const std::string typedCell = "<Z S0 >cell " + std::to_string(kRow * 3 + 1) + "qz<T>";
    QVERIFY2(saved.find(typedCell) != std::string::npos, saved.c_str());
    QVERIFY(saved.find("<Z S0 >cell " + std::to_string(kRow * 3 + 2) + "<T>") != std::string::npos);
    w->State().modified = false;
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
    QCOMPARE(StatusBarTexts(*w).contains("HY modified"), modified);
    QCOMPARE(StatusBarTexts(*w).contains("P modified"), modified);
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
  // fields, nor the status bar and the window behind that place), its ground the status bar's own.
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
                            w->FormatBars()->FontName(), w->statusBar(), w.get()};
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
    // The panel's ground, right of its text, is the colour the status bar shows beside the panel.
    QWidget* panel = w->PositionPanel();
    const QImage bar = w->statusBar()->grab().toImage();
    const QPoint beside = panel->geometry().topLeft() - QPoint(2, 0);
    const QImage shown = panel->grab().toImage();
    QCOMPARE(QColor(shown.pixel(shown.width() - 2, shown.height() / 2)), QColor(bar.pixel(beside.x(), beside.y() + panel->height() / 2)));
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) w->grab().save(qEnvironmentVariable("VELLUM_SHOT"));
    w->State().modified = false;
  }

  // Keys typed, deleted or typed over a selection in paragraphs of several lines: after each key the
  // window shows the box as a fresh paint of it does, whether the key moved words between lines, moved
  // the paragraphs below, took spelling marks away or changed its own line only; a key that changes its
  // own line only repaints that line.
  void keysShowWhatAFreshPaintShows_data() {
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<QString>("place");     // where the click puts the caret
    QTest::addColumn<QList<int>>("keys");   // key, modifiers, key, modifiers...
    QTest::addColumn<bool>("marks");        // spelling marks shown under the paragraph's last line first
    QTest::addColumn<int>("wraps");         // 1: some key moves words between lines, 0: none does, -1: either
    QTest::addColumn<int>("linesPainted");  // a key repaints at most this many lines (0: not checked)
    auto times = [](int key, int n, int mods = Qt::NoModifier) {
      QList<int> keys;
      for (int i = 0; i < n; ++i) keys << key << mods;
      return keys;
    };
    const QString room = "roomiest line", lineEnd = "end of line 0", middle = "middle of line 1";
    QTest::newRow("letters where the line has room") << 0 << room << times(Qt::Key_X, 4) << false << 0 << 1;
    QTest::newRow("Delete where the line has room") << 0 << room << times(Qt::Key_Delete, 3) << false << 0 << 1;
    QTest::newRow("letters pushing a word down") << 0 << lineEnd << times(Qt::Key_M, 10) << false << 1 << 0;
    QTest::newRow("Backspace pulling words up") << 0 << lineEnd << times(Qt::Key_Backspace, 14) << false << 1 << 0;
    QTest::newRow("letters adding a line, Backspace taking it away")
        << 0 << "paragraph end" << times(Qt::Key_M, 50) + times(Qt::Key_Backspace, 50) << false << 1 << 0;
    QTest::newRow("letters pushing words down lines of fixed pitch") << 3 << lineEnd << times(Qt::Key_M, 10) << false << 1 << 0;
    QTest::newRow("letters into a justified paragraph") << 1 << lineEnd << times(Qt::Key_M, 10) << false << 1 << 0;
    QTest::newRow("letters into a centred paragraph") << 2 << middle << times(Qt::Key_X, 4) << false << -1 << 0;
    QTest::newRow("letter into a paragraph showing spelling marks") << 0 << middle << times(Qt::Key_X, 1) << true << 0 << 0;
    QTest::newRow("letters typed over a selection")
        << 0 << lineEnd << times(Qt::Key_Left, 6, Qt::ShiftModifier) + times(Qt::Key_X, 2) << false << -1 << 0;
  }
  void keysShowWhatAFreshPaintShows() {
    QFETCH(int, paragraph);
    QFETCH(QString, place);
    QFETCH(QList<int>, keys);
    QFETCH(bool, marks);
    QFETCH(int, wraps);
    QFETCH(int, linesPainted);
    auto w = OpenWindowOnFile(longBook_);
    QVERIFY(w);
    if (!w->State().editMode) w->Run(CommandId::EditButton);
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box && box->Count() == 5);
    TKDXparag* para = box->Paragraph(paragraph);
    const std::vector<TKDXline> lines = para->Lines();
    QVERIFY(lines.size() >= 4);
    int32_t c = static_cast<int32_t>(para->Text().size());
    if (place == "roomiest line") {
      c = std::max_element(lines.begin(), lines.end(), [](const TKDXline& a, const TKDXline& b) {
            return a.available - a.usedWidth < b.available - b.usedWidth;
          })->first + 1;
    } else if (place == "end of line 0") {
      c = lines[0].first + lines[0].count - 2;  // before the last letter of its last word
    } else if (place == "middle of line 1") {
      c = lines[1].first + lines[1].count / 2;
    }
    const TKDXtextPos at = box->MeasurePos(ParaChar{paragraph, c});
    const QPoint click = hand::InWindow(box, QPoint(at.x + 1, at.y + at.lineHeight / 2));
    hand::Press(w.get(), click);
    hand::Release(w.get(), click);
    QCoreApplication::processEvents();
    QVERIFY(box->CaretParaChar() == (ParaChar{paragraph, c}));
    if (marks) {
      // As the spelling check marks a word: under the first letters of the last line.
      const QImage unmarked = box->grab().toImage();
      para->Marks.assign(para->Text().size(), ' ');
      std::fill_n(para->Marks.begin() + lines.back().first, 5, '!');
      box->update();
      QCoreApplication::processEvents();
      QVERIFY(box->grab().toImage() != unmarked);
    }
    QVERIFY(!RowShownStale(w.get(), box));
    const int lineHeight = lines[0].height;
    PaintedRegion painted;
    box->installEventFilter(&painted);
    bool wrapped = false;
    for (qsizetype i = 0; i + 1 < keys.size(); i += 2) {
      // Words move between lines when a line other than the caret's gets another count.
      const int32_t caretLine = box->MeasurePos(box->CaretPos()).lineIndex;
      std::vector<int32_t> counts;
      for (const TKDXline& l : para->Lines()) counts.push_back(l.count);
      painted.region = QRegion();
      QWidget* focus = QApplication::focusWidget();
      QCOMPARE(focus, static_cast<QWidget*>(box));
      QTest::keyClick(focus, Qt::Key(keys[i]), Qt::KeyboardModifiers(keys[i + 1]));
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents();
      const QRect repainted = painted.region.boundingRect();  // before the fresh paint below
      QCOMPARE(box->Paragraph(paragraph), para);
      wrapped |= para->Lines().size() != counts.size();
      for (size_t k = 0; k < counts.size() && k < para->Lines().size(); ++k)
        wrapped |= int32_t(k) != caretLine && para->Lines()[k].count != counts[k];
      const std::optional<int> stale = RowShownStale(w.get(), box);
      QVERIFY2(!stale, qPrintable(QString("key %1: row %2 of the box").arg(i / 2 + 1).arg(stale.value_or(0))));
      // The first change of the book lays out the tool bar and the window around the page once.
      if (linesPainted > 0 && i > 0)
        QVERIFY2(repainted.height() <= linesPainted * lineHeight + 4,
                 qPrintable(QString("key %1 painted %2 px high").arg(i / 2 + 1).arg(repainted.height())));
    }
    if (wraps >= 0) QCOMPARE(wrapped, wraps == 1);
    // The lines the keys left, each laid out by the lines it touched, are those a whole layout gives.
    ParagraphBox& told = *para->Box();
    const ParagraphBox kept = told;
    TKDXparag whole = *para;
    whole.Layout(para->Top());
    told = kept;
    QCOMPARE(para->Lines().size(), whole.Lines().size());
    for (size_t k = 0; k < whole.Lines().size(); ++k) {
      const TKDXline &a = para->Lines()[k], &b = whole.Lines()[k];
      QVERIFY2(a.first == b.first && a.count == b.count && a.top == b.top && a.height == b.height &&
                   a.maxAscent == b.maxAscent && a.alignOffset == b.alignOffset && a.usedWidth == b.usedWidth &&
                   a.indent == b.indent && a.available == b.available,
               qPrintable(QString("line %1").arg(k)));
    }
    for (int32_t k = 0; k < int32_t(whole.Text().size()); ++k) QCOMPARE(para->Records().Width(k), whole.Records().Width(k));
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
