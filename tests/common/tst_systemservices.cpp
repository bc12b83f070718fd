// System information, the resource check and the program runner.
#include <QtTest>
#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "common/OptionStore.h"
#include "common/system/ProgramRunner.h"
#include "common/system/SystemResources.h"
#include "common/system/TtvAPIThing.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"

using namespace vellum;

namespace {

// Exercises system queries, the free resource check, launching and watching programs, and choosing
// the program that opens a file. Each test gets a fresh temporary directory, with the desktop's
// configuration paths pointed into it and the registry store reset. Launched programs write what
// they received to a file there, and the test reads it back after the completion handler has run.
// That handler is delivered through the event loop, so a test has to keep processing events while
// it waits. Prompts are answered from a scripted queue.
std::string ReadAll(const QString& path) {
  std::ifstream in(path.toStdString());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that is flushed and closed at the end of its statement, so the file is
// complete before its mode changes or a program reads it. Scripts that are started directly need
// the executable bit.
void WriteFile(const QString& path, const std::string& text, bool executable = false) {
  std::ofstream(path.toStdString()) << text;
  if (executable) ::chmod(path.toLocal8Bit().constData(), 0755);
}

}  // namespace

// dir_ owns the current test's directory; replacing it deletes the previous one with its contents.
class TstSystemServices : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;

