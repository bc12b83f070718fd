// The reading window: first document, recent files, lock levels from the display flags, refused resize.
#include <QtTest>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>

#include "common/OptionStore.h"
#include "common/ProgramProfile.h"
#include "document/uKDXset.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "reader/ReaderWindowState.h"
#include "reader/TMainForm.h"
#include "support/TestFiles.h"

using namespace vellum;
using namespace vellum::reader;
namespace fs = std::filesystem;

class TestReadingWindow : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  std::string MakeBook(const std::string& name, bool full, bool all) {
    const std::string path = dir_.path().toStdString() + "/" + name;
    TKDXset doc;
    doc.NewDocument();
    doc.Header().SetU8(1785, full ? 1 : 0);
    doc.Header().SetU8(1786, all ? 1 : 0);
    if (!doc.SaveToFile(path)) return {};
    return path;
  }

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    RegistryStore::ResetAll();
    SetProgramProfile(ProgramProfile::Reading);
  }

  void lockLevels() {
    QCOMPARE(LockLevel(false, false), 0);
    QCOMPARE(LockLevel(true, false), 1);
    QCOMPARE(LockLevel(false, true), 2);
    QCOMPARE(LockLevel(true, true), 3);
  }

  void startDocument_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("link");
    QTest::newRow("as named") << QStringList{"@/here.kdx"} << "@/here.kdx" << "";
    QTest::newRow("in the program folder") << QStringList{"prog.kdx"} << "@/prog/prog.kdx" << "";
    QTest::newRow("after /INIT") << QStringList{"/INIT", "prog.kdx"} << "@/prog/prog.kdx" << "";
    QTest::newRow("page") << QStringList{"@/here.kdx", "/page=7"} << "@/here.kdx" << "zettar://@/here.kdx|7";
    QTest::newRow("missing") << QStringList{"nothing.kdx"} << "" << "";
    QTest::newRow("uninstall opens nothing") << QStringList{"/DEINST", "prog.kdx"} << "" << "";
  }
  void startDocument() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QString, link);
    const QString root = "/r";
    std::vector<std::string> a;
    for (auto s : args) a.push_back(s.replace("@", root).toStdString());
    const auto exists = [](const std::string& f) { return f == "/r/here.kdx" || f == "/r/prog/prog.kdx"; };
    const StartDocument d = ChooseStartDocument(ParseReadingCommandLine(a), "/r/prog", exists);
    QCOMPARE(QString::fromStdString(d.file), file.replace("@", root));
    QCOMPARE(QString::fromStdString(d.link), link.replace("@", root));
  }

  void recentFilesKeepFiveNewestLast() {
    RecentFiles r;
    for (const char* f : {"a", "b", "c", "d", "e"}) QVERIFY(!r.Use(f));
    QVERIFY(r.Use("b"));
    QCOMPARE(r.Files(), (std::vector<std::string>{"a", "c", "d", "e", "b"}));
    QVERIFY(!r.Use("f"));
    QCOMPARE(r.Files(), (std::vector<std::string>{"c", "d", "e", "b", "f"}));
    QVERIFY(!r.Use("F"));  // names compare exactly
    r.Remove("d");
    QCOMPARE(r.Files(), (std::vector<std::string>{"e", "b", "f", "F"}));
  }

  void openShowsCaptionAndRemembersFiles() {
    const std::string plain = MakeBook("Plain book.kdx", false, false);
    QVERIFY(!plain.empty());
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.OpenEbook(plain);
      QCOMPARE(form.windowTitle().left(17), QString("Plain book.kdx - "));
      QCOMPARE(form.LockLevelValue(), 0);
      QCOMPARE(form.Recent().Files(), std::vector<std::string>{plain});
      ScriptedPrompts prompts;
      form.OpenEbook(dir_.path().toStdString() + "/gone.kdx");
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"File not found: " + dir_.path().toStdString() + "/gone.kdx"});
      QCOMPARE(form.CurrentFile(), plain);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      const QImage shot = form.grab().toImage();
      shot.save(QDir::current().filePath("vellum-reading-window.png"));  // for a look, beside the test
      QVERIFY(!form.menuBar()->isHidden());
      form.close();
    }
    QCOMPARE(ReadOption("LastFile"), plain);
    QCOMPARE(ReadSectionValue("RecentFile", "0"), plain);
    // The next window lists it again.
    TMainForm again(ParseReadingCommandLine({}), "/nowhere");
    QCOMPARE(again.Recent().Files(), std::vector<std::string>{plain});
  }

  void lockFromDisplayFlags() {
    const std::string both = MakeBook("both.kdx", true, true);
    const std::string all = MakeBook("all.kdx", false, true);
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.OpenEbook(both);
      QCOMPARE(form.LockLevelValue(), 3);
      QCOMPARE(form.PendingTimerTag(), 3);
      form.Timer1Timer();
      QVERIFY(form.menuBar()->isHidden());
      QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
      ScriptedPrompts prompts;
      form.Resize1Click();
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"This function was disabled by the ebook author."});
      QCOMPARE(form.PendingTimerTag(), 0);
      form.close();
    }
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.OpenEbook(all);
    QCOMPARE(form.LockLevelValue(), 2);
    form.Timer1Timer();
    QVERIFY(form.menuBar()->isHidden());
    form.Resize1Click();  // back to a normal window
    QCOMPARE(form.PendingTimerTag(), 4);
    form.Timer1Timer();
    QVERIFY(!form.menuBar()->isHidden());
    QVERIFY(!(form.windowFlags() & Qt::FramelessWindowHint));
    form.Resize1Click();  // and into the lock again
    QCOMPARE(form.PendingTimerTag(), 2);
    form.Timer1Timer();
    form.close();
  }

  void droppedFiles() {
    const std::string book = MakeBook("Dropped.KDX", false, false);
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.EditorDropFile({QString::fromStdString(dir_.path().toStdString() + "/picture.png")});
    QVERIFY(form.CurrentFile().empty());
    form.EditorDropFile({QString::fromStdString(book)});
    QCOMPARE(form.CurrentFile(), book);
  }
};

QTEST_MAIN(TestReadingWindow)
#include "tst_readingwindow.moc"
