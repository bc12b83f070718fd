// Every item of the authoring window's menus, tool bars and pop-up menus, chosen as a user would on the
// sample e-book and on an e-book holding an object of every kind, in edit mode and in preview: each
// dialog is cancelled, each command runs. Nothing crashes or hangs, a cancelled dialog or a mere move
// leaves the e-book unmodified, and every item is enabled in some state the crawl reaches unless
// README.md lists it among the items that stand greyed, with its reason.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "authoring/HelpWindow.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "common/OptionStore.h"
#include "convert/ConvertLayer.h"
#include "dialogs/DialogPackages.h"
#include "support/AuthoringHome.h"
#include "support/CrawlFixture.h"
#include "support/MainWindowProbes.h"
#include "support/WindowCrawl.h"

using namespace vellum;
namespace fs = std::filesystem;

namespace {

// Takes the addresses the window would hand to the desktop.
class UrlSink : public QObject {
  Q_OBJECT
 public:
  QStringList urls;
  Q_INVOKABLE void TakeUrl(const QUrl& url) { urls << url.toString(); }
};

}  // namespace

class TstWindowCrawl : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::vector<std::string> books_;
  UrlSink sink_;

  // Where the crawl stands: the e-book, the mode, the page, the place on it and how the text is held
  // there (0 the caret, 1 everything selected, 2 the caret in the first link; 3, in edit mode, after a
  // letter was typed and an anchor inserted in the page's first text box: there is something to undo).
  struct Spot {
    size_t book = 0;
    bool edit = true;
    int page = 0;
    size_t place = 0;
    int hold = 0;
  };

  std::unique_ptr<TMainForm> w_;
  size_t openBook_ = SIZE_MAX;
  std::map<QString, bool> enabled_;  // every item seen, and whether it was enabled somewhere
  std::set<QString> ran_;            // mode + item
  QStringList modifiedBy_, failures_;
  std::unique_ptr<crawl::DialogCanceller> canceller_;
  std::unique_ptr<crawl::Watchdog> watchdog_;

  bool Modified() {
    CommandContext c = w_->Context();
    return WindowModified(c) || w_->EditorModified();
  }

  void Close() {
    if (!w_) return;
    w_->State().modified = false;
    if (w_->Editor()) w_->Editor()->Modified = false;
    w_.reset();
    crawl::CloseOtherWindows({});
    QCoreApplication::processEvents();
  }

  // Opens the book in a new window when the window is gone, shows another book or another layout, or
  // holds changes.
  bool Open(size_t book) {
    const bool stale = !w_ || openBook_ != book || !w_->isVisible() || Modified() ||
                       w_->Document().KDXFileName() != books_[book] || w_->ContentsTreeVisible() ||
                       !w_->Action(CommandId::ShowFrames)->isChecked();
    if (!stale) return true;
    Close();
    WriteOption("LastFile", "");
    w_ = OpenWindowOnFile(books_[book]);
    openBook_ = book;
    return w_ != nullptr;
  }

  // Brings the window to the spot; the place's widget, or nullptr when the spot is not there.
  QWidget* Reach(const Spot& s) {
    if (!Open(s.book)) return nullptr;
    if (w_->State().editMode != s.edit) {
      w_->Action(CommandId::EditButton)->trigger();
      QCoreApplication::processEvents();
      if (w_->State().editMode != s.edit) return nullptr;
    }
    TKDXCustomFrameSet& editor = *w_->Editor();
    if (editor.MainPageNumber() != s.page) {
      editor.SetMainPageNumber(s.page);
      QCoreApplication::processEvents();
    }
    std::vector<QWidget*> places = crawl::Places(editor);
    if (s.hold == 3) {
      auto* first = places.empty() ? nullptr : dynamic_cast<TKDXbox*>(places.front());
      if (!s.edit || !first || first->ReadOnly()) return nullptr;
      first->setFocus();
      editor.SetActiveControl(first);
      QTest::keyClick(first, Qt::Key_X);
      w_->Action(CommandId::InsertAnchor)->trigger();
      QCoreApplication::processEvents();
      places = crawl::Places(editor);
    }
    if (s.place >= places.size()) return nullptr;
    QWidget* place = places[s.place];
    place->setFocus();
    editor.SetActiveControl(place);
    if (auto* box = dynamic_cast<TKDXbox*>(place)) {
      if (s.hold == 1) box->SelectAll();
      if (s.hold == 2 && crawl::CaretToFirstLink(*box).x() < 0) return nullptr;
    }
    w_->RefreshCommandState();
    QCoreApplication::processEvents();
    return place;
  }

  QString Mode(const Spot& s) const { return s.edit ? "edit mode: " : "preview: "; }

  // Runs what the item does; afterwards everything it left open is closed and the e-book is checked.
  void Choose(const Spot& s, const QString& key, const std::function<void()>& run) {
    const bool before = Modified();
    watchdog_->Begin(Mode(s) + key);
    run();
    QCoreApplication::processEvents();
    crawl::CloseOtherWindows({w_.get()});
    watchdog_->End();
    if (before || !w_ || !w_->isVisible() || !Modified() || crawl::EditsTheEbook(key)) return;
    modifiedBy_ << Mode(s) + key;
  }

  // The spot's page reached by Hypertext > Previous from the page after it, so the history holds a
  // page ahead (Next lit); nullptr when the spot is not there.
  QWidget* ReachBack(const Spot& s) {
    Spot ahead = s;
    ahead.page = s.page + 1;
    if (!Reach(ahead)) return nullptr;
    w_->Action(CommandId::HistoryBack)->trigger();
    QCoreApplication::processEvents();
    if (w_->Editor()->MainPageNumber() != s.page) return nullptr;
    return Reach(s);
  }

  // The items of the window in this spot: each seen, each enabled one run once per mode.
  void CrawlWindow(const Spot& s, bool back = false) {
    crawl::ChooseWindowItems([&]() -> QMainWindow& { return *w_; }, [](const QString& key) { return key; },
                             [&] { return (back ? ReachBack(s) : Reach(s)) != nullptr; },
                             [&](const QString& key, const auto& run) { Choose(s, key, run); },
                             [](const QString& key) { return !crawl::LeavesTheProgram(key); },
                             [&](const QString& key) { return Mode(s) + key; }, enabled_, ran_);
  }

  // Right-clicks the place as the spot holds it and hands the menu that opens to pick; false when none
  // opened.
  bool WithMenu(const Spot& s, const std::function<QAction*(QMenu&)>& pick) {
    QWidget* place = Reach(s);
    if (!place) return false;
    QPoint at(place->width() / 2, place->height() / 2);
    if (auto* box = dynamic_cast<TKDXbox*>(place)) {
      at = s.hold == 2 ? crawl::CaretToFirstLink(*box) : crawl::FreeTextPoint(box);
      if (at.x() < 0) return false;
    }
    return crawl::RightClickMenu(*canceller_, place, at, pick);
  }

  static QString MenuName(const QMenu& menu) { return crawl::MenuTitle(menu); }

  void CrawlMenu(const Spot& s) {
    crawl::ChooseMenuItems([&](const auto& pick) { return WithMenu(s, pick); }, MenuName, [&] { return Reach(s); },
                           [&](const QString& key, const auto& open) { Choose(s, key, open); },
                           [](const QString& key) { return !crawl::LeavesTheProgram(key); },
                           [&](const QString& key) { return Mode(s) + key; }, enabled_, ran_);
  }

 private Q_SLOTS:
  void initTestCase() {
    StartAuthoringHome(home_);
    RegisterConvertLayer();
    RegisterDialogPackages();
    // No desktop application is found for any file: nothing outside the test is started.
    const QString desktop = home_.path() + "/desktop";
    QDir().mkpath(desktop);
    qputenv("XDG_DATA_DIRS", desktop.toUtf8());
    const std::string folder = home_.path().toStdString() + "/sample";
    fs::create_directories(folder);
    const std::string sample = folder + "/index.kdx";
    fs::copy_file(VELLUM_BIN_DIR "/es_kdx/index.kdx", sample);
    books_.push_back(sample);
    const std::string every = home_.path().toStdString() + "/every kind.kdx";
    QVERIFY(crawl::WriteEveryKindBook(every));
    books_.push_back(every);
    SetHelpViewerStart([](const std::string&) {});
  }

  void cleanupTestCase() {
    Close();
    SetHelpViewerStart(nullptr);
  }

  void everyItemOfTheAuthoringWindow() {
    crawl::CancellingPrompts prompts;
    canceller_ = std::make_unique<crawl::DialogCanceller>(&sink_);
    watchdog_ = std::make_unique<crawl::Watchdog>(120);
    for (size_t book = 0; book < books_.size(); ++book) {
      for (bool edit : {true, false}) {
        QVERIFY(Open(book));
        const int pages = w_->Document().ObjectCount(testoHtml);
        for (int page = 0; page < pages; ++page) {
          Spot s{book, edit, page, 0, 0};
          if (!Reach(s)) continue;
          const size_t places = crawl::Places(*w_->Editor()).size();
          for (size_t place = 0; place < places; ++place) {
            for (int hold = 0; hold < 4; ++hold) {
              s.place = place;
              s.hold = hold;
              QWidget* on = Reach(s);
              if (!on || ((hold == 1 || hold == 2) && !dynamic_cast<TKDXbox*>(on))) continue;
              CrawlWindow(s);
              CrawlMenu(s);
            }
          }
        }
        if (pages > 1) {
          const Spot back{book, edit, 0, 0, 0};
          if (ReachBack(back)) CrawlWindow(back, true);
        }
      }
    }
    Close();
    watchdog_.reset();
    canceller_.reset();

    const crawl::GreyedCheck greyed = crawl::CheckGreyedList(VELLUM_BIN_DIR, enabled_, ran_, [](const QString& key) {
      return !key.startsWith("Reading window");
    });
    QVERIFY(greyed.readmeFound);
    QVERIFY2(modifiedBy_.isEmpty(), qPrintable("Marked the e-book modified: " + modifiedBy_.join("; ")));
    QVERIFY2(greyed.unlisted.isEmpty(), qPrintable("Greyed in every state and not in README: " + greyed.unlisted.join("; ")));
    QVERIFY2(greyed.stale.isEmpty(), qPrintable("Listed in README as greyed but enabled: " + greyed.stale.join("; ")));
    QVERIFY(enabled_.size() > 150);
  }
};

QTEST_MAIN(TstWindowCrawl)
#include "tst_windowcrawl.moc"
