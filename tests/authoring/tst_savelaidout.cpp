// Saving after the shown page was laid out again while it holds an independent frame: the frame set of
// the frame is made anew and the old one freed, and File > Save walks the document's views while the
// page is left (under the sanitizers a freed view met there fails the run). Two routes reach it: the
// independent-frame dialog with a link followed in its preview, and a style changed in Format > Styles....
// Each time the e-book saved is opened again and holds what was made.
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>
#include <filesystem>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TFlistErr.h"
#include "common/OptionStore.h"
#include "dialogs/frames/FramesPackage.h"
#include "dialogs/frames/TFFloat.h"
#include "dialogs/styles/TFstili.h"
#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "text/StyleRecord.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyyFloating.h"

using namespace vellum;

namespace {

// The point in the middle of the last link of the box's text; (-1, -1) when it has none.
QPoint LastLinkPoint(const TKDXbox& box) {
  QPoint at(-1, -1);
  for (int32_t p = 0; p < box.Count(); ++p) {
    const auto& records = box.Paragraph(p)->Records();
    for (int32_t c = 0; c + 1 < static_cast<int32_t>(records.size()); ++c) {
      if (records[size_t(c)].link < 0) continue;
      const TKDXtextPos pos = box.MeasurePos(ParaChar{p, c});
      const TKDXtextPos next = box.MeasurePos(ParaChar{p, c + 1});
      if (pos.lineHeight > 0 && next.y == pos.y) at = QPoint((pos.x + next.x) / 2, pos.y + pos.lineHeight / 2);
    }
  }
  return at;
}

TMyyFloating* FloatingOn(const TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  return box ? box->findChild<TMyyFloating*>() : nullptr;
}

void Save(TMainForm& w) {
  w.RefreshCommandState();
  QVERIFY(w.Action(CommandId::FileSave)->isEnabled());
  w.Action(CommandId::FileSave)->trigger();
  QCoreApplication::processEvents();
  QVERIFY(!w.State().modified);
}

}  // namespace

