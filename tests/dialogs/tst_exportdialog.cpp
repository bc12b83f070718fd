// The export dialog through the File menu's commands: each format written from the sample e-book and read
// back by its peer (LibreOffice, xmllint, chmcmd), the save-first question, stopping a long export, a
// failed export, names kept inside the export folder, and the options each format remembers.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "dialogs/exchange/ExchangePackage.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/CommandTable.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/exchange/ExportRun.h"
#include "convert/html/TKDXListHtmlToTx.h"
#include "dialogs/exchange/TFexp.h"
#include "dialogs/files/TOvDirTree.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/InlineObjectRecords.h"
#include "document/TKDXset.h"
#include "document/TKDXoggetto.h"
#include "common/OptionStore.h"
#include "platform/UserPrompts.h"
#include "support/AnsweringDialogs.h"
#include "support/DocumentObjects.h"
#include "support/AuthoringHome.h"
#include "support/HtmlCheck.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

struct FakeWindow : WindowServices {
  void SetCaption(const std::string&) override {}
  void RecentFilesChanged() override {}
  void DocumentReplaced() override {}
  void ShowSaveErrors(const std::vector<std::string>&) override {}
  void OpenWithDesktop(const std::string&) override {}
  void RestartSaveTimer() override {}
  void CloseWindow() override {}
};

// Runs f on the export dialog once it is shown modally; f closes it (or the test fails on a time-out).
void WhenExportShown(std::function<void(TFexp&)> f) { WhenShown<TFexp>(std::move(f)); }

QStringList FilesIn(const QString& folder, const QStringList& patterns) {
  return QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
}

// The row of the tree or list showing path (its parent expanded and read first); invalid when not shown.
QModelIndex RowOf(QAbstractItemView& view, const QString& path) {
  const QString parent = QFileInfo(path).absolutePath(), name = QFileInfo(path).fileName();
  QModelIndex under = view.rootIndex();
  if (auto* tree = dynamic_cast<TOvDirTree*>(&view)) {
    // The tree's rows from its top down to the parent folder.
    under = QModelIndex();
    QStringList levels = parent.split('/', Qt::SkipEmptyParts);
    levels.prepend("/");
    for (const QString& level : levels) {
      QModelIndex next;
      for (int r = 0; r < view.model()->rowCount(under) && !next.isValid(); ++r) {
        const QModelIndex i = view.model()->index(r, 0, under);
        if (i.data().toString() == level || (level == "/" && r == 0)) next = i;
      }
      if (!next.isValid()) return {};
      tree->expand(next);
      under = next;
    }
  }
  if (view.model()->canFetchMore(under)) view.model()->fetchMore(under);
  for (int r = 0; r < view.model()->rowCount(under); ++r)
    if (view.model()->index(r, 0, under).data().toString() == name) return view.model()->index(r, 0, under);
  return {};
}

// A click on the row showing path, as the user does it.
bool ClickRow(QAbstractItemView& view, const QString& path) {
  QModelIndex i;
  for (int tries = 0; tries < 200 && !(i = RowOf(view, path)).isValid(); ++tries) QTest::qWait(20);
  if (!i.isValid()) return false;
  view.scrollTo(i);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(i).center());
  return true;
}

QString Run(const QString& program, const QStringList& args, int* code = nullptr, int timeoutMs = 120000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) return "(did not end)";
  if (code) *code = p.exitCode();
  return QString::fromUtf8(p.readAll());
}

}  // namespace

