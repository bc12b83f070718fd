// Following links in both programs' windows through their viewer's link event: programs started only
// after the question, pages, other e-books, web addresses, separate, new and pop-up windows and the
// links that close them.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QComboBox>
#include <QTimer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "authoring/AuthoringMain.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/HexText.h"
#include "common/OptionStore.h"
#include "dialogs/DialogPackages.h"
#include "dialogs/exchange/TFimp.h"
#include "common/WindowDescription.h"
#include "common/system/ProgramProfile.h"
#include "dialogs/search/TFcerca.h"
#include "dialogs/viewer/TFdemo.h"
#include "dialogs/viewer/TFseparato.h"
#include "document/PageRecord.h"
#include "document/SpecialLinkRecord.h"
#include "document/TKDXset.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/links/TFFiles.h"
#include "platform/ModalDialogs.h"
#include "platform/RegistryStore.h"
#include "platform/Streams.h"
#include "platform/UserPrompts.h"
#include "reader/InstanceServer.h"
#include "reader/TMainForm.h"
#include "support/MenuBarHand.h"
#include "support/DocumentObjects.h"
#include "views/PrintFixture.h"
#include "textbox/LinkAddress.h"
#include "textbox/TKDXbox.h"
#include "textbox/TextBoxLayer.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyyFloating.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {

// One of the two programs' main windows on a document.
struct ProgramWindow {
  std::unique_ptr<vellum::TMainForm> authoring;
  std::unique_ptr<reader::TMainForm> reading;

  ProgramWindow(bool author, const std::string& book) {
    if (author) {
      SetProgramProfile(ProgramProfile::Authoring);
      const StartRequest request = ParseCommandLine({book});
      AuthoringStartup(request);
      authoring = std::make_unique<vellum::TMainForm>(request);
      authoring->show();
      authoring->Action(CommandId::ReadOnly)->trigger();  // links are followed in preview
    } else {
      SetProgramProfile(ProgramProfile::Reading);
      reading = std::make_unique<reader::TMainForm>(reader::ParseReadingCommandLine({book}), "/nowhere");
      reading->show();
    }
  }
  ~ProgramWindow() {
    if (authoring) authoring->State().modified = false;
  }
  QWidget* Window() const { return authoring ? static_cast<QWidget*>(authoring.get()) : reading.get(); }
  TKDXCustomFrameSet* Viewer() const {
    return authoring ? static_cast<TKDXCustomFrameSet*>(authoring->Editor()) : reading->Editor();
  }
  TKDXset& Document() const { return *Viewer()->LinkedKDXset(); }
  // The link object of the kind, in the order the fixture made them.
  TKDXoggetto* Link(int kind, int index) const { return Document().GetObject(kind, index); }
  // Follows the link as a click on it in the first box of the page does.
  void Follow(TKDXoggetto* link) const {
    TKDXCustomFrameSet* v = Viewer();
    const auto views = v->FrameList();
    QObject* source = views.empty() ? static_cast<QObject*>(v) : views.front()->MainBox();
    v->PostLinkActivation(source, link);
    QCoreApplication::processEvents();
  }
};

// Internet links of the fixture, by index.
enum Web { RunScript, ProgOption, ProgMissing, RunMissing, WebAddress, SamePage, OtherBook, MailAddress, OtherBookPage };
// Special links of the fixture, by index.
enum Special { NamedNotes, NewWindow, PopupWindow, CloseNotes, CloseMain, FixedWindow, KeywordSearch, DemoWindowLink, TargetTable };
// The special links from TargetTable on: each target kind shown in each window kind.
enum TargetKind { PageTarget, AddressTarget, EbookTarget, StoredFileTarget, TargetKinds };
const uint8_t kTableWindows[] = {SpecialLinkRecord::NamedWindow, SpecialLinkRecord::NewBrowserWindow, SpecialLinkRecord::Popup};

// Follows the link as a click on it in the window's page does.
void FollowIn(TFseparato* s, TKDXoggetto* link) {
  const auto views = s->Viewer()->FrameList();
  QVERIFY(!views.empty());
  s->Viewer()->PostLinkActivation(views.front()->MainBox(), link);
  QCoreApplication::processEvents();
}

TFcerca* SearchForm() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* f = qobject_cast<TFcerca*>(w); f && f->isVisible()) return f;
  return nullptr;
}

QAction* MenuItem(QWidget* window, const char* name) {
  auto* a = window->findChild<QAction*>(name);
  if (!a) qWarning("no menu item %s", name);
  return a;
}

// The window's tool button with the hint ("Previous", "Next").
QToolButton* ToolButton(QWidget* window, const QString& hint) {
  for (QToolBar* bar : window->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->toolTip() == hint)
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) return button;
  return nullptr;
}

// Clicks that tool button as a hand does, on the widget found under the pointer.
void ClickToolButton(QWidget* window, const QString& hint) {
  QToolButton* button = ToolButton(window, hint);
  QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(hint));
  const QPoint global = button->mapToGlobal(button->rect().center());
  QWidget* under = QApplication::widgetAt(global);
  QCOMPARE(under, static_cast<QWidget*>(button));
  const QPoint at = under->mapFromGlobal(global);
  QTest::mousePress(under, Qt::LeftButton, {}, at);
  QTest::mouseRelease(under, Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
}

// The ways the author reaches a timed page in preview.
enum SlideRoute { SwitchToPreview, CoverShown, ContentsShown, CoverButton, ContentsButton, PreviousButton,
                  NextButton, PageBoxThenPreview, HistoryBox, HistoryBoxShown, ReopenInPreview };

