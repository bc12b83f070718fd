// A page painted with an album picture as its background shows, all over and at once, the picture the
// e-book holds after every route that changes the picture or takes a change of it back: a dialog's
// Cancel after the picture chooser made the picture transparent, the album's "Replace with...", and
// Edit > Undo. What the window has on screen is compared with what the e-book holds and with what a
// save writes.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "dialogs/document/TFopzHyp.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "dialogs/exchange/TFimp.h"
#include "dialogs/pages/TFpropTesto.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFimmagini.h"
#include "dialogs/tables/TFnewTab.h"
#include "dialogs/tables/TFtabelle.h"
#include "dialogs/tables/TablesPackage.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/pictures/PictureCodecs.h"
#include "document/pictures/TKDXpicture.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/lists/TKDXListView.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"

using namespace vellum;

namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255);

// A solid 64 x 64 GIF of one colour.
bool WriteSolidGif(const QString& file, const QColor& colour) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(colour);
  std::vector<uint8_t> bytes;
  if (!EncodeGifWith(image, GifPalette::Optimised, nullptr, bytes)) return false;
  QFile out(file);
  return out.open(QIODevice::WriteOnly) && out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
}

void ClickByHand(TMainForm& w, QWidget* on, QPoint at) {
  const QPoint p = hand::InWindow(on, at);
  hand::MoveTo(&w, p);
  hand::Press(&w, p);
  hand::Release(&w, p);
  QCoreApplication::processEvents();
}

// The page of that name shown.
TKDXoggetto* ShowPage(TMainForm& w, const std::string& name) {
  TKDXoggetto* page = PageNamed(w.Document(), name);
  if (page && w.Editor()->MainPageNumber() != page->Index()) w.Editor()->SetMainPageNumber(page->Index());
  QCoreApplication::processEvents();
  return page;
}

TMyyImage* PagePicture(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  const QList<TMyyImage*> pictures = box ? box->findChildren<TMyyImage*>() : QList<TMyyImage*>();
  return pictures.isEmpty() ? nullptr : pictures.front();
}

TMyyTable* PageTable(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  TMyyTable* table = nullptr;
  for (int32_t i = 0; box && !table && i < box->Count(); ++i) table = dynamic_cast<TMyyTable*>(TableOfParagraph(*box, i));
  return table;
}

// The album picture the page's background is.
TKDXoggetto* Background(TMainForm& w) { return FirstBox(w) ? FirstBox(w)->BackPicture() : nullptr; }

// What the e-book's background picture shows over the page: its colour, or the page's colour where it
// is clear.
QColor HeldColour(TKDXoggetto* picture, int32_t pageColour) {
  const PictureRef shown = picture ? picture->GetPicture() : nullptr;
  if (!shown || shown->Image().isNull()) return QColor();
  const QColor c = shown->Image().pixelColor(0, 0);
  return c.alpha() == 0 ? ColorFromRef(pageColour) : QColor(c.red(), c.green(), c.blue());
}

// The share of the page view's pixels, as the window has them on screen, that are of the colour.
double ShareOnScreen(TMainForm& w, const QColor& colour) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  TKDXpage* view = w.CurrentPageView();
  if (!view) return 0;
  const QRect area(view->viewport()->mapTo(&w, QPoint(0, 0)), view->viewport()->size());
  const QImage shown = w.screen()->grabWindow(w.winId(), area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(QImage::Format_RGB32);
  int64_t same = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) same += QColor(shown.pixel(x, y)) == colour;
  return shown.isNull() ? 0 : double(same) / (double(shown.width()) * shown.height());
}

