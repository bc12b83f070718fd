// The authoring program's windows that list things of the open e-book (keywords, the search window's
// keyword and criterion lists, the link explorer's finds) list nothing of it once another e-book is
// opened or a new one is made: no caption, page or object of the old one stays, and the rows shown
// belong to the new one.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/SampleEbook.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFKeywords.h"
#include "dialogs/search/TFcerca.h"
#include "dialogs/search/TFricerca.h"
#include "document/PageKeywordSlots.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/ReplacedEbooks.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/lists/TKDXListView.h"

using namespace vellum;

namespace {

TKDXoggetto* FindKeyword(TKDXset& doc, const std::string& name) {
  for (int i = 0; i < doc.ObjectCount(keyword); ++i)
    if (TKDXoggetto* k = doc.GetObject(keyword, i); k && !k->IsDeleted() && k->GetName() == name) return k;
  return nullptr;
}

}  // namespace

class TstReplacedEbookWindows : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string old_, other_;

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    WriteOption("LastFile", "");
    old_ = home_.path().toStdString() + "/old.kdx";
    other_ = home_.path().toStdString() + "/other.kdx";
    // The old e-book: two pages holding a keyword and a word of their own. The other one holds neither.
    QVERIFY(kdxtest::WriteOldAndOtherEbooks(old_, other_));
  }

  void windowsForgetTheOldEbook_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("newEbook");
    for (const char* window : {"keywords", "search by keyword", "search by criteria", "link explorer"})
      for (bool newEbook : {false, true})
        QTest::addRow("%s, %s", window, newEbook ? "new e-book" : "another e-book opened") << QString(window) << newEbook;
  }
  void windowsForgetTheOldEbook() {
    QFETCH(QString, window);
    QFETCH(bool, newEbook);
    ScriptedPrompts prompts;
    TMainForm w(ParseCommandLine({old_}));
    InstallSearchPackage(w.Services());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TKDXset& doc = w.Document();
    TKDXoggetto* key = FindKeyword(doc, "zyxoldkey");
    QVERIFY(key);
    w.Editor()->SetMainPageNumber(0);

    // The window shows the old e-book's keyword and its two pages (or its two pages found).
    QStringList shown;
    QWidget* form = nullptr;
    std::function<QStringList()> listed;
    if (window == "keywords") {
      w.Action(CommandId::Keywords)->trigger();
      auto* f = static_cast<TFKeywords*>(w.Dialogs().Find(kKeywordsFormClass));
      QVERIFY(f && f->isVisible());
      f->ChooseGlobal(key->Index());
      QCOMPARE(f->ListPages()->text(), QString("Pages containing \"zyxoldkey\""));
      listed = [f] { return kdxtest::TopLevelRows(f->PageList()) + kdxtest::TopLevelRows(f->GlobalList()) << f->ListPages()->text(); };
      form = f;
    } else if (window.startsWith("search")) {
      const bool byKeyword = window == "search by keyword";
      w.Action(byKeyword ? CommandId::SearchByKeyword : CommandId::Search)->trigger();
      auto* f = static_cast<TFcerca*>(w.Dialogs().Find(kSearchFormClass));
      QVERIFY(f && f->isVisible());
      if (byKeyword) {
        f->Edit1()->setText("zyxoldkey");
        f->findChild<QPushButton*>("BCerca")->click();
        QCOMPARE(f->ChosenKeyword(), key->Index());
        listed = [f] { return kdxtest::TopLevelRows(f->KeywordPages()) + kdxtest::TopLevelRows(f->KeywordList()) << f->findChild<QLabel*>("Label3")->text(); };
      } else {
        f->BcancelClick();
        f->Edit2()->setCurrentText("zyxoldword");
        f->findChild<QPushButton*>("SpeedButton1")->click();
        listed = [f] { return kdxtest::TopLevelRows(f->CriterionPages()); };
      }
      form = f;
    } else {
      w.Action(CommandId::HypertextSearch)->trigger();
      auto* f = w.findChild<TFricerca*>("TFricerca");
      QVERIFY(f && f->isVisible());
      f->SetSearchKind(3);
      f->Objects()->SelectNumber(key->Number());
      f->IniziaRicercaClick();
      QTRY_VERIFY(!f->SearchRunning());
      listed = [f] { return kdxtest::TopLevelRows(f->Found()) + kdxtest::TopLevelRows(f->Objects()); };
      form = f;
    }
    shown = listed();
    QVERIFY2(shown.join('|').contains("Zyx second"), qPrintable(shown.join('|')));

    // Another e-book takes its place: File > New ebook, or one opened.
    if (newEbook) {
      w.Action(CommandId::FileNew)->trigger();
    } else {
      CommandContext c = w.Context();
      QCOMPARE(OpenByType(c, other_, false, true), OpenOutcome::Opened);
    }
    QCoreApplication::processEvents();
    QVERIFY(!FindKeyword(w.Document(), "zyxoldkey"));
    QVERIFY(form->isVisible());
    const QStringList after = listed();
    for (const QString& row : after)
      QVERIFY2(!row.contains("Zyx") && !row.contains("zyxold"), qPrintable(after.join('|')));
    w.State().modified = false;
  }
};

QTEST_MAIN(TstReplacedEbookWindows)
#include "tst_replacedebookwindows.moc"
