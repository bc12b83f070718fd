// The window's dialog services: the stand-ins say plainly that a dialog is not there yet, a property
// panel's reference request reaches the image chooser or the link editor and takes their answer, the
// album's deletion goes to its dialog, the page the user works in is found from the editor, and a dialog
// package registered at start-up takes its slot in every window made afterwards.
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "authoring/commands/DialogServices.h"
#include "common/HexText.h"
#include "dialogs/wrapper/TFloatListBox.h"
#include "dialogs/wrapper/TWrapperPanel.h"
#include "document/NewObject.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/AuthoringHome.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// What a package registered at start-up was asked for.
std::vector<SearchTab> packageSearches;

void InstallSearchPackage(DialogServices& services) {
  services.SetSearchWindow([](CommandContext&, SearchTab tab, SearchStep) { packageSearches.push_back(tab); });
}

}  // namespace

class TstDialogServices : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "book.kdx");
    QVERIFY(!book_.empty());
  }

  // Each dialog not yet in the program answers "cancelled" after an information box that says so; a
  // reference request keeps its number.
  void standInsSayNotYet_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("text");
    QTest::newRow("link editor") << "link" << QString(kNoLinkEditor);
    QTest::newRow("image chooser") << "images" << QString(kNoImageChooser);
    QTest::newRow("page chooser") << "pages" << QString(kNoPageChooser);
    QTest::newRow("object deletion") << "delete" << QString(kNoObjectDeletion);
    QTest::newRow("search window") << "search" << QString(kNoSearchWindow);
    QTest::newRow("picture reference") << "ref21" << QString(kNoImageChooser);
    QTest::newRow("link reference") << "ref23" << QString(kNoLinkEditor);
  }
  void standInsSayNotYet() {
    QFETCH(QString, service);
    QFETCH(QString, text);
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    ScriptedPrompts prompts;  // before the context, which takes the prompts in force
    CommandContext c = w.Context();
    QVERIFY(c.services);
    bool cancelled = false;
    int32_t number = 7;
    if (service == "link") cancelled = !c.services->OpenLinkEditor(c, {}).ok;
    else if (service == "images") cancelled = !c.services->ChooseImages(c, {}).ok;
    else if (service == "pages") cancelled = !c.services->ChoosePages(c).ok;
    else if (service == "delete") cancelled = c.services->DeleteAlbumObjects(c, {}) == 0;
    else if (service == "search") cancelled = (c.services->ShowSearch(c, SearchTab::Word), true);
    else cancelled = (c.services->ChooseObjectReference(c, nullptr, service.mid(3).toInt(), number), number == 7);
    QVERIFY(cancelled);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{text.toStdString()});
    QCOMPARE(prompts.Records()[0].box.kind, PromptKind::Information);
    QVERIFY(w.State().ready);
  }

  // A picture reference opens the chooser on the document's own images at the current one; the chosen
  // image, new to the document, is registered and its number taken. Ready is off while the user chooses.
  void pictureReferenceTakesTheChosenImage() {
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    CommandContext c = w.Context();
    AnsweringDialogs dialogs(*c.services);
    TKDXoggetto* image = NewDocumentObject(&w.Document(), immagine);
    dialogs.imageAnswers.push_back({true, image, {}});
    dialogs.imageAnswers.push_back({false, nullptr, {}});
    int32_t number = 0x0500002a;
    c.services->ChooseObjectReference(c, nullptr, RefPicture, number);
    QCOMPARE(dialogs.imageRequests.size(), size_t(1));
    QCOMPARE(dialogs.imageRequests[0].mode, uint8_t(1));
    QCOMPARE(dialogs.imageRequests[0].initialImage, 0x0500002a);
    QVERIFY(image->Registered());
    QCOMPARE(number, image->Number());
    QCOMPARE(w.Document().ObjectByNumber(number), image);
    const int32_t chosen = number;
    c.services->ChooseObjectReference(c, nullptr, RefPicture, number);  // cancelled
    QCOMPARE(number, chosen);
    QCOMPARE(dialogs.readyWhileAsked, (std::vector<bool>{false, false}));
    QVERIFY(w.State().ready);
  }

  // Codes 22 to 24 open the link editor in its reference mode on the object with the current number; other
  // codes and the help viewer ask nothing.
  void linkReferenceTakesTheChosenTarget_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("helpViewer");
    QTest::addColumn<bool>("asks");
    QTest::newRow("page or file") << 22 << false << true;
    QTest::newRow("text of a page") << 23 << false << true;
    QTest::newRow("main object") << 24 << false << true;
    QTest::newRow("width") << 25 << false << false;
    QTest::newRow("help viewer") << 22 << true << false;
  }
  void linkReferenceTakesTheChosenTarget() {
    QFETCH(int, code);
    QFETCH(bool, helpViewer);
    QFETCH(bool, asks);
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    CommandContext c = w.Context();
    c.state.helpViewerMode = helpViewer;
    AnsweringDialogs dialogs(*c.services);
    TKDXoggetto* cover = PageNamed(w.Document(), "Cover");
    TKDXoggetto* target = PageNamed(w.Document(), "Pictures and tables");
    QVERIFY(cover && target);
    if (asks) dialogs.linkAnswers.push_back({true, target, true, -1});
    int32_t number = cover->Number();
    c.services->ChooseObjectReference(c, nullptr, code, number);
    QCOMPARE(dialogs.linkRequests.size(), size_t(asks ? 1 : 0));
    QCOMPARE(number, asks ? target->Number() : cover->Number());
    if (!asks) return;
    QCOMPARE(dialogs.linkRequests[0].mode, uint8_t(4));
    QCOMPARE(dialogs.linkRequests[0].editedObject, cover);
    QVERIFY(!dialogs.linkRequests[0].onChoose);
    QCOMPARE(dialogs.readyWhileAsked, std::vector<bool>{false});
    // Cancelled, or without a current object: the editor starts with none and the number stays.
    dialogs.linkAnswers.push_back({});
    number = -1;
    c.services->ChooseObjectReference(c, nullptr, code, number);
    QCOMPARE(dialogs.linkRequests[1].editedObject, nullptr);
    QCOMPARE(number, -1);
    // A link the editor made new (an address) joins the e-book, so that its number leads to it.
    TKDXoggetto* address = w.Document().NewLinkObject("http://example.org/");
    dialogs.linkAnswers.push_back({true, address, true, -1});
    c.services->ChooseObjectReference(c, nullptr, code, number);
    QVERIFY(address->Registered());
    QCOMPARE(w.Document().ObjectByNumber(number), address);
  }

  // The user's route: the image-reference button of a wrapper editor asks through the panel's reference
  // event, which its dialog hands to the window; the placeholder names the image chosen.
  void wrapperPanelAsksTheWindow() {
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    CommandContext c = w.Context();
    AnsweringDialogs dialogs(*c.services);
    TKDXoggetto* image = NewDocumentObject(&w.Document(), immagine);
    dialogs.imageAnswers.push_back({true, image, {}});
    TWrapperPanel panel;
    panel.SetCanInsObj(true);
    panel.resize(700, 400);
    panel.show();
    panel.OnGetRif = [&](QObject* sender, int code, int32_t& number) { c.services->ChooseObjectReference(c, sender, code, number); };
    auto* button = panel.findChild<QPushButton*>("BInsImgR");
    QVERIFY(button);
    button->click();
    QCOMPARE(dialogs.imageRequests.size(), size_t(1));
    const std::string marker = "!RefI:" + IntToHexDigits(static_cast<uint32_t>(image->Number()), 8);
    QVERIFY2(panel.Text().find(marker) != std::string::npos, panel.Text().c_str());
  }

  // The album hands its selection to the deletion dialog with Ready off, and is answered 0; the help viewer
  // deletes nothing.
  void albumDeletionGoesToItsDialog() {
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    CommandContext c = w.Context();
    AnsweringDialogs dialogs(*c.services);
    const std::vector<TKDXoggetto*> chosen{PageNamed(w.Document(), "Pictures and tables")};
    QCOMPARE(c.services->DeleteAlbumObjects(c, chosen), 0);
    QCOMPARE(dialogs.deletions, std::vector<std::vector<TKDXoggetto*>>{chosen});
    QCOMPARE(dialogs.readyWhileAsked, std::vector<bool>{false});
    QVERIFY(w.State().ready);
    c.state.helpViewerMode = true;
    QCOMPARE(c.services->DeleteAlbumObjects(c, chosen), 0);
    QCOMPARE(dialogs.deletions.size(), size_t(1));
  }

  // The page the user works in: none before anything is active; then the page view of the text box, of
  // a picture on the page and of a table on it, with the page's text object.
  void currentPageFromTheEditor() {
    {
      TMainForm w(ParseCommandLine({}));
      CommandContext c = w.Context();
      QCOMPARE(c.services->CurrentPageView(), nullptr);
      QCOMPARE(c.services->CurrentPageText(), nullptr);
    }
    TMainForm w(ParseCommandLine({book_}));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    CommandContext c = w.Context();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && box->Page());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 20));
    QCOMPARE(c.services->CurrentPageView(), box->Page());
    QVERIFY(c.services->CurrentPageText());
    QCOMPARE(c.services->CurrentPageText(), box->Page()->EditCopy());
    QCOMPARE(c.services->CurrentPageText()->GetName(), std::string("Cover"));

    QVERIFY(w.Editor()->ShowPage(PageNamed(w.Document(), "Pictures and tables")->Index()));
    box = FirstBox(w);
    QVERIFY(box && box->Page());
    auto* picture = box->findChild<TMyyImage*>();
    auto* table = box->findChild<TMyyTable*>();
    QVERIFY(picture && table);
    for (QWidget* object : {static_cast<QWidget*>(picture), static_cast<QWidget*>(table)}) {
      // The user is in the page's text before clicking the object.
      w.Editor()->SetActiveControl(nullptr);
      box->setFocus(Qt::MouseFocusReason);
      QCoreApplication::processEvents();
      // A point of the object itself, not of a clickable area on it (an area's click follows its link).
      QPoint at(5, 5);
      for (int y = 2; y < object->height() && object->childAt(at); y += 4)
        for (int x = 2; x < object->width() && object->childAt(at); x += 4) at = QPoint(x, y);
      QVERIFY(!object->childAt(at));
      QTest::mouseClick(object, Qt::LeftButton, {}, at);
      QVERIFY2(w.Editor()->ActiveControl() && box->isAncestorOf(w.Editor()->ActiveControl()), object->metaObject()->className());
      QCOMPARE(c.services->CurrentPageView(), box->Page());
      QCOMPARE(c.services->CurrentPageText()->GetName(), std::string("Pictures and tables"));
    }
  }

  // Last, as the registration holds for the rest of the program: a package registered once takes its slot
  // in every window made afterwards, and the command's request reaches it instead of the stand-in.
  void registeredPackageTakesItsSlot() {
    AddDialogPackage(&InstallSearchPackage);
    AddDialogPackage(&InstallSearchPackage);  // once is enough
    TMainForm w(ParseCommandLine({}));
    ScriptedPrompts prompts;
    CommandContext c = w.Context();
    c.services->ShowSearch(c, SearchTab::Replace);
    QCOMPARE(packageSearches, std::vector<SearchTab>{SearchTab::Replace});
    QCOMPARE(c.services->OpenLinkEditor(c, {}).ok, false);  // the other slots keep their stand-ins
    QCOMPARE(prompts.Texts(), std::vector<std::string>{kNoLinkEditor});
  }
};

QTEST_MAIN(TstDialogServices)
#include "tst_dialogservices.moc"