 private Q_SLOTS:
  // Qt Test calls this before every test function and every data row, so environment changes made
  // by one test are overwritten before the next.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", (dir_->path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir_->path() + "/data").toLocal8Bit());
    // The system-wide search paths name a directory that is not created, which keeps the machine's
    // own desktop settings out of the results.
    qputenv("XDG_CONFIG_DIRS", (dir_->path() + "/none").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (dir_->path() + "/none").toLocal8Bit());
    RegistryStore::ResetAll();
  }

  // The values depend on the machine, so most checks are limits or formats rather than exact
  // results.
  void systemInformation() {
    TtvAPIThing api;
    QVERIFY(!api.UserName().empty());
    QVERIFY(api.UserName().size() <= 20);
    QVERIFY(api.ComputerName().size() <= 15);
    QVERIFY(api.PageSize() >= 4096);
    QVERIFY(api.NumberOfProcessors() >= 1);
    QCOMPARE(api.CurrentDirectory(), QDir::currentPath().toStdString());
    QVERIFY(!api.TempPath().empty());
    QCOMPARE(api.LogicalDrives(), std::string());
    QVERIFY(api.dwTotalPhys() > 0);
    QVERIFY(api.dwAvailPhys() <= api.dwTotalPhys());
    QVERIFY(api.dwMemoryLoad() >= 0 && api.dwMemoryLoad() <= 100);
    QVERIFY(QString::fromStdString(api.OSVersion()).contains(" Version "));
    QVERIFY(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                .match(QString::fromStdString(api.SystemTime()))
                .hasMatch());

    std::array<uint32_t, 11> fields{};
    // The filler 7 makes a write by the failing call visible: a missing file has to return false
    // and leave the array as it was.
    fields.fill(7);
    QVERIFY(!TtvAPIThing::GetFileVersion(dir_->filePath("missing").toStdString(), fields));
    QCOMPARE(fields[0], 7u);  // unchanged
    // The test's own executable serves as a file that is sure to exist.
    QVERIFY(TtvAPIThing::GetFileVersion(QCoreApplication::applicationFilePath().toStdString(), fields));
    QCOMPARE(fields[0], 0xFEEF04BDu);
  }

  // The free percentage against the threshold: no check, an error box, a question or a silent refusal.
  void resourceCheck_data() {
    QTest::addColumn<int>("free");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("box");
    // A result of true means refused. With threshold 5 the check passes from 5 + 4 = 9 upwards: 9
    // raises nothing, while 8 is refused without a box when asking is off. At 3, below the
    // threshold, an error box appears and no question is put. With threshold 20 even 1 percent
    // free leads to the question.
    QTest::newRow("plenty") << 75 << true << 5 << -1 << false << "";
    QTest::newRow("exactly threshold + 4") << 9 << true << 5 << -1 << false << "";
    QTest::newRow("below threshold") << 3 << true << 5 << -1 << true << "System resources too low. Close some apps.";
    QTest::newRow("close, asked, yes") << 7 << true << 5 << int(PromptAnswer::Yes) << false << "question";
    QTest::newRow("close, asked, no") << 7 << true << 5 << int(PromptAnswer::No) << true << "question";
    QTest::newRow("close, silent") << 8 << false << 5 << -1 << true << "";
    QTest::newRow("threshold 20 never errors") << 1 << true << 20 << int(PromptAnswer::Yes) << false << "question";
    QTest::newRow("threshold 20 silent") << 1 << false << 20 << -1 << true << "";
  }
  void resourceCheck() {
    QFETCH(int, free);
    QFETCH(bool, ask);
    QFETCH(int, threshold);
    QFETCH(int, answer);
    QFETCH(bool, refused);
    QFETCH(QString, box);
    ScriptedPrompts prompts;
    // An answer is queued just for the rows that expect a question; -1 leaves the queue empty.
    if (answer >= 0) prompts.QueueAnswer(PromptAnswer(answer));
    QCOMPARE(CheckResourcesWith(free, ask, threshold), refused);
    const std::vector<std::string> texts = prompts.Texts();
    // The box column has three forms: empty for no box, the word question for the longer prompt,
    // and otherwise the exact text of the error box.
    if (box.isEmpty()) QVERIFY(texts.empty());
    else if (box == "question") {
      QCOMPARE(texts.size(), size_t(1));
      // Searching backwards from position 0 can match at the start only, so this is a prefix test.
      QVERIFY(texts[0].rfind("System resources too low. Please close some apps.\nIf you continue", 0) == 0);
    } else QCOMPARE(texts, std::vector<std::string>{box.toStdString()});
  }

  // Without a graphic resource limit the fallback 75 lets thresholds up to 71 pass.
  void resourcesFallBackTo75() {
    ScriptedPrompts prompts;
    QCOMPARE(FreeGdiResourcesPercent(), 75);
    QVERIFY(!CheckSystemResourcesDefault(true));
    // The margin of 4 sets the limit: 71 + 4 = 75 still passes, whereas 72 + 4 = 76 is more than
    // the 75 available and is refused.
    QVERIFY(!CheckSystemResources(false, 71));
    QVERIFY(CheckSystemResources(false, 72));
    QVERIFY(prompts.Texts().empty());
  }

  // The file arrives as one argument, however it is written, after the arguments; the program runs in
  // the file's folder, and the completion handler runs in the main thread.
  void launchedProgramGetsItsArgumentsAsAList() {
    QDir(dir_->path()).mkdir("a b");
    // The name holds a blank, both kinds of quote, a semicolon and a command substitution. It
    // comes back unchanged only if no shell parses it on the way.
    const QString file = dir_->path() + "/a b/it's \"odd\"; $(rm -rf x).gif";
    WriteFile(file, "x");
    const QString out = dir_->path() + "/out.txt";
    ProcessInformation info;
    bool done = false;
    Qt::HANDLE doneIn = nullptr;
    auto watcher = LaunchProgram("/bin/sh", {"-c", "printf '%s|%s' \"$1\" \"$(pwd)\" > \"$0\"", out.toStdString()},
                                 file.toStdString(), info, [&] {
                                   done = true;
                                   doneIn = QThread::currentThreadId();
                                 });
    // sh -c script $0 $1: the output file is $0 and the file, the last argument, is $1.
    QVERIFY(watcher);
    QVERIFY(info.pid > 0);
    // The waiting macro runs the event loop, which lets the handler reach this thread; a plain
    // sleep would not deliver it.
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(doneIn, QCoreApplication::instance()->thread()->currentThreadId());
    QVERIFY(watcher->ProcessEnded());
    watcher->Join();
    const QString written = QString::fromStdString(ReadAll(out));
    // The script wrote the file argument, a bar and its working folder, so the first section is
    // the name and the rest is the folder.
    QCOMPARE(written.section('|', 0, 0), file);
    QCOMPARE(written.section('|', 1), QFileInfo(file).absolutePath());
  }

  // With arguments but no file the program starts alone (no arguments) in its own folder.
  void programAloneStartsInItsFolder() {
    QDir(dir_->path()).mkdir("bin");
    const QString out = dir_->path() + "/alone.txt";
    const QString script = dir_->path() + "/bin/tool.sh";
    // The script reports its argument count and folder. A count of 0 shows that the argument
    // passed below was dropped.
    WriteFile(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$(pwd)\" > '" + out.toStdString() + "'\n", true);
    ProcessInformation info;
    bool done = false;
    auto watcher = LaunchProgram(script.toStdString(), {"ignored"}, "", info, [&] { done = true; });
    QVERIFY(watcher);
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(QString::fromStdString(ReadAll(out)), "0|" + dir_->path() + "/bin");

    // An empty program name and a missing program both give no watcher. info is reused from the
    // launch above, so the checks for 0 also show that a failed launch leaves no old pid in it.
    QVERIFY(!LaunchProgram("", {"x"}, "f", info, [] {}));
    QCOMPARE(info.pid, 0LL);
    QVERIFY(!LaunchProgram((dir_->path() + "/bin/none").toStdString(), {}, "", info, [] {}));
    QCOMPARE(info.pid, 0LL);
  }

  // A stopped watcher ends at once and never runs its handler; the program goes on running.
  void stoppedWatcherEndsAndIsJoined() {
    ProcessInformation none;
    // With no process and no watcher there is nothing to stop, and that counts as success.
    QVERIFY(StopProgramWatch(none, nullptr));

    ProcessInformation info;
    bool done = false;
    // exec replaces the shell with sleep, so info.pid is the sleeping process itself and the
    // signal below reaches it. The file argument / merely becomes $0.
    auto watcher = LaunchProgram("/bin/sh", {"-c", "exec sleep 30"}, "/", info, [&] { done = true; });
    QVERIFY(watcher);
    QVERIFY(StopProgramWatch(info, watcher.get()));  // still running, so it can be asked about
    // Join has to return while the program still sleeps, which is why ProcessEnded is false
    // afterwards.
    watcher->Join();
    QVERIFY(!watcher->ProcessEnded());
    // Gives a handler that was queued by mistake the chance to run; without this the check of done
    // would prove little.
    QCoreApplication::processEvents();
    QVERIFY(!done);
    // A result of 0 means the pid still existed, so stopping the watch did not end the program.
    QCOMPARE(::kill(pid_t(info.pid), SIGTERM), 0);  // the test ends the program it started
    watcher.reset();
  }

  // A desktop entry's Exec line becomes the argument list the entry means.
  void execLineBecomesArguments_data() {
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("arguments");
    // The blank in the path shows whether the file stays one argument.
    const QString f = "/tmp/a b.txt";
    QTest::newRow("program and file") << "gimp %U" << QStringList{"gimp", f};
    QTest::newRow("env first") << "env GDK_BACKEND=x11 /usr/bin/gimp-2.10 %F" << QStringList{"env", "GDK_BACKEND=x11", "/usr/bin/gimp-2.10", f};
    // The @@u and @@ markers are ordinary words here and pass through; just the %U between them is
    // replaced.
    QTest::newRow("flatpak") << "/usr/bin/flatpak run --branch=stable --command=gimp org.gimp.GIMP @@u %U @@"
                             << QStringList{"/usr/bin/flatpak", "run", "--branch=stable", "--command=gimp", "org.gimp.GIMP", "@@u", f, "@@"};
    QTest::newRow("quoted program") << "\"/opt/the viewer/bin\" --open %f" << QStringList{"/opt/the viewer/bin", "--open", f};
    // Two layers of escapes are undone, first those of the key file and then those of the quoted
    // word. Four backslashes in the entry therefore become two and then one.
    QTest::newRow("escapes in quotes") << "sh -c \"echo \\\"\\$1\\\" \\\\\\\\ \\`x\\`\" %f"
                                       << QStringList{"sh", "-c", "echo \"$1\" \\ `x`", f};
    QTest::newRow("codes in quoted words") << "prog \"--x=%f\" \"%%d\"" << QStringList{"prog", "--x=" + f, "%d"};
    // Without a file code the path is added as the last argument.
    QTest::newRow("no file code") << "viewer --new-window" << QStringList{"viewer", "--new-window", f};
    // %i expands to two arguments, while the name stays inside one word despite its blank. %%
    // gives a single percent sign and %d disappears. None of these codes stands for the file, so
    // the path is appended.
    QTest::newRow("icon, name, entry, percent") << "app %i --title=%c --from %k 100%% %d"
                                               << QStringList{"app", "--icon", "app-icon", "--title=The App", "--from",
                                                              "/e/app.desktop", "100%", f};
    QTest::newRow("code inside a word") << "app --file=%f" << QStringList{"app", "--file=" + f};
    // \s is the key file's escape for a blank. It is decoded inside the quotes, so the program
    // name remains one word.
    QTest::newRow("key file blank") << "\"my\\sapp\" %f" << QStringList{"my app", f};
  }
  void execLineBecomesArguments() {
    QFETCH(QString, exec);
    QFETCH(QStringList, arguments);
    QStringList got;
    // The path has to equal f in the data table; the last three values fill %i, %c and %k.
    for (const std::string& a : ExecCommand(exec, "/tmp/a b.txt", "app-icon", "The App", "/e/app.desktop"))
      got << QString::fromStdString(a);
    QCOMPARE(got, arguments);
  }

  // Opening a file with the desktop's application runs the whole Exec line, not only its first word.
  void desktopApplicationRunsItsWholeCommand() {
    // Adds the shared data directory that init hides, because the type database there maps .txt to
    // text/plain.
    qputenv("XDG_DATA_DIRS", (dir_->path() + "/none:/usr/share").toLocal8Bit());
    QDir(dir_->path()).mkpath("data/applications");
    QDir(dir_->path()).mkpath("config");
    const QString out = dir_->path() + "/opened.txt";
    const QString file = dir_->path() + "/notes.txt";
    WriteFile(file, "x");
    WriteFile(dir_->path() + "/config/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop;\n");
    // After the escapes are undone, sh receives a printf of $VELLUM_SEEN, $1 and $0. The word
    // viewer becomes $0 and the file $1, so the output reads yes, the file, viewer. Running env
    // alone would write no such file.
    WriteFile(dir_->path() + "/data/applications/viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=env VELLUM_SEEN=yes /bin/sh -c "
              "\"printf '%%s|%%s|%%s' \\\"\\\\$VELLUM_SEEN\\\" \\\"\\\\$1\\\" \\\"\\\\$0\\\" > '" +
                  out.toStdString() + "'\" viewer %f\n");
    ProcessInformation info;
    bool done = false;
    auto watcher = OpenWithProgram(file.toStdString(), info, [&] { done = true; });
    QVERIFY(watcher);
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(QString::fromStdString(ReadAll(out)), "yes|" + file + "|viewer");
  }

  // Which program opens a file: asked, the desktop's default application, the stored program.
  void findingTheOpeningProgram() {
    ScriptedPrompts prompts;
    // The system's type database stays visible; its applications lists do not name ours.
    qputenv("XDG_DATA_DIRS", (dir_->path() + "/none:/usr/share").toLocal8Bit());
    // No sub-key for the extension: the desktop's application for the type.
    QDir(dir_->path()).mkpath("data/applications");
    QDir(dir_->path()).mkpath("config");
    WriteFile(dir_->path() + "/config/mimeapps.list", "[Default Applications]\ntext/plain=viewer.desktop;\n");
    WriteFile(dir_->path() + "/data/applications/viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"/opt/the viewer/bin\" --open %f\n");
    // The result is the program alone: the quotes are removed and --open is not part of it.
    QCOMPARE(FindOpeningProgram("/tmp/notes.txt"), std::string("/opt/the viewer/bin"));

    // No application for the type: the user is asked.
    prompts.QueueFile(true, "/usr/bin/chosen");
    QCOMPARE(FindOpeningProgram("/tmp/a.qqzz"), std::string("/usr/bin/chosen"));
    QCOMPARE(prompts.Records().back().box.caption, std::string("Choose application:"));

    // A sub-key for the extension takes over from the desktop lookup, and its comp value selects
    // the way. Here 3 returns the stored appPath.
    WriteSectionValue("ext\\.png", "comp", "3");
    WriteSectionValue("ext\\.png", "appPath", "/usr/bin/painter");
    QCOMPARE(FindOpeningProgram("/tmp/p.png"), std::string("/usr/bin/painter"));
    // 0 asks the user, and a cancelled choice gives an empty name.
    WriteSectionValue("ext\\.bmp", "comp", "0");
    prompts.QueueFile(false, "");
    QCOMPARE(FindOpeningProgram("/tmp/p.bmp"), std::string());
    // 9 gives an empty name without asking. The final count of two records, for .qqzz and .bmp,
    // confirms that neither .png nor .jpg raised a prompt.
    WriteSectionValue("ext\\.jpg", "comp", "9");
    QCOMPARE(FindOpeningProgram("/tmp/p.jpg"), std::string());
    QCOMPARE(prompts.Records().size(), size_t(2));
  }
};

// Creates a QCoreApplication without a display, which supplies the event loop and the executable
// path used above.
QTEST_GUILESS_MAIN(TstSystemServices)
#include "tst_systemservices.moc"