// The chooser answered on its album tab: the page's background picture clicked, its Transparent box
// ticked (the page shows it at once), OK.
void TickTransparentInChooser(TMainForm& w, TFimmagini& d, const std::function<void()>& seen) {
  TKDXoggetto* gif = Background(w);
  QVERIFY(gif);
  d.SetActiveTab(TFimmagini::AlbumTab);
  TKDXListView& album = d.AlbumList();
  album.SelectNumber(MakeObjectNumber(immagine, gif->Index()));
  QTreeWidgetItem* item = album.currentItem();
  QVERIFY(item);
  album.scrollToItem(item);
  album.clearSelection();
  QTest::mouseClick(album.viewport(), Qt::LeftButton, {}, QPoint(10, album.visualItemRect(item).center().y()));
  auto* transparent = d.findChild<QCheckBox*>("CBtransI");
  QVERIFY(transparent && transparent->isEnabled() && !transparent->isChecked());
  transparent->click();
  QVERIFY(gif->GetPicture()->GifTransparent());
  seen();
  d.findChild<QPushButton*>("BOk")->click();
}

// A window system may leave the window inactive once a dialog over it closes, and show again what the
// window had painted where the dialog was (a bare X server does both): its controls get no focus back
// and it is not asked to paint again, so nothing repaints the page but the change itself. While this
// filter is installed, the main window is left so.
struct LeftAsPainted : QObject {
  QWidget* window = nullptr;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Expose) return o == window->windowHandle();
    if (e->type() != QEvent::FocusIn || !o->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(o);
    return widget == window || window->isAncestorOf(widget);
  }
};

void ClickButtonText(QDialog& d, const QString& text) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->text() == text) return b->click();
}

// The sample e-book in a window, the picture of its page "Pictures and tables" a red GIF that is also
// the background of the page named (any other page is first made one short paragraph, as a new page
// is), saved so and shown; pageColour: the colour under the picture.
void OpenWithRedBackground(const QTemporaryDir& home, const std::string& pageName, std::unique_ptr<TMainForm>& w,
                           int32_t& pageColour) {
  const std::string book = home.filePath("repaint.kdx").toStdString();
  QFile::remove(QString::fromStdString(book));
  QVERIFY(WriteSampleEbook(book));
  w = OpenWindowOnFile(book);
  QVERIFY(w);
  InstallPageDialogs(w->Services());
  InstallHypertextOptions(w->Services());
  InstallPictureDialogs(w->Services());
  InstallTableDialogs(w->Services());
  InstallAlbumDialogs(w->Services());
  InstallExchangeDialogs(w->Services());
  w->resize(1000, 800);
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w.get()));

  QVERIFY(ShowPage(*w, "Pictures and tables"));
  TMyyImage* placed = PagePicture(*w);
  QVERIFY(placed && placed->Model());
  TKDXoggetto* source = w->Document().NewImageObject(home.filePath("red.gif").toStdString(), false, 64, 64);
  QVERIFY(source && placed->Model()->GetPictureObject()->ReplaceImage(source));
  placed->ObjectChanged();
  placed->RequestPlacement(false);
  TKDXoggetto* red = placed->Model()->GetPictureObject();
  QVERIFY(ShowPage(*w, pageName));
  if (pageName != "Pictures and tables") {
    // One short paragraph, as on a new page: laying it out again repaints only its line.
    ClickByHand(*w, FirstBox(*w), QPoint(5, 5));
    QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (const char key : std::string("Short")) QTest::keyClick(w->windowHandle(), key);
    QCoreApplication::processEvents();
    QCOMPARE(FirstBox(*w)->Count(), 1);
  }
  TKDXpage* view = w->CurrentPageView();
  QVERIFY(view && view->EditCopy());
  PageColours colours = PageColours::ReadFrom(view->EditCopy()->Record());
  colours.backgroundPicture = red->Index();
  colours.WriteTo(view->EditCopy()->Record());
  view->CreateBackground(view->EditCopy());
  w->State().modified = true;
  QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
  QCoreApplication::processEvents();
  QVERIFY(Background(*w));
  pageColour = FirstBox(*w)->BackColor();
  QCOMPARE(HeldColour(Background(*w), pageColour), kRed);
  QVERIFY(ShareOnScreen(*w, kRed) > 0.9);
}

}  // namespace

