// The dialog cache: its limit from the option, most-recently-used order, freeing the oldest dialog but
// never one that is showing, and the window's rules when a command gets a dialog from it.
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "authoring/DialogCache.h"
#include "authoring/TMainForm.h"
#include "common/OptionStore.h"
#include "support/AuthoringHome.h"

using namespace vellum;

class TstDialogCache : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() { StartAuthoringHome(home_); }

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

  // A dialog inside its own exec() is working for its opener: dialogs asked for meanwhile push out the
  // oldest one that is not showing, and the opener gets its answer from a live dialog.
  void showingDialogIsNeverFreed() {
    DialogCache cache(3);
    auto make = [] { return new QDialog; };
    QPointer<QDialog> a = cache.Get<QDialog>("TFCollega", make);
    QPointer<QWidget> b, c, d;
    QTimer::singleShot(0, [&] {
      b = cache.Get("TFimmagini", make);
      c = cache.Get("TFcerca", make);
      d = cache.Get("TFtabelle", make);  // one more than the limit: b goes, a is showing
      if (a) a->accept();
    });
    QCOMPARE(a->exec(), int(QDialog::Accepted));
    QVERIFY(a);
    QVERIFY(!b);
    QVERIFY(c && d);
    QCOMPARE(cache.Classes(), (std::vector<std::string>{"TFCollega", "TFcerca", "TFtabelle"}));
    // Closed, it is the oldest again and the next new dialog frees it.
    cache.Get("TFInsSym", make);
    QVERIFY(!a);
    QCOMPARE(cache.Classes(), (std::vector<std::string>{"TFcerca", "TFtabelle", "TFInsSym"}));
  }

  // With every older dialog on the screen the cache holds more than its limit, also when the limit is
  // lowered, and never frees the dialog just asked for; the next use after they closed brings it back to
  // the limit.
  void allShowingExceedTheLimit() {
    DialogCache cache(4);
    std::vector<QPointer<QWidget>> shown;
    for (const char* name : {"TFCollega", "TFimmagini", "TFcerca", "TFtabelle", "TFstileRif"}) {
      shown.emplace_back(cache.Get(name, [] { return new QDialog; }));
      shown.back()->show();
    }
    cache.SetLimit(3);
    QCOMPARE(cache.Classes().size(), size_t(5));
    QPointer<QWidget> fresh = cache.Get("TFnewTab", [] { return new QDialog; });
    QVERIFY(fresh);
    QCOMPARE(cache.Classes().size(), size_t(6));
    for (auto& w : shown) QVERIFY(w);
    for (auto& w : shown) w->hide();
    QCOMPARE(cache.Get("TFnewTab", [] { return new QDialog; }), fresh.data());
    QCOMPARE(cache.Classes(), (std::vector<std::string>{"TFtabelle", "TFstileRif", "TFnewTab"}));
    QVERIFY(!shown[0] && !shown[1] && !shown[2] && shown[3] && shown[4]);
  }

  // A command gets a dialog through the window's context: meanwhile the window is disabled and Ready
  // is off; afterwards both are what they were, also when making the dialog failed.
  void windowWaitsWhileADialogIsMade_data() {
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("readyBefore");
    QTest::addColumn<bool>("fails");
    QTest::newRow("ready window") << true << true << false;
    QTest::newRow("already busy") << true << false << false;
    QTest::newRow("disabled window") << false << true << false;
    QTest::newRow("making fails") << true << true << true;
  }
  void windowWaitsWhileADialogIsMade() {
    QFETCH(bool, enabledBefore);
    QFETCH(bool, readyBefore);
    QFETCH(bool, fails);
    TMainForm w(ParseCommandLine({}));
    w.setEnabled(enabledBefore);
    w.State().ready = readyBefore;
    CommandContext c = w.Context();
    QVERIFY(c.dialogs);
    bool madeWhileEnabled = true, madeWhileReady = true;
    auto make = [&]() -> QWidget* {
      madeWhileEnabled = w.isEnabled();
      madeWhileReady = w.State().ready;
      if (fails) throw std::runtime_error("no dialog");
      return new QDialog;
    };
    QWidget* form = nullptr;
    try {
      form = c.dialogs->GetCachedDialog("TFCollega", make);
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!madeWhileEnabled);
    QVERIFY(!madeWhileReady);
    QCOMPARE(w.isEnabled(), enabledBefore);
    QCOMPARE(w.State().ready, readyBefore);
    QCOMPARE(form != nullptr, !fails);
    if (!fails) QCOMPARE(c.dialogs->GetCachedDialog("TFCollega", make), form);  // the live one again
  }

  // The search form stays on top exactly while the option says "1", each time a command gets it; a shown
  // search form stays on the screen when that changes. Other dialogs are left as they are.
  void searchFormOnTopByOption() {
    TMainForm w(ParseCommandLine({}));
    CommandContext c = w.Context();
    auto make = [] { return new QDialog; };
    auto onTop = [](QWidget* f) { return f->windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    WriteOption("CercaTop", "1");
    QWidget* search = c.dialogs->GetCachedDialog("TFcerca", make);
    QVERIFY(onTop(search));
    QVERIFY(!onTop(c.dialogs->GetCachedDialog("TFCollega", make)));
    search->show();
    WriteOption("CercaTop", "0");
    QCOMPARE(c.dialogs->GetCachedDialog("TFcerca", make), search);
    QVERIFY(!onTop(search));
    QVERIFY(search->isVisible());
    WriteOption("CercaTop", "");
    QVERIFY(!onTop(c.dialogs->GetCachedDialog("TFcerca", make)));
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
