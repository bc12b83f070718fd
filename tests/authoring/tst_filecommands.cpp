// File commands on the document without a window: the save question, save and save as, templates and
// examples, opening by type, recent files, dropped files and the edit password switch.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "authoring/commands/DialogServices.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/commands/EditCommands.h"
#include "authoring/commands/FileCommands.h"
#include "common/system/ProgramProfile.h"
#include "convert/ConversionProgress.h"
#include "dialogs/pictures/TFimmagini.h"
#include "dialogs/styles/TFimpStili.h"
#include "dialogs/viewer/TFdemo.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/TKDXset.h"
#include "document/storage/TKDXrecord.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

// Records what the commands ask of the window.
struct FakeWindow : WindowServices {
  std::string caption;
  int replaced = 0, saveErrors = 0;
  std::vector<std::string> desktop;
  void SetCaption(const std::string& c) override { caption = c; }
  void RecentFilesChanged() override {}
  void DocumentReplaced() override { ++replaced; }
  void ShowSaveErrors(const std::vector<std::string>&) override { ++saveErrors; }
  void OpenWithDesktop(const std::string& p) override { desktop.push_back(p); }
  void RestartSaveTimer() override {}
  void CloseWindow() override {}
  void SetContentsTreeVisible(bool on) override { tree = on; }
  bool ContentsTreeVisible() const override { return tree; }
  bool tree = false;
};

bool Exists(const std::string& p) { return std::filesystem::exists(p); }

// A command context over a document, with program and user folders in a temporary folder.
struct Fixture {
  QTemporaryDir dir;
  std::string root = dir.path().toStdString();
  TKDXset doc;
  WindowState state;
  RecentFiles recent;
  FakeWindow window;
  ScriptedPrompts prompts;
  ProgramFolders folders;
  CommandContext c;
  DialogServices services;

  Fixture()
      : folders(MakeFolders(root)), c{doc, state, recent, prompts, window, folders} {
    state.recentEnabled = true;
    doc.NewDocument();
    InstallExchangeDialogs(services);  // files of other formats open through the import dialog
    c.services = &services;
  }
  static ProgramFolders MakeFolders(const std::string& root) {
    for (const char* f : {"/prog/es_kdx", "/prog/HypTemplates", "/prog/Templates", "/user"}) std::filesystem::create_directories(root + f);
    return ProgramFolders::For(root + "/prog", root + "/user");
  }
  // A saved document file at path.
  std::string MakeDocument(const std::string& name, bool showsContentsTree = false) {
    TKDXset d;
    d.NewDocument();
    d.Header().SetShowContentsTree(showsContentsTree);
    const std::string path = root + "/" + name;
    d.SaveToFile(path, 2, 0);
    return path;
  }
};

constexpr int kPages = 12;  // pages of the large e-book: each text (1 MiB) fills a block of its own

bool WriteLargeEbook(const std::string& path) {
  std::string text = "<Z S0 >" + std::string((size_t(1) << 20) - 8, 'w') + '\0';
  TKDXset large;
  large.NewDocument();
  for (int i = 0; i < kPages; ++i) {
    text[7] = char('A' + i % 26);
    kdxtest::AddObject(large, testoHtml)->SetFirstStreamText(text);
  }
  return large.SaveToFile(path);
}

}  // namespace

