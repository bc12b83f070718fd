// The custom-object property list: loading and saving values, editors by kind, defining properties.
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QToolButton>
#include <QtTest>

#include "platform/UserPrompts.h"
#include "views/lists/TOvPropList.h"

using namespace vellum;

namespace {
// Packs the strings into a property stream and rewinds it; without the seek a loader would start
// at the end. The caller owns the stream and must keep it until the load call returns.
std::unique_ptr<TMemoryStream> Lines(const std::vector<std::string>& lines) {
  auto s = std::make_unique<TMemoryStream>();
  WritePropertyLines(*s, lines);
  s->Seek(0, SeekOrigin::Begin);
  return s;
}
}  // namespace

// Qt Test runs each private slot as a test of its own, except the one ending in _data, which
// supplies rows to its namesake. Every slot builds its own loader or list, so the tests don't
// depend on their order.
class TstPropList : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void loaderReadsWhatIsThere() {
    // The count claims more lines than the stream holds; an odd last line is ignored.
    TMemoryStream s;
    s.WriteI32(1000);
    // Written by hand, not through Lines, so that count and text can disagree: two full name and
    // kind pairs, then a name without a kind.
    const std::string text = "Title\r\n1\nColour\r\n3\r\nodd\r\n";
    s.WriteBuffer(text.data(), text.size());
    s.Seek(0, SeekOrigin::Begin);
    TOvPropLoader loader;
    loader.LoadDefinitions(s);
    QCOMPARE(int(loader.Count()), 2);
    // Defined as "Colour" but found as "COLOUR": lookup ignores case. The values below rely on the
    // same rule, and their undefined name must not disturb the known one.
    QCOMPARE(loader.FindProp("COLOUR")->Kind, 3);
    auto values = Lines({"colour", "#FF0000", "unknown", "x"});
    loader.LoadValues(*values);
    QCOMPARE(loader.FindProp("colour")->Value, std::string("#FF0000"));
    QCOMPARE(loader.FindProp("nothing"), nullptr);
  }

  void editValues() {
    TOvPropList list;
    list.resize(360, 200);
    // After sorting, the rows are blank 0, Colour 1, Face 2, Target 3, Title 4; the row numbers
    // used below depend on this order.
    auto defs = Lines({"Title", "1", "Colour", "3", "Target", "6", "Face", "4", "blank", "0"});
    list.LoadDefinitions(*defs);
    // Names differ from the definitions in case and order, so values have to be matched by name.
    // Face and blank get none.
    auto values = Lines({"title", "Hello", "target", "5", "colour", "#00FF00"});
    list.LoadValues(*values);
    QCOMPARE(list.PropCount(), 5);
    QCOMPARE(list.item(0, 0)->text(), QString("blank"));  // sorted by lower-case name
    QCOMPARE(list.item(4, 0)->text(), QString("Title"));
    list.OnGetName = [](TOvPropList&, const std::string& v, std::string& shown) { shown = "Page " + v; };
    list.OnEdit = [](TOvPropList&, TProp& p) { p.Value = "9"; };

    auto* delegate = static_cast<TOvPropDelegate*>(list.itemDelegate());
    QStyleOptionViewItem option;
    // Column 1 holds the values. The viewport is the parent, but the unique_ptrs below delete the
    // editors first, and a deleted child leaves its parent's list, so nothing is freed twice.
    auto editorFor = [&](int row) { return delegate->createEditor(list.viewport(), option, list.model()->index(row, 1)); };
    QCOMPARE(editorFor(0), nullptr);  // kind 0 has no editor
    std::unique_ptr<QWidget> colour(editorFor(1));
    // QFontComboBox derives from QComboBox, so the first cast alone would also accept a font
    // editor.
    QVERIFY(qobject_cast<QComboBox*>(colour.get()) && !qobject_cast<QFontComboBox*>(colour.get()));
    delegate->setEditorData(colour.get(), list.model()->index(1, 1));
    // The stored #00FF00 is shown under its colour name, lime.
    QCOMPARE(qobject_cast<QComboBox*>(colour.get())->currentText(), QString("lime"));
    std::unique_ptr<QWidget> face(editorFor(2));
    QVERIFY(qobject_cast<QFontComboBox*>(face.get()));
    std::unique_ptr<QWidget> target(editorFor(3));
    QVERIFY(target->findChild<QToolButton*>());
    delegate->setEditorData(target.get(), list.model()->index(3, 1));
    // The field shows the name from OnGetName while the property still holds the raw "5"; being
    // read-only, it can't write the shown name back as a value.
    QCOMPARE(target->findChild<QLineEdit*>()->text(), QString("Page 5"));
    QVERIFY(target->findChild<QLineEdit*>()->isReadOnly());
    // The click runs OnEdit, which changes the property directly; no setModelData call is needed
    // for this kind.
    target->findChild<QToolButton*>()->click();
    QCOMPARE(list.Prop(3).Value, std::string("9"));
    std::unique_ptr<QWidget> title(editorFor(4));
    auto* line = qobject_cast<QLineEdit*>(title.get());
    QVERIFY(line);
    line->setText("Bye \"now\"");
    delegate->setModelData(line, list.model(), list.model()->index(4, 1));
    qobject_cast<QComboBox*>(colour.get())->setCurrentText("navy");
    delegate->setModelData(colour.get(), list.model(), list.model()->index(1, 1));

    TMemoryStream out;
    list.SaveValues(out);
    out.Seek(0, SeekOrigin::Begin);
    // Values are saved in row order under lower-case names, and a property without a value still
    // writes an empty line to keep the pairs aligned. The colour name navy is stored as #000080,
    // and quotes come back unchanged.
    const std::vector<std::string> expected = {"blank", "", "colour", "#000080", "face", "", "target", "9",
                                               "title", "Bye \"now\""};
    QCOMPARE(ReadPropertyLines(out), expected);
    QCOMPARE(list.item(3, 1)->text(), QString("Page 9"));

    // The editors are children of the viewport and would appear over the cells once the list is
    // shown.
    colour.reset();
    face.reset();
    target.reset();
    title.reset();
    list.setCurrentCell(1, 1);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // VELLUM_SHOT holds the path for a picture of the list; when unset, nothing is saved.
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) QVERIFY(list.grab().save(qEnvironmentVariable("VELLUM_SHOT")));
  }

  // "Custom..." asks the colour question; a cancelled question keeps the colour.
  // The line between names and values stands in the middle and is dragged with the mouse, kept 20
  // pixels from either side; a press away from it edits the row as before.
  void splitterDragged() {
    TOvPropList list;
    list.resize(300, 160);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto defs = Lines({"Title", "1"});
    list.LoadDefinitions(*defs);
    QWidget* area = list.viewport();
    const int middle = area->width() / 2;
    QCOMPARE(list.SplitterX(), middle);
    QCOMPARE(list.columnWidth(0), middle);
    const int y = list.visualItemRect(list.item(0, 0)).center().y();
    // No button is held, so this is a hover and not a drag. sendEvent returns after delivery, so
    // the cursor can be read at once.
    auto hover = [&](int x) {
      QMouseEvent e(QEvent::MouseMove, QPointF(x, y), area->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton, {});
      QApplication::sendEvent(area, &e);
      return area->cursor().shape();
    };
    QCOMPARE(hover(middle + 1), Qt::SplitHCursor);
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(middle + 1, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, y), area->mapToGlobal(QPointF(60, y)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(60, y));
    // The grab was one pixel right of the line, yet it lands on 60, not 59: the line takes the
    // mouse's x without keeping the grab offset.
    QCOMPARE(list.SplitterX(), 60);
    QCOMPARE(list.columnWidth(0), 60);
    QMouseEvent far(QEvent::MouseMove, QPointF(2, y), area->mapToGlobal(QPointF(2, y)), Qt::NoButton, Qt::LeftButton, {});
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(61, y));
    QApplication::sendEvent(area, &far);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(2, y));
    // The mouse went to x = 2, but the line stops at its limit of 20.
    QCOMPARE(list.SplitterX(), 20);
    QCOMPARE(hover(area->width() - 10), Qt::ArrowCursor);
  }

  void customColour() {
    TOvPropList list;
    auto defs = Lines({"Colour", "3"});
    list.LoadDefinitions(*defs);
    auto values = Lines({"colour", "#00FF00"});
    list.LoadValues(*values);
    QColor asked;
    bool answer = false;
    // Changes the colour even when it returns false, so the check on the kept value proves that
    // the return value decides. Capturing answer by reference lets the second round accept.
    list.ChooseColour = [&](TOvPropList&, QColor& c) {
      asked = c;
      c = QColor(0x12, 0x34, 0x56);
      return answer;
    };
    auto* delegate = static_cast<TOvPropDelegate*>(list.itemDelegate());
    const QModelIndex cell = list.model()->index(0, 1);
    std::unique_ptr<QWidget> editor(delegate->createEditor(list.viewport(), QStyleOptionViewItem(), cell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(combo);
    delegate->setEditorData(combo, cell);
    combo->setCurrentText("Custom...");
    delegate->setModelData(combo, list.model(), cell);
    QCOMPARE(asked, QColor(0, 0xFF, 0));
    QCOMPARE(list.Prop(0).Value, std::string("#00FF00"));
    answer = true;
    // The combo still shows "Custom...", so committing again repeats the question.
    delegate->setModelData(combo, list.model(), cell);
    QCOMPARE(list.Prop(0).Value, std::string("#123456"));
    QCOMPARE(list.item(0, 1)->data(Qt::DecorationRole).value<QColor>(), QColor(0x12, 0x34, 0x56));
  }

  // A typed name becomes an identifier unique among the other rows (same names would swap values).
  void typedNamesAreCleanedAndMadeUnique_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("named");
    QTest::newRow("kept") << "Width" << "Width";
    QTest::newRow("blanks and signs") << "my size!" << "my_size_";
    // The digit is replaced by an underscore, not prefixed with one.
    QTest::newRow("leading digit") << "1st" << "_st";
    QTest::newRow("same as another row") << "NAME" << "NAME1";
    // "title" clashes with "Title" and "title1" is taken as well, so the number goes on to 2.
    QTest::newRow("the next number") << "title" << "title2";
    QTest::newRow("empty") << "" << "NewProperty";
    QTest::newRow("its own name") << "Picture" << "Picture";
  }
  void typedNamesAreCleanedAndMadeUnique() {
    QFETCH(QString, typed);
    QFETCH(QString, named);
    TOvPropList list;
    list.SetKind(pgPropCreate);
    auto defs = Lines({"Picture", "7", "name", "1", "Title", "1", "title1", "1"});
    list.LoadDefinitions(*defs);
    QCOMPARE(list.Prop(1).Name, std::string("Picture"));
    auto* delegate = static_cast<TOvPropDelegate*>(list.itemDelegate());
    const QModelIndex cell = list.model()->index(1, 0);
    std::unique_ptr<QWidget> editor(delegate->createEditor(list.viewport(), QStyleOptionViewItem(), cell));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    QVERIFY(line);
    line->setText(typed);
    delegate->setModelData(line, list.model(), cell);
    // Still row 1 after the rename: "Width" would sort last, but renaming doesn't re-sort the
    // rows.
    QCOMPARE(QString::fromStdString(list.Prop(1).Name), named);
    QCOMPARE(list.item(1, 0)->text(), named);
  }

  // Without a name giver, a reference shows "val." and its value.
  void referenceValueNameWithoutAGiver() {
    TOvPropList list;
    auto defs = Lines({"Picture", "7", "Note", "1"});
    list.LoadDefinitions(*defs);
    auto values = Lines({"picture", "12", "note", "plain"});
    list.LoadValues(*values);
    QCOMPARE(list.item(1, 1)->text(), QString("val.12"));
    QCOMPARE(list.item(0, 1)->text(), QString("plain"));
  }

  void defineProperties() {
    ScriptedPrompts prompts;
    TOvPropList list;
    list.SetKind(pgPropCreate);
    auto defs = Lines({"Picture", "7", "Name", "1"});
    list.LoadDefinitions(*defs);
    QCOMPARE(list.item(1, 0)->text(), QString("Picture"));
    // In this mode the second column shows the name of the kind, not a value.
    QCOMPARE(list.item(1, 1)->text(), QString("Image"));
    auto* delegate = static_cast<TOvPropDelegate*>(list.itemDelegate());
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> kinds(delegate->createEditor(list.viewport(), option, list.model()->index(0, 1)));
    auto* combo = qobject_cast<QComboBox*>(kinds.get());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 9);
    QCOMPARE(combo->itemText(0), QString("Color"));  // sorted by name
    // The items are sorted by name, so an index says nothing about the kind; the kind number is
    // each item's data.
    combo->setCurrentIndex(combo->findData(8));
    delegate->setModelData(combo, list.model(), list.model()->index(0, 1));
    QCOMPARE(list.Prop(0).Kind, 8);
    TMemoryStream out;
    list.SaveDefinitions(out);
    out.Seek(0, SeekOrigin::Begin);
    // Definitions keep the case of the names, unlike saved values.
    const std::vector<std::string> expected = {"Name", "8", "Picture", "7"};
    QCOMPARE(ReadPropertyLines(out), expected);

    auto values = Lines({"name", "x"});
    list.LoadValues(*values);
    TMemoryStream none;
    list.SaveValues(none);
    // One message for the refused load and one for the refused save; the stream stays empty,
    // without even a line count.
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"incorrect usage", "incorrect usage"}));
    QCOMPARE(none.Size(), int64_t(0));
  }
};

QTEST_MAIN(TstPropList)
#include "tst_proplist.moc"
