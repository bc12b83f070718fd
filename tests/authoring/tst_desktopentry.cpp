// Desktop entries: Exec lines that give every argument back whole, and the .kdx type registration.
#include <QtTest>

#include <filesystem>

#include "authoring/install/DesktopEntry.h"
#include "authoring/install/KdxFileType.h"
#include "support/TestFiles.h"

using namespace vellum::install;
namespace fs = std::filesystem;

namespace {

// How a desktop reads an Exec value: string escapes first, then quoting; "%%" is a "%".
std::vector<std::string> SplitExec(const std::string& value) {
  // The first pass undoes the string escapes for the whole value before any quoting is looked at.
  // Four backslashes inside quotes become two here and one in the quoted branch below. A backslash
  // at the very end has nothing to escape and is kept.
  std::string s;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      s += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      s += value[i];
    }
  }
  std::vector<std::string> args;
  std::string cur;
  // inArg is kept apart from cur so that an empty pair of quotes still counts as an argument; the
  // "empty" row depends on it. Without it, "" could not be told from the gap between two
  // arguments.
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      // Inside quotes a backslash escapes only a double quote, backtick, dollar sign or another
      // backslash. Before any other character it stands for itself and is kept.
      if (c == '\\' && i + 1 < s.size() && std::string("\"`$\\").find(s[i + 1]) != std::string::npos) cur += s[++i];
      else if (c == '"') quoted = false;
      else if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') cur += s[++i];
      else cur += c;
    } else if (c == ' ') {
      // Only a started argument is stored, so several blanks in a row, or blanks at either end,
      // add no empty arguments.
      if (inArg) args.push_back(cur);
      cur.clear();
      inArg = false;
    } else if (c == '"') {
      quoted = inArg = true;
    } else {
      // A broken value comes back as a single marker argument, so the comparison with the expected
      // command fails and shows the reason. The line break and tab are in this list because the
      // first pass has already turned their escapes into the real characters.
      if (std::string("\t\n'\\><~|&;$*?#()`").find(c) != std::string::npos) return {"<unquoted reserved>"};
      // Skips the first of two percent signs, so the append below adds just one. A lone percent
      // sign is kept as it is.
      if (c == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
      cur += c;
      inArg = true;
    }
  }
  if (quoted) return {"<open quote>"};
  if (inArg) args.push_back(cur);
  return args;
}

