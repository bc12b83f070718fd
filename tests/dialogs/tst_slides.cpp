// The slides: the chain of timed page changes from the edited page, listed once even when it runs in a
// circle, and written back after slides are removed, added, moved (keys and drag and drop) and timed.
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "convert/html/TKDXtoHtml.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/pages/TFslides.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"

using namespace vellum;

class TstSlides : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::unique_ptr<TMainForm> w_;
  // The pages A, B, C, looked up each time: storing the edited page puts a new object in its place.
  TKDXoggetto* Page(int i) const { return w_->Document().GetObject(testoHtml, i); }

  static TimedChange Timed(const TKDXoggetto* p) { return TimedChange::ReadFrom(p->Record()); }
  static void SetTimed(TKDXoggetto* p, int16_t seconds, const TKDXoggetto* next) {
    TimedChange{seconds, next ? next->Number() : TimedChange::None}.WriteTo(p->Record());
  }
  // The editor leaves its page so the chain can be set in the document's own pages.
  void Chain(int16_t sa, int na, int16_t sb, int nb, int16_t sc, int nc) {
    w_->Editor()->SetMainPageNumber(-1);
    SetTimed(Page(0), sa, na < 0 ? nullptr : Page(na));
    SetTimed(Page(1), sb, nb < 0 ? nullptr : Page(nb));
    SetTimed(Page(2), sc, nc < 0 ? nullptr : Page(nc));
  }
  // Hypertext > Slides... on the cover page A, the dialog played by answer.
  void RunFromMenu(const std::function<void(TFslides&)>& answer) {
    w_->Editor()->SetMainPageNumber(0);
    int met = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFslides*>(&dialog);
      QVERIFY(d);
      ++met;
      answer(*d);
    });
    w_->Action(CommandId::Slides)->trigger();
    SetModalAnswerer(nullptr);
    QCOMPARE(met, 1);
    QCOMPARE(w_->Editor()->MainPageNumber(), 0);
    w_->Editor()->SetMainPageNumber(-1);
  }
  // What a drag of row from the list `from` carries, dropped on the slide list onto slide `onto` (below
  // the last slide when -1) as the mouse brings it: enter, move, drop. True when the drop was taken.
  static bool Drop(TFslides& d, QAbstractItemView* from, int row, int onto) {
    std::unique_ptr<QMimeData> data(from->model()->mimeData({from->model()->index(row, 0)}));
    return DropData(d, data.get(), onto);
  }
  static bool DropData(TFslides& d, const QMimeData* data, int onto) {
    QWidget* target = d.ListView1->viewport();
    const QPoint at = onto >= 0 ? d.ListView1->visualItemRect(d.ListView1->topLevelItem(onto)).center()
                                : QPoint(10, target->height() - 4);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
  int PageRow(const TFslides& d, const TKDXoggetto* page) const {
    for (int r = 0; r < d.KDXListViewPag->count(); ++r)
      if (d.KDXListViewPag->item(r)->data(Qt::UserRole).toInt() == page->Number()) return r;
    return -1;
  }
  std::vector<ObjectNumber> Numbers(std::initializer_list<const TKDXoggetto*> pages) {
    std::vector<ObjectNumber> out;
    for (const TKDXoggetto* p : pages) out.push_back(p->Number());
    return out;
  }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
    w_ = std::make_unique<TMainForm>(ParseCommandLine({book_}));
    InstallSlidesDialog(w_->Services());
    InstallAlbumDialogs(w_->Services());
    w_->show();
    QVERIFY(Page(0) && Page(1) && Page(2));
  }
  void cleanupTestCase() { w_.reset(); }

  // A -> B -> C -> B: the walk ends at B met again, each page listed once; OK writes the same chain.
  void circleEnds() {
    Chain(2, 1, 3, 2, 4, 1);
    w_->State().modified = false;
    std::vector<ObjectNumber> listed;
    std::vector<int> times;
    RunFromMenu([&](TFslides& d) {
      listed = d.SlideNumbers();
      times = d.SlideTimes();
      d.BOk->click();
    });
    QCOMPARE(listed, Numbers({Page(1), Page(2)}));
    QCOMPARE(times, (std::vector<int>{3, 4}));
    QCOMPARE(Timed(Page(0)), (TimedChange{2, Page(1)->Number()}));
    QCOMPARE(Timed(Page(1)), (TimedChange{3, Page(2)->Number()}));
    QCOMPARE(Timed(Page(2)), (TimedChange{4, Page(1)->Number()}));
    QVERIFY(!w_->State().modified);  // the same chain: nothing changed
  }

  // A page without a timed change ends the list with time 0.
  void pageWithoutTimeEndsTheList() {
    Chain(2, 2, -1, -1, -1, -1);
    std::vector<int> times;
    RunFromMenu([&](TFslides& d) {
      QCOMPARE(d.SlideNumbers(), Numbers({Page(2)}));
      times = d.SlideTimes();
      d.BCancel->click();
    });
    QCOMPARE(times, std::vector<int>{0});
  }

  // B deleted with the Delete key: A goes to C, B loses its next page, and C, now last, no longer
  // leads to the removed B. Cancel writes nothing.
  void removedSlidesLoseTheirLinks_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
  }
  void removedSlidesLoseTheirLinks() {
    QFETCH(bool, ok);
    Chain(2, 1, 3, 2, 4, 1);
    w_->State().modified = false;
    RunFromMenu([&](TFslides& d) {
      d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
      QTest::keyClick(d.ListView1, Qt::Key_Delete);
      QCOMPARE(d.SlideNumbers(), Numbers({Page(2)}));
      (ok ? d.BOk : d.BCancel)->click();
    });
    QCOMPARE(w_->State().modified, ok);
    if (ok) {
      QCOMPARE(Timed(Page(0)), (TimedChange{2, Page(2)->Number()}));
      QCOMPARE(Timed(Page(1)).target, TimedChange::None);
      QCOMPARE(Timed(Page(2)), (TimedChange{4, TimedChange::None}));
    } else {
      QCOMPARE(Timed(Page(0)), (TimedChange{2, Page(1)->Number()}));
      QCOMPARE(Timed(Page(1)), (TimedChange{3, Page(2)->Number()}));
      QCOMPARE(Timed(Page(2)), (TimedChange{4, Page(1)->Number()}));
    }
  }

  // A page added after the selected slide, moved up with Ctrl+Q and down with Ctrl+A, and timed: the
  // chain follows the list's order with each slide's time; a page already listed is only selected.
  void addMoveAndTime() {
    Chain(2, 1, -1, -1, -1, -1);
    RunFromMenu([&](TFslides& d) {
      QCOMPARE(d.SlideNumbers(), Numbers({Page(1)}));
      d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
      for (int r = 0; r < d.KDXListViewPag->count(); ++r)
        if (d.KDXListViewPag->item(r)->data(Qt::UserRole).toInt() == Page(2)->Number()) d.KDXListViewPag->setCurrentRow(r);
      d.Etempo->setValue(6);
      d.BAddPage->click();
      QCOMPARE(d.SlideNumbers(), Numbers({Page(1), Page(2)}));
      d.BAddPage->click();  // already listed
      QCOMPARE(d.SlideNumbers(), Numbers({Page(1), Page(2)}));
      QTest::keyClick(d.ListView1, Qt::Key_Q, Qt::ControlModifier);
      QCOMPARE(d.SlideNumbers(), Numbers({Page(2), Page(1)}));
      QTest::keyClick(d.ListView1, Qt::Key_A, Qt::ControlModifier);
      QCOMPARE(d.SlideNumbers(), Numbers({Page(1), Page(2)}));
      d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
      d.EtempoCorr->setValue(9);
      QCOMPARE(d.SlideTimes(), (std::vector<int>{9, 6}));
      d.BOk->click();
    });
    QCOMPARE(Timed(Page(0)), (TimedChange{2, Page(1)->Number()}));
    QCOMPARE(Timed(Page(1)), (TimedChange{9, Page(2)->Number()}));
    QCOMPARE(Timed(Page(2)), (TimedChange{-1, TimedChange::None}));
  }

  // On page B without a time of its own: time 5, "Add selected page" with C, then with the cover A:
  // the chain runs in the order added, B shown for the time given; the e-book saved and read back keeps
  // it, the dialog opened again on B lists it, and the web export moves on after 5 seconds (and not from
