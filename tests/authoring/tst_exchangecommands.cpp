// Exports and saves in other formats from the authoring window as the user reaches them: the page being
// edited is part of what they write.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPushButton>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "authoring/TMainForm.h"
#include "dialogs/exchange/ExchangePackage.h"
#include "dialogs/print/PrintPackage.h"
#include "authoring/word/OfficeLink.h"
#include "authoring/word/OfficeWait.h"
#include "common/OptionStore.h"
#include "convert/html/TKDXtoHtml.h"
#include "authoring/exchange/ImportRun.h"
#include "dialogs/exchange/TFexp.h"
#include "dialogs/exchange/TFimp.h"
#include "dialogs/files/TOvDirTree.h"
#include "dialogs/files/TOvFileListView.h"
#include "dialogs/print/TFprint.h"
#include "dialogs/search/SearchPackage.h"
#include "dialogs/search/TFcerca.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/HandMouse.h"
#include "support/MenuBarHand.h"
#include "support/MainWindowProbes.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types text at the start of the cover page's first long paragraph, as the user does in the editor.
bool TypeIntoCover(TMainForm& w, const char* text) {
  TKDXbox* box = FirstBox(w);
  if (!box || !w.State().editMode) return false;
  int32_t para = -1;
  for (size_t i = 0; i < box->Paragraphs().size() && para < 0; ++i)
    if (box->Paragraphs()[i]->Text().size() > 6) para = static_cast<int32_t>(i);
  if (para < 0) return false;
  box->setFocus(Qt::MouseFocusReason);
  w.Editor()->SetActiveControl(box);
  box->SelectRange({para, 0}, {para, 0});
  QTest::keyClicks(box, text);
  return w.EditorModified();
}

std::string Data(const char* name) { return std::string(VELLUM_TEST_DATA) + "/office/" + name; }

// A stand-in for the word processor on the PATH: after a short pause it writes, for each file named, an
// RTF file of that name into the --outdir folder, as the real one converts.
// With FAKE_OFFICE_RELEASE set, it first waits until that file exists: a slow probe.
QString PutFakeOfficeOnPath(const QString& folder) {
  const QString script = folder + "/soffice";
  QFile f(script);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write("#!/bin/sh\n"
          "if [ -n \"$FAKE_OFFICE_RELEASE\" ]; then while [ ! -e \"$FAKE_OFFICE_RELEASE\" ]; do sleep 0.1; done; fi\n"
          "sleep 0.4\n"
          "out=.\n"
          "while [ $# -gt 0 ]; do\n"
          "  case \"$1\" in\n"
          "    --outdir) out=\"$2\"; shift ;;\n"
          "    -*|rtf|doc) ;;\n"
          "    *) mkdir -p \"$out\"; n=$(basename \"$1\"); printf '{\\\\rtf1 converted}' > \"$out/${n%.*}.rtf\" ;;\n"
          "  esac\n"
          "  shift\n"
          "done\n");
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray old = qgetenv("PATH");
  qputenv("PATH", folder.toLocal8Bit() + ":" + old);
  return QString::fromLocal8Bit(old);
}

// The stand-in word processor on the PATH for one test; a slow one waits until Release(). The PATH and the
// release go back as they were when the test ends, whichever way it ends.
struct FakeOffice {
  QTemporaryDir bin;
  QString release, oldPath;
  explicit FakeOffice(bool slow) {
    if (slow) {
      release = bin.filePath("answer");
      qputenv("FAKE_OFFICE_RELEASE", QFile::encodeName(release));
    }
    oldPath = PutFakeOfficeOnPath(bin.path());
  }
  ~FakeOffice() {
    qputenv("PATH", oldPath.toLocal8Bit());
    qunsetenv("FAKE_OFFICE_RELEASE");
  }
  void Release() const { QFile(release).open(QIODevice::WriteOnly); }
};

