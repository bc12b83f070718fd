// The reading window: first document, recent files, lock levels from the display flags, refused resize.
#include <QElapsedTimer>
#include <QScreen>
#include <QtTest>
#include <QTcpServer>
#include <QApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <QLabel>
#include <QComboBox>
#include <QMenuBar>
#include <QToolBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabWidget>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QMenu>
#include <QLineEdit>
#include <QInputDialog>
#include <QMessageBox>
#include <QProxyStyle>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <deque>
#include <future>
#include <optional>

#include "authoring/SampleEbook.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "common/system/RecentDocuments.h"
#include "document/PageRecord.h"
#include "document/protection/PagePasswords.h"
#include "document/protection/ProtectedContent.h"
#include "document/ObjectKinds.h"
#include "document/PageKeywordSlots.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXorderedTree.h"
#include "document/TKDXset.h"
#include "document/storage/TKDXrecord.h"
#include "document/pagetext/TKDXtesto.h"
#include "support/DocumentObjects.h"
#include "install/InstallRecords.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"
#include "reader/InstanceServer.h"
#include "reader/ReaderWindowState.h"
#include "reader/ReadingStartup.h"
#include "reader/TMainForm.h"
#include "textbox/LinkAddress.h"
#include "dialogs/search/TFcerca.h"
#include "views/lists/TKDXListView.h"
#include "common/requests/MailSettings.h"
#include "dialogs/options/TFemail.h"
#include "platform/ModalDialogs.h"
#include "support/LoopbackSmtpServer.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/HeldBackgroundWrites.h"
#include "support/LoadedLibraries.h"
#include "support/TestFiles.h"
#include "support/ProtectedStreams.h"
#include "convert/ConvertLayer.h"
#include "convert/html/TKDXtoHtml.h"
#include "document/pictures/TKDXpicture.h"
#include "support/BigPng.h"
#include "textbox/TextBoxLayer.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "support/TestFiles.h"
#include "support/WindowCrawl.h"
#include "views/forms/TMyyButton.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyZona.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/PrintFixture.h"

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

  // The sample e-book as "index.kdx" in its own folder (its links name that file).
  std::string SampleBook() {
    const std::string folder = dir_.path().toStdString() + "/sample";
    fs::create_directories(folder);
    const std::string path = folder + "/index.kdx";
    if (!fs::exists(path)) {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      if (!doc.SaveToFile(path)) return {};
    }
    return path;
  }

  // The sample e-book saved as book with its page 1 protected by password 1, "Open sesame".
  // With a keyword, the cover and page 2 hold it.
  static bool ProtectedSampleBook(const std::string& book, const std::string& secret, const std::string& keyword = {}) {
    SetProgramProfile(ProgramProfile::Authoring);
    TKDXset doc;
    doc.NewDocument();
    BuildSampleEbook(doc);
    if (TKDXoggetto* k = FindOrAddKeyword(doc, keyword))
      for (int page : {0, 2}) AddKeywordToPage(*doc.GetObject(testoHtml, page), k->Index());
    bool saved = doc.SaveToFile(book);
    TIniFile(doc.PasswordListName(), 0600).WriteString("globalpasswords", "pass1", "Open sesame");
    TKDXoggetto* page = doc.GetObject(testoHtml, 1);
    page->SetFirstStreamText("<Z S0 >" + secret + '\0');
    page->Record().SetU8(194, 0x81);
    page->MarkTextDecrypted(true);
    saved = doc.SaveToFile(book) && saved;
    SetProgramProfile(ProgramProfile::Reading);
    return saved;
  }

  // The protected sample (above) as "index.kdx" in a folder of its own below the test's folder; empty
  // when it could not be written.
  std::string LockedSampleBook(const std::string& folderName, const std::string& secret, const std::string& keyword = {}) {
    const std::string folder = dir_.path().toStdString() + "/" + folderName;
    fs::create_directories(folder);
    const std::string book = folder + "/index.kdx";
    return ProtectedSampleBook(book, secret, keyword) ? book : std::string();
  }

  // Stores a page text as a protected stream of the LZH method whose header declares 2 GB: a few
  // kilobytes of bits that the decoder would expand until its input ran out.
  static bool LzhDeclaringTooMuch(TMemoryStream& stream, const std::string& password) {
    std::vector<uint8_t> bytes = protectedstream::LzhPacked(std::string(256 * 1024, 'z'));
    if (bytes.size() < 8 || bytes[0] != 0x21) return false;  // the LZH signature, least significant byte first
    const uint32_t declared = 0x7FFFFFF0u;
    for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = uint8_t(declared >> (8 * i));
    stream.Bytes() = protectedstream::Enciphered(std::move(bytes), password);
    stream.SetPosition(0);
    return true;
  }

  // Types a place into the address box and confirms it with Enter: a click into the box, then the keys
  // go where the window system sends them, to the widget that holds the focus.
  static void TypeAddress(QComboBox* combo, const QString& text) {
    QLineEdit* edit = combo->lineEdit();
    QVERIFY(edit);
    QApplication::setActiveWindow(combo->window());
    QTRY_COMPARE(QApplication::activeWindow(), combo->window());
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && (focus == combo || focus == edit));
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Delete);
    QTest::keyClicks(focus, text);
    QTest::keyClick(focus, Qt::Key_Return);
  }

  static QAction* MenuItem(QMainWindow& form, const QString& menu, const QString& caption) {
    for (QAction* m : form.menuBar()->actions())
      if (m->text() == menu && m->menu())
        for (QAction* a : m->menu()->actions())
          if (a->text() == caption) return a;
    return nullptr;
  }

  // The sample's link object whose text ends with the page given.
  // What the sample's links to a page lead to: the page itself, as links within one e-book are kept.
  static TKDXoggetto* LinkToPage(TKDXset& doc, int page) { return doc.GetObject(testoHtml, page); }

 public:
  // Before the application starts: the offscreen platform's own screen (800 wide) has no room beside a
  // reading window for the search window, so offscreen runs get a screen of a desktop's size.
  static void initMain() {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    static QTemporaryDir screens;
    QFile config(screens.filePath("screens.json"));
    if (!screens.isValid() || !config.open(QIODevice::WriteOnly)) return;
    config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 1024}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
  }

  // The e-book stays installed: a window an uninstall closes writes its settings (after the last one went,
  // it writes none).
  static void StaysInstalled(const std::string& document) {
    install::InstalledListLock lock;
    install::ListInstalledEbook(document);
  }

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());  // the desktop's recent documents
    RegistryStore::ResetAll();
    SetProgramProfile(ProgramProfile::Reading);
  }

  // Every case starts with settings of its own (recent files, last file, window position).
  void init() {
    static int n = 0;
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config" + QString::number(++n)).toUtf8());
    RegistryStore::ResetAll();
  }

  // The reading program's start makes the window's bars read no picture file: the style's pictures of
  // their overflow arrows, read through the image format plug-ins, are read when an arrow first shows,
  // and they are the style's own then. (First of this program's tests: none before it reads a picture.)
  void barArrowsAreReadWhenFirstShown() {
    auto pluginLoaded = [] {
      for (const char* name : {"libqico", "libqgif", "libqjpeg"})
        if (kdxtest::LibraryLoaded(name)) return true;
      return false;
    };
    QVERIFY(!pluginLoaded());
    StartupContext context;
    const StartRequest request = ParseReadingCommandLine({});
    QVERIFY(ReadingStartup(request, context));
    TMainForm form(request, "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    QVERIFY(!pluginLoaded());
    auto* bar = form.findChild<QToolBar*>("ToolbarFile");
    QVERIFY(bar);
    QToolButton* arrow = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
    QVERIFY(arrow);
    form.resize(260, 400);  // too narrow for the main bar's buttons: its arrow shows
    QTRY_VERIFY(arrow->isVisible());
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style && style->baseStyle());
    const QImage expected = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    QVERIFY(!expected.isNull());
    QCOMPARE(arrow->icon().pixmap(16, 16).toImage(), expected);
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

  void browseHistoryInsertsAfterTheSelectedPlace() {
    BrowseHistory h;
    QVERIFY(!h.HasPrevious() && !h.HasNext());
    QVERIFY(h.Record("a"));
    QVERIFY(!h.Record("a"));  // the place shown already
    QVERIFY(h.Record("b"));
    QVERIFY(h.Record("c"));
    QVERIFY(h.Select(0));
    QVERIFY(!h.HasPrevious() && h.HasNext());
    QVERIFY(h.Record("d"));  // after the selected item; later items stay
    QCOMPARE(h.Items(), (std::vector<std::string>{"a", "d", "b", "c"}));
    QCOMPARE(h.Selected(), 1);
    QVERIFY(h.Record("a"));  // only the selected item is compared
    QCOMPARE(h.Selected(), 2);
    QVERIFY(!h.Select(5));
    QVERIFY(!h.Select(-1));
    QCOMPARE(h.Selected(), 2);
  }

  void restoredPosition_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("restored");
    QTest::newRow("on the screen") << "100" << "50" << true;
    QTest::newRow("partly off to the left") << "-700" << "10" << true;
    QTest::newRow("title bar above the screen") << "100" << "-30" << false;
    QTest::newRow("on a screen that has gone") << "3000" << "200" << false;
    QTest::newRow("on the second screen") << "1400" << "100" << true;
    QTest::newRow("never saved") << "" << "" << false;
    QTest::newRow("not a number") << "12px" << "40" << false;
  }
  void restoredPosition() {
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(bool, restored);
    const std::vector<QRect> screens{QRect(0, 0, 1280, 900), QRect(1280, 0, 1024, 768)};
    const auto at = RestoredPosition(left.toStdString(), top.toStdString(), 800, screens);
    QCOMPARE(at.has_value(), restored);
    if (restored) QCOMPARE(*at, QPoint(left.toInt(), top.toInt()));
  }

  void positionKeptBetweenRuns() {
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.move(140, 60);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      form.close();
    }
    TMainForm again(ParseReadingCommandLine({}), "/nowhere");
    QCOMPARE(again.pos(), QPoint(140, 60));
  }

  // "Print current" and "Print all" of the File menu print the shown page's grey background alike, over
  // the part of the sheet within the margins of the window's page set-up.
  void printCommandsPrintThePageBackground() {
    ScriptedPrompts prompts;
    printtest::AnsweringPrintDialogs dialogs;
    const std::string path = dir_.path().toStdString() + "/grey.kdx";
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(SampleBook()));
      doc.GetObject(testoHtml, 0)->Record().SetI32(101, 0xA0A0A0);
      QVERIFY(doc.SaveToFile(path));
    }
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Editor()->MainPageNumber(), 0);
    auto item = [&](const char* caption) -> QAction* {
      for (QAction* m : form.menuBar()->actions())
        if (m->text() == "&File" && m->menu())
          for (QAction* a : m->menu()->actions())
            if (a->text() == caption) return a;
      return nullptr;
    };
    const double mm = 72 / 25.4;
    for (const char* caption : {"Print &current", "Print all"}) {
      QAction* print = item(caption);
      QVERIFY2(print, caption);
      dialogs.pdf = dir_.filePath(QString(caption).remove('&').replace(' ', '_') + ".pdf");
      print->trigger();
      QVERIFY2(QFile::exists(dialogs.pdf), qPrintable(dialogs.pdf));
      const QImage sheet = printtest::Render(dialogs.pdf, 1, 72, dir_.path());
      QVERIFY(!sheet.isNull());
      const QRect r = printtest::Where(sheet, QColor(0xA0, 0xA0, 0xA0));
      const QString where = QString("%1: %2,%3 %4x%5").arg(caption).arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
      QVERIFY2(!r.isEmpty(), qPrintable(where));
      QVERIFY2(std::abs(r.left() - 25 * mm) <= 2 && std::abs(r.top() - 25 * mm) <= 2, qPrintable(where));
      QVERIFY2(std::abs(sheet.width() - 1 - r.right() - 25 * mm) <= 2 && std::abs(sheet.height() - 1 - r.bottom() - 25 * mm) <= 2,
               qPrintable(where));
    }
    QCOMPARE(dialogs.printerSetups, 2);
    QCOMPARE(prompts.UnexpectedCount(), 0);
  }

  // The desktop's list of recent documents is written beside the window: an e-book opened at start or
  // from the window shows while a slow disk still holds the list back, which then names it.
  void recentDocumentsAreWrittenBesideTheWindow_data() {
    QTest::addColumn<bool>("atStart");
    QTest::newRow("named at start") << true;
    QTest::newRow("opened in the window") << false;
  }
  void recentDocumentsAreWrittenBesideTheWindow() {
    QFETCH(bool, atStart);
    const std::string book = SampleBook();
    QVERIFY(!book.empty());
    const std::string list = RecentDocumentsFile();
    fs::remove(list);
    testsupport::HeldBackgroundWrites slowDisk;
    TMainForm form(ParseReadingCommandLine(atStart ? std::vector<std::string>{book} : std::vector<std::string>{}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (!atStart) form.OpenEbook(book);
    QCOMPARE(form.Editor()->MainPageNumber(), form.Document().CoverPageNumber());
    QVERIFY(!fs::exists(list));
    slowDisk.Finish();
    QVERIFY(testfiles::ReadFile(list).find("/sample/index.kdx") != std::string::npos);
  }

  void readerShowsTheCoverAndFollowsLinks() {
    const std::string book = SampleBook();
    QVERIFY(!book.empty());
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    TKDXset& doc = form.Document();
    const int pages = doc.ObjectCount(testoHtml);
    QVERIFY(editor->ReadOnly());
    QCOMPARE(editor->MainPageNumber(), doc.CoverPageNumber());
    QVERIFY(!editor->FrameList().empty());
    QCOMPARE(editor->FrameList().front()->PageObject(), doc.GetObject(testoHtml, doc.CoverPageNumber()));
    QVERIFY(editor->FrameList().front()->MainBox()->isVisible());
    form.grab().save(QDir::current().filePath("vellum-reading-cover.png"));  // for a look, beside the test

    // A click on the cover's link to page 1, as the page's box reports it.
    TKDXoggetto* toWriting = LinkToPage(doc, 1);
    QVERIFY(toWriting);
    editor->DoLinkClick(editor->ActiveControl(), toWriting);
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QCOMPARE(doc.KDXFileName(), book);  // the same document, not opened again
    QCOMPARE(form.History().Items().size(), size_t(2));
    QCOMPARE(form.HistoryCombo()->count(), 2);
    // The address box shows the page's title and number.
    const QString title = ToUnicode(doc.GetObject(testoHtml, 1)->GetName()).trimmed();
    QCOMPARE(form.HistoryCombo()->currentText(), title.isEmpty() ? QString("Page 1") : title + " (page 1)");

    // The browsed pages combo goes back and forth between the places shown.
    QComboBox* combo = form.HistoryCombo();
    TypeAddress(combo, combo->itemText(0));
    QCOMPARE(editor->MainPageNumber(), 0);
    QCOMPARE(form.History().Selected(), 0);
    TypeAddress(combo, combo->itemText(1));
    QCOMPARE(editor->MainPageNumber(), 1);
    QCOMPARE(form.History().Items().size(), size_t(2));  // moving in the history records nothing

    // Links to a page the document does not have, or to the web, leave the page as it is.
    form.FollowZettarLink("zettar://" + book + "|99");
    QCOMPARE(editor->MainPageNumber(), 1);
    QCOMPARE(doc.ObjectCount(testoHtml), pages);
    TKDXoggetto* web = nullptr;
    for (int i = 0; i < doc.ObjectCount(internetLink); ++i)
      if (doc.GetObject(internetLink, i)->GetName().rfind("https:", 0) == 0) web = doc.GetObject(internetLink, i);
    QVERIFY(web);
    int handedOver = 0;
    SetDesktopOpener([&](const QUrl&) { ++handedOver; });  // the address goes to the browser, not here
    editor->DoLinkClick(editor->ActiveControl(), web);
    QTest::qWait(50);
    SetDesktopOpener(nullptr);
    QCOMPARE(handedOver, 1);
    QCOMPARE(editor->MainPageNumber(), 1);

    form.SummaryButtonClick();
    QCOMPARE(editor->MainPageNumber(), doc.SummaryPageNumber());
    form.FollowZettarLink("zettar://" + book + "|2");
    QCOMPARE(editor->MainPageNumber(), 2);
    form.CoverButtonClick();
    QCOMPARE(editor->MainPageNumber(), doc.CoverPageNumber());
    // "Show frames" up: the same page again, without its frames.
    form.NestedButton()->setChecked(false);
    QVERIFY(!editor->ShowNested());
    QCOMPARE(editor->MainPageNumber(), doc.CoverPageNumber());
    QVERIFY(!editor->FrameList().empty());
    form.close();
  }

  // A page protected by a password: the reader is asked for it (masked) when a link reaches the page,
  // sees the page with the right one, and with a wrong one sees no text of it, only the notice.
  void protectedPageAsksItsPassword_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("readable");
    QTest::newRow("right") << "Open sesame" << true;
    QTest::newRow("wrong") << "Guess" << false;
  }
  void protectedPageAsksItsPassword() {
    QFETCH(QString, answer);
    QFETCH(bool, readable);
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook("locked-" + std::string(QTest::currentDataTag()), secret);
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    prompts.QueueInput(true, answer.toStdString());
    prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer; or no new try
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    QVERIFY(prompts.Records().empty());  // the cover is not protected
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QVERIFY(!prompts.Records().empty());
    QCOMPARE(prompts.Records()[0].what, ScriptedPrompts::Record::Input);
    QCOMPARE(prompts.Records()[0].box.text, std::string("Please insert password #1"));
    QVERIFY(prompts.Records()[0].masked);
    const std::string shown = editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString();
    QCOMPARE(shown.find(secret) != std::string::npos, readable);
    if (!readable) {
      QVERIFY(shown.find("Wrong pass") != std::string::npos);
      QCOMPARE(prompts.Texts().back(), std::string(kWrongPagePasswordQuestion));
      QCOMPARE(prompts.Records().back().box.caption, std::string("Vellumview"));
    } else {
      // Asked once; the right answer brings the question whether to keep it.
      QCOMPARE(prompts.Records().size(), size_t(2));
      QCOMPARE(prompts.Texts().back(), std::string(kKeepPasswordQuestion));
    }
    form.close();
  }

  // A protected page whose compressed stream (the LZH method) declares 2 GB: with the right password the
  // reader names the page in a message and shows it without its text, at once; nothing is expanded.
  void protectedPageThatWouldExpandTooFarIsNamed() {
    std::string book;
    {
      const ProtectedStreamEncoder before = SetProtectedStreamEncoder(&LzhDeclaringTooMuch);
      book = LockedSampleBook("expanding", "Never expanded");
      SetProtectedStreamEncoder(before);
      QVERIFY(!book.empty());
    }
    std::string pageName;
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book));
      pageName = doc.GetObject(testoHtml, 1)->GetName();
    }
    ScriptedPrompts prompts;
    prompts.QueueInput(true, "Open sesame");
    prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    QElapsedTimer clock;
    clock.start();
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QVERIFY(clock.elapsed() < 10000);
    std::vector<std::string> texts = prompts.Texts();
    QVERIFY(texts.size() >= 2);
    QCOMPARE(texts[0], std::string("Please insert password #1"));
    const auto named = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
      return t.find("The protected page \"" + pageName + "\"") == 0 && t.find("2147483632 bytes") != std::string::npos;
    });
    QVERIFY2(named != texts.end(), texts.back().c_str());
    QVERIFY(std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return t == kWrongPagePasswordQuestion; }));
    const std::string shown = editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString();
    QVERIFY(shown.find("zzzz") == std::string::npos);
    form.close();
  }

  // An e-book whose cover holds tables nested one in the cell of the other, opened in the reading
  // window: each cell's text is laid out a few times, not once for every width each of the tables
  // around it tries (which cost a power of the depth), whatever the tables' columns say. The innermost
  // table stands in its cell and shows its word.
  void nestedTablesAreLaidOutInTimeLinearInTheirCells_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fixedWidth");
    QTest::newRow("shares") << 0 << 100 << 0;
    QTest::newRow("fit to content") << 2 << 0 << 0;
    QTest::newRow("fixed column") << 1 << 120 << 0;
    QTest::newRow("fixed-width tables") << 0 << 100 << 300;
  }
  void nestedTablesAreLaidOutInTimeLinearInTheirCells() {
    QFETCH(int, mode);
    QFETCH(int, size);
    QFETCH(int, fixedWidth);
    // Opens a book of depth nested tables in the reading window: the cell layouts that took; the window
    // shows each table within the cell of the one around it, the innermost with its word.
    const auto open = [&](int depth, int64_t& layouts) {
      const std::string path =
          dir_.path().toStdString() + "/nested-" + QTest::currentDataTag() + std::to_string(depth) + ".kdx";
      {
        TKDXset doc;
        doc.NewDocument();
        TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
        page->SetFirstStreamText(
            kdxtest::NestedTablesMarkup(doc, depth, uint8_t(mode), int16_t(size), int16_t(fixedWidth)) + '\0');
        page->Record().SetU8(195, 2);
        doc.Header().SetCoverPage(page->Index());
        QVERIFY(doc.SaveToFile(path));
      }
      const int64_t before = TableCellLayoutCount();
      TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
      form.resize(900, 700);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QCoreApplication::processEvents();
      layouts = TableCellLayoutCount() - before;
      std::vector<TMyyTable*> tables;
      for (TMyyTable* t = form.findChild<TMyyTable*>(); t;) {
        tables.push_back(t);
        TMyyTable* inner = nullptr;
        for (TMyyTable* c : t->findChildren<TMyyTable*>())
          if (c != t && c->parentWidget() && c->parentWidget()->parentWidget() == t) inner = c;
        t = inner;
      }
      QCOMPARE(int(tables.size()), depth);
      for (size_t i = 1; i < tables.size(); ++i) {
        TMyyTable* inner = tables[i];
        const QRect cell = tables[i - 1]->CellRect(0, 0);
        QVERIFY(inner->isVisible());
        QVERIFY2(inner->width() > 0 && inner->width() <= cell.width(),
                 qPrintable(QString("level %1: %2 in a cell of %3").arg(i).arg(inner->width()).arg(cell.width())));
      }
      std::string word;
      for (const auto& p : tables.back()->Cell(0, 0)->paragraphs) word += p->Text();
      QVERIFY(word.find("deep") != std::string::npos);
      form.close();
    };
    // Eight tables deep, then sixteen: a few layouts a cell, twice the cells about twice the work (a
    // layout that measured each cell again at every width of the tables around it took 3^depth).
    int64_t eight = 0, sixteen = 0;
    open(8, eight);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(eight <= 40 * 8, qPrintable(QString("%1 cell layouts for 8 cells").arg(eight)));
    open(16, sixteen);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(sixteen <= 40 * 16 && sixteen <= 3 * eight,
             qPrintable(QString("%1 cell layouts for 16 cells, %2 for 8").arg(sixteen).arg(eight)));
  }

  // A mail link clicked in the reading window reaches the mail program with its recipients, also when it
  // names them only in "to" fields; fields that are no part of a plain mail stay behind.
  void mailLinksKeepTheirRecipients_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("handed");
    QTest::newRow("recipient in a to field") << "mailto:?to=a@b.org&subject=Hi" << "mailto:a@b.org?subject=Hi";
    QTest::newRow("two to fields, one upper case")
        << "mailto:?to=a@b.org&TO=c@d.org&attach=/etc/passwd" << "mailto:a@b.org,c@d.org";
    QTest::newRow("address and a to field") << "mailto:x@y.org?to=e@b.org&cc=f@b.org" << "mailto:x@y.org?cc=f@b.org";
    QTest::newRow("address alone") << "mailto:x@y.org" << "mailto:x@y.org";
  }
  void mailLinksKeepTheirRecipients() {
    QFETCH(QString, link);
    QFETCH(QString, handed);
    const std::string path = dir_.path().toStdString() + "/mail-" + QTest::currentDataTag() + ".kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      kdxtest::AddObject(doc, internetLink)->SetName(link.toStdString());
      QVERIFY(doc.SaveToFile(path));
    }
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TKDXoggetto* mail = nullptr;
    for (int i = 0; i < form.Document().ObjectCount(internetLink); ++i)
      if (form.Document().GetObject(internetLink, i)->GetName() == link.toStdString()) mail = form.Document().GetObject(internetLink, i);
    QVERIFY(mail);
    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& u) { opened.push_back(u); });
    form.Editor()->DoLinkClick(form.Editor()->ActiveControl(), mail);
    QTest::qWait(20);
    SetDesktopOpener(nullptr);
    QCOMPARE(opened.size(), size_t(1));
    QCOMPARE(opened[0].toString(QUrl::FullyEncoded), handed);
    QVERIFY(prompts.Texts().empty());
    form.close();
  }

  // A page holding a mail form: a field "name" holding "Ann" and a Send button, mailed to
  // orders@example.org.
  static bool WriteMailFormBook(const std::string& path) {
    TKDXset doc;
    doc.NewDocument();
    const auto marker = kdxtest::ObjectMarker;
    TKDXoggetto* start = kdxtest::AddObject(doc, inizioForm);
    start->Record().SetU8(273, 4);  // e-mail
    start->Record().SetStr(274, 59, "mailto:orders@example.org");
    TKDXoggetto* field = kdxtest::AddObject(doc, inputStat);
    field->Record().SetU8(4, 1);
    field->Record().SetStr(17, 79, "name");
    field->Record().SetStr(97, 79, "Ann");
    field->Record().SetU8(179, 10);
    field->Record().SetU8(180, 1);
    TKDXoggetto* send = kdxtest::AddObject(doc, bottoneCGI);
    send->Record().SetU8(4, 1);
    send->Record().SetStr(17, 79, "go");
    send->Record().SetStr(97, 79, "Send");
    send->Record().SetI32(177, -1);
    send->Record().SetI32(181, -1);
    TKDXoggetto* page = doc.ObjectCount(testoHtml) ? doc.GetObject(testoHtml, 0) : kdxtest::AddObject(doc, testoHtml);
    page->SetFirstStreamText("<Z S0 >" + marker(start) + "Name " + marker(field) + " " + marker(send) + '\0');
    return doc.SaveToFile(path);
  }

  // A mail form read in the reading program with no address set up: Send shows the e-mail set-up over
  // the window, the mail goes through the server it names, and what it stored (under the reading
  // program's settings) is what the next start reads: the second window sends at once.
  void mailFormAsksTheSetUpOnceAndRemembersIt() {
    testnet::LoopbackSmtpServer server;
    const std::string path = dir_.path().toStdString() + "/mail-form.kdx";
    QVERIFY(WriteMailFormBook(path));
    int setUps = 0;
    const ModalAnswerer previous = SetModalAnswerer([&](QDialog& dialog) {
      auto* setUp = qobject_cast<TFemail*>(&dialog);
      QVERIFY2(setUp, "another dialog was opened");
      ++setUps;
      QVERIFY(setUp->parentWidget() && setUp->parentWidget()->window() == setUp->parentWidget());
      QTest::keyClicks(setUp->Email, "reader@example.org");
      QTest::keyClicks(setUp->Esmtp, "127.0.0.1");
      setUp->Eport->setValue(server.Port());
      setUp->Button1->click();
    });
    ScriptedPrompts prompts;
    const auto clickSend = [&](int mails) {
      TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QTRY_COMPARE(form.Editor()->findChildren<TMyyButton*>().size(), qsizetype(1));
      QPushButton* button = form.Editor()->findChildren<TMyyButton*>().front()->PushButton();
      QTRY_VERIFY(button->isVisible());
      const QPoint at = hand::InWindow(button, button->rect().center());
      QCOMPARE(hand::UnderPointer(&form, at), static_cast<QWidget*>(button));
      prompts.QueueAnswer(PromptAnswer::Yes);
      hand::Press(&form, at);
      hand::Release(&form, at);
      QVERIFY(server.WaitForMails(mails));
      form.close();
    };
    clickSend(1);
    QCOMPARE(setUps, 1);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"The form's data will be mailed to:\rmailto:orders@example.org\rSend it?"});
    QCOMPARE(server.Mails()[0].from, QByteArray("<reader@example.org>"));
    QCOMPARE(server.Mails()[0].recipients, QList<QByteArray>{"<orders@example.org>"});
    QVERIFY2(server.Mails()[0].Body().contains("name=Ann"), server.Mails()[0].Body().constData());
    // Stored where the reading program reads, not under the authoring program's settings.
    RegistryStore::ResetAll();  // as a new process reads the settings file afresh
    RegistryStore& store = RegistryStore::Open(RegistryRoot::CurrentUser);
    QCOMPARE(store.ReadString("\\SOFTWARE\\BR\\Vellumview_E\\options\\", "email1"), std::string("reader@example.org"));
    QVERIFY(!store.KeyExists("\\SOFTWARE\\BR\\Vellumark_E\\options\\"));
    clickSend(2);
    QCOMPARE(setUps, 1);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QCOMPARE(server.Mails()[1].from, QByteArray("<reader@example.org>"));
    SetModalAnswerer(previous);
  }

  // The reading program has no menu item for the e-mail set-up: a form's mail that could not be sent
  // (a wrong port typed) offers it; Yes shows the set-up filled with what is stored, and the mail sent
  // again goes through the server as corrected.
  void failedMailOffersTheSetUp() {
    WriteMailSettings(MailSettings{}, false);  // nothing set up yet
    testnet::LoopbackSmtpServer server;
    quint16 deadPort = 0;
    {
      QTcpServer closed;  // a loopback port with no server behind it
      QVERIFY(closed.listen(QHostAddress::LocalHost));
      deadPort = closed.serverPort();
    }
    const std::string path = dir_.path().toStdString() + "/mail-form-failed.kdx";
    QVERIFY(WriteMailFormBook(path));
    int setUps = 0;
    const ModalAnswerer previous = SetModalAnswerer([&](QDialog& dialog) {
      auto* setUp = qobject_cast<TFemail*>(&dialog);
      QVERIFY2(setUp, "another dialog was opened");
      ++setUps;
      const QString note = setUp->findChild<QLabel*>("Intro")->text();
      QVERIFY2(!note.contains("Tools"), qPrintable(note));  // no menu this program lacks
      if (setUps == 1) {
        QTest::keyClicks(setUp->Email, "reader@example.org");
        QTest::keyClicks(setUp->Esmtp, "127.0.0.1");
        setUp->Eport->setValue(deadPort);
      } else {
        QCOMPARE(setUp->Email->text(), QString("reader@example.org"));
        QCOMPARE(setUp->Esmtp->text(), QString("127.0.0.1"));
        QCOMPARE(setUp->Eport->value(), int(deadPort));
        setUp->Eport->setValue(server.Port());
      }
      setUp->Button1->click();
    });
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.Editor()->findChildren<TMyyButton*>().size(), qsizetype(1));
    QPushButton* button = form.Editor()->findChildren<TMyyButton*>().front()->PushButton();
    QTRY_VERIFY(button->isVisible());
    const QPoint at = hand::InWindow(button, button->rect().center());
    QCOMPARE(hand::UnderPointer(&form, at), static_cast<QWidget*>(button));
    const std::string sendIt = "The form's data will be mailed to:\rmailto:orders@example.org\rSend it?";
    prompts.QueueAnswer(PromptAnswer::Yes);  // send it
    prompts.QueueAnswer(PromptAnswer::Yes);  // change the set-up
    hand::Press(&form, at);
    hand::Release(&form, at);
    QTRY_COMPARE_WITH_TIMEOUT(setUps, 2, 20000);
    QCOMPARE(prompts.Texts().size(), size_t(2));
    QCOMPARE(prompts.Texts()[0], sendIt);
    const std::string failed = prompts.Texts()[1];
    const std::string offer = "\rChange the e-mail set-up?";
    QVERIFY2(failed.rfind("The e-mail to mailto:orders@example.org could not be sent through 127.0.0.1:" +
                              std::to_string(deadPort) + ": ", 0) == 0 &&
                 failed.size() > offer.size() && failed.substr(failed.size() - offer.size()) == offer,
             failed.c_str());
    QVERIFY(server.Mails().isEmpty());
    // The corrected set-up is what the next send reads.
    prompts.QueueAnswer(PromptAnswer::Yes);
    hand::Press(&form, at);
    hand::Release(&form, at);
    QVERIFY(server.WaitForMails(1));
    QCOMPARE(server.Mails()[0].from, QByteArray("<reader@example.org>"));
    QVERIFY2(server.Mails()[0].Body().contains("name=Ann"), server.Mails()[0].Body().constData());
    QCOMPARE(setUps, 2);
    QCOMPARE(prompts.Texts().size(), size_t(3));
    form.close();
    SetModalAnswerer(previous);
    WriteMailSettings(MailSettings{}, false);
  }

  // A page whose picture is an icon file with a directory saying 256 x 256 and an entry holding a PNG of
  // 5000 x 5000, opened in the reading window: the picture is as large as its PNG, decoded reduced
  // (2500 x 2500, counted in the budget of decoded pictures) when the page is painted, never whole.
  void iconPictureIsMeasuredByItsFrame() {
    const std::string folder = dir_.path().toStdString() + "/icon-page";
    fs::create_directories(folder);
    const std::string book = folder + "/icon.kdx";
    {
      std::ofstream(folder + "/p.png", std::ios::binary) << bigpng::Png(4, 4, 1, 2, 3);
      std::ofstream(folder + "/p.html") << "<html><body><p>An icon: <img src=\"p.png\"></p></body></html>";
      ScriptedPrompts quiet;
      TKDXset doc;
      doc.NewDocument();
      TKDXtoHtml conv;
      conv.LinkedKDXset = &doc;
      const int32_t page = conv.ImportFiles({folder + "/p.html"}, 0);
      QCOMPARE(doc.ObjectCount(immagine), 1);
      doc.Header().SetCoverPage(page);
      // The stored picture becomes the icon (the import itself leaves icons out).
      const std::string icon = bigpng::IconHolding(bigpng::Png(5000, 5000, 200, 10, 10));
      doc.GetObject(immagine, 0)->SetFirstStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(icon.begin(), icon.end())));
      QVERIFY(doc.SaveToFile(book));
    }
    const int64_t before = DecodedPictureBytes();
    {
      ScriptedPrompts prompts;
      TMainForm form(ParseReadingCommandLine({book}), "/nowhere");
      form.resize(900, 700);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      PictureRef shown = form.Document().GetObject(immagine, 0)->GetPicture();
      QVERIFY(shown);
      QCOMPARE(QSize(shown->Width(), shown->Height()), QSize(5000, 5000));
      form.Editor()->FrameList().front()->MainBox()->repaint();
      const int64_t held = DecodedPictureBytes() - before;
      QVERIFY2(held > 0 && held <= int64_t(2500) * 2500 * 4, qPrintable(QString::number(held)));
      QVERIFY(prompts.Texts().empty());
      form.close();
    }
  }

  // A page whose text is cut off inside a tag, opened in the reading window: the warning names the page.
  void truncatedLineNamesItsPage() {
    const std::string path = dir_.path().toStdString() + "/truncated.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
      page->SetName("Damaged page");
      page->SetFirstStreamText(std::string("<Z S0 >Whole words<Z S0 >cut <Y c00") + '\0');
      page->Record().SetU8(195, 2);
      doc.Header().SetCoverPage(page->Index());
      QVERIFY(doc.SaveToFile(path));
    }
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"Truncated line! (page \"Damaged page\")"});
    form.close();
  }

  // A wrong password does not lock the page for the run: a new try is offered at once, and the page
  // asks again when the reader comes back to it.
  void wrongPasswordAsksAgain() {
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook("locked-again", secret);
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    const auto shown = [&] { return editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString(); };
    const std::string ask = "Please insert password #1";

    // A wrong password, a new try refused: the page shows without its text.
    prompts.QueueInput(true, "Guess");
    prompts.QueueAnswer(PromptAnswer::No);
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QVERIFY(shown().find("Wrong pass") != std::string::npos);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{ask, kWrongPagePasswordQuestion}));

    // Back on the cover and to the page again: asked again; a wrong one, a new try, the right one.
    form.CoverButtonClick();
    QCOMPARE(prompts.Texts().size(), size_t(2));  // the cover asks nothing
    prompts.QueueInput(true, "Guess again");
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueInput(true, "Open sesame");
    prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QVERIFY(shown().find(secret) != std::string::npos);
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{ask, kWrongPagePasswordQuestion, ask, kWrongPagePasswordQuestion,
                                                         ask, kKeepPasswordQuestion}));
    // Opened once, the page opens for the rest of the run without a question.
    form.CoverButtonClick();
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QCOMPARE(prompts.Texts().size(), size_t(6));
    form.close();
  }

  // The uninstall of the e-book a reading window shows, through the window's socket: the window says
  // it shows it, closes when told, and writes nothing about the removed e-book (neither the last file
  // nor the recent files); a window showing another e-book only forgets the removed one.
  void uninstallClosesTheWindowShowingTheEbook_data() {
    QTest::addColumn<bool>("showsIt");
    QTest::newRow("the window shows the e-book") << true;
    QTest::newRow("the window shows another e-book") << false;
  }
  void uninstallClosesTheWindowShowingTheEbook() {
    QFETCH(bool, showsIt);
    const std::string folder = dir_.path().toStdString() + "/installed-" + QTest::currentDataTag();
    fs::create_directories(folder);
    const std::string removed = folder + "/index.kdx", other = MakeBook("other-" + std::string(QTest::currentDataTag()) + ".kdx", false, false);
    fs::copy_file(SampleBook(), removed, fs::copy_options::overwrite_existing);
    StaysInstalled(other);
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(showsIt ? other : removed);
    form.OpenEbook(showsIt ? removed : other);
    InstanceServer server;
    server.ebookQuery = [&form](const std::string& f, bool close) { return form.ShowsEbook(f, close); };
    const QString socket = QString::fromStdString(folder) + "/reader.socket";
    QVERIFY(server.Listen(socket));
    // The uninstall asks from its own process: here from a thread, while the window's loop runs.
    const auto ask = [&](const std::string& line) {
      std::future<std::string> reply = std::async(std::launch::async, [=] { return AskRunningInstance(line, socket, 5000); });
      while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QCoreApplication::processEvents();
      return reply.get();
    };
    QCOMPARE(ask("SHOWS " + removed), std::string(showsIt ? "YES" : "NO"));
    QVERIFY(form.isVisible());
    QCOMPARE(ask("CLOSE " + removed), std::string(showsIt ? "YES" : "NO"));
    fs::remove(removed);  // the uninstall goes on and deletes it
    if (showsIt) QTRY_VERIFY(!form.isVisible());
    else QVERIFY(form.close());
    QCOMPARE(ReadOption("LastFile"), showsIt ? std::string() : other);
    for (int i = 0; i < 5; ++i) QVERIFY(ReadSectionValue("RecentFile", std::to_string(i)) != removed);
    QCOMPARE(ReadSectionValue("RecentFile", "0"), other);
  }

  // A request from another program while a password question asked in the middle of showing a page is
  // open (the real box, in its own loop): a link handed over waits until the question is answered and is
  // shown after; the uninstall's CLOSE cancels the question and the window closes once its loop ended.
  // The page being shown is never taken away from under its own show.
  void requestWhilePasswordQuestionIsOpen_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("request");
    QTest::newRow("link, then a hand-over") << "link" << "hand-over";
    QTest::newRow("link, then the uninstall's close") << "link" << "close";
    QTest::newRow("typed, then the uninstall's close") << "typed" << "close";
    QTest::newRow("typed, then a hand-over") << "typed" << "hand-over";
  }
  void requestWhilePasswordQuestionIsOpen() {
    QFETCH(QString, route);
    QFETCH(QString, request);
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook(std::string("asked-") + QTest::currentDataTag(), secret);
    QVERIFY(!book.empty());
    QtPrompts real;
    UserPrompts* before = &Prompts();
    SetPrompts(&real);
    const auto restore = qScopeGuard([&] { SetPrompts(before); });
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    // The questions answered as a hand does; the ones after the password answered No.
    int asked = 0;
    QTimer hand;
    hand.setInterval(20);
    int waited = 0;
    connect(&hand, &QTimer::timeout, &hand, [&] {
      QWidget* top = QApplication::activeModalWidget();
      if (auto* input = qobject_cast<QInputDialog*>(top); input && input->isVisible()) {
        if (waited++ == 0) {
          ++asked;
          if (request == "hand-over") form.NeedHelpShowLink(QString::fromStdString("zettar://" + book + "|2"));
          else QVERIFY(form.ShowsEbook(book, true));
          return;
        }
        // The request had time to run inside the question's loop (the hand-over's timer is 400 ms).
        if (waited < 40) return;
        auto* edit = input->findChild<QLineEdit*>();
        QTest::keyClicks(edit, "Open sesame");
        QTest::keyClick(edit, Qt::Key_Return);
      } else if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        QTest::mouseClick(box->button(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok),
                          Qt::LeftButton);
      }
    });
    hand.start();
    // A link clicked on the cover, or the place typed into the address box (Previous and Next show the
    // places of the history the same way).
    if (route == "typed") form.FollowZettarLink("zettar://" + book + "|1");
    else editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(asked, 1);
    if (request == "hand-over") {
      QTRY_COMPARE_WITH_TIMEOUT(editor->MainPageNumber(), 2, 5000);
      QVERIFY(form.isVisible());
      // The page behind the question was shown with the answer before the link handed over took its place.
      QVERIFY(form.History().Selected() >= 1);
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 5000);
      QCOMPARE(editor->MainPageNumber(), -1);
    }
    QVERIFY(!QApplication::activeModalWidget());
    hand.stop();
    form.close();
  }

  // Two reading processes, each with its window and its own socket (the second cannot serve the shared
  // one): the uninstall asks every window, so the one showing the e-book is named and closed, wherever
  // it runs, and the other stays open.
  void everyReadingWindowAnswersTheUninstall() {
    const std::string folder = dir_.path().toStdString() + "/two-windows";
    fs::create_directories(folder + "/sockets");
    const std::string removed = folder + "/index.kdx", other = MakeBook("other-two-windows.kdx", false, false);
    fs::copy_file(SampleBook(), removed, fs::copy_options::overwrite_existing);
    // The sockets' names as each process makes its own, in a folder of the test's.
    QString prefix = QFileInfo(WindowSocketPath()).fileName();
    prefix.chop(QString::number(::getpid()).size() + QString(".socket").size());
    const QString sockets = QString::fromStdString(folder + "/sockets");
    TMainForm first(ParseReadingCommandLine({other}), "/nowhere"), second(ParseReadingCommandLine({removed}), "/nowhere");
    InstanceServer firstServer, secondServer;
    firstServer.ebookQuery = [&first](const std::string& f, bool close) { return first.ShowsEbook(f, close); };
    secondServer.ebookQuery = [&second](const std::string& f, bool close) { return second.ShowsEbook(f, close); };
    QVERIFY(firstServer.ListenAlone(sockets + "/" + prefix + "100.socket"));
    QVERIFY(secondServer.ListenAlone(sockets + "/" + prefix + "200.socket"));
    first.show();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    const auto ask = [&](const std::string& line) {
      std::future<std::string> reply =
          std::async(std::launch::async, [=] { return AskEveryReadingWindow(line, sockets, 5000); });
      while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QCoreApplication::processEvents();
      return reply.get();
    };
    QCOMPARE(ask("SHOWS " + other + ".not"), std::string("NO"));
    QCOMPARE(ask("SHOWS " + removed), std::string("YES"));
    QVERIFY(second.isVisible());
    QCOMPARE(ask("CLOSE " + removed), std::string("YES"));
    QTRY_VERIFY(!second.isVisible());
    QVERIFY(first.isVisible());
    QCOMPARE(first.CurrentFile(), other);
    first.close();
    QCOMPARE(AskEveryReadingWindow("SHOWS " + removed, QString::fromStdString(folder), 500), std::string());
  }

  // Two windows closed by one uninstall, in either order: one lists another e-book that stays installed,
  // the other only the removed one. The settings keep the other e-book; the last file is cleared only when
  // it names the removed one.
  void windowsClosedByAnUninstallKeepTheOtherRecentFiles_data() {
    QTest::addColumn<bool>("listingOtherFirst");
    QTest::addColumn<bool>("lastIsOther");
    QTest::newRow("the window listing the other told first") << true << false;
    QTest::newRow("the window listing only the removed one told first") << false << false;
    QTest::newRow("last file names the other e-book") << false << true;
  }
  void windowsClosedByAnUninstallKeepTheOtherRecentFiles() {
    QFETCH(bool, listingOtherFirst);
    QFETCH(bool, lastIsOther);
    const std::string removed = MakeBook("removed-by-uninstall.kdx", false, false);
    const std::string other = MakeBook("stays-installed.kdx", false, false);
    DeleteSection("RecentFile");
    WriteOption("LastFile", "");
    StaysInstalled(other);
    TMainForm listing(ParseReadingCommandLine({}), "/nowhere"), alone(ParseReadingCommandLine({}), "/nowhere");
    listing.show();
    alone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alone));
    listing.OpenEbook(other);
    listing.OpenEbook(removed);
    alone.OpenEbook(removed);
    QCOMPARE(listing.CurrentFile(), removed);
    WriteOption("LastFile", lastIsOther ? other : removed);
    TMainForm* order[] = {&listing, &alone};
    if (!listingOtherFirst) std::swap(order[0], order[1]);
    for (TMainForm* w : order) {
      QVERIFY(w->ShowsEbook(removed, true));
      QTRY_VERIFY(!w->isVisible());
    }
    std::vector<std::string> recent;
    for (int i = 0; i < 5; ++i) recent.push_back(ReadSectionValue("RecentFile", std::to_string(i)));
    QCOMPARE(recent, (std::vector<std::string>{other, "", "", "", ""}));
    QCOMPARE(ReadOption("LastFile"), lastIsOther ? other : std::string());
  }

  // A link to an e-book that is not there (not installed with this one) says so; the page stays.
  void linkToAMissingEbookSaysSo() {
    const std::string path = dir_.path().toStdString() + "/linking.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      kdxtest::AddObject(doc, internetLink)->SetName("zettar:Missing guide.kdx|2");
      QVERIFY(doc.SaveToFile(path));
    }
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TKDXoggetto* link = nullptr;
    for (int i = 0; i < form.Document().ObjectCount(internetLink); ++i)
      if (form.Document().GetObject(internetLink, i)->GetName().rfind("zettar:Missing", 0) == 0)
        link = form.Document().GetObject(internetLink, i);
    QVERIFY(link);
    form.Editor()->DoLinkClick(form.Editor()->ActiveControl(), link);
    QTRY_COMPARE(prompts.Texts().size(), size_t(1));
    QCOMPARE(prompts.Texts()[0], "This link leads to the e-book Missing guide.kdx, which is not on this computer: it is neither in " +
                                     dir_.path().toStdString() + " nor among the e-books installed for this user.");
    QCOMPARE(form.CurrentFile(), path);
    form.close();
  }

  // Two e-books that link to each other, installed by the setup into folders of their own: a link to
  // the other one, not found beside the open e-book, opens the installed e-book of that name at the
  // page it names, both ways, whether the link is clicked or typed into the address box. An e-book of
  // that name listed as installed but gone from its folder is not taken: the reader is told.
  void installedEbooksFollowTheirLinksToEachOther_data() {
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("secondGone");
    QTest::newRow("link clicked") << false << false;
    QTest::newRow("link typed into the address box") << true << false;
    QTest::newRow("the second e-book's file is gone") << false << true;
  }
  void installedEbooksFollowTheirLinksToEachOther() {
    QFETCH(bool, typed);
    QFETCH(bool, secondGone);
    const std::string root = dir_.path().toStdString() + "/installs-" + QTest::currentDataTag();
    struct Book {
      std::string folder, file, linkTo;
    };
    const Book books[] = {{root + "/Welcome guide", "first.kdx", "zettar://second.kdx|1"},
                          {root + "/second guide", "second.kdx", "zettar:first.kdx|1"}};
    for (const Book& b : books) {
      fs::create_directories(b.folder);
      TKDXset doc;
      doc.NewDocument();
      for (int i = 0; i < 2; ++i) {
        TKDXoggetto* page = kdxtest::AddObject(doc, testoHtml);
        page->SetName(b.file + " page " + std::to_string(i));
        page->SetFirstStreamText("<Z S0 >" + b.file + " page " + std::to_string(i) + '\0');
      }
      kdxtest::AddObject(doc, internetLink)->SetName(b.linkTo);
      QVERIFY(doc.SaveToFile(b.folder + "/" + b.file));
      // The setup ends by starting the e-book's own program with the install switch.
      testfiles::WriteFile(b.folder + "/Lectel.exe", "#!/bin/sh\n");
      StartupContext context;
      context.programPath = b.folder + "/Lectel.exe";
      QVERIFY(ReadingStartup(ParseReadingCommandLine({"/INIT", b.file}), context));
    }
    QCOMPARE(InstalledEbooks().size(), size_t(2));
    if (secondGone) fs::remove(books[1].folder + "/" + books[1].file);
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({books[0].folder + "/" + books[0].file}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto follow = [&](const std::string& link) {
      if (typed) {
        TypeAddress(form.findChild<QComboBox*>(), QString::fromStdString(link));
        return;
      }
      TKDXoggetto* found = nullptr;
      for (int i = 0; i < form.Document().ObjectCount(internetLink); ++i)
        if (form.Document().GetObject(internetLink, i)->GetName() == link) found = form.Document().GetObject(internetLink, i);
      QVERIFY(found);
      form.Editor()->DoLinkClick(form.Editor()->ActiveControl(), found);
    };
    follow(books[0].linkTo);
    if (secondGone) {
      QTRY_COMPARE(prompts.Texts().size(), size_t(1));
      QCOMPARE(prompts.Texts()[0], "This link leads to the e-book second.kdx, which is not on this computer: it is neither in " +
                                       books[0].folder + " nor among the e-books installed for this user.");
      QCOMPARE(form.CurrentFile(), books[0].folder + "/" + books[0].file);
      form.close();
      return;
    }
    QTRY_COMPARE(form.CurrentFile(), books[1].folder + "/" + books[1].file);
    QTRY_COMPARE(form.Editor()->MainPageNumber(), 1);
    follow(books[1].linkTo);
    QTRY_COMPARE(form.CurrentFile(), books[0].folder + "/" + books[0].file);
    QTRY_COMPARE(form.Editor()->MainPageNumber(), 1);
    QVERIFY(prompts.Texts().empty());
    form.close();
  }

  // A cancelled password question is no answer, whichever command asked it: the reader's next command
  // that shows the page asks again, and the right password opens it. While the command that asked runs,
  // the question is not repeated (a search or a print reads a page more than once).
  // A wrong answer (no new try wanted) is no answer for later either. The next command is the link, or
  // on the page still shown without its text F3 or the page typed into the address box: the search in
  // the page asks, and finds in its text; the page asked for again asks and shows its text.
  void cancelledPasswordQuestionAsksAgain_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("wrong");
    QTest::addColumn<QString>("then");
    for (const bool wrong : {false, true}) {
      const char* answer = wrong ? ", a wrong answer" : "";
      QTest::addRow("search again in the e-book%s", answer) << "ebook" << wrong << "link";
      QTest::addRow("all pages that meet criteria%s", answer) << "criteria" << wrong << "link";
      QTest::addRow("print all%s", answer) << "print" << wrong << "link";
      QTest::addRow("the link%s", answer) << "link" << wrong << "link";
      QTest::addRow("the link%s, then F3 on the page", answer) << "link" << wrong << "F3";
      QTest::addRow("the link%s, then the page typed into the address box", answer) << "link" << wrong << "address";
      QTest::addRow("the link%s, then Previous", answer) << "link" << wrong << "previous";
      QTest::addRow("the link%s, then Next", answer) << "link" << wrong << "next";
    }
  }
  void cancelledPasswordQuestionAsksAgain() {
    QFETCH(QString, route);
    QFETCH(bool, wrong);
    QFETCH(QString, then);
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook(std::string("locked-cancel-") + QTest::currentDataTag(), secret);
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    printtest::AnsweringPrintDialogs printer;
    printer.pdf = dir_.path() + "/cancel-" + route + ".pdf";
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    const std::string ask = "Please insert password #1";
    std::vector<std::string> expected{ask};
    if (wrong) {
      prompts.QueueInput(true, "Guess");
      prompts.QueueAnswer(PromptAnswer::No);  // no new try
      expected.push_back(kWrongPagePasswordQuestion);
    } else {
      prompts.QueueInput(false, "");  // the question cancelled
    }
    if (route == "ebook" || route == "criteria") {
      // A word no page holds: the search passes the protected page.
      form.ShowSearch(SearchTab::Word);
      form.SearchForm()->Edit2()->setCurrentText("zyxnowhere");
      if (route == "ebook") {
        MenuItem(form, "&Search", "Search again in the &ebook...")->trigger();
      } else {
        QPushButton* all = nullptr;
        for (QPushButton* b : form.SearchForm()->findChildren<QPushButton*>())
          if (b->text() == "All pages that meet criteria") all = b;
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
      }
      form.SearchForm()->close();
    } else if (route == "print") {
      MenuItem(form, "&File", "Print all")->trigger();
      // The warning names the page that was left out.
      expected.push_back("The page \"" + form.Document().GetObject(testoHtml, 1)->GetName() +
                         "\" (number 1) was not printed: its password was not given or did not open it.");
    } else {
      editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
      QTRY_COMPARE(editor->MainPageNumber(), 1);
      QVERIFY(editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString().find(secret) == std::string::npos);
      // Away from the page: the cover, a new place (Previous comes back) or the first place of the
      // history chosen in the address box (Next comes back); else the page stays shown without its text.
      if (then == "link" || then == "previous") form.CoverButtonClick();
      else if (then == "next") TypeAddress(form.HistoryCombo(), form.HistoryCombo()->itemText(0));
      QCOMPARE(editor->MainPageNumber() == 1, then == "F3" || then == "address");
    }
    QCOMPARE(prompts.Texts(), expected);  // asked once during the command
    // The reader's next command comes through the program's loop: the command above ran from this test
    // function, outside any loop, and is over once the loop has taken its events and deferred deletions.
    QTest::qWait(1);
    prompts.QueueInput(true, "Open sesame");
    prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
    if (then == "F3") {
      form.ShowSearch(SearchTab::Word);
      form.SearchForm()->Edit2()->setCurrentText("lock");
      form.SearchForm()->close();
      MenuItem(form, "&Search", "Search &again in page")->trigger();
      QCOMPARE(editor->MainPageNumber(), 1);
      TKDXbox* box = editor->ActiveBox();
      QVERIFY(box && box->SelExists);
      const int at = int(box->Paragraph(box->GetSelStart().paragraph)->Text().find("lock"));
      QCOMPARE(box->GetSelStart().character, at);
      QCOMPARE(box->GetSelEnd().character, at + 4);
    } else if (then == "address") {
      TypeAddress(form.findChild<QComboBox*>(), "1");  // the page shown, asked for again
    } else if (then == "previous" || then == "next") {
      QApplication::setActiveWindow(&form);
      QTRY_COMPARE(QApplication::activeWindow(), &form);
      QTest::keyClick(&form, then == "previous" ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
    } else {
      editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    }
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    const std::string shown = editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString();
    QVERIFY(shown.find(secret) != std::string::npos);
    expected.insert(expected.end(), {ask, kKeepPasswordQuestion});
    QCOMPARE(prompts.Texts(), expected);
    form.close();
  }

  // A search that goes on (F3 in the reading window or in the search window, the search window's page
  // button, F4 through the e-book) while a page's password is not given: its question cancelled, or a
  // wrong answer with no new try. The page's text was not searched, and neither the status bar nor the
  // page button says the search is complete; the next try asks again and, answered, finds the word.
  void searchPastAHiddenPageIsNotComplete_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("wrong");
    for (const bool wrong : {false, true})
      for (const char* route : {"F3 in the reading window", "F3 in the search window", "page button", "F4 from the cover",
                                "all pages that meet criteria"})
        QTest::addRow("%s%s", route, wrong ? ", a wrong answer" : ", cancelled") << QString(route) << wrong;
  }
  void searchPastAHiddenPageIsNotComplete() {
    QFETCH(QString, route);
    QFETCH(bool, wrong);
    const std::string word = "Zyxwhidden";
    const std::string book = LockedSampleBook(std::string("search-hidden-") + QTest::currentDataTag(), word + " behind the lock");
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    const bool ebook = route.startsWith("F4"), list = route == "all pages that meet criteria";
    const auto noAnswer = [&] {
      if (wrong) {
        prompts.QueueInput(true, "Guess");
        prompts.QueueAnswer(PromptAnswer::No);  // no new try
      } else {
        prompts.QueueInput(false, "");
      }
    };
    if (!ebook && !list) {
      // The page shown without its text: its question got no answer.
      noAnswer();
      editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
      QTRY_COMPARE(editor->MainPageNumber(), 1);
      QTest::qWait(1);  // the reader's next command comes through the loop
    }
    const size_t asked = prompts.Texts().size();
    form.ShowSearch(SearchTab::Word);
    TFcerca* search = form.SearchForm();
    QVERIFY(QTest::qWaitForWindowExposed(search));
    search->Edit2()->setCurrentText(QString::fromStdString(word));
    QPushButton* pageButton = search->findChild<QPushButton*>("BCNellaPagina");
    QPushButton* listButton = nullptr;
    for (QPushButton* b : search->findChildren<QPushButton*>())
      if (b->text() == "All pages that meet criteria") listButton = b;
    QVERIFY(pageButton && listButton);
    auto* pageList = search->findChild<QTreeWidget*>("KDXListViewPagPar");
    QVERIFY(pageList);
    const auto searchOn = [&] {
      if (list) {
        QTest::mouseClick(listButton, Qt::LeftButton);
      } else if (route == "F3 in the reading window" || ebook) {
        QApplication::setActiveWindow(&form);
        QTRY_COMPARE(QApplication::activeWindow(), &form);
        QTest::keyClick(&form, ebook ? Qt::Key_F4 : Qt::Key_F3);
      } else if (route == "F3 in the search window") {
        QApplication::setActiveWindow(search);
        QTRY_COMPARE(QApplication::activeWindow(), search);
        QTest::keyClick(search->Edit2(), Qt::Key_F3);
      } else {
        QTest::mouseClick(pageButton, Qt::LeftButton);
      }
    };
    noAnswer();
    searchOn();
    QTRY_VERIFY(prompts.Texts().size() > asked);
    QCOMPARE(prompts.Texts()[asked], std::string("Please insert password #1"));
    QVERIFY2(!form.StatusText().contains("complete") || form.StatusText().contains("incomplete"), qPrintable(form.StatusText()));
    const QString passed = " incomplete: 1 page was not searched, its password was not given";
    QCOMPARE(form.StatusText(), ebook  ? "Hypertext search" + passed
                                : list ? "Search for the pages that meet criteria" + passed
                                       : QString("Page search incomplete: the page's password was not given, so its text was not searched"));
    QVERIFY(pageButton->text() != "Page search complete");
    if (list) QCOMPARE(pageList->topLevelItemCount(), 0);
    // Answered, the same route finds the word on that page.
    QTest::qWait(1);
    prompts.QueueInput(true, "Open sesame");
    prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
    if (ebook) editor->SetMainPageNumber(0);
    searchOn();
    if (list) {
      QTRY_COMPARE(pageList->topLevelItemCount(), 1);
      QCOMPARE(form.StatusText(), QString());
      QCOMPARE(prompts.Texts().back(), std::string(kKeepPasswordQuestion));
      // The page listed is shown with the word selected, as a click on it does.
      QTest::mouseClick(pageList->viewport(), Qt::LeftButton, {}, pageList->visualItemRect(pageList->topLevelItem(0)).center());
    }
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    TKDXbox* box = editor->ActiveBox();
    QTRY_VERIFY(box && box->SelExists);
    const auto from = box->GetSelStart(), to = box->GetSelEnd();
    QCOMPARE(from.paragraph, to.paragraph);
    QCOMPARE(box->Paragraph(from.paragraph)->Text().substr(size_t(from.character), size_t(to.character - from.character)), word);
    QVERIFY(!form.StatusText().contains("complete"));
    QCOMPARE(prompts.Texts().back(), std::string(kKeepPasswordQuestion));
    search->close();
    form.close();
  }

  // What the search in the page said ("incomplete" on a page shown without its text) is about that page:
  // another page shown by any route the reader has leaves the status line empty.
  void pageSearchStatusEndsWithThePage_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("page");  // where the route leads
    QTest::newRow("a link") << "link" << 2;
    QTest::newRow("Previous (Alt+Left)") << "previous" << 0;
    QTest::newRow("Next (Alt+Right)") << "next" << 2;
    QTest::newRow("a page number typed into the page box") << "page box" << 2;
    QTest::newRow("a place chosen from the history list") << "history" << 0;
    QTest::newRow("a keyword's page clicked in the search window") << "keyword" << 2;
  }
  void pageSearchStatusEndsWithThePage() {
    QFETCH(QString, route);
    QFETCH(int, page);
    const std::string word = "Zyxhidden";
    const std::string book =
        LockedSampleBook(std::string("status-") + QTest::currentDataTag(), word + " behind the lock", "zyxkey");
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    // Cover, page 1 (its password question cancelled), page 2, and back to page 1 (asked again,
    // cancelled): the history has a place before and after the page shown.
    prompts.QueueInput(false, "");
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QTest::qWait(1);
    editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 2));
    QTRY_COMPARE(editor->MainPageNumber(), 2);
    QTest::qWait(1);
    prompts.QueueInput(false, "");
    form.BPrecedenteClick();
    QTRY_COMPARE(editor->MainPageNumber(), 1);
    QTest::qWait(1);
    // F3 on it: the question once more, cancelled.
    form.ShowSearch(SearchTab::Word);
    TFcerca* search = form.SearchForm();
    QVERIFY(QTest::qWaitForWindowExposed(search));
    search->Edit2()->setCurrentText(QString::fromStdString(word));
    prompts.QueueInput(false, "");
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    QTest::keyClick(&form, Qt::Key_F3);
    QTRY_COMPARE(form.StatusText(),
                 QString("Page search incomplete: the page's password was not given, so its text was not searched"));
    QCOMPARE(prompts.Texts().size(), size_t(3));
    QTest::qWait(1);

    if (route == "link") {
      editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 2));
    } else if (route == "previous" || route == "next") {
      QApplication::setActiveWindow(&form);
      QTRY_COMPARE(QApplication::activeWindow(), &form);
      QTest::keyClick(&form, route == "previous" ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
    } else if (route == "page box") {
      TypeAddress(form.HistoryCombo(), "2");
    } else if (route == "history") {
      QComboBox* combo = form.HistoryCombo();
      combo->showPopup();
      QAbstractItemView* list = combo->view();
      QTRY_VERIFY(list->isVisible());
      const QRect row = list->visualRect(combo->model()->index(0, 0));
      hand::Press(list->window(), hand::InWindow(list->viewport(), row.center()));
      hand::Release(list->window(), hand::InWindow(list->viewport(), row.center()));
    } else {
      search->ShowOn(SearchTab::Keyword);
      auto* edit1 = search->findChild<QLineEdit*>("Edit1");
      QVERIFY(edit1);
      edit1->setText("zyxkey");
      QTest::keyClick(edit1, Qt::Key_Return);
      TKDXListView* pages = search->KeywordPages();
      QTRY_COMPARE(pages->topLevelItemCount(), 2);
      QTreeWidgetItem* item = nullptr;
      for (int i = 0; i < pages->topLevelItemCount(); ++i)
        if (pages->ItemObject(pages->topLevelItem(i))->Index() == 2) item = pages->topLevelItem(i);
      QVERIFY(item);
      const QPoint at = hand::InWindow(pages->viewport(), pages->visualItemRect(item).center());
      hand::Press(search, at);
      hand::Release(search, at);
    }
    QTRY_COMPARE(editor->MainPageNumber(), page);
    QCOMPARE(form.StatusText(), QString());
    QCOMPARE(prompts.Texts().size(), size_t(3));  // nothing more asked: the page left is not shown again
    search->close();
    form.close();
  }

  // The search window's lists in the reading program only read the e-book: no trigger opens an editor
  // on a keyword or on a page found, and what is typed then changes no caption.
  void searchListsAreReadOnly_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("trigger");
    for (const char* list : {"keyword's pages", "keywords", "pages that meet criteria"})
      for (const char* trigger : {"double click", "F2", "a second click"})
        QTest::addRow("%s, %s", list, trigger) << QString(list) << QString(trigger);
  }
  void searchListsAreReadOnly() {
    QFETCH(QString, list);
    QFETCH(QString, trigger);
    const std::string book = LockedSampleBook(std::string("lists-") + QTest::currentDataTag(), "plain", "zyxkey");
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenEbook(book);
    TKDXListView* view = nullptr;
    if (list == "pages that meet criteria") {
      form.ShowSearch(SearchTab::Word);
      form.SearchForm()->Edit2()->setCurrentText("ebook");
      QPushButton* all = form.SearchForm()->findChild<QPushButton*>("SpeedButton1");
      QVERIFY(all);
      prompts.QueueInput(false, "");  // the protected page's question, cancelled
      QTest::mouseClick(all, Qt::LeftButton);
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Please insert password #1"});
      view = form.SearchForm()->CriterionPages();
    } else {
      MenuItem(form, "&Search", "Search by &keyword...")->trigger();
      auto* edit1 = form.SearchForm()->findChild<QLineEdit*>("Edit1");
      QVERIFY(edit1);
      edit1->setText("zyxkey");
      QTest::keyClick(edit1, Qt::Key_Return);
      view = list == "keywords" ? form.SearchForm()->findChild<TKDXListView*>("KDXListViewKW") : form.SearchForm()->KeywordPages();
    }
    TFcerca* search = form.SearchForm();
    QVERIFY(QTest::qWaitForWindowExposed(search));
    QTRY_VERIFY(view && view->topLevelItemCount() > 0);
    QStringList captions;
    for (int i = 0; i < view->topLevelItemCount(); ++i) captions << view->topLevelItem(i)->text(0);
    QTreeWidgetItem* item = view->topLevelItem(0);
    const QPoint at = hand::InWindow(view->viewport(), view->visualItemRect(item).center());
    // The item chosen as a hand does; the page it names may take the focus to the reading window.
    QApplication::setActiveWindow(search);
    QTRY_COMPARE(QApplication::activeWindow(), search);
    hand::Press(search, at);
    hand::Release(search, at);
    QTRY_VERIFY(item->isSelected());
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // a click of its own, not half of a double click
    QApplication::setActiveWindow(search);
    QTRY_COMPARE(QApplication::activeWindow(), search);
    if (trigger == "double click") {
      hand::Press(search, at);
      hand::Release(search, at);
      hand::DoubleClick(search, at);
      hand::Release(search, at);
    } else if (trigger == "F2") {
      view->setFocus();
      view->setCurrentItem(item);
      QTest::keyClick(view, Qt::Key_F2);
    } else {
      hand::Press(search, at);
      hand::Release(search, at);
    }
    // An editor opened by a second click comes after the double-click time.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    for (QLineEdit* editor : view->findChildren<QLineEdit*>()) QVERIFY(!editor->isVisible());
    QWidget* focus = QApplication::focusWidget();
    if (focus) {
      QTest::keyClicks(focus, "Typed");
      QTest::keyClick(focus, Qt::Key_Return);
    }
    QStringList after;
    for (int i = 0; i < view->topLevelItemCount(); ++i) after << view->topLevelItem(i)->text(0);
    QCOMPARE(after, captions);
    search->close();
    form.close();
  }

  // The protected page asked for on the command line: what its question got while the window was first
  // shown (cancelled, a wrong or an empty answer) is no answer once the program's loop runs. F3 there,
  // from within a loop as in the program, asks again; the right password opens the page and finds.
  void startUpPasswordAnswerEndsWithTheStartUp_data() {
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << false << "";
    QTest::newRow("a wrong answer") << true << "Guess";
    QTest::newRow("an empty answer") << true << "";
  }
  void startUpPasswordAnswerEndsWithTheStartUp() {
    QFETCH(bool, given);
    QFETCH(QString, answer);
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook(std::string("start-up-") + QTest::currentDataTag(), secret);
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    const std::string ask = "Please insert password #1";
    std::vector<std::string> expected{ask};
    prompts.QueueInput(given, answer.toStdString());
    if (given && !answer.isEmpty()) {
      prompts.QueueAnswer(PromptAnswer::No);  // no new try
      expected.push_back(kWrongPagePasswordQuestion);
    }
    TMainForm form(ParseReadingCommandLine({book, "/page=1"}), "/nowhere");
    // As in the program: the window is shown (the page asked for) before the loop runs, and nothing
    // takes events outside that loop.
    form.show();
    TKDXframeSet* editor = form.Editor();
    bool exposed = false;
    int shownFirst = -1;
    std::vector<std::string> askedFirst;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
      const auto quit = qScopeGuard([&] { loop.quit(); });
      exposed = QTest::qWaitForWindowExposed(&form);
      shownFirst = editor->MainPageNumber();
      askedFirst = prompts.Texts();
      form.ShowSearch(SearchTab::Word);
      form.SearchForm()->Edit2()->setCurrentText("lock");
      form.SearchForm()->close();
      prompts.QueueInput(true, "Open sesame");
      prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
      MenuItem(form, "&Search", "Search &again in page")->trigger();
    });
    loop.exec();
    QVERIFY(exposed);
    QCOMPARE(shownFirst, 1);
    QCOMPARE(askedFirst, expected);
    expected.insert(expected.end(), {ask, kKeepPasswordQuestion});
    QCOMPARE(prompts.Texts(), expected);
    QVERIFY(editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString().find(secret) != std::string::npos);
    TKDXbox* box = editor->ActiveBox();
    QVERIFY(box && box->SelExists);
    QCOMPARE(box->GetSelStart().character, int(box->Paragraph(box->GetSelStart().paragraph)->Text().find("lock")));
    form.close();
  }

  // The print dialog's preview asks for a protected page as the window does: a wrong answer there is
  // not kept once the preview has gone to another page, so the page reached again asks again.
  void printPreviewAsksAgainAfterAWrongPassword() {
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook("locked-preview", secret);
    QVERIFY(!book.empty());
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    const std::string ask = "Please insert password #1";
    std::vector<std::string> seen;
    bool looked = false;
    QTimer::singleShot(0, &form, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* preview = dialog->findChild<TKDXCustomFrameSet*>("Preview");
      QPushButton* back = nullptr;
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Back") back = b;
      if (!preview || !back) return dialog->reject();
      const auto shown = [&] { return preview->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString(); };
      // A wrong answer, no new try: the preview shows the page without its text.
      prompts.QueueInput(true, "Guess");
      prompts.QueueAnswer(PromptAnswer::No);
      preview->DoLinkClick(preview->ActiveControl(), LinkToPage(form.Document(), 1));
      QCoreApplication::processEvents();
      const bool wrongShown = preview->MainPageNumber() == 1 && shown().find("Wrong pass") != std::string::npos;
      // Back to the cover, then the page again: asked again, and the right answer opens it.
      QTest::mouseClick(back, Qt::LeftButton);
      QCoreApplication::processEvents();
      prompts.QueueInput(true, "Open sesame");
      prompts.QueueAnswer(PromptAnswer::No);  // not kept on this computer
      preview->DoLinkClick(preview->ActiveControl(), LinkToPage(form.Document(), 1));
      QCoreApplication::processEvents();
      looked = wrongShown && preview->MainPageNumber() == 1 && shown().find(secret) != std::string::npos;
      seen = prompts.Texts();
      dialog->reject();
    });
    MenuItem(form, "&File", "&Print...")->trigger();
    QCOMPARE(seen, (std::vector<std::string>{ask, kWrongPagePasswordQuestion, ask, kKeepPasswordQuestion}));
    QVERIFY(looked);
    form.close();
  }

  // What the print dialog's preview asked is no answer once the dialog is closed: a wrong answer (no new
  // try), an empty one or the question cancelled there, then Cancel: the reading window's link and
  // Print all ask again. One row answers the real password box and question.
  void printDialogClosedForgetsWhatItAsked_data() {
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("realBoxes");
    QTest::newRow("a wrong answer, then the link") << true << "Guess" << "link" << false;
    QTest::newRow("a wrong answer, then print all") << true << "Guess" << "print" << false;
    QTest::newRow("an empty answer, then the link") << true << "" << "link" << false;
    QTest::newRow("cancelled, then the link") << false << "" << "link" << false;
    QTest::newRow("cancelled, then print all") << false << "" << "print" << false;
    QTest::newRow("a wrong answer in the real box, then the link") << true << "Guess" << "link" << true;
  }
  void printDialogClosedForgetsWhatItAsked() {
    QFETCH(bool, given);
    QFETCH(QString, answer);
    QFETCH(QString, then);
    QFETCH(bool, realBoxes);
    const std::string secret = "Behind the lock";
    const std::string book = LockedSampleBook(std::string("closed-print-") + QTest::currentDataTag(), secret);
    QVERIFY(!book.empty());
    // The boxes are answered through the prompt seam, or the real boxes as a hand does.
    std::optional<ScriptedPrompts> scripted;
    if (!realBoxes) scripted.emplace();
    QtPrompts real;
    UserPrompts* before = &Prompts();
    if (realBoxes) SetPrompts(&real);
    const auto restore = qScopeGuard([&] { SetPrompts(before); });
    std::deque<std::pair<bool, QString>> inputs;
    std::vector<std::string> seen;
    QTimer hand;
    hand.setInterval(20);
    connect(&hand, &QTimer::timeout, &hand, [&] {
      QWidget* top = QApplication::activeModalWidget();
      if (auto* input = qobject_cast<QInputDialog*>(top); input && input->isVisible()) {
        seen.push_back(input->labelText().toStdString());
        auto* edit = input->findChild<QLineEdit*>();
        const auto [ok, text] = inputs.empty() ? std::pair<bool, QString>{false, {}} : inputs.front();
        if (!inputs.empty()) inputs.pop_front();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, ok ? Qt::Key_Return : Qt::Key_Escape);
      } else if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        const std::string text = box->text().toStdString();
        seen.push_back(text.starts_with("This password does not open") ? kWrongPagePasswordQuestion
                       : text.starts_with("Keep this password")        ? kKeepPasswordQuestion
                                                                       : text);
        QTest::mouseClick(box->button(box->standardButtons() & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok),
                          Qt::LeftButton);
      }
    });
    if (realBoxes) hand.start();
    const auto queueInput = [&](bool ok, const std::string& text) {
      if (scripted) scripted->QueueInput(ok, text);
      else inputs.push_back({ok, QString::fromStdString(text)});
    };
    const auto queueNo = [&] {
      if (scripted) scripted->QueueAnswer(PromptAnswer::No);
    };
    const auto texts = [&] { return scripted ? scripted->Texts() : seen; };
    printtest::AnsweringPrintDialogs printer;
    printer.pdf = dir_.path() + "/closed-print.pdf";
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    const std::string ask = "Please insert password #1";
    std::vector<std::string> expected{ask};
    queueInput(given, answer.toStdString());
    if (given && !answer.isEmpty()) {
      queueNo();  // no new try
      expected.push_back(kWrongPagePasswordQuestion);
    }
    bool withoutText = false;
    QTimer::singleShot(0, &form, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* preview = dialog->findChild<TKDXCustomFrameSet*>("Preview");
      if (!preview) return dialog->reject();
      preview->DoLinkClick(preview->ActiveControl(), LinkToPage(form.Document(), 1));
      QCoreApplication::processEvents();
      withoutText = preview->MainPageNumber() == 1 &&
                    preview->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString().find(secret) == std::string::npos;
      QPushButton* cancel = nullptr;
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "&Cancel") cancel = b;
      if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
      else dialog->reject();
    });
    MenuItem(form, "&File", "&Print...")->trigger();
    QVERIFY(withoutText);
    QCOMPARE(texts(), expected);
    // The reader's next command comes through the window's loop.
    QCoreApplication::processEvents();
    if (then == "link") {
      queueInput(true, "Open sesame");
      queueNo();  // not kept on this computer
      editor->DoLinkClick(editor->ActiveControl(), LinkToPage(form.Document(), 1));
      QTRY_COMPARE(editor->MainPageNumber(), 1);
      QVERIFY(editor->FrameList().front()->EditCopy()->FirstMemoryStream()->AsString().find(secret) != std::string::npos);
      expected.insert(expected.end(), {ask, kKeepPasswordQuestion});
    } else {
      queueInput(false, "");
      MenuItem(form, "&File", "Print all")->trigger();
      expected.insert(expected.end(), {ask, "The page \"" + form.Document().GetObject(testoHtml, 1)->GetName() +
                                                "\" (number 1) was not printed: its password was not given or did not open it."});
    }
    QCOMPARE(texts(), expected);
    form.close();
  }

  // The Search menu and button: the search window without its replace tab; F3 in the page, F4 through
  // the following pages and back to page 0. The Copy menu: Select all, then Copy.
  void searchAndCopy() {
    RegisterTextBoxLayer();  // the clipboard's text comes through the converters, as in the program
    RegisterConvertLayer();
    const std::string path = dir_.path().toStdString() + "/owls.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      for (const char* t : {"<Z S0 >no bird", "<Z S0 >an zyxowl and a zyxowl", "<Z S0 >plain", "<Z S0 >last zyxowl"}) {
        TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
        p->SetFirstStreamText(std::string(t) + '\0');
        p->Record().SetU8(195, 2);
      }
      QVERIFY(doc.SaveToFile(path));
    }
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TKDXframeSet* editor = form.Editor();
    const int first = form.Document().ObjectCount(testoHtml) - 4;
    auto item = [&](const char* menu, const char* caption) { return MenuItem(form, menu, caption); };
    QAction* searchAgain = item("&Search", "Search &again in page");
    QAction* inEbook = item("&Search", "Search again in the &ebook...");
    QVERIFY(searchAgain && inEbook && item("&Search", "Searc&h...")->isEnabled());
    QCOMPARE(searchAgain->shortcut(), QKeySequence(Qt::Key_F3));
    // The key button in an e-book without keywords: the word tab; the menu item: the keyword tab.
    for (QAction* b : form.findChildren<QToolBar*>("ToolbarFile").front()->actions())
      if (b->text() == "Search") b->trigger();
    TFcerca* f = form.SearchForm();
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->ActiveTab(), SearchTab::Word);
    item("&Search", "Search by &keyword...")->trigger();
    QCOMPARE(f->ActiveTab(), SearchTab::Keyword);
    item("&Search", "Searc&h...")->trigger();
    QCOMPARE(f->ActiveTab(), SearchTab::Word);
    QCOMPARE(f->Tabs()->indexOf(f->findChild<QWidget*>("TSsost")), -1);
    // It opens wholly on the screen (beside the window where there is room: searchWindowBesideThePage).
    QVERIFY(f->screen()->availableGeometry().contains(f->geometry()));
    f->ShowOn(SearchTab::Replace);
    QCOMPARE(f->ActiveTab(), SearchTab::Word);

    f->Edit2()->setCurrentText("zyxowl");
    inEbook->trigger();
    QCOMPARE(editor->MainPageNumber(), first + 1);
    TKDXbox* box = editor->ActiveBox();
    QVERIFY(box && box->SelExists);
    QCOMPARE(box->GetSelStart().character, 3);
    searchAgain->trigger();
    QCOMPARE(editor->ActiveBox()->GetSelStart().character, 16);
    inEbook->trigger();
    QCOMPARE(editor->MainPageNumber(), first + 3);
    inEbook->trigger();
    QCOMPARE(editor->MainPageNumber(), 0);
    QCOMPARE(form.StatusText(), QString("Hypertext search complete"));
    inEbook->trigger();
    QCOMPARE(editor->MainPageNumber(), first + 1);

    // Select all and Copy.
    editor->SetActiveControl(editor->ActiveBox());
    item("C&opy", "&Select all")->trigger();
    box = editor->ActiveBox();
    QCOMPARE(box->GetSelStart().character, 0);
    QCOMPARE(box->GetSelEnd().character, 22);
    QGuiApplication::clipboard()->clear();
    item("C&opy", "&Copy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), QString("an zyxowl and a zyxowl"));
    // The keys: Ctrl+C, as readers expect, and Ctrl+Ins, typed on the page.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert}) {
      QGuiApplication::clipboard()->clear();
      QApplication::setActiveWindow(&form);
      editor->SetActiveControl(editor->ActiveBox());
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused && editor->isAncestorOf(focused));
      QTest::keyClick(focused, key.key(), key.keyboardModifiers());
      QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), QString("an zyxowl and a zyxowl"));
    }
    // Escape in the search window closes it.
    item("&Search", "Searc&h...")->trigger();
    QVERIFY(f->isVisible());
    QApplication::setActiveWindow(f);
    QTest::keyClick(f->Edit2(), Qt::Key_Escape);
    QVERIFY(!f->isVisible());
    form.close();
  }

  // The address box goes to the place typed (an address, a page number or title) and shows each place
  // by its page's title and number.
  void addressBoxGoesToThePageTyped() {
    const std::string path = dir_.path().toStdString() + "/stops.kdx";
    int first = 0;
    {
      TKDXset doc;
      doc.NewDocument();
      first = doc.ObjectCount(testoHtml);
      for (int i = 0; i < 10; ++i) {
        TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
        p->SetFirstStreamText("<Z S0 >stop " + std::to_string(i) + '\0');
        p->SetName("Stop " + std::to_string(first + i));
      }
      QVERIFY(doc.SaveToFile(path));
    }
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TKDXframeSet* editor = form.Editor();
    QComboBox* combo = form.HistoryCombo();
    const int six = first + 6, eight = first + 8;
    form.FollowZettarLink("zettar://" + path + "|" + std::to_string(six));
    QCOMPARE(editor->MainPageNumber(), six);
    QCOMPARE(combo->currentText(), QString("Stop %1 (page %1)").arg(six));

    TypeAddress(combo, QString::fromStdString("zettar://" + path + "|" + std::to_string(eight)));
    QCOMPARE(editor->MainPageNumber(), eight);
    QCOMPARE(combo->currentText(), QString("Stop %1 (page %1)").arg(eight));
    TypeAddress(combo, QString::number(first + 3));
    QCOMPARE(editor->MainPageNumber(), first + 3);
    TypeAddress(combo, QString("stop %1").arg(first + 5));
    QCOMPARE(editor->MainPageNumber(), first + 5);
    TypeAddress(combo, "999");
    QCOMPARE(editor->MainPageNumber(), first + 5);
    QCOMPARE(form.StatusText(), QString("This e-book has no page \"999\"."));
    QCOMPARE(combo->currentText(), QString("Stop %1 (page %1)").arg(first + 5));
    for (int i = 0; i < combo->count(); ++i)
      QVERIFY2(!combo->itemText(i).contains("zettar:") && !combo->itemText(i).contains('|'), qPrintable(combo->itemText(i)));
    QCOMPARE(combo->count(), 5);  // the cover, six, eight, three and five
    form.close();
  }

  // The search window opens beside the reading window where the screen has room, so that the page
  // stays in sight: at its whole width, else narrowed to fit; without the room for that, at the screen's
  // edge over as little of the window as can be. Always wholly on the screen, frame and all. Its page
  // lists show only columns with a heading.
  void searchWindowBesideThePage_data() {
    QTest::addColumn<int>("beside");  // the screen's room to the right of the reading window
    QTest::addColumn<QString>("where");
    QTest::newRow("room for it") << 900 << "beside";
    QTest::newRow("room for it narrowed") << 500 << "narrowed";
    QTest::newRow("no room") << 250 << "edge";
  }
  void searchWindowBesideThePage() {
    QFETCH(int, beside);
    QFETCH(QString, where);
    const std::string path = dir_.path().toStdString() + "/beside.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      for (const char* t : {"<Z S0 >a zyxowl here", "<Z S0 >and a zyxowl there"}) {
        TKDXoggetto* p = kdxtest::AddObject(doc, testoHtml);
        p->SetFirstStreamText(std::string(t) + '\0');
      }
      QVERIFY(doc.SaveToFile(path));
    }
    TMainForm form(ParseReadingCommandLine({path}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect room = form.screen()->availableGeometry();
    const int frameWidth = form.frameGeometry().width() - form.width();
    form.resize(room.width() - beside - frameWidth, 300);
    form.move(room.topLeft());
    QCOMPARE(room.right() - form.frameGeometry().right(), beside);
    MenuItem(form, "&Search", "Searc&h...")->trigger();
    TFcerca* f = form.SearchForm();
    QVERIFY(f && f->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(f));
    const QRect window = form.frameGeometry(), search = f->frameGeometry();
    const QString seen = QString("window %1,%2 %3x%4, search %5,%6 %7x%8").arg(window.x()).arg(window.y()).arg(window.width())
                             .arg(window.height()).arg(search.x()).arg(search.y()).arg(search.width()).arg(search.height());
    QVERIFY2(room.contains(search), qPrintable(seen));
    const int least = f->minimumSizeHint().width() + search.width() - f->width();
    if (where == "edge") {
      QVERIFY(beside < least);  // the case holds: not even the narrowed window fits
      QVERIFY2(search.right() == room.right(), qPrintable(seen));
      QCOMPARE(f->width(), 520);
    } else {
      QVERIFY2(!window.intersects(search) && search.left() == window.right() + 1, qPrintable(seen));
      QCOMPARE(search.top(), window.top());
      if (where == "narrowed") {
        QVERIFY(beside >= least);  // the case holds: the narrowed window fits
        QCOMPARE(search.width(), beside);
      } else {
        QCOMPARE(f->width(), 520);
      }
    }

    // The lists of pages found: every column shown has a heading.
    const auto lists = f->findChildren<QTreeWidget*>();
    QVERIFY(!lists.isEmpty());
    for (QTreeWidget* list : lists)
      for (int c = 0; c < list->columnCount(); ++c)
        if (!list->isColumnHidden(c))
          QVERIFY2(!list->headerItem()->text(c).isEmpty(), qPrintable(list->objectName() + " column " + QString::number(c)));
    form.close();
  }

  // "Previous page" and "Next page" (menu, buttons, Alt+Left and Alt+Right) move through the places
  // shown, in the order they were shown; a new place after stepping back goes in after the selected one
  // and the later ones stay.
  void previousAndNextWalkTheHistory() {
    const std::string sample = SampleBook();
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QAction* prev = MenuItem(form, "&Ebook", "P&revious page");
    QAction* next = MenuItem(form, "&Ebook", "&Next page");
    QVERIFY(prev && next);
    auto button = [&](const char* hint) -> QAction* {
      for (QAction* a : form.findChild<QToolBar*>("ToolbarFile")->actions())
        if (a->toolTip() == hint) return a;
      return nullptr;
    };
    QVERIFY(button("Previous") && button("Next"));
    TKDXframeSet* editor = form.Editor();
    form.OpenEbook(sample);
    QCOMPARE(editor->MainPageNumber(), 0);
    QVERIFY(!next->isEnabled() && !prev->isEnabled());
    editor->SetMainPageNumber(2);
    editor->SetMainPageNumber(1);  // shown: 0, 2, 1
    QVERIFY(prev->isEnabled() && !next->isEnabled());
    QVERIFY(button("Previous")->isEnabled() && !button("Next")->isEnabled());
    struct Step {
      QAction* action;
      int key;
      int page;
    };
    const std::vector<Step> steps = {{prev, 0, 2}, {nullptr, Qt::Key_Left, 0}, {button("Next"), 0, 2},
                                     {nullptr, Qt::Key_Right, 1}, {button("Previous"), 0, 2}, {prev, 0, 0}};
    for (const Step& s : steps) {
      if (s.action) s.action->trigger();
      else QTest::keyClick(&form, static_cast<Qt::Key>(s.key), Qt::AltModifier);
      QCOMPARE(editor->MainPageNumber(), s.page);
    }
    QVERIFY(!prev->isEnabled() && next->isEnabled());
    QCOMPARE(form.History().Items().size(), size_t(3));  // moving in the history records nothing
    editor->SetMainPageNumber(1);
    QCOMPARE(form.History().Items(), (std::vector<std::string>{HistoryLink(sample, 0), HistoryLink(sample, 1),
                                                               HistoryLink(sample, 2), HistoryLink(sample, 1)}));
    QVERIFY(prev->isEnabled() && next->isEnabled());
    next->trigger();
    QCOMPARE(editor->MainPageNumber(), 2);
    form.close();
  }

  // A place of the history whose e-book has gone from the disk: the reader is told, the page shown stays,
  // and the page box names that page (not the place that failed), by every route to a place: Previous,
  // Next, an item of the box chosen by its name, an address typed.
  void pageBoxNamesThePageShownAfterAFailedPlace_data() {
    QTest::addColumn<QString>("route");
    for (const char* route : {"Previous", "Next", "item of the box", "address typed"}) QTest::newRow(route) << QString(route);
  }
  void pageBoxNamesThePageShownAfterAFailedPlace() {
    QFETCH(QString, route);
    const std::string sample = SampleBook();
    const std::string folder = dir_.path().toStdString() + "/gone-" + QTest::currentDataTag();
    fs::create_directories(folder);
    const std::string gone = folder + "/guide.kdx";
    fs::copy_file(sample, gone, fs::copy_options::overwrite_existing);
    ScriptedPrompts prompts;
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    TKDXframeSet* editor = form.Editor();
    QComboBox* box = form.HistoryCombo();
    form.OpenEbook(sample);
    form.FollowZettarLink("zettar://" + gone + "|1");
    form.FollowZettarLink("zettar://" + sample + "|2");
    QCOMPARE(form.History().Items(),
             (std::vector<std::string>{HistoryLink(sample, 0), HistoryLink(gone, 1), HistoryLink(sample, 2)}));
    int shownPage = 2;
    if (route == "Next") {
      QTest::keyClick(&form, Qt::Key_Left, Qt::AltModifier);
      QTest::keyClick(&form, Qt::Key_Left, Qt::AltModifier);
      QCOMPARE(form.CurrentFile(), sample);
      shownPage = 0;
    }
    QCOMPARE(editor->MainPageNumber(), shownPage);
    const QString goneName = box->itemText(1), shownName = box->currentText();
    QVERIFY(goneName != shownName);
    fs::remove(gone);
    if (route == "Previous") QTest::keyClick(&form, Qt::Key_Left, Qt::AltModifier);
    else if (route == "Next") QTest::keyClick(&form, Qt::Key_Right, Qt::AltModifier);
    else if (route == "item of the box") TypeAddress(box, goneName);
    else TypeAddress(box, QString::fromStdString("zettar://" + gone + "|1"));
    QTRY_COMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY2(prompts.Texts()[0].find("which is not on this computer") != std::string::npos, prompts.Texts()[0].c_str());
    QCOMPARE(form.CurrentFile(), sample);
    QCOMPARE(editor->MainPageNumber(), shownPage);
    QCOMPARE(box->currentText(), shownName);
    QCOMPARE(form.History().Items()[size_t(form.History().Selected())], HistoryLink(sample, shownPage));
    form.close();
  }

  // Text selected on the page shown, then a link clicked by hand: the linked page shows, and Back and
  // Forward go between the two pages. Selection by a mouse drag, a double click, Edit > Select all
  // (Ctrl+F2); the link in the text or a picture's clickable area.
  void linkFollowedAfterTextWasSelected_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("link");
    for (const char* selection : {"drag", "double click", "Select all"})
      for (const char* link : {"text", "area"}) QTest::addRow("%s, %s link", selection, link) << QString(selection) << QString(link);
  }
  void linkFollowedAfterTextWasSelected() {
    QFETCH(QString, selection);
    QFETCH(QString, link);
    // The sample, its picture on page 2 given a clickable area that leads to page 1; the text's link
    // "cover" below it leads to page 0.
    const std::string book = dir_.path().toStdString() + "/selectedlink.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      BuildSampleEbook(doc);
      TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
      QVERIFY(placed);
      std::vector<AreaEntry> areas{{0, TZonaRecord{static_cast<int32_t>(doc.GetObject(testoHtml, 1)->Number()), 0, 10, 10, 40, 30}}};
      WriteAreaTable(areas, placed->Record());
      QVERIFY(doc.SaveToFile(book));
    }
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.resize(900, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    editor->SetMainPageNumber(2);
    QCoreApplication::processEvents();
    QCOMPARE(editor->MainPageNumber(), 2);
    auto* box = dynamic_cast<TKDXbox*>(editor->FrameList().front()->MainBox());
    QVERIFY(box);
    // A point of the window on the character `offset` of the first paragraph holding `words`.
    auto pointOf = [&](const std::string& words, int offset) -> QPoint {
      for (int i = 0; i < box->Count(); ++i) {
        const size_t at = box->Paragraph(i)->Text().find(words);
        if (at == std::string::npos) continue;
        const TKDXtextPos pos = box->MeasurePos(ParaChar{i, int32_t(at) + offset});
        return box->mapTo(&form, QPoint(pos.x + 2, pos.y + pos.lineHeight / 2));
      }
      return QPoint(-1, -1);
    };
    if (selection == "drag") {
      const QPoint from = pointOf("A table keeps", 0), to = pointOf("A table keeps", 12);
      QVERIFY(from.x() >= 0);
      hand::MoveTo(&form, from);
      hand::Drag(&form, from, to, 6);
    } else if (selection == "double click") {
      const QPoint on = pointOf("A table keeps", 4);
      hand::MoveTo(&form, on);
      hand::Press(&form, on);
      hand::Release(&form, on);
      hand::DoubleClick(&form, on);
      hand::Release(&form, on);
    } else {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_F2, Qt::ControlModifier);
    }
    QCoreApplication::processEvents();
    QVERIFY2(box->SelectionShown(), "text is selected");
    QCOMPARE(editor->MainPageNumber(), 2);

    QPoint at;
    int target = 0;
    if (link == "text") {
      at = pointOf("Back to the cover", 13);
    } else {
      box = dynamic_cast<TKDXbox*>(editor->FrameList().front()->MainBox());
      auto* picture = box->findChild<TMyyImage*>();
      QVERIFY(picture && picture->Areas().size() == 1);
      box->Page()->ensureWidgetVisible(picture, 20, 20);
      QCoreApplication::processEvents();
      TMyyZona* area = picture->Areas().front();
      at = area->mapTo(&form, area->rect().center());
      QCOMPARE(hand::UnderPointer(&form, at), static_cast<QWidget*>(area));
      target = 1;
    }
    QVERIFY(at.x() >= 0);
    hand::MoveTo(&form, at);
    hand::Press(&form, at);
    hand::Release(&form, at);
    QTRY_COMPARE(editor->MainPageNumber(), target);
    QAction* prev = MenuItem(form, "&Ebook", "P&revious page");
    QAction* next = MenuItem(form, "&Ebook", "&Next page");
    QVERIFY(prev && next && prev->isEnabled());
    prev->trigger();
    QCOMPARE(editor->MainPageNumber(), 2);
    QVERIFY(next->isEnabled());
    next->trigger();
    QCOMPARE(editor->MainPageNumber(), target);
    form.close();
  }

  // "Show demo..." is offered only where the program folder holds the demo (an installed e-book has none).
  void demoItemOnlyWithTheDemo() {
    for (bool present : {false, true}) {
      const std::string folder = dir_.path().toStdString() + (present ? "/withdemo" : "/nodemo");
      std::filesystem::create_directories(folder + "/es_kdx");
      if (present)
        std::filesystem::copy_file(SampleBook(), folder + "/es_kdx/demoQRN.kdx", std::filesystem::copy_options::overwrite_existing);
      TMainForm form(ParseReadingCommandLine({}), folder);
      QAction* demo = form.findChild<QAction*>("Mostrademo1");
      QVERIFY(demo);
      QCOMPARE(demo->isVisible(), present);
    }
  }

  // Alt and a letter opens one menu of the bar and a letter in an open menu picks one item: no two shown
  // items of one menu (the bar, a menu, a pop-up) share an access key.
  void accessKeysAreUnique() {
    TMainForm form(ParseReadingCommandLine({SampleBook()}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    int menus = 0;
    const QString clash = crawl::SharedAccessKey(form, [](const QAction* a) { return a->isVisible(); }, menus);
    QVERIFY2(clash.isEmpty(), qPrintable(clash));
    QVERIFY(menus > 5);
    // The Search menu's items, each by its own letter.
    QVERIFY(MenuItem(form, "&Search", "Searc&h..."));
    QVERIFY(MenuItem(form, "&Search", "Search &again in page"));
    QVERIFY(MenuItem(form, "&Search", "Search again in the &ebook..."));
    QVERIFY(MenuItem(form, "&Search", "Search by &keyword..."));
  }

  // "Printer settings..." is the printer set-up, not the print dialog.
  void printerSettingsIsThePrinterSetup() {
    const std::string book = SampleBook();
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    QAction* settings = MenuItem(form, "&File", "Printer se&ttings...");
    QVERIFY(settings);
    QString caption, button;
    bool pageRange = true;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      caption = d->windowTitle();
      pageRange = d->testOption(QAbstractPrintDialog::PrintPageRange);
      if (auto* box = d->findChild<QDialogButtonBox*>(); box && box->button(QDialogButtonBox::Ok))
        button = box->button(QDialogButtonBox::Ok)->text();
      d->reject();
    });
    settings->trigger();
    QCOMPARE(caption, QString("Printer setup"));
    QCOMPARE(button, QString("OK"));
    QVERIFY(!pageRange);
    QVERIFY(!form.Document().Modified);
    form.close();
  }

  void pageSwitchOpensAtThatPage() {
    const std::string book = SampleBook();
    TMainForm form(ParseReadingCommandLine({book, "/page=2"}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.CurrentFile(), book);
    QCOMPARE(form.Editor()->MainPageNumber(), 2);
    form.close();
  }

  void scrollingKeysGoToThePage() {
    const std::string book = SampleBook();
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenEbook(book);
    form.FollowZettarLink("zettar://" + book + "|1");
    QCOMPARE(form.HistoryCombo()->count(), 2);
    QComboBox* combo = form.HistoryCombo();
    combo->setFocus();
    QVERIFY(combo->hasFocus());
    const int before = combo->currentIndex();
    QTest::keyClick(combo, Qt::Key_Up);  // would pick the item before
    QCOMPARE(combo->currentIndex(), before);
    QVERIFY(form.Editor()->ActiveControl());
    QCOMPARE(QApplication::focusWidget(), form.Editor()->ActiveControl());
    // Other keys stay where they are typed: choosing a browsed page in the combo shows it.
    TypeAddress(combo, combo->itemText(0));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(form.Editor()->MainPageNumber(), 0);
    QCOMPARE(form.History().Items().size(), size_t(2));
    form.close();
  }

  void splashGoesWithItsTimerOrForABrochure() {
    QPointer<QWidget> splash = new QWidget;
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.SetSplash(splash);
      QCOMPARE(form.Splash(), splash.data());
      form.SplashTimerTimer();
      QVERIFY(splash.isNull());
    }
    splash = new QWidget;
    TMainForm brochure(ParseReadingCommandLine({"BROCHURE.KDX"}), "/nowhere");
    brochure.SetSplash(splash);
    brochure.show();
    QVERIFY(QTest::qWaitForWindowExposed(&brochure));
    QVERIFY(splash.isNull());
    QCOMPARE(brochure.windowTitle(), QString("Vellumark brochure"));  // the brochure's own title
    brochure.close();
  }

  // The Copy menu waits for a document; the tool bars stand where the reader left them last time.
  void copyMenuAndToolBarsBetweenRuns() {
    const std::string book = SampleBook();
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QAction* copy = nullptr;
      for (QAction* m : form.menuBar()->actions())
        if (m->text() == "C&opy") copy = m;
      QVERIFY(copy && !copy->isEnabled());
      form.OpenEbook(book);
      QVERIFY(copy->isEnabled());
      auto* history = form.findChild<QToolBar*>("ToolbarHistory");
      QCOMPARE(form.toolBarArea(history), Qt::TopToolBarArea);
      form.addToolBar(Qt::LeftToolBarArea, history);
      QVERIFY(form.close());
    }
    TMainForm again(ParseReadingCommandLine({}), "/nowhere");
    QCOMPARE(again.toolBarArea(again.findChild<QToolBar*>("ToolbarHistory")), Qt::LeftToolBarArea);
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

  // The window is named after the e-book's title; an e-book without one after its file.
  void captionNamesTheEbooksTitle() {
    const std::string path = dir_.path().toStdString() + "/travels.kdx";
    {
      TKDXset doc;
      doc.NewDocument();
      doc.Header().SetTitle("Travels in Italy");
      QVERIFY(doc.SaveToFile(path));
    }
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.OpenEbook(path);
    // The title and the program's name, nothing more (no placeholder address).
    QCOMPARE(form.windowTitle(), "Travels in Italy - " + QApplication::applicationName());
  }

  void openShowsCaptionAndRemembersFiles() {
    const std::string plain = MakeBook("Plain book.kdx", false, false);
    QVERIFY(!plain.empty());
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.OpenEbook(plain);
      QCOMPARE(form.windowTitle().left(13), QString("Plain book - "));  // the e-book's title
      QCOMPARE(form.LockLevelValue(), 0);
      QCOMPARE(form.Recent().Files(), std::vector<std::string>{plain});
      ScriptedPrompts prompts;
      form.OpenEbook(dir_.path().toStdString() + "/gone.kdx");
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"File not found: " + dir_.path().toStdString() + "/gone.kdx"});
      QCOMPARE(form.CurrentFile(), plain);
      // A file that is no e-book (an empty one too) is said so, and the open e-book stays with its caption.
      for (const auto& [name, size] : {std::pair{"broken.kdx", 4000}, {"empty.kdx", 0}}) {
        const std::string broken = dir_.path().toStdString() + "/" + name;
        {
          QFile f(QString::fromStdString(broken));
          QVERIFY(f.open(QIODevice::WriteOnly));
          f.write(QByteArray(size, 'x'));
        }
        form.OpenEbook(broken);
        QCOMPARE(prompts.Texts().back(), "Error reading file: " + broken);
        QCOMPARE(form.CurrentFile(), plain);
        QCOMPARE(form.windowTitle().left(13), QString("Plain book - "));  // the e-book's title
      }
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

  void relativeNameIsKeptWhole() {
    const std::string book = MakeBook("Relative.kdx", false, false);
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.OpenEbook("./Relative.kdx");
    QDir::setCurrent(before);
    QCOMPARE(form.CurrentFile(), book);
    QCOMPARE(form.Document().KDXFileName(), book);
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

  // Another e-book opened in place of a large one (File > Open, a recent file, a drop, a link into it):
  // once it is open, the memory the large one's contents were read into goes back to the system but a
  // few blocks; the large e-book opened again has its pages as they were.
  void openingAnotherEbookGivesBackTheLargeOnesMemory_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("File > Open") << "open";
    QTest::newRow("a recent file") << "recent";
    QTest::newRow("a dropped file") << "drop";
    QTest::newRow("a link into it") << "link";
  }
  void openingAnotherEbookGivesBackTheLargeOnesMemory() {
    QFETCH(QString, route);
    constexpr int kPages = 12;  // each text (1 MiB) fills a block of its own
    const std::string large = dir_.path().toStdString() + "/large-" + std::string(QTest::currentDataTag()) + ".kdx";
    std::string text = "<Z S0 >" + std::string((size_t(1) << 20) - 8, 'w') + '\0';
    {
      TKDXset doc;
      doc.NewDocument();
      for (int i = 0; i < kPages; ++i) {
        text[7] = char('A' + i);
        kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(text);
      }
      QVERIFY(doc.SaveToFile(large));
    }
    const std::string small = MakeBook("small-" + std::string(QTest::currentDataTag()) + ".kdx", false, false);
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    TRecordBlock::GiveBackKept(0);  // none kept from the cases before
    const int64_t before = TRecordBlock::MappedBytes();
    const int64_t block = int64_t(TRecordBlock::kBytes);
    form.OpenEbook(small);  // in the recent files
    form.OpenEbook(large);
    QCOMPARE(form.CurrentFile(), large);
    QVERIFY(TRecordBlock::MappedBytes() >= before + kPages * block);
    ScriptedPrompts prompts;
    if (route == "open") {
      prompts.QueueFile(true, small);
      QAction* open = MenuItem(form, "&File", "&Open...");
      QVERIFY(open);
      open->trigger();
    } else if (route == "recent") {
      QAction* item = MenuItem(form, "&File", QString::fromStdString(small));
      QVERIFY(item);
      item->trigger();
    } else if (route == "drop") {
      form.EditorDropFile({QString::fromStdString(small)});
    } else {
      form.FollowZettarLink("zettar://" + small);  // to its cover
    }
    QCOMPARE(form.CurrentFile(), small);
    QCOMPARE(form.Document().KDXFileName(), small);
    // The file question of File > Open, and nothing else asked.
    QCOMPARE(prompts.Records().size(), size_t(route == "open" ? 1 : 0));
    if (route == "open") QCOMPARE(int(prompts.Records()[0].what), int(ScriptedPrompts::Record::File));
    QVERIFY2(TRecordBlock::MappedBytes() <= before + 5 * block,
             qPrintable(QString::number((TRecordBlock::MappedBytes() - before) / block)));
    form.OpenEbook(large);
    QCOMPARE(form.CurrentFile(), large);
    QCOMPARE(form.Document().ObjectCount(testoHtml), kPages);
    for (int i = 0; i < kPages; i += kPages - 1) {
      text[7] = char('A' + i);
      QVERIFY(form.Document().GetObject(testoHtml, i)->FirstMemoryStream()->AsString() == text);
    }
  }

  // Settings that cannot be written are told once, naming the file, however many values the window
  // writes; the window works all the same, and a store that can be written again is used again.
  void unwritableSettingsAreTold() {
    const std::string book = MakeBook("told.kdx", false, false);
    const std::string store = RegistryStore::Open(RegistryRoot::CurrentUser).FileName();
    fs::remove(store);
    fs::create_directories(store);  // a folder where the file should be: nothing can be written there
    RegistryStore::ResetAll();
    ScriptedPrompts prompts;
    {
      TMainForm form(ParseReadingCommandLine({}), "/nowhere");
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      form.OpenEbook(book);
      QCOMPARE(form.CurrentFile(), book);
      form.close();
    }
    QCOMPARE(prompts.Texts(), (std::vector<std::string>{"The settings could not be saved: " + store + " cannot be written."}));
    fs::remove_all(store);
    RegistryStore::ResetAll();
    WriteOption("AtStartBlank", "1");
    QCOMPARE(ReadOption("AtStartBlank"), std::string("1"));
    QCOMPARE(prompts.Texts().size(), size_t(1));
  }

  // Right clicks through the window: the page's text gets the frame's menu, whose "Select all" and
  // "Copy" act on the text clicked; a table cell gets the table's menu ("Select text in cell" takes that
  // cell's text only); a form button's menu follows the button's link.
  void popupMenusActOnWhatWasClicked() {
    RegisterTextBoxLayer();
    RegisterConvertLayer();
    const std::string path = dir_.path().toStdString() + "/popups.kdx";
    int secondPage = -1, buttonPage = -1;
    {
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* first = kdxtest::AddObject(doc, testoHtml);
      TKDXoggetto* second = kdxtest::AddObject(doc, testoHtml);
      second->SetFirstStreamText(std::string("<Z S0 >Second page") + '\0');
      secondPage = second->Index();
      TKDXoggetto* link = kdxtest::AddObject(doc, internetLink);
      link->SetName("zettar://" + path + "|" + std::to_string(second->Index()));
      TKDXoggetto* button = kdxtest::AddObject(doc, bottoneCGI);
      button->Record().SetU8(4, 5);
      button->Record().SetStr(17, 79, "next");
      button->Record().SetStr(97, 79, "Next");
      button->Record().SetI32(177, -1);
      button->Record().SetI32(181, link->Number());
      char marker[16];
      std::snprintf(marker, sizeof marker, "<$%08x>", static_cast<uint32_t>(button->Number()));
      first->SetFirstStreamText(std::string("<Z S0 >Words to read on the page") + '\0');
      TKDXoggetto* withButton = kdxtest::AddObject(doc, testoHtml);
      withButton->SetFirstStreamText(std::string("<Z S0 >Go on<Z S0 >") + marker + '\0');
      buttonPage = withButton->Index();
      for (TKDXoggetto* page : {first, second, withButton}) page->Record().SetU8(195, 2);  // text in today's form
      doc.Header().SetCoverPage(first->Index());
      QVERIFY(doc.SaveToFile(path));
    }
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.resize(900, 640);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(path);
    TKDXframeSet* editor = form.Editor();
    TKDXbox* box = editor->ActiveBox();
    QVERIFY(box);
    // Right-clicks w at p and picks the item of the menu that opens; the menu's name is returned.
    auto choose = [&](QWidget* w, QPoint p, const QString& caption) -> QString {
      // Through the window, as the system delivers a click: the press also asks for the context menu.
      QTest::qWait(20);  // the page places its controls
      QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, w->mapTo(&form, p));
      QMenu* menu = nullptr;
      [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
      if (!menu) return QString();
      QAction* item = nullptr;
      for (QAction* a : menu->actions())
        if (a->text() == caption) item = a;
      if (!item) {
        menu->hide();
        return "no " + caption + " in " + menu->objectName();
      }
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
      [&] { QTRY_VERIFY(!menu->isVisible()); }();
      return menu->objectName();
    };
    const QPoint onText(6, box->height() > 12 ? 8 : box->height() / 2);
    QCOMPARE(choose(box, onText, "&Select all"), QString("PopupMenuCorniceUnica"));
    QVERIFY(box->SelExists);
    QGuiApplication::clipboard()->clear();
    QCOMPARE(choose(box, onText, "&Copy"), QString("PopupMenuCorniceUnica"));
    QVERIFY2(QGuiApplication::clipboard()->text().contains("Words to read on the page"),
             qPrintable(QGuiApplication::clipboard()->text()));

    form.FollowZettarLink("zettar://" + path + "|" + std::to_string(buttonPage));
    QCOMPARE(editor->MainPageNumber(), buttonPage);
    auto* button = editor->findChild<TMyyButton*>();
    QVERIFY(button && button->PushButton());
    QCOMPARE(choose(button->PushButton(), QPoint(4, 4), "&Follow link..."), QString("PopupMenuButton"));
    QTRY_COMPARE(editor->MainPageNumber(), secondPage);

    // The sample's table: a cell's own text, not the page's. Its cells are right-clicked as the page shows
    // them first, before any of them was used.
    const std::string sample = SampleBook();
    form.OpenEbook(sample);
    TKDXoggetto* tables = nullptr;
    for (int i = 0; i < form.Document().ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* p = form.Document().GetObject(testoHtml, i); p && p->GetName() == "Pictures and tables") tables = p;
    QVERIFY(tables);
    editor->SetMainPageNumber(tables->Index());
    QTest::qWait(20);
    TKDXbox* page = editor->ActiveBox();
    const QList<TMyyTable*> shownTables = page ? page->findChildren<TMyyTable*>() : QList<TMyyTable*>();
    QVERIFY(!shownTables.isEmpty());
    TMyyTable* table = shownTables.front();
    auto cellText = [table](int column) {
      const InlineObjectView::Cell* c = table->Cell(0, column);
      return c && !c->paragraphs.empty() ? QString::fromLatin1(c->paragraphs.front()->Text().c_str()) : QString();
    };
    const QString text = cellText(0), besideText = cellText(1);
    QVERIFY(!text.isEmpty() && !besideText.isEmpty());
    const QRect first = table->CellRect(0, 0);
    const QPoint inCell = first.topLeft() + QPoint(4, first.height() / 2);
    QCOMPARE(choose(table, inCell, "Select &text in cell"), QString("PopupMenuTabella"));
    TKDXbox* cell = table->CellBoxAt(0, 0);
    QVERIFY(cell && cell->SelExists);
    QGuiApplication::clipboard()->clear();
    QCOMPARE(choose(table, inCell, "&Copy"), QString("PopupMenuTabella"));
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains(text) && !copied.contains(besideText), qPrintable(copied));
    form.close();
  }

  // The sample with the word of its table's cell "Ebook" (row 1, column 0) made a link to the cover, as
  // book in the folder of the sample. With header, the page holding the table is also the e-book's header,
  // shown above the text of the page "Writing an ebook".
  std::string SampleWithLinkInCell(const std::string& name, bool header = false) {
    const std::string folder = dir_.path().toStdString() + "/sample";
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    TKDXset doc;
    doc.NewDocument();
    BuildSampleEbook(doc);
    for (int i = 0; i < doc.ObjectCount(testoHtml); ++i) {
      TKDXoggetto* page = doc.GetObject(testoHtml, i);
      if (!page || page->GetName() != "Pictures and tables") continue;
      std::string text = kdxtest::FirstContent(page);
      const size_t cover = text.find("cover<%>"), cell = text.find(" >Ebook<T>");
      if (cover == std::string::npos || cover < 11 || cell == std::string::npos) return {};
      const std::string marker = text.substr(cover - 11, 11);
      text.replace(cell, 10, " >" + marker + "Ebook<%><T>");
      page->SetFirstStreamText(text);
      if (header) {
        doc.Header().SetHeaderPage(page->Index());
        HeaderFooter{HeaderFooter::DocumentPart, HeaderFooter::None}.WriteTo(doc.GetObject(testoHtml, 1)->Record());
      }
    }
    return doc.SaveToFile(path) ? path : std::string();
  }

  // A left click in a cell of a table read from a file (no cell has a text box yet) reaches that cell, as
  // one in the page's text: a link there is followed, a drag selects the cell's words, and after the click
  // the menu key opens the cell's menu, whose items select and copy that cell's text alone.
  void leftClickReachesACell_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("link in a cell") << "link";
    QTest::newRow("link in a cell of the header shown on a page") << "header link";
    QTest::newRow("click, then the menu key") << "menu key";
    QTest::newRow("drag over a cell's words, then the menu key") << "drag";
  }

  void leftClickReachesACell() {
    QFETCH(QString, route);
    RegisterTextBoxLayer();
    RegisterConvertLayer();
    static int books = 0;
    const std::string book = SampleWithLinkInCell("cells" + std::to_string(++books) + ".kdx", route == "header link");
    QVERIFY(!book.empty());
    TMainForm form(ParseReadingCommandLine({}), "/nowhere");
    form.resize(900, 640);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenEbook(book);
    TKDXframeSet* editor = form.Editor();
    const int cover = editor->MainPageNumber();
    TKDXoggetto* tables = nullptr;
    for (int i = 0; i < form.Document().ObjectCount(testoHtml); ++i)
      if (TKDXoggetto* p = form.Document().GetObject(testoHtml, i); p && p->GetName() == "Pictures and tables") tables = p;
    QVERIFY(tables && tables->Index() != cover);
    // The header's table is shown on the page "Writing an ebook" (the page after the cover).
    editor->SetMainPageNumber(route == "header link" ? 1 : tables->Index());
    QTest::qWait(20);  // the page places its controls
    TKDXbox* page = editor->ActiveBox();
    const QList<TMyyTable*> shown = page ? page->findChildren<TMyyTable*>() : QList<TMyyTable*>();
    QVERIFY(!shown.isEmpty());
    TMyyTable* table = shown.front();
    // In the page's text first, as a reader does before turning to the table.
    const QPoint onText = hand::InWindow(page, QPoint(6, page->height() > 12 ? 8 : page->height() / 2));
    hand::MoveTo(&form, onText);
    hand::Press(&form, onText);
    hand::Release(&form, onText);
    auto inCell = [table](int r, int c, int x) {
      const QRect cell = table->CellRect(r, c);
      return hand::InWindow(table, QPoint(cell.left() + x, cell.center().y()));
    };
    auto click = [&](QPoint at, QWidget* window = nullptr) {
      if (!window) window = &form;
      hand::MoveTo(window, at);
      hand::Press(window, at);
      hand::Release(window, at);
    };
    // The menu key, as the window system hands it to the window; the menu that opens, nullptr when none.
    auto menuKey = [&]() -> QMenu* {
      QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint());
      QApplication::sendEvent(form.windowHandle(), &request);
      QMenu* menu = nullptr;
      [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
      return menu;
    };
    auto pick = [&](QMenu* menu, const QString& caption) {
      QAction* item = nullptr;
      for (QAction* a : menu->actions())
        if (a->text() == caption) item = a;
      if (!item) return false;
      click(menu->actionGeometry(item).center(), menu);
      return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 3000);
    };
    if (route == "link" || route == "header link") {
      QCOMPARE(table->IsInactive(), route == "header link");
      click(inCell(1, 0, 24));  // on the word, past the cell's padding
      QTRY_COMPARE(editor->MainPageNumber(), cover);
      form.close();
      return;
    }
    int row = 1, column = 1;
    QString expected = ".kdx";
    if (route == "menu key") {
      click(inCell(row, column, 8));
    } else {
      row = 2;
      expected = "stored inside the ebook";
      hand::Drag(&form, inCell(row, column, 2), inCell(row, column, table->CellRect(row, column).width() - 2), 8);
    }
    QMenu* menu = menuKey();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QString("PopupMenuTabella"));
    // The table's menu, opened on the clicked cell: its items act on that cell alone, not the whole table.
    if (route == "menu key") {
      QVERIFY(pick(menu, "Select &text in cell"));
      QVERIFY(table->CellBoxAt(row, column)->SelExists);
      menu = menuKey();
      QVERIFY(menu);
    }
    QGuiApplication::clipboard()->clear();
    QVERIFY(pick(menu, "&Copy"));
    const QString copied = QGuiApplication::clipboard()->text();
    // The drag starts at the cell's first word and may stop short of the last letter.
    QVERIFY2(!copied.isEmpty() && copied.size() >= expected.size() - 1 && expected.startsWith(copied),
             qPrintable(copied));
    form.close();
  }
};

QTEST_MAIN(TestReadingWindow)
#include "tst_readingwindow.moc"
