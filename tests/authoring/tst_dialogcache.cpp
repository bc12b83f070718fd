// The dialog cache: its limit from the option, most-recently-used order, and freeing the oldest.
#include <QDialog>
#include <QPointer>
#include <QtTest>

#include "authoring/DialogCache.h"

using namespace vellum;

class TstDialogCache : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void limitFromOption_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("limit");
    QTest::newRow("absent") << "" << 3;
    QTest::newRow("one") << "1" << 3;
    QTest::newRow("letters") << "abc" << 3;
    QTest::newRow("trailing junk") << "7x" << 3;
    QTest::newRow("seven") << "7" << 7;
  }
  void limitFromOption() {
    QFETCH(QString, option);
    QFETCH(int, limit);
    QCOMPARE(FormLimitFrom(option.toStdString()), limit);
    DialogCache cache(FormLimitFrom(option.toStdString()));
    QCOMPARE(cache.Limit(), limit);
  }

  // Four dialogs through a cache of three free the least recently used; it is made anew when used again.
  void leastRecentlyUsedIsFreed() {
    DialogCache cache(3);
    int made = 0;
    auto make = [&] {
      ++made;
      return new QDialog;
    };
    QPointer<QWidget> a = cache.Get("TFCollega", make);
    QPointer<QWidget> b = cache.Get("TFimmagini", make);
    cache.Get("TFcerca", make);
    QCOMPARE(cache.Get("TFCollega", make), a.data());  // a is the newest now
    QCOMPARE(made, 3);
    cache.Get("TFtabelle", make);
    QVERIFY(a);
    QVERIFY(!b);
    QCOMPARE(cache.Classes(), (std::vector<std::string>{"TFcerca", "TFCollega", "TFtabelle"}));
    cache.Get("TFimmagini", make);
    QCOMPARE(made, 5);
    QVERIFY(!cache.Find("TFcerca"));
  }

  void dialogDeletedElsewhereIsMadeAgain() {
    DialogCache cache(3);
    QWidget* first = cache.Get("TFInsSym", [] { return new QDialog; });
    delete first;
    QWidget* second = cache.Get("TFInsSym", [] { return new QDialog; });
    QVERIFY(second);
    QCOMPARE(cache.Classes().size(), size_t(1));
    cache.Clear();
    QVERIFY(!cache.Find("TFInsSym"));
  }
};

QTEST_MAIN(TstDialogCache)
#include "tst_dialogcache.moc"
