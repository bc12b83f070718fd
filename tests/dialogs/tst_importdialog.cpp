// The import dialog through File > Import...: pandoc-made HTML and RTF with tables become pages, links are
// followed only under the start page's folder, the format follows the file, and an empty choice is told;
// the open choice of an exported page with and without its page marker.
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>
#include <QUrl>
#include <QTreeWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dialogs/exchange/ExchangePackage.h"
#include "authoring/CommandTable.h"
#include "authoring/ProgramFolders.h"
#include "authoring/RecentFiles.h"
#include "authoring/commands/CommandContext.h"
#include "authoring/commands/DialogServices.h"
#include "authoring/commands/ExchangeCommands.h"
#include "authoring/commands/FileCommands.h"
#include "convert/ConversionProgress.h"
#include "convert/html/TKDXtoHtml.h"
#include "authoring/exchange/ExportRun.h"
#include "dialogs/exchange/TFexp.h"
#include "dialogs/exchange/TFimp.h"
#include "dialogs/files/TOvFileListView.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "common/OptionStore.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/ModalWhenShown.h"

using namespace vellum;

namespace {

struct FakeWindow : WindowServices {
  int replaced = 0;
  void SetCaption(const std::string&) override {}
  void RecentFilesChanged() override {}
  void DocumentReplaced() override { ++replaced; }
  void ShowSaveErrors(const std::vector<std::string>&) override {}
  void OpenWithDesktop(const std::string&) override {}
  void RestartSaveTimer() override {}
  void CloseWindow() override {}
};

void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

bool Tool(const QString& program, const QStringList& args) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return false;
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

int LivePages(const TKDXset& doc) {
  int n = 0;
  for (int i = 0; i < doc.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = doc.GetObject(testoHtml, i); p && !p->IsDeleted()) ++n;
  return n;
}

int LiveTables(const TKDXset& doc) {
  int n = 0;
  for (int i = 0; i < doc.ObjectCount(tabellaHtml); ++i)
    if (TKDXoggetto* p = doc.GetObject(tabellaHtml, i); p && !p->IsDeleted()) ++n;
  return n;
}

}  // namespace

class TstImportDialog : public QObject {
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

