// A random walk of the reading window from a seed, on the sample e-book and on an e-book holding an
// object of every kind: items of the menus, tool bars and pop-up menus, dialogs changed and answered OK or
// Cancel, message boxes answered, keys, mouse presses, moves and releases at points of the window, links,
// page turns, close and reopen. After each step the window is alive and the e-book's file is as it was.
// The seeds and the length come from the environment (support/RandomWalk.h; scripts/walk runs it by hand).
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "authoring/SampleEbook.h"
#include "common/BrowseHistory.h"
#include "textbox/TKDXbox.h"
#include "text/TKDXparag.h"
#include "document/pagetext/TKDXtesto.h"
#include "common/OptionStore.h"
#include "common/system/ProgramProfile.h"
#include "convert/ConvertLayer.h"
#include "dialogs/DialogPackages.h"
#include "reader/TMainForm.h"
#include "support/CrawlFixture.h"
#include "support/RandomWalk.h"
#include "support/WalkWindows.h"
#include "support/TestFiles.h"
#include "support/WindowCrawl.h"
#include "textbox/TextBoxLayer.h"

using namespace vellum;
using namespace vellum::reader;
namespace fs = std::filesystem;

namespace {

class UrlSink : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void TakeUrl(const QUrl&) {}
};

// Items the walk does not choose: leaving the program.
bool Skipped(const QString& key) { return crawl::LeavesTheProgram(key); }

// The links of a box's own text that show in it now: for each, the middle of its first character that
// shows (in the box's coordinates, where no object covers it) and the object it leads to (of the page's
// copy; none when the copy does not know it). A link is found wherever it lies in the text, while a walk of
// the caret stops at the first few lines.
struct ShownLink {
  QPoint at;
  TKDXoggetto* link = nullptr;
};
std::vector<ShownLink> ShownLinks(TKDXbox& box) {
  std::vector<ShownLink> out;
  TKDXtesto* copy = box.ClipPageText();
  for (int32_t p = 0; p < box.Count(); ++p) {
    const TKDXparag* para = box.Paragraph(p);
    if (!para) continue;
    int32_t previous = -1;
    const size_t length = std::min(para->Records().size(), para->Text().size());
    for (size_t c = 0; c < length; ++c) {
      const int32_t link = para->Records()[c].link;
      if (link < 0 || link == previous) {
        previous = link;
        continue;
      }
      const TKDXtextPos a = box.MeasurePos(ParaChar{p, int32_t(c)});
      const TKDXtextPos b = box.MeasurePos(ParaChar{p, int32_t(c) + 1});
      if (a.lineHeight <= 0) continue;
      const int right = b.lineIndex == a.lineIndex ? b.x : a.x + para->Records()[c].width;
      const QPoint at((a.x + right) / 2, a.y + a.lineHeight / 2);
      // (A long page's box is taller than the view that scrolls it: only what the view shows is clicked.)
      if (!box.visibleRegion().contains(at) || box.childAt(at)) continue;
      previous = link;
      out.push_back({at, copy ? copy->ObjectByReference(link) : nullptr});
    }
  }
  return out;
}

class ReadingWalk : public walk::Program {
 public:
  ReadingWalk(QString home, QObject* sink) : home_(std::move(home)), players_(home_ + "/files", sink) {
    QDir().mkpath(home_ + "/files");
    dialogs_.mayAccept = true;
  }

  QString Name() const override { return "lectel"; }

  bool Open(const QString& book) override {
    Close();
    const QString folder = QString("%1/run-%2").arg(home_).arg(++runs_);
    QDir().mkpath(folder);
    const std::string file = (folder + "/" + book + ".kdx").toStdString();
    if (!walk::WriteBook(book, file)) return false;
    file_ = file;
    bytes_ = testfiles::ReadFile(file);
    prompts_.openable = {file};
    return OpenWindow();
  }

  void Close() override {
    kept_.Let();
    w_.reset();
    crawl::CloseOtherWindows({});
    QCoreApplication::processEvents();
  }