// Whether the wait cursor was up at some time while the watch runs.
struct WaitCursorWatch {
  bool seen = false;
  QTimer timer;
  WaitCursorWatch() {
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) seen = true;
    });
    timer.start();
  }
};

// How many processes run with text in their command line (a stand-in program's folder).
int ProcessesNaming(const QString& text) {
  int n = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    pid.toInt(&number);
    QFile cmdline("/proc/" + pid + "/cmdline");
    if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toLocal8Bit())) ++n;
  }
  return n;
}


// The export list's rows whose Size columns do not tell the files of the folder in "Folder:" (a size for a
// file that is not there, none for one that is, or another number), one line each; empty when all do.
QString StaleSizes(TFexp& d) {
  auto* list = d.findChild<QTreeWidget*>("KDXListHtmlToTx1");
  if (!list) return "no list";
  const QString folder = QString::fromStdString(d.Folder());
  QString wrong;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    for (auto [size, file] : {std::pair{1, 3}, std::pair{4, 5}}) {
      if (item->text(file).isEmpty()) continue;
      const QFileInfo info(folder + "/" + item->text(file));
      const QString there = info.isFile() ? QString::number(info.size()) : QString();
      if (item->text(size) != there) wrong += QString("%1: %2 for %3\n").arg(item->text(file), item->text(size), there);
    }
  }
  return wrong;
}

// The page rows of the export list left unchecked.
QStringList UncheckedPages(TFexp& d) {
  QStringList out;
  auto* list = d.findChild<QTreeWidget*>("KDXListHtmlToTx1");
  for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) != Qt::Checked) out << item->text(0);
  }
  return out;
}

// The row of a folder tree that shows path, its levels opened and read on the way; invalid when the tree
// does not show it within a few seconds.
QModelIndex FolderRow(QTreeView& tree, const QString& path) {
  QStringList levels = path.split('/', Qt::SkipEmptyParts);
  levels.prepend("/");
  QModelIndex found;
  QTest::qWaitFor([&] {
    QModelIndex under;
    for (const QString& level : levels) {
      if (tree.model()->canFetchMore(under)) tree.model()->fetchMore(under);
      QModelIndex next;
      for (int r = 0; r < tree.model()->rowCount(under) && !next.isValid(); ++r) {
        const QModelIndex i = tree.model()->index(r, 0, under);
        if (i.data().toString() == level || (level == "/" && r == 0)) next = i;
      }
      if (!next.isValid()) return false;
      tree.expand(next);
      under = next;
    }
    found = under;
    return true;
  }, 5000);
  return found;
}

}  // namespace