// a page whose time is negative).
  void chainMadeInTheDialogRuns() {
    Chain(-1, -1, -1, -1, -1, -1);
    w_->Editor()->SetMainPageNumber(1);
    int met = 0;
    const auto addPage = [&](TFslides& d, const TKDXoggetto* page) {
      QListWidget* list = d.KDXListViewPag;
      QListWidgetItem* item = list->item(PageRow(d, page));
      list->scrollToItem(item);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
      QCOMPARE(list->currentItem(), item);
      d.BAddPage->click();
    };
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFslides*>(&dialog);
      QVERIFY(d);
      ++met;
      QVERIFY(d->SlideNumbers().empty());
      d->Etempo->setValue(5);
      addPage(*d, Page(2));
      addPage(*d, Page(0));
      QCOMPARE(d->SlideNumbers(), Numbers({Page(2), Page(0)}));
      d->BOk->click();
    });
    w_->Action(CommandId::Slides)->trigger();
    SetModalAnswerer(nullptr);
    QCOMPARE(met, 1);
    w_->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    QVERIFY(back.LoadFromFile(book_));
    QCOMPARE(Timed(back.GetObject(testoHtml, 1)), (TimedChange{5, Page(2)->Number()}));
    QCOMPARE(Timed(back.GetObject(testoHtml, 2)), (TimedChange{5, Page(0)->Number()}));
    QCOMPARE(Timed(back.GetObject(testoHtml, 0)).target, TimedChange::None);

    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFslides*>(&dialog);
      ++met;
      QCOMPARE(d->SlideNumbers(), Numbers({Page(2), Page(0)}));
      QCOMPARE(d->SlideTimes(), (std::vector<int>{5, 0}));
      d->BCancel->click();
    });
    w_->Action(CommandId::Slides)->trigger();
    SetModalAnswerer(nullptr);
    QCOMPARE(met, 2);
    w_->Editor()->SetMainPageNumber(-1);

    QTemporaryDir web;
    TKDXtoHtml conv;
    conv.LinkedKDXset = &back;
    conv.ExportPath = web.path().toStdString();
    // Both pages of the chain are exported: a timed change to a page the export does not write is left out.
    conv.ExportPages({1, 2});
    QFile page(web.filePath(QString::fromStdString(conv.TargetFileName(*back.GetObject(testoHtml, 1), 0))));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString target = QString::fromStdString(conv.TargetFileName(*back.GetObject(testoHtml, 2), 0));
    QVERIFY(QString::fromLatin1(page.readAll()).contains("HTTP-EQUIV=\"refresh\" CONTENT=\"5;URL=" + target + "\""));
    // A page whose time is negative ends the chain on the web too: it keeps its next page but moves on to none.
    TimedChange{-1, back.GetObject(testoHtml, 1)->Number()}.WriteTo(back.GetObject(testoHtml, 2)->Record());
    conv.ExportPages({1, 2});
    QFile last(web.filePath(target));
    QVERIFY(last.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromLatin1(last.readAll()).contains("refresh"));
  }

  // Drag and drop: a page dropped from the page list onto slide B goes before it with the time to give;
  // a slide dragged up goes before the slide it is dropped on, dragged down after it; data from outside
  // the dialog is refused. OK writes the chain in the new order.
  void dragAndDropReorders() {
    Chain(2, 1, -1, -1, -1, -1);
    WriteOption("SlidePreview", "1");
    RunFromMenu([&](TFslides& d) {
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      QCOMPARE(d.SlideNumbers(), Numbers({Page(1)}));
      d.Etempo->setValue(7);
      QVERIFY(Drop(d, d.KDXListViewPag, PageRow(d, Page(2)), 0));
      QCOMPARE(d.SlideNumbers(), Numbers({Page(2), Page(1)}));
      QCOMPARE(d.SlideTimes(), (std::vector<int>{7, 0}));
      QCOMPARE(d.Preview->MainPageNumber(), int(Page(2)->Index()));

      QVERIFY(Drop(d, d.ListView1, 1, 0));  // B up onto C: before it
      QCOMPARE(d.SlideNumbers(), Numbers({Page(1), Page(2)}));
      QCOMPARE(d.Preview->MainPageNumber(), int(Page(1)->Index()));
      QVERIFY(Drop(d, d.ListView1, 0, 1));  // B down onto C: after it
      QCOMPARE(d.SlideNumbers(), Numbers({Page(2), Page(1)}));
      QCOMPARE(d.SlideTimes(), (std::vector<int>{7, 0}));

      QMimeData foreign;
      foreign.setText(QString::number(Page(0)->Number()));
      QVERIFY(!DropData(d, &foreign, 0));
      QCOMPARE(d.SlideNumbers(), Numbers({Page(2), Page(1)}));
      d.BOk->click();
    });
    QCOMPARE(Timed(Page(0)), (TimedChange{2, Page(2)->Number()}));
    QCOMPARE(Timed(Page(2)), (TimedChange{7, Page(1)->Number()}));
    QCOMPARE(Timed(Page(1)), (TimedChange{-1, TimedChange::None}));
  }

  // "Preview" on: the slide chosen is shown, and shown again when the preview is switched back on; off,
  // the preview shows no page. The choice is kept for the next time.
  void previewShowsTheChosenSlide() {
    Chain(2, 1, 3, 2, -1, -1);
    WriteOption("SlidePreview", "1");
    RunFromMenu([&](TFslides& d) {
      QVERIFY(d.CBpreview->isChecked());
      d.ListView1->setCurrentItem(d.ListView1->topLevelItem(1));
      QCOMPARE(d.Preview->MainPageNumber(), int(Page(2)->Index()));
      d.CBpreview->setChecked(false);
      QCOMPARE(d.Preview->MainPageNumber(), -1);
      d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
      QCOMPARE(d.Preview->MainPageNumber(), -1);
      d.CBpreview->setChecked(true);
      QCOMPARE(d.Preview->MainPageNumber(), int(Page(1)->Index()));
      d.CBpreview->setChecked(false);
      d.BCancel->click();
    });
    QCOMPARE(ReadOption("SlidePreview"), std::string("0"));
  }

  // Every command that keeps the caret's place while a window of its own is up, or while the e-book is
  // written, puts it back where it was: on a long page, below its first screen, after a word typed there
  // (the page is stored and shown again), it is in its box at its place and in view. The album opens by
  // its menu item and by a link to an address followed while editing (Ctrl+click on the link).
  void caretBelowTheFirstScreenInView_data() {
    QTest::addColumn<QString>("route");
    for (const char* route : {"Hypertext > Slides...", "album, menu item", "album, Ctrl+click on an address link", "File > Save"})
      QTest::newRow(route) << QString(route);
  }
  void caretBelowTheFirstScreenInView() {
    QFETCH(QString, route);
    TKDXframeSet* editor = w_->Editor();
    editor->SetMainPageNumber(-1);
    std::string text;
    for (int i = 1; i <= 80; ++i) text += "<Z S0 >Line " + std::to_string(i);
    text += "<Z S0 >The end";
    Page(0)->SetFirstStreamText(text + '\0');
    if (w_->State().editMode == false) w_->Action(CommandId::ReadOnly)->trigger();
    QVERIFY(w_->State().editMode);
    editor->SetMainPageNumber(0);
    w_->resize(800, 600);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    QCoreApplication::processEvents();
    auto* box = dynamic_cast<TKDXbox*>(editor->FrameList().front()->MainBox());
    QVERIFY(box && box->Page());
    TKDXpage* page = box->Page();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(40, 10));
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_End);
    // A word typed there: the page is stored and shown again.
    QTest::keyClicks(box, " more");
    QCoreApplication::processEvents();
    ParaChar end = box->CaretParaChar();
    QCOMPARE(end.paragraph, box->Count() - 6);
    QVERIFY(w_->EditorModified());
    QVERIFY(page->verticalScrollBar()->value() > 0);
    const bool byLink = route.startsWith("album, Ctrl");
    QPoint onLink;
    if (byLink) {
      // The line's first word becomes a link to an address; a click on it puts the caret there.
      TKDXoggetto* address = new TKDXoggetto;
      address->SetOwner(&w_->Document());
      address->SetKind(internetLink);
      address->ResetToDefaults();
      address->InitContent();
      address->SetName("http://example.org/");
      address->Register(-1);
      box->SelectRange(ParaChar{end.paragraph, 0}, ParaChar{end.paragraph, 4});
      box->TextAttributes().InsertLink(address);
      const TKDXtextPos at = box->MeasurePos(ParaChar{end.paragraph, 2});
      onLink = hand::InWindow(box, QPoint(at.x + 1, at.y + 2));
      hand::Press(w_.get(), onLink);
      hand::Release(w_.get(), onLink);
      QCoreApplication::processEvents();
      end = box->CaretParaChar();
      QCOMPARE(end.paragraph, box->Count() - 6);
      QVERIFY(end.character > 0 && end.character < 4);
      QVERIFY(!box->SelExists);
    }

    int met = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++met;
      d.done(0);  // Cancel
    });
    if (route == "Hypertext > Slides...") {
      w_->Action(CommandId::Slides)->trigger();
    } else if (route == "album, menu item") {
      w_->Action(CommandId::Album)->trigger();
    } else if (byLink) {
      hand::Press(w_.get(), onLink, Qt::LeftButton, Qt::ControlModifier);
      hand::Release(w_.get(), onLink, Qt::LeftButton, Qt::ControlModifier);
      QTRY_COMPARE(met, 1);
    } else {
      met = 1;  // no window of its own
      w_->Action(CommandId::FileSave)->trigger();
      QVERIFY(!w_->EditorModified());
    }
    SetModalAnswerer(nullptr);
    QCOMPARE(met, 1);
    QCOMPARE(editor->MainPageNumber(), 0);
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(20);
    }
    box = dynamic_cast<TKDXbox*>(editor->FrameList().front()->MainBox());
    QVERIFY(box && box->Page());
    page = box->Page();
    QCOMPARE(editor->ActiveControl(), static_cast<QWidget*>(box));
    QCOMPARE(box->CaretParaChar().paragraph, end.paragraph);
    QCOMPARE(box->CaretParaChar().character, end.character);
    QCOMPARE(box->Paragraph(end.paragraph)->Text(), std::string("Line 76 more"));
    QVERIFY(!box->SelExists);
    const TKDXtextPos at = box->MeasurePos(end);
    const QPoint inView = box->mapTo(page->viewport(), QPoint(at.x, at.y));
    QVERIFY2(page->viewport()->rect().contains(inView) && page->viewport()->rect().contains(inView + QPoint(0, at.lineHeight - 1)),
             qPrintable(QString("caret at %1,%2 in a view of %3 high").arg(inView.x()).arg(inView.y()).arg(page->viewport()->height())));
    editor->SetMainPageNumber(-1);
  }
};

QTEST_MAIN(TstSlides)
#include "tst_slides.moc"