class TstExportDialog : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  std::unique_ptr<TKDXset> doc_;
  WindowState state_;
  RecentFiles recent_;
  FakeWindow window_;
  std::unique_ptr<ProgramFolders> folders_;
  DialogServices services_;
  std::unique_ptr<CommandContext> c_;

  QString Out(const QString& name) { return home_.filePath("out/" + name); }

 private Q_SLOTS:
  void initTestCase() {
    book_ = StartAuthoringHomeWithSample(home_, "sample.kdx");
    QVERIFY(!book_.empty());
    InstallExchangeDialogs(services_);
    WriteOption("LastDetWordN", "0");  // the DOC formats are tested with LibreOffice in tst_officelink
    for (const char* f : {"/prog/es_kdx", "/prog/HypTemplates", "/prog/Templates", "/user"})
      std::filesystem::create_directories(home_.path().toStdString() + f);
    folders_ = std::make_unique<ProgramFolders>(
        ProgramFolders::For(home_.path().toStdString() + "/prog", home_.path().toStdString() + "/user"));
  }

  void init() {
    doc_ = std::make_unique<TKDXset>();
    QVERIFY(doc_->LoadFromFile(book_));
    state_ = WindowState{};
    state_.documentFileName = book_;
    state_.editMode = true;
    c_ = std::make_unique<CommandContext>(CommandContext{*doc_, state_, recent_, Prompts(), window_, *folders_});
    c_->services = &services_;
  }
  void cleanup() {
    c_.reset();
    doc_.reset();
  }

  void formatsAndNames_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("doc");
    QTest::addColumn<int>("format");
    QTest::newRow("web site") << "/a/b/book.htm" << false << int(kExportSite);
    QTest::newRow("upper-case html") << "BOOK.HTML" << false << int(kExportSite);
    QTest::newRow("help project") << "book.hhp" << false << int(kExportHtmlHelp);
    QTest::newRow("rtf: one file, the first listed") << "book.rtf" << false << int(kExportRtfOneFile);
    QTest::newRow("text") << "notes.ini" << false << int(kExportText);
    QTest::newRow("doc without the office converter") << "book.doc" << false << -1;
    QTest::newRow("doc with it") << "book.doc" << true << int(kExportDocOneFile);
    QTest::newRow("no extension") << "book" << false << -1;
    QTest::newRow("unknown") << "book.pdf" << false << -1;
  }
  void formatsAndNames() {
    QFETCH(QString, file);
    QFETCH(bool, doc);
    QFETCH(int, format);
    QCOMPARE(ExportFormatForFile(ListedExportFormats(doc), file.toStdString()), format);
  }

  void progressAndBareNames() {
    QCOMPARE(ExportProgressText(3, 0, 10), std::string("Exporting, phase 10: 0%"));
    QCOMPARE(ExportProgressText(2, 5, 1), std::string("Exporting, phase 1: 40%"));
    QCOMPARE(ProgressPercent(2000000000, 2100000000), 95);
    QCOMPARE(BareExportName("../../etc/passwd"), std::string("passwd"));
    QCOMPARE(BareExportName("c:\\temp\\x.rtf"), std::string("x.rtf"));
    QCOMPARE(BareExportName(".."), std::string());
    QCOMPARE(BareExportName("dir/"), std::string());
    QCOMPARE(BareExportName("a<b>.rtf"), std::string("a_b_.rtf"));
  }

  // File > Export Html... writes the site into the chosen folder; xmllint's HTML parser finds no error in
  // its pages, and the page list checked every page.
  void exportHtmlWritesASiteThatXmllintReads() {
    ExportOutcome got;
    std::vector<int32_t> checked;
    WhenExportShown([&](TFexp& d) {
      QCOMPARE(int(d.ExportFormat()), int(kExportSite));
      QVERIFY(!d.MainFileShown());
      QCOMPARE(d.ToggleAllCaption(), QString("None"));
      checked = d.CheckedPages();
      d.SetFolder(Out("site").toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QCOMPARE(checked.size(), size_t(3));
    const QStringList pages = FilesIn(Out("site"), {"*.htm", "*.html"});
    QVERIFY2(pages.size() >= 3, qPrintable(pages.join(",")));
    QVERIFY(!FilesIn(Out("site"), {"*.css"}).isEmpty());
    if (QStandardPaths::findExecutable("xmllint").isEmpty()) QSKIP("xmllint is not installed");
    QStringList args{"--html", "--noout"};
    for (const QString& p : pages) args << Out("site/" + p);
    const QString lint = Run("xmllint", args).trimmed();
    QVERIFY2(lint.isEmpty(), qPrintable(lint));
  }

  // A site of the cover alone: its links to the pages not chosen are written as text, and the report
  // after the export says so of pages not chosen, not of protected ones (none is protected).
  void linksToPagesNotChosenAreToldAsSuch() {
    const int32_t cover = doc_->CoverPageNumber();
    QVERIFY(cover >= 0);
    ScriptedPrompts prompts;
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      d.ToggleAll();  // "None"
      QVERIFY(d.CheckedPages().empty());
      d.SetPageChecked(cover, true);
      QCOMPARE(d.CheckedPages(), std::vector<int32_t>{cover});
      d.SetFolder(Out("cover-alone").toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(QRegularExpression("^\\d+ links? to pages not chosen for the export (is|are) written as plain text\\.$",
                                QRegularExpression::MultilineOption)
                 .match(QString::fromStdString(texts[0]))
                 .hasMatch(),
             texts[0].c_str());
    QVERIFY2(texts[0].find("protected") == std::string::npos, texts[0].c_str());
    const QJsonObject parse = htmltest::ParseExport(Out("cover-alone"));
    QVERIFY(!parse.isEmpty());
    QCOMPARE(parse["dead"].toArray(), QJsonArray());
  }

  // A protected page that a chosen page shows in a floating frame is not written with the chosen page
  // when nothing asked about it: its text stays out of the site and the frame stays empty.
  void protectedPageShownInAFrameOfAChosenPageStaysOut() {
    const int32_t cover = doc_->CoverPageNumber();
    TKDXoggetto* coverPage = doc_->GetObject(testoHtml, cover);
    TKDXoggetto* secret = nullptr;
    for (int i = doc_->ObjectCount(testoHtml) - 1; i > 0 && !secret; --i)
      if (TKDXoggetto* p = doc_->GetObject(testoHtml, i); p && !p->IsDeleted() && i != cover) secret = p;
    QVERIFY(coverPage && secret);
    secret->SetFirstStreamText(std::string("<Z S0 >Zqxsecret words") + '\0');
    secret->Record().SetU8(194, 129);  // protected by password 1, its text read with it
    TKDXoggetto* frame = kdxtest::AddIndependentFrame(*doc_, secret->Index(), 200, 100);
    FloatingValues values;
    ReadFloating(*frame, values);
    WriteFloating(*frame, values, coverPage->Number());
    coverPage->SetFirstStreamText(std::string("<Z S0 >Cover ") + kdxtest::ObjectMarker(frame) + " end" + '\0');
    const QString folder = Out("frame-on-secret");
    ScriptedPrompts prompts;
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      d.ToggleAll();  // "None"
      d.SetPageChecked(cover, true);
      d.SetFolder(folder.toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(texts[0].find("to protected pages left out") != std::string::npos, texts[0].c_str());
    int files = 0;
    for (const QString& f : FilesIn(folder, {"*.htm", "*.html"})) {
      QFile file(folder + "/" + f);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      QVERIFY2(!bytes.contains("Zqxsecret"), qPrintable(f));
      if (bytes.contains("<IFRAME")) QVERIFY2(!bytes.contains("SRC="), bytes.constData());
      ++files;
    }
    QVERIFY(files > 0);
  }

  // A page protected by a password is not put on the web site without a word: the user is asked, and No
  // leaves it out, Yes exports it, Cancel writes nothing.
  // Every format that writes the pages' text asks first about protected pages.
  void protectedPagesAreAskedAbout_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("ok");
    QTest::newRow("site, no: left out") << int(kExportSite) << int(PromptAnswer::No) << false << true;
    QTest::newRow("site, yes: exported") << int(kExportSite) << int(PromptAnswer::Yes) << true << true;
    QTest::newRow("site, cancel: nothing") << int(kExportSite) << int(PromptAnswer::Cancel) << false << false;
    QTest::newRow("RTF, no: left out") << int(kExportRtfOneFile) << int(PromptAnswer::No) << false << true;
    QTest::newRow("RTF, yes: exported") << int(kExportRtfOneFile) << int(PromptAnswer::Yes) << true << true;
    QTest::newRow("RTF per page, no: left out") << int(kExportRtfPerPage) << int(PromptAnswer::No) << false << true;
    QTest::newRow("text, no: left out") << int(kExportText) << int(PromptAnswer::No) << false << true;
    QTest::newRow("text, cancel: nothing") << int(kExportText) << int(PromptAnswer::Cancel) << false << false;
  }
  void protectedPagesAreAskedAbout() {
    QFETCH(int, format);
    QFETCH(int, answer);
    QFETCH(bool, written);
    QFETCH(bool, ok);
    TKDXoggetto* secret = nullptr;
    for (int i = doc_->ObjectCount(testoHtml) - 1; i > 0 && !secret; --i)
      if (TKDXoggetto* p = doc_->GetObject(testoHtml, i); p && !p->IsDeleted()) secret = p;
    QVERIFY(secret);
    secret->SetFirstStreamText(std::string("<Z S0 >Zqxsecret words") + '\0');
    secret->Record().SetU8(194, 129);  // protected by password 1, its text read with it
    const QString folder = Out(QString("protected%1-%2").arg(format).arg(answer));
    ScriptedPrompts prompts;
    prompts.QueueAnswer(static_cast<PromptAnswer>(answer));
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      if (format != kExportSite) {
        QVERIFY(d.SelectFormat(static_cast<uint8_t>(format)));
        if (format == kExportRtfPerPage) d.ToggleAll();  // no row starts checked
      }
      d.SetFolder(folder.toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(format == kExportSite ? CommandId::ExportHtml : CommandId::Export, *c_));
    QCOMPARE(got.ok, ok);
    const std::vector<std::string> texts = prompts.Texts();
    QVERIFY(!texts.empty());
    QVERIFY2(texts[0].find("1 page is protected by a password") != std::string::npos, texts[0].c_str());
    // A site that leaves the page out writes the links to it as text, and its report says so.
    const bool reported = format == kExportSite && answer == int(PromptAnswer::No);
    QCOMPARE(texts.size(), size_t(reported ? 2 : 1));
    if (reported) QVERIFY2(texts[1].find("to protected pages left out") != std::string::npos, texts[1].c_str());
    bool found = false;
    int files = 0;
    for (const QString& f : FilesIn(folder, {"*.htm", "*.html", "*.rtf", "*.txt"})) {
      QFile file(folder + "/" + f);
      QVERIFY(file.open(QIODevice::ReadOnly));
      found = found || file.readAll().contains("Zqxsecret");
      ++files;
    }
    QCOMPARE(found, written);
    QCOMPARE(files > 0, ok);
  }

  // Exporting the site again over an earlier one writes its files into the user's folder, each whole:
  // the folder itself stays (the same folder, the user's own files in it); a failure half-way (a page
  // file made read-only) is told and leaves that file as it was and no temporary file behind.
  void siteExportWritesIntoTheFolder() {
    auto exportTo = [&](const QString& folder) {
      ExportOutcome got;
      WhenExportShown([&](TFexp& d) {
        d.SetFolder(folder.toStdString());
        got = d.DoExport();
      });
      AuthoringCommands().Run(CommandId::ExportHtml, *c_);
      return got;
    };
    auto read = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    };
    auto inode = [](const QString& path) {
      struct stat st {};
      return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const QString site = Out("again");
    auto leftovers = [&] { return QDir(site).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\.")); };
    QVERIFY2(exportTo(site).ok, "the first export");
    const ino_t folder = inode(site);
    QVERIFY(folder != 0);
    const QStringList files = FilesIn(site, {"*"});
    QVERIFY2(files.size() >= 4, qPrintable(files.join(",")));
    for (const QString& f : files) QVERIFY(QFile::remove(site + "/" + f));
    for (const QString& f : files) std::ofstream((site + "/" + f).toStdString()) << "earlier " << f.toStdString();
    std::ofstream(Out("again/notes.txt").toStdString()) << "mine";
    QDir().mkpath(Out("again/mine"));
    std::ofstream(Out("again/mine/keep.txt").toStdString()) << "kept";
    const QString locked = site + "/" + FilesIn(site, {"*.htm", "*.html"}).last();
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner));
    {
      ScriptedPrompts prompts;
      const ExportOutcome failed = exportTo(site);
      QVERIFY(!failed.ok);
      QCOMPARE(prompts.Texts().size(), size_t(1));
      QVERIFY2(prompts.Texts()[0].rfind("Export failed: ", 0) == 0, prompts.Texts()[0].c_str());
    }
    QStringList expected = files;
    expected << "notes.txt";
    expected.sort();
    QCOMPARE(FilesIn(site, {"*"}), expected);
    QCOMPARE(read(locked), QByteArray("earlier " + QFileInfo(locked).fileName().toUtf8()));
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(",")));
    QCOMPARE(inode(site), folder);
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY2(exportTo(site).ok, "the export after the failure");
    QCOMPARE(FilesIn(site, {"*"}), expected);
    for (const QString& f : files) QVERIFY2(!read(site + "/" + f).startsWith("earlier"), qPrintable(f));
    QCOMPARE(read(Out("again/notes.txt")), QByteArray("mine"));
    QCOMPARE(read(Out("again/mine/keep.txt")), QByteArray("kept"));
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(",")));
    QCOMPARE(inode(site), folder);
  }

  // Folders appearing or going elsewhere on the disk never move the folder chosen in the tree: the
  // field keeps it and Export writes there. When the chosen folder itself goes, no other row takes its
  // place: the export makes it again rather than writing into a neighbour.
  void folderChosenInTheTreeStaysPut_data() {
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("folders above its parent") << QStringList{"vellum-1", "vellum-2"};
    QTest::newRow("inside an open folder above") << QStringList{"vellum-1/inner"};
    QTest::newRow("a sibling above") << QStringList{"verifyL/a"};
    QTest::newRow("a sibling below") << QStringList{"verifyL/zz"};
    QTest::newRow("a folder below its parent") << QStringList{"zz-late"};
    QTest::newRow("the chosen folder itself") << QStringList{"verifyL/html2"};
  }
  void folderChosenInTheTreeStaysPut() {
    QFETCH(QStringList, removed);
    const QString root = Out("stays");
    QDir(root).removeRecursively();
    for (const char* f : {"vellum-1/inner", "vellum-2", "verifyL/a", "verifyL/html2", "verifyL/tmp", "verifyL/zz", "zz-late"})
      QDir().mkpath(root + "/" + f);
    const QString chosen = root + "/verifyL/html2";
    bool exported = false;
    WhenExportShown([&](TFexp& d) {
      d.findChild<QTabWidget*>()->setCurrentIndex(1);
      TOvDirTree& tree = *d.FolderTree();
      QVERIFY(tree.isVisible());
      d.SetFolder(root.toStdString());
      QVERIFY(ClickRow(tree, root + "/vellum-1/inner"));  // its level opened and read
      QVERIFY(ClickRow(tree, chosen));
      QCOMPARE(d.Folder(), (chosen + "/").toStdString());
      for (const QString& r : removed) QVERIFY(QDir(root + "/" + r).removeRecursively());
      for (const QString& r : removed) QTRY_VERIFY(!RowOf(tree, root + "/" + r).isValid());
      QTest::qWait(100);
      QCOMPARE(d.Folder(), (chosen + "/").toStdString());
      QCOMPARE(tree.SelectedPath(), chosen.toStdString());
      QCOMPARE(tree.currentIndex().isValid(), QFileInfo(chosen).isDir());
      d.findChild<QPushButton*>("BOk")->click();
      exported = true;
    });
    AuthoringCommands().Run(CommandId::ExportHtml, *c_);
    QVERIFY(exported);
    QVERIFY(!FilesIn(chosen, {"*.htm", "*.html"}).isEmpty());
    QCOMPARE(QDir(root + "/verifyL/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }

  // A file chosen in the list as the main file stays the main file when it goes from the disk: the
  // list selects nothing in its place, and the name is not swapped for its neighbour's.
  void mainFileChosenInTheListStaysPut() {
    const QString root = Out("main-stays");
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    for (const char* f : {"a.rtf", "chosen.rtf", "next.rtf"}) std::ofstream((root + "/" + f).toStdString()) << "{\\rtf1}";
    WhenExportShown([&](TFexp& d) {
      d.findChild<QTabWidget*>()->setCurrentIndex(1);
      QVERIFY(d.SelectFormat(kExportRtfOneFile));
      TOvFileListView& list = *d.FileList();
      d.SetFolder(root.toStdString());
      QTRY_COMPARE(list.Entries().size(), size_t(3));
      QVERIFY(ClickRow(list, root + "/chosen.rtf"));
      QCOMPARE(d.MainFile(), std::string("chosen.rtf"));
      QVERIFY(QFile::remove(root + "/chosen.rtf"));
      QTRY_COMPARE(list.Entries().size(), size_t(2));
      QTest::qWait(50);
      QCOMPARE(d.MainFile(), std::string("chosen.rtf"));
      QCOMPARE(list.SelectedFileName(), std::string());
      QCOMPARE(d.Folder(), root.toStdString());
      // A name typed after the click stays when the clicked file goes, and so does it when a folder goes.
      QVERIFY(ClickRow(list, root + "/next.rtf"));
      QCOMPARE(d.MainFile(), std::string("next.rtf"));
      QLineEdit* name = nullptr;
      for (QLineEdit* e : d.findChildren<QLineEdit*>())
        if (e->text() == "next.rtf") name = e;
      QVERIFY(name);
      name->selectAll();
      QTest::keyClicks(name, "mine.rtf");
      QCOMPARE(d.MainFile(), std::string("mine.rtf"));
      QVERIFY(QFile::remove(root + "/next.rtf"));
      QTRY_COMPARE(list.Entries().size(), size_t(1));
      QTest::qWait(50);
      QCOMPARE(d.MainFile(), std::string("mine.rtf"));
      QVERIFY(QDir(root).mkdir("folder"));
      QTRY_COMPARE(list.Entries().size(), size_t(2));
      QVERIFY(ClickRow(list, root + "/folder"));
      QVERIFY(QDir(root).rmdir("folder"));
      QTRY_COMPARE(list.Entries().size(), size_t(1));
      QTest::qWait(50);
      QCOMPARE(d.MainFile(), std::string("mine.rtf"));
      d.reject();
    });
    AuthoringCommands().Run(CommandId::ExportHtml, *c_);
  }

  // File > Export... on RTF, one file: LibreOffice opens it and finds the pages' text and the table.
  void rtfOneFileIsReadByLibreOffice() {
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      QVERIFY(d.SelectFormat(kExportRtfOneFile));
      QCOMPARE(d.MainFile(), std::string("sample.rtf"));
      d.SetFolder(Out("rtf").toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QVERIFY(QFileInfo::exists(Out("rtf/sample.rtf")));
    if (QStandardPaths::findExecutable("soffice").isEmpty()) QSKIP("LibreOffice is not installed");
    int code = -1;
    const QString log = Run("soffice", {"-env:UserInstallation=file://" + home_.filePath("lo-profile"), "--headless",
                                        "--convert-to", "txt:Text (encoded):UTF8", "--outdir", Out("rtf-back"),
                                        Out("rtf/sample.rtf")},
                            &code);
    QCOMPARE(code, 0);
    QFile back(Out("rtf-back/sample.txt"));
    QVERIFY2(back.open(QIODevice::ReadOnly), qPrintable(log));
    const QString text = QString::fromUtf8(back.readAll());
    QVERIFY2(text.contains("This ebook was written with Vellumark."), qPrintable(text));
    QVERIFY2(text.contains("Type on a page as in any word processor."), qPrintable(text));
  }

  // RTF and text in one file hold the pages in the e-book's order, whatever the export list's order.
  void oneFileFollowsThePageOrder_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("file");
    QTest::newRow("rtf") << int(kExportRtfOneFile) << "order/sample.rtf";
    QTest::newRow("text") << int(kExportText) << "order/sample.txt";
  }
  void oneFileFollowsThePageOrder() {
    QFETCH(int, format);
    QFETCH(QString, file);
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      QVERIFY(d.SelectFormat(uint8_t(format)));
      d.SetFolder(Out("order").toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QFile f(Out(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    const qsizetype cover = all.indexOf("This ebook was written"), writing = all.indexOf("Type on a page"),
                    pictures = all.indexOf("A table keeps facts");
    QVERIFY(cover >= 0 && writing >= 0 && pictures >= 0);
    QVERIFY2(cover < writing && writing < pictures, qPrintable(QString("%1 %2 %3").arg(cover).arg(writing).arg(pictures)));
  }

  // RTF a file per page: no page starts checked; "All" checks them; one file per page, inside the folder.
  void rtfPerPageStartsUncheckedAndWritesOneFileEach() {
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      QVERIFY(d.SelectFormat(kExportRtfPerPage));
      QVERIFY(d.CheckedPages().empty());
      QCOMPARE(d.ToggleAllCaption(), QString("All"));
      d.ToggleAll();
      QCOMPARE(d.CheckedPages().size(), d.ListedPages().size());
      d.SetFolder(Out("perpage").toStdString());
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QCOMPARE(FilesIn(Out("perpage"), {"*.rtf"}).size(), 3);
    for (const std::string& f : got.written) QVERIFY(f.rfind(Out("perpage").toStdString() + "/", 0) == 0);
  }

  // Text: only the checked pages; a main file name naming another folder stays inside the export folder.
  void textKeepsTheMainFileInsideTheFolder() {
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      QVERIFY(d.SelectFormat(kExportText));
      d.SetFolder(Out("text").toStdString());
      d.SetMainFile("../escaped.txt");
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QVERIFY(QFileInfo::exists(Out("text/escaped.txt")));
    QVERIFY(!QFileInfo::exists(Out("escaped.txt")));
  }

  // A modified document: No to "You must save the file locally first." exports nothing; Yes saves first.
  void modifiedDocumentAsksToSaveFirst() {
    ScriptedPrompts prompts;
    c_ = std::make_unique<CommandContext>(CommandContext{*doc_, state_, recent_, prompts, window_, *folders_});
    c_->services = &services_;
    state_.modified = true;
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"You must save the file locally first."}));
    QVERIFY(!QFileInfo::exists(Out("unsaved")));
    prompts.Clear();

    bool shown = false;
    prompts.QueueAnswer(PromptAnswer::Yes);
    WhenExportShown([&](TFexp&) { shown = true; });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"You must save the file locally first."}));
    QVERIFY(shown);
    QVERIFY(!state_.modified);
  }

  // Stopping a running export ends it at the next page; the dialog stays open and says so.
  void stoppingALongExport() {
    ExportOutcome got;
    bool open = false;
    int reports = 0;
    WhenExportShown([&](TFexp& d) {
      d.SetFolder(Out("stopped").toStdString());
      d.OnProgress = [&](int, int, int) {
        if (++reports == 1) d.RequestStop();
      };
      got = d.DoExport();
      open = d.isVisible();
      QVERIFY(d.StatusText().contains("cancelled"));
      QVERIFY2(d.StatusText().contains("written so far"), qPrintable(d.StatusText()));
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QVERIFY(got.cancelled);
    QVERIFY(!got.ok);
    QVERIFY(open);
    QCOMPARE(reports, 1);
    // What the stopped export wrote is whole: no temporary file is left in its folder.
    QVERIFY(QDir(Out("stopped")).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")).isEmpty());
  }

  // The file list of the Path tab reads the export folder only while it shows: behind the folder tree it
  // reads nothing of a folder full of an earlier export's files, and during an export it holds none of
  // them. Where the dialog stays after the export (stopped here), the list shows the folder as it is then.
  void fileListReadsTheFolderOnlyWhenShown() {
    const QString folder = Out("earlier");
    QDir().mkpath(folder);
    for (int i = 0; i < 300; ++i) std::ofstream((folder + QString("/page%1.rtf").arg(i)).toStdString()) << "{\\rtf1}";
    size_t listedDuring = 1000;
    int reports = 0;
    bool open = false;
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      d.findChild<QTabWidget*>()->setCurrentIndex(1);
      TOvFileListView& list = *d.FileList();
      QSignalSpy read(&list, &TOvFileListView::DirectoryLoaded);
      // A format that writes into a folder: the tree shows, the list stays hidden and reads nothing.
      QVERIFY(d.SelectFormat(kExportRtfPerPage));
      d.SetFolder(folder.toStdString());
      QVERIFY(!list.isVisible());
      QCOMPARE(list.Directory(), folder.toStdString());
      QTest::qWait(300);
      QCOMPARE(read.count(), 0);
      QVERIFY(list.Entries().empty());
      // The one-file format shows the list: it reads the folder now.
      QVERIFY(d.SelectFormat(kExportRtfOneFile));
      d.SetFolder(folder.toStdString());
      QVERIFY(list.isVisible());
      QTRY_COMPARE(list.Entries().size(), size_t(300));

      // "Export", stopped at its first report, where a file appears in the folder.
      d.OnProgress = [&](int, int, int) {
        if (++reports > 1) return;
        listedDuring = list.Entries().size();
        std::ofstream((folder + "/written.rtf").toStdString()) << "{\\rtf1}";
        d.RequestStop();
      };
      QTest::mouseClick(d.findChild<QPushButton*>("BOk"), Qt::LeftButton);
      got = d.LastOutcome();
      open = d.isVisible();
      const std::string written = (folder + "/written.rtf").toStdString();
      // The folder is read again in batches: wait for all of it, then the file written is there once.
      QTRY_COMPARE(list.Entries().size(), size_t(301));  // the stopped export wrote nothing
      QCOMPARE(std::ranges::count(list.Entries(), written), 1);
      d.reject();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    QVERIFY(reports > 0);
    QCOMPARE(listedDuring, size_t(0));
    QVERIFY(got.cancelled);
    QVERIFY(open);
  }

  // A folder that cannot be made: the error says so, no success, and the dialog stays open.
  void failedExportSaysSo() {
    ScriptedPrompts prompts;
    QDir().mkpath(Out(""));
    std::ofstream(Out("blocker").toStdString()) << "x";
    ExportOutcome got;
    bool open = false;
    WhenExportShown([&](TFexp& d) {
      d.SetFolder(Out("blocker/site").toStdString());
      got = d.DoExport();
      open = d.isVisible();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QVERIFY(!got.ok);
    QVERIFY(open);
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(texts[0].find("Error creating directory") != std::string::npos, texts[0].c_str());
  }

  // File > Export... proposes the e-book's folder the first time; the folder chosen on the Path tab is
  // the one the next export starts in, not the e-book's folder again.
  void exportRemembersTheFolderChosen() {
    WriteSectionValue("exp\\" + std::to_string(int(kExportSite)), "expPathInWindow", "");
    QDir().mkpath(Out("chosen"));
    QStringList folders;
    WhenExportShown([&](TFexp& d) {
      QCOMPARE(int(d.ExportFormat()), int(kExportSite));
      folders << QString::fromStdString(d.Folder());
      d.SetFolder(Out("chosen/").toStdString());
      QVERIFY(d.DoExport().ok);
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    WhenExportShown([&](TFexp& d) { folders << QString::fromStdString(d.Folder()); });
    AuthoringCommands().Run(CommandId::Export, *c_);
    const QString bookFolder = QFileInfo(QString::fromStdString(book_)).absolutePath() + "/";
    QCOMPARE(folders, (QStringList{bookFolder, Out("chosen/")}));
  }

  // Each format keeps its own folder; switching saves the old one's and loads the new one's.
  void eachFormatRemembersItsFolder() {
    {
      TFexp d(*doc_, ExportDialogValues{book_}, c_.get());
      QVERIFY(d.SelectFormat(kExportText));
      d.SetFolder(Out("t1/").toStdString());
      QDir().mkpath(Out("t1"));
      QVERIFY(d.SelectFormat(kExportRtfOneFile));
      d.SetFolder(Out("r1/").toStdString());
      QDir().mkpath(Out("r1"));
      QVERIFY(d.SelectFormat(kExportText));
      QCOMPARE(d.Folder(), Out("t1/").toStdString());
      QCOMPARE(d.MainFile(), std::string("sample.txt"));
    }
    TFexp again(*doc_, ExportDialogValues{book_}, c_.get());
    QCOMPARE(again.Folder(), Out("r1/").toStdString());
    // A stored folder that is gone gives the default one.
    QDir(Out("r1")).removeRecursively();
    TFexp gone(*doc_, ExportDialogValues{book_}, c_.get());
    QCOMPARE(gone.Folder(), TFexp::DefaultFolder());
  }

  // The Path tab browses folders: the tree for a format that writes into a folder, the file list for one
  // that writes one file. Both keep to the same folder and write it into "Folder:"; a file chosen in the
  // list becomes the main file; "Refresh" keeps the folder chosen and shows a folder made meanwhile;
  // "New folder" makes one and starts renaming it; Enter in the folder field moves the browser and
  // never starts the export.
  void pathTabBrowsesFolders() {
    const QString root = Out("browse");
    QDir().mkpath(root + "/a/inner");
    QDir().mkpath(root + "/b");
    std::ofstream((root + "/a/old.rtf").toStdString()) << "{\\rtf1}";
    std::ofstream((root + "/a/notes.txt").toStdString()) << "x";
    bool exported = false;
    WhenExportShown([&](TFexp& d) {
      d.findChild<QTabWidget*>()->setCurrentIndex(1);
      TOvDirTree& tree = *d.FolderTree();
      TOvFileListView& list = *d.FileList();
      QVERIFY(d.SelectFormat(kExportRtfPerPage));
      QVERIFY(tree.isVisible() && !list.isVisible());
      d.SetFolder(root.toStdString());
      QCOMPARE(tree.SelectedPath(), root.toStdString());

      // A folder chosen in the tree: the field and the list go there.
      QVERIFY(ClickRow(tree, root + "/a"));
      QCOMPARE(tree.SelectedPath(), (root + "/a").toStdString());
      QCOMPARE(d.Folder(), (root + "/a/").toStdString());
      QCOMPARE(list.Directory(), (root + "/a").toStdString());
      // Each format keeps its own folder: the one-file format's list goes where the field says.
      QVERIFY(d.SelectFormat(kExportRtfOneFile));
      QVERIFY(list.isVisible() && !tree.isVisible());
      auto* field = d.findChild<QLineEdit*>("Edit1");
      field->setText(root + "/a");
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      QVERIFY(d.isVisible());
      QCOMPARE(list.Directory(), (root + "/a").toStdString());
      QTRY_COMPARE(list.Entries().size(), size_t(2));  // the sub-folder and the RTF file
      QVERIFY(ClickRow(list, root + "/a/old.rtf"));
      QCOMPARE(d.MainFile(), std::string("old.rtf"));

      // Into a folder of the list (Enter): the tree selects it.
      QVERIFY(list.SelectFile((root + "/a/inner").toStdString()));
      QTest::keyClick(&list, Qt::Key_Return);
      QCOMPARE(list.Directory(), (root + "/a/inner").toStdString());
      QCOMPARE(tree.SelectedPath(), (root + "/a/inner").toStdString());
      QCOMPARE(d.Folder(), (root + "/a/inner/").toStdString());
      d.findChild<QPushButton*>("BPrevDir")->click();
      QCOMPARE(d.Folder(), (root + "/a/").toStdString());
      QCOMPARE(tree.SelectedPath(), (root + "/a").toStdString());

      // Refresh: the folder stays chosen; one made on the disk meanwhile shows.
      QVERIFY(d.SelectFormat(kExportRtfPerPage));
      d.SetFolder((root + "/a/inner").toStdString());
      QDir().mkpath(root + "/a/inner/late");
      d.findChild<QPushButton*>("BRefresh")->click();
      QCOMPARE(tree.SelectedPath(), (root + "/a/inner").toStdString());
      QVERIFY(ClickRow(tree, root + "/a/inner/late"));
      QCOMPARE(d.Folder(), (root + "/a/inner/late/").toStdString());

      // New folder: made below the chosen one, selected, its name edited in place.
      d.findChild<QPushButton*>("BNewFolder")->click();
      QVERIFY(QFileInfo(root + "/a/inner/late/New folder").isDir());
      QCOMPARE(tree.SelectedPath(), (root + "/a/inner/late/New folder").toStdString());
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      QVERIFY(editor && tree.isAncestorOf(editor));
      editor->selectAll();
      QTest::keyClicks(editor, "pictures");
      QTest::keyClick(editor, Qt::Key_Return);
      QTRY_VERIFY(QFileInfo(root + "/a/inner/late/pictures").isDir());
      QVERIFY(!QFileInfo(root + "/a/inner/late/New folder").exists());
      QTRY_COMPARE(d.Folder(), (root + "/a/inner/late/pictures/").toStdString());

      // Enter in the folder field.
      field->setText(root + "/b");
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      QCOMPARE(tree.SelectedPath(), (root + "/b").toStdString());
      QVERIFY(d.isVisible());
      exported = d.LastOutcome().ok || !d.LastOutcome().written.empty();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Export, *c_));
    QVERIFY(!exported);
    QVERIFY(QDir(root + "/b").isEmpty());
  }

  // "Browse..." checks the pages the page chooser returns and leaves the others as they were.
  void browseChecksTheChosenPages() {
    AnsweringDialogs answers(services_);
    TFexp d(*doc_, ExportDialogValues{book_}, c_.get());
    QVERIFY(d.SelectFormat(kExportRtfPerPage));
    answers.pageAnswers.push_back({true, {MakeObjectNumber(testoHtml, 2)}});
    d.BrowsePages();
    QCOMPARE(d.CheckedPages(), std::vector<int32_t>{2});
    answers.pageAnswers.push_back({false, {MakeObjectNumber(testoHtml, 0)}});
    d.BrowsePages();
    QCOMPARE(d.CheckedPages(), std::vector<int32_t>{2});
  }

  // The page list's own operations on the shown dialog, as the user makes them (Space on a row, "All",
  // "Browse...", a click on a column's header): the pages checked afterwards are those the user left
  // checked, whatever order the list shows them in, and the export writes the files of exactly those.
  void listOperationsKeepTheCheckedPages_data() {
    QTest::addColumn<QString>("steps");  // n: "All"/"None" clicked; s<i>: Space on the row of page i;
                                         // b<i>: Browse... chooses page i; h<c>: a click on header c
    QTest::addColumn<QString>("checked");  // the pages left checked, in page order
    QTest::newRow("None, one page ticked") << "n s1" << "1";
    QTest::newRow("None, then All") << "n n" << "0 1 2";
    QTest::newRow("one page unticked, sorted by title") << "s1 h0" << "0 2";
    QTest::newRow("one page unticked, sorted by version, size, then type") << "s2 h6 h1 h2" << "0 1";
    QTest::newRow("sorted first, then a page unticked") << "h0 s0" << "1 2";
    QTest::newRow("None, Browse... chooses a page, sorted") << "n b2 h0" << "2";
  }
  void listOperationsKeepTheCheckedPages() {
    QFETCH(QString, steps);
    QFETCH(QString, checked);
    DialogServices services;
    InstallExchangeDialogs(services);
    AnsweringDialogs answers(services);
    c_->services = &services;
    ScriptedPrompts prompts;  // the report of links to pages left out
    const QString folder = Out("list-" + QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "-"));
    std::vector<int32_t> got;
    QStringList checkedFiles, uncheckedFiles;
    QString order, wantedOrder;
    ExportOutcome outcome;
    WhenExportShown([&](TFexp& d) {
      auto* list = d.findChild<TKDXListHtmlToTx*>("KDXListHtmlToTx1");
      QVERIFY(list && list->isVisible());
      auto rowOf = [&](int32_t page) -> QTreeWidgetItem* {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
          const size_t row = list->topLevelItem(i)->data(0, Qt::UserRole).toULongLong();
          if (row < list->Model().Rows.size() && list->Model().Rows[row].page == page) return list->topLevelItem(i);
        }
        return nullptr;
      };
      for (const QString& step : steps.split(' ')) {
        const int n = step.mid(1).toInt();
        if (step == "n") {
          QTest::mouseClick(d.findChild<QPushButton*>("BscegliTutte"), Qt::LeftButton);
        } else if (step[0] == 's') {
          QTreeWidgetItem* item = rowOf(n);
          QVERIFY(item);
          list->setFocus();
          list->setCurrentItem(item);
          QTest::keyClick(list->viewport(), Qt::Key_Space);
        } else if (step[0] == 'b') {
          answers.pageAnswers.push_back({true, {MakeObjectNumber(testoHtml, n)}});
          QTest::mouseClick(d.findChild<QPushButton*>("Bscegli"), Qt::LeftButton);
        } else if (step[0] == 'h') {
          QHeaderView* header = list->header();
          list->scrollTo(list->model()->index(0, n));  // the column brought into view first
          const QPoint at(header->sectionViewportPosition(n) + std::min(header->sectionSize(n), 20) / 2, header->height() / 2);
          QVERIFY(header->viewport()->rect().contains(at));
          QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
          const std::map<int, TFileSortType> sorts{{0, fsName}, {1, fsSize}, {2, fsType}, {6, fsVersion}};
          QCOMPARE(int(list->FileSortType()), int(sorts.at(n)));
        }
      }
      got = d.CheckedPages();
      std::sort(got.begin(), got.end());
      // The rows show the order of the last header clicked; each row's check box says what is exported.
      QStringList titles;
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!(item->flags() & Qt::ItemIsUserCheckable)) continue;
        titles << item->text(0);
        (item->checkState(0) == Qt::Checked ? checkedFiles : uncheckedFiles) << item->text(3);
      }
      order = titles.join('|');
      if (steps.contains("h0")) titles.sort(Qt::CaseInsensitive);
      wantedOrder = titles.join('|');
      d.SetFolder(folder.toStdString());
      outcome = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QStringList pages;
    for (int32_t p : got) pages << QString::number(p);
    QCOMPARE(pages.join(' '), checked);
    QCOMPARE(order, wantedOrder);
    QVERIFY2(outcome.ok, outcome.message.c_str());
    QCOMPARE(checkedFiles.size(), int(got.size()));
    for (const QString& f : checkedFiles) QVERIFY2(QFileInfo::exists(folder + "/" + f), qPrintable(f));
    for (const QString& f : uncheckedFiles) QVERIFY2(!QFileInfo::exists(folder + "/" + f), qPrintable(f));
    // The sample's pages link to each other: a page left out is told as links to pages not chosen.
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(uncheckedFiles.isEmpty() ? 0 : 1));
    if (!texts.empty()) QVERIFY2(texts[0].find("to pages not chosen for the export") != std::string::npos, texts[0].c_str());
  }

  // File > Export Html Help...: the project is written and chmcmd compiles it.
  void htmlHelpIsCompiledByChmcmd() {
    if (HtmlHelpCompiler().empty()) QSKIP("chmcmd is not installed");
    ScriptedPrompts prompts;
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      QCOMPARE(int(d.ExportFormat()), int(kExportHtmlHelp));
      d.SetFolder(Out("chm").toStdString());
      d.SetRunCompiler(true);
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtmlHelp, *c_));
    for (const std::string& t : prompts.Texts()) QVERIFY2(t.find("Table of contents") != std::string::npos, t.c_str());
    QVERIFY2(got.ok, got.message.c_str());
    QVERIFY(QFileInfo::exists(Out("chm/sample.hhp")));
    QVERIFY(QFileInfo(Out("chm/sample.chm")).size() > 0);
  }

  // File > Export WinHelp...: topic file, contents and project written; no compiler here, and that is said.
  void winHelpWritesTheProject() {
    ScriptedPrompts prompts;
    ExportOutcome got;
    WhenExportShown([&](TFexp& d) {
      QCOMPARE(int(d.ExportFormat()), int(kExportWinHelp));
      d.SetFolder(Out("hlp").toStdString());
      d.SetRunCompiler(true);
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportWinHelp, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QVERIFY(QFileInfo::exists(Out("hlp/sample.rtf")));
    QVERIFY(QFileInfo::exists(Out("hlp/sample.HPJ")));
    // Pictures go beside the topics as bitmaps under plain names.
    for (const QString& f : QDir(Out("hlp")).entryList(QDir::Files))
      QVERIFY2(QRegularExpression("^[A-Za-z0-9_.-]+$").match(f).hasMatch(), qPrintable(f));
    QVERIFY(!FilesIn(Out("hlp"), {"*.bmp"}).isEmpty());
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  // Either help export, asked to compile with no compiler found, says so and names the project file the
  // export wrote: the one to open in the compiler once it is installed.
  void missingCompilerNamesTheProjectFile_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("type");
    QTest::newRow("WinHelp") << int(CommandId::ExportWinHelp) << "sample.HPJ" << ".HPJ";
    QTest::newRow("HTML Help") << int(CommandId::ExportHtmlHelp) << "sample.hhp" << ".HHP";
  }
  void missingCompilerNamesTheProjectFile() {
    QFETCH(int, command);
    QFETCH(QString, project);
    QFETCH(QString, type);
    // No HTML Help compiler on the path either.
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    ScriptedPrompts prompts;
    ExportOutcome got;
    const QString folder = Out("nocompiler-" + QString(QTest::currentDataTag()).remove(' '));
    WhenExportShown([&](TFexp& d) {
      d.SetFolder(folder.toStdString());
      d.SetRunCompiler(true);
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId(command), *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QVERIFY(QFileInfo::exists(folder + "/" + project));
    std::vector<std::string> texts = prompts.Texts();
    // The HTML Help export also reminds of a missing table of contents.
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [](const std::string& t) { return t.find("Table of contents") != std::string::npos; }),
                texts.end());
    QCOMPARE(texts, (std::vector<std::string>{
                        "Help compiler not found. See https://www.freepascal.org/ in order to get it. If installed "
                        "yet, run it then open the " + type.toStdString() + " file."}));
  }
};

QTEST_MAIN(TstExportDialog)
#include "tst_exportdialog.moc"