class TstSaveLaidOut : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }
  void cleanup() { SetModalAnswerer(nullptr); }

  // Insert > Floating frame... on the cover; in the preview the "cover" link is clicked, OK refuses the
  // frame's own page with a warning, Back returns to page 1 and OK makes the frame; File > Save. The
  // e-book opened again shows the frame on the cover with page 1 in it.
  void saveAfterTheFloatingFrameDialog() {
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/dialog.kdx";
    QVERIFY(WriteSampleEbook(book));
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      InstallFrameDialogs(w->Services());
      TKDXbox* box = FirstBox(*w);
      QVERIFY(box);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_End);  // the frame goes at the end of the title
      w->RefreshCommandState();
      int clicked = 0, shownAfterBack = -1;
      SetModalAnswerer([&](QDialog& dialog) {
        auto* d = qobject_cast<TFFloat*>(&dialog);
        QVERIFY(d && d->InsiemeCornici1);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        TKDXCustomFrameSet* preview = d->InsiemeCornici1;
        QCOMPARE(preview->MainPageNumber(), 1);
        auto* shown = dynamic_cast<TKDXbox*>(preview->FrameList().front()->MainBox());
        QVERIFY(shown);
        const QPoint link = LastLinkPoint(*shown);
        QVERIFY(link.x() >= 0);
        const QPoint at = hand::InWindow(shown, link);
        hand::MoveTo(d, at);
        hand::Press(d, at);
        hand::Release(d, at);
        QTRY_COMPARE(preview->MainPageNumber(), 0);  // the cover, in the preview
        clicked = 1;
        d->BOk->click();  // refused: the frame would show its own page
        QVERIFY(d->isVisible());
        d->SpeedButton1->click();  // Back
        shownAfterBack = preview->MainPageNumber();
        d->BOk->click();
      });
      w->Action(CommandId::InsertFloatingFrame)->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(clicked, 1);
      QCOMPARE(shownAfterBack, 1);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{kPageInSelf});
      prompts.Clear();
      TMyyFloating* frame = FloatingOn(*w);
      QVERIFY(frame);
      QCOMPARE(frame->Model()->Record().I32(108), 1);
      Save(*w);
      QCOMPARE(w->Editor()->MainPageNumber(), 0);  // the page is shown again after the save
      QVERIFY(FloatingOn(*w));
    }
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    TMyyFloating* frame = FloatingOn(*again);
    QVERIFY(frame);
    QCOMPARE(frame->Model()->Record().I32(108), 1);
    again->State().modified = false;
  }

  // The cover holds a stored independent frame; Format > Styles..., Body made italic, OK lays the pages
  // out again; File > Save. Opened again, Body is italic and the frame is still there.
  void saveAfterAStyleChange() {
    ScriptedPrompts prompts;
    const std::string book = home_.path().toStdString() + "/styles.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      TKDXoggetto* floating = kdxtest::AddIndependentFrame(doc, 1, 220, 90);
      TKDXoggetto* cover = doc.GetObject(testoHtml, doc.CoverPageNumber());
      std::string text = cover->FirstMemoryStream()->AsString();
      text.insert(text.find('\0'), "<Z S0 >Frame " + kdxtest::ObjectMarker(floating));
      cover->SetFirstStreamText(text);
      doc.MakeBackup = false;
      QVERIFY(doc.SaveToFile(book));
    }
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      InstallStyleDialogs(w->Services());
      QVERIFY(FloatingOn(*w));
      TKDXbox* box = FirstBox(*w);
      box->setFocus();
      int met = 0;
      SetModalAnswerer([&](QDialog& dialog) {
        auto* d = qobject_cast<TFstili*>(&dialog);
        QVERIFY(d);
        const auto rows = d->KDXstili->findItems("Body", Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        d->KDXstili->setCurrentItem(rows.front());
        d->Italic->setChecked(true);
        ++met;
        d->BOk->click();
      });
      w->Action(CommandId::FormatStyles)->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(met, 1);
      QVERIFY(stylerec::FontStyle(w->Document().StyleByName("Body")->Record().Data()) & fsItalic);
      Save(*w);
      QVERIFY(FloatingOn(*w));
    }
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    QVERIFY(stylerec::FontStyle(again->Document().StyleByName("Body")->Record().Data()) & fsItalic);
    QVERIFY(FloatingOn(*again));
    again->State().modified = false;
  }

  // A save that meets the process's file-size limit (ulimit -f) while the temporary copy is written: the
  // program ignores the signal as it does from its start, the write fails, the save's error list names
  // the file, and the window stays with its edits; the e-book on the disk is as it was and no temporary
  // stays beside it. With the limit lifted, File > Save writes the edits.
  void saveUnderAFileSizeLimitKeepsTheWindowAndItsEdits() {
    ScriptedPrompts prompts;
    const QString folder = home_.path() + "/limit";
    QVERIFY(QDir().mkpath(folder));
    const std::string book = folder.toStdString() + "/limited.kdx";
    QVERIFY(WriteSampleEbook(book));
    const auto bytesOf = [](const std::string& path) {
      QFile f(QString::fromStdString(path));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(book);
    QVERIFY(before.size() > 2048);
    IgnoreFileSizeSignal();
    {
      auto w = OpenWindowOnFile(book);
      QVERIFY(w);
      TKDXbox* box = FirstBox(*w);
      QVERIFY(box);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_End);
      QTest::keyClicks(box, "Kept1234");
      QVERIFY(w->State().modified);
      std::vector<std::string> shown;
      SetModalAnswerer([&](QDialog& dialog) {
        auto* d = qobject_cast<TFlistErr*>(&dialog);
        QVERIFY(d);
        for (int i = 0; i < d->ListaErr()->count(); ++i) shown.push_back(d->ListaErr()->item(i)->text().toStdString());
        d->BOk()->click();
      });
      rlimit old{};
      QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
      rlimit small = old;
      small.rlim_cur = rlim_t(before.size() / 2);  // the temporary copy passes it halfway
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
      w->RefreshCommandState();
      w->Action(CommandId::FileSave)->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
      QCOMPARE(shown, std::vector<std::string>{"Error writing file " + book});
      QVERIFY(w->isVisible());
      QVERIFY(w->State().modified);
      TKDXoggetto* cover = w->Document().GetObject(testoHtml, w->Document().CoverPageNumber());
      QVERIFY(cover && cover->FirstMemoryStream()->AsString().find("Kept1234") != std::string::npos);
      QVERIFY(bytesOf(book) == before);
      QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"limited.kdx"});
      SetModalAnswerer(nullptr);
      Save(*w);
    }
    auto again = OpenWindowOnFile(book);
    QVERIFY(again);
    TKDXoggetto* cover = again->Document().GetObject(testoHtml, again->Document().CoverPageNumber());
    QVERIFY(cover && cover->FirstMemoryStream()->AsString().find("Kept1234") != std::string::npos);
    again->State().modified = false;
  }
};

QTEST_MAIN(TstSaveLaidOut)
#include "tst_savelaidout.moc"