  std::string In(const std::string& name) { return home_.path().toStdString() + "/in/" + name; }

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
    doc_->NewDocument();
    state_ = WindowState{};
    state_.editMode = true;
    c_ = std::make_unique<CommandContext>(CommandContext{*doc_, state_, recent_, Prompts(), window_, *folders_});
    c_->services = &services_;
  }
  void cleanup() {
    c_.reset();
    doc_.reset();
  }

  // Adding a file picks the first format that takes its extension; an entry that begins with the same
  // name counts as listed; the link tab is there for HTML only.
  void formatFollowsTheFile() {
    TFimp d(*doc_, ImportDialogValues{});
    d.AddFile(In("notes.TXT"));
    QCOMPARE(int(d.ImportFormat()), int(kImportText));
    QVERIFY(!d.LinkTabAvailable());
    d.AddFile(In("report.rtf"));
    QCOMPARE(int(d.ImportFormat()), int(kImportRtfPages));
    d.AddFile(In("page.html"));
    QCOMPARE(int(d.ImportFormat()), int(kImportHtml));
    QVERIFY(d.LinkTabAvailable());
    d.AddFile(In("page.htm"));  // "page.html" begins with it
    QCOMPARE(d.ChosenFiles(), (std::vector<std::string>{In("notes.TXT"), In("report.rtf"), In("page.html")}));
    QVERIFY(d.AcceptsFileType("x.HTM"));
    QVERIFY(!d.AcceptsFileType("x.rtf"));
    QCOMPARE(ImportProgressText(1, 0, 10), std::string("Importing, phase 10: 0%"));
    QCOMPARE(TemporaryRtfNames("/t", {"/a/x.doc", "/b/x.doc", "/c/X.DOC"}),
             (std::vector<std::string>{"/t/x.rtf", "/t/x_2.rtf", "/t/X_3.rtf"}));
  }

  // File > Import... with pandoc-made HTML holding a table: a new page with the table, shown.
  void pandocHtmlWithATable() {
    Write(In("table.md"), "Intro text\n\n| Name | Value |\n|------|-------|\n| one | 1 |\n| two | 2 |\n\nAfter.\n");
    if (!Tool("pandoc", {"-s", "-f", "markdown", "-t", "html", "--metadata", "title=T", "-o",
                         QString::fromStdString(In("Table.html")), QString::fromStdString(In("table.md"))}))
      QSKIP("pandoc is not installed");
    const int pages = LivePages(*doc_), tables = LiveTables(*doc_);
    ImportOutcome got;
    WhenShown<TFimp>([&](TFimp& d) {
      d.AddFile(In("Table.html"));  // the name keeps its case
      got = d.DoImport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QCOMPARE(LivePages(*doc_), pages + 1);
    QCOMPARE(LiveTables(*doc_), tables + 1);
    QVERIFY(state_.modified);
  }

  // File > Import pages... with a file whose pictures cannot all be taken (a web page, an RTF file): Import
  // pressed, the page is made with what could be read, and the box that follows names each picture left
  // out and why, with no progress window left standing over it.
  void picturesLeftOutAreToldAfterTheImport_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<int>("pictures");  // pictures the e-book gains
    QTest::addRow("web page") << "trip.html"
                              << "<html><body><p>Map <img src=\"none.png\"> and <img src=\"notes.png\"> and "
                                 "<img src=\"ok.png\"> end.</p></body></html>"
                              << QStringList{"The picture \"none.png\" was left out: its file cannot be read.",
                                             "The picture \"notes.png\" was left out: its bytes are no png picture."}
                              << 1;
    QTest::addRow("RTF file") << "trip.rtf" << "{\\rtf1 Map {\\pict\\pngblip\\picw10\\pich10 00112233} end.}"
                              << QStringList{"A picture that could not be read was replaced by \"Import error\""} << 1;
  }
  void picturesLeftOutAreToldAfterTheImport() {
    QFETCH(QString, file);
    QFETCH(QString, content);
    QFETCH(QStringList, told);
    QFETCH(int, pictures);
    struct PromptsSeeingWindows : ScriptedPrompts {
      bool progressOverTheBox = false;
      PromptAnswer Message(const PromptBox& box) override {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) progressOverTheBox = true;
        return ScriptedPrompts::Message(box);
      }
    } prompts;
    const int showAfter = ConversionProgress::ShowAfterMs;
    ConversionProgress::ShowAfterMs = 0;
    const std::string path = In("trip/" + file.toStdString());
    Write(path, content.toStdString());
    Write(In("trip/notes.png"), "no picture");
    QImage ok(4, 3, QImage::Format_RGB32);
    ok.fill(qRgb(0, 90, 200));
    QVERIFY(ok.save(QString::fromStdString(In("trip/ok.png")), "PNG"));
    const int pages = LivePages(*doc_), picturesBefore = doc_->ObjectCount(immagine);
    WhenShown<TFimp>([&](TFimp& d) {
      d.AddFile(path);
      QTest::mouseClick(d.findChild<QPushButton*>("BOk"), Qt::LeftButton);
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    ConversionProgress::ShowAfterMs = showAfter;
    const std::vector<std::string> texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    const std::string& box = texts.front();
    if (file.endsWith(".html"))
      QVERIFY2(box.rfind("Some of what the files hold was left out; the rest was imported.\n", 0) == 0, box.c_str());
    for (const QString& line : told)
      QVERIFY2(box.find(path + ": " + line.toStdString()) != std::string::npos, box.c_str());
    QVERIFY(box.find("ok.png") == std::string::npos);
    QVERIFY(!prompts.progressOverTheBox);
    // The page made keeps what was read, also in the e-book saved and read again.
    QCOMPARE(LivePages(*doc_), pages + 1);
    QCOMPARE(doc_->ObjectCount(immagine), picturesBefore + pictures);
    const std::string saved = In("trip/book.kdx");
    QVERIFY(doc_->SaveToFile(saved));
    TKDXset back;
    QVERIFY(back.LoadFromFile(saved));
    QCOMPARE(LivePages(back), pages + 1);
    QCOMPARE(back.ObjectCount(immagine), picturesBefore + pictures);
  }

  // The same through RTF that pandoc wrote.
  void pandocRtfWithATable() {
    Write(In("rtf.md"), "Heading\n=======\n\n| A | B |\n|---|---|\n| x | y |\n\nEnd.\n");
    if (!Tool("pandoc", {"-s", "-f", "markdown", "-t", "rtf", "-o", QString::fromStdString(In("Doc.rtf")),
                         QString::fromStdString(In("rtf.md"))}))
      QSKIP("pandoc is not installed");
    const int pages = LivePages(*doc_), tables = LiveTables(*doc_);
    ImportOutcome got;
    WhenShown<TFimp>([&](TFimp& d) {
      d.AddFile(In("Doc.rtf"));
      QCOMPARE(int(d.ImportFormat()), int(kImportRtfPages));
      got = d.DoImport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    QVERIFY(LivePages(*doc_) > pages);
    QCOMPARE(LiveTables(*doc_), tables + 1);
  }

  // Following links lists the start page and what it links to under its folder, never a file above it.
  void followingLinksStaysUnderTheStartFolder() {
    Write(In("site/index.html"), "<html><body><a href=\"a.html\">A</a> <a href=\"sub/b.html\">B</a> "
                                 "<a href=\"../outside.html\">out</a></body></html>");
    Write(In("site/a.html"), "<html><body><p>Page A</p></body></html>");
    Write(In("site/sub/b.html"), "<html><body><p>Page B</p></body></html>");
    Write(In("outside.html"), "<html><body><p>Outside</p></body></html>");
    const int pages = LivePages(*doc_);
    ImportOutcome got;
    std::vector<std::string> listed;
    WhenShown<TFimp>([&](TFimp& d) {
      d.AddFile(In("site/index.html"));
      d.ShowLinkTab();
      d.SetStartFile(In("site/index.html"));
      d.DoList();
      listed = d.LinkedFiles();
      got = d.DoImport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QCOMPARE(listed.size(), size_t(3));
    QCOMPARE(listed.front(), In("site/index.html"));
    for (const std::string& f : listed) QVERIFY2(f.find("outside") == std::string::npos, f.c_str());
    QVERIFY2(got.ok, got.message.c_str());
    QCOMPARE(LivePages(*doc_), pages + 3);
  }

  // Import with nothing chosen: "You should choose one file at least", and the dialog stays open.
  void nothingChosenIsTold() {
    ScriptedPrompts prompts;
    bool open = false;
    WhenShown<TFimp>([&](TFimp& d) {
      d.SetFolder(home_.path().toStdString() + "/empty-nowhere");
      d.DoImport();
      open = d.isVisible();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QVERIFY(open);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"You should choose one file at least"}));
  }

  // An exported page opened again offers its e-book; "edit this page in his own hypertext" opens it.
  void exportedPageOffersItsEbook() {
    TKDXset source;
    QVERIFY(source.LoadFromFile(book_));
    TKDXtoHtml html;
    html.LinkedKDXset = &source;
    html.ExportPath = home_.path().toStdString() + "/site";
    html.ExportPages({0, 1, 2});
    const std::string page = html.ExportPath + "/" + html.TargetFileName(*source.GetObject(testoHtml, 1), 0);
    QVERIFY(std::filesystem::exists(page));

    QString label;
    bool search = true, seen = false;
    WhenShown<TFScegliApriHtml>(
        [&](TFScegliApriHtml& d) {
          label = d.LabelText();
          search = d.SearchShown();
          d.SetItem(0);
          d.Confirm();
        },
        &seen);
    QCOMPARE(OpenByType(*c_, page, false, true), OpenOutcome::Opened);
    QVERIFY(seen);
    QVERIFY2(label.startsWith("This html page comes from the hypertext  \"" + QString::fromStdString(book_) + "\""),
             qPrintable(label));
    QVERIFY(!search);
    QCOMPARE(state_.documentFileName, book_);
    QCOMPARE(LivePages(*doc_), 3);
  }

  // A page without a marker opens as a new document at once; the choice is not asked.
  void plainPageOpensAsANewDocument() {
    Write(In("plain.html"), "<html><body><p>Plain page</p></body></html>");
    bool seen = false;
    WhenShown<TFScegliApriHtml>([&](TFScegliApriHtml&) {}, &seen);
    QCOMPARE(OpenByType(*c_, In("plain.html"), false, true), OpenOutcome::Opened);
    QCoreApplication::processEvents();
    QVERIFY(!seen);
    QCOMPARE(LivePages(*doc_), 1);
  }

  // A page opened the way File > Open opens it keeps its links to local files: they go into the e-book, the web
  // export copies them and links to the copies; a name that leads out of the page's folder stays dead.
  void linksToLocalFilesSurviveTheWebExport() {
    Write(In("linked/page.html"), "<html><body><p><a href=\"docs/Notes%20v2.pdf\">notes</a> and "
                                   "<a href=\"../secret.txt.bak\">out</a> <a href=\"docs/Notes%20v2.pdf\">again</a></p>"
                                   "</body></html>");
    Write(In("linked/docs/Notes v2.pdf"), "%PDF-1.4 notes body");
    Write(In("secret.txt.bak"), "outside");
    QCOMPARE(OpenByType(*c_, In("linked/page.html"), false, true), OpenOutcome::Opened);
    QCOMPARE(LivePages(*doc_), 1);
    // The file stays linked when the page it came beside is gone.
    std::filesystem::remove_all(In("linked"));

    const std::string site = home_.path().toStdString() + "/linked-site";
    ExportOutcome got;
    WhenShown<TFexp>([&](TFexp& d) {
      d.SetFolder(site);
      got = d.DoExport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::ExportHtml, *c_));
    QVERIFY2(got.ok, got.message.c_str());
    std::string html, copied;
    for (const auto& e : std::filesystem::directory_iterator(site)) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes == "%PDF-1.4 notes body") copied = e.path().filename().string();
      if (bytes.find("notes</A>") != std::string::npos) html = bytes;
      QVERIFY2(bytes != "outside", e.path().c_str());
    }
    QVERIFY2(!copied.empty(), "the linked file was not copied");
    QVERIFY2(html.find("HREF=\"" + copied + "\">notes</A>") != std::string::npos, html.c_str());
    QVERIFY2(html.find("HREF=\"" + copied + "\">again</A>") != std::string::npos, html.c_str());
    QVERIFY2(html.find("secret") == std::string::npos, html.c_str());
  }

  // Opening a text file makes a new document of it that keeps the file's name.
  void openingATextFileMakesADocumentOfIt() {
    Write(In("Notes.txt"), "First line\r\nSecond line\r\n");
    QCOMPARE(OpenByType(*c_, In("Notes.txt"), false, true), OpenOutcome::Opened);
    QCOMPARE(state_.documentFileName, In("Notes.txt"));
    QVERIFY(!state_.modified);
    std::string all;
    for (int i = 0; i < doc_->ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* p = doc_->GetObject(testoHtml, i); p && !p->IsDeleted()) all += TKDXtoHtml::ReadObjectText(*p);
    QVERIFY2(all.find("First line") != std::string::npos && all.find("Second line") != std::string::npos, all.c_str());
  }

  // Enter in the folder field moves the browser there and leaves the dialog open (it presses no Import);
  // Delete in the chosen files takes the selected ones out.
  void folderFieldAndChosenFilesKeys() {
    ScriptedPrompts prompts;
    Write(In("keys/a.txt"), "A\r\n");
    Write(In("keys/b.txt"), "B\r\n");
    bool open = false;
    std::string folder;
    std::vector<std::string> afterDelete;
    WhenShown<TFimp>([&](TFimp& d) {
      auto* edit = d.findChild<QLineEdit*>("Edit1");
      edit->setText(QString::fromStdString(In("keys")));
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_Return);
      open = d.isVisible();
      folder = d.Folder();
      d.AddFile(In("keys/a.txt"));
      d.AddChosenFile(In("keys/b.txt"));
      auto* chosen = d.findChild<QTreeWidget*>("FilesScelti");
      chosen->clearSelection();
      chosen->topLevelItem(0)->setSelected(true);
      QTest::keyClick(chosen, Qt::Key_Delete);
      afterDelete = d.ChosenFiles();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QVERIFY(open);
    QCOMPARE(folder, In("keys"));
    QCOMPARE(afterDelete, std::vector<std::string>{In("keys/b.txt")});
    QVERIFY(prompts.Records().empty());
  }

  // The Path tab's file list: the format's files (any case) and the folders; a double click on a folder
  // opens it and writes it into the folder field, on a file chooses it; "Previous directory", "New
  // folder" (named in place) and "Reload" act on the list.
  void fileListOfThePathTab() {
    Write(In("list/one.rtf"), "{\\rtf1 one}");
    Write(In("list/TWO.RTF"), "{\\rtf1 two}");
    Write(In("list/notes.txt"), "x");
    std::filesystem::create_directories(In("list/sub"));
    std::vector<std::string> chosen;
    std::string folderAfterUp, made;
    bool renamed = false, reloaded = false;
    WhenShown<TFimp>([&](TFimp& d) {
      QVERIFY(d.SelectFormat(kImportRtfPages));
      d.SetFolder(In("list"));
      auto* list = d.findChild<TOvFileListView*>("FileList");
      QVERIFY(list);
      QTRY_COMPARE(list->Entries().size(), size_t(3));  // sub, one.rtf, TWO.RTF
      auto doubleClick = [&](const std::string& path) {
        QVERIFY(list->SelectFile(path));
        const QRect r = list->visualRect(list->currentIndex());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
      };
      doubleClick(In("list/TWO.RTF"));
      chosen = d.ChosenFiles();
      doubleClick(In("list/sub"));
      QCOMPARE(list->Directory(), In("list/sub"));
      QCOMPARE(d.Folder(), In("list/sub"));
      d.findChild<QPushButton*>("BPrevDir")->click();
      folderAfterUp = d.Folder();

      d.findChild<QPushButton*>("BNewFolder")->click();
      made = In("list/New folder");
      QTRY_VERIFY(QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()) &&
                  qobject_cast<QLineEdit*>(QApplication::focusWidget()));
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      editor->selectAll();
      QTest::keyClicks(editor, "chapters");
      QTest::keyClick(editor, Qt::Key_Return);
      QTRY_VERIFY(QFileInfo(QString::fromStdString(In("list/chapters"))).isDir());
      renamed = !QFileInfo::exists(QString::fromStdString(made));

      Write(In("list/three.rtf"), "{\\rtf1 three}");
      d.findChild<QPushButton*>("BReload")->click();
      QTRY_VERIFY(list->SelectFile(In("list/three.rtf")));
      reloaded = list->Directory() == In("list");
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QCOMPARE(chosen, std::vector<std::string>{In("list/TWO.RTF")});
    QCOMPARE(folderAfterUp, In("list"));
    QVERIFY(renamed);
    QVERIFY(reloaded);
  }

  // The options' "Background colour..." gives the pages made their background colour.
  void importedPagesTakeTheChosenBackground() {
    ScriptedPrompts prompts;
    prompts.QueueColor(true, 0x00336699);
    Write(In("colour/page.txt"), "Coloured\r\n");
    const int before = doc_->ObjectCount(testoHtml);
    WhenShown<TFimp>([&](TFimp& d) {
      d.findChild<QPushButton*>("BColSfondo")->click();
      d.AddFile(In("colour/page.txt"));
      d.DoImport();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QCOMPARE(prompts.Records().size(), size_t(1));
    QCOMPARE(doc_->ObjectCount(testoHtml), before + 1);
    QCOMPARE(PageColours::ReadFrom(doc_->GetObject(testoHtml, before)->Record()).background, 0x00336699);
  }

  // The picture button takes a picture from the image chooser and checks "Use image as background": the
  // pages made show it behind them and the picture joins the document. Unchecked, the pages get none and
  // the picture stays out of the document.
  void importedPagesTakeTheChosenPicture() {
    const QString png = QString::fromStdString(In("picture/paper.png"));
    QDir().mkpath(QFileInfo(png).absolutePath());
    QImage paper(12, 8, QImage::Format_RGB32);
    paper.fill(Qt::darkCyan);
    QVERIFY(paper.save(png));
    std::vector<ImageChoiceRequest> asked;
    services_.SetImageChooser([&](CommandContext& c, const ImageChoiceRequest& r) {
      asked.push_back(r);
      ImageChoiceResult answer;
      answer.ok = true;
      answer.chosenImage = c.document.NewImageFromFile(png.toStdString());
      answer.chosenImages = {answer.chosenImage};
      return answer;
    });
    Write(In("picture/page.txt"), "On paper\r\n");
    for (const bool use : {false, true}) {
      const int pages = doc_->ObjectCount(testoHtml), pictures = doc_->ObjectCount(immagine);
      TKDXoggetto* shown = nullptr;
      WhenShown<TFimp>([&](TFimp& d) {
        auto* pick = d.findChild<QPushButton*>("BImmagine");
        QVERIFY(pick);
        pick->click();
        auto* box = d.findChild<QCheckBox*>("CBsfondo");
        QVERIFY(box && box->isChecked());
        shown = d.BackgroundImage();
        if (!use) box->setChecked(false);
        d.AddFile(In("picture/page.txt"));
        d.DoImport();
      });
      QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
      QVERIFY(shown);
      QCOMPARE(doc_->ObjectCount(testoHtml), pages + 1);
      const int32_t behind = PageColours::ReadFrom(doc_->GetObject(testoHtml, pages)->Record()).backgroundPicture;
      if (use) {
        QCOMPARE(doc_->ObjectCount(immagine), pictures + 1);
        QCOMPARE(doc_->GetObject(immagine, pictures), shown);
        QCOMPARE(behind, pictures);
      } else {
        QCOMPARE(doc_->ObjectCount(immagine), pictures);
        QCOMPARE(behind, -1);
      }
    }
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked.front().initialImage, -1);
  }

  // Files dropped on the import dialog: the first chooses the format, the others of that format join;
  // a drop whose first file is of no kind the dialog imports is ignored.
  void filesDroppedOnTheDialog() {
    Write(In("dropd/one.txt"), "One\r\n");
    Write(In("dropd/two.txt"), "Two\r\n");
    Write(In("dropd/x.rtf"), "{\\rtf1 x}");
    Write(In("dropd/p.htm"), "<p>x</p>");
    std::vector<std::string> afterHtml, after;
    int format = -1;
    WhenShown<TFimp>([&](TFimp& d) {
      auto drop = [&](const std::vector<std::string>& names) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& n : names) urls << QUrl::fromLocalFile(QString::fromStdString(n));
        mime.setUrls(urls);
        QDropEvent e(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the dialog's handler: outside a drag the application delivers no drop.
        static_cast<QObject&>(d).event(&e);
      };
      drop({In("dropd/p.htm"), In("dropd/one.txt")});
      afterHtml = d.ChosenFiles();
      drop({In("dropd/one.txt"), In("dropd/x.rtf"), In("dropd/two.txt")});
      after = d.ChosenFiles();
      format = d.ImportFormat();
    });
    QVERIFY(AuthoringCommands().Run(CommandId::Import, *c_));
    QVERIFY(afterHtml.empty());
    QCOMPARE(format, int(kImportText));
    QCOMPARE(after, (std::vector<std::string>{In("dropd/one.txt"), In("dropd/two.txt")}));
  }

  // Files dropped on the editor: the import dialog with the first file and the others its format takes.
  void droppedFilesGoToTheImportDialog() {
    Write(In("drop/one.txt"), "One\r\n");
    Write(In("drop/two.TXT"), "Two\r\n");
    Write(In("drop/pic.rtf"), "{\\rtf1 x}");
    std::vector<std::string> chosen;
    int format = -1;
    const int pages = LivePages(*doc_);
    WhenShown<TFimp>([&](TFimp& d) {
      chosen = d.ChosenFiles();
      format = d.ImportFormat();
      d.DoImport();
    });
    EditorDropFile(*c_, {In("drop/one.txt"), In("drop/pic.rtf"), In("drop/two.TXT")});
    QCOMPARE(format, int(kImportText));
    QCOMPARE(chosen, (std::vector<std::string>{In("drop/one.txt"), In("drop/two.TXT")}));
    QCOMPARE(LivePages(*doc_), pages + 2);
  }

  // The choice itself: without a marker the three HTML items; with a missing e-book "Search..." and a
  // question before the native choices, whose No keeps the dialog open.
  void openChoiceItems() {
    TFScegliApriHtml plain("");
    QVERIFY(plain.LabelText().isEmpty());
    QVERIFY(!plain.SearchShown());
    plain.SetItem(2);
    QVERIFY(plain.Confirm());
    QCOMPARE(plain.Choice(), 2);

    ScriptedPrompts prompts;
    TFScegliApriHtml missing("/nowhere/book.kdx");
    QVERIFY(missing.SearchShown());
    QVERIFY(missing.LabelText().contains("can't find it"));
    prompts.QueueAnswer(PromptAnswer::No);
    QVERIFY(!missing.Confirm());
    QCOMPARE(prompts.Texts().size(), size_t(1));
    prompts.QueueAnswer(PromptAnswer::Yes);
    QVERIFY(missing.Confirm());
    QCOMPARE(missing.Choice(), 3);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    // Inserting a copy of the page needs no question.
    TFScegliApriHtml copy("/nowhere/book.kdx");
    copy.SetItem(3);
    QVERIFY(copy.Confirm());
    QCOMPARE(copy.Choice(), 6);
    // "Search..." takes the file the user names.
    prompts.QueueFile(true, book_);
    missing.Search();
    QCOMPARE(missing.SourceDocument(), book_);
    QVERIFY(!missing.SearchShown());
    QCOMPARE(prompts.Records().back().what, ScriptedPrompts::Record::File);
  }

  // A marker naming a path of another system is looked for beside the page.
  void markedNamesOfOtherSystems() {
    QCOMPARE(MarkedSourceDocument("/w/site/p.html", "c:\\books\\My.kdx"), std::string("/w/site/My.kdx"));
    QCOMPARE(MarkedSourceDocument("/w/site/p.html", "/abs/b.kdx"), std::string("/abs/b.kdx"));
    QCOMPARE(MarkedSourceDocument("/w/site/p.html", ""), std::string());
    QCOMPARE(MarkedSourceDocument("/w/site/p.html", "..\\.."), std::string());
  }
};

QTEST_MAIN(TstImportDialog)
#include "tst_importdialog.moc"