std::string Line(const std::string& text, const std::string& key) {
  // The leading line break ties the key to the start of a line, so "Exec" does not match inside
  // "TryExec=". A key on the very first line of the text is therefore not found.
  const auto at = text.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  // The 2 stands for the line break and the equals sign: for "Exec" the value starts 4 + 2 = 6
  // characters after the match.
  const auto start = at + key.size() + 2;
  // On a last line without a line break, find gives npos; the count is then huge and substr stops
  // at the end of the text.
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

class TestDesktopEntry : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private Q_SLOTS:
  // Qt Test runs this before each test function and also before each data row. The rows of
  // systemHandlerCounts need that: "no entry" expects no someviewer.desktop, which the rows before
  // it write under the same dir_.
  void init() {
    const std::string h = dir_.path().toStdString();
    testfiles::UseFreshDesktopFolders(h);
  }

  void execArgumentsComeBackWhole_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("plain") << "book.kdx";
    QTest::newRow("blanks") << "My Book.kdx";
    QTest::newRow("double quotes") << "Tom \"the\" book.kdx";
    QTest::newRow("single quote") << "Tom's.kdx";
    QTest::newRow("shell words") << "$(rm -rf ~); `id` & x | y > z.kdx";
    QTest::newRow("backslash") << "a\\b\\\\c.kdx";
    QTest::newRow("percent codes") << "100% %f %u.kdx";
    QTest::newRow("newline and tab") << "one\ntwo\tthree.kdx";
    QTest::newRow("empty") << "";
  }
  void execArgumentsComeBackWhole() {
    QFETCH(QString, argument);
    // The program path holds a blank, so quoting is needed in each row, even where the last
    // argument is plain.
    const std::vector<std::string> command{"/opt/My Books/Lectel.exe", "/DEINST", argument.toStdString()};
    DesktopEntry e;
    e.name = "x";
    e.command = command;
    const std::string exec = Line(DesktopEntryText(e), "Exec");
    QVERIFY(exec.find('\n') == std::string::npos);
    // Comparing whole lists also catches an argument that was split, joined or dropped. A raw line
    // break in the value would cut Line()'s result short and fail here.
    QCOMPARE(SplitExec(exec), command);
  }

  void fieldCodeStaysAFieldCode() {
    // The second parameter is appended unquoted and with its percent sign single, while the same
    // text given as an argument has it doubled.
    QCOMPARE(ExecValue({"/opt/a b/lectel"}, "%f"), std::string("\"/opt/a b/lectel\" %f"));
    QCOMPARE(ExecValue({"/opt/lectel", "%f"}), std::string("/opt/lectel %%f"));
  }

  void itemsOfTwoNamesNeverShareAFile() {
    const std::string p = "/opt/Lectel.exe";
    // An id that merely turned blanks into hyphens would be the same for both names, and one entry
    // would overwrite the other.
    QVERIFY(DesktopFileId(p, "My Book") != DesktopFileId(p, "My-Book"));
    QVERIFY(DesktopFileId(p, "My Book") != DesktopFileId(p, "Uninstall My Book"));
    for (const auto& name : {"../../x", "a/b", "Ünïcode"}) {
      const std::string id = DesktopFileId(p, name);
      // rfind with position 0 can match only at the start, so this is a prefix test.
      QVERIFY2(id.find('/') == std::string::npos && id.rfind("vellum-lectel-", 0) == 0, id.c_str());
    }
  }

  void addAndDeleteProgramItems() {
    // The last two lists become the arguments of the opening entry and the uninstall entry, as the
    // Exec checks below show.
    ProgramItems items{"My Book", "/opt/e/Lectel.exe", "/opt/e", {"My_Book.kdx"}, {"/DEINST", "My_Book.kdx"}};
    QVERIFY(AddProgramItems(items));
    const std::string apps = dir_.path().toStdString() + "/data/applications/";
    const std::string open = testfiles::ReadFile(apps + ProgramItemFileId(items.programPath, "My Book"));
    const std::string un = testfiles::ReadFile(apps + ProgramItemFileId(items.programPath, "Uninstall My Book"));
    QCOMPARE(Line(open, "Exec"), std::string("/opt/e/Lectel.exe My_Book.kdx"));
    QCOMPARE(Line(un, "Exec"), std::string("/opt/e/Lectel.exe /DEINST My_Book.kdx"));
    QCOMPARE(Line(un, "Path"), std::string("/opt/e"));
    // Only the plain item name is passed, yet the "Uninstall" entry has to go with it.
    DeleteProgramItems(items.programPath, "My Book");
    QVERIFY(!fs::exists(apps + ProgramItemFileId(items.programPath, "My Book")));
    QVERIFY(!fs::exists(apps + ProgramItemFileId(items.programPath, "Uninstall My Book")));
    // Installed again over the entries an earlier build named without the folder: those go, and only the
    // program's own entries are there, once each.
    QVERIFY(AddProgramItems(items));
    // Renaming, not copying, leaves nothing under the current names, so the entries found there
    // afterwards must come from the next AddProgramItems call.
    for (const char* item : {"My Book", "Uninstall My Book"})
      fs::rename(apps + ProgramItemFileId(items.programPath, item), apps + DesktopFileId(items.programPath, item));
    QVERIFY(AddProgramItems(items));
    for (const char* item : {"My Book", "Uninstall My Book"}) {
      QVERIFY(!fs::exists(apps + DesktopFileId(items.programPath, item)));
      QVERIFY(fs::exists(apps + ProgramItemFileId(items.programPath, item)));
    }
  }

  void kdxTypeKeepsOtherDefaultsAndGoesAway() {
    const std::string list = dir_.path().toStdString() + "/config/mimeapps.list";
    fs::create_directories(fs::path(list).parent_path());
    // The list starts with entries of other types in two sections, so a registration that rewrote
    // the file or dropped a section would be noticed.
    testfiles::WriteFile(list, "[Default Applications]\ntext/html=browser.desktop;\n\n[Added Associations]\nimage/png=viewer.desktop;\n");
    QVERIFY(RegisteredKdxHandler().empty());
    const std::string program = dir_.path().toStdString() + "/opt/Lectel.exe";
    fs::create_directories(dir_.path().toStdString() + "/opt");
    // The program has to exist, since a handler whose program is gone does not count as
    // registered.
    testfiles::WriteFile(program, "#!/bin/sh\n");
    QVERIFY(RegisterKdxType("Zettar hypertext/ebook", program));
    const std::string id = KdxHandlerFileId(program);
    QCOMPARE(RegisteredKdxHandler(), id);
    const std::string text = testfiles::ReadFile(list);
    QVERIFY2(text.find("text/html=browser.desktop;") != std::string::npos, text.c_str());
    QVERIFY(text.find("image/png=viewer.desktop;") != std::string::npos);
    const std::string handler = testfiles::ReadFile(dir_.path().toStdString() + "/data/applications/" + id);
    // This plain comparison holds only while the temporary folder's path needs no quoting or
    // escaping in an Exec value.
    QCOMPARE(Line(handler, "Exec"), program + " %f");
    QCOMPARE(Line(handler, "MimeType"), std::string("application/x-kdx;"));
    const std::string package = testfiles::ReadFile(dir_.path().toStdString() + "/data/mime/packages/vellum-kdx.xml");
    QVERIFY(package.find("<glob pattern=\"*.kdx\"/>") != std::string::npos);
    QVERIFY(package.find("<comment>Zettar hypertext/ebook</comment>") != std::string::npos);

    // The handler is gone and its type package deleted, but the list file stays, with the other
    // program's default still in it.
    UnregisterKdxType(program);
    QVERIFY(RegisteredKdxHandler().empty());
    QVERIFY(testfiles::ReadFile(list).find("text/html=browser.desktop;") != std::string::npos);
    QVERIFY(!fs::exists(dir_.path().toStdString() + "/data/mime/packages/vellum-kdx.xml"));
  }

  // A handler counts while its program is there: a program file, or a name found on the PATH; an entry
  // whose program was removed (or that has no entry at all) leaves the type free.
  void systemHandlerCounts_data() {
    // In the exec column "%1" is replaced by the temporary folder's path. "%f" is left alone
    // because QString::arg replaces only numbered markers.
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("writeEntry");
    QTest::addColumn<bool>("counts");
    QTest::newRow("program file") << "%1/bin/viewer %f" << true << true;
    // A name without a folder is looked up on the PATH, so this row needs sh to be there on the
    // test machine.
    QTest::newRow("program on the path") << "sh -c true" << true << true;
    QTest::newRow("program removed") << "%1/bin/gone %f" << true << false;
    QTest::newRow("no entry") << "" << false << false;
  }
  void systemHandlerCounts() {
    QFETCH(QString, exec);
    QFETCH(bool, writeEntry);
    QFETCH(bool, counts);
    const std::string root = dir_.path().toStdString();
    const std::string cache = root + "/system/applications/mimeinfo.cache";
    fs::create_directories(fs::path(cache).parent_path());
    fs::create_directories(root + "/bin");
    testfiles::WriteFile(root + "/bin/viewer", "#!/bin/sh\n");
    // The cache names the same handler in each row, so the outcome depends only on the desktop
    // entry and the program its Exec line starts.
    testfiles::WriteFile(cache, "[MIME Cache]\napplication/x-kdx=someviewer.desktop;\n");
    if (writeEntry)
      testfiles::WriteFile(root + "/system/applications/someviewer.desktop",
                           "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + exec.arg(dir_.path()).toStdString() + "\n");
    QCOMPARE(RegisteredKdxHandler(), counts ? std::string("someviewer.desktop") : std::string());
  }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
