// Following links in the authoring window on the sample e-book, as a new user tries it: a click on a link
// in preview, Ctrl+click and F2 while editing each show the page the link leads to. Moving between pages
// (the slides or the contents dialog cancelled, the tree of contents shown) is no change of the e-book: it
// is not marked modified and closes without a question.
#include <QAction>
#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "authoring/CommandTable.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "dialogs/pages/TFslides.h"
#include "dialogs/DialogPackages.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/viewer/TFseparato.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "text/TKDXparag.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"

using namespace vellum;

namespace {

// The first linked character of the box's text ("writing an ebook" on the cover).
ParaChar FirstLinkedChar(const TKDXbox& box) {
  for (int32_t p = 0; p < box.Count(); ++p) {
    const auto& records = box.Paragraph(p)->Records();
    for (size_t c = 0; c + 1 < records.size(); ++c)
      if (records[c].link >= 0) return {p, static_cast<int32_t>(c)};
  }
  return {-1, -1};
}

// A point on the top rows of the second character of the link: the line above ends just above it.
QPoint OnLinkTop(const TKDXbox& box, ParaChar at) {
  const TKDXtextPos pos = box.MeasurePos(ParaChar{at.paragraph, at.character + 1});
  return QPoint(pos.x + 2, pos.y + 2);
}

}  // namespace