class TstFileCommands : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { SetProgramProfile(ProgramProfile::Authoring); }

  // An untitled document is saved through the save dialog; the caption and saved state follow only a
  // save that happened.
  void saveUntitledAsksForName() {
    Fixture f;
    SetModified(f.c, true);
    f.prompts.QueueFile(false, "");
    FileSave(f.c);
    QVERIFY(!f.state.saveSucceeded);
    QVERIFY(WindowModified(f.c));
    QCOMPARE(f.state.documentFileName, std::string("Untitled"));
    QCOMPARE(f.prompts.Records().size(), size_t(1));

    f.prompts.QueueFile(true, f.root + "/My Book");
    FileSave(f.c);
    QVERIFY(f.state.saveSucceeded);
    QVERIFY(!WindowModified(f.c));
    QCOMPARE(f.prompts.Records().size(), size_t(2));
    // The file-name part is made safe: blanks become "_".
    QCOMPARE(f.state.documentFileName, f.root + "/My_Book.kdx");
    QVERIFY(Exists(f.root + "/My_Book.kdx"));
    QCOMPARE(f.window.caption, std::string("My_Book.kdx - Vellumark LITE!"));
    QCOMPARE(f.doc.ExpPrefix(), std::string("my_book"));
    QCOMPARE(f.recent.Names(), std::vector<std::string>{f.root + "/My_Book.kdx"});
  }

  void saveQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yes saves") << int(PromptAnswer::Yes) << false << true << true;
    QTest::newRow("no goes on") << int(PromptAnswer::No) << false << true << false;
    QTest::newRow("cancel aborts") << int(PromptAnswer::Cancel) << true << false << false;
  }
  void saveQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, aborted);
    QFETCH(bool, result);
    QFETCH(bool, saved);
    Fixture f;
    const std::string path = f.MakeDocument("book.kdx");
    QVERIFY(LoadDocument(f.c, path, false));
    const auto before = std::filesystem::last_write_time(path);
    SetModified(f.c, true);
    f.prompts.QueueAnswer(static_cast<PromptAnswer>(answer));
    bool threw = false, got = false;
    try {
      got = AskSaveChanges(f.c);
    } catch (const SilentAbort&) {
      threw = true;
    }
    QCOMPARE(f.prompts.Texts(), std::vector<std::string>{"Save modifications to " + path + "?"});
    QCOMPARE(threw, aborted);
    QCOMPARE(got, result);
    QCOMPARE(!WindowModified(f.c), saved);
    if (!saved) QCOMPARE(std::filesystem::last_write_time(path), before);
  }

  void noQuestionWhenUnmodified() {
    Fixture f;
    QVERIFY(AskSaveChanges(f.c));
    f.state.helpViewerMode = true;
    SetModified(f.c, true);
    QVERIFY(AskSaveChanges(f.c));
  }

  // Saving into the examples or a templates folder asks first; No goes to Save As, Cancel saves nothing.
  void protectedFolders_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("question");
    QTest::newRow("examples") << "/prog/es_kdx" << "Are you sure you want to save this file in the examples directory? Choose No to change file path.";
    QTest::newRow("user examples") << "/user/es_kdx" << "Are you sure you want to save this file in the examples directory? Choose No to change file path.";
    QTest::newRow("templates") << "/prog/Templates" << "Are you sure you want to save this file as a template? Choose No to change file path.";
    QTest::newRow("user templates") << "/user/HypTemplates" << "Are you sure you want to save this file as a template? Choose No to change file path.";
  }
  void protectedFolders() {
    QFETCH(QString, folder);
    QFETCH(QString, question);
    Fixture f;
    std::filesystem::create_directories(f.root + folder.toStdString());
    const std::string target = f.root + folder.toStdString() + "/x.kdx";
    f.prompts.QueueAnswer(PromptAnswer::Cancel);
    QVERIFY(!SaveAsType(f.c, target, 1, false, false));
    QVERIFY(!Exists(target));
    f.prompts.QueueAnswer(PromptAnswer::No);
    f.prompts.QueueFile(true, f.root + "/elsewhere.kdx");
    QVERIFY(SaveAsType(f.c, target, 1, false, false));
    QVERIFY(!Exists(target));
    QVERIFY(Exists(f.root + "/elsewhere.kdx"));
    f.prompts.QueueAnswer(PromptAnswer::Yes);
    QVERIFY(SaveAsType(f.c, target, 1, false, false));
    QVERIFY(Exists(target));
    const std::vector<std::string> texts = f.prompts.Texts();
    QCOMPARE(texts.size(), size_t(4));
    QCOMPARE(QString::fromStdString(texts[0]), question);
  }

  // A cancelled "Save as template" changes nothing: the next Save still asks for a name.
  void cancelledSaveAsTemplateKeepsTheName() {
    Fixture f;
    SetModified(f.c, true);
    f.prompts.QueueFile(false, "");
    Salvacomemodello1Click(f.c);
    QCOMPARE(f.state.documentFileName, std::string("Untitled"));
    QCOMPARE(f.prompts.Records().back().box.text, std::string("Untitled1.kdx"));  // still proposed
    f.prompts.QueueFile(false, "");
    FileSave(f.c);
    QCOMPARE(f.prompts.Records().size(), size_t(2));  // Save asked for a name instead of writing Untitled1.kdx
    QVERIFY(!Exists("Untitled1.kdx"));
    QVERIFY(WindowModified(f.c));
  }

  void saveAsTemplateGoesToUserTemplates() {
    Fixture f;
    f.prompts.QueueFile(true, f.root + "/user/HypTemplates/Untitled1.kdx");
    Salvacomemodello1Click(f.c);
    QCOMPARE(f.prompts.Records().size(), size_t(1));
    QVERIFY(Exists(f.root + "/user/HypTemplates/Untitled1.kdx"));
    QVERIFY(f.state.saveSucceeded);
  }

  // Every command that asks "Save modifications to ...?" stops when the user answered Yes but the save
  // did not happen (here its file dialog was cancelled): the modified document stays, unsaved work and all.
  void unsavedWorkStaysWhenTheSaveFails_data() {
    QTest::addColumn<int>("route");
    QTest::newRow("new") << 0;
    QTest::newRow("open") << 1;
    QTest::newRow("open recent") << 2;
    QTest::newRow("drop") << 3;
    QTest::newRow("open by type") << 4;
  }
  void unsavedWorkStaysWhenTheSaveFails() {
    QFETCH(int, route);
    Fixture f;
    const std::string other = f.MakeDocument("other.kdx");
    const int pages = f.doc.ObjectCount(testoHtml);
    f.doc.Header().SetTitle("my unsaved work");
    SetModified(f.c, true);
    f.prompts.QueueAnswer(PromptAnswer::Yes);
    f.prompts.QueueFile(false, "");
    RunCommand([&] {
      switch (route) {
        case 0: FileNew(f.c); break;
        case 1: FileOpen(f.c); break;
        case 2: OpenRecentFile(f.c, other); break;
        case 3: EditorDropFile(f.c, {other}); break;
        default: OpenByType(f.c, other, true, true); break;
      }
    });
    QCOMPARE(f.prompts.Records().size(), size_t(2));  // the question and the save's file dialog, no more
    QCOMPARE(f.prompts.Records()[0].box.text, std::string("Save modifications to Untitled?"));
    QCOMPARE(int(f.prompts.Records()[1].what), int(ScriptedPrompts::Record::File));
    QCOMPARE(f.prompts.UnexpectedCount(), 0);  // Open asked no file after the failed save
    QVERIFY(f.prompts.AllAnswersUsed());
    QVERIFY(WindowModified(f.c));
    QCOMPARE(f.doc.Header().Title(), std::string("my unsaved work"));
    QCOMPARE(f.doc.ObjectCount(testoHtml), pages);
    QCOMPARE(f.state.documentFileName, std::string("Untitled"));
    QCOMPARE(f.window.replaced, 0);
    QVERIFY(f.state.ready);
  }

  // Every way the open e-book closes for good with a new one in its place (File > New ebook, a file of
  // another format opened into a new e-book) and every way another e-book is opened in its place (File >
  // Open, a recent file, a dropped file): once that is done, the memory a large e-book's contents were
  // read into goes back to the system but a few blocks. The large e-book opened again afterwards reads
  // and saves as before.
  void closingForGoodGivesBackTheClosedEbooksMemory_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("File > New ebook") << "new";
    QTest::newRow("an RTF file opened") << "notes.rtf";
    QTest::newRow("an HTML file opened") << "notes.html";
    QTest::newRow("a text file opened") << "notes.txt";
    QTest::newRow("File > Open of a small e-book") << "open";
    QTest::newRow("a small e-book from the recent files") << "recent";
    QTest::newRow("a small e-book dropped") << "drop";
  }
  void closingForGoodGivesBackTheClosedEbooksMemory() {
    QFETCH(QString, route);
    Fixture f;
    const std::string path = f.root + "/large.kdx";
    QVERIFY(WriteLargeEbook(path));
    std::ofstream(f.root + "/notes.rtf") << "{\\rtf1 \\pard first page\\par}";
    std::ofstream(f.root + "/notes.html") << "<html><body><p>some text</p></body></html>";
    std::ofstream(f.root + "/notes.txt") << "a line\n";
    const std::string small = f.MakeDocument("small.kdx");
    const auto bytesOf = [](const std::string& file) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      return bytes.str();
    };
    TRecordBlock::GiveBackKept(0);  // none kept from the rows before
    const int64_t before = TRecordBlock::MappedBytes();
    const int64_t block = int64_t(TRecordBlock::kBytes);
    QVERIFY(LoadDocument(f.c, small, false));  // in the recent files
    QVERIFY(LoadDocument(f.c, path, false));
    QVERIFY(TRecordBlock::MappedBytes() >= before + kPages * block);
    QVERIFY(f.doc.SaveToFile(f.root + "/first.kdx"));
    // The same e-book opened over itself: the load has both in memory for a while.
    QVERIFY(LoadDocument(f.c, path, false));
    QCOMPARE(f.doc.ObjectCount(testoHtml), kPages);
    if (route == "new") {
      RunCommand([&] { FileNew(f.c); });
      QCOMPARE(f.state.documentFileName, std::string("Untitled"));
    } else if (route == "open" || route == "recent" || route == "drop") {
      if (route == "open") {
        f.prompts.QueueFile(true, small);
        RunCommand([&] { FileOpen(f.c); });
      } else if (route == "recent") {
        QVERIFY(std::find(f.recent.Names().begin(), f.recent.Names().end(), small) != f.recent.Names().end());
        RunCommand([&] { OpenRecentFile(f.c, small); });
      } else {
        RunCommand([&] { EditorDropFile(f.c, {small}); });
      }
      QCOMPARE(f.state.documentFileName, small);
      QCOMPARE(f.doc.KDXFileName(), small);
      // The file question of File > Open, and nothing else asked.
      QCOMPARE(f.prompts.Records().size(), size_t(route == "open" ? 1 : 0));
      if (route == "open") QCOMPARE(int(f.prompts.Records()[0].what), int(ScriptedPrompts::Record::File));
    } else {
      QCOMPARE(int(OpenByType(f.c, f.root + "/" + route.toStdString(), false, true)), int(OpenOutcome::Opened));
      QCOMPARE(f.state.documentFileName, f.root + "/" + route.toStdString());
    }
    QVERIFY2(TRecordBlock::MappedBytes() <= before + 5 * block,
             qPrintable(QString::number((TRecordBlock::MappedBytes() - before) / block)));
    // Opened again in fresh memory, the large e-book has its pages and saves the same bytes.
    QVERIFY(LoadDocument(f.c, path, false));
    QCOMPARE(f.doc.ObjectCount(testoHtml), kPages);
    QVERIFY(f.doc.SaveToFile(f.root + "/again.kdx"));
    QVERIFY(bytesOf(f.root + "/again.kdx") == bytesOf(f.root + "/first.kdx"));
  }

  // An e-book a dialog reads for a look of its own (the style import's source, the picture chooser's
  // other e-book, the demo viewer's e-book): once the dialog has let it go, the memory its contents were
  // read into goes back to the system but a few blocks, as when the open e-book closes for good.
  void previewsGiveBackTheirEbooksMemory_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Import styles, the file typed") << "styles";
    QTest::newRow("the picture chooser's other e-book") << "pictures";
    QTest::newRow("the demo viewer") << "demo";
  }
  void previewsGiveBackTheirEbooksMemory() {
    QFETCH(QString, dialog);
    Fixture f;
    const std::string path = f.root + "/large.kdx";
    QVERIFY(WriteLargeEbook(path));
    TRecordBlock::GiveBackKept(0);  // none kept from the rows before
    const int64_t before = TRecordBlock::MappedBytes();
    const int64_t block = int64_t(TRecordBlock::kBytes);
    const auto read = [&] { return TRecordBlock::MappedBytes() >= before + kPages * block; };
    if (dialog == "styles") {
      ScriptedPrompts prompts;
      TFimpStili d(f.doc, prompts);
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      d.activateWindow();  // the field loses focus to Tab only in the active window
      QVERIFY(QTest::qWaitForWindowActive(&d));
      d.EditFileAI->setFocus();
      QTest::keyClicks(d.EditFileAI, QString::fromStdString(path));
      QTest::keyClick(d.EditFileAI, Qt::Key_Tab);  // leaving the field reads the file
      QVERIFY(read());
      d.reject();
    } else if (dialog == "pictures") {
      TFimmagini d(f.doc);
      d.FormShow();
      QVERIFY(d.OpenOtherDocument(path));
      QVERIFY(read());
      d.FormClose();
      QVERIFY2(TRecordBlock::MappedBytes() <= before + 5 * block,
               qPrintable(QString::number((TRecordBlock::MappedBytes() - before) / block)));
    } else {
      TFdemo d;
      QVERIFY(d.LoadDocument(path));
      QVERIFY(read());
    }
    QVERIFY2(TRecordBlock::MappedBytes() <= before + 5 * block,
             qPrintable(QString::number((TRecordBlock::MappedBytes() - before) / block)));
  }

  // A file that is no e-book (or a folder) leaves the open e-book as it was, modified or not; the name
  // leaves the recent files.
  void failedOpenKeepsTheOpenEbook_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("not a document") << "broken.kdx";
    QTest::newRow("a folder") << "folder.kdx";
    QTest::newRow("an empty file") << "empty.kdx";
    QTest::newRow("damaged objects") << "damaged.kdx";
  }
  void failedOpenKeepsTheOpenEbook() {
    QFETCH(QString, what);
    Fixture f;
    const std::string open = f.MakeDocument("open.kdx");
    QVERIFY(LoadDocument(f.c, open, false));
    f.doc.Header().SetTitle("edited");
    SetModified(f.c, true);
    const std::string bad = f.root + "/" + what.toStdString();
    if (what == "folder.kdx") {
      std::filesystem::create_directory(bad);
    } else if (what == "empty.kdx") {
      std::ofstream{bad};
    } else if (what == "damaged.kdx") {
      // A good header and kind table, but the second page claims the first page's large content again:
      // together they claim more than the file holds.
      TKDXset d;
      for (const std::string& text : {std::string(4000, 'a'), std::string("b")}) {
        TKDXoggetto* page = kdxtest::NewObject(d, testoHtml);
        page->SetFirstStreamText(text);
        page->Register(-1);
      }
      QVERIFY(d.SaveToFile(bad));
      std::fstream io(bad, std::ios::in | std::ios::out | std::ios::binary);
      const long first = 1978 + 26 * 12 + 4, second = first + 292;
      for (long off : {0L, 185L}) {
        char field[4];
        io.seekg(first + off);
        io.read(field, 4);
        io.seekp(second + off);
        io.write(field, 4);
      }
    } else {
      std::ofstream(bad) << std::string(4000, 'x');
    }
    f.recent.Add(bad);
    QCOMPARE(int(OpenByType(f.c, bad, false, true)), int(OpenOutcome::Failed));
    // Said once, naming the file.
    QCOMPARE(f.prompts.Texts().size(), size_t(1));
    QVERIFY(f.prompts.Texts()[0].find(bad) != std::string::npos);
    QCOMPARE(f.state.documentFileName, open);
    QCOMPARE(f.doc.KDXFileName(), open);
    QCOMPARE(f.doc.Header().Title(), std::string("edited"));
    QVERIFY(WindowModified(f.c));
    QCOMPARE(f.recent.Names(), std::vector<std::string>{open});
    // The kept e-book is still its file's: saving writes it, and it reads back with the edit.
    FileSave(f.c);
    QVERIFY(f.state.saveSucceeded);
    TKDXset back;
    QVERIFY(back.LoadFromFile(open));
    QCOMPARE(back.Header().Title(), std::string("edited"));
  }

  // The real box names a refused file in the letters the system spells it with (UTF-8), beside the
  // program's own text.
  void refusedFileNamedInItsOwnLetters() {
    Fixture f;
    const std::string bad = f.root + "/caf\xc3\xa9 \xe6\x97\xa5.kdx";
    std::ofstream(bad) << "not a document at all";
    UserPrompts* scripted = &Prompts();
    SetPrompts(nullptr);
    QString shown;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown = box->text();
        box->accept();
      }
    });
    answerer.start(20);
    QVERIFY(!LoadDocument(f.c, bad, false));
    SetPrompts(scripted);
    QCOMPARE(shown, "Error reading file: " + QString::fromUtf8(bad.c_str()));
  }

  // File > Open offers the e-books and, as a second entry, the other formats it imports; a file chosen
  // there opens as a new e-book made from it.
  void openOffersOtherFormats() {
    struct Capturing : ScriptedPrompts {
      std::string filter;
      bool ChooseFile(FileQuestion& q) override {
        filter = q.filter;
        return ScriptedPrompts::ChooseFile(q);
      }
    };
    Fixture f;
    f.prompts.Clear();
    Capturing prompts;
    CommandContext c{f.doc, f.state, f.recent, prompts, f.window, f.folders};
    c.services = &f.services;
    const std::string text = f.root + "/notes.txt";
    std::ofstream(text) << "first line\nsecond line\n";
    prompts.QueueFile(true, text, 1);
    FileOpen(c);
    QVERIFY(prompts.filter.rfind("Load Vellumark ebook (*.kdx)|*.kdx|Import other formats|", 0) == 0);
    QVERIFY(prompts.filter.find("*.rtf") != std::string::npos && prompts.filter.find("*.txt") != std::string::npos);
    QCOMPARE(prompts.Records().size(), size_t(1));
    QVERIFY(f.doc.ObjectCount(testoHtml) > 0);
    QCOMPARE(f.doc.KDXFileName(), std::string());
  }

  // A failed load of an untitled document leaves it untitled and drops the name from the recent files.
  void failedLoadRemovesRecent() {
    Fixture f;
    const std::string bad = f.root + "/broken.kdx";
    {
      std::ofstream out(bad);
      out << "not a document at all, not a document at all";
    }
    f.recent.Add(bad);
    QVERIFY(!LoadDocument(f.c, bad, false));
    QCOMPARE(f.prompts.Texts(), std::vector<std::string>{"Error reading file: " + bad});
    QVERIFY(f.recent.Empty());
    QCOMPARE(f.state.documentFileName, std::string("Untitled"));
  }

  void loadAsTemplateStaysUntitled() {
    Fixture f;
    const std::string path = f.MakeDocument("tpl.kdx");
    QVERIFY(LoadDocument(f.c, path, true));
    QCOMPARE(f.state.documentFileName, std::string("Untitled"));
    QVERIFY(f.recent.Empty());
  }

  // An opened e-book says whether its tree of contents shows beside the page.
  void openedEbookShowsItsContentsTreeAsItSays() {
    Fixture f;
    const std::string with = f.MakeDocument("with.kdx", true), without = f.MakeDocument("without.kdx");
    QCOMPARE(int(OpenByType(f.c, with, false, true)), int(OpenOutcome::Opened));
    QVERIFY(f.window.tree);
    QCOMPARE(int(OpenByType(f.c, without, false, true)), int(OpenOutcome::Opened));
    QVERIFY(!f.window.tree);
  }

  void openByType_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("userAction");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("boxes");
    QTest::newRow("picture") << "a.JPG" << true << int(OpenOutcome::Nothing) << 0;
    QTest::newRow("unknown, user's choice") << "song.ogg" << true << int(OpenOutcome::Desktop) << 0;
    QTest::newRow("unknown, not the user's") << "run.sh" << false << int(OpenOutcome::Nothing) << 0;
  }
  void openByType() {
    QFETCH(QString, name);
    QFETCH(bool, userAction);
    QFETCH(int, outcome);
    QFETCH(int, boxes);
    Fixture f;
    const std::string path = f.root + "/" + name.toStdString();
    QCOMPARE(int(OpenByType(f.c, path, true, userAction)), outcome);
    QCOMPARE(int(f.prompts.Records().size()), boxes);
    QCOMPARE(f.window.desktop.size(), size_t(outcome == int(OpenOutcome::Desktop)));
    QCOMPARE(f.window.replaced, 0);
  }

  // An RTF file opens as a new document of its pages; saving under an ".rtf" name writes them as RTF.
  void rtfOpensAndSaves() {
    Fixture f;
    const std::string in = f.root + "/notes.rtf";
    {
      std::ofstream(in) << "{\\rtf1 \\pard first page\\par\\page\\pard second page\\par}";
    }
    QCOMPARE(int(OpenByType(f.c, in, false, true)), int(OpenOutcome::Opened));
    QCOMPARE(f.doc.ObjectCount(testoHtml), 2);
    QCOMPARE(f.window.replaced, 1);
    QCOMPARE(f.window.caption.find("notes.rtf") != std::string::npos, true);
    const std::string out = f.root + "/out.rtf";
    QVERIFY(SaveAsType(f.c, out, -1, false, false));
    std::ifstream back(out);
    const std::string rtf((std::istreambuf_iterator<char>(back)), {});
    QVERIFY(rtf.rfind("{\\rtf1", 0) == 0);
    QVERIFY(rtf.find("first page") < rtf.find("\\sect") && rtf.find("\\sect") < rtf.find("second page"));
  }

  // A text file opens as a page of its lines (UTF-8); Save As writes the format chosen in the dialog's
  // type list, or the one the typed name ends in, never "x.rtf.kdx".
  void textAndSaveAsTypes() {
    Fixture f;
    const std::string in = f.root + "/notes.txt";
    std::ofstream(in) << "caf\xc3\xa9 first line\nsecond line\n";
    QCOMPARE(int(OpenByType(f.c, in, false, true)), int(OpenOutcome::Opened));
    QCOMPARE(f.doc.ObjectCount(testoHtml), 1);
    QCOMPARE(f.prompts.Records().size(), size_t(0));
    auto read = [](const std::string& path) {
      std::ifstream back(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(back)), {});
    };
    f.prompts.QueueFile(true, f.root + "/plain", 2);  // "Text (*.txt)" chosen, no extension typed
    QVERIFY(FileSaveAs(f.c));
    const std::string text = read(f.root + "/plain.txt");
    QVERIFY2(text.find("caf\xc3\xa9 first line") != std::string::npos && text.find("second line") != std::string::npos, text.c_str());
    f.prompts.QueueFile(true, f.root + "/x.rtf", 2);  // typed with an extension of another written format
    f.prompts.QueueAnswer(PromptAnswer::Yes);           // ... and written in that format
    QVERIFY(FileSaveAs(f.c));
    QVERIFY(read(f.root + "/x.rtf").rfind("{\\rtf1", 0) == 0);
    QVERIFY(!Exists(f.root + "/x.rtf.txt"));
    f.prompts.QueueFile(true, f.root + "/book", 0);
    QVERIFY(FileSaveAs(f.c));
    QCOMPARE(f.prompts.Records().size(), size_t(4));
    QCOMPARE(f.prompts.Records()[0].box.text, std::string("notes"));  // the open file's name proposed
    QCOMPARE(f.prompts.Records()[2].box.text,
             std::string("\"x.rtf\" is the name of a Rich Text Format file, but the type chosen is Text.\r"
                         "Yes: save as Rich Text Format (\"x.rtf\").\rNo: save as Text (\"x.rtf.txt\")."));
    QCOMPARE(f.state.documentFileName, f.root + "/book.kdx");
    TKDXset back;
    QVERIFY(back.LoadFromFile(f.root + "/book.kdx"));
  }

  // The Save As dialog starts in the e-book's folder; an e-book never saved starts in the documents
  // folder, never in the folder the program was started from.
  void saveAsStartsInTheEbooksFolder() {
    Fixture f;
    f.prompts.Clear();
    QtPrompts real;
    SetPrompts(&real);
    CommandContext c{f.doc, f.state, f.recent, real, f.window, f.folders};
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(f.folders.program));
    QStringList shown;
    auto look = [&] {
      WhenShown<QFileDialog>([&](QFileDialog& d) { shown << d.directory().absolutePath(); });
      QVERIFY(!FileSaveAs(c));
    };
    look();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expected = QFileInfo(docs).isDir() ? docs : QDir::homePath();
    std::filesystem::create_directories(f.root + "/books");
    f.state.documentFileName = f.root + "/books/guide.kdx";
    look();
    QDir::setCurrent(cwd);
    SetPrompts(&f.prompts);
    QCOMPARE(shown, (QStringList{QDir(expected).absolutePath(), QString::fromStdString(f.root + "/books")}));
  }

  // Save As writes the format chosen in its type list. A name whose extension names that format keeps it
  // without a question; one whose extension names another format asks, never adding an extension
  // silently; Cancel or No to an unwritten format saves nothing.
  void saveAsAsksWhenTheExtensionNamesAnotherFormat_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("format");  // "kdx", "rtf", "txt", "export" (the export dialog) or "" (nothing written)
    // Names an export writes open the export dialog on that name instead of a question.
    QTest::newRow("htm under the e-book type") << "page.htm" << 0 << -1 << "page.htm" << "export";
    QTest::newRow("HTML under the RTF type") << "Page.HTML" << 1 << -1 << "Page.HTML" << "export";
    QTest::newRow("help project") << "help.hhp" << 0 << -1 << "help.hhp" << "export";
    QTest::newRow("word-processor document") << "Guide.doc" << 0 << -1 << "Guide.doc" << "export";
    QTest::newRow("pdf as an e-book, confirmed") << "page.pdf" << 0 << int(PromptAnswer::Yes) << "page.pdf.kdx" << "kdx";
    QTest::newRow("pdf as an e-book, refused") << "page.pdf" << 0 << int(PromptAnswer::No) << "" << "";
    QTest::newRow("c under the e-book type, as text") << "prog.c" << 0 << int(PromptAnswer::Yes) << "prog.c" << "txt";
    QTest::newRow("c under the e-book type, as an e-book") << "prog.c" << 0 << int(PromptAnswer::No) << "prog.c.kdx" << "kdx";
    QTest::newRow("c under the e-book type, cancelled") << "prog.c" << 0 << int(PromptAnswer::Cancel) << "" << "";
    QTest::newRow("c under the text type") << "prog.c" << 2 << -1 << "prog.c" << "txt";
    QTest::newRow("kdx under the RTF type, as RTF") << "a.kdx" << 1 << int(PromptAnswer::No) << "a.kdx.rtf" << "rtf";
    QTest::newRow("dotted name, no format") << "guide.v2" << 0 << -1 << "guide.v2.kdx" << "kdx";
  }
  void saveAsAsksWhenTheExtensionNamesAnotherFormat() {
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(int, answer);
    QFETCH(QString, written);
    QFETCH(QString, format);
    Fixture f;
    std::filesystem::create_directories(f.root + "/in");
    std::ofstream(f.root + "/in/notes.txt") << "hello text\n";
    QCOMPARE(int(OpenByType(f.c, f.root + "/in/notes.txt", false, true)), int(OpenOutcome::Opened));
    std::vector<ExportRequest> exports;
    std::string prefixInExport;
    const std::string prefixBefore = f.doc.ExpPrefix();
    f.services.SetExchangeDialogs(
        [&exports, &prefixInExport](CommandContext& c, const ExportRequest& r) {
          exports.push_back(r);
          prefixInExport = c.document.ExpPrefix();
          return ExportAnswer{true, {}};
        },
        {}, {});
    const bool exported = format == "export";
    // The export asks for a save of a changed e-book first; this one counts as saved.
    if (exported) SetModified(f.c, false);
    f.prompts.QueueFile(true, f.root + "/" + typed.toStdString(), type);
    if (answer >= 0) f.prompts.QueueAnswer(PromptAnswer(answer));
    QCOMPARE(FileSaveAs(f.c), !format.isEmpty());
    QCOMPARE(f.prompts.Records().size(), size_t(answer >= 0 ? 2 : 1));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(f.root))
      if (e.is_regular_file()) files.push_back(e.path().filename().string());
    QCOMPARE(exports.size(), size_t(exported ? 1 : 0));
    if (exported) {
      QCOMPARE(exports.front().fileName, f.root + "/" + written.toStdString());
      QCOMPARE(exports.front().format, -1);  // the dialog picks the format by the name
      // The name chosen names the export's files; the e-book keeps its own prefix.
      QCOMPARE(QString::fromStdString(prefixInExport), QFileInfo(written).completeBaseName().toLower());
      QCOMPARE(f.doc.ExpPrefix(), prefixBefore);
      QCOMPARE(f.state.documentFileName, f.root + "/in/notes.txt");
    }
    QCOMPARE(files, format.isEmpty() || exported ? std::vector<std::string>{} : std::vector<std::string>{written.toStdString()});
    if (format.isEmpty() || exported) return;
    std::ifstream in(f.root + "/" + written.toStdString(), std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), {});
    if (format == "kdx") {
      TKDXset back;
      QVERIFY(back.LoadFromFile(f.root + "/" + written.toStdString()));
      QCOMPARE(f.state.documentFileName, f.root + "/" + written.toStdString());
    } else if (format == "rtf") {
      QVERIFY(head.rfind("{\\rtf1", 0) == 0);
    } else {
      QVERIFY2(head.rfind("hello text", 0) == 0, head.c_str());
    }
  }

  // An HTML file opens as a new document whose page holds the file's text and formats.
  void htmlOpens() {
    Fixture f;
    const std::string in = f.root + "/notes.html";
    {
      std::ofstream(in) << "<html><head><title>Notes</title></head><body><h1>Heading</h1><p>some <b>bold</b> text</p></body></html>";
    }
    QCOMPARE(int(OpenByType(f.c, in, false, true)), int(OpenOutcome::Opened));
    QCOMPARE(f.window.replaced, 1);
    QVERIFY(f.window.caption.find("notes.html") != std::string::npos);
    QVERIFY(f.doc.ObjectCount(testoHtml) >= 1);
    // Written back out as RTF, the page holds the heading and the bold word with its format.
    const std::string out = f.root + "/out.rtf";
    QVERIFY(SaveAsType(f.c, out, -1, false, false));
    std::ifstream back(out);
    const std::string rtf((std::istreambuf_iterator<char>(back)), {});
    const size_t heading = rtf.find("Heading"), some = rtf.find("some"), bold = rtf.find("bold");
    QVERIFY2(heading != std::string::npos && some != std::string::npos && bold != std::string::npos, rtf.c_str());
    const size_t boldOn = rtf.find("\\b\\", some);  // bold switched on between "some " and "bold"
    QVERIFY(heading < some && some < boldOn && boldOn < bold);
  }

  // Opening a large HTML file shows the import's progress; Stop, pressed while the file is being read,
  // ends the import with the page read so far, and the message says it was stopped.
  void largeHtmlOpenStops() {
    Fixture f;
    const std::string in = f.root + "/big.html";
    {
      std::ofstream out(in);
      out << "<html><body><table>";
      for (int row = 0; row < 40000; ++row) out << "<tr><td>r" << row << "</td><td>x</td></tr>\n";
      out << "</table><p>LAST</p></body></html>";
    }
    ConversionProgress::ShowAfterMs = 0;
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<QProgressDialog*>(w);
        if (pressed || !window || !window->isVisible() || !window->labelText().contains("KB read")) continue;
        window->findChild<QPushButton*>()->click();
        pressed = true;
      }
    });
    poll.start(0);
    QCOMPARE(int(OpenByType(f.c, in, false, true)), int(OpenOutcome::Opened));
    poll.stop();
    ConversionProgress::ShowAfterMs = 500;
    QVERIFY(pressed);
    std::string text;
    for (int32_t i = 0; i < f.doc.ObjectCount(testoHtml); ++i) {
      const TMemoryStream* m = f.doc.GetObject(testoHtml, i)->FirstMemoryStream();
      if (m) text += m->AsString();
    }
    QVERIFY(text.find(">r1<") != std::string::npos);
    QVERIFY(text.find("LAST") == std::string::npos);
    QCOMPARE(f.prompts.Texts().size(), size_t(1));
    QVERIFY2(f.prompts.Texts()[0].find("The import was stopped") != std::string::npos, f.prompts.Texts()[0].c_str());
  }

  // Recent files: the same file on disk is one entry, however it is named; five at most, newest last.
  void recentFiles() {
    Fixture f;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back(f.MakeDocument("r" + std::to_string(i) + ".kdx"));
    for (const std::string& p : paths) QCOMPARE(OpenByType(f.c, p, false), OpenOutcome::Opened);
    QCOMPARE(f.recent.Names(), std::vector<std::string>(paths.begin() + 1, paths.end()));
    const std::string other = f.root + "/./r2.kdx";  // the same file through another path
    QCOMPARE(OpenByType(f.c, other, false), OpenOutcome::Opened);
    QCOMPARE(f.recent.Names().size(), size_t(5));
    QCOMPARE(f.recent.Names().back(), other);
    RemoveRecentFile(f.c, paths[2]);
    QCOMPARE(f.recent.Names().size(), size_t(4));
    // Examples are not listed.
    const std::string example = f.root + "/prog/es_kdx/index.kdx";
    std::filesystem::copy_file(paths[0], example);
    OpenByType(f.c, example, false);
    QCOMPARE(f.recent.Names().size(), size_t(4));
    QCOMPARE(f.window.caption, std::string("index.kdx [example] - Vellumark LITE!"));
  }

  void recentFilesStored() {
    Fixture f;
    RecentFiles r;
    r.Add(f.MakeDocument("a.kdx"));
    r.Add(f.MakeDocument("b.kdx"));
    r.Save();
    RecentFiles longer;
    for (const char* n : {"1.kdx", "2.kdx", "3.kdx", "4.kdx", "5.kdx"}) longer.Add(f.root + "/" + n);
    longer.Save();
    r.Save();  // a shorter list leaves no stale entries behind
    RecentFiles back;
    back.Load();
    QCOMPARE(back.Names(), r.Names());
  }

  // A dropped document asks to save the modified one first; Cancel keeps it.
  void droppedDocument() {
    Fixture f;
    const std::string path = f.MakeDocument("drop.kdx");
    SetModified(f.c, true);
    f.prompts.QueueAnswer(PromptAnswer::Cancel);
    RunCommand([&] { EditorDropFile(f.c, {path, f.root + "/other.txt"}); });
    QCOMPARE(f.state.documentFileName, std::string("Untitled"));
    QCOMPARE(f.prompts.Records().size(), size_t(1));
    f.prompts.QueueAnswer(PromptAnswer::No);
    RunCommand([&] { EditorDropFile(f.c, {path}); });
    QCOMPARE(f.state.documentFileName, path);
    QCOMPARE(f.prompts.Texts(), (std::vector<std::string>(2, "Save modifications to Untitled?")));
    QVERIFY(f.state.ready);
  }

  // A document with an edit password stays in preview unless the password is typed exactly.
  void editPassword() {
    Fixture f;
    QVERIFY(EditButtonClick(f.c, true));
    QVERIFY(!EditButtonClick(f.c, false));
    f.doc.Header().SetU8(1623, 1);  // edits need the password
    f.doc.Header().SetPassword("Secret");
    f.prompts.QueueInput(false, "");
    QVERIFY(!EditButtonClick(f.c, true));
    f.prompts.QueueInput(true, "secret");
    QVERIFY(!EditButtonClick(f.c, true));
    QCOMPARE(f.prompts.Texts(), (std::vector<std::string>{"Please insert edit password", "Password KO!", "Please insert edit password", "Password KO!"}));
    QVERIFY(f.prompts.Records()[0].masked);
    f.prompts.QueueInput(true, "Secret");
    QVERIFY(EditButtonClick(f.c, true));
    QVERIFY(f.state.editMode);
    QCOMPARE(f.prompts.Texts().size(), size_t(5));
  }
};

QTEST_MAIN(TstFileCommands)
#include "tst_filecommands.moc"