  walk::Action Choose(walk::Rng& rng) override {
    walk::Action a;
    a.sub = rng.Next();
    // Now and then an act in the window kept open beside the main one.
    if (kept_.Window() && rng.Chance(40)) {
      a.kind = "window";
      return a;
    }
    const int roll = rng.Below(100);
    if (roll < 30) {
      a.kind = "item";
      a.args = walk::SomeItem(*w_, rng, Skipped, home_);
    } else if (roll < 40) {
      a.kind = "popup";
      a.args << walk::PointText(walk::SomePoint(*w_, w_->Editor(), rng, 90));
    } else if (roll < 55) {
      a.kind = "keys";
      a.args << rng.Pick(walk::KeyChoices());
    } else if (roll < 80) {
      a.kind = "mouse";
      a.args = walk::SomeGesture(*w_, w_->Editor(), rng);
    } else if (roll < 88) {
      a.kind = "link";
    } else if (roll < 97) {
      a.kind = "nav";
      static const std::vector<QString> moves = {"Cover", "Contents", "Back", "Forward"};
      a.args << rng.Pick(moves);
    } else {
      a.kind = "reopen";
    }
    return a;
  }

  void Run(walk::Action& a) override {
    // The step's own source answers the boxes and dialogs it meets (and stays for those met later).
    walk::Rng& rng = players_.Begin(a.sub);
    expected_ = -1;
    expectedWhy_.clear();
    if (a.kind == "item" && !a.args.isEmpty()) {
      walk::ChooseItem(*w_, a.args[0], home_);
    } else if (a.kind == "popup" && !a.args.isEmpty()) {
      const QString wanted = a.args.value(1);
      a.args = a.args.mid(0, 1);
      const QString chosen = walk::RightClickChoose(dialogs_, *w_, walk::ParsePoint(a.args[0]), wanted, rng, Skipped);
      if (!chosen.isEmpty()) a.args << chosen;
    } else if (a.kind == "keys" && !a.args.isEmpty()) {
      walk::PressKeys(*w_, a.args[0]);
    } else if (a.kind == "mouse" && a.args.size() >= 3) {
      walk::RunGesture(*w_, a.args);
    } else if (a.kind == "link") {
      const auto views = w_->Editor()->FrameList();
      if (auto* box = views.empty() ? nullptr : dynamic_cast<TKDXbox*>(views.front()->MainBox())) {
        // A link to a page of this e-book shows that page, also when text was selected before.
        const std::vector<ShownLink> links = ShownLinks(*box);
        if (!links.empty()) {
          const ShownLink& to = rng.Pick(links);
          if (to.link && to.link->Kind() == testoHtml && to.link->Owner() == &Document()) {
            expected_ = to.link->Index();
            expectedWhy_ = "the page the link leads to";
          }
          walk::MouseGesture(*w_, Qt::LeftButton, Qt::NoModifier, {box->mapTo(w_.get(), to.at)});
        }
      }
    } else if (a.kind == "nav" && !a.args.isEmpty()) {
      if (a.args[0] == "Cover") w_->CoverButtonClick();
      else if (a.args[0] == "Contents") w_->SummaryButtonClick();
      else {
        // Back and Forward show the page of the history's item before or after the one selected.
        const BrowseHistory& h = w_->History();
        const int to = h.Selected() + (a.args[0] == "Back" ? -1 : 1);
        const std::string prefix = HistoryLinkPrefix(file_);
        if ((a.args[0] == "Back" ? h.HasPrevious() : h.HasNext()) && to >= 0 && to < int(h.Items().size()) &&
            h.Items()[size_t(to)].rfind(prefix, 0) == 0) {
          expected_ = std::atoi(h.Items()[size_t(to)].substr(prefix.size()).c_str());
          expectedWhy_ = "the page of the history's item " + QString::number(to);
        }
        if (a.args[0] == "Back") w_->BPrecedenteClick();
        else w_->BseguenteClick();
      }
    } else if (a.kind == "window") {
      a.args = QStringList{kept_.Act(rng)};
    } else if (a.kind == "reopen") {
      Close();
      OpenWindow();
      return;
    }
    QCoreApplication::processEvents();
    if (w_) kept_.AfterStep(*w_, rng);
  }

  QString Check(const walk::Action& a) override {
    if (!w_) return "the window is gone";
    if (!w_->isVisible()) return "the window is no longer shown";
    if (testfiles::ReadFile(file_) != bytes_) return "the e-book's file changed";
    const int shown = w_->Editor()->MainPageNumber();
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE"))
      std::fprintf(stderr, "walk:   page %d shown, %d expected, history item %d of %zu\n", shown, expected_, w_->History().Selected(),
                   w_->History().Items().size());
    // A page is shown: the e-book opened, and no step leaves the window on none.
    if (shown < 0) return "no page is shown (after " + a.kind + ")";
    // A password or another question met on the way may keep the page from showing.
    if (expected_ >= 0 && shown != expected_ && players_.prompts.asked.isEmpty() && players_.dialogs.seen.isEmpty())
      return QString("page %1 is shown, not %2 (%3)").arg(shown).arg(expected_).arg(expectedWhy_);
    return {};
  }