void CloseSeparateWindows() {
  for (TFseparato* w : TFseparato::All()) w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TstLinkFollowing : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string book_, other_, paged_, script_, marker_;

  std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

  void AddWeb(TKDXset& doc, const std::string& text) { kdxtest::AddObject(doc, internetLink)->SetName(text); }
  void AddSpecial(TKDXset& doc, uint8_t subType, uint8_t window, int32_t target, int32_t anchor, const std::string& name,
                  const WindowDescription* d = nullptr) {
    TKDXoggetto* o = kdxtest::AddObject(doc, speclink);
    SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(o->Record());
    r.subType = subType;
    r.targetWindow = window;
    r.target = target;
    r.anchor = anchor;
    r.windowName = name;
    r.WriteTo(o->Record());
    if (d) {
      auto s = std::make_unique<TMemoryStream>();
      d->WriteTo(*s);
      o->SetFirstStream(std::move(s));
    }
  }

  bool Marked() const { return fs::exists(marker_); }

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    RegistryStore::ResetAll();
    RegisterTextBoxLayer();
    RegisterDialogPackages();  // the authoring window's search form
    marker_ = Path("ran.txt");
    script_ = Path("tool.sh");
    {
      std::ofstream s(script_);
      // The marker appears whole (written beside it, then renamed), so a test that sees it reads its line.
      s << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << marker_ << ".part' && mv '" << marker_ << ".part' '"
        << marker_ << "'\n";
    }
    fs::permissions(script_, fs::perms::owner_all);
    book_ = Path("book.kdx");
    other_ = Path("other.kdx");
    {
      TKDXset doc;
      doc.NewDocument();
      QVERIFY(doc.SaveToFile(other_));
    }
    paged_ = Path("paged.kdx");
    {
      TKDXset doc;
      doc.NewDocument();
      while (doc.ObjectCount(testoHtml) < 3) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Paged") + '\0');
      for (int p = 0; p < 3; ++p) doc.GetObject(testoHtml, p)->SetName("Paged " + std::to_string(p));
      QVERIFY(doc.SaveToFile(paged_));
    }
    TKDXset doc;
    doc.NewDocument();
    while (doc.ObjectCount(testoHtml) < 4) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Text") + '\0');
    for (int p = 0; p < 4; ++p) doc.GetObject(testoHtml, p)->SetName("Page " + std::to_string(p));
    AddWeb(doc, "run:tool.sh");  // relative to the e-book's folder
    AddWeb(doc, "prog:\\Tools\\linker?--from-link");
    AddWeb(doc, "prog:\\Tools\\nothing");
    AddWeb(doc, "run:missing.sh");
    AddWeb(doc, "http://example.org/");
    AddWeb(doc, "zettar://" + book_ + "|2");
    AddWeb(doc, "zettar://" + other_);
    AddWeb(doc, "mailto:a@b.org?subject=Hi%20you&attach=~/.ssh/id_rsa&Cc=c@b.org&body=a%26b&%61ttachment=/x&BCC=d@b.org&to=e@b.org#f");
    AddWeb(doc, "zettar://" + paged_ + "|2");
    AddSpecial(doc, SpecialLinkRecord::Jump, SpecialLinkRecord::NamedWindow, 2, -1, "Notes");
    AddSpecial(doc, SpecialLinkRecord::Jump, SpecialLinkRecord::NewBrowserWindow, 3, -1, "");
    WindowDescription pop;
    pop.width = 200;
    pop.height = 150;
    AddSpecial(doc, SpecialLinkRecord::Jump, SpecialLinkRecord::Popup, 1, -1, "", &pop);
    AddSpecial(doc, SpecialLinkRecord::CloseWindow, 0, -1, -1, "Notes");
    AddSpecial(doc, SpecialLinkRecord::CloseWindow, 0, -1, SpecialLinkRecord::CloseMainWindow, "");
    WindowDescription fixed;
    fixed.left = 30;
    fixed.top = 40;
    fixed.width = 320;
    fixed.height = 240;
    fixed.toolBar = true;
    AddSpecial(doc, SpecialLinkRecord::Jump, SpecialLinkRecord::IndependentWindow, 3, -1, "Fixed", &fixed);
    AddSpecial(doc, SpecialLinkRecord::KeywordWindow, 0, -1, -1, "");
    AddSpecial(doc, SpecialLinkRecord::Jump, SpecialLinkRecord::NamedWindow, 1, -1, TFdemo::kWindowName);
    for (int target = 0; target < TargetKinds; ++target) {
      const ObjectNumber number = target == PageTarget      ? MakeObjectNumber(testoHtml, 2)
                                  : target == AddressTarget ? MakeObjectNumber(internetLink, WebAddress)
                                  : target == EbookTarget   ? MakeObjectNumber(internetLink, OtherBook)
                                                            : MakeObjectNumber(genLink, 0);
      for (uint8_t window : kTableWindows) AddSpecial(doc, SpecialLinkRecord::Jump, window, number, -1, "Table");
    }
    for (const char* name : {"notes.txt", "notes.vlmtest"}) {
      std::ofstream(Path(name)) << "stored words";
      QVERIFY(doc.AddFileObject(Path(name)));
      fs::remove(Path(name));
    }
    QVERIFY(doc.SaveToFile(book_));
  }

  void init() {
    fs::remove(marker_);
    WriteRegistryValue("\\Tools\\", "linker", script_);
  }
  void cleanup() { CloseSeparateWindows(); }

  // "run:" and "prog:" links in both programs: the question names the program and its arguments; only
  // Yes starts it (the program writes its arguments to the marker file).
  void programLinksAskFirst_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<int>("link");
    QTest::addColumn<bool>("yes");
    for (bool author : {true, false})
      for (int link : {int(RunScript), int(ProgOption)})
        for (bool yes : {true, false})
          QTest::addRow("%s %s %s", author ? "authoring" : "reading", link == RunScript ? "run:" : "prog:", yes ? "Yes" : "No")
              << author << link << yes;
  }
  void programLinksAskFirst() {
    QFETCH(bool, authoring);
    QFETCH(int, link);
    QFETCH(bool, yes);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    const fs::path cwd = fs::current_path();
    prompts.QueueAnswer(yes ? PromptAnswer::Yes : PromptAnswer::No);
    w.Follow(w.Link(internetLink, link));
    const auto texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(texts[0].find(script_) != std::string::npos, texts[0].c_str());
    if (link == ProgOption) {
      QVERIFY(texts[0].find("\"--from-link\"") != std::string::npos);
      QVERIFY(texts[0].find("params") != std::string::npos);
    } else {
      QVERIFY(texts[0].find("(none)") != std::string::npos);
    }
    if (yes) {
      QTRY_VERIFY(Marked());
      if (link == ProgOption) {
        std::ifstream in(marker_);
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        QCOMPARE(first, std::string("--from-link"));
        QVERIFY(fs::exists(second));  // the link's field list
      }
    } else {
      QTest::qWait(300);
      QVERIFY(!Marked());
    }
    QCOMPARE(fs::current_path(), cwd);
  }

  // A "prog:" option that holds nothing and a "run:" file that is not there start nothing and say so.
  void missingProgramsAreReported_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("message");
    for (bool author : {true, false}) {
      QTest::addRow("%s empty option", author ? "authoring" : "reading")
          << author << int(ProgMissing) << "The registry key is empty! (\\Tools\\nothing)";
      QTest::addRow("%s missing file", author ? "authoring" : "reading")
          << author << int(RunMissing) << "Error in file opening: missing.sh";
    }
  }
  void missingProgramsAreReported() {
    QFETCH(bool, authoring);
    QFETCH(int, link);
    QFETCH(QString, message);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    w.Follow(w.Link(internetLink, link));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{message.toStdString()});
    QVERIFY(!Marked());
  }

  // A program that cannot start is reported after the Yes.
  void aFailedStartIsReported() {
    ScriptedPrompts prompts;
    WriteRegistryValue("\\Tools\\", "linker", Path("not-a-program"));
    ProgramWindow w(false, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    prompts.QueueAnswer(PromptAnswer::Yes);
    w.Follow(w.Link(internetLink, ProgOption));
    const auto texts = prompts.Texts();
    QCOMPARE(texts.size(), size_t(2));
    QCOMPARE(texts[1], "Cannot start the program " + Path("not-a-program"));
  }

  // Pages of this e-book, another e-book at its cover, and web addresses (opened without a question).
  void documentAndWebLinks_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void documentAndWebLinks() {
    QFETCH(bool, authoring);
    ScriptedPrompts prompts;
    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& u) { opened.push_back(u); });
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    w.Follow(w.Link(internetLink, SamePage));
    QCOMPARE(w.Viewer()->MainPageNumber(), 2);
    // Pages shown in preview, here or in a separate window, leave the e-book unmodified.
    if (authoring) {
      w.Follow(w.Link(speclink, NamedNotes));
      QVERIFY(!WindowModified(w.authoring->Context()));
      CloseSeparateWindows();
    }
    w.Follow(w.Link(internetLink, WebAddress));
    QCOMPARE(opened, std::vector<QUrl>{QUrl("http://example.org/")});
    // A mail link goes on with its address, subject, body, cc and bcc, and nothing that names a file.
    w.Follow(w.Link(internetLink, MailAddress));
    QCOMPARE(opened.size(), size_t(2));
    QCOMPARE(opened.back().toString(QUrl::FullyEncoded),
             QString("mailto:a@b.org?subject=Hi%20you&Cc=c@b.org&body=a%26b&BCC=d@b.org"));
    opened.pop_back();
    // Where no browser can start, the user is told.
    SetCheckedDesktopOpener([](const QUrl&) { return false; });
    w.Follow(w.Link(internetLink, WebAddress));
    SetDesktopOpener([&](const QUrl& u) { opened.push_back(u); });
    QCOMPARE(prompts.Texts(), std::vector<std::string>{"No program could be started to open:\rhttp://example.org/\rIs a web browser installed?"});
    prompts.Clear();
    // The authoring program asks about its own changes first (No: not saved, the other e-book opens).
    if (authoring) {
      w.authoring->State().modified = true;
      prompts.QueueAnswer(PromptAnswer::No);
    }
    w.Follow(w.Link(internetLink, OtherBook));
    QCOMPARE(w.Document().KDXFileName(), other_);
    QCOMPARE(w.Viewer()->MainPageNumber(), 0);  // its cover
    SetDesktopOpener(nullptr);
    QCOMPARE(prompts.Texts(), authoring ? std::vector<std::string>{"I will load a new file. \rDo you want to save current one?"}
                                        : std::vector<std::string>{});
  }

  // Previous and Next go across e-books in both programs: after a page and a link into another e-book,
  // Previous opens the first e-book again at that page (in the authoring program after the save
  // question: Yes saves, and the e-book read back holds what was saved), and Next the other again.
  // The history holds only the places reached: a link to a page of the other e-book records that page,
  // not the cover shown while the e-book opens, so one Previous leads back; a link to the other e-book
  // itself records its cover.
  void historyAcrossEbooks_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<bool>("toPage");
    for (bool author : {true, false})
      for (bool toPage : {false, true})
        QTest::addRow("%s, to the %s", author ? "authoring" : "reading", toPage ? "other's page 2" : "other's cover")
            << author << toPage;
  }
  void historyAcrossEbooks() {
    QFETCH(bool, authoring);
    QFETCH(bool, toPage);
    ScriptedPrompts prompts;
    const std::string book = Path("history.kdx");
    fs::copy_file(book_, book, fs::copy_options::overwrite_existing);
    ProgramWindow w(authoring, book);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    const auto step = [&](bool back) { ClickToolButton(w.Window(), back ? "Previous" : "Next"); };
    const std::string target = toPage ? paged_ : other_;
    const int targetPage = toPage ? 2 : 0;
    QCOMPARE(w.Viewer()->MainPageNumber(), 0);
    w.Follow(w.Document().GetObject(testoHtml, 2));
    QCOMPARE(w.Viewer()->MainPageNumber(), 2);
    if (authoring) {
      w.Document().GetObject(testoHtml, 3)->SetName("Renamed before leaving");
      w.authoring->State().modified = true;
      prompts.QueueAnswer(PromptAnswer::Yes);
    }
    w.Follow(w.Link(internetLink, toPage ? OtherBookPage : OtherBook));
    QCOMPARE(w.Document().KDXFileName(), target);
    QCOMPARE(w.Viewer()->MainPageNumber(), targetPage);
    // The cover page an e-book without pages is given on showing is no change of the reader's, so
    // leaving it asks nothing.
    if (authoring) QVERIFY(!WindowModified(w.authoring->Context()));
    step(true);
    QCOMPARE(w.Document().KDXFileName(), book);
    QCOMPARE(w.Viewer()->MainPageNumber(), 2);
    if (authoring) QCOMPARE(w.Document().GetObject(testoHtml, 3)->GetName(), std::string("Renamed before leaving"));
    step(true);
    QCOMPARE(w.Document().KDXFileName(), book);
    QCOMPARE(w.Viewer()->MainPageNumber(), 0);
    step(false);
    QCOMPARE(w.Document().KDXFileName(), book);
    QCOMPARE(w.Viewer()->MainPageNumber(), 2);
    step(false);
    QCOMPARE(w.Document().KDXFileName(), target);
    QCOMPARE(w.Viewer()->MainPageNumber(), targetPage);
    // Nothing was recorded after the place the link reached.
    QVERIFY(!ToolButton(w.Window(), "Next")->isEnabled());
    QCOMPARE(prompts.Texts(), authoring ? std::vector<std::string>{"I will load a new file. \rDo you want to save current one?"}
                                        : std::vector<std::string>{});
  }

  // A slide chain as the slides dialog stores it runs in both programs: page 1 moves on to page 2 after
  // its second, page 2 to the cover.
  void slidesRun_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void slidesRun() {
    QFETCH(bool, authoring);
    ScriptedPrompts prompts;
    const std::string book = Path("slides.kdx");
    {
      TKDXset doc;
      QVERIFY(doc.LoadFromFile(book_));
      TimedChange{1, MakeObjectNumber(testoHtml, 2)}.WriteTo(doc.GetObject(testoHtml, 1)->Record());
      TimedChange{1, MakeObjectNumber(testoHtml, 0)}.WriteTo(doc.GetObject(testoHtml, 2)->Record());
      // A negative time ends the chain, as the slides dialog lists it: the cover keeps its next page.
      TimedChange{-1, MakeObjectNumber(testoHtml, 1)}.WriteTo(doc.GetObject(testoHtml, 0)->Record());
      QVERIFY(doc.SaveToFile(book));
    }
    ProgramWindow w(authoring, book);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    QCOMPARE(w.Viewer()->MainPageNumber(), 0);
    w.Follow(w.Document().GetObject(testoHtml, 1));
    QCOMPARE(w.Viewer()->MainPageNumber(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.Viewer()->MainPageNumber(), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.Viewer()->MainPageNumber(), 0, 5000);
    QTest::qWait(1500);
    QCOMPARE(w.Viewer()->MainPageNumber(), 0);
    QVERIFY(prompts.Texts().empty());
  }

  // A floating frame shows a page whose timed change leads on. While the page around the frame is being
  // edited the change waits, as the edited page's own does: the window stays on its page, however it
  // came into editing (opened so, or switched from preview after the frame's timer started).
  void floatingFrameSlideWaitsWhileEditing_data() {
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("opened in edit mode") << false;
    QTest::newRow("switched to edit mode from preview") << true;
  }
  void floatingFrameSlideWaitsWhileEditing() {
    QFETCH(bool, fromPreview);
    ScriptedPrompts prompts;
    const std::string book = Path("frame-slide.kdx");
    {
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* frame = kdxtest::AddObject(doc, inputStat);
      frame->SetStatus(18);
      frame->Record().SetI32(floatrec::Page, 1);
      frame->Record().SetI16(floatrec::Width, 300);
      frame->Record().SetI16(floatrec::Height, 120);
      frame->Record().SetU8(floatrec::Percent, 0);
      for (const std::string& t : {"<Z S0 >Outer " + kdxtest::ObjectMarker(frame) + " end", std::string("<Z S0 >Inside"),
                                   std::string("<Z S0 >Two")})
        kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(t + '\0');
      TimedChange{1, MakeObjectNumber(testoHtml, 2)}.WriteTo(doc.GetObject(testoHtml, 1)->Record());
      QVERIFY(doc.SaveToFile(book));
    }
    ProgramWindow w(true, book);  // opens in preview
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    TKDXCustomFrameSet* v = w.Viewer();
    QCOMPARE(v->MainPageNumber(), 0);
    if (!fromPreview) w.authoring->Action(CommandId::ReadOnly)->trigger();
    QTRY_VERIFY(!v->findChildren<TMyyFloating*>().isEmpty());
    TMyyFloating* f = v->findChildren<TMyyFloating*>().front();
    QCOMPARE(f->Inner()->MainPageNumber(), 1);
    if (fromPreview) {
      QTest::qWait(300);  // the frame's timer runs in preview
      w.authoring->Action(CommandId::ReadOnly)->trigger();
    }
    QVERIFY(!v->ReadOnly());
    QTest::qWait(1800);
    QCOMPARE(v->MainPageNumber(), 0);
    QVERIFY(!v->ReadOnly());
    QVERIFY(prompts.Texts().empty());
  }

  // A page whose timed change leads to itself shows itself again after every delay, not only after the
  // first: in the authoring preview, the reading window and the presentation player, on the page shown
  // first (the switch to preview, the window's opening, Play) and on a page a timed change led to.
  void slideToItsOwnPageRepeats_data() {
    QTest::addColumn<int>("viewer");
    QTest::addColumn<bool>("chained");
    const char* viewers[] = {"authoring", "reading", "presentation player"};
    for (int v = 0; v < 3; ++v)
      for (bool chained : {false, true})
        QTest::addRow("%s, %s", viewers[v], chained ? "reached by a timed change" : "shown first") << v << chained;
  }
  void slideToItsOwnPageRepeats() {
    QFETCH(int, viewer);
    QFETCH(bool, chained);
    ScriptedPrompts prompts;
    // The cover (0) leads to itself, or after its second to page 1, which leads to itself.
    const int looping = chained ? 1 : 0;
    const std::string book = Path("slide-to-itself.kdx");
    {
      TKDXset doc;
      doc.NewDocument();
      while (doc.ObjectCount(testoHtml) < 3) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Slide") + '\0');
      TimedChange{1, MakeObjectNumber(testoHtml, looping)}.WriteTo(doc.GetObject(testoHtml, looping)->Record());
      if (chained) TimedChange{1, MakeObjectNumber(testoHtml, looping)}.WriteTo(doc.GetObject(testoHtml, 0)->Record());
      QVERIFY(doc.SaveToFile(book));
    }
    std::unique_ptr<ProgramWindow> w;
    std::unique_ptr<TFdemo> player;
    TKDXCustomFrameSet* v = nullptr;
    if (viewer == 2) {
      player = std::make_unique<TFdemo>();
      QVERIFY(player->LoadDocument(book));
      player->show();
      v = player->Preview();
    } else {
      w = std::make_unique<ProgramWindow>(viewer == 0, book);
      QVERIFY(QTest::qWaitForWindowExposed(w->Window()));
      v = w->Viewer();
    }
    QCOMPARE(v->MainPageNumber(), 0);
    // Each change reaches the viewer's owner as the page's link.
    int shows = 0;
    const TILinkEvent owner = v->OnDoLink;
    v->OnDoLink = [&, owner](QObject* sender, QObject* source, TKDXoggetto* link) {
      if (link && link->Kind() == testoHtml && link->Index() == looping) ++shows;
      if (owner) owner(sender, source, link);
    };
    v->DelayUnit = 100;  // a second of the page's delay lasts 100 ms here (the page shown first keeps its full second)
    if (player) {
      // Play, pressed on the player's tool bar.
      QAction* play = nullptr;
      for (QAction* a : player->ToolbarFile()->actions())
        if (a->text() == "Play") play = a;
      QVERIFY(play);
      QWidget* button = player->ToolbarFile()->widgetForAction(play);
      QVERIFY(button && button->isVisible());
      QTest::mouseClick(button, Qt::LeftButton);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(shows >= 4, qPrintable(QString("%1 changes").arg(shows)), 6000);
    QCOMPARE(v->MainPageNumber(), looping);
    QVERIFY(v->NextLinkTimer().isActive());
    QVERIFY(prompts.Texts().empty());
    v->OnDoLink = owner;
  }

  // Slides run from the page the author reaches in preview, by every way there: the switch to preview
  // on a timed page, Cover and Contents (also on the cover or contents page already shown), Previous
  // and Next, the page box of the edit bar before the switch, the history box (another page, or the
  // shown page chosen again) and File > Open of an e-book that opens in preview (it has an edit
  // password). Each timed page moves on to page 2 after its second.
  void slidesStartWhereThePageIsReached_data() {
    QTest::addColumn<int>("route");
    QTest::addRow("switch to preview") << int(SwitchToPreview);
    QTest::addRow("Cover on the shown cover") << int(CoverShown);
    QTest::addRow("Contents on the shown contents") << int(ContentsShown);
    QTest::addRow("Cover") << int(CoverButton);
    QTest::addRow("Contents") << int(ContentsButton);
    QTest::addRow("Previous") << int(PreviousButton);
    QTest::addRow("Next") << int(NextButton);
    QTest::addRow("page box, then preview") << int(PageBoxThenPreview);
    QTest::addRow("history box") << int(HistoryBox);
    QTest::addRow("history box, shown page chosen again") << int(HistoryBoxShown);
    QTest::addRow("opened in preview") << int(ReopenInPreview);
  }
  void slidesStartWhereThePageIsReached() {
    QFETCH(int, route);
    ScriptedPrompts prompts;
    // Pages 0 to 5; the cover is 4, the contents 5; pages 1, 4 and 5 move on to page 2.
    enum { Timed = 1, Target = 2, Plain = 3, Cover = 4, Contents = 5 };
    const std::string book = Path("slide-routes.kdx"), locked = Path("slide-routes-locked.kdx");
    {
      TKDXset doc;
      doc.NewDocument();
      while (doc.ObjectCount(testoHtml) < 6) kdxtest::AddObject(doc, testoHtml)->SetFirstStreamText(std::string("<Z S0 >Text") + '\0');
      doc.Header().SetCoverPage(Cover);
      doc.Header().SetSummaryPage(Contents);
      for (int p : {int(Timed), int(Cover), int(Contents)})
        TimedChange{1, MakeObjectNumber(testoHtml, Target)}.WriteTo(doc.GetObject(testoHtml, p)->Record());
      QVERIFY(doc.SaveToFile(book));
      // The same e-book with an edit password, which opens in preview.
      doc.Header().SetReadOnly(1);
      doc.Header().SetPassword("Secret");
      QVERIFY(doc.SaveToFile(locked));
    }
    ProgramWindow w(true, book);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    vellum::TMainForm& a = *w.authoring;
    TKDXCustomFrameSet* editor = w.Viewer();
    const auto toPreview = [&] {
      a.Action(CommandId::ReadOnly)->trigger();
      QVERIFY(editor->ReadOnly());
    };
    // Back in edit mode, where no page moves on, on the page given.
    a.Action(CommandId::ReadOnly)->trigger();
    QVERIFY(!editor->ReadOnly());
    // The history box's entry of the page, chosen from its list by keys as a hand does.
    const auto chooseInHistoryBox = [&](int page) {
      QComboBox* box = a.HistoryCombo();
      QVERIFY(box && box->isVisible());
      const QString suffix = "|" + QString::number(page);
      int entry = -1;
      for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).endsWith(suffix)) entry = i;
      QVERIFY(entry >= 0);
      box->setFocus();
      box->showPopup();
      QAbstractItemView* list = box->view();
      QTRY_VERIFY(list->isVisible());
      list->setCurrentIndex(list->model()->index(entry, 0));
      QTest::keyClick(list, Qt::Key_Return);
    };
    int reached = Timed;
    switch (route) {
      case SwitchToPreview:
        editor->SetMainPageNumber(Timed);
        toPreview();
        break;
      case CoverShown:
      case ContentsShown:
        reached = route == CoverShown ? Cover : Contents;
        editor->SetMainPageNumber(reached);
        toPreview();
        ClickToolButton(w.Window(), route == CoverShown ? "Cover" : "Contents");
        break;
      case CoverButton:
      case ContentsButton:
        reached = route == CoverButton ? Cover : Contents;
        editor->SetMainPageNumber(Plain);
        toPreview();
        ClickToolButton(w.Window(), route == CoverButton ? "Cover" : "Contents");
        break;
      case PreviousButton:
        editor->SetMainPageNumber(Timed);
        editor->SetMainPageNumber(Plain);
        toPreview();
        ClickToolButton(w.Window(), "Previous");
        break;
      case NextButton:
        editor->SetMainPageNumber(Plain);
        editor->SetMainPageNumber(Timed);
        a.Action(CommandId::HistoryBack)->trigger();
        QCOMPARE(editor->MainPageNumber(), int(Plain));
        toPreview();
        ClickToolButton(w.Window(), "Next");
        break;
      case PageBoxThenPreview: {
        TOvSpinEdit* box = a.PageNumberBox();
        QVERIFY(box && box->isVisible());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(Timed));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(editor->MainPageNumber(), int(Timed));
        toPreview();
        break;
      }
      case HistoryBox:
        editor->SetMainPageNumber(Timed);
        editor->SetMainPageNumber(Plain);
        toPreview();
        chooseInHistoryBox(Timed);
        break;
      case HistoryBoxShown:
        editor->SetMainPageNumber(Timed);
        toPreview();
        chooseInHistoryBox(Timed);
        break;
      case ReopenInPreview: {
        reached = Cover;
        editor->SetMainPageNumber(Plain);
        toPreview();
        a.State().modified = false;
        prompts.QueueFile(true, locked);
        a.Action(CommandId::FileOpen)->trigger();
        QCOMPARE(a.Document().KDXFileName(), locked);
        QVERIFY(editor->ReadOnly());
        break;
      }
    }
    QCOMPARE(editor->MainPageNumber(), reached);
    QTRY_COMPARE_WITH_TIMEOUT(editor->MainPageNumber(), int(Target), 5000);
    for (const auto& r : prompts.Records()) QCOMPARE(r.what, ScriptedPrompts::Record::File);  // no box was shown
  }

  // A special link's target in each kind of window, in both programs: a page or another e-book shows
  // in the window; a web address goes to the browser and a stored file to its dialog, without a window.
  void specialLinkTargets_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("window");
    const char* targets[] = {"page", "address", "e-book", "stored file"};
    const char* windows[] = {"named", "new", "pop-up"};
    for (bool author : {true, false})
      for (int t = 0; t < TargetKinds; ++t)
        for (int k = 0; k < 3; ++k)
          QTest::addRow("%s, %s in a %s window", author ? "authoring" : "reading", targets[t], windows[k]) << author << t << k;
  }
  void specialLinkTargets() {
    QFETCH(bool, authoring);
    QFETCH(int, target);
    QFETCH(int, window);
    ScriptedPrompts prompts;
    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& u) { opened.push_back(u); });
    WriteSectionValue("ext\\.txt", "comp", "0");  // a stored text file asks with its dialog
    QStringList dialogs;
    SetModalAnswerer([&](QDialog& d) {
      dialogs << d.metaObject()->className();
      d.reject();
    });
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    const int shown = w.Viewer()->MainPageNumber();
    w.Follow(w.Link(speclink, TargetTable + target * 3 + window));
    SetModalAnswerer({});
    SetDesktopOpener(nullptr);
    QCOMPARE(w.Viewer()->MainPageNumber(), shown);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
    const bool inWindow = target == PageTarget || target == EbookTarget;
    QCOMPARE(TFseparato::All().size(), size_t(inWindow ? 1 : 0));
    QCOMPARE(opened, target == AddressTarget ? std::vector<QUrl>{QUrl("http://example.org/")} : std::vector<QUrl>{});
    QCOMPARE(dialogs, target == StoredFileTarget ? QStringList{"vellum::TFFiles"} : QStringList{});
    if (!inWindow) return;
    TFseparato* s = TFseparato::All().front();
    QVERIFY(s->isVisible());
    QCOMPARE(s->Kind(), window == 2 ? TFseparato::PopupWindow : window == 1 ? TFseparato::NewWindow : TFseparato::NamedWindow);
    QCOMPARE(s->Document().KDXFileName(), target == PageTarget ? book_ : other_);
    QCOMPARE(s->Viewer()->MainPageNumber(), target == PageTarget ? 2 : 0);
    QVERIFY(!s->windowTitle().isEmpty());
    if (window != 2) QCOMPARE(s->size(), w.Window()->size());  // named and new windows take the main window's size
    if (window == 0) {
      QVERIFY(s->HistoryBar()->isVisibleTo(s) && s->StatusBar()->isVisibleTo(s));
      QCOMPARE(s->HistoryCombo()->currentIndex(), 0);
      if (target == PageTarget && authoring) s->grab().save(QDir::current().filePath("vellum-separate-window.png"));  // for a look
      // The hint of what the mouse is over in the page goes to the status bar while the window is active.
      if (target == PageTarget) {
        s->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s));
        QWidget* box = s->Viewer()->FrameList().front()->MainBox();
        box->setToolTip("Go to the notes");
        QCOMPARE(s->StatusBar()->currentMessage(), QString("Go to the notes"));
        box->setToolTip(QString());
        QVERIFY(s->StatusBar()->currentMessage().isEmpty());
      }
    }
  }

  // E-books opened only to be shown (the presentation player of "Show demo...", a separate window) never
  // take the document lock and never warn about another program's.
  void shownEbooksTakeNoLock() {
    const std::string folder = Path("demo");
    fs::create_directories(folder + "/es_kdx");
    const std::string demo = folder + "/es_kdx/demoQRN.kdx";
    fs::copy_file(other_, demo, fs::copy_options::overwrite_existing);
    auto lockedElsewhere = [](const std::string& file) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
      return locked;
    };
    ScriptedPrompts prompts;
    ProgramWindow w(true, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    for (bool otherHolds : {true, false}) {
      const int other = ::open(demo.c_str(), O_RDONLY | O_CLOEXEC);
      if (otherHolds) QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
      bool played = false, lockedWhilePlaying = true;
      SetModalAnswerer([&](QDialog& d) {
        played = qobject_cast<TFdemo*>(&d) != nullptr;
        if (!otherHolds) lockedWhilePlaying = lockedElsewhere(demo);
        d.reject();
      });
      ShowQuickPresentation(folder, w.Window());
      SetModalAnswerer({});
      QVERIFY(played);
      if (!otherHolds) QVERIFY(!lockedWhilePlaying);
      ::close(other);
    }
    const int other = ::open(other_.c_str(), O_RDONLY | O_CLOEXEC);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    w.Follow(w.Link(speclink, TargetTable + EbookTarget * 3 + 0));
    ::close(other);
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QCOMPARE(TFseparato::All().front()->Document().KDXFileName(), other_);
    QVERIFY(!lockedElsewhere(other_));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // A special link to a page made since the e-book was saved: the separate window says why it cannot
  // show it and goes, so that the next link to that name opens a window that shows.
  void pageNotSavedYetIsReported() {
    ScriptedPrompts prompts;
    ProgramWindow w(true, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    TKDXset& doc = w.Document();
    TKDXoggetto* fresh = kdxtest::AddObject(doc, testoHtml);
    fresh->SetName("Fresh page");
    TKDXoggetto* link = kdxtest::AddObject(doc, speclink);
    SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
    r.subType = SpecialLinkRecord::Jump;
    r.targetWindow = SpecialLinkRecord::NamedWindow;
    r.target = fresh->Number();
    r.windowName = "Notes";
    r.WriteTo(link->Record());
    w.Follow(link);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{
                                  "The page \"Fresh page\" is not in the saved e-book yet: save the e-book to show it in a separate window."});
    QCOMPARE(TFseparato::All().size(), size_t(0));
    w.Follow(w.Link(speclink, NamedNotes));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QVERIFY(TFseparato::All().front()->isVisible());
    QCOMPARE(TFseparato::All().front()->Viewer()->MainPageNumber(), 2);
    w.authoring->State().modified = false;
  }

  // Named windows are found by their exact name, "<<<new" always makes another, the close link closes
  // the named one; the main window hides only while a separate window shows.
  void separateWindows_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void separateWindows() {
    QFETCH(bool, authoring);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    const int shown = w.Viewer()->MainPageNumber();
    // Alone, the close-main link leaves the main window showing.
    w.Follow(w.Link(speclink, CloseMain));
    QVERIFY(w.Window()->isVisible());

    w.Follow(w.Link(speclink, NamedNotes));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    TFseparato* notes = TFseparato::All().front();
    QCOMPARE(notes->WindowName(), std::string("Notes"));
    QCOMPARE(notes->Viewer()->MainPageNumber(), 2);
    QVERIFY(notes->isVisible());
    QCOMPARE(w.Viewer()->MainPageNumber(), shown);  // the main window stays where it was
    w.Follow(w.Link(speclink, NamedNotes));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QCOMPARE(SeparateWindowFor("notes") == notes, false);  // names are compared exactly
    QCOMPARE(TFseparato::All().size(), size_t(2));
    delete TFseparato::All().back();

    w.Follow(w.Link(speclink, NewWindow));
    w.Follow(w.Link(speclink, NewWindow));
    QCOMPARE(TFseparato::All().size(), size_t(3));
    QCOMPARE(TFseparato::All().back()->Viewer()->MainPageNumber(), 3);

    w.Follow(w.Link(speclink, CloseNotes));
    QCOMPARE(TFseparato::All().size(), size_t(2));
    for (TFseparato* s : TFseparato::All()) QVERIFY(s->WindowName() != "Notes");

    // With separate windows showing, the close-main link hides the main window.
    w.Follow(w.Link(speclink, CloseMain));
    QVERIFY(!w.Window()->isVisible());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // A link in a separate window shows its page there (entered in its history); a link in a pop-up goes
  // to the main window and the pop-up closes.
  void linksInsideSeparateWindows() {
    ScriptedPrompts prompts;
    ProgramWindow w(false, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    const int shown = w.Viewer()->MainPageNumber();
    w.Follow(w.Link(speclink, NamedNotes));
    TFseparato* notes = TFseparato::All().front();
    auto follow = [](TFseparato* s, TKDXoggetto* link) {
      const auto views = s->Viewer()->FrameList();
      QVERIFY(!views.empty());
      s->Viewer()->PostLinkActivation(views.front()->MainBox(), link);
      QCoreApplication::processEvents();
    };
    follow(notes, notes->Document().GetObject(testoHtml, 3));
    QCOMPARE(notes->Viewer()->MainPageNumber(), 3);
    QCOMPARE(w.Viewer()->MainPageNumber(), shown);
    QCOMPARE(notes->History().size(), size_t(2));
    notes->GoBack();
    QCOMPARE(notes->Viewer()->MainPageNumber(), 2);

    w.Follow(w.Link(speclink, PopupWindow));
    QCOMPARE(TFseparato::All().size(), size_t(2));
    QPointer<TFseparato> pop = TFseparato::All().back();
    follow(pop, pop->Document().GetObject(testoHtml, 3));
    QCOMPARE(w.Viewer()->MainPageNumber(), 3);
    QTRY_VERIFY(pop.isNull());
    QCOMPARE(notes->Viewer()->MainPageNumber(), 2);
  }

  // The pop-up goes when another window takes the focus.
  void popupClosesOnDeactivation() {
    ScriptedPrompts prompts;
    ProgramWindow w(false, book_);
    QVERIFY(QTest::qWaitForWindowActive(w.Window()));
    w.Follow(w.Link(speclink, PopupWindow));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QPointer<TFseparato> pop = TFseparato::All().front();
    QCOMPARE(pop->Kind(), TFseparato::PopupWindow);
    QVERIFY(pop->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(pop->size(), QSize(200, 150));
    QVERIFY(QTest::qWaitForWindowActive(pop.data()));
    w.Window()->activateWindow();
    QTRY_VERIFY(pop.isNull());

    // A click in the pop-up's page closes it too.
    w.Follow(w.Link(speclink, PopupWindow));
    pop = TFseparato::All().front();
    QVERIFY(QTest::qWaitForWindowActive(pop.data()));
    QWidget* page = pop->Viewer()->FrameList().front()->MainBox();
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(pop.isNull());
    QVERIFY(w.Window()->isVisible());
  }

  // The close-main link hides the authoring window; closing the last separate window then ends the
  // running program only after the save question: Cancel brings the main window back, No ends.
  void endingWhileTheMainWindowIsHiddenAsksToSave() {
    ProgramWindow w(true, book_);
    const std::string question = "Save modifications to " + w.authoring->State().documentFileName + "?";
    for (PromptAnswer answer : {PromptAnswer::Cancel, PromptAnswer::No}) {
      w.Window()->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
      {
        ScriptedPrompts none;
        w.Follow(w.Link(speclink, NamedNotes));
        w.Follow(w.Link(speclink, CloseMain));
      }
      QVERIFY(!w.Window()->isVisible());
      QCOMPARE(TFseparato::All().size(), size_t(1));
      ScriptedPrompts prompts;
      prompts.QueueAnswer(answer);
      w.authoring->State().modified = true;
      QPointer<TFseparato> last = TFseparato::All().front();
      QTimer closeLast, stop;
      closeLast.setSingleShot(true);
      connect(&closeLast, &QTimer::timeout, last, [last] { last->close(); });
      bool goesOn = false;
      stop.setSingleShot(true);
      connect(&stop, &QTimer::timeout, this, [&] {
        goesOn = w.Window()->isVisible();
        w.authoring->State().modified = false;
        w.Window()->hide();
        QCoreApplication::quit();
      });
      closeLast.start(0);
      stop.start(1500);
      QApplication::exec();
      QCOMPARE(prompts.Texts(), std::vector<std::string>{question});
      QCOMPARE(goesOn, answer == PromptAnswer::Cancel);
      QTRY_VERIFY(last.isNull());
    }
  }

  // Every way a program's main window ends closes the windows that came with it (a separate window a
  // link opened, and in the reading program its search window) and the program's loop ends, as in the
  // running program: the menu's Exit chosen by the mouse, the window manager's close (its close button,
  // Alt+F4), and for the reading program the uninstall's CLOSE of the e-book it shows. The authoring
  // program asks about unsaved work first, once.
  void everyEndClosesEveryWindow_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<QString>("route");
    for (bool author : {false, true})
      for (const char* route : {"File > Exit", "window manager's close", "uninstall's CLOSE"})
        if (!author || QString(route) != "uninstall's CLOSE")
          QTest::addRow("%s, %s", author ? "authoring" : "reading", route) << author << QString(route);
  }
  void everyEndClosesEveryWindow() {
    QFETCH(bool, authoring);
    QFETCH(QString, route);
    const auto visibleWindows = [] {
      QStringList names;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool))
          names << w->metaObject()->className() + QString(" ") + w->windowTitle();
      return names;
    };
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    {
      ScriptedPrompts none;
      w.Follow(w.Link(speclink, NamedNotes));
    }
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QPointer<TFseparato> notes = TFseparato::All().front();
    QVERIFY(QTest::qWaitForWindowExposed(notes.data()));
    if (!authoring) {
      w.reading->ShowSearch(SearchTab::Word);
      QVERIFY(SearchForm());
    }
    QVERIFY(visibleWindows().size() >= 2);
    ScriptedPrompts prompts;
    if (authoring) {
      w.authoring->State().modified = true;
      prompts.QueueAnswer(PromptAnswer::No);
    }
    reader::InstanceServer server;
    static int run = 0;
    const QString socket = QString::fromStdString(Path("reader-" + std::to_string(++run) + ".socket"));
    if (!authoring) {
      server.ebookQuery = [&w](const std::string& f, bool close) { return w.reading->ShowsEbook(f, close); };
      QVERIFY(server.Listen(socket));
    }
    std::future<std::string> reply;
    bool chosen = true;
    QTimer end, stop;
    end.setSingleShot(true);
    connect(&end, &QTimer::timeout, this, [&] {
      QMainWindow* main = authoring ? static_cast<QMainWindow*>(w.authoring.get()) : w.reading.get();
      if (route == "File > Exit") {
        QAction* exit = authoring ? w.authoring->Action(CommandId::FileExit) : nullptr;
        if (!authoring)
          for (QAction* a : main->menuBar()->actions().front()->menu()->actions())
            if (a->text() == "&Exit") exit = a;
        chosen = exit && ChooseMenuItem(*main, exit);
      } else if (route == "window manager's close") {
        // What the window system sends for the close button and for Alt+F4.
        QCloseEvent close;
        QCoreApplication::sendEvent(main->windowHandle(), &close);
      } else {
        // The uninstall asks from its own process: here from a thread, while the program's loop runs.
        const std::string line = "CLOSE " + book_;
        reply = std::async(std::launch::async, [line, socket] { return reader::AskRunningInstance(line, socket, 5000); });
      }
    });
    bool ended = true;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, this, [&] {
      // The loop did not end by itself: everything is taken away so that the test goes on.
      ended = false;
      if (authoring) w.authoring->State().modified = false;
      for (QWidget* t : QApplication::topLevelWidgets()) t->hide();
      QCoreApplication::quit();
    });
    end.start(0);
    stop.start(8000);
    QApplication::exec();  // ends as the program's own loop does once its last window is closed
    stop.stop();
    QVERIFY(chosen);
    if (reply.valid()) QCOMPARE(reply.get(), std::string("YES"));
    QVERIFY2(ended, qPrintable(visibleWindows().join(", ")));
    QCOMPARE(visibleWindows(), QStringList());
    QVERIFY(!notes || !notes->isVisible());
    QCOMPARE(TFseparato::All().size(), size_t(0));
    if (authoring)
      QCOMPARE(prompts.Texts(), std::vector<std::string>{"Save modifications to " + w.authoring->State().documentFileName + "?"});
    else
      QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // A link in a pop-up that raises a box: the real box takes the focus, so the pop-up loses it and
  // closes; the box belongs to the main window, and the pop-up goes only after the box has been answered.
  void boxFromAPopupLink_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void boxFromAPopupLink() {
    QFETCH(bool, authoring);
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowActive(w.Window()));
    {
      ScriptedPrompts none;
      w.Follow(w.Link(speclink, PopupWindow));
    }
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QPointer<TFseparato> pop = TFseparato::All().front();
    QVERIFY(QTest::qWaitForWindowActive(pop.data()));

    QtPrompts real;
    UserPrompts* before = &Prompts();
    SetPrompts(&real);
    QString shown;
    QPointer<QWidget> owner;
    bool popupAliveUnderTheBox = false;
    // The user reads the box a while (the pop-up has lost the focus by then), then presses OK.
    QTimer answer;
    int ticks = 0;
    connect(&answer, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || ++ticks < 6) return;
      shown = box->text();
      owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
      // For a look under a virtual screen, beside the test.
      QGuiApplication::primaryScreen()->grabWindow(0).save(QDir::current().filePath("vellum-popup-link-box.png"));
      popupAliveUnderTheBox = !pop.isNull();
      box->button(QMessageBox::Ok)->click();
      answer.stop();
    });
    answer.start(50);
    FollowIn(pop, pop->Document().GetObject(internetLink, RunMissing));
    SetPrompts(before);
    QCOMPARE(shown, QString("Error in file opening: missing.sh"));
    QCOMPARE(owner.data(), w.Window());
    QVERIFY(popupAliveUnderTheBox);
    QTRY_VERIFY(pop.isNull());
    QVERIFY(w.Window()->isVisible());
  }

  // A click on a link in a pop-up's page: the main window follows it, then the pop-up goes.
  void clickOnALinkInAPopup() {
    const std::string book = Path("popclick.kdx");
    TKDXoggetto* special = nullptr;
    {
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* cover = kdxtest::AddObject(doc, testoHtml);
      TKDXoggetto* inPopup = kdxtest::AddObject(doc, testoHtml);
      TKDXoggetto* there = kdxtest::AddObject(doc, testoHtml);
      there->SetFirstStreamText(std::string("<Z S0 >Arrived") + '\0');
      special = kdxtest::AddObject(doc, speclink);
      SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(special->Record());
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = SpecialLinkRecord::Popup;
      r.target = inPopup->Index();
      r.WriteTo(special->Record());
      auto ref = [](const TKDXoggetto* o) {
        char marker[16];
        std::snprintf(marker, sizeof marker, "<$%08x>", static_cast<uint32_t>(o->Number()));
        return std::string(marker);
      };
      cover->SetFirstStreamText("<Z S0 >Open " + ref(special) + "popup<%> here" + '\0');
      inPopup->SetFirstStreamText("<Z S0 >Go " + ref(there) + "onwards<%> now" + '\0');
      for (TKDXoggetto* page : {cover, inPopup, there}) page->Record().SetU8(195, 2);  // text in today's form
      doc.Header().SetCoverPage(cover->Index());
      QVERIFY(doc.SaveToFile(book));
    }
    ScriptedPrompts prompts;
    ProgramWindow w(false, book);
    QVERIFY(QTest::qWaitForWindowActive(w.Window()));
    w.Follow(w.Document().GetObject(speclink, 0));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QPointer<TFseparato> pop = TFseparato::All().front();
    QVERIFY(QTest::qWaitForWindowActive(pop.data()));
    auto* box = dynamic_cast<TKDXbox*>(pop->Viewer()->FrameList().front()->MainBox());
    QVERIFY(box);
    const size_t at = box->Paragraph(0)->Text().find("onwards");
    QVERIFY(at != std::string::npos);
    const TKDXtextPos pos = box->MeasurePos(ParaChar{0, static_cast<int32_t>(at) + 1});
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(pos.x + 2, pos.y + 3));
    QTRY_VERIFY(pop.isNull());
    QCOMPARE(w.Viewer()->MainPageNumber(), 2);
  }

  // Window descriptions: position, fixed size and tool bar; -20000 leaves position and size alone; a
  // description shorter than 22 bytes is refused.
  void windowDescriptions() {
    ScriptedPrompts prompts;
    ProgramWindow w(false, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    w.Follow(w.Link(speclink, FixedWindow));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    TFseparato* fixed = TFseparato::All().front();
    QCOMPARE(fixed->size(), QSize(320, 240));
    QCOMPARE(fixed->minimumSize(), fixed->maximumSize());
    QCOMPARE(fixed->pos(), QPoint(30, 40));
    QVERIFY(fixed->ToolBar()->isVisibleTo(fixed));
    QVERIFY(!fixed->MenuBar()->isVisibleTo(fixed));  // the description asks for no menu bar
    QCOMPARE(fixed->Viewer()->MainPageNumber(), 3);

    auto* other = new TFseparato();
    other->resize(300, 200);
    other->move(50, 60);
    WindowDescription none;  // every value -20000
    TMemoryStream s;
    none.WriteTo(s);
    QVERIFY(other->ApplyWindowDescription(&s, "x"));
    QCOMPARE(other->size(), QSize(300, 200));
    QCOMPARE(other->pos(), QPoint(50, 60));
    QVERIFY(other->maximumWidth() > 300);
    TMemoryStream shortOne;
    shortOne.Write("0123456789", 10);
    QVERIFY(!other->ApplyWindowDescription(&shortOne, "y"));
    QCOMPARE(other->Description().width, WindowDescription::NotGiven);
    // "Full screen" shows the window maximised.
    WindowDescription full;
    full.fullScreen = true;
    TMemoryStream fullStream;
    full.WriteTo(fullStream);
    QVERIFY(other->ApplyWindowDescription(&fullStream, "z"));
    QVERIFY(other->windowState() & Qt::WindowMaximized);
    delete other;
  }

  // A stored file by its extension's action: 1 saves, 3 runs the program set for it after the question,
  // 0 asks with the dialog (Save, Cancel); an extension without an application goes to the desktop only
  // after the address question. The reading program's dialog has no "Advanced..." button.
  void storedFiles_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("press");   // the dialog's button (mode 0) or the question's answer
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("ran");
    for (bool author : {true, false}) {
      const char* p = author ? "authoring" : "reading";
      QTest::addRow("%s save", p) << author << 1 << "" << true << false;
      QTest::addRow("%s program Yes", p) << author << 3 << "Yes" << false << true;
      QTest::addRow("%s program No", p) << author << 3 << "No" << false << false;
      QTest::addRow("%s ask Save", p) << author << 0 << "Save" << true << false;
      QTest::addRow("%s ask Cancel", p) << author << 0 << "Cancel" << false << false;
    }
  }
  void storedFiles() {
    QFETCH(bool, authoring);
    QFETCH(int, mode);
    QFETCH(QString, press);
    QFETCH(bool, saved);
    QFETCH(bool, ran);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    WriteSectionValue("ext\\.txt", "comp", std::to_string(mode));
    WriteSectionValue("ext\\.txt", "appPath", script_);
    const std::string target = Path("saved.txt");
    fs::remove(target);
    bool advancedShown = false;
    SetModalAnswerer([&](QDialog& d) {
      auto* f = qobject_cast<TFFiles*>(&d);
      QVERIFY(f);
      QCOMPARE(f->LabelFile->text(), QString("notes.txt"));
      advancedShown = f->Bavanzate->isVisibleTo(f);
      (press == "Save" ? f->Bsalva : f->Bannulla)->click();
    });
    if (saved) prompts.QueueFile(true, target);
    if (mode == 3) prompts.QueueAnswer(press == "Yes" ? PromptAnswer::Yes : PromptAnswer::No);
    w.Follow(w.Link(genLink, 0));
    SetModalAnswerer({});
    if (mode == 0) QCOMPARE(advancedShown, authoring);
    int fileQuestions = 0;
    for (const auto& r : prompts.Records()) fileQuestions += r.what == ScriptedPrompts::Record::File;
    QCOMPARE(fileQuestions, saved ? 1 : 0);
    QCOMPARE(prompts.UnexpectedCount(), 0);
    QVERIFY(prompts.AllAnswersUsed());
    if (mode == 3) QVERIFY(prompts.Texts().front().find(script_) != std::string::npos);
    QCOMPARE(fs::exists(target), saved);
    if (saved) {
      std::ifstream in(target);
      std::string text;
      std::getline(in, text);
      QCOMPARE(text, std::string("stored words"));
    }
    if (ran) {
      QTRY_VERIFY(Marked());
      std::ifstream in(marker_);
      std::string arg;
      std::getline(in, arg);
      QVERIFY(arg.find("notes") != std::string::npos);  // the extracted copy
    } else {
      QTest::qWait(200);
      QVERIFY(!Marked());
    }
  }

  // Right clicks on the links of a page, through the window: a special link opens its menu (in the
  // reading program, in preview and while editing) and the menu's follow item shows its page; a left
  // click on it in read-only text still follows it. A stored file opens its menu in the authoring
  // program, whose follow item opens the file's dialog; the reading program has no menu for it and
  // follows it at once, as it does any other link right-clicked.
  void linkMenusOpenOnARightClick_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("followItem");
    QTest::addRow("reading") << false << false << "Follo&w link";
    QTest::addRow("authoring preview") << true << false << "&Follow link";
    QTest::addRow("authoring editing") << true << true << "&Follow link";
  }
  void linkMenusOpenOnARightClick() {
    QFETCH(bool, authoring);
    QFETCH(bool, editing);
    QFETCH(QString, followItem);
    const std::string book = Path("menus.kdx");
    {
      TKDXset doc;
      doc.NewDocument();
      TKDXoggetto* cover = kdxtest::AddObject(doc, testoHtml);
      TKDXoggetto* there = kdxtest::AddObject(doc, testoHtml);
      there->SetFirstStreamText(std::string("<Z S0 >Arrived") + '\0');
      TKDXoggetto* special = kdxtest::AddObject(doc, speclink);
      SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(special->Record());
      r.subType = SpecialLinkRecord::Jump;
      r.targetWindow = SpecialLinkRecord::ReplaceCurrent;
      r.target = there->Index();
      r.WriteTo(special->Record());
      TKDXoggetto* web = kdxtest::AddObject(doc, internetLink);
      web->SetName("zettar://" + book + "|" + std::to_string(there->Index()));
      std::ofstream(Path("menu notes.txt")) << "stored words";
      TKDXoggetto* file = doc.AddFileObject(Path("menu notes.txt"));
      QVERIFY(file);
      auto ref = [](const TKDXoggetto* o) {
        char marker[16];
        std::snprintf(marker, sizeof marker, "<$%08x>", static_cast<uint32_t>(o->Number()));
        return std::string(marker);
      };
      cover->SetFirstStreamText("<Z S0 >Go " + ref(special) + "special<%> or " + ref(file) + "stored<%> or " + ref(web) +
                                "web<%> now" + '\0');
      for (TKDXoggetto* page : {cover, there}) page->Record().SetU8(195, 2);  // text in today's form
      doc.Header().SetCoverPage(cover->Index());
      QVERIFY(doc.SaveToFile(book));
    }
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book);
    WriteSectionValue("ext\\.txt", "comp", "0");  // the stored file's dialog asks what to do
    QWidget* window = w.Window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (editing) w.authoring->Action(CommandId::ReadOnly)->trigger();  // back to editing
    TKDXCustomFrameSet* viewer = w.Viewer();
    auto box = [&] { return viewer->FrameList().empty() ? nullptr : dynamic_cast<TKDXbox*>(viewer->FrameList().front()->MainBox()); };
    QVERIFY(box());
    QCOMPARE(box()->ReadOnly(), !editing);
    // A point on the second letter of the word, in the page's text.
    auto on = [&](const std::string& word) {
      TKDXbox* b = box();
      for (int32_t p = 0; b && p < b->Count(); ++p)
        if (const size_t at = b->Paragraph(p)->Text().find(word); at != std::string::npos) {
          const TKDXtextPos pos = b->MeasurePos(ParaChar{p, static_cast<int32_t>(at) + 1});
          return b->mapTo(window, QPoint(pos.x + 2, pos.y + 3));
        }
      return QPoint(-1, -1);
    };
    auto backToCover = [&] {
      viewer->SetMainPageNumber(-1);
      viewer->SetMainPageNumber(0);
      QTest::qWait(20);  // the page places its text
    };
    // Whether the page the link leads to is shown (in the frame of the page that held the link).
    auto arrived = [&] {
      TKDXbox* b = box();
      return b && b->Count() > 0 && b->Paragraph(0)->Text().find("Arrived") != std::string::npos;
    };
    // Right-clicks at the point; the name of the menu that opens, after choosing its item (or "").
    auto rightClick = [&](QPoint at, const QString& item) -> QString {
      QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
      QMenu* menu = nullptr;
      for (int i = 0; i < 20 && !menu; ++i) {
        QTest::qWait(10);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      }
      if (!menu) return QString();
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions())
        if (a->text() == item && a->isVisible()) chosen = a;
      const QString name = menu->objectName();
      if (!chosen || !chosen->isEnabled()) {
        menu->hide();
        return name + " without " + item;
      }
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
      return name;
    };
    backToCover();
    QVERIFY(!arrived());
    QCOMPARE(rightClick(on("special"), followItem), QString("PopupSpecLink"));
    QTRY_VERIFY(arrived());
    if (!editing) {
      backToCover();
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, on("special"));
      QTRY_VERIFY(arrived());
      backToCover();
      QCOMPARE(rightClick(on("web"), followItem), QString());  // no menu: the link is followed
      QTRY_VERIFY(arrived());
    }

    backToCover();
    int dialogs = 0;
    SetModalAnswerer([&](QDialog& d) {
      auto* f = qobject_cast<TFFiles*>(&d);
      QVERIFY(f);
      QCOMPARE(f->LabelFile->text(), QString("menu notes.txt"));
      ++dialogs;
      f->Bannulla->click();
    });
    const QString menu = rightClick(on("stored"), "Follow lin&k");
    QTRY_COMPARE(dialogs, 1);  // the link is followed once the click is over
    SetModalAnswerer({});
    QCOMPARE(menu, authoring ? QString("PopupGenLink") : QString());
    QCOMPARE(prompts.UnexpectedCount(), 0);
    if (!editing) return;
    // While editing, a right click on a plain link offers the link menu instead of following it; its
    // "Remove link" makes the word plain text.
    backToCover();
    auto linkAt = [&](const std::string& word) {
      TKDXbox* b = box();
      for (int32_t p = 0; b && p < b->Count(); ++p)
        if (const size_t at = b->Paragraph(p)->Text().find(word); at != std::string::npos) return b->Paragraph(p)->Records()[at].link;
      return -2;
    };
    QVERIFY(linkAt("web") >= 0);
    // "Link properties..." opens the link editor on the link.
    QString editorOn;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
      if (auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget())) {
        editorOn = d->windowTitle();
        d->reject();
      }
    });
    answer.start(20);
    QCOMPARE(rightClick(on("web"), "&Link properties..."), QString("PopupSpecLink"));
    QTRY_VERIFY(!editorOn.isEmpty());
    answer.stop();
    QVERIFY(linkAt("web") >= 0);
    backToCover();
    QCOMPARE(rightClick(on("web"), "&Remove link"), QString("PopupSpecLink"));
    QTRY_COMPARE(linkAt("web"), -1);
    QVERIFY(!arrived());
    QVERIFY(linkAt("special") >= 0);
    w.authoring->State().modified = false;
  }

  void storedFileWithoutApplicationAsksFirst() {
    ScriptedPrompts prompts;
    std::vector<QUrl> opened;
    SetDesktopOpener([&](const QUrl& u) { opened.push_back(u); });
    ProgramWindow w(false, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    WriteSectionValue("ext\\.vlmtest", "comp", "2");
    prompts.QueueAnswer(PromptAnswer::No);
    w.Follow(w.Link(genLink, 1));
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(opened.empty());
    SetDesktopOpener(nullptr);
  }

  // The keyword-search link opens the main window's search form as its search button does (this e-book
  // has no keywords: the word tab), from the main window and from a separate window's link and menu.
  void keywordSearchLinks_data() {
    QTest::addColumn<bool>("authoring");
    QTest::addColumn<QString>("from");
    for (bool author : {true, false})
      for (const char* from : {"main", "separate link", "separate menu"})
        QTest::addRow("%s %s", author ? "authoring" : "reading", from) << author << QString(from);
  }
  void keywordSearchLinks() {
    QFETCH(bool, authoring);
    QFETCH(QString, from);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    QVERIFY(!SearchForm());
    if (from == "main") {
      w.Follow(w.Link(speclink, KeywordSearch));
    } else {
      w.Follow(w.Link(speclink, NamedNotes));
      QCOMPARE(TFseparato::All().size(), size_t(1));
      TFseparato* notes = TFseparato::All().front();
      if (from == "separate link") FollowIn(notes, notes->Document().GetObject(speclink, KeywordSearch));
      else MenuItem(notes, "CercaKeyItem")->trigger();
    }
    TFcerca* search = SearchForm();
    QVERIFY(search);
    QCOMPARE(search->ActiveTab(), SearchTab::Word);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
    search->close();
  }

  // Closing the authoring window closes the separate windows its links opened and its search window:
  // none keeps the program running without it.
  void separateWindowsGoWithTheMainWindow() {
    ScriptedPrompts prompts;
    ProgramWindow w(true, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    w.Follow(w.Link(speclink, NamedNotes));
    w.Follow(w.Link(speclink, NewWindow));
    QCOMPARE(TFseparato::All().size(), size_t(2));
    w.Follow(w.Link(speclink, KeywordSearch));
    QVERIFY(SearchForm());
    std::vector<QPointer<TFseparato>> windows;
    for (TFseparato* s : TFseparato::All()) windows.emplace_back(s);
    QVERIFY(w.authoring->close());
    QCOMPARE(TFseparato::All().size(), size_t(0));
    for (const QPointer<TFseparato>& s : windows) QVERIFY(!s || !s->isVisible());
    QVERIFY(!SearchForm());
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // A separate window without tool bar and menu bar goes back and forward in its history by Alt+Left and
  // Alt+Right; its caption says that it shows the e-book as saved.
  void separateWindowWithoutBarsGoesBackByKey() {
    ScriptedPrompts prompts;
    ProgramWindow w(true, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    WindowDescription bare;
    bare.width = 360;
    bare.height = 260;
    bare.resizable = true;
    TKDXoggetto* link = kdxtest::AddObject(w.Document(), speclink);
    SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
    r.subType = SpecialLinkRecord::Jump;
    r.targetWindow = SpecialLinkRecord::IndependentWindow;
    r.target = 2;
    r.windowName = "Bare";
    r.WriteTo(link->Record());
    auto stream = std::make_unique<TMemoryStream>();
    bare.WriteTo(*stream);
    link->SetFirstStream(std::move(stream));
    w.Follow(link);
    QCOMPARE(TFseparato::All().size(), size_t(1));
    TFseparato* s = TFseparato::All().front();
    QVERIFY(!s->ToolBar()->isVisibleTo(s) && !s->MenuBar()->isVisibleTo(s));
    FollowIn(s, s->Document().GetObject(testoHtml, 3));
    QCOMPARE(s->Viewer()->MainPageNumber(), 3);
    QVERIFY2(s->windowTitle().endsWith(" - book.kdx as saved"), qPrintable(s->windowTitle()));
    s->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s));
    QTest::keyClick(s, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(s->Viewer()->MainPageNumber(), 2);
    QTest::keyClick(s, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(s->Viewer()->MainPageNumber(), 3);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
    w.authoring->State().modified = false;
  }

  // A separate window keeps its page and its history when the main window opens another e-book.
  void separateWindowOutlivesTheMainDocument_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void separateWindowOutlivesTheMainDocument() {
    QFETCH(bool, authoring);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    w.Follow(w.Link(speclink, NamedNotes));
    TFseparato* notes = TFseparato::All().front();
    FollowIn(notes, notes->Document().GetObject(testoHtml, 3));
    w.Follow(w.Link(internetLink, OtherBook));
    QCOMPARE(w.Document().KDXFileName(), other_);
    QCOMPARE(TFseparato::All(), std::vector<TFseparato*>{notes});
    QCOMPARE(notes->Document().KDXFileName(), book_);
    QCOMPARE(notes->Viewer()->MainPageNumber(), 3);
    notes->GoBack();
    QCOMPARE(notes->Viewer()->MainPageNumber(), 2);
    // A link into the window's own e-book still works there.
    FollowIn(notes, notes->Document().GetObject(testoHtml, 1));
    QCOMPARE(notes->Viewer()->MainPageNumber(), 1);
    QCOMPARE(w.Document().KDXFileName(), other_);
    QCOMPARE(prompts.Texts(), std::vector<std::string>{});
  }

  // A link to the window "DemoWindow" goes to the presentation player while it shows (its e-book loaded
  // there), else to a separate window of that name.
  void demoWindowLinksGoToThePlayer_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void demoWindowLinksGoToThePlayer() {
    QFETCH(bool, authoring);
    ScriptedPrompts prompts;
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    const int shown = w.Viewer()->MainPageNumber();
    {
      TFdemo demo;
      QVERIFY(demo.LoadDocument(other_));
      demo.show();
      w.Follow(w.Link(speclink, DemoWindowLink));
      QCOMPARE(demo.Document().KDXFileName(), book_);
      QCOMPARE(demo.Preview()->MainPageNumber(), 1);
      QVERIFY(TFseparato::All().empty());
      QCOMPARE(w.Viewer()->MainPageNumber(), shown);
    }
    w.Follow(w.Link(speclink, DemoWindowLink));
    QCOMPARE(TFseparato::All().size(), size_t(1));
    QCOMPARE(TFseparato::All().front()->WindowName(), std::string(TFdemo::kWindowName));
    QCOMPARE(TFseparato::All().front()->Viewer()->MainPageNumber(), 1);
  }

  // A separate window's printer and margins set-up are the main window's: the choice lands in the
  // printer profile the main window prints with.
  void separateWindowPrinterSetup_data() {
    QTest::addColumn<bool>("authoring");
    for (bool author : {true, false}) QTest::addRow("%s", author ? "authoring" : "reading") << author;
  }
  void separateWindowPrinterSetup() {
    QFETCH(bool, authoring);
    ScriptedPrompts prompts;
    printtest::AnsweringPrintDialogs dialogs;
    dialogs.margins = QMarginsF(11, 12, 13, 14);
    ProgramWindow w(authoring, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    w.Follow(w.Link(speclink, NamedNotes));
    TFseparato* notes = TFseparato::All().front();
    MenuItem(notes, "Impostamargini1")->trigger();
    QCOMPARE(dialogs.pageSetups, 1);
    const std::string profile = "\\Software\\BR\\printerProfiles\\PrnSettings_PrinterSettings1";
    QCOMPARE(ReadRegistryValue(profile, "Left"), std::string("1100"));
    QCOMPARE(ReadRegistryValue(profile, "Bottom"), std::string("1400"));
    MenuItem(notes, "Impostastampante1")->trigger();
    QCOMPARE(dialogs.printerSetups, 1);
  }

  // An HTML page opened in the authoring program: its link to its own file leads to its page; a link to
  // another local page, followed while editing, imports that file through the import dialog and then
  // leads to the page made of it; a file that is not there may be replaced by one the user picks.
  void placeholderLinksOfOpenedHtml() {
    ScriptedPrompts prompts;
    const std::string site = Path("site");
    fs::create_directories(site);
    std::ofstream(site + "/a.html") << "<html><head><title>Start</title></head><body><p><a href=\"a.html\">self</a> "
                                       "<a href=\"b.html\">next</a> <a href=\"gone.html\">gone</a></p></body></html>";
    std::ofstream(site + "/b.html") << "<html><head><title>Second</title></head><body><p>Second page</p></body></html>";
    std::ofstream(site + "/c.html") << "<html><head><title>Third</title></head><body><p>Third page</p></body></html>";
    ProgramWindow w(true, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    prompts.QueueFile(true, site + "/a.html");
    w.authoring->Action(CommandId::FileOpen)->trigger();
    TKDXset& doc = w.Document();
    QVERIFY(!w.Viewer()->ReadOnly());
    TKDXoggetto* start = doc.GetObject(testoHtml, w.Viewer()->MainPageNumber());
    QVERIFY(start);
    QCOMPARE(start->GetName(), std::string("Start"));
    auto placeholder = [&](const std::string& file) -> TKDXoggetto* {
      for (int i = 0; i < doc.ObjectCount(speclink); ++i) {
        TKDXoggetto* o = doc.GetObject(speclink, i);
        const TMemoryStream* named = o ? o->FirstMemoryStream() : nullptr;
        if (named && o->Status() == SpecialLinkRecord::AutoImport && named->AsString().find(file) != std::string::npos) return o;
      }
      return nullptr;
    };
    TKDXoggetto* self = placeholder("/a.html");
    TKDXoggetto* next = placeholder("/b.html");
    TKDXoggetto* gone = placeholder("/gone.html");
    QVERIFY(self && next && gone);
    // The page's text names the page itself where it named the placeholder of its own file.
    const std::string text = start->FirstMemoryStream()->AsString();
    QVERIFY(text.find(IntToHexDigits(uint32_t(self->Number()), 8)) == std::string::npos);
    QVERIFY(text.find(IntToHexDigits(uint32_t(start->Number()), 8)) != std::string::npos);
    QVERIFY(text.find(IntToHexDigits(uint32_t(next->Number()), 8)) != std::string::npos);

    std::vector<std::string> chosen;
    int dialogs = 0;
    SetModalAnswerer([&](QDialog& d) {
      ++dialogs;
      auto* imp = dynamic_cast<TFimp*>(&d);
      QVERIFY(imp);
      chosen = imp->ChosenFiles();
      imp->DoImport();
    });
    w.Follow(next);
    QCOMPARE(chosen, std::vector<std::string>{site + "/b.html"});
    TKDXoggetto* second = doc.GetObject(testoHtml, w.Viewer()->MainPageNumber());
    QCOMPARE(second->GetName(), std::string("Second"));
    QVERIFY(w.authoring->State().modified);
    // The start page's text now links to the page made, no longer to a placeholder of its file (the
    // placeholders are looked up again: storing the page may have made its objects anew).
    const std::string linked = doc.GetObject(testoHtml, start->Index())->FirstMemoryStream()->AsString();
    QVERIFY(linked.find(IntToHexDigits(uint32_t(second->Number()), 8)) != std::string::npos);
    if (TKDXoggetto* still = placeholder("/b.html"))
      QVERIFY(linked.find(IntToHexDigits(uint32_t(still->Number()), 8)) == std::string::npos);

    // A missing file: No does nothing; Yes asks for another file, which is imported.
    const std::string question = "The link refers to file \"" + site + "/gone.html\", not found. Do you want to suggest another file name?";
    w.Viewer()->SetMainPageNumber(start->Index());
    gone = placeholder("/gone.html");
    QVERIFY(gone);
    prompts.QueueAnswer(PromptAnswer::No);
    w.Follow(gone);
    QCOMPARE(dialogs, 1);
    QCOMPARE(w.Viewer()->MainPageNumber(), start->Index());
    prompts.QueueAnswer(PromptAnswer::Yes);
    prompts.QueueFile(true, site + "/c.html");
    w.Follow(gone);
    SetModalAnswerer({});
    QCOMPARE(dialogs, 2);
    QCOMPARE(chosen, std::vector<std::string>{site + "/c.html"});
    QCOMPARE(doc.GetObject(testoHtml, w.Viewer()->MainPageNumber())->GetName(), std::string("Third"));
    std::vector<std::string> boxes;
    for (const auto& r : prompts.Records())
      if (r.what == ScriptedPrompts::Record::Box) boxes.push_back(r.box.text);
    QCOMPARE(boxes, (std::vector<std::string>{question, question}));
    QVERIFY(prompts.AllAnswersUsed());
    w.authoring->State().modified = false;
  }

  // A window's history keeps the last hundred pages.
  void historyIsBounded() {
    ScriptedPrompts prompts;
    ProgramWindow w(false, book_);
    QVERIFY(QTest::qWaitForWindowExposed(w.Window()));
    auto* s = SeparateWindowFor(TFseparato::kNewName);
    for (int i = 0; i < 130; ++i) QVERIFY(s->ShowLink(w.Document().GetObject(testoHtml, 1 + i % 3), -1, 0, TFseparato::NewWindow));
    QCOMPARE(s->History().size(), TFseparato::kHistoryLimit);
    QCOMPARE(s->Viewer()->MainPageNumber(), 1 + 129 % 3);
    s->GoBack();
    QCOMPARE(s->Viewer()->MainPageNumber(), 1 + 128 % 3);
    s->GoForward();
    QCOMPARE(s->Viewer()->MainPageNumber(), 1 + 129 % 3);
  }

  // A window whose document cannot be loaded says so and closes.
  void unreadableDocumentClosesTheWindow() {
    ScriptedPrompts prompts;
    fs::copy_file(book_, Path("gone.kdx"), fs::copy_options::overwrite_existing);
    TKDXset gone;
    QVERIFY(gone.LoadFromFile(Path("gone.kdx")));
    fs::remove(Path("gone.kdx"));
    QPointer<TFseparato> s = SeparateWindowFor(TFseparato::kNewName);
    QVERIFY(!s->ShowLink(gone.GetObject(testoHtml, 1), -1, 0, TFseparato::NewWindow));
    QCOMPARE(prompts.Texts(), std::vector<std::string>{Path("gone.kdx") + " doesn't exist"});
    QTRY_VERIFY(s.isNull());
  }
};

QTEST_MAIN(TstLinkFollowing)
#include "tst_linkfollowing.moc"
