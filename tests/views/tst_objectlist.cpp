// The object list: filling by kind, numeric sorting, selected objects and incremental find.
#include <QtTest>

#include "document/KdxTestSupport.h"
#include "views/TKDXListView.h"

using namespace vellum;
using namespace kdxtest;

class TstObjectList : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void compareItems_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("sizes as numbers") << 1 << QStringList{"x", "9"} << QStringList{"y", "10"} << -1;
    QTest::newRow("text size counts as 0") << 1 << QStringList{"x", "n/a"} << QStringList{"y", "0"} << 0;
    QTest::newRow("short row keeps order") << 3 << QStringList{"x", "1"} << QStringList{"y", "1", "f", "2"} << 0;
    QTest::newRow("captions ignore case") << 0 << QStringList{"beta"} << QStringList{"Alpha"} << 1;
    QTest::newRow("file names ignore case") << 2 << QStringList{"", "", "A.gif"} << QStringList{"", "", "a.GIF"} << 0;
  }
  void compareItems() {
    QFETCH(int, column);
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(int, order);
    QCOMPARE(TKDXListView::CompareItems(column, a, b), order);
  }

  void pagesList() {
    TKDXset doc;
    std::vector<TKDXoggetto*> pages;
    for (int i = 0; i < 6; ++i) {
      TKDXoggetto* p = AddObject(doc, testoHtml);
      p->SetName("Page " + std::to_string(i));
      p->SetFirstStreamText(std::string(size_t(i == 2 ? 10 : (i == 4 ? 9 : 100 + i)), 'x'));
      pages.push_back(p);
    }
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
    list.SelectNumber(pages[5]->Number());
    QCOMPARE(list.SelectedObject(), pages[5]);
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      const QString page = list.topLevelItem(i)->text(3);
      list.topLevelItem(i)->setSelected(page == "0" || page == "5");
    }
    std::vector<TKDXoggetto*> selected;
    list.GetSelectedObjects(selected);
    QCOMPARE(selected, std::vector<TKDXoggetto*>{pages[5]});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.grab().save(QDir::temp().filePath("vellum_objectlist.png")));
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
    list.OnFilter = [](TKDXListView&, TKDXoggetto& o, bool& accept) { accept = accept && o.GetName() != "mailto:c"; };
    list.Reload();
    QCOMPARE(list.topLevelItemCount(), 1);
    QCOMPARE(list.topLevelItem(0)->text(0), QString("http://a"));
  }

  void incrementalFind() {
    QTreeWidget list;
    for (const char* c : {"abx", "cab", "Abc", "zabc", "other"}) new QTreeWidgetItem(&list, QStringList{c});
    list.topLevelItem(2)->setSelected(true);
    list.setCurrentItem(list.topLevelItem(2));
    ListViewIncrementalFind(list, "ab");  // wraps round to the start
    QCOMPARE(list.currentItem()->text(0), QString("abx"));
    ListViewIncrementalFind(list, "abc");  // containing, towards the end only
    QCOMPARE(list.currentItem()->text(0), QString("Abc"));
    ListViewIncrementalFind(list, "abc");
    QCOMPARE(list.currentItem()->text(0), QString("zabc"));
    ListViewIncrementalFind(list, "abc");
    QVERIFY(list.selectedItems().isEmpty());
  }
};

QTEST_MAIN(TstObjectList)
#include "tst_objectlist.moc"
