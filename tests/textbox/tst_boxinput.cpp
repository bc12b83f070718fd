// A page's text box answering keys and the mouse: typing, deleting, Enter, selecting with keys and the
// mouse, links (click, F2), the spelling menu, dragging text between boxes and files dropped on it.
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/HandMouse.h"
#include "support/PageScene.h"
#include "textbox/TextBoxLayer.h"
#include "textbox/LinkAddress.h"
#include "textbox/formats/TKDXTextAttributes.h"

using namespace vellum;
using kdxtest::Scene;

namespace {

std::string Paragraphs(const QStringList& texts) {
  std::string t;
  for (const QString& s : texts) t += "<Z S0 >" + s.toStdString();
  return t + std::string(1, '\0');
}

QStringList Texts(const TKDXbox& box) {
  QStringList l;
  for (int32_t i = box.FirstOwn(); i <= box.LastOwn(); ++i) l << QString::fromLatin1(box.Paragraph(i)->Text().c_str());
  return l;
}

QStringList Captions(TKDXset& doc) {
  QStringList l;
  for (const auto& s : doc.UndoHistory().UndoSteps()) l << QString::fromStdString(s.caption);
  return l;
}

void UndoAll(TKDXset& doc) {
  while (!doc.UndoHistory().UndoSteps().empty()) doc.UndoHistory().PopUndo();
}

// The middle of a character of the box's text.
QPoint PointOf(const TKDXbox& box, int32_t paragraph, int32_t character) {
  const TKDXtextPos a = box.MeasurePos(ParaChar{paragraph, character});
  return QPoint(a.x + 5, a.y + a.lineHeight / 2);
}

// One scene whose box has the focus in an active window.
struct Editing {
  std::unique_ptr<Scene> scene;
  // prepare puts objects into the document before the page is made; later gives the paragraphs when
  // they name those objects.
  explicit Editing(const QStringList& paragraphs, const std::function<void(TKDXset&)>& prepare = {},
                   const std::function<QStringList()>& later = {}) {
    scene = std::make_unique<Scene>([&](TKDXset& doc) {
      if (prepare) prepare(doc);
      return Paragraphs(later ? later() : paragraphs);
    });
    scene->frame.activateWindow();
    QApplication::setActiveWindow(&scene->frame);
    Box().setFocus();
  }
  TKDXbox& Box() { return scene->Box(); }
  TKDXset& Doc() { return scene->doc; }
  void Caret(int32_t p, int32_t c) {
    Box().ClearSelection();
    Box().SetCaret(Box().MeasurePos(ParaChar{p, c}));
    Box().Anchor = Box().End = Box().CaretPos();
    Box().TextAttributes().EndRuns();
  }
};

// Keys written as words: "Shift+Right", "Ctrl+End", "Backspace", "type:abc".
void Press(TKDXbox& box, const QString& keys) {
  for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) {
    if (k.startsWith("type:")) {
      QTest::keyClicks(&box, k.mid(5));
      continue;
    }
    Qt::KeyboardModifiers m;
    QString name = k;
    while (name.contains('+')) {
      const QString mod = name.section('+', 0, 0);
      name = name.section('+', 1);
      if (mod == "Shift") m |= Qt::ShiftModifier;
      else if (mod == "Ctrl") m |= Qt::ControlModifier;
      else if (mod == "Alt") m |= Qt::AltModifier;
    }
    static const QMap<QString, Qt::Key> keysByName = {
        {"Left", Qt::Key_Left},       {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
        {"Home", Qt::Key_Home},       {"End", Qt::Key_End},       {"PgUp", Qt::Key_PageUp},   {"PgDn", Qt::Key_PageDown},
        {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Enter", Qt::Key_Return}, {"F2", Qt::Key_F2},
        {"O", Qt::Key_O},         {"Space", Qt::Key_Space},   {"C", Qt::Key_C},           {"V", Qt::Key_V}};
    QVERIFY2(keysByName.contains(name), qPrintable(k));
    QTest::keyClick(&box, keysByName.value(name), m);
  }
}

// A checker that knows one misspelt word and records what the menu gave it.
class ListSpeller : public FrameSetSpeller {
 public:
  std::vector<std::string> ignored, added;
  bool Loaded() const override { return true; }
  bool Check(TKDXpage&, bool) override { return true; }
  std::vector<std::string> GetSuggestions(const std::string& word) override {
    return word == "teh" ? std::vector<std::string>{"the", "ten"} : std::vector<std::string>{};
  }
  void AddIgnoreAllWord(const std::string& word) override { ignored.push_back(word); }
  void AddUserWord(const std::string& word) override { added.push_back(word); }
};

QAction* ActionNamed(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

class TstBoxInput : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { RegisterTextBoxLayer(); }
  void init() { kdxtest::FindFrameSetsAmongParents(); }

  // Key sequences from a caret: the text they leave, the caret or selection, the undo steps; undoing
  // every step gives the markup back byte for byte.
  void keySequences_data() {
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("character");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("selected");  // the selected text, or "caret p,c"
    QTest::addColumn<QStringList>("captions");
    const QStringList two{"abcd", "efgh"};
    QTest::newRow("typing is one step") << two << 0 << 2 << "type:xyz" << QStringList{"abxyzcd", "efgh"} << "caret 0,5"
                                        << QStringList{"Text insertion"};
    QTest::newRow("backspace at the text start deletes nothing") << two << 0 << 0 << "Backspace" << two << "caret 0,0" << QStringList{};
    QTest::newRow("backspace at a paragraph start joins") << two << 1 << 0 << "Backspace" << QStringList{"abcdefgh"} << "caret 0,4"
                                                          << QStringList{"Selection deletion"};
    QTest::newRow("backspaces in a row are one step") << two << 0 << 3 << "Backspace Backspace" << QStringList{"ad", "efgh"}
                                                      << "caret 0,1" << QStringList{"Selection deletion"};
    QTest::newRow("delete at the end of the last paragraph does nothing") << two << 1 << 4 << "Delete" << two << "caret 1,4"
                                                                          << QStringList{};
    QTest::newRow("delete at a paragraph end joins as a step of its own")
        << two << 0 << 2 << "Delete Delete Delete" << QStringList{"abefgh"} << "caret 0,2"
        << QStringList{"Selection deletion", "Selection deletion"};
    QTest::newRow("enter splits the paragraph") << two << 0 << 2 << "Enter type:Q" << QStringList{"ab", "Qcd", "efgh"} << "caret 1,1"
                                                << QStringList{"Paragraph insertion", "Text insertion"};
    QTest::newRow("shift+right three times, shift+left once") << two << 0 << 0 << "Shift+Right Shift+Right Shift+Right Shift+Left"
                                                              << two << "ab" << QStringList{};
    QTest::newRow("shift+left keeps the anchor") << two << 0 << 3 << "Shift+Left Shift+Left Shift+Right" << two << "c" << QStringList{};
    QTest::newRow("left collapses to the lower end") << two << 0 << 1 << "Shift+Right Shift+Right Left" << two << "caret 0,1"
                                                     << QStringList{};
    QTest::newRow("right collapses to the higher end") << two << 0 << 1 << "Shift+Right Shift+Right Right" << two << "caret 0,3"
                                                       << QStringList{};
    QTest::newRow("shift+down across paragraphs") << two << 0 << 1 << "Shift+Down" << two << "bcde" << QStringList{};
    QTest::newRow("end after a selection goes to the line end") << two << 0 << 0 << "Shift+Right End" << two << "caret 0,4"
                                                                << QStringList{};
    QTest::newRow("up after a selection moves from its lower end") << two << 1 << 1 << "Shift+Right Shift+Right Up" << two
                                                                   << "caret 0,1" << QStringList{};
    QTest::newRow("typing replaces the selection") << two << 0 << 1 << "Shift+Right Shift+Right type:Z" << QStringList{"aZd", "efgh"}
                                                   << "caret 0,2" << QStringList{"Selection deletion", "Text insertion"};
    QTest::newRow("delete takes the selection over two paragraphs") << two << 0 << 2 << "Shift+Down Delete" << QStringList{"abgh"}
                                                                    << "caret 0,2" << QStringList{"Selection deletion"};
    // Alt and a letter that no menu takes (Alt+O, looking for Format) leaves the text as it was.
    QTest::newRow("alt+letter types nothing") << two << 0 << 2 << "Alt+O type:x" << QStringList{"abxcd", "efgh"} << "caret 0,3"
                                              << QStringList{"Text insertion"};
    QTest::newRow("ctrl+end and ctrl+home") << two << 0 << 1 << "Ctrl+End" << two << "caret 1,4" << QStringList{};
    QTest::newRow("home and end of the line") << two << 1 << 2 << "End type:! Home type:>" << QStringList{"abcd", ">efgh!"}
                                              << "caret 1,1" << QStringList{"Text insertion", "Text insertion"};
  }
  void keySequences() {
    QFETCH(QStringList, text);
    QFETCH(int, paragraph);
    QFETCH(int, character);
    QFETCH(QString, keys);
    QFETCH(QStringList, after);
    QFETCH(QString, selected);
    QFETCH(QStringList, captions);
    ScriptedPrompts prompts;
    Editing e(text);
    const std::string before = e.scene->OwnMarkup();
    e.Caret(paragraph, character);
    Press(e.Box(), keys);
    QCOMPARE(Texts(e.Box()), after);
    if (selected.startsWith("caret ")) {
      QVERIFY(!e.Box().SelExists);
      const QStringList pc = selected.mid(6).split(',');
      QCOMPARE(e.Box().CaretParaChar(), (ParaChar{pc[0].toInt(), pc[1].toInt()}));
    } else {
      QVERIFY(e.Box().SelExists);
      QCOMPARE(QString::fromStdString(e.Box().TextAttributes().GetSelText()), selected);
    }
    QCOMPARE(Captions(e.Doc()), captions);
    UndoAll(e.Doc());
    QCOMPARE(e.scene->OwnMarkup(), before);
  }

  // Keys pressed in a paragraph of many lines, at its line starts and ends, a colour given to words over
  // two of its lines, a paste and an undo: the paragraph shows the text the keys make, laid out line for
  // line as a box opening the saved e-book lays it out, and the e-book read back holds that text.
  void keysInAParagraphOfManyLines_data() {
    QTest::addColumn<QString>("place");  // "middle", "start" or "end" (before its blank) of a line; "back": see below
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");  // what the keys put at the caret (%1: the three characters after it)
    QTest::addColumn<int>("before");     // characters the keys took before the caret
    QTest::addColumn<int>("after");      // and after it
    QTest::addColumn<int>("colour");     // given to the selection after the keys (-1: none)
    QTest::newRow("letters in the middle of a line") << "middle" << "type:xyz" << "xyz" << 0 << 0 << -1;
    QTest::newRow("letters at a line start") << "start" << "type:xyz" << "xyz" << 0 << 0 << -1;
    QTest::newRow("letters at a line end pushing words down")
        << "end" << "type:qqqqqqqqqqqq" << "qqqqqqqqqqqq" << 0 << 0 << -1;
    // A blank after the first two letters of a line's first word: they go back to the line before.
    QTest::newRow("a blank that moves a word's start back") << "back" << "Space" << " " << 0 << 0 << -1;
    QTest::newRow("Backspace joining the words of two lines") << "start" << "Backspace" << "" << 1 << 0 << -1;
    QTest::newRow("Delete across a line break") << "end" << "Delete Delete Delete Delete Delete" << "" << 0 << 5 << -1;
    QTest::newRow("a colour given to words over two lines") << "middle" << "Shift+Down" << "" << 0 << 0 << 0x0000FF;
    QTest::newRow("three characters copied and pasted after themselves at a line end")
        << "end" << "Shift+Right Shift+Right Shift+Right Ctrl+C Right Ctrl+V" << "%1%1" << 0 << 3 << -1;
    QTest::newRow("letters typed and undone") << "end" << "type:qqqqqqqqqqqq undo" << "" << 0 << 0 << -1;
  }
  void keysInAParagraphOfManyLines() {
    QFETCH(QString, place);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, colour);
    ScriptedPrompts prompts;
    QString body;
    for (int i = 0; body.size() < 900; ++i)
      body += QStringList{"lorem", "ipsum", "do", "consectetur", "sit", "adipiscing", "elit", "a"}[(i * 5) % 8] + ' ';
    body += "end";
    Editing e({body});
    TKDXbox& box = e.Box();
    const std::vector<TKDXline> lines = box.Paragraph(0)->Lines();
    QVERIFY(lines.size() >= 8);
    // The line whose start goes back: the line before has room for three more characters, and its first
    // word has more than two letters.
    size_t k = 3;
    if (place == "back") {
      k = 1;
      auto firstWord = [&](size_t i) { return body.mid(lines[i].first).section(' ', 0, 0).size(); };
      while (k < lines.size() - 1 && !(lines[k - 1].available - lines[k - 1].usedWidth > 30 && firstWord(k) > 3)) ++k;
      QVERIFY(k < lines.size() - 1);
    }
    const TKDXline& l = lines[k];
    const int32_t c = place == "start" ? l.first
                      : place == "end" ? l.first + l.count - 1
                      : place == "back" ? l.first + 2
                                        : l.first + l.count / 2;
    e.Caret(0, c);
    box.TakeRequestedRepaint();
    QString pressed = keys;
    const bool undo = pressed.endsWith(" undo");
    if (undo) pressed.chop(5);
    const QString next3 = body.mid(c, 3);
    Press(box, pressed);
    if (undo) {
      QCOMPARE(Captions(e.Doc()), QStringList{"Text insertion"});
      e.Doc().UndoHistory().PopUndo();
    }
    QRegion painted;
    if (colour >= 0) {
      box.TakeRequestedRepaint();
      box.TextAttributes().ApplyColor(colour);
      painted = box.TakeRequestedRepaint();
    }
    // A paste or an undo puts a new paragraph in the old one's place.
    QCOMPARE(box.Count(), 1);
    const TKDXparag& para = *box.Paragraph(0);
    const QString expected = body.left(c - before) + (typed.contains("%1") ? typed.arg(next3) : typed) + body.mid(c + after);
    QCOMPARE(QString::fromLatin1(para.Text().c_str()), expected);
    if (place == "back") QVERIFY(para.Lines()[k - 1].count > lines[k - 1].count);
    if (colour >= 0) {
      // The words took the colour up to the selection's end, and both lines are painted again.
      const ParaChar end = box.GetSelEnd();
      QVERIFY(end.character > lines[k + 1].first);
      for (const int32_t i : {c, end.character - 1, end.character}) {
        TMyFont f;
        int32_t link = -1;
        e.Caret(0, i);
        box.TextAttributes().FormatAt(f, link, fcAtCaret);
        QCOMPARE(f.Color == colour, i < end.character);
      }
      for (const int32_t i : {c, end.character - 1}) {
        const TKDXtextPos at = box.MeasurePos(ParaChar{0, i});
        const QRect cell(at.x, at.y, 10, at.lineHeight);
        QVERIFY2(painted.intersected(cell) == QRegion(cell), qPrintable(QString("character %1").arg(i)));
      }
    }

    // The e-book saved and read back holds the text; a box opening it lays it out as the edited box shows it.
    const std::vector<TKDXline> shown = para.Lines();
    const std::string shownText = para.Text();
    const int32_t slot = e.scene->page->Index();
    e.scene->view->StorePage();  // the edited copy takes the page's place in the document
    QTemporaryDir dir;
    const std::string path = dir.filePath("keys.kdx").toStdString();
    QVERIFY(e.Doc().SaveToFile(path));
    TKDXset back;
    QVERIFY(back.LoadFromFile(path));
    QVERIFY(back.GetObject(testoHtml, slot));
    const std::string saved = back.GetObject(testoHtml, slot)->FirstMemoryStream()->AsString();
    Scene reopened([&](TKDXset&) { return saved; });
    const TKDXparag& fresh = *reopened.Box().Paragraph(0);
    QCOMPARE(fresh.Text(), shownText);
    if (colour >= 0) {
      TMyFont f;
      int32_t link = -1;
      reopened.Box().SetCaret(reopened.Box().MeasurePos(ParaChar{0, c}));
      reopened.Box().TextAttributes().FormatAt(f, link, fcAtCaret);
      QCOMPARE(f.Color, colour);
    }
    QCOMPARE(shown.size(), fresh.Lines().size());
    for (size_t i = 0; i < fresh.Lines().size(); ++i) {
      const TKDXline &a = shown[i], &b = fresh.Lines()[i];
      QVERIFY2(a.first == b.first && a.count == b.count && a.top == b.top && a.height == b.height &&
                   a.maxAscent == b.maxAscent && a.indent == b.indent && a.alignOffset == b.alignOffset &&
                   a.usedWidth == b.usedWidth && a.available == b.available,
               qPrintable(QString("line %1: %2+%3 shown, %4+%5 reopened").arg(i).arg(a.first).arg(a.count).arg(b.first).arg(b.count)));
    }
  }

  // Page Down moves the caret 11 lines; on the last line it stays there.
  void pageDownMovesElevenLines() {
    QStringList lines;
    for (int i = 0; i < 30; ++i) lines << QString("line %1").arg(i);
    Editing e(lines);
    e.Caret(2, 1);
    Press(e.Box(), "PgDn");
    QCOMPARE(e.Box().CaretParaChar().paragraph, 13);
    Press(e.Box(), "PgDn PgDn PgDn");
    QCOMPARE(e.Box().CaretParaChar().paragraph, 29);
    Press(e.Box(), "PgUp");
    QCOMPARE(e.Box().CaretParaChar().paragraph, 18);
  }

  // A read-only box inserts nothing and passes typed keys on; its arrows scroll the page.
  void readOnlyBoxTypesNothing() {
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QString("line %1").arg(i);
    Editing e(lines);
    e.Box().SetReadOnly(true);
    const std::string before = e.scene->OwnMarkup();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&e.Box(), &typed);
    QVERIFY(!typed.isAccepted());
    Press(e.Box(), "Backspace Delete Enter");
    QCOMPARE(e.scene->OwnMarkup(), before);
    QVERIFY(e.Doc().UndoHistory().UndoSteps().empty());
    QScrollBar* v = e.scene->view->verticalScrollBar();
    QVERIFY(v->maximum() > 0);
    Press(e.Box(), "Down Down");
    QCOMPARE(v->value(), 20);
    Press(e.Box(), "PgDn");
    QCOMPARE(v->value(), 20 + e.scene->view->viewport()->height() - 20);
  }

