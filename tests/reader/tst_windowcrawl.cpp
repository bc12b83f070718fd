// Every item of the reading window's menus, tool bars and pop-up menus, chosen as a reader would on the
// sample e-book and on an e-book holding an object of every kind: each dialog is cancelled, each command
// runs. Nothing crashes or hangs, the e-book's file stays as it was, and every item is enabled in some
// state the crawl reaches unless README.md lists it among the items that stand greyed, with its reason.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "convert/ConvertLayer.h"
#include "dialogs/DialogPackages.h"
#include "reader/TMainForm.h"
#include "support/CrawlFixture.h"
#include "support/TestFiles.h"
#include "support/WindowCrawl.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using namespace vellum::reader;
namespace fs = std::filesystem;

namespace {

// Drives the reading window through every combination of e-book, page, place on the page and hold,
// and tries the items it finds there. Reach brings a window to a given Spot, CrawlWindow and
// CrawlMenu pass the crawl helpers callbacks for reaching and choosing, and Choose runs one item
// and then closes the window, so the next Reach builds a new one. The results gather in enabled_,
// ran_ and changed_ over the whole crawl and are judged only at the end, against the README list.
class UrlSink : public QObject {
  Q_OBJECT
 public:
  QStringList urls;
  Q_INVOKABLE void TakeUrl(const QUrl& url) { urls << url.toString(); }
};

// Starts every key recorded here, and the README check at the end selects its entries by the same
// text, so the two must stay alike.
const QString kPrefix = "Reading window: ";

}  // namespace

