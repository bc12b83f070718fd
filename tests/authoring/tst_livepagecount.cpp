// The status bar's "@n/m" counts the live pages after each way the pages change: a page deleted from the
// album, that deletion undone, pages imported, another e-book opened in the same window. What the bar
// says agrees with the document and with the saved file read back.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/exchange/ImportRun.h"
#include "common/OptionStore.h"
#include "dialogs/album/AlbumPackage.h"
#include "dialogs/album/TFalbum.h"
#include "dialogs/album/TFcancella.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "dialogs/exchange/TFimp.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "textbox/TKDXbox.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"
#include "support/AlbumRoutes.h"
#include "support/AuthoringHome.h"
#include "support/MainWindowProbes.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

constexpr int kSomeMore = 1000;

// The pages of a document that are not deleted, counted one by one.
int WalkLivePages(const TKDXset& doc) {
  int n = 0;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (const TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) ++n;
  return n;
}

// The "m" of the description panel's "@n/m" once the main box is the edited control (-1 without it).
int StatusBarLastPage(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  if (!box) return -1;
  box->setFocus();
  w.Editor()->SetActiveControl(box);
  w.RefreshCommandState();
  const QRegularExpressionMatch m = QRegularExpression("@\\d+/(\\d+)").match(w.DescriptionPanel()->text());
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}


}  // namespace

class TstLivePageCount : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
  }

  // Each row changes the pages by one route, after the bar has counted them once; change is the number
  // of live pages it adds (negative: takes away; an import adds a page a section and more).
  void statusBarFollowsEveryRoute_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("change");
    QTest::newRow("delete by menu") << "delete" << -1;
    QTest::newRow("delete undone") << "undo" << 0;
    QTest::newRow("pages imported") << "import" << kSomeMore;
    QTest::newRow("another e-book opened") << "open" << -2;
  }
  void statusBarFollowsEveryRoute() {
    QFETCH(QString, route);
    QFETCH(int, change);
    ScriptedPrompts prompts;
    const std::string book = home_.filePath(route + ".kdx").toStdString();
    QVERIFY(WriteSampleEbook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    InstallAlbumDialogs(w->Services());
    InstallExchangeDialogs(w->Services());
    TKDXset& doc = w->Document();
    const int before = WalkLivePages(doc);
    QCOMPARE(StatusBarLastPage(*w), before - 1);

    if (route == "delete" || route == "undo") {
      DeleteAPageByMenu(*w);
      QCOMPARE(StatusBarLastPage(*w), before - 2);
      if (route == "undo") {
        QVERIFY(w->Action(CommandId::EditUndo)->isEnabled());
        w->Action(CommandId::EditUndo)->trigger();
        QCoreApplication::processEvents();
      }
    } else if (route == "import") {
      ImportOutcome got;
      WhenShown<TFimp>([&](TFimp& d) {
        d.AddFile(std::string(VELLUM_TEST_DATA) + "/office/three-sections.rtf");
        QCOMPARE(int(d.ImportFormat()), int(kImportRtfPages));
        got = d.DoImport();
      });
      w->Action(CommandId::Import)->trigger();
      QCoreApplication::processEvents();
      QVERIFY2(got.ok, got.message.c_str());
    } else if (route == "open") {
      // The same sample with two of its pages deleted: the same number of slots, fewer live pages.
      const std::string other = home_.filePath("other.kdx").toStdString();
      {
        TKDXset o;
        o.MakeBackup = false;
        QVERIFY(WriteSampleEbook(other) && o.LoadFromFile(other));
        int deleted = 0;
        for (int i = o.ObjectCount(testoHtml) - 1; i > 0 && deleted < 2; --i)
          if (TKDXoggetto* p = o.GetObject(testoHtml, i); p && !p->IsDeleted() && i != o.CoverPageNumber()) {
            p->ResetToDefaults();
            ++deleted;
          }
        QCOMPARE(deleted, 2);
        QVERIFY(o.SaveToFile(other));
      }
      prompts.QueueFile(true, other);
      w->Action(CommandId::FileOpen)->trigger();
      QCoreApplication::processEvents();
      QCOMPARE(prompts.Records().size(), size_t(1));
      QCOMPARE(doc.KDXFileName(), other);
    }

    const int live = WalkLivePages(doc);
    if (change == kSomeMore) QVERIFY2(live >= before + 3, qPrintable(QString::number(live)));
    else QCOMPARE(live, before + change);
    QCOMPARE(StatusBarLastPage(*w), live - 1);
    // Saved and read back, the file holds as many live pages as the bar counts.
    w->Action(CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    TKDXset back;
    back.MakeBackup = false;
    QVERIFY(back.LoadFromFile(doc.KDXFileName()));
    QCOMPARE(WalkLivePages(back), live);
    w->State().modified = false;
    w->Editor()->Modified = false;
  }
};

QTEST_MAIN(TstLivePageCount)
#include "tst_livepagecount.moc"