  // Clicking places the caret, pressing and moving selects, a double click selects the word.
  void mouseSelects() {
    Editing e({"one two three", "four"});
    QTest::mouseClick(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 4) - QPoint(4, 0));
    QCOMPARE(e.Box().CaretParaChar(), (ParaChar{0, 4}));
    QVERIFY(!e.Box().SelExists);
    QTest::mousePress(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 4) - QPoint(4, 0));
    QTest::mouseMove(&e.Box(), PointOf(e.Box(), 1, 2) - QPoint(4, 0));
    QTest::mouseRelease(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 1, 2) - QPoint(4, 0));
    QVERIFY(e.Box().SelExists);
    QCOMPARE(e.Box().TextAttributes().GetSelText(), std::string("two threefo"));
    // Shift+arrows extend the selection the mouse made.
    Press(e.Box(), "Shift+Right");
    QCOMPARE(e.Box().TextAttributes().GetSelText(), std::string("two threefou"));
    QTest::mouseDClick(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 9));
    QTest::mouseRelease(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 9));  // the double click's own mouse up
    QVERIFY(e.Box().SelExists);
    QCOMPARE(e.Box().GetSelStart(), (ParaChar{0, 8}));
    QCOMPARE(e.Box().GetSelEnd(), (ParaChar{0, 13}));
    // A mouse up with no press of its own (the box appeared under the pointer) does nothing.
    Editing fresh({"abc"});
    fresh.Caret(0, 1);
    QTest::mouseRelease(&fresh.Box(), Qt::LeftButton, {}, PointOf(fresh.Box(), 0, 2));
    QCOMPARE(fresh.Box().CaretParaChar(), (ParaChar{0, 1}));
  }

  // A double click selects the whole word under it, the blanks after it included, also the first word of
  // a paragraph clicked on its second letter (it used to lose its first letter, or take the paragraph break
  // before it).
  void doubleClickSelectsTheWholeWord_data() {
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("character");
    QTest::addColumn<QString>("selected");
    QTest::newRow("first word of the text, second letter") << 0 << 1 << "one ";
    QTest::newRow("first word of the text, first letter") << 0 << 0 << "one ";
    QTest::newRow("first word of a later paragraph, second letter") << 1 << 1 << "four ";
    QTest::newRow("a word inside the paragraph") << 0 << 9 << "three";
    QTest::newRow("last word, second letter") << 1 << 6 << "five";
  }
  void doubleClickSelectsTheWholeWord() {
    QFETCH(int, paragraph);
    QFETCH(int, character);
    QFETCH(QString, selected);
    Editing e({"one two three", "four five"});
    const QPoint at = PointOf(e.Box(), paragraph, character) + QPoint(1, 0);
    QTest::mouseDClick(&e.Box(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(&e.Box(), Qt::LeftButton, {}, at);  // the double click's own mouse up
    QVERIFY(e.Box().SelExists);
    QCOMPARE(QString::fromStdString(e.Box().TextAttributes().GetSelText()), selected);
    QCOMPARE(e.Box().GetSelStart().paragraph, paragraph);
  }

  // Shift with a click extends the selection from where it started: from the caret after a plain
  // click, then from the same place again; the pointer goes through the window as a hand moves it.
  void shiftClickExtendsTheSelection() {
    Editing e({"one two three", "four"});
    QWidget* window = e.Box().window();
    auto at = [&](int32_t p, int32_t c) { return hand::InWindow(&e.Box(), PointOf(e.Box(), p, c) - QPoint(4, 0)); };
    hand::Press(window, at(0, 4));
    hand::Release(window, at(0, 4));
    QCOMPARE(e.Box().CaretParaChar(), (ParaChar{0, 4}));
    hand::Press(window, at(1, 2), Qt::LeftButton, Qt::ShiftModifier);
    hand::Release(window, at(1, 2), Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(e.Box().SelExists);
    QCOMPARE(e.Box().TextAttributes().GetSelText(), std::string("two threefo"));
    hand::Press(window, at(0, 8), Qt::LeftButton, Qt::ShiftModifier);
    hand::Release(window, at(0, 8), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(e.Box().TextAttributes().GetSelText(), std::string("two "));
    // Before the caret, the selection runs backwards from the same place; a plain click ends it.
    hand::Press(window, at(0, 0), Qt::LeftButton, Qt::ShiftModifier);
    hand::Release(window, at(0, 0), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(e.Box().TextAttributes().GetSelText(), std::string("one "));
    hand::Press(window, at(1, 1));
    hand::Release(window, at(1, 1));
    QVERIFY(!e.Box().SelExists);
    QCOMPARE(e.Box().CaretParaChar(), (ParaChar{1, 1}));
  }

  // Links: followed on click in a read-only box, with F2 at the caret while editing (page links through
  // the frame set, web addresses through the desktop); other addresses only after a confirmation.
  void linksAreFollowed() {
    ScriptedPrompts prompts;
    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& u) { opened.push_back(u); });
    TKDXoggetto* page = nullptr;
    TKDXoggetto *web = nullptr, *file = nullptr;
    auto link = [](TKDXoggetto* o) { return QString("%1").arg(uint32_t(o->Number()), 8, 16, QChar('0')).toUpper(); };
    QString text;
    auto prepare = [&](TKDXset& doc) {
      page = kdxtest::AddObject(doc, testoHtml);
      web = kdxtest::AddObject(doc, internetLink);
      web->Record().SetStr(5, 127, "https://example.org/a");
      file = kdxtest::AddObject(doc, internetLink);
      file->Record().SetStr(5, 127, "file:///usr/bin/xterm");
      text = "go <$" + link(page) + ">there<%> or <$" + link(web) + ">web<%> or <$" + link(file) + ">run<%>";
    };
    Editing e({}, prepare, [&] { return QStringList{text}; });
    QCOMPARE(Texts(e.Box()), QStringList{"go there or web or run"});
    // Editing: a plain click places the caret.
    QTest::mouseClick(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 4));
    QVERIFY(e.scene->frame.linksFollowed.empty());
    e.Caret(0, 5);
    Press(e.Box(), "F2");
    QCOMPARE(e.scene->frame.linksFollowed, std::vector<TKDXoggetto*>{page});
    e.Caret(0, 13);
    Press(e.Box(), "F2");
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0], QUrl("https://example.org/a"));
    prompts.QueueAnswer(PromptAnswer::No);
    e.Caret(0, 20);
    Press(e.Box(), "F2");
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].find("file:///usr/bin/xterm") != std::string::npos);
    QCOMPARE(opened.size(), size_t(1));
    // Read-only: a click on the link follows it; beside it nothing.
    e.Box().SetReadOnly(true);
    e.scene->frame.linksFollowed.clear();
    QTest::mouseClick(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 1));
    QVERIFY(e.scene->frame.linksFollowed.empty());
    QTest::mouseClick(&e.Box(), Qt::LeftButton, {}, PointOf(e.Box(), 0, 5));
    QCOMPARE(e.scene->frame.linksFollowed, std::vector<TKDXoggetto*>{page});
    SetDesktopOpener({});
  }

  // A right click on a marked word offers the checker's suggestions; one replaces the whole word; the
  // other items reach the checker and the spelling dialog.
  void spellingMenu() {
    ListSpeller speller;
    QMenu spellMenu;
    auto* kept = spellMenu.addAction("kept");
    kept->setProperty("Tag", 10);
    spellMenu.addAction("stale");
    Editing e({"see teh cat"});
    e.scene->frame.speller = &speller;
    e.scene->frame.spellMenu = &spellMenu;
    TKDXparag* p = e.Box().Paragraph(0);
    p->Marks = std::string(p->Text().size(), ' ');
    for (int i = 4; i < 7; ++i) p->Marks[size_t(i)] = '!';
    QTest::mouseClick(&e.Box(), Qt::RightButton, {}, PointOf(e.Box(), 0, 5));
    QCOMPARE(e.Box().MisspeltText(), std::string("teh"));
    QStringList items;
    for (QAction* a : spellMenu.actions()) items << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(items, (QStringList{"the", "ten", "-", "&Ignore all", "&Add", "-", "&Spell check", "kept"}));
    ActionNamed(spellMenu, "&Ignore all")->trigger();
    ActionNamed(spellMenu, "&Add")->trigger();
    ActionNamed(spellMenu, "&Spell check")->trigger();
    QCOMPARE(speller.ignored, std::vector<std::string>{"teh"});
    QCOMPARE(speller.added, std::vector<std::string>{"teh"});
    QCOMPARE(e.scene->frame.spellChecks, (std::vector<ParaChar>{{0, 4}}));
    ActionNamed(spellMenu, "the")->trigger();
    QCOMPARE(Texts(e.Box()), QStringList{"see the cat"});
    // The word written over the marked one (of the same length) is no longer marked.
    QVERIFY2(p->Marks.find('!') == std::string::npos, p->Marks.c_str());
    spellMenu.hide();
    // A word the checker has nothing for.
    p->Marks = "!!!" + std::string(p->Text().size() - 3, ' ');
    QTest::mouseClick(&e.Box(), Qt::RightButton, {}, PointOf(e.Box(), 0, 1));
    QVERIFY(ActionNamed(spellMenu, "(no suggestions)"));
    QVERIFY(!ActionNamed(spellMenu, "(no suggestions)")->isEnabled());
    spellMenu.hide();
  }

  // Text dragged from one document's box into another's moves with its styles (a full clip); with
  // Ctrl it is copied; inside one box it lands where it was dropped; onto itself nothing happens.
  void draggingTextBetweenBoxes() {
    ScriptedPrompts prompts;
    Editing a({"alpha beta", "gamma"});
    Editing b({"one two"});
    a.Box().SelectRange({0, 0}, {0, 6});  // "alpha "
    b.Box().DragDrop(&a.Box(), PointOf(b.Box(), 0, 4) - QPoint(4, 0));
    QCOMPARE(Texts(a.Box()), (QStringList{"beta", "gamma"}));
    QCOMPARE(Texts(b.Box()), QStringList{"one alpha two"});
    QCOMPARE(Captions(b.Doc()), QStringList{"Drop insertion"});
    QCOMPARE(Captions(a.Doc()), QStringList{"Selection deletion"});
    // A press inside the selection makes a drag pending; with Ctrl held when the drag began the text is
    // copied.
    a.Box().SelectRange({1, 0}, {1, 5});
    QTest::mousePress(&a.Box(), Qt::LeftButton, Qt::ControlModifier, PointOf(a.Box(), 1, 2));
    QVERIFY(a.Box().SelDragPending);
    a.Box().DragModifiers = Qt::ControlModifier;
    b.Box().DragDrop(&a.Box(), PointOf(b.Box(), 0, 0) - QPoint(4, 0));
    QCOMPARE(Texts(b.Box()), QStringList{"gammaone alpha two"});
    QCOMPARE(Texts(a.Box()), (QStringList{"beta", "gamma"}));
    // A drag with the right button asks with the drop menu; its second item copies.
    QMenu dropMenu;
    for (const char* item : {"&Move", "&Copy", "-", "&Cancel"}) dropMenu.addAction(item);
    b.scene->frame.dropMenu = &dropMenu;
    a.Box().SelectRange({0, 0}, {0, 4});  // "beta"
    QTest::mousePress(&a.Box(), Qt::RightButton, {}, PointOf(a.Box(), 0, 1));
    QTest::mouseRelease(&a.Box(), Qt::RightButton, {}, PointOf(a.Box(), 0, 1));
    a.Box().SelectRange({0, 0}, {0, 4});
    const std::string beforeMenu = b.scene->OwnMarkup();
    b.Box().DragDrop(&a.Box(), PointOf(b.Box(), 0, 0) - QPoint(4, 0));
    QCOMPARE(b.scene->OwnMarkup(), beforeMenu);
    QVERIFY(dropMenu.isVisible());
    dropMenu.actions().at(1)->trigger();
    dropMenu.hide();
    QCOMPARE(Texts(b.Box()), QStringList{"betagammaone alpha two"});
    QCOMPARE(Texts(a.Box()), (QStringList{"beta", "gamma"}));
    // Inside one box: after the selection in the same paragraph.
    Editing c({"abc def ghi"});
    c.Box().SelectRange({0, 0}, {0, 4});  // "abc "
    c.Box().DragDrop(&c.Box(), PointOf(c.Box(), 0, 8) - QPoint(4, 0));
    QCOMPARE(Texts(c.Box()), QStringList{"def abc ghi"});
    // Onto the selection it came from: nothing.
    const std::string before = c.scene->OwnMarkup();
    c.Box().SelectRange({0, 4}, {0, 8});
    c.Box().DragDrop(&c.Box(), PointOf(c.Box(), 0, 6));
    QCOMPARE(c.scene->OwnMarkup(), before);
  }

  // Files from the desktop: a read-only page hands a .kdx to the frame set and ignores other files; an
  // editable page moves the caret to the drop point first and hands any file on with the box.
  void filesDroppedFromTheDesktop() {
    Editing e({"abc def"});
    auto drop = [&](const QString& file, QPoint at) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(file)});
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&e.Box(), &enter);
      QDropEvent ev(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&e.Box(), &ev);
    };
    e.Box().SetReadOnly(true);
    drop("/tmp/x/picture.png", PointOf(e.Box(), 0, 1));
    QCOMPARE(e.scene->frame.dropCalls, 0);
    drop("/tmp/x/other.KDX", PointOf(e.Box(), 0, 1));
    QCOMPARE(e.scene->frame.dropCalls, 1);
    QCOMPARE(e.scene->frame.droppedFiles, QStringList{"/tmp/x/other.KDX"});
    QCOMPARE(e.scene->frame.dropBox, nullptr);
    e.Box().SetReadOnly(false);
    e.Caret(0, 0);
    drop("/tmp/x/picture.png", PointOf(e.Box(), 0, 5) - QPoint(4, 0));
    QCOMPARE(e.scene->frame.dropCalls, 2);
    QCOMPARE(e.scene->frame.dropBox, &e.Box());
    QCOMPARE(e.Box().CaretParaChar(), (ParaChar{0, 5}));
    // In wrapper mode nothing is done with them.
    e.scene->frame.wrapper = true;
    drop("/tmp/x/picture.png", PointOf(e.Box(), 0, 1));
    QCOMPARE(e.scene->frame.dropCalls, 2);
  }
};

QTEST_MAIN(TstBoxInput)
#include "tst_boxinput.moc"
