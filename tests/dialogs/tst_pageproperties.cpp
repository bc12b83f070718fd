// The page properties (Ctrl+F11): every field stored and shown again, the page refreshed only when its
// header or footer changed, "defined here" without a page refused, and OK after the page went away.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QMenu>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "common/OptionStore.h"
#include "dialogs/pages/TFpropTesto.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KdxMessages.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/MainWindowProbes.h"
#include "support/FramePagesBook.h"
#include "views/frames/TKDXFrame.h"
#include "authoring/CommandPopups.h"
#include "views/objects/TKDXpictureDisplay.h"

using namespace vellum;

namespace {

// Counts the page refreshes posted to the editor.
struct RefreshCounter : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (KdxMessageEvent::IsKdxMessage(e) && static_cast<KdxMessageEvent*>(e)->id == MSG_KDX_SHOWPAGE) ++count;
    return false;
  }
};

struct Window {
  TMainForm w;
  AnsweringDialogs answers;
  RefreshCounter refreshes;
  explicit Window(const std::string& book) : w(ParseCommandLine({book})), answers(w.Services()) {
    InstallPageDialogs(w.Services());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(FirstBox(w));
    FirstBox(w)->setFocus();
    w.Editor()->installEventFilter(&refreshes);
  }
  // Ctrl+F11 in the page; the posted messages are handled afterwards.
  void Open() {
    QTest::keyClick(FirstBox(w), Qt::Key_F11, Qt::ControlModifier);
    QTest::qWait(20);
  }
  TKDXoggetto* Page(int i) { return w.Document().GetObject(testoHtml, i); }
};

// Saves as path a new e-book whose page is shown in a frame inside another.
bool SaveFramedBook(const std::string& path) {
  kdxtest::Book framed;
  return framed.doc.SaveToFile(path);
}

// The window on such an e-book, at a size that shows both frames, with the page dialogs.
struct FramedWindow {
  TMainForm w;
  AnsweringDialogs answers;
  explicit FramedWindow(const std::string& book) : w(ParseCommandLine({book})), answers(w.Services()) {
    InstallPageDialogs(w.Services());
    w.resize(800, 600);
    w.show();
    w.activateWindow();
  }
};

}  // namespace