class TstReadingWindowCrawl : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Parallel lists: bytes_[i] is the content of books_[i], read before any window opens it.
  std::vector<std::string> books_, bytes_;
  UrlSink sink_;

  // book indexes books_ and place indexes the list crawl::Places returns for the page shown, so a
  // place number means something only together with its page.
  struct Spot {
    size_t book = 0;
    int page = 0;
    size_t place = 0;
    int hold = 0;  // 0 the caret, 1 everything selected, 2 after a visit to the cover and back here
                   // (a page to go forward to)
  };

  std::unique_ptr<TMainForm> w_;
  size_t openBook_ = SIZE_MAX;
  // Shared by all spots: an item greyed at one spot may be enabled at another, so this can be
  // judged only after the last one.
  std::map<QString, bool> enabled_;
  std::set<QString> ran_;
  QStringList changed_;
  std::unique_ptr<crawl::DialogCanceller> canceller_;
  std::unique_ptr<crawl::Watchdog> watchdog_;

  void Close() {
    w_.reset();
    crawl::CloseOtherWindows({});
    QCoreApplication::processEvents();
  }

  // Returns the widget at the spot, or null when the window is not exposed or the page has fewer
  // places. A visible window on the same book is reused, except for hold 2, which needs a history
  // built from the start.
  QWidget* Reach(const Spot& s) {
    const bool fresh = s.hold == 2 || !w_ || openBook_ != s.book || !w_->isVisible();
    if (fresh) {
      Close();
      w_ = std::make_unique<TMainForm>(ParseReadingCommandLine({}), "/nowhere");
      w_->show();
      if (!QTest::qWaitForWindowExposed(w_.get())) return nullptr;
      w_->OpenEbook(books_[s.book]);
      openBook_ = s.book;
    }
    TKDXCustomFrameSet& editor = *w_->Editor();
    if (editor.MainPageNumber() != s.page) {
      editor.SetMainPageNumber(s.page);
      QCoreApplication::processEvents();
    }
    if (s.hold == 2 && fresh) {
      // Leaves one page ahead in the history. For page 3 the links lead to 3 and then 0, and going
      // back shows 3 again; for page 0 the detour is page 1, as it must differ from the page
      // itself.
      const std::string book = "zettar://" + books_[s.book] + "|";
      w_->FollowZettarLink(book + std::to_string(s.page));
      w_->FollowZettarLink(book + std::to_string(s.page == 0 ? 1 : 0));
      w_->BPrecedenteClick();
      QCoreApplication::processEvents();
    }
    // Looked up anew at each call, because widgets from an earlier window are gone once Choose has
    // closed it.
    const std::vector<QWidget*> places = crawl::Places(editor);
    if (s.place >= places.size()) return nullptr;
    QWidget* place = places[s.place];
    editor.SetActiveControl(place);
    if (auto* box = dynamic_cast<TKDXbox*>(place); box && s.hold == 1) box->SelectAll();
    QCoreApplication::processEvents();
    return place;
  }

  // Runs what the item does; the window is made anew afterwards, and the e-book's file is checked.
  void Choose(const Spot& s, const QString& key, const std::function<void()>& run) {
    // The watchdog spans the run and the closing of the windows the item opened, so a hang in
    // either is reported under this key.
    watchdog_->Begin(key);
    run();
    QCoreApplication::processEvents();
    crawl::CloseOtherWindows({w_.get()});
    watchdog_->End();
    // Closing comes before the comparison, so a write made while the window shuts down is noticed
    // too.
    Close();
    if (testfiles::ReadFile(books_[s.book]) != bytes_[s.book]) changed_ << key;
  }

  // The window is handed over as a function, not a reference, since Choose destroys it after each
  // item and Reach puts another in w_. Keys ending in "> Exit" are not chosen.
  void CrawlWindow(const Spot& s) {
    crawl::ChooseWindowItems([&]() -> QMainWindow& { return *w_; }, [](const QString& key) { return kPrefix + key; },
                             [&] { return Reach(s) != nullptr; }, [&](const QString& key, const auto& run) { Choose(s, key, run); },
                             [](const QString& key) { return !key.endsWith("> Exit"); },
                             [](const QString& key) { return key; }, enabled_, ran_);
  }

  bool WithMenu(const Spot& s, const std::function<QAction*(QMenu&)>& pick) {
    QWidget* place = Reach(s);
    if (!place) return false;
    // The middle of the widget serves unless it is a text box, where a free point in the text is
    // asked for; a negative x means there is none, and the spot has no menu to offer.
    QPoint at(place->width() / 2, place->height() / 2);
    if (dynamic_cast<TKDXbox*>(place)) at = crawl::FreeTextPoint(place);
    if (at.x() < 0) return false;
    return crawl::RightClickMenu(*canceller_, place, at, pick);
  }

  static QString MenuName(const QMenu& menu) { return kPrefix + crawl::MenuTitle(menu); }

  void CrawlMenu(const Spot& s) {
    crawl::ChooseMenuItems([&](const auto& pick) { return WithMenu(s, pick); }, MenuName, [&] { return Reach(s); },
                           [&](const QString& key, const auto& open) { Choose(s, key, open); },
                           [](const QString& key) { return !key.endsWith("> Exit"); },
                           [](const QString& key) { return key; }, enabled_, ran_);
  }

 private Q_SLOTS:
  void initTestCase() {
    // Points settings, data and desktop lookups into the temporary folder, so the crawl neither
    // reads nor changes those of the user running it.
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
    const QString desktop = home_.path() + "/desktop";
    QDir().mkpath(desktop);
    qputenv("XDG_DATA_DIRS", desktop.toUtf8());
    SetProgramProfile(ProgramProfile::Reading);
    RegisterTextBoxLayer();
    RegisterConvertLayer();
    RegisterDialogPackages();
    const std::string folder = home_.path().toStdString() + "/sample";
    fs::create_directories(folder);
    books_.push_back(folder + "/index.kdx");
    fs::copy_file(VELLUM_BIN_DIR "/es_kdx/index.kdx", books_.back());
    books_.push_back(home_.path().toStdString() + "/every kind.kdx");
    QVERIFY(crawl::WriteEveryKindBook(books_.back()));
    for (const std::string& b : books_) bytes_.push_back(testfiles::ReadFile(b));
  }

  // A failed QVERIFY leaves the test function at once, before its own Close, so a window may still
  // be open here.
  void cleanupTestCase() { Close(); }

  void everyItemOfTheReadingWindow() {
    crawl::CancellingPrompts prompts;
    canceller_ = std::make_unique<crawl::DialogCanceller>(&sink_);
    watchdog_ = std::make_unique<crawl::Watchdog>(120);
    for (size_t book = 0; book < books_.size(); ++book) {
      Spot s{book, 0, 0, 0};
      QVERIFY(Reach(s));
      const int pages = w_->Document().ObjectCount(testoHtml);
      for (int page = 0; page < pages; ++page) {
        s.page = page;
        s.place = 0;
        s.hold = 0;
        if (!Reach(s)) continue;
        const size_t places = crawl::Places(*w_->Editor()).size();
        for (size_t place = 0; place < places; ++place)
          for (int hold = 0; hold < 3; ++hold) {
            s.place = place;
            s.hold = hold;
            QWidget* on = Reach(s);
            // Selecting everything works only on a text box; elsewhere hold 1 would repeat hold 0.
            if (!on || (hold == 1 && !dynamic_cast<TKDXbox*>(on))) continue;
            CrawlWindow(s);
            CrawlMenu(s);
          }
      }
    }
    // The window and helpers go before the checks below, as the first check to fail returns and
    // would skip this.
    Close();
    watchdog_.reset();
    canceller_.reset();

    const crawl::GreyedCheck greyed =
        crawl::CheckGreyedList(VELLUM_BIN_DIR, enabled_, ran_, [](const QString& key) { return key.startsWith(kPrefix); });
    QVERIFY(greyed.readmeFound);
    QVERIFY2(changed_.isEmpty(), qPrintable("Changed the e-book's file: " + changed_.join("; ")));
    QVERIFY2(greyed.unlisted.isEmpty(), qPrintable("Greyed in every state and not in README: " + greyed.unlisted.join("; ")));
    QVERIFY2(greyed.stale.isEmpty(), qPrintable("Listed in README as greyed but enabled: " + greyed.stale.join("; ")));
    // Counts the items met, enabled or not, so a crawl that found almost nothing cannot pass on
    // empty lists.
    QVERIFY(enabled_.size() > 20);
  }
};

QTEST_MAIN(TstReadingWindowCrawl)
#include "tst_windowcrawl.moc"