 private:
  bool OpenWindow() {
    w_ = std::make_unique<TMainForm>(ParseReadingCommandLine({}), "/nowhere");
    w_->resize(900, 700);
    w_->show();
    if (!QTest::qWaitForWindowExposed(w_.get())) return false;
    w_->OpenEbook(file_);
    QCoreApplication::processEvents();
    return true;
  }


  QString home_;
  walk::StepPlayers players_;
  walk::RandomPrompts& prompts_ = players_.prompts;
  walk::DialogPlayer& dialogs_ = players_.dialogs;
  std::unique_ptr<TMainForm> w_;
  walk::KeptWindow kept_;  // a window left open beside the main one for some steps
  TKDXset& Document() { return *w_->Editor()->LinkedKDXset(); }

  std::string file_, bytes_;
  int expected_ = -1;  // the page the step leads to, when it leads to one
  QString expectedWhy_;
  int runs_ = 0;
};

// Cases for the shrinking pass: a list, what its replay prints (a stand-in for the child process, by
// the actions it is given and the number of the replay), and the shortest list it must end with.
struct ShrinkCase {
  struct Printed {
    QString output;
    int exit = 0;
  };
  using Child = std::function<Printed(const walk::ActionList&, int call)>;
  QStringList actions, prelude;
  QString recorded;      // the failure the list was saved with
  Child child;
  QStringList shortest;  // empty: not shrunk
};

std::map<QString, ShrinkCase> ShrinkCases() {
  using Printed = ShrinkCase::Printed;
  auto has = [](const walk::ActionList& l, const QString& line) {
    return std::any_of(l.actions.begin(), l.actions.end(), [&](const walk::Action& a) { return a.Line() == line; });
  };
  auto failed = [](const QString& text) { return Printed{"walk: replaying the list\nWALK FAILED: " + text + " after replaying x.walk\n", 1}; };
  const QString printAll = "item\t1\tFile > Print all";
  std::map<QString, ShrinkCase> out;
  out["another check on the way"] = {
      {"type\t1\tx", "keys\t2\tCtrl+Z", "item\t3\tFile > Save", "undo\t4"},
      {},
      {},
      [=](const walk::ActionList& l, int) {
        if (has(l, "undo\t4") && has(l, "type\t1\tx"))
          return failed("step 2 (undo\t4): undoing every step does not give back the e-book as opened: line 3, column 9:");
        return has(l, "undo\t4") ? failed("step 1 (undo\t4): the window is gone") : Printed{};
      },
      {"type\t1\tx", "undo\t4"}};
  out["numbers that move with the steps before it"] = {
      {"type\t1\tx", "type\t2\ty", "keys\t3\tCtrl+Z", "mode\t4"},
      {},
      walk::FailureOf("step 3 (keys\t3\tCtrl+Z): undoing (Ctrl+Z) does not give back what the e-book held with 2 steps in the "
                      "history: line 3, column 77:\n  held: ...\n  read: ..."),
      [=](const walk::ActionList& l, int) {
        const auto types = std::count_if(l.actions.begin(), l.actions.end(), [](const walk::Action& a) { return a.kind == "type"; });
        if (!has(l, "keys\t3\tCtrl+Z") || types == 0) return Printed{};
        return failed(QString("step %1 (keys\t3\tCtrl+Z): undoing (Ctrl+Z) does not give back what the e-book held with %2 steps "
                              "in the history: line %3, column 5:")
                          .arg(types + 1)
                          .arg(types)
                          .arg(types + 1));
      },
      {"type\t2\ty", "keys\t3\tCtrl+Z"}};
  out["a hang in the walks before it, now and then"] = {
      {printAll, "keys\t2\tHome", "type\t3\tab", "mode\t4"},
      {"earlier.walk"},
      {},
      [=](const walk::ActionList& l, int call) {
        if (l.prelude.isEmpty()) return Printed{};
        if (call > 1 && call % 2 == 1)
          return Printed{QString(walk::kReplayingBefore) + "\nFAIL!  : the window hangs in \"step 7: keys\t9\tCtrl+Z\": no answer within 20 seconds\n", 3};
        if (!has(l, printAll)) return Printed{};
        return Printed{"walk: replaying the list\nFAIL!  : the window hangs in \"step 1: " + printAll + "\": no answer within 120 seconds\n", 3};
      },
      {printAll}};
  out["a replay that fails, but not as the walk did"] = {
      {"type\t1\tx", "undo\t2"},
      {"earlier.walk"},
      "undo: undoing every step does not give back the e-book as opened: line #:",
      [](const walk::ActionList&, int) { return Printed{"Totals: 2 passed, 1 failed\n", 1}; },
      {}};
  out["a failure that tells nothing of itself"] = {
      {"type\t1\tx", "undo\t2"}, {}, {}, [](const walk::ActionList&, int) { return Printed{"Totals: 2 passed, 1 failed\n", 1}; }, {}};
  return out;
}

}  // namespace

