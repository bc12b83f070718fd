// The stub's windows: the password question that only Ok ends, the overwrite question, and the setup
// window's Install (empty path, one pass however often it is pressed) and Exit.
#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "stub/StubDoubles.h"
#include "stub/ui/StubDialogs.h"
#include "support/ZipFixture.h"

using namespace vellum::stub;
namespace fs = std::filesystem;

namespace {

// Records boxes instead of showing them, and presses Install again while a pass runs.
class TestSetup : public TSetupDialog {
 public:
  using TSetupDialog::TSetupDialog;
  // Holds the text of each box in order; the title is dropped. An empty list after an install
  // means that no box was raised.
  std::vector<std::string> messages;
  std::vector<std::string> statuses;
  // Read by Status on every call, so it has to be set before the Install click whose pass it
  // should disturb.
  bool pressDuringPass = false;
  // The base version is not called: no box opens, and a test needs nobody to dismiss one.
  void Message(const std::string&, const std::string& text) override { messages.push_back(text); }
  // The text is recorded first, then both buttons are clicked from inside the running pass.
  // click() calls its handlers before it returns, so a second pass, if one could start, would nest
  // here and add its own "Extracting: " lines to statuses.
  void Status(const std::string& text) override {
    statuses.push_back(text);
    TSetupDialog::Status(text);
    if (pressDuringPass) {
      InstallButton()->click();
      ExitButton()->click();
    }
  }
};

}  // namespace

