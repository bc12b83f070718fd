// The programs' style: tool bars in every area of a main window, one or two to a line, look exactly as
// the plain style paints them, although the program's style paints each bar's face in pieces.
#include <QApplication>
#include <QMainWindow>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QtTest>
#include <memory>

#include "authoring/widgets/ToolbarPictures.h"

using namespace vellum;

class TstProgramStyle : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void barsLookAsThePlainStylePaintsThem_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("wide and tall") << QSize(900, 700);
    QTest::newRow("narrower than a piece is tall") << QSize(330, 260);
  }
  void barsLookAsThePlainStylePaintsThem() {
    QFETCH(QSize, window);
    InstallProgramStyle();
    auto* ours = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(ours);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(ours->baseStyle()->name()));
    QVERIFY(plain);

    QMainWindow w;
    // Two lines of bars at the top and on the left (a bar at the start and one at the end of the area),
    // one bar alone at the bottom and on the right: every edge line the style draws for a position.
    QList<QToolBar*> bars;
    auto addBar = [&](Qt::ToolBarArea area, int buttons) {
      auto* bar = new QToolBar(&w);
      for (int i = 0; i < buttons; ++i) bar->addAction(QString("B%1").arg(i));
      w.addToolBar(area, bar);
      bars << bar;
    };
    addBar(Qt::TopToolBarArea, 3);
    w.addToolBarBreak(Qt::TopToolBarArea);
    addBar(Qt::TopToolBarArea, 5);
    addBar(Qt::TopToolBarArea, 2);
    addBar(Qt::LeftToolBarArea, 4);
    w.addToolBarBreak(Qt::LeftToolBarArea);
    addBar(Qt::LeftToolBarArea, 2);
    addBar(Qt::BottomToolBarArea, 6);
    addBar(Qt::RightToolBarArea, 3);
    w.setCentralWidget(new QWidget);
    w.resize(window);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Some bar is longer than the pieces in each direction, so that the pieces meet inside it.
    int longest = 0, tallest = 0;
    for (QToolBar* bar : bars) {
      longest = std::max(longest, bar->width());
      tallest = std::max(tallest, bar->height());
    }
    QVERIFY2(longest > 150 && tallest > 150, qPrintable(QString("%1 x %2").arg(longest).arg(tallest)));

    const QImage shown = w.grab().toImage();
    for (QToolBar* bar : bars) bar->setStyle(plain.get());
    const QImage plainShown = w.grab().toImage();
    QCOMPARE(shown.size(), plainShown.size());
    for (QToolBar* bar : bars) {
      const QRect r = bar->geometry();
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          QVERIFY2(shown.pixel(x, y) == plainShown.pixel(x, y), qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
    }
    QVERIFY(shown == plainShown);
    for (QToolBar* bar : bars) bar->setStyle(nullptr);
  }
};

QTEST_MAIN(TstProgramStyle)
#include "tst_programstyle.moc"
