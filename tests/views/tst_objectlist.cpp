// The object list: filling by kind, numeric sorting, selected objects, incremental find, renaming in
// place, right-button selection and drag data.
#include <QLineEdit>
#include <QtTest>

#include "common/system/ProgramProfile.h"
#include "document/KdxTestSupport.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;
using namespace kdxtest;

namespace {
// The match covers the whole caption in column 0 and minds letter case, so "alpha" and "Alpha" are
// different items here. With equal captions the first one wins, and nullptr comes back when
// nothing fits.
QTreeWidgetItem* ItemCaptioned(QTreeWidget& list, const QString& caption) {
  const auto found = list.findItems(caption, Qt::MatchExactly, 0);
  return found.isEmpty() ? nullptr : found.first();
}

// Types text into the caption editor of item and presses Enter, as a user renaming it does.
void EditCaption(QTreeWidget& list, QTreeWidgetItem* item, const QString& text) {
  // The item has to be current before the editor opens, because the editor is looked up through
  // currentIndex().
  list.setCurrentItem(item);
  list.editItem(item, 0);
  auto* editor = qobject_cast<QLineEdit*>(list.indexWidget(list.currentIndex()));
  QVERIFY(editor);
  editor->setText(text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate hands the text over in a queued call
}

// The rectangle is in viewport coordinates, so mouse events aimed with this point go to
// list.viewport() and not to the list itself.
QPoint CentreOf(QTreeWidget& list, QTreeWidgetItem* item) { return list.visualItemRect(item).center(); }
}  // namespace

// Each test builds its own document and list, sets LinkedKDXset (and Objects where it wants
// something other than testoHtml pages), and then calls Reload to fill the rows. Later changes to
// those fields show only after another Reload.
class TstObjectList : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void compareItems_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<int>("order");
    // As text "9" would come after "10"; as numbers 9 is less than 10, hence -1.
    QTest::newRow("sizes as numbers") << 1 << QStringList{"x", "9"} << QStringList{"y", "10"} << -1;
    QTest::newRow("text size counts as 0") << 1 << QStringList{"x", "n/a"} << QStringList{"y", "0"} << 0;
    // Column 3 does not exist in the first row, which has two texts. A missing cell must give 0
    // rather than an access past the end.
    QTest::newRow("short row keeps order") << 3 << QStringList{"x", "1"} << QStringList{"y", "1", "f", "2"} << 0;
    QTest::newRow("captions ignore case") << 0 << QStringList{"beta"} << QStringList{"Alpha"} << 1;
    QTest::newRow("file names ignore case") << 2 << QStringList{"", "", "A.gif"} << QStringList{"", "", "a.GIF"} << 0;
  }
  void compareItems() {
    QFETCH(int, column);
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(int, order);
    // The result is compared exactly, so CompareItems has to return -1, 0 or 1 for these rows;
    // some other negative or positive number would fail.
    QCOMPARE(TKDXListView::CompareItems(column, a, b), order);
  }

  void pagesList() {
    TKDXset doc;
    std::vector<TKDXoggetto*> pages;
    for (int i = 0; i < 6; ++i) {
      TKDXoggetto* p = AddObject(doc, testoHtml);
      p->SetName("Page " + std::to_string(i));
      // The sizes become 100, 101, 10, 103, 9 and 105. Sorted as numbers page 4 (9) comes first
      // and page 2 (10) second; sorted as text "10" would stand before "9".
      p->SetFirstStreamText(std::string(size_t(i == 2 ? 10 : (i == 4 ? 9 : 100 + i)), 'x'));
      pages.push_back(p);
    }
    // A page reset to its defaults gets no row, which leaves five of six. The others keep their
    // numbers, so page 4 still shows "4" in column 3 and "000004" in column 4.
    pages[3]->ResetToDefaults();
    TKDXListView list;
    list.resize(480, 220);
    list.LinkedKDXset = &doc;
    int reloads = 0;
    list.OnReload = [&](TKDXListView&) { ++reloads; };
    list.Reload();
    QCOMPARE(reloads, 1);
    QCOMPARE(list.topLevelItemCount(), 5);
    QCOMPARE(list.topLevelItem(0)->text(1), QString("9"));
    QCOMPARE(list.topLevelItem(1)->text(1), QString("10"));
    QCOMPARE(list.topLevelItem(0)->text(3), QString("4"));
    QCOMPARE(list.topLevelItem(0)->text(4), QString("000004"));
    // Every column shown has a caption: the hexadecimal index stays on the item only.
    for (int c = 0; c < list.columnCount(); ++c)
      if (!list.isColumnHidden(c)) QVERIFY2(!list.headerItem()->text(c).isEmpty(), qPrintable(QString::number(c)));
    // The argument is the object's number, not a row: the rows are ordered by size.
    list.SelectNumber(pages[5]->Number());
    QCOMPARE(list.SelectedObject(), pages[5]);
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      const QString page = list.topLevelItem(i)->text(3);
      // The rows of pages 0 and 5 are both selected, yet only page 5 is expected from
      // GetSelectedObjects: number 0 is not handed out.
      list.topLevelItem(i)->setSelected(page == "0" || page == "5");
    }
    std::vector<TKDXoggetto*> selected;
    list.GetSelectedObjects(selected);
    QCOMPARE(selected, std::vector<TKDXoggetto*>{pages[5]});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Setting VELLUM_SHOT to a file path saves a picture of the list there; without it this step
    // is skipped.
    if (qEnvironmentVariableIsSet("VELLUM_SHOT")) QVERIFY(list.grab().save(qEnvironmentVariable("VELLUM_SHOT")));
  }

  void linksAndFilter() {
    TKDXset doc;
    for (const char* url : {"http://a", "zettar:b.kdx", "mailto:c"}) {
      TKDXoggetto* l = doc.NewLinkObject(url);
      l->Register(-1);
    }
    TKDXListView list;
    list.Objects = internetLink;
    list.LinkedKDXset = &doc;
    // The handler combines its own test with the incoming accept, so it can turn an object down
    // but never bring back one already refused.
    list.OnFilter = [](TKDXListView&, TKDXoggetto& o, bool& accept) { accept = accept && o.GetName() != "mailto:c"; };
    list.Reload();
    // Of three links one is left: the handler refuses "mailto:c", and Reload itself leaves out the
    // link into another document.
    QCOMPARE(list.topLevelItemCount(), 1);
    QCOMPARE(list.topLevelItem(0)->text(0), QString("http://a"));
    // Added one by one, a link into another document is captioned by its description.
    TKDXoggetto* docLink = doc.GetObject(internetLink, 1);
    QVERIFY(docLink->IsDocumentLink());
    list.AddObject(docLink);
    QCOMPARE(list.topLevelItemCount(), 2);
    const QString caption = list.topLevelItem(1)->text(0);
    QVERIFY2(caption.startsWith("b.kdx") && !caption.contains('|'), qPrintable(caption));
    // The caption is the description up to its first '|'. Adding the bar and comparing one
    // character more proves that the caption stops exactly there.
    QCOMPARE(caption.toStdString() + "|", docLink->GetDescription().substr(0, caption.size() + 1));
  }

  void incrementalFind() {
    QTreeWidget list;
    for (const char* c : {"abx", "cab", "Abc", "zabc", "other"}) new QTreeWidgetItem(&list, QStringList{c});
    list.topLevelItem(2)->setSelected(true);
    list.setCurrentItem(list.topLevelItem(2));
    // The search starts from "Abc" in row 2. "zabc" follows and contains "ab", but is passed over
    // for "abx" in row 0, which begins with it.
    ListViewIncrementalFind(list, "ab");  // wraps round to the start
    QCOMPARE(list.currentItem()->text(0), QString("abx"));
    ListViewIncrementalFind(list, "abc");  // containing, towards the end only
    QCOMPARE(list.currentItem()->text(0), QString("Abc"));
    ListViewIncrementalFind(list, "abc");
    QCOMPARE(list.currentItem()->text(0), QString("zabc"));
    // Nothing below "zabc" contains "abc". The search does not go back to "Abc" in row 2, and a
    // miss clears the selection.
    ListViewIncrementalFind(list, "abc");
    QVERIFY(list.selectedItems().isEmpty());
  }

  // Keywords and paragraph styles get unique names when renamed; other kinds take the text as it is;
  // a change of letter case alone is no clash.
  void renameInPlace() {
    TKDXset doc;
    for (const char* n : {"alpha", "beta"}) AddObject(doc, keyword)->SetName(n);
    TKDXListView list;
    list.Objects = keyword;
    list.LinkedKDXset = &doc;
    list.Reload();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    int starts = 0, stops = 0;
    list.OnEditStart = [&](TKDXListView&) { ++starts; };
    list.OnEditStop = [&](TKDXListView&) { ++stops; };
    QTreeWidgetItem* beta = ItemCaptioned(list, "beta");
    // "Alpha" clashes with the other keyword "alpha" when case is ignored, so the name gets " 1"
    // added. The row must then show the stored name and not the typed one.
    EditCaption(list, beta, "Alpha");
    QCOMPARE(list.ItemObject(beta)->GetName(), std::string("Alpha 1"));
    QCOMPARE(beta->text(0), QString("Alpha 1"));
    QTreeWidgetItem* alpha = ItemCaptioned(list, "alpha");
    EditCaption(list, alpha, "ALPHA");
    QCOMPARE(list.ItemObject(alpha)->GetName(), std::string("ALPHA"));
    // Each of the two committed edits reports one start and one stop.
    QCOMPARE(std::pair(starts, stops), std::pair(2, 2));

    TKDXoggetto* p1 = AddObject(doc, testoHtml);
    p1->SetName("Same");
    TKDXoggetto* p2 = AddObject(doc, testoHtml);
    p2->SetName("Other");
    list.Objects = testoHtml;
    list.Reload();
    EditCaption(list, ItemCaptioned(list, "Other"), "Same");
    QCOMPARE(p2->GetName(), std::string("Same"));
  }

  void readingProgramKeepsNames() {
    TKDXset doc;
    TKDXoggetto* page = AddObject(doc, testoHtml);
    page->SetName("Kept");
    TKDXListView list;
    list.LinkedKDXset = &doc;
    list.Reload();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    SetProgramProfile(ProgramProfile::Reading);
    EditCaption(list, list.topLevelItem(0), "Changed");
    // The profile is set back before the checks, because a failing QCOMPARE leaves the function at
    // once and later tests would otherwise run as the reading program.
    SetProgramProfile(ProgramProfile::Authoring);
    QCOMPARE(page->GetName(), std::string("Kept"));
    QCOMPARE(list.topLevelItem(0)->text(0), QString("Kept"));
  }

  // EndEdit closes the caption editor without renaming anything.
  void endEditDropsTheEdit() {
    TKDXset doc;
    TKDXoggetto* page = AddObject(doc, testoHtml);
    page->SetName("Title");
    TKDXListView list;
    list.LinkedKDXset = &doc;
    list.Reload();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    int starts = 0;
    list.OnEditStart = [&](TKDXListView&) { ++starts; };
    list.EndEdit(false);  // nothing selected: nothing happens
    QTreeWidgetItem* item = list.topLevelItem(0);
    for (bool cancel : {false, true}) {
      list.setCurrentItem(item);
      list.editItem(item, 0);
      auto* editor = qobject_cast<QLineEdit*>(list.indexWidget(list.currentIndex()));
      QVERIFY(editor);
      editor->setText("Typed");
      list.EndEdit(cancel);
      // The editor must be gone as soon as EndEdit returns, whichever value cancel has.
      QVERIFY(!list.indexWidget(list.currentIndex()));
      QCOMPARE(item->text(0), QString("Title"));
    }
    // Text is handed over in a queued call, so the queue is run first; a late rename would then
    // show up in the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(page->GetName(), std::string("Title"));
    // Two editors were opened and no start was reported: opening an editor through editItem does
    // not call OnEditStart by itself.
    QCOMPARE(starts, 0);
  }

  void rightButtonSelects() {
    TKDXset doc;
    for (int i = 0; i < 4; ++i) AddObject(doc, testoHtml)->SetName("P" + std::to_string(i));
    TKDXListView list;
    list.resize(400, 200);
    list.LinkedKDXset = &doc;
    list.Reload();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &QTreeWidget::itemClicked);
    QTreeWidgetItem* p0 = ItemCaptioned(list, "P0");
    QTreeWidgetItem* p1 = ItemCaptioned(list, "P1");
    QTreeWidgetItem* p2 = ItemCaptioned(list, "P2");
    p0->setSelected(true);
    // Only a press is sent, with no release, so both the selection and the itemClicked signal must
    // come from the press.
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, CentreOf(list, p2));
    QCOMPARE(list.selectedItems(), QList<QTreeWidgetItem*>{p2});
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks[0][0].value<QTreeWidgetItem*>(), p2);
    // A press on an item of a larger selection keeps the selection.
    p1->setSelected(true);
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, CentreOf(list, p1));
    QCOMPARE(list.selectedItems().size(), 2);
    QCOMPARE(list.currentItem(), p1);
    list.RightMouseSelect = false;
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, CentreOf(list, p0));
    // With RightMouseSelect off the press on P0 changes nothing: P1 and P2 stay selected, and the
    // click count stays at the two from the earlier presses.
    QCOMPARE(list.selectedItems().size(), 2);
    QVERIFY(!p0->isSelected());
    QCOMPARE(clicks.size(), 2);
  }

  void dragCarriesObjectNumbers() {
    TKDXset doc;
    TKDXoggetto* a = AddObject(doc, testoHtml);
    TKDXoggetto* b = AddObject(doc, testoHtml);
    b->SetFirstStreamText("longer");
    TKDXListView list;
    list.LinkedKDXset = &doc;
    list.Reload();
    // mimeData() hands a new object to its caller, so the unique_ptr owns it. The rows are passed
    // in reverse on purpose.
    std::unique_ptr<QMimeData> data(list.model()->mimeData({list.model()->index(1, 0), list.model()->index(0, 0)}));
    std::vector<ObjectNumber> numbers = TKDXListView::DraggedNumbers(data.get());
    std::sort(numbers.begin(), numbers.end());  // the item model hands the items over in its own order
    QCOMPARE(numbers, (std::vector<ObjectNumber>{a->Number(), b->Number()}));
    QMimeData other;
    other.setText("x");
    // Data that did not come from an object list gives an empty result.
    QVERIFY(TKDXListView::DraggedNumbers(&other).empty());
  }
};

// The list is a widget and needs the application object that this main creates. The moc include
// after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstObjectList)
#include "tst_objectlist.moc"