class TstExchangeCommands : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string sample_;

 private Q_SLOTS:
  void initTestCase() {
    sample_ = StartAuthoringHomeWithSample(home_, "exchange.kdx");
    QVERIFY(!sample_.empty());
  }
  void init() { WriteOption("LastFile", ""); }  // each window opens the sample alone

  // File > Save As in RTF or text writes the words just typed on the page being edited.
  void saveAsOtherFormatHoldsTheEditedPage_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("rtf") << "typed.rtf";
    QTest::newRow("text") << "typed.txt";
  }
  void saveAsOtherFormatHoldsTheEditedPage() {
    QFETCH(QString, name);
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    QVERIFY(TypeIntoCover(*w, "Zqxtyped "));
    const QString target = home_.filePath(name);
    prompts.QueueFile(true, target.toStdString());
    // The file dialog's type list stays on e-books: the name's extension names another format, and
    // Yes writes that format.
    prompts.QueueAnswer(PromptAnswer::Yes);
    w->Action(CommandId::FileSaveAs)->trigger();
    QCOMPARE(prompts.Records().size(), size_t(2));  // the file question, then the format question
    const QByteArray written = ReadAll(target);
    QVERIFY(!written.isEmpty());
    QVERIFY2(written.contains("Zqxtyped"), written.left(400).constData());
    // The text keeps the pages apart: a blank line between the cover's last line and the next page.
    if (name.endsWith(".txt"))
      QVERIFY2(written.contains("Examples (in editor).\r\n\r\nWriting an ebook"), written.constData());
    w->State().modified = false;
    w->Editor()->Modified = false;
  }

  // Exporting the web site and looking at the print dialog change nothing: the window stays unmodified,
  // a second export asks for no save, and the status bar says where the site went.
  void exportAndPrintDialogLeaveTheEbookUnmodified() {
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    InstallPrintDialog(w->Services());
    QVERIFY(!w->State().modified);
    const QString site = home_.filePath("site");
    for (int round = 0; round < 2; ++round) {
      ExportOutcome got;
      WhenShown<TFexp>([&](TFexp& d) {
        d.SetFolder(site.toStdString());
        got = d.DoExport();
      });
      w->Action(CommandId::ExportHtml)->trigger();
      QVERIFY2(got.ok, got.message.c_str());
      QVERIFY(!w->State().modified);
      QVERIFY2(w->statusBar()->currentMessage().contains(site), qPrintable(w->statusBar()->currentMessage()));
      WhenShown<TFprint>([](TFprint& d) { d.reject(); });
      w->Action(CommandId::FilePrint)->trigger();
      QVERIFY(!w->State().modified);
      QVERIFY(!w->Document().Modified);
    }
    QVERIFY(prompts.Records().empty());
  }

  // File > Open of a .docx makes a new e-book of it through LibreOffice, every section a page the
  // search reaches.
  void openingADocxImportsIt() {
    if (OfficeProgram().empty()) QSKIP("LibreOffice is not installed");
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    WriteOption("LastDetWordN", "2");  // found before
    prompts.QueueFile(true, Data("three-sections.docx"));
    w->Action(CommandId::FileOpen)->trigger();
    QCOMPARE(prompts.Records().size(), size_t(1));
    QCOMPARE(w->State().documentFileName, Data("three-sections.docx"));
    std::string all;
    TKDXset& doc = w->Document();
    w->Editor()->StoreShownPages();
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) all += TKDXtoHtml::ReadObjectText(*p);
    for (const char* word : {"alpha", "zebrafind", "quokkafind"}) QVERIFY2(all.find(word) != std::string::npos, word);
    w->State().modified = false;
  }

  // File > Open of a .docx that LibreOffice wrote: the new e-book opens on the imported text, which is its
  // cover (no empty page before it), with every space between the formatted runs kept.
  void openedDocxIsTheCoverWithItsSpaces() {
    if (OfficeProgram().empty()) QSKIP("LibreOffice is not installed");
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    WriteOption("LastDetWordN", "2");
    prompts.QueueFile(true, Data("runs.docx"));
    w->Action(CommandId::FileOpen)->trigger();
    QCOMPARE(prompts.Records().size(), size_t(1));
    TKDXset& doc = w->Document();
    QCOMPARE(w->Editor()->MainPageNumber(), doc.CoverPageNumber());
    w->Editor()->StoreShownPages();
    int live = 0;
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) ++live;
    QCOMPARE(live, 1);
    TKDXoggetto* cover = doc.GetObject(testoHtml, doc.CoverPageNumber());
    QVERIFY(cover);
    std::string text;
    const std::string markup = TKDXtoHtml::ReadObjectText(*cover);
    for (size_t i = 0; i < markup.size() && markup[i] != '\0';) {
      if (markup[i] == '<') i = markup.find('>', i) == std::string::npos ? markup.size() : markup.find('>', i) + 1;
      else text += markup[i++];
    }
    QVERIFY2(text.find("Plain start with italic words and a web link in one line, bold and underlined and red and big "
                       "text, x2 and H2O end.") != std::string::npos,
             text.c_str());
    // What the editor shows is that text.
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    std::string shown;
    for (const auto& para : box->Paragraphs()) shown += para->Text();
    QVERIFY2(shown.find("italic words and a web link in one line") != std::string::npos, shown.c_str());
    w->State().modified = false;
    w->Editor()->Modified = false;
  }

  // An RTF file the word processor wrote with three sections (page styles) imported through File >
  // Import... as "more pages": each section's words are found by F4 from every page of the e-book.
  void importedSectionsAreFoundFromEveryPage() {
    ScriptedPrompts prompts;
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    InstallSearchPackage(w->Services());
    WriteOption("LastDetWordN", "0");
    ImportOutcome got;
    WhenShown<TFimp>([&](TFimp& d) {
      d.AddFile(Data("three-sections.rtf"));
      QCOMPARE(int(d.ImportFormat()), int(kImportRtfPages));
      got = d.DoImport();
    });
    w->Action(CommandId::Import)->trigger();
    QVERIFY2(got.ok, got.message.c_str());
    TKDXset& doc = w->Document();
    for (const char* word : {"alpha", "zebrafind", "quokkafind"}) {
      for (int from = 0; from < doc.ObjectCount(testoHtml); ++from) {
        if (!doc.GetObject(testoHtml, from) || doc.GetObject(testoHtml, from)->IsDeleted()) continue;
        w->Editor()->SetMainPageNumber(from);
        w->Action(CommandId::Search)->trigger();
        auto* f = static_cast<TFcerca*>(w->Dialogs().Find(kSearchFormClass));
        QVERIFY(f);
        f->Edit2()->setCurrentText(word);
        bool found = false;
        // From the page on, and round from page 0 once the last page is passed.
        for (int step = 0; step < 2 && !found; ++step) {
          w->Action(CommandId::SearchAgainInEbook)->trigger();
          TKDXbox* box = w->Editor()->ActiveBox();
          found = box && box->SelExists;
        }
        QVERIFY2(found, qPrintable(QString("%1 from page %2").arg(word).arg(from)));
      }
    }
    w->State().modified = false;
    w->Editor()->Modified = false;
  }

  // After an unclean exit of the program the word processor is looked for again on the next import, and
  // its formats are listed; the import dialog's button looks for it again (with the wait cursor and a
  // word in the status bar while it does).
  void wordProcessorIsLookedForAgain() {
    ScriptedPrompts prompts;
    FakeOffice office(false);
    WriteOption("TryRun", "1");  // the last run did not end
    WriteOption("LastDetWordN", "-10");
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    bool waitCursor = false;
    QString status;
    QTimer sample;
    sample.setInterval(50);
    connect(&sample, &QTimer::timeout, [&] {
      if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor) waitCursor = true;
      if (!w->statusBar()->currentMessage().isEmpty()) status = w->statusBar()->currentMessage();
    });
    sample.start();
    QStringList formats;
    WhenShown<TFimp>([&](TFimp& d) {
      auto* box = d.findChild<QComboBox*>("CBformato");
      // The DOC formats join the list once the probe in the background has found the program.
      QTRY_VERIFY_WITH_TIMEOUT(box->findText("DOC (Word): more pages") >= 0, 20000);
      for (int i = 0; i < box->count(); ++i) formats << box->itemText(i);
      WriteOption("LastDetWordN", "0");
      if (auto* again = d.findChild<QPushButton*>("BReloadWord")) {
        prompts.QueueAnswer(PromptAnswer::Yes);
        again->click();
      }
    });
    w->Action(CommandId::Import)->trigger();
    sample.stop();
    QVERIFY2(formats.contains("DOC (Word): more pages"), qPrintable(formats.join('|')));
    QVERIFY(waitCursor);
    QVERIFY2(status.contains("LibreOffice"), qPrintable(status));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Reload import list? This will require few seconds."});
    QCOMPARE(ReadOption("LastDetWordN"), std::string("2"));  // the button's new probe found it again
    w->State().modified = false;
  }

  // The first opening of the import dialog, by each route, while the word processor is looked for and
  // does not answer: the dialog opens at once and takes keys, without the wait cursor; the DOC formats
  // join its list when the program is found, and the answer is kept. (Without the probe in the
  // background the dialog would show only once the program answered, here after 8 seconds.)
  void importDialogOpensWhileTheWordProcessorIsLookedFor_data() {
    QTest::addColumn<int>("route");
    QTest::addRow("Import tool button") << 0;
    QTest::addRow("File > Import pages...") << 1;
    QTest::addRow("File > Text files...") << 2;
  }
  void importDialogOpensWhileTheWordProcessorIsLookedFor() {
    QFETCH(int, route);
    ScriptedPrompts prompts;
    FakeOffice office(true);
    WriteOption("LastDetWordN", "-10");
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    InstallExchangeDialogs(w->Services());
    const auto answer = [&office] { office.Release(); };
    QTimer::singleShot(8000, w.get(), answer);  // a probe the program waits for ends in the end
    WaitCursorWatch cursor;
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    QStringList before;
    QString typed, looking;
    bool listed = false;
    WhenShown<TFimp>([&](TFimp& d) {
      shownAfter = clock.elapsed();
      auto* box = d.findChild<QComboBox*>("CBformato");
      for (int i = 0; i < box->count(); ++i) before << box->itemText(i);
      looking = d.findChild<QLabel*>("LabelStatus")->text();
      // Keys reach the dialog while the probe runs.
      auto* folder = d.findChild<QLineEdit*>("Edit1");
      folder->setFocus();
      folder->selectAll();
      QTest::keyClicks(folder, "/tmp/typed");
      typed = folder->text();
      const bool waited = cursor.seen;
      answer();
      listed = QTest::qWaitFor([&] { return box->findText("DOC (Word): more pages") >= 0; }, 20000);
      cursor.seen = waited;
      folder->clear();  // the folder typed is not kept for the next test
    });
    clock.start();
    switch (route) {
      case 0: {
        QToolButton* button = nullptr;
        for (QToolBar* bar : w->findChildren<QToolBar*>())
          for (QAction* a : bar->actions())
            if (a == w->Action(CommandId::ImportButton)) button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        break;
      }
      case 1: w->Action(CommandId::Import)->trigger(); break;
      case 2: w->Action(CommandId::ImportTextFiles)->trigger(); break;
    }
    cursor.timer.stop();
    QVERIFY2(shownAfter >= 0 && shownAfter < 4000, qPrintable(QString::number(shownAfter)));
    QVERIFY2(!before.contains("DOC (Word): more pages"), qPrintable(before.join('|')));
    QCOMPARE(looking, QString("Looking for LibreOffice for the DOC formats..."));
    QCOMPARE(typed, QString("/tmp/typed"));
    QVERIFY(!cursor.seen);
    QVERIFY(listed);
    QCOMPARE(ReadOption("LastDetWordN"), std::string("2"));
    QVERIFY(prompts.Records().empty());
    w->State().modified = false;
  }

  // The export dialog's first opening does not wait for the probe either, by each File menu item that
  // opens it: at once on the format of the item or of the proposed name, without the wait cursor; the
  // DOC formats join its list later and the format chosen stays.
  void exportDialogOpensWhileTheWordProcessorIsLookedFor_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("format");
    QTest::addRow("Export pages...") << int(CommandId::ExportPages) << "Web site (HTML pages)";
    QTest::addRow("Save other formats / export pages...") << int(CommandId::Export) << "Web site (HTML pages)";
    QTest::addRow("Export Html...") << int(CommandId::ExportHtml) << "Web site (HTML pages)";
    QTest::addRow("Export WinHelp...") << int(CommandId::ExportWinHelp) << "WinHelp project (RTF topics)";
    QTest::addRow("Export Html Help...") << int(CommandId::ExportHtmlHelp) << "HTML Help project";
  }
  void exportDialogOpensWhileTheWordProcessorIsLookedFor() {
    QFETCH(int, command);
    QFETCH(QString, format);
    ScriptedPrompts prompts;
    FakeOffice office(true);
    WriteOption("LastDetWordN", "-10");
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    InstallExchangeDialogs(w->Services());
    const auto answer = [&office] { office.Release(); };
    QTimer::singleShot(8000, w.get(), answer);  // a probe the program waits for ends in the end
    WaitCursorWatch cursor;
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    QString formatAtShow, formatAfter;
    bool docBefore = true, listed = false, waitedBeforeShow = false;
    WhenShown<TFexp>([&](TFexp& d) {
      shownAfter = clock.elapsed();
      waitedBeforeShow = cursor.seen;
      auto* box = d.findChild<QComboBox*>("CBformato");
      docBefore = box->findText("DOC (Word): one file only") >= 0;
      formatAtShow = box->currentText();
      answer();
      listed = QTest::qWaitFor([&] { return box->findText("DOC (Word): one file only") >= 0; }, 20000);
      formatAfter = box->currentText();
    });
    clock.start();
    QVERIFY(ChooseMenuItem(*w, static_cast<CommandId>(command)));
    cursor.timer.stop();
    QVERIFY2(shownAfter >= 0 && shownAfter < 4000, qPrintable(QString::number(shownAfter)));
    QVERIFY(!waitedBeforeShow);
    QCOMPARE(formatAtShow, format);
    QVERIFY(!docBefore);
    QVERIFY(listed);
    QCOMPARE(formatAfter, formatAtShow);  // the chosen format stays
    QCOMPARE(ReadOption("LastDetWordN"), std::string("2"));
    w->State().modified = false;
  }

  // File > Save as... with the name of a web page opens the real export dialog on the web site format and
  // the folder chosen in the file question, also when the site went to another folder before; Export
  // writes the site there, its pages named after the name chosen, and the e-book keeps its own name.
  void saveAsWithAWebPageNameOpensTheExportDialog_data() {
    QTest::addColumn<bool>("exportedBefore");
    QTest::addRow("no site exported before") << false;
    QTest::addRow("a site exported to another folder before") << true;
  }
  void saveAsWithAWebPageNameOpensTheExportDialog() {
    QFETCH(bool, exportedBefore);
    ScriptedPrompts prompts;
    QTemporaryDir out;
    const QString chosen = out.filePath("chosen"), other = out.filePath("other");
    QVERIFY(QDir().mkpath(chosen) && QDir().mkpath(other));
    WriteSectionValue("exp\\0", "expPathInWindow", exportedBefore ? (other + "/").toStdString() : "");
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    InstallExchangeDialogs(w->Services());
    const std::string prefixBefore = w->Document().ExpPrefix();
    QVERIFY(prefixBefore != "page");
    prompts.QueueFile(true, (chosen + "/page.htm").toStdString());
    QString format, folder;
    bool shown = false;
    WhenShown<TFexp>(
        [&](TFexp& d) {
          format = d.findChild<QComboBox*>("CBformato")->currentText();
          folder = d.findChild<QLineEdit*>("Edit1")->text();
          QTest::mouseClick(d.findChild<QPushButton*>("BOk"), Qt::LeftButton);
        },
        &shown);
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSaveAs));
    QTRY_VERIFY(shown);
    QCOMPARE(format, QString("Web site (HTML pages)"));
    QCOMPARE(folder, chosen + "/");
    QVERIFY2(QFile::exists(chosen + "/index.htm"), qPrintable(QDir(chosen).entryList().join(' ')));
    // The name chosen names the pages; the e-book keeps its own prefix for later exports.
    for (const char* page : {"/page_index.html", "/page_000001.html", "/page_000002.html"})
      QVERIFY2(QFile::exists(chosen + page), qPrintable(QDir(chosen).entryList().join(' ')));
    QCOMPARE(w->Document().ExpPrefix(), prefixBefore);
    QVERIFY(QDir(other).isEmpty());
    QCOMPARE(prompts.Records().size(), size_t(1));  // the file question only: no format question
    QCOMPARE(w->State().documentFileName, sample_);
    QVERIFY(!w->State().modified);
  }

  // The export list's Size columns tell the files already in the folder the export goes to. The stored
  // folder holds an earlier site; each route then moves the dialog into its empty sub-folder: the list
  // must say so (no sizes left from the folder before), and keep the pages the user left unchecked.
  void exportListSizesFollowTheFolder_data() {
    QTest::addColumn<int>("route");  // 0 Save As, 1 the folder tree, 2 typed into "Folder:", 3 the file list
    QTest::addRow("File > Save as... a web page in another folder") << 0;
    QTest::addRow("Export Html..., a folder clicked in the tree") << 1;
    QTest::addRow("Export Html..., a folder typed and Enter") << 2;
    QTest::addRow("Export Html Help..., Enter on a folder of the file list") << 3;
  }
  void exportListSizesFollowTheFolder() {
    QFETCH(int, route);
    ScriptedPrompts prompts;
    QTemporaryDir out;
    const QString earlier = out.filePath("earlier"), chosen = earlier + "/chosen";
    QVERIFY(QDir().mkpath(chosen));
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    InstallExchangeDialogs(w->Services());
    {
      // The earlier site, by the dialog itself; both site formats remember its folder.
      CommandContext c = w->Context();
      TFexp site(w->Document(), ExportDialogValues{sample_}, &c);
      QVERIFY(site.SelectFormat(kExportSite));
      site.SetFolder((earlier + "/").toStdString());
      QVERIFY(site.DoExport().ok);
      QVERIFY(QFile::exists(earlier + "/index.htm"));
    }
    WriteSectionValue("exp\\" + std::to_string(int(kExportHtmlHelp)), "expPathInWindow", (earlier + "/").toStdString());

    QString before, after, folder;
    QStringList uncheckedBefore, uncheckedAfter;
    bool shown = false;
    WhenShown<TFexp>(
        [&](TFexp& d) {
          before = StaleSizes(d);
          auto* list = d.findChild<QTreeWidget*>("KDXListHtmlToTx1");
          if (route != 0 && list) {
            // The user leaves one page out: its row made current, Space.
            for (int i = 0; i < list->topLevelItemCount() && uncheckedBefore.isEmpty(); ++i)
              if (list->topLevelItem(i)->flags() & Qt::ItemIsUserCheckable) {
                list->setFocus();
                list->setCurrentItem(list->topLevelItem(i));
                QTest::keyClick(list->viewport(), Qt::Key_Space);
                uncheckedBefore = UncheckedPages(d);
              }
          }
          auto* tabs = d.findChild<QTabWidget*>();
          QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
          switch (route) {
            case 1: {
              const QModelIndex row = FolderRow(*d.FolderTree(), chosen);
              QVERIFY(row.isValid());
              d.FolderTree()->scrollTo(row);
              QTest::mouseClick(d.FolderTree()->viewport(), Qt::LeftButton, {}, d.FolderTree()->visualRect(row).center());
              break;
            }
            case 2: {
              auto* field = d.findChild<QLineEdit*>("Edit1");
              QTest::mouseClick(field, Qt::LeftButton);
              field->selectAll();
              QTest::keyClicks(field, chosen);
              QTest::keyClick(field, Qt::Key_Return);
              break;
            }
            case 3:
              QTRY_VERIFY(d.FileList()->SelectFile(chosen.toStdString()));
              QTest::keyClick(d.FileList()->viewport(), Qt::Key_Return);
              break;
          }
          QCoreApplication::processEvents();
          folder = QString::fromStdString(d.Folder());
          after = StaleSizes(d);
          uncheckedAfter = UncheckedPages(d);
          QTest::mouseClick(d.findChild<QPushButton*>("BAnnulla"), Qt::LeftButton);
        },
        &shown);
    if (route == 0) {
      prompts.QueueFile(true, (chosen + "/page.htm").toStdString());
      QVERIFY(ChooseMenuItem(*w, CommandId::FileSaveAs));
    } else {
      QVERIFY(ChooseMenuItem(*w, route == 3 ? CommandId::ExportHtmlHelp : CommandId::ExportHtml));
    }
    QTRY_VERIFY(shown);
    QVERIFY2(route == 0 || before.isEmpty(), qPrintable(before));
    QCOMPARE(QDir::cleanPath(folder), chosen);
    QVERIFY2(after.isEmpty(), qPrintable("sizes of the folder before:\n" + after));
    QCOMPARE(prompts.Records().size(), size_t(route == 0 ? 1 : 0));  // Save As: the file question only
    if (route != 0) {
      QCOMPARE(uncheckedBefore.size(), 1);
      QCOMPARE(uncheckedAfter, uncheckedBefore);
    }
    QVERIFY(QDir(chosen).isEmpty());
    QVERIFY(!w->State().modified);
  }

  // The same with the real LibreOffice: the dialog opens before the probe ends, and the DOC formats come
  // once the probe has found the program.
  void importDialogWithTheRealWordProcessor() {
    if (OfficeProgram().empty()) QSKIP("LibreOffice (soffice) is not installed");
    ScriptedPrompts prompts;
    WriteOption("LastDetWordN", "-10");
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    InstallExchangeDialogs(w->Services());
    bool runningAtShow = false, listed = false;
    WhenShown<TFimp>([&](TFimp& d) {
      runningAtShow = OfficeProbeRunning();
      auto* box = d.findChild<QComboBox*>("CBformato");
      listed = QTest::qWaitFor([&] { return box->findText("DOC (Word): more pages") >= 0; }, 180000);
    });
    w->Action(CommandId::ImportButton)->trigger();
    QVERIFY(runningAtShow);
    QVERIFY(listed);
    QCOMPARE(ReadOption("LastDetWordN"), std::string("2"));
    w->State().modified = false;
  }

  // Quitting by File > Exit while the word processor is still looked for (a stand-in that never answers)
  // ends at once: the probe is stopped and waited for, the office program it started goes with it, and
  // no answer is kept, so the next start looks again. (Without this the program left the probe's
  // office program running behind it.) Last here: it ends the application's event loop once.
  void quittingWhileTheWordProcessorIsLookedFor() {
    ScriptedPrompts prompts;
    FakeOffice office(true);  // never released
    WriteOption("LastDetWordN", "-10");
    auto w = OpenWindowOnFile(sample_);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    InstallExchangeDialogs(w->Services());
    bool shown = false;
    WhenShown<TFimp>([](TFimp& d) { d.reject(); }, &shown);
    QVERIFY(ChooseMenuItem(*w, CommandId::Import));
    QTRY_VERIFY(shown);
    QVERIFY(OfficeProbeRunning());
    QTRY_VERIFY(ProcessesNaming(office.bin.path()) > 0);
    bool chosen = false;
    QTimer::singleShot(0, w.get(), [&] { chosen = ChooseMenuItem(*w, CommandId::FileExit); });
    QTimer::singleShot(10000, QCoreApplication::instance(), &QCoreApplication::quit);  // should it not end
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::exec();  // ends as the program's own loop does once its last window is closed
    const qint64 took = clock.elapsed();
    QVERIFY(chosen);
    QVERIFY(!w->isVisible());
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    QVERIFY(!OfficeProbeRunning());
    QCOMPARE(ProcessesNaming(office.bin.path()), 0);
    QVERIFY2(OfficeProbePending(), ReadOption("LastDetWordN").c_str());  // the next use looks again
  }
};

QTEST_MAIN(TstExchangeCommands)
#include "tst_exchangecommands.moc"