class TstEditorLinks : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  int writingPage_ = -1;

  struct Window {
    ScriptedPrompts prompts;
    StartRequest request;
    std::unique_ptr<TMainForm> w;
    explicit Window(const std::string& book) : request(ParseCommandLine({book})) {
      AuthoringStartup(request);
      w = std::make_unique<TMainForm>(request);
      w->show();
      w->activateWindow();
    }
    ~Window() {
      if (w) w->State().modified = false;
    }
  };

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "index.kdx");  // its links name index.kdx
    QVERIFY(!book_.empty());
    WriteOption("LastFile", "");
    TKDXset doc;
    QVERIFY(doc.LoadFromFile(book_));
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      if (doc.GetObject(testoHtml, i)->GetName() == "Writing an ebook") writingPage_ = i;
    QVERIFY(writingPage_ > 0);
  }

  // The clickable-area link items run while no area is the target (the text is edited): the box says
  // in plain words what is missing.
  void areaItemsWithoutAnArea_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("special link") << int(CommandId::AreaSpecialLink)
                                  << "Problem detected #2: no clickable area is selected. Right-click a clickable area "
                                     "of a picture to define its special link.";
    QTest::newRow("link to the last anchor") << int(CommandId::AreaLinkToLastAnchor)
                                             << "Problem detected #3: no clickable area is selected. Right-click a "
                                                "clickable area of a picture to link it to the last inserted anchor.";
  }
  void areaItemsWithoutAnArea() {
    QFETCH(int, id);
    QFETCH(QString, text);
    Window win(book_);
    TMainForm& w = *win.w;
    ScriptedPrompts& prompts = win.prompts;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    w.Editor()->SetActiveControl(box);
    CommandContext c = w.Context();
    QVERIFY(AuthoringCommands().Run(static_cast<CommandId>(id), c));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{text.toStdString()});
    QVERIFY(!WindowModified(w.Context()));
  }

  void clickInPreviewFollowsTheLink() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(!w.State().editMode);
    const int cover = w.Editor()->MainPageNumber();
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && box->ReadOnly());
    const ParaChar link = FirstLinkedChar(*box);
    QVERIFY(link.paragraph > 0);
    QTest::mouseClick(box, Qt::LeftButton, {}, OnLinkTop(*box, link));
    QTRY_COMPARE(w.Editor()->MainPageNumber(), writingPage_);
    QVERIFY(cover != writingPage_);
  }

  void ctrlClickWhileEditingFollowsTheLink() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && !box->ReadOnly());
    const ParaChar link = FirstLinkedChar(*box);
    QVERIFY(link.paragraph > 0);
    // A plain click places the caret on the link's line and follows nothing.
    QTest::mouseClick(box, Qt::LeftButton, {}, OnLinkTop(*box, link));
    QCoreApplication::processEvents();
    QCOMPARE(box->CaretParaChar().paragraph, link.paragraph);
    QVERIFY(w.Editor()->MainPageNumber() != writingPage_);
    QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier, OnLinkTop(*box, link));
    QTRY_COMPARE(w.Editor()->MainPageNumber(), writingPage_);
  }

  void f2WhileEditingFollowsTheLink() {
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXbox* box = FirstBox(w);
    QVERIFY(box && !box->ReadOnly());
    const ParaChar link = FirstLinkedChar(*box);
    QVERIFY(link.paragraph > 0);
    box->setFocus();
    box->SelectRange({link.paragraph, link.character + 1}, {link.paragraph, link.character + 1});
    QTest::keyClick(box, Qt::Key_F2);
    QTRY_COMPARE(w.Editor()->MainPageNumber(), writingPage_);
  }

  // A link to the page another frame shows and was edited in: following it stores the frame's edit, which
  // gives that page a new object in the e-book; the link is followed to the page as it now is.
  void linkToThePageEditedInAFrame_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Ctrl+click") << false;
    QTest::newRow("F2") << true;
  }
  void linkToThePageEditedInAFrame() {
    QFETCH(bool, byKey);
    const std::string file = home_.filePath("framed.kdx").toStdString();
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      kdxtest::DividePageZeroIntoTwoRows(doc, 45);  // the rows show pages 1 and 2
      doc.GetObject(testoHtml, 1)->SetFirstStreamText(std::string("<Z S0 >Go <$00000002>below<%> now") + '\0');
      doc.GetObject(testoHtml, 2)->SetFirstStreamText(std::string("<Z S0 >Main text") + '\0');
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(file));
    }
    Window win(file);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    const auto views = w.Editor()->FrameList();
    QVERIFY(views.size() >= 2);
    auto* linking = dynamic_cast<TKDXbox*>(views[0]->MainBox());
    auto* frame = dynamic_cast<TKDXbox*>(views[1]->MainBox());
    QVERIFY(linking && frame);
    QCOMPARE(frame->Page()->SourcePage()->Index(), 2);
    // A click before the first character of the lower frame's text, and words typed there.
    const TKDXtextPos start = frame->MeasurePos(ParaChar{0, 0});
    const QPoint at = hand::InWindow(frame, QPoint(start.x + 1, start.y + start.lineHeight / 2));
    hand::MoveTo(&w, at);
    hand::Press(&w, at);
    hand::Release(&w, at);
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "Typed ");
    QCOMPARE(frame->Paragraph(0)->Text(), std::string("Typed Main text"));
    // The link in the upper frame, to the page the lower one shows.
    const ParaChar link = FirstLinkedChar(*linking);
    QVERIFY(link.paragraph >= 0);
    if (byKey) {
      linking->setFocus();
      linking->SelectRange({link.paragraph, link.character + 1}, {link.paragraph, link.character + 1});
      QTest::keyClick(linking, Qt::Key_F2);
    } else {
      QTest::mouseClick(linking, Qt::LeftButton, Qt::ControlModifier, OnLinkTop(*linking, link));
    }
    QTRY_COMPARE(w.Editor()->MainPageNumber(), 2);
    // Saved and read back: the words typed in the frame are on the page.
    w.Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(file));
    TMemoryStream text;
    QVERIFY(back.GetObject(testoHtml, 2)->CopyFirstStreamTo(text));
    QVERIFY2(text.AsString().find("Typed Main text") != std::string::npos, text.AsString().c_str());
  }

  void movingAroundChangesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("page +1") << "page +1";
    QTest::newRow("page +1, then -1") << "page +1 -1";
    QTest::newRow("ctrl+click on a link") << "ctrl+click";
    QTest::newRow("previous in the history") << "back";
    QTest::newRow("slides cancelled") << "slides";
    QTest::newRow("contents tree shown") << "tree";
    QTest::newRow("contents tree shown in preview") << "tree preview";
    QTest::newRow("contents tree shown and hidden") << "tree twice";
    QTest::newRow("contents dialog cancelled") << "contents";
  }
  void movingAroundChangesNothing() {
    QFETCH(QString, how);
    Window win(book_);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    box->setFocus();
    w.RefreshCommandState();
    QVERIFY(!WindowModified(w.Context()));
    const int cover = w.Editor()->MainPageNumber();
    auto ctrlClick = [&] {
      TKDXbox* now = FirstBox(w);
      const ParaChar link = FirstLinkedChar(*now);
      QVERIFY(link.paragraph > 0);
      QTest::mouseClick(now, Qt::LeftButton, Qt::ControlModifier, OnLinkTop(*now, link));
      QTRY_COMPARE(w.Editor()->MainPageNumber(), writingPage_);
    };
    if (how.startsWith("page +1")) {
      w.Action(CommandId::PagePlus)->trigger();
      QTRY_VERIFY(w.Editor()->MainPageNumber() != cover);
      if (how.endsWith("-1")) {
        w.Action(CommandId::PageMinus)->trigger();
        QTRY_COMPARE(w.Editor()->MainPageNumber(), cover);
      }
    } else if (how == "ctrl+click") {
      ctrlClick();
    } else if (how == "back") {
      ctrlClick();
      w.RefreshCommandState();
      w.Action(CommandId::HistoryBack)->trigger();
      QTRY_COMPARE(w.Editor()->MainPageNumber(), cover);
    } else if (how.startsWith("tree")) {
      if (how.endsWith("preview")) {
        w.Action(CommandId::ReadOnly)->trigger();
        QVERIFY(!w.State().editMode);
      }
      w.Action(CommandId::SeeTocTree)->trigger();
      QVERIFY(w.ContentsTreeVisible());
      if (how.endsWith("twice")) {
        w.Action(CommandId::SeeTocTree)->trigger();
        QVERIFY(!w.ContentsTreeVisible());
      }
    } else if (how == "contents") {
      InstallSearchPackage(w.Services());
      bool shown = false;
      SetModalAnswerer([&shown](QDialog& d) {
        shown = true;
        d.reject();
      });
      w.Action(CommandId::InsertContents)->trigger();
      SetModalAnswerer({});
      QVERIFY(shown);
    } else {
      InstallSlidesDialog(w.Services());
      bool shown = false;
      SetModalAnswerer([&shown](QDialog& d) {
        shown = true;
        d.reject();
      });
      w.Action(CommandId::Slides)->trigger();
      SetModalAnswerer({});
      QVERIFY(shown);
    }
    if (QTest::currentTestFailed()) return;
    QCoreApplication::processEvents();
    w.RefreshCommandState();
    QVERIFY(!WindowModified(w.Context()));
    // Closing asks nothing (the scripted prompts fail the test on any box).
    QVERIFY(w.close());
    QCOMPARE(win.prompts.Texts(), std::vector<std::string>{});
  }

  // A special link into another window (a pop-up, a separate window), clicked in preview on a page with
  // edits not yet stored, asks "Save modifications to current page?". Yes hands the edits to the e-book
  // and the link waits: the next click follows it at once, without asking again. No follows the link at
  // once. A link shown in this window asks nothing: leaving the page stores it. The typed words are in
  // the file read back.
  void specialLinkOnAnEditedPage_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("yes");
    const std::pair<int, const char*> windows[] = {{SpecialLinkRecord::Popup, "popup"},
                                                   {SpecialLinkRecord::NamedWindow, "separate window"},
                                                   {SpecialLinkRecord::CurrentWindow, "this window"}};
    for (const auto& [window, name] : windows)
      for (bool yes : {true, false})
        if (window != SpecialLinkRecord::CurrentWindow) QTest::addRow("%s, %s", name, yes ? "Yes" : "No") << window << yes;
        else if (yes) QTest::addRow("%s", name) << window << yes;
  }
  void specialLinkOnAnEditedPage() {
    QFETCH(int, window);
    QFETCH(bool, yes);
    RegisterDialogPackages();  // the separate windows
    const bool asks = window != SpecialLinkRecord::CurrentWindow;
    const std::string file = home_.filePath("special.kdx").toStdString();
    {
      TKDXset doc;
      doc.NewDocument();
      while (doc.ObjectCount(testoHtml) < 2) kdxtest::AddObject(doc, testoHtml);
      TKDXoggetto* o = kdxtest::AddObject(doc, speclink);
      SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = static_cast<uint8_t>(window);
      r.windowName = window == SpecialLinkRecord::NamedWindow ? "Side" : "";
      r.target = MakeObjectNumber(testoHtml, 1);
      r.anchor = -1;
      r.WriteTo(o->Record());
      doc.GetObject(testoHtml, 0)->SetFirstStreamText("<Z S0 >Start<Z S0 >" + kdxtest::ObjectMarker(o) + "Open it<%> here" + '\0');
      doc.GetObject(testoHtml, 1)->SetFirstStreamText(std::string("<Z S0 >The other page") + '\0');
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(file));
    }
    Window win(file);
    TMainForm& w = *win.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.State().editMode);
    struct Closer {
      ~Closer() {
        for (TFseparato* s : TFseparato::All()) delete s;
      }
    } closer;
    TKDXbox* box = FirstBox(w);
    QVERIFY(box);
    const TKDXtextPos start = box->MeasurePos(ParaChar{0, 0});
    const QPoint into = hand::InWindow(box, QPoint(start.x + 1, start.y + start.lineHeight / 2));
    hand::MoveTo(&w, into);
    hand::Press(&w, into);
    hand::Release(&w, into);
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), "Typed ");
    QCOMPARE(FirstBox(w)->Paragraph(0)->Text(), std::string("Typed Start"));
    w.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(!w.State().editMode);
    QVERIFY(w.EditorModified());
    auto clickLink = [&] {
      TKDXbox* shown = FirstBox(w);
      QVERIFY(shown && shown->ReadOnly());
      const ParaChar link = FirstLinkedChar(*shown);
      QVERIFY(link.paragraph >= 0);
      QTest::mouseClick(shown, Qt::LeftButton, {}, OnLinkTop(*shown, link));
      for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
      }
    };
    auto followed = [&] {
      return window == SpecialLinkRecord::CurrentWindow ? w.Editor()->MainPageNumber() == 1 : TFseparato::All().size() == 1;
    };
    auto storedCover = [&] {
      TMemoryStream text;
      w.Document().GetObject(testoHtml, 0)->CopyFirstStreamTo(text);
      return text.AsString();
    };
    if (asks) win.prompts.QueueAnswer(yes ? PromptAnswer::Yes : PromptAnswer::No);
    clickLink();
    QCOMPARE(win.prompts.Texts(), asks ? std::vector<std::string>{"Save modifications to current page?"} : std::vector<std::string>{});
    if (asks && yes) {
      // The edits are the e-book's now; the link waits for the next click, which asks nothing.
      QVERIFY2(storedCover().find("Typed Start") != std::string::npos, storedCover().c_str());
      QVERIFY(!followed());
      clickLink();
      QCOMPARE(win.prompts.Texts().size(), size_t(1));
    }
    QVERIFY(followed());
    win.prompts.Clear();
    // Back to editing, where the e-book is saved.
    w.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(w.State().editMode);
    w.Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(file));
    TMemoryStream text;
    QVERIFY(back.GetObject(testoHtml, 0)->CopyFirstStreamTo(text));
    QVERIFY2(text.AsString().find("Typed Start") != std::string::npos, text.AsString().c_str());
  }
};

QTEST_MAIN(TstEditorLinks)
#include "tst_editorlinks.moc"