class TstPageProperties : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
  }
  void cleanup() { SetModalAnswerer(nullptr); }

  // Every field the dialog edits is stored on OK and shown again the next time; the page is shown
  // again because its header and footer changed, and its view takes the new background at once.
  void everyFieldRoundTrip() {
    Window win(book_);
    TKDXset& doc = win.w.Document();
    TKDXoggetto* image = doc.GetObject(immagine, 0);
    QVERIFY(image);
    win.answers.imageAnswers.push_back({true, image, {}});
    win.answers.linkAnswers.push_back({true, win.Page(1), true, -1});  // header
    win.answers.linkAnswers.push_back({true, win.Page(2), true, -1});  // footer
    win.answers.linkAnswers.push_back({true, win.Page(2), true, -1});  // next page
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      QCOMPARE(d->PageControl1->currentIndex(), int(TFpropTesto::TabText));
      QVERIFY(!d->PageControl1->isTabVisible(TFpropTesto::TabFrame));  // the cover fills the editor
      d->EditTit->setText("Renamed cover");
      d->SColSfondo2->SetColorValue(0x00336699);
      d->BVisImmagine->click();
      // The chosen picture shows itself, not only its name.
      QVERIFY(d->ImageSf->Picture() && d->ImageSf->Picture()->Width() > 0);
      d->CBfixed->setChecked(true);
      d->Bhead->click();
      d->RGfoot[TFpropTesto::PartHere]->click();  // no footer page yet: the choice opens at once
      d->PageControl1->setCurrentIndex(TFpropTesto::TabMore);
      d->CBchangepage->setChecked(true);
      d->BscegliPagC->click();
      d->Ecambia->setValue(7);
      d->BOk->click();
    });
    win.Open();
    QCOMPARE(win.answers.linkRequests.size(), size_t(3));
    QCOMPARE(int(win.answers.linkRequests[0].mode), 5);
    QCOMPARE(win.refreshes.count, 1);
    TKDXpage* view = win.w.Services().CurrentPageView();
    QVERIFY(view);
    const TKDXrecord& r = view->EditCopy()->Record();
    QCOMPARE(r.Str(5, 71), std::string("Renamed cover"));
    const PageColours colours = PageColours::ReadFrom(r);
    QCOMPARE(colours.background, 0x00336699);
    QCOMPARE(colours.backgroundPicture, int32_t(image->Index()));
    QVERIFY(colours.FixedBackground());
    QCOMPARE(HeaderFooter::ReadFrom(r), (HeaderFooter{win.Page(1)->Number(), win.Page(2)->Number()}));
    QCOMPARE(TimedChange::ReadFrom(r), (TimedChange{7, win.Page(2)->Number()}));

    // Shown again as stored; Cancel keeps it.
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      QCOMPARE(d->EditTit->text(), QString("Renamed cover"));
      QCOMPARE(d->SColSfondo2->ColorValue(), 0x00336699u);
      QVERIFY(d->CBsfondo->isChecked());
      QCOMPARE(d->BackgroundImage(), image);
      QVERIFY(d->CBfixed->isChecked());
      QCOMPARE(d->HeaderPage(), win.Page(1));
      QCOMPARE(d->FooterPage(), win.Page(2));
      QVERIFY(d->RGhead[TFpropTesto::PartHere]->isChecked());
      QVERIFY(d->CBchangepage->isChecked());
      QCOMPARE(d->NextPage(), win.Page(2));
      QCOMPARE(d->Ecambia->value(), 7);
      QCOMPARE(d->PassLabel->text(), QString("Pass: [none]"));
      d->EditTit->setText("Not stored");
      d->BAnnulla->click();
    });
    win.Open();
    QCOMPARE(win.w.Services().CurrentPageView()->EditCopy()->Record().Str(5, 71), std::string("Renamed cover"));
  }

  // The status bar names the page by its title as Page properties left it, at once.
  void statusBarShowsTheNewTitle() {
    Window win(book_);
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      d->EditTit->setText("Retitled page");
      d->BOk->click();
    });
    win.Open();
    auto* panel = win.w.findChild<QLabel*>("StatusPanel3");
    QVERIFY(panel);
    QVERIFY2(panel->text().startsWith("Text: \"Retitled page\""), qPrintable(panel->text()));
    win.w.State().modified = false;
  }

  // Only a change of the header or footer shows the page again: the footer alone does, the title
  // alone does not. A timed change is kept as stored when "More functions" was never shown.
  void refreshOnlyForHeaderOrFooter_data() {
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("footer only") << true << 1;
    QTest::newRow("title only") << false << 0;
  }
  void refreshOnlyForHeaderOrFooter() {
    QFETCH(bool, footer);
    QFETCH(int, refreshes);
    Window win(book_);
    TKDXrecord& r = win.w.Services().CurrentPageView()->EditCopy()->Record();
    TimedChange{5, win.Page(1)->Number()}.WriteTo(r);
    const int32_t was = HeaderFooter::ReadFrom(r).footer;
    const int32_t footerAfter = !footer ? was : was == HeaderFooter::None ? HeaderFooter::DocumentPart : HeaderFooter::None;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      if (footer) d->RGfoot[footerAfter == HeaderFooter::None ? TFpropTesto::PartNone : TFpropTesto::PartGlobal]->click();
      else d->EditTit->setText("Only the title");
      d->SColSfondo2->SetColorValue(0x00336699);
      d->BOk->click();
    });
    win.Open();
    QCOMPARE(win.refreshes.count, refreshes);
    // The new background colour shows at once, also when the page is not shown again.
    QCoreApplication::processEvents();
    TKDXbox* box = FirstBox(win.w);
    QVERIFY(box);
    QCOMPARE(box->BackColor(), 0x00336699);
    const QImage shown = box->grab().toImage();
    QCOMPARE(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(0x99, 0x66, 0x33));
    const TKDXrecord& after = win.w.Services().CurrentPageView()->EditCopy()->Record();
    QCOMPARE(TimedChange::ReadFrom(after), (TimedChange{5, win.Page(1)->Number()}));
    QCOMPARE(HeaderFooter::ReadFrom(after).footer, footerAfter);
  }

  // "defined here" without a page: the page choice opens; cancelled, OK is refused with a message and
  // the dialog stays open.
  void definedHereWithoutPageRefused() {
    Window win(book_);
    ScriptedPrompts prompts;
    win.answers.linkAnswers.push_back({});  // the page choice cancelled
    int okResult = -1;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      d->PageControl1->setCurrentIndex(TFpropTesto::TabHeader);
      d->RGhead[TFpropTesto::PartHere]->click();
      QVERIFY(!d->HeaderPage());
      d->BOk->click();
      okResult = d->result();
      d->BAnnulla->click();
    });
    const HeaderFooter before = HeaderFooter::ReadFrom(win.w.Services().CurrentPageView()->EditCopy()->Record());
    win.Open();
    QCOMPARE(okResult, 0);  // still open
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Choose the header page, or another header."});
    QCOMPARE(HeaderFooter::ReadFrom(win.w.Services().CurrentPageView()->EditCopy()->Record()), before);
  }

  // "Page properties..." of a frame's pop-up menu edits the page of the frame the menu was opened on,
  // not that of the frame being edited.
  void popupAsksAboutItsOwnFrame() {
    const std::string book = home_.path().toStdString() + "/framed-popup.kdx";
    QVERIFY(SaveFramedBook(book));
    FramedWindow win(book);
    TMainForm& w = win.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const auto views = w.Editor()->FrameList();
    QCOMPARE(views.size(), size_t(2));
    auto* edited = dynamic_cast<TKDXbox*>(views[1]->MainBox());
    auto* other = dynamic_cast<TKDXbox*>(views[0]->MainBox());
    QVERIFY(edited && other);
    edited->setFocus();
    w.Editor()->SetActiveControl(edited);
    w.RefreshCommandState();
    const TKDXoggetto* asked = nullptr;
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      asked = d->EditedPage;
      d->BAnnulla->click();
    });
    RightClick(other, QPoint(6, 6));
    QMenu* menu = w.Popup(PopupId::FrameChild);
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction* properties = menu->findChild<QAction*>("Proprietpagina1");
    QVERIFY(properties && properties->isVisible() && properties->isEnabled());
    // Whatever the editor edits meanwhile, the menu's command is about the frame it was opened on.
    w.Editor()->SetActiveControl(edited);
    properties->trigger();
    menu->hide();
    QTest::qWait(20);
    QVERIFY(asked);
    QCOMPARE(asked, static_cast<const TKDXoggetto*>(views[0]->EditCopy()));
    QVERIFY(asked != views[1]->EditCopy());
  }

  // A page shown in a frame inside another: its frame's fields are shown and stored, the parent's bar
  // too, and a page chosen from the list is shown in the frame. Without a visit to the frame tab the
  // frame stays as it was.
  void frameFieldsOfAFramedPage_data() {
    QTest::addColumn<bool>("visit");
    QTest::newRow("frame tab visited") << true;
    QTest::newRow("not visited") << false;
  }
  void frameFieldsOfAFramedPage() {
    QFETCH(bool, visit);
    const std::string book = home_.path().toStdString() + "/framed-" + QTest::currentDataTag() + ".kdx";
    QVERIFY(SaveFramedBook(book));
    FramedWindow win(book);
    TMainForm& w = win.w;
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const auto views = w.Editor()->FrameList();
    QCOMPARE(views.size(), size_t(2));
    TKDXFrame* frame = OwnerFrame(views[1]);
    QVERIFY(frame && frame->ParentFrame());
    const TFrameRecord before = frame->Record();
    auto* box = dynamic_cast<TKDXbox*>(views[1]->MainBox());
    QVERIFY(box);
    box->setFocus();
    TKDXoggetto* target = w.Document().GetObject(testoHtml, 3);
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      QVERIFY(d->PageControl1->isTabVisible(TFpropTesto::TabFrame));
      if (visit) d->PageControl1->setCurrentIndex(TFpropTesto::TabFrame);
      QCOMPARE(d->EditTitCor->text(), QString("Main"));
      QVERIFY(d->RGdim[szRest]->isChecked());
      QVERIFY(d->RGnuova[TFpropTesto::FrameExisting]->isChecked());
      QCOMPARE(d->KDXListViewPag->currentItem()->text(), QString::fromStdString(w.Document().GetObject(testoHtml, 2)->GetName()));
      d->EditTitCor->setText("Renamed frame");
      d->CBborder->setChecked(!before.Border());
      d->EditSpaz->setValue(7);
      d->RGdim[szPixels]->click();
      d->EditPerc->setValue(20000);
      QCOMPARE(d->EditPerc->value(), 10000);  // the pixels' maximum
      d->EditPerc->setValue(150);
      d->KDXListViewPag->setCurrentRow(3);
      d->BOk->click();
    });
    QTest::keyClick(box, Qt::Key_F11, Qt::ControlModifier);
    QTest::qWait(20);
    if (!visit) {
      QVERIFY(frame->Record() == before);
      QCOMPARE(frame->PageObject(), w.Document().GetObject(testoHtml, 2));
      return;
    }
    const TFrameRecord& r = frame->Record();
    QCOMPARE(r.Name(), std::string("Renamed frame"));
    QCOMPARE(r.Border(), !before.Border());
    QCOMPARE(int(frame->ParentFrame()->Record().BarWidth()), 7);
    QCOMPARE(int(r.SizeKind()), int(szPixels));
    QCOMPARE(r.Pixels(), 150);
    QCOMPARE(r.Page(), 3);
    QCOMPARE(frame->PageObject(), target);
  }

  // The header preview shows the header page chosen, "none" shows nothing; a link followed in the header
  // preview makes its page the header.
  void previewsFollowTheChoice() {
    Window win(book_);
    win.answers.linkAnswers.push_back({true, win.Page(0), true, -1});
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      d->PageControl1->setCurrentIndex(TFpropTesto::TabHeader);
      d->RGfoot[TFpropTesto::PartNone]->click();
      QCOMPARE(d->ICfooter->MainPageNumber(), -1);
      d->RGhead[TFpropTesto::PartHere]->click();  // the page choice opens: the cover
      QCOMPARE(d->ICheader->MainPageNumber(), 0);
      d->ICheader->DoLinkClick(d->ICheader->ActiveControl(), win.Page(1));  // a link to page 1 clicked
      QTRY_COMPARE(d->ICheader->MainPageNumber(), 1);
      QCOMPARE(d->HeaderPage(), win.Page(1));
      QVERIFY(d->RGhead[TFpropTesto::PartHere]->isChecked());
      d->BAnnulla->click();
    });
    win.Open();
  }

  // The page left while the dialog was open: OK stores nothing and says so.
  void pageGoneBeforeOk() {
    Window win(book_);
    ScriptedPrompts prompts;
    TKDXoggetto* cover = win.Page(0);
    SetModalAnswerer([&](QDialog& dialog) {
      auto* d = qobject_cast<TFpropTesto*>(&dialog);
      QVERIFY(d);
      d->EditTit->setText("Lost");
      win.w.Editor()->SetMainPageNumber(1);
      d->BOk->click();
    });
    win.Open();
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The page is no longer shown: its properties were not stored."});
    QVERIFY(cover->Record().Str(5, 71) != "Lost");
    QCOMPARE(win.w.Editor()->MainPageNumber(), 1);
  }
};

QTEST_MAIN(TstPageProperties)
#include "tst_pageproperties.moc"