class TstReadingWalk : public QObject {
  Q_OBJECT
  QTemporaryDir home_{walk::OwnFolderTemplate()};
  UrlSink sink_;

 public:
  TstReadingWalk() { walk::LiftTestFunctionTimeout(); }

 private Q_SLOTS:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
    const QString desktop = home_.path() + "/desktop";
    QDir().mkpath(desktop);
    qputenv("XDG_DATA_DIRS", desktop.toUtf8());
    SetProgramProfile(ProgramProfile::Reading);
    RegisterTextBoxLayer();
    RegisterConvertLayer();
    RegisterDialogPackages();
  }

  // The shrinking pass keeps only shorter lists that fail as the walk failed.
  void shrinkingKeepsTheSameFailure_data() {
    QTest::addColumn<QString>("name");
    for (const auto& [name, c] : ShrinkCases()) QTest::newRow(qPrintable(name)) << name;
  }
  void shrinkingKeepsTheSameFailure() {
    QFETCH(QString, name);
    const ShrinkCase row = ShrinkCases().at(name);
    QTemporaryDir dir;
    walk::ActionList list;
    list.program = "lectel";
    list.book = "sample";
    list.failure = row.recorded;
    for (const QString& line : row.actions) list.actions.push_back(walk::Action::Parse(line));
    for (const QString& before : row.prelude) list.prelude << dir.filePath(before);
    const QString path = dir.filePath("list.walk");
    QVERIFY(list.Write(path));
    int calls = 0;
    const QString shortest = walk::Shrink(path, 60, [&](const walk::ActionList& l, int, QString* output) {
      const ShrinkCase::Printed p = row.child(l, ++calls);
      if (output) *output = p.output;
      return walk::FailureMark(p.output, p.exit, false);
    });
    if (row.shortest.isEmpty()) {
      QVERIFY(shortest.isEmpty());
      QVERIFY(!QFile::exists(path + ".short"));
      QVERIFY(QFile::exists(path + ".replay.log"));  // what the replay printed, to judge it by
      return;
    }
    walk::ActionList shrunk;
    QVERIFY(walk::ActionList::Read(shortest, shrunk));
    QStringList lines;
    for (const walk::Action& a : shrunk.actions) lines << a.Line();
    QCOMPARE(lines, row.shortest);
    QCOMPARE(shrunk.prelude, list.prelude);
    // The short list says which failure it keeps: the one the long list was saved with or first met.
    const ShrinkCase::Printed first = row.child(list, 1);
    QCOMPARE(shrunk.failure, row.recorded.isEmpty() ? walk::FailureMark(first.output, first.exit, false) : row.recorded);
  }

  void walkTheReadingWindow() {
    const QString out = walk::Settings::FromEnvironment().out;
    const QString work = home_.path() + "/work";
    QDir().mkpath(work);
    QDir::setCurrent(work);
    qputenv("VELLUM_WALK_OUT", QDir(out).absolutePath().toUtf8());
    // Whatever the program proposes to write into the user's home (an export, a print) lands in the
    // walk's own home.
    walk::HomeOfItsOwn(home_.path() + "/user");
    ReadingWalk program(home_.path(), &sink_);
    QString report;
    const bool ok = walk::RunFromEnvironment(program, {"sample", "every", "deep"}, report);
    QVERIFY2(ok, qPrintable(report));
  }
};

QTEST_MAIN(TstReadingWalk)
#include "tst_walk.moc"
