// Items of the authoring window that work on one object or page, chosen as the user does: the floating
// frame's Edit and Previous, the frame's page properties and printing, Reload page in preview, the
// button's Follow link, the page-number box's page choice, and the Help menu's pages.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "authoring/TMainForm.h"
#include "authoring/commands/HelpCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/OptionStore.h"
#include "convert/ConvertLayer.h"
#include "dialogs/frames/TFFloat.h"
#include "dialogs/DialogPackages.h"
#include "document/PageRecord.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/FramePagesBook.h"
#include "support/MainWindowProbes.h"
#include "support/WindowCrawl.h"
#include "textbox/TKDXpage.h"
#include "views/PrintFixture.h"
#include "views/forms/TMyyButton.h"
#include "views/media/TMyyFloating.h"
#include "views/objects/TMyyVisual.h"

using namespace vellum;

namespace {

class UrlSink : public QObject {
  Q_OBJECT
 public:
  QStringList urls;
  Q_INVOKABLE void TakeUrl(const QUrl& url) { urls << url.toString(); }
};

}  // namespace

class TstMenuHandlers : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::string book_;
  UrlSink sink_;

  std::unique_ptr<TMainForm> OpenOnPage(const std::string& page) {
    WriteOption("LastFile", "");
    auto w = OpenWindowOnFile(book_);
    if (!w) return nullptr;
    TKDXoggetto* p = PageNamed(w->Document(), page);
    if (!p) return nullptr;
    w->Editor()->SetMainPageNumber(p->Index());
    QCoreApplication::processEvents();
    return w;
  }

  static void Leave(TMainForm& w) {
    w.State().modified = false;
    w.Editor()->Modified = false;
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    RegisterConvertLayer();
    RegisterDialogPackages();
    book_ = home_.path().toStdString() + "/objects.kdx";
    QVERIFY(crawl::WriteEveryKindBook(book_));
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::setUrlHandler(scheme, &sink_, "TakeUrl");
  }
  void cleanupTestCase() {
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  void init() { sink_.urls.clear(); }

  // The Floating frame menu on a floating frame: Previous and Edit are there, Edit makes the frame's page
  // the one being edited; the frame's pop-up offers Edit too.
  void floatingFrameEditAndPrevious() {
    auto w = OpenOnPage("Objects");
    QVERIFY(w);
    TKDXCustomFrameSet& editor = *w->Editor();
    auto* floating = FirstBox(*w)->findChild<TMyyFloating*>();
    QVERIFY(floating && floating->Inner());
    const int shown = floating->Inner()->MainPageNumber();
    QCOMPARE(shown, 1);
    editor.SetActiveControl(floating);
    w->RefreshCommandState();
    QVERIFY(w->Menu(MenuId::FloatingFrame)->menuAction()->isVisible());
    QVERIFY(w->Action(CommandId::EditFloating)->isEnabled() && w->Action(CommandId::PreviousInFloating)->isEnabled());

    // Nothing was shown in the frame before its page: Previous leaves it there.
    w->Action(CommandId::PreviousInFloating)->trigger();
    QCOMPARE(floating->Inner()->MainPageNumber(), shown);

    // Another page chosen in the frame's properties (the cover, page 0: the frame stands on the page of
    // objects, which the cover does not show); Previous goes back to the page it showed before.
    const int other = PageNamed(w->Document(), "Cover")->Index();
    const int host = PageNamed(w->Document(), "Objects")->Index();
    QVERIFY(other != shown && host != 0);
    QTimer::singleShot(0, [other] {
      if (auto* dialog = qobject_cast<TFFloat*>(QApplication::activeModalWidget())) {
        dialog->SetPage(other);
        dialog->OkClick();
      }
    });
    w->Action(CommandId::FloatingProperties)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(floating->Inner()->MainPageNumber(), other);
    QCOMPARE(floating->Model()->Record().I32(104), host);  // the page that holds the frame
    editor.SetActiveControl(floating);
    w->RefreshCommandState();
    w->Action(CommandId::PreviousInFloating)->trigger();
    QCOMPARE(floating->Inner()->MainPageNumber(), shown);

    crawl::DialogCanceller canceller;
    QStringList items;
    QVERIFY(crawl::RightClickMenu(canceller, floating, QPoint(3, 3), [&](QMenu& menu) -> QAction* {
      for (const crawl::Item& item : crawl::MenuItems(menu, menu.objectName()))
        if (item.usable) items << item.key;
      return nullptr;
    }));
    QVERIFY2(items.contains("PopupMenuFloating > Edit..."), qPrintable(items.join("; ")));

    w->Action(CommandId::EditFloating)->trigger();
    QTRY_COMPARE(editor.MainPageNumber(), shown);
    Leave(*w);
  }

  // "Properties..." of an object's pop-up is offered where the object has a properties dialog (the custom
  // media object), and greyed on a form field, which has none; chosen, it opens that dialog.
  void propertiesItemOnlyWhereThereIsADialog() {
    auto w = OpenOnPage("Objects");
    QVERIFY(w);
    TKDXbox* box = FirstBox(*w);
    QVERIFY(box);
    TMyyVisual* field = nullptr;
    TMyyVisual* media = nullptr;
    for (TMyyVisual* v : box->findChildren<TMyyVisual*>()) {
      if (!v->Model() || !v->isVisible()) continue;
      if (v->Model()->Kind() == inputStat && v->Model()->Status() == 1) field = v;
      if (v->Model()->Kind() == multiMedia) media = v;
    }
    QVERIFY(field && media);
    // Clicked, a field says in the status bar what it is, in the program's language.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(w->DescriptionPanel()->text(), QString("Form element. "));
    struct Case {
      TMyyVisual* view;
      const char* item;
      bool usable;
    };
    for (const Case& k : {Case{field, "Field pop-up menu > Properties...", false},
                          Case{media, "Object pop-up menu > Properties...", true}}) {
      crawl::DialogCanceller canceller;
      std::map<QString, bool> items;
      QAction* properties = nullptr;
      QVERIFY(crawl::RightClickMenu(canceller, k.view, QPoint(3, 3), [&](QMenu& menu) -> QAction* {
        for (const crawl::Item& item : crawl::MenuItems(menu, crawl::MenuTitle(menu))) {
          items[item.key] = item.usable;
          if (item.key == k.item) properties = item.action;
        }
        return nullptr;
      }));
      QVERIFY2(items.count(k.item), k.item);
      QCOMPARE(items[k.item], k.usable);
      QVERIFY(properties);
    }
    // Chosen on the media object, the item opens its dialog.
    crawl::DialogCanceller canceller;
    QVERIFY(crawl::RightClickMenu(canceller, media, QPoint(3, 3), [&](QMenu& menu) -> QAction* {
      for (const crawl::Item& item : crawl::MenuItems(menu, crawl::MenuTitle(menu)))
        if (item.key == "Object pop-up menu > Properties...") return item.action;
      return nullptr;
    }));
    QCOMPARE(canceller.seen.size(), 1);
    QVERIFY(!w->State().modified);
    Leave(*w);
  }

  // "Choose page in frame..." opens the page properties on the frame's tab, for the frame's page.
  void choosePageInFrameOpensTheFrameTab() {
    auto w = OpenOnPage("Cover");
    QVERIFY(w);
    TKDXCustomFrameSet& editor = *w->Editor();
    QVERIFY(editor.FrameList().size() == 2);
    auto* box = dynamic_cast<TKDXbox*>(editor.FrameList().back()->MainBox());
    QVERIFY(box);
    box->setFocus();
    editor.SetActiveControl(box);
    w->RefreshCommandState();
    QString tab;
    const ModalAnswerer before = SetModalAnswerer([&](QDialog& d) {
      if (auto* tabs = d.findChild<QTabWidget*>()) tab = tabs->tabText(tabs->currentIndex());
      d.reject();
    });
    QVERIFY(w->Action(CommandId::ChoosePageInFrame)->isEnabled());
    w->Action(CommandId::ChoosePageInFrame)->trigger();
    SetModalAnswerer(before);
    QCOMPARE(tab, QString("Frame properties"));
    QVERIFY(!w->State().modified);
    Leave(*w);
  }

  // The frame pop-up's "Print current frame" prints the page of the frame it was opened on.
  void printCurrentFramePrintsTheFramesPage() {
    if (!printtest::HavePoppler()) QSKIP("pdftotext is not installed");
    auto w = OpenOnPage("Cover");
    QVERIFY(w);
    auto* top = dynamic_cast<TKDXbox*>(w->Editor()->FrameList().front()->MainBox());
    QVERIFY(top);
    printtest::AnsweringPrintDialogs dialogs;
    dialogs.pdf = home_.path() + "/frame.pdf";
    crawl::DialogCanceller canceller;
    bool chosen = false;
    QVERIFY(crawl::RightClickMenu(canceller, top, crawl::FreeTextPoint(top), [&](QMenu& menu) -> QAction* {
      for (const crawl::Item& item : crawl::MenuItems(menu, menu.objectName()))
        if (item.key.endsWith("> Print current frame") && item.usable) {
          chosen = true;
          return item.action;
        }
      return nullptr;
    }));
    QVERIFY(chosen);
    QCOMPARE(dialogs.printerSetups, 1);
    const QString text = printtest::SheetText(dialogs.pdf, 1);
    QVERIFY2(text.contains("Writing an ebook"), qPrintable(text));  // the top frame shows that page
    QVERIFY(!text.contains("Pictures and tables"));
    Leave(*w);
  }

  // In preview "Reload page" shows the page afresh: what was selected on it is let go, the e-book stays
  // as it was.
  void reloadPageInPreviewShowsThePageAfresh() {
    auto w = OpenOnPage("Writing an ebook");
    QVERIFY(w);
    const int page = w->Editor()->MainPageNumber();
    w->Action(CommandId::EditButton)->trigger();
    QVERIFY(!w->State().editMode);
    QVERIFY(w->Action(CommandId::ReloadPage)->isVisible() && w->Action(CommandId::ReloadPage)->isEnabled());
    FirstBox(*w)->SelectAll();
    QVERIFY(FirstBox(*w)->SelExists);
    w->Action(CommandId::ReloadPage)->trigger();
    QCOMPARE(w->Editor()->MainPageNumber(), page);
    QVERIFY(FirstBox(*w) && !FirstBox(*w)->SelExists);
    QVERIFY(!w->State().modified);
    Leave(*w);
  }

  // The Button menu's "Follow link..." follows the button's link (to a page here).
  void buttonFollowsItsLink() {
    auto w = OpenOnPage("Objects");
    QVERIFY(w);
    auto* button = FirstBox(*w)->findChild<TMyyButton*>();
    QVERIFY(button);
    w->Editor()->SetActiveControl(button);
    w->RefreshCommandState();
    QVERIFY(w->Menu(MenuId::Button)->menuAction()->isVisible());
    QVERIFY(w->Action(CommandId::FollowButtonLink)->isEnabled());
    w->Action(CommandId::FollowButtonLink)->trigger();
    QTRY_COMPARE(w->Editor()->MainPageNumber(), PageNamed(w->Document(), "Pictures and tables")->Index());
    Leave(*w);
  }

  // The page-number box's pop-up menu names the page the edited page changes to by itself and goes there;
  // without such a page the item stands disabled.
  void pageChoiceMenuGoesToTheNextSlide() {
    auto w = OpenOnPage("Writing an ebook");
    QVERIFY(w);
    const int target = PageNamed(w->Document(), "Objects")->Index();
    TKDXbox* box = FirstBox(*w);
    // As the page properties set it: on the page being edited.
    TimedChange{5, target}.WriteTo(box->Page()->EditCopy()->Record());
    box->setFocus();
    w->Editor()->SetActiveControl(box);
    QWidget* number = w->PageNumberBox();
    crawl::DialogCanceller canceller;
    QStringList items;
    auto chooseNext = [&](QMenu& menu) -> QAction* {
      items.clear();
      QAction* next = nullptr;
      for (const crawl::Item& item : crawl::MenuItems(menu, menu.objectName())) {
        items << item.key + (item.usable ? "" : " (disabled)");
        if (item.key.contains("Go to next slide") && item.usable) next = item.action;
      }
      return next;
    };
    QVERIFY(crawl::RightClickMenu(canceller, number, QPoint(5, 5), [&](QMenu& menu) {
      menu.grab().save(QDir::current().filePath("vellum-page-choice-menu.png"));  // for a look, beside the test
      return chooseNext(menu);
    }));
    QVERIFY2(items.contains(QString("PopupMenuChPag > Go to next slide (Objects @%1)").arg(target)), qPrintable(items.join("; ")));
    QVERIFY(items.contains("PopupMenuChPag > Go to header"));
    QTRY_COMPARE(w->Editor()->MainPageNumber(), target);

    TKDXbox* objects = FirstBox(*w);
    objects->setFocus();
    w->Editor()->SetActiveControl(objects);
    QVERIFY(crawl::RightClickMenu(canceller, number, QPoint(5, 5), chooseNext));
    QVERIFY2(items.contains("PopupMenuChPag > Go to next slide (disabled)"), qPrintable(items.join("; ")));
    QCOMPARE(w->Editor()->MainPageNumber(), target);
    Leave(*w);
  }

  // Help > Index and Help on... open the help pages, Contact us the maker's page, all in the browser.
  void helpItemsOpenTheirPages() {
    auto w = OpenOnPage("Cover");
    QVERIFY(w);
    const std::string help = w->Folders().program + "/help/index.html";
    const bool there = QFileInfo::exists(QString::fromStdString(help));
    for (CommandId id : {CommandId::HelpContents, CommandId::HelpSearch}) {
      ScriptedPrompts prompts;
      sink_.urls.clear();
      QVERIFY(w->Action(id)->isEnabled());
      w->Action(id)->trigger();
      if (there) {
        QCOMPARE(sink_.urls, QStringList{QUrl::fromLocalFile(QString::fromStdString(help)).toString()});
      } else {
        QCOMPARE(prompts.Texts().size(), size_t(1));
        QVERIFY(prompts.Texts().front().find(help) != std::string::npos);
      }
    }
    sink_.urls.clear();
    QVERIFY(w->Action(CommandId::ContactPage)->isEnabled());
    w->Action(CommandId::ContactPage)->trigger();
    QCOMPARE(sink_.urls, QStringList{kContactPageAddress});
    sink_.urls.clear();
    QAction* other = w->Action(CommandId::OtherPrograms);
    QVERIFY(other->isVisible() && other->isEnabled());
    QVERIFY(w->Menu(MenuId::Help)->actions().contains(other));
    other->trigger();
    QCOMPARE(sink_.urls, QStringList{QStringLiteral("https://vellum.invalid/1033/programs.htm")});
    Leave(*w);
  }

  // Saving leaves the shown page and shows it again: the caret and selection come back where the user
  // had them, in the frame they were in (the cover is divided into two frames).
  void saveKeepsTheCaret_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("Ctrl+S on a page") << "Writing an ebook" << 0 << false;
    QTest::newRow("Ctrl+S in the second frame") << "Cover" << 1 << false;
    QTest::newRow("Save as in the second frame") << "Cover" << 1 << true;
  }
  void saveKeepsTheCaret() {
    QFETCH(QString, page);
    QFETCH(int, frame);
    QFETCH(bool, saveAs);
    const std::string copy = home_.path().toStdString() + "/caret.kdx";
    QFile::remove(QString::fromStdString(copy));
    QVERIFY(QFile::copy(QString::fromStdString(book_), QString::fromStdString(copy)));
    WriteOption("LastFile", "");
    auto w = OpenWindowOnFile(copy);
    QVERIFY(w);
    TKDXoggetto* p = PageNamed(w->Document(), page.toStdString());
    QVERIFY(p);
    // Saving reads the e-book back: the page is known by its number after it.
    const int index = p->Index();
    w->Editor()->SetMainPageNumber(index);
    QCoreApplication::processEvents();
    const auto frames = w->Editor()->FrameList();
    QVERIFY(int(frames.size()) > frame);
    auto* box = dynamic_cast<TKDXbox*>(frames[frame]->MainBox());
    QVERIFY(box);
    w->Editor()->SetActiveControl(box);
    box->setFocus();
    QTest::keyClicks(box, "ab");
    QVERIFY(w->State().modified || w->Editor()->Modified);
    box->SelectRange({0, 1}, {0, 2});
    const ParaChar start = box->GetSelStart(), end = box->GetSelEnd();
    QCOMPARE(end.character, 2);

    ScriptedPrompts prompts;
    if (saveAs) prompts.QueueFile(true, home_.path().toStdString() + "/caret2.kdx", 0);
    w->Action(saveAs ? CommandId::FileSaveAs : CommandId::FileSave)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(prompts.Records().size(), size_t(saveAs ? 1 : 0));
    QVERIFY(!w->State().modified);
    QCOMPARE(w->Editor()->MainPageNumber(), index);

    auto* now = w->Editor()->ActiveBox();
    QVERIFY(now);
    QCOMPARE(now, dynamic_cast<TKDXbox*>(w->Editor()->FrameList().at(frame)->MainBox()));
    QCOMPARE(now->GetSelStart().paragraph, start.paragraph);
    QCOMPARE(now->GetSelStart().character, start.character);
    QCOMPARE(now->GetSelEnd().character, end.character);
    Leave(*w);
  }
};

QTEST_MAIN(TstMenuHandlers)
#include "tst_menuhandlers.moc"