class TstPictureRepaint : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    QVERIFY(WriteSolidGif(home_.filePath("red.gif"), kRed));
    QVERIFY(WriteSolidGif(home_.filePath("blue.gif"), kBlue));
  }
  void cleanup() { SetModalAnswerer(nullptr); }

  // route: what the user does; then: the colour the page shows after it ("red", "blue", "clear": the
  // picture transparent, the page's colour through it; "none": no picture, the page's colour);
  // undone: after Edit > Undo ("" not tried).
  void pageShowsThePictureHeld_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("undone");
    QTest::newRow("Page properties, chooser's Transparent, Cancel") << "page cancel" << "red" << "";
    QTest::newRow("Page properties, chooser's Transparent, OK; Undo") << "page ok" << "clear" << "red";
    QTest::newRow("Hypertext properties, chooser's Transparent, Cancel") << "hypertext cancel" << "red" << "";
    QTest::newRow("Table/cell properties, chooser's Transparent, Cancel") << "table cancel" << "red" << "";
    QTest::newRow("Table/cell properties, chooser's Transparent, OK; Undo") << "table ok" << "clear" << "red";
    QTest::newRow("Insert > Table, chooser's Transparent, Cancel") << "new table cancel" << "red" << "";
    QTest::newRow("File > Import pages, background image chooser's Transparent, Cancel") << "import cancel" << "red" << "";
    QTest::newRow("Insert > Image, chooser's Transparent, OK; Undo") << "insert image ok" << "clear" << "red";
    QTest::newRow("Insert > Image, chooser's Transparent, Cancel") << "insert image cancel" << "red" << "";
    QTest::newRow("Image > Properties, Transparent, Cancel") << "image cancel" << "red" << "";
    QTest::newRow("Image > Properties, Transparent, OK; Undo") << "image ok" << "clear" << "red";
    QTest::newRow("Image > Properties, low-resolution chooser's Transparent, Cancel") << "image lowres cancel" << "red" << "";
    QTest::newRow("Image > Properties, low-resolution chooser's Transparent, OK; Undo") << "image lowres ok" << "clear" << "red";
    QTest::newRow("album, Replace with... blue, Close; Undo") << "album replace" << "blue" << "red";
    QTest::newRow("album, Delete, Ok, Close; Undo") << "album delete" << "none" << "red";
  }
  void pageShowsThePictureHeld() {
    QFETCH(QString, route);
    QFETCH(QString, then);
    QFETCH(QString, undone);
    // The page worked on: the one with a table and a picture when the route needs them, else a page
    // where nothing but its background shows the picture.
    const bool onPicturesPage = route.startsWith("table") || route.startsWith("image");
    const std::string pageName = onPicturesPage ? "Pictures and tables" : "Writing an ebook";
    std::unique_ptr<TMainForm> w;
    int32_t pageColour = 0;
    OpenWithRedBackground(home_, pageName, w, pageColour);
    if (QTest::currentTestFailed()) return;

    // The colour the page must show after a step, held by the e-book and seen on screen.
    auto expect = [&](const QString& name) {
      const QColor colour = name == "red" ? kRed : name == "blue" ? kBlue : ColorFromRef(pageColour);
      if (name == "none") QVERIFY(!Background(*w));
      else QCOMPARE(HeldColour(Background(*w), pageColour), colour);
      const double share = ShareOnScreen(*w, colour);
      if (share <= 0.9) {
        const QString file = home_.filePath("shown.png");
        w->screen()->grabWindow(w->winId()).save(file);
        qWarning("the page shows %.0f %% of the colour expected (%s), see %s", share * 100, qPrintable(name), qPrintable(file));
      }
      QVERIFY(share > 0.9);
    };

    LeftAsPainted leftAsPainted;
    leftAsPainted.window = w.get();
    // From the picture chooser's answer on, the window is left as painted by everything but the change.
    auto lastAnswer = [&] { qApp->installEventFilter(&leftAsPainted); };
    int met = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      ++met;
      if (auto* d = dynamic_cast<TFimmagini*>(&dialog)) {
        if (route == "album replace") {
          d->SetActiveTab(TFimmagini::DiskTab);
          d->SetDiskFolder(home_.path().toStdString());
          QTRY_VERIFY(d->SelectDiskFiles({home_.filePath("blue.gif").toStdString()}));
          d->findChild<QPushButton*>("BOk")->click();
        } else {
          // The page shows the picture see-through at once, before the chooser's OK.
          TickTransparentInChooser(*w, *d, [&] {
            expect("clear");
            lastAnswer();
          });
        }
      } else if (auto* d = qobject_cast<TFpropTesto*>(&dialog)) {
        d->BVisImmagine->click();
        expect("clear");  // the chooser's OK kept it see-through
        lastAnswer();
        (route.endsWith("cancel") ? d->BAnnulla : d->BOk)->click();
      } else if (auto* d = qobject_cast<TFopzHyp*>(&dialog)) {
        d->PageControl1->setCurrentIndex(1);
        d->BImmagine->click();
        expect("clear");
        lastAnswer();
        (route.endsWith("cancel") ? d->BAnnulla : d->BOk)->click();
      } else if (auto* d = dynamic_cast<TFPropImm*>(&dialog)) {
        if (route.startsWith("image lowres")) {
          d->findChild<QPushButton*>("BlowRes")->click();
          expect("clear");
        } else {
          auto* transparent = d->findChild<QCheckBox*>("CBtrans");
          QVERIFY(transparent && transparent->isEnabled() && !transparent->isChecked());
          transparent->click();
          expect("clear");
        }
        lastAnswer();
        ClickButtonText(*d, route.endsWith("cancel") ? "&Cancel" : "&Ok");
      } else if (dynamic_cast<TFcancella*>(&dialog)) {
        ClickButtonText(dialog, "&Ok");
      } else if (auto* d = dynamic_cast<TFalbum*>(&dialog)) {
        d->SetTab(TFalbum::Images);
        TKDXListView& list = d->List();
        list.SelectNumber(MakeObjectNumber(immagine, Background(*w)->Index()));
        QTreeWidgetItem* item = list.currentItem();
        QVERIFY(item);
        list.scrollToItem(item);
        list.clearSelection();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, list.visualItemRect(item).center().y()));
        d->findChild<QPushButton*>(route == "album replace" ? "BReplace" : "Bcanc")->click();
        // The page behind the album shows the new picture at once.
        expect(then);
        lastAnswer();
        d->findChild<QPushButton*>("BAnnulla")->click();
      } else {
        dialog.reject();
      }
    });

    if (route.startsWith("page")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::PageProperties));
    } else if (route.startsWith("hypertext")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::HypertextProperties));
    } else if (route.startsWith("table") || route.startsWith("new table")) {
      // The caret in a cell, or after the picture; the table dialogs run their own loop.
      if (route.startsWith("table")) {
        TMyyTable* table = PageTable(*w);
        QVERIFY(table);
        ClickByHand(*w, table, table->CellRect(1, 0).center());
      } else {
        ClickByHand(*w, FirstBox(*w), QPoint(2, 2));
      }
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<TFtabelle*>(shown); d && d->isVisible()) {
          watch.stop();
          d->BVisImmagine->click();
          expect("clear");
          lastAnswer();
          (route.endsWith("cancel") ? d->BCancel : d->BOk)->click();
        } else if (auto* d = qobject_cast<TFnewTab*>(shown); d && d->isVisible()) {
          watch.stop();
          d->ListBox1->setCurrentRow(1);
          d->BVisImmagine->click();
          expect("clear");
          lastAnswer();
          (route.endsWith("cancel") ? d->BCancel : d->BOk)->click();
        }
      });
      watch.start();
      QVERIFY(ChooseMenuItem(*w, route.startsWith("table") ? CommandId::TableProperties : CommandId::InsertTable));
      QTRY_VERIFY(!watch.isActive() && met >= 1);
    } else if (route.startsWith("import")) {
      // The import dialog runs its own loop: its background picture chosen, then Cancel.
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<TFimp*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        watch.stop();
        d->findChild<QPushButton*>("BImmagine")->click();
        expect("clear");
        lastAnswer();
        ClickButtonText(*d, "&Cancel");
      });
      watch.start();
      QVERIFY(ChooseMenuItem(*w, CommandId::Import));
      QTRY_VERIFY(!watch.isActive() && met >= 1);
    } else if (route.startsWith("insert image")) {
      ClickByHand(*w, FirstBox(*w), QPoint(2, 2));
      if (route.endsWith("cancel")) {
        // The chooser's Cancel: its box was ticked, then the chooser given up.
        SetModalAnswerer([&](QDialog& dialog) {
          ++met;
          auto* d = dynamic_cast<TFimmagini*>(&dialog);
          QVERIFY(d);
          TKDXoggetto* gif = Background(*w);
          TKDXListView& album = d->AlbumList();
          album.SelectNumber(MakeObjectNumber(immagine, gif->Index()));
          QTreeWidgetItem* item = album.currentItem();
          QVERIFY(item);
          QTest::mouseClick(album.viewport(), Qt::LeftButton, {}, QPoint(10, album.visualItemRect(item).center().y()));
          d->findChild<QCheckBox*>("CBtransI")->click();
          QVERIFY(gif->GetPicture()->GifTransparent());
          expect("clear");
          lastAnswer();
          d->findChild<QPushButton*>("BAnnulla")->click();
        });
      }
      QVERIFY(ChooseMenuItem(*w, CommandId::InsertImage));
    } else if (route.startsWith("image")) {
      ClickByHand(*w, PagePicture(*w), PagePicture(*w)->rect().center());
      QVERIFY(ChooseMenuItem(*w, CommandId::ImageProperties));
    } else if (route.startsWith("album")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::Album));
    }
    QVERIFY(met >= 1);
    SetModalAnswerer(nullptr);
    expect(then);

    // The e-book saved and read back holds what the page shows.
    auto savedColour = [&] {
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
      QCoreApplication::processEvents();
      TKDXset saved;
      QVERIFY(saved.LoadFromFile(home_.filePath("repaint.kdx").toStdString()));
      const TKDXoggetto* page = PageNamed(saved, pageName);
      QVERIFY(page);
      const int32_t back = PageColours::ReadFrom(page->Record()).backgroundPicture;
      QCOMPARE(HeldColour(saved.GetObject(immagine, back), pageColour), HeldColour(Background(*w), pageColour));
    };
    if (undone.isEmpty()) {
      savedColour();
      return;
    }
    QVERIFY(ChooseMenuItem(*w, CommandId::EditUndo));
    expect(undone);
    savedColour();
  }

  // The chooser's album Transparent box says nothing of a picture not chosen: opened again (Hypertext
  // properties, "...") after a picture was ticked there and that was cancelled, it shows unticked.
  void chooserBoxUntickedUntilAPictureIsChosen() {
    std::unique_ptr<TMainForm> w;
    int32_t pageColour = 0;
    OpenWithRedBackground(home_, "Writing an ebook", w, pageColour);
    if (QTest::currentTestFailed()) return;
    int opened = 0;
    bool tickedBefore = true, enabledBefore = true;
    SetModalAnswerer([&](QDialog& dialog) {
      if (auto* d = dynamic_cast<TFimmagini*>(&dialog)) {
        if (++opened == 1) return TickTransparentInChooser(*w, *d, [] {});
        auto* box = d->findChild<QCheckBox*>("CBtransI");
        QVERIFY(box && !d->AlbumList().SelectedObject());
        tickedBefore = box->isChecked();
        enabledBefore = box->isEnabled();
        d->findChild<QPushButton*>("BAnnulla")->click();
      } else if (auto* d = qobject_cast<TFopzHyp*>(&dialog)) {
        d->PageControl1->setCurrentIndex(1);
        d->BImmagine->click();
        d->BAnnulla->click();
      } else {
        dialog.reject();
      }
    });
    QVERIFY(ChooseMenuItem(*w, CommandId::HypertextProperties));
    QVERIFY(ChooseMenuItem(*w, CommandId::HypertextProperties));
    QCOMPARE(opened, 2);
    QVERIFY(!tickedBefore);
    QVERIFY(!enabledBefore);
  }
};

QTEST_MAIN(TstPictureRepaint)
#include "tst_picturerepaint.moc"