class TstStubDialogs : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Escape and close() both end an ordinary QDialog. Here the window must survive them with the
  // typed text intact, and only the Ok click may hide it and set Accepted.
  void passwordEndsOnlyWithOk() {
    TPasswordDialog d;
    d.show();
    QCOMPARE(d.Field()->echoMode(), QLineEdit::Password);
    QCOMPARE(d.Field()->maxLength(), 79);
    QTest::keyClicks(d.Field(), "geheim");
    QTest::keyClick(&d, Qt::Key_Escape);
    d.close();
    QVERIFY(d.isVisible());
    d.OkButton()->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.Password(), QString("geheim"));
  }

  void overwriteQuestion_data() {
    QTest::addColumn<int>("press");  // 0 Yes, 1 No, 2 Escape
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("yes") << 0 << false << true;
    // The tick is independent of the answer: this row expects Overwrite() false and DontAskAgain()
    // true together.
    QTest::newRow("no, don't ask again") << 1 << true << false;
    QTest::newRow("escape is no") << 2 << false << false;
  }
  void overwriteQuestion() {
    QFETCH(int, press);
    QFETCH(bool, tick);
    QFETCH(bool, overwrite);
    TOverwriteDialog d("Book.kdx");
    d.show();
    QCOMPARE(d.Text(), QString("Book.kdx...already exists, overwrite?"));
    // Ticked before any button is pressed, because each of the three ways to answer closes the
    // window.
    d.DontAskBox()->setChecked(tick);
    if (press == 0) d.YesButton()->click();
    if (press == 1) d.NoButton()->click();
    if (press == 2) QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.Overwrite(), overwrite);
    QCOMPARE(d.DontAskAgain(), tick);
  }

  // Each window stands in the middle of its screen at the size it is shown with.
  void centredAtFinalSize_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("setup") << 0;
    QTest::newRow("password") << 1;
    QTest::newRow("overwrite") << 2;
  }
  void centredAtFinalSize() {
    QFETCH(int, which);
    const std::string packed = fixture::Packed("S", fixture::Archive({{"a.txt", "a"}}));
    // The archive starts after the stub and 8 more bytes, so the one-byte stub "S" gives the
    // offset 9 passed to TestSetup below.
    MemoryArchiveSource source(packed.data(), packed.size());
    RecordingLauncher launcher;
    // Declared after source and launcher, so the window is destroyed before the objects it was
    // handed.
    std::unique_ptr<QDialog> d;
    if (which == 0) d = std::make_unique<TestSetup>(source, 9, launcher);
    if (which == 1) d = std::make_unique<TPasswordDialog>();
    if (which == 2) d = std::make_unique<TOverwriteDialog>("A rather long file name for the question.kdx");
    d->show();
    const QRect area = d->screen()->geometry();
    QVERIFY(d->width() > 0 && d->height() > 0);
    // Measured against the whole screen, not the area left by panels, and from the screen's own
    // origin, which need not be 0,0. With integer halves, a 400x301 window on a 1920x1080 screen
    // at 0,0 stands at 760,389.
    QCOMPARE(d->pos(), QPoint(area.x() + (area.width() - d->width()) / 2, area.y() + (area.height() - d->height()) / 2));
  }

  void installIntoCurrentFolderOnce() {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string stub(100, 'S');
    {
      // The inner scope closes the stream, so the whole archive is on disk before
      // FileArchiveSource is given its path.
      std::ofstream f(root + "/book.bin", std::ios::binary);
      f << fixture::Packed(stub, fixture::Archive({{"!!licenseE.txt", "a=Lectel.exe /INIT B.kdx\r\nBe kind.\r\n"},
                                                   {"Lectel.exe", "prog"},
                                                   {"B.kdx", std::string(9000, 'b'), true}}));
    }
    fs::create_directories(root + "/here");
    // The current folder belongs to the whole process. It is put back before the first check after
    // the install, since a failing QCOMPARE or QVERIFY leaves the function at once.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(root + "/here"));
    FileArchiveSource source(root + "/book.bin");
    RecordingLauncher launcher;
    // 108 is the 100-byte stub plus 8.
    TestSetup setup(source, 108, launcher);
    setup.Start();
    // The first licence line is the command and is not shown; the CR LF of the remaining text
    // reads back as a plain line feed.
    QCOMPARE(setup.LicenceBox()->toPlainText(), QString("Be kind.\n"));
    QVERIFY(setup.PathField()->text().endsWith("/.local/share/ebooks/B") ||
            setup.PathField()->text().endsWith("/ebooks/B"));
    setup.show();
    // An empty path stands for the current folder, which is root/here at this point.
    setup.PathField()->clear();
    setup.pressDuringPass = true;
    // The pass runs to its end inside this click; no event loop is needed before the results are
    // checked.
    setup.InstallButton()->click();
    QDir::setCurrent(previous);

    QVERIFY(setup.messages.empty());
    QCOMPARE(setup.SetupState(), TSetupDialog::Finished);
    // 1 is the result after an install and 2 the one after Exit, so an Exit click that took effect
    // during the pass would show here.
    QCOMPARE(setup.result(), 1);
    // The field is filled in with the folder really used. canonical() resolves links, as the
    // temporary folder may itself be reached through one.
    QCOMPARE(setup.PathField()->text().toStdString(), fs::canonical(root + "/here").string());
    QCOMPARE(fs::file_size(root + "/here/B.kdx"), uintmax_t(9000));
    // Install and Exit pressed during the pass change nothing: one pass, one start of the command.
    QCOMPARE(std::count_if(setup.statuses.begin(), setup.statuses.end(),
                           [](const std::string& s) { return s.rfind("Extracting: ", 0) == 0; }),
             3);  // the three entries (the licence is read straight from the archive, not extracted)
    QCOMPARE(launcher.calls.size(), size_t(1));
  }

  // The setup window proposes a folder named after the e-book's title, in the user's data folder; an
  // e-book without a title (or still "Untitled") after its document file.
  void proposedFolderIsNamedAfterTheTitle_data() {
    // Raw bytes rather than a QString, because one row holds a Windows-1252 byte that is not valid
    // UTF-8.
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("folder");
    QTest::newRow("title") << QByteArray("Rivermouth: a city guide") << "Rivermouth: a city guide";
    QTest::newRow("title in 1252, blanks around") << QByteArray("  Caff\xe8 guide ") << "Caff\u00e8 guide";
    // The leading dot is dropped and the slash becomes "-", so the title yields one visible folder
    // instead of a hidden or nested one.
    QTest::newRow("slashes and a leading dot") << QByteArray(".Bus/tram map") << "Bus-tram map";
    QTest::newRow("untitled") << QByteArray("Untitled") << "river_mouth";
    QTest::newRow("no title") << QByteArray() << "river_mouth";
  }
  void proposedFolderIsNamedAfterTheTitle() {
    QFETCH(QByteArray, title);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    // Must be set before Start(), which works out the proposed folder.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    // The title is stored as "NoRo", one length byte, then the characters: "Untitled" gives a
    // length byte of 8. A row with a title over 255 bytes would not fit this form.
    std::string document = "NoRo" + std::string(1, char(title.size())) + title.toStdString();
    document += std::string(3000, '\0');
    const std::string packed =
        fixture::Packed("S", fixture::Archive({{"!!licenseE.txt", "a=Lectel.exe /INIT river_mouth.kdx\r\nBe kind.\r\n"},
                                               {"Lectel.exe", "prog"},
                                               {"river_mouth.kdx", document, true}}));
    MemoryArchiveSource source(packed.data(), packed.size());
    RecordingLauncher launcher;
    TestSetup setup(source, 9, launcher);
    setup.Start();
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(setup.PathField()->text(), dir.path() + "/data/ebooks/" + folder);
    QVERIFY(setup.messages.empty());
  }

  // The path typed: "~/" is the home folder; a path that is not whole is refused with a message (it
  // would land below whatever folder the setup was started from), and the window stays for another try.
  void typedPathIsWholeOrRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("installedBelowHome");  // empty: refused
    QTest::addColumn<QString>("why");                 // what the refusal says
    const QString notWhole = "is not a full path", home = "is your home folder, or a folder that holds it";
    QTest::newRow("tilde") << "~/Books/B" << "Books/B" << "";
    QTest::newRow("relative") << "Books/B" << "" << notWhole;
    // Only "~" alone or followed by "/" means the home folder; any other tilde path counts as not
    // whole.
    QTest::newRow("another user's tilde") << "~bob/B" << "" << notWhole;
    // Home and above: the uninstall could never take the e-book away from there.
    QTest::newRow("tilde alone") << "~" << "" << home;
    QTest::newRow("tilde and slash") << "~/" << "" << home;
    // HOME is a placeholder: the test replaces it with its temporary home, whose path is not known
    // when the rows are built.
    QTest::newRow("home by its path") << "HOME" << "" << home;
    // Refused although Books does not exist: the path is judged by where it leads, not by how it
    // is spelled.
    QTest::newRow("home through dot dot") << "~/Books/.." << "" << home;
    QTest::newRow("the folder above home") << "HOME/.." << "" << home;
    QTest::newRow("root") << "/" << "" << home;
  }
  void typedPathIsWholeOrRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, installedBelowHome);
    QFETCH(QString, why);
    QTemporaryDir dir;
    typed.replace("HOME", dir.path() + "/home");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8() + "/home");
    fs::create_directories(dir.path().toStdString() + "/home");
    fs::create_directories(dir.path().toStdString() + "/here");
    const QString previous = QDir::currentPath();
    // An empty folder made current, so that anything wrongly installed by a relative path would
    // turn up in it.
    QDir::setCurrent(dir.path() + "/here");
    const std::string packed = fixture::Packed("S", fixture::Archive({{"a.txt", "a"}}));
    MemoryArchiveSource source(packed.data(), packed.size());
    RecordingLauncher launcher;
    TestSetup setup(source, 9, launcher);
    setup.Start();
    setup.show();
    // Start() has already proposed a path; selecting it makes the typed keys replace it.
    setup.PathField()->selectAll();
    QTest::keyClicks(setup.PathField(), typed);
    QTest::mouseClick(setup.InstallButton(), Qt::LeftButton);
    QDir::setCurrent(previous);
    // Restored before the checks, which may return early; the expected home is rebuilt from dir
    // instead of the environment.
    qputenv("HOME", oldHome);
    const std::string home = dir.path().toStdString() + "/home";
    if (installedBelowHome.isEmpty()) {
      QCOMPARE(setup.messages.size(), size_t(1));
      QVERIFY2(setup.messages[0].find(why.toStdString()) != std::string::npos, setup.messages[0].c_str());
      QVERIFY(fs::is_empty(home));
      // Idle, not Finished: the refusal leaves the window ready for another Install.
      QCOMPARE(setup.SetupState(), TSetupDialog::Idle);
      QVERIFY(setup.isVisible());
      QVERIFY(fs::is_empty(dir.path().toStdString() + "/here"));  // nothing made below the current folder
    } else {
      QVERIFY(setup.messages.empty());
      // The field now shows the expanded path: "~/Books/B" has become the home folder followed by
      // "/Books/B".
      QCOMPARE(setup.PathField()->text().toStdString(), home + "/" + installedBelowHome.toStdString());
      QCOMPARE(setup.SetupState(), TSetupDialog::Finished);
      QVERIFY(fs::exists(home + "/" + installedBelowHome.toStdString() + "/a.txt"));
      QVERIFY(fs::is_empty(dir.path().toStdString() + "/here"));
    }
  }

  void exitLeavesWithoutInstalling() {
    const std::string packed = fixture::Packed("S", fixture::Archive({{"a.txt", "a"}}));
    MemoryArchiveSource source(packed.data(), packed.size());
    RecordingLauncher launcher;
    TestSetup setup(source, 9, launcher);
    setup.Start();
    setup.show();
    setup.ExitButton()->click();
    QCOMPARE(setup.result(), 2);
    // Pressed after Exit has ended the window: it must start nothing, so statuses stays empty.
    setup.InstallButton()->click();
    QCOMPARE(setup.SetupState(), TSetupDialog::Finished);
    QVERIFY(setup.statuses.empty());
  }
};

// Creates a QApplication, which the widgets need. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstStubDialogs)
#include "tst_stubdialogs.moc"
