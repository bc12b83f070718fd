// For the random walks of the programs' windows: a long run of actions a user could take, chosen from a
// seed among what the window offers in the state it is in, with checks after each step. The parts shared
// by both programs live here: the action list (written to a file before each step, so that a crash leaves
// it behind), a user who answers message boxes and dialogs at random from the step's own seed, the mouse
// and key gestures, a canonical dump of an e-book, the step watchdog, the replay of a saved list and the
// pass that shrinks a failing list to a short reproducer.
//
// Environment of a walk test program:
//   VELLUM_WALK_SEEDS=1,2,3   the seeds walked (each on every book the program walks); default "1"
//   VELLUM_WALK_STEPS=n       actions per seed (default 120)
//   VELLUM_WALK_MINUTES=m     walk fresh seeds from the first one on until m minutes have passed
//   VELLUM_WALK_BOOK=name     only the book of that name ("sample" or "every")
//   VELLUM_WALK_REPLAY=file   replay a saved action list instead of walking
//   VELLUM_WALK_SHRINK=file   shrink a failing list: replays shorter lists in child processes
//   VELLUM_WALK_OUT=folder    where failing lists are written (default: the current folder)
//   VELLUM_WALK_VERBOSE=1     print each action as it runs
// The offscreen platform runs no drag and drop: text is dragged only in a walk on an X display (Xvfb).
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <optional>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/FrameSetHtml.h"
#include "document/TKDXset.h"
#include "document/TKDXoggetto.h"
#include "document/protection/PagePasswords.h"
#include "document/protection/ProtectedContent.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyTable.h"
#include "views/frames/TWOvSplit.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/controls/TDragCustomControl.h"
#include "textbox/TKDXbox.h"
#include "authoring/SampleEbook.h"
#include "support/CrawlFixture.h"
#include "support/WalkBooks.h"
#include "support/WindowCrawl.h"

namespace walk {

// The random source of a walk or of one step.
class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  // 0 .. n-1 (0 when n <= 0).
  int Below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  bool Chance(int percent) { return Below(100) < percent; }
  uint32_t Next() { return static_cast<uint32_t>(engine_()); }
  // A source of its own for choices that a replay reads from the list instead of drawing: it leaves this
  // one where it is, so what draws from this one next (the answers to the dialogs a chosen item opens)
  // draws the same in a walk and in its replay.
  Rng Fork() const {
    std::mt19937 copy = engine_;
    return Rng(static_cast<uint32_t>(copy()) ^ 0x2545f491u);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& from) { return from[static_cast<size_t>(Below(int(from.size())))]; }

 private:
  std::mt19937 engine_;
};

// One step of a walk, as one line of a saved list: its kind, the seed of its own random choices (the
// answers to dialogs and boxes it meets) and what it acts on, tab-separated.
struct Action {
  QString kind;
  uint32_t sub = 0;
  QStringList args;

  QString Line() const { return QStringList{kind, QString::number(sub)}.join('\t') + (args.isEmpty() ? "" : "\t" + args.join('\t')); }
  static Action Parse(const QString& line) {
    const QStringList parts = line.split('\t');
    Action a;
    a.kind = parts.value(0);
    a.sub = parts.value(1).toUInt();
    a.args = parts.mid(2);
    return a;
  }
};

// A saved list: the header lines ("program", "book", "seed") and the actions.
struct ActionList {
  QString program, book;
  uint32_t seed = 0;
  std::vector<Action> actions;
  // Lists walked before this one in the same process (files), replayed first: the state a walk leaves
  // behind in the process (options, recent files, caches) can be what makes a later one fail.
  QStringList prelude;
  // The mark of the failure the walk met (FailureOf), written with the list: shrinking keeps only
  // shorter lists that fail the same way.
  QString failure;

  QString Text() const {
    QString out = "# a random walk; replay: VELLUM_WALK_REPLAY=<this file> <the program's walk test>\n";
    out += "program\t" + program + "\nplatform\t" + QGuiApplication::platformName() + "\nbook\t" + book + "\nseed\t" +
           QString::number(seed) + "\n";
    if (!failure.isEmpty()) out += "failure\t" + QString(failure).replace('\n', ' ') + "\n";
    for (const QString& before : prelude) out += "prelude\t" + before + "\n";
    for (const Action& a : actions) out += a.Line() + "\n";
    return out;
  }
  bool Write(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    f.write(Text().toUtf8());
    f.flush();
    return true;
  }
  static bool Read(const QString& path, ActionList& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    out = ActionList();
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
      if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
      const QStringList parts = line.split('\t');
      if (parts[0] == "program") out.program = parts.value(1);
      else if (parts[0] == "book") out.book = parts.value(1);
      else if (parts[0] == "seed") out.seed = parts.value(1).toUInt();
      // (A relative name is the list's neighbour: a kept list keeps the walk before it beside it.)
      else if (parts[0] == "prelude") out.prelude << QFileInfo(path).absoluteDir().filePath(parts.value(1));
      else if (parts[0] == "platform") continue;  // where the list was made (the tests replay it there)
      else if (parts[0] == "failure") out.failure = parts.mid(1).join('\t');
      else out.actions.push_back(Action::Parse(line));
    }
    return true;
  }
};

// Short texts a user might type or put in a box: words, numbers, markup-like and accented characters.
inline QString SomeText(Rng& rng) {
  static const std::vector<QString> words = {"walk", "Page", "x", "12", "0", "-3", "a b", "<b>", "&amp;", "caf\u00e9",
                                             "http://example.org/", "#1", "", "zz", "Title", "99999"};
  QString t = rng.Pick(words);
  if (rng.Chance(30)) t += " " + rng.Pick(words);
  return t;
}

// Answers every message box and question at random, from the seed of the step that meets them: any of
// the box's buttons; a file to save goes into the walk's folder, a file to open is one the walk made or
// was given.
class RandomPrompts : public vellum::UserPrompts {
 public:
  explicit RandomPrompts(QString folder) : folder_(std::move(folder)), previous_(&vellum::Prompts()) { vellum::SetPrompts(this); }
  ~RandomPrompts() override { vellum::SetPrompts(previous_); }
  RandomPrompts(const RandomPrompts&) = delete;
  RandomPrompts& operator=(const RandomPrompts&) = delete;

  Rng* rng = nullptr;            // the step's source; set by the walk
  std::vector<std::string> openable;  // files a question to open may be answered with
  std::vector<std::string> saved;     // files the walk was told to save to (a save question's answers)
  QStringList asked;             // the questions of the current step
  QStringList answered;          // the answers of the current step, as "Yes", "No", "Cancel"...

  vellum::PromptAnswer Message(const vellum::PromptBox& box) override {
    using B = vellum::PromptButtons;
    using A = vellum::PromptAnswer;
    asked << QString::fromLatin1((box.caption + ": " + box.text).c_str());
    std::vector<A> answers;
    switch (box.buttons) {
      case B::Ok: answers = {A::Ok}; break;
      case B::OkCancel: answers = {A::Ok, A::Cancel}; break;
      case B::YesNo: answers = {A::Yes, A::No}; break;
      case B::YesNoCancel: answers = {A::Yes, A::No, A::Cancel}; break;
      case B::RetryCancel: answers = {A::Cancel}; break;  // Retry would ask again without end
      case B::AbortRetryIgnore: answers = {A::Abort, A::Ignore}; break;
    }
    const A answer = R().Pick(answers);
    static const std::map<A, QString> names = {{A::Ok, "Ok"}, {A::Cancel, "Cancel"}, {A::Yes, "Yes"}, {A::No, "No"},
                                               {A::Abort, "Abort"}, {A::Ignore, "Ignore"}, {A::Retry, "Retry"}};
    answered << (names.count(answer) ? names.at(answer) : QString("?"));
    return answer;
  }
  bool InputBox(const std::string& caption, const std::string&, std::string& value, bool) override {
    asked << QString::fromLatin1(caption.c_str());
    if (R().Chance(40)) return false;
    value = SomeText(R()).toLatin1().toStdString();
    return true;
  }
  bool ChooseFile(vellum::FileQuestion& q) override {
    asked << QString::fromLatin1(q.caption.c_str());
    if (R().Chance(30)) return false;
    if (q.mode == vellum::FileQuestion::Save) {
      // An e-book most of the time; now and then the other formats Save As offers.
      static const std::vector<std::string> ext = {".kdx", ".kdx", ".kdx", ".kdx", ".txt", ".rtf"};
      const bool asEbook = q.filter.find("*.kdx") != std::string::npos;
      std::string name = folder_.toStdString() + "/saved-" + std::to_string(R().Below(3));
      name += asEbook ? R().Pick(ext) : (q.defaultExtension.empty() ? std::string(".out") : "." + q.defaultExtension);
      if (asEbook && name.size() > 4 && name.compare(name.size() - 4, 4, ".kdx") == 0) q.filterIndex = 0;
      else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0) q.filterIndex = 1;
      else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) q.filterIndex = 2;
      q.fileName = name;
      saved.push_back(name);
      return true;
    }
    if (openable.empty()) return false;
    q.fileName = R().Pick(openable);
    return true;
  }
  // A folder question is answered, most of the time, with a folder inside the walk's own (made when
  // missing), so that what a step writes there stays inside the walk.
  bool ChooseFolder(const std::string& title, std::string& folder) override {
    asked << QString::fromLatin1(title.c_str());
    if (R().Chance(35)) return false;
    const QString chosen = folder_ + "/folder-" + QString::number(R().Below(2));
    QDir().mkpath(chosen);
    folder = chosen.toStdString();
    return true;
  }
  bool ChooseColor(uint32_t& color) override {
    if (R().Chance(50)) return false;
    color = R().Next() & 0xFFFFFFu;
    return true;
  }

 private:
  Rng& R() {
    if (!rng) {
      static Rng fallback(0);
      return fallback;
    }
    return *rng;
  }
  QString folder_;
  vellum::UserPrompts* previous_;
};

// Where the page order's "Add page after" (its tree's pop-up menu) and "Choose..." put their pages: the
// tree of contents shown in the dialog is looked at before the command (the node selected, the nodes
// there) and after it: a new page stands right after the page or chapter selected, among its siblings, or inside the
// chapter or the document node selected.
class PageOrderPlace {
 public:
  PageOrderPlace(QDialog& d, QString button) {
    button.remove('&');
    if (button != "Add page after" && button != "Choose...") return;
    for (auto* view : d.findChildren<vellum::TKDXorderedTreeView*>())
      if (view->isVisibleTo(&d) && view->Tree.Selected) {
        view_ = view;
        selected_ = view->Tree.Selected;
        Nodes(view->Tree, before_);
        button_ = button;
        return;
      }
  }
  QString Check() const {
    if (!view_ || !selected_) return {};
    std::vector<const vellum::TKDXtreeNode*> now;
    Nodes(view_->Tree, now);
    if (std::find(now.begin(), now.end(), selected_) == now.end()) return {};
    const vellum::TKDXtreeNode* added = nullptr;
    for (const vellum::TKDXtreeNode* n : now)
      if (std::find(before_.begin(), before_.end(), n) == before_.end()) {
        added = n;
        break;
      }
    if (!added) return {};
    auto indexIn = [](const vellum::TKDXtreeNode* n) {
      if (!n->parent) return -1;
      for (size_t i = 0; i < n->parent->children.size(); ++i)
        if (n->parent->children[i].get() == n) return int(i);
      return -1;
    };
    const bool inside = added->parent == selected_ && selected_->data != vellum::TKDXtreeNode::Object;
    const bool after = added->parent && added->parent == selected_->parent && indexIn(added) == indexIn(selected_) + 1;
    if (inside || after) return {};
    return QString("the page order's \"%1\" with \"%2\" selected put the page under \"%3\" at place %4, not at the selected place")
        .arg(button_, QString::fromLatin1(selected_->text.c_str()),
             added->parent ? QString::fromLatin1(added->parent->text.c_str()) : QString("the top"))
        .arg(indexIn(added) + 1);
  }

 private:
  static void Nodes(const vellum::TKDXorderedTree& tree, std::vector<const vellum::TKDXtreeNode*>& out) {
    std::vector<const vellum::TKDXtreeNode*> open;
    for (auto it = tree.Roots().rbegin(); it != tree.Roots().rend(); ++it) open.push_back(it->get());
    while (!open.empty()) {
      const vellum::TKDXtreeNode* n = open.back();
      open.pop_back();
      out.push_back(n);
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) open.push_back(it->get());
    }
  }
  QPointer<vellum::TKDXorderedTreeView> view_;
  const vellum::TKDXtreeNode* selected_ = nullptr;
  std::vector<const vellum::TKDXtreeNode*> before_;
  QString button_;
};

// Plays the user on every dialog a step opens: changes some of its fields, now and then presses one of its
// other push buttons (Browse, Add, Remove, Edit..., Preview, Apply; the dialogs they open are played the
// same way), then presses OK or Cancel (the seed of the step decides). The fields are collected again
// after each change, so that those on another tab or in a panel a radio button or a list reveals are
// met too. Menus that open by themselves are closed; the undo list chooses some of its steps. `ok` says
// whether the dialogs of this step may be answered OK at all.
class DialogPlayer {
 public:
  explicit DialogPlayer(QObject* urlSink = nullptr) : urls_(urlSink) {
    previous_ = vellum::SetModalAnswerer([this](QDialog& d) { Play(d); });
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Sweep(); });
    timer_.start();
  }
  ~DialogPlayer() {
    vellum::SetModalAnswerer(previous_);
  }
  DialogPlayer(const DialogPlayer&) = delete;
  DialogPlayer& operator=(const DialogPlayer&) = delete;

  Rng* rng = nullptr;
  bool mayAccept = true;
  QString files;  // the walk's folder for files: a print to a file goes there
  std::function<void(QMenu&)> onMenu;  // while set, a menu that opens is handed to it
  QStringList seen;                    // the dialogs of the current step, with the answer
  int accepted = 0;                    // dialogs answered OK in the current step
  int undoListChoices = 0;             // steps taken back through the undo list in the current step
  QStringList faults;                  // what went wrong in the dialogs of the current step
  QElapsedTimer stepClock;             // from the start of the current step
  qint64 firstDialogAfter = -1;        // ms from the step's start until its first dialog showed (-1: none)

  // The fields a user changes: every enabled one the dialog shows now.
  static QList<QWidget*> Fields(QDialog& d) {
    QList<QWidget*> fields;
    for (QWidget* w : d.findChildren<QWidget*>()) {
      if (!w->isEnabled() || !w->isVisibleTo(&d)) continue;
      if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // a spin box's own
      if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;        // a combo box's own
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
          qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractSlider*>(w) ||
          qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabWidget*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
          qobject_cast<QTextEdit*>(w))
        fields << w;
    }
    return fields;
  }

  // The push buttons besides those that end the dialog (OK, Cancel, Close, Help).
  static QList<QAbstractButton*> OtherButtons(QDialog& d) {
    QList<QAbstractButton*> out;
    std::set<QAbstractButton*> ending;
    for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
      for (QAbstractButton* b : box->buttons()) {
        const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
        if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole || role == QDialogButtonBox::HelpRole ||
            role == QDialogButtonBox::YesRole || role == QDialogButtonBox::NoRole || role == QDialogButtonBox::DestructiveRole)
          ending.insert(b);
      }
    static const QSet<QString> ends = {"OK", "Ok", "Cancel", "Close", "Help", "Yes", "No", "Done", "Exit"};
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
      if (!b->isEnabled() || !b->isVisibleTo(&d) || ending.count(b)) continue;
      QString plain = b->text();
      plain.remove('&');
      plain = plain.trimmed();
      if (ends.contains(plain) || plain.isEmpty()) continue;
      out << b;
    }
    return out;
  }

  // The items of the pop-up menus of the dialog's lists and trees that show their own commands there.
  static QList<QAction*> MenuActions(QDialog& d) {
    QList<QAction*> out;
    for (QWidget* w : d.findChildren<QWidget*>())
      if (w->contextMenuPolicy() == Qt::ActionsContextMenu && w->isEnabled() && w->isVisibleTo(&d))
        for (QAction* a : w->actions())
          if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu()) out << a;
    return out;
  }

  // Clicks a tab at random; a tab the dialog hides or disables is not there for the hand, so a pick of
  // one changes nothing.
  static void ChooseTab(QTabWidget& tabs, Rng& r) {
    const int i = r.Below(tabs.count());
    if (tabs.isTabVisible(i) && tabs.isTabEnabled(i)) tabs.setCurrentIndex(i);
  }

  // Changes one field at random.
  static void Change(QWidget* w, Rng& r) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (!e->isReadOnly()) e->setText(SomeText(r));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->click();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      if (c->isEditable() && r.Chance(20)) c->setEditText(SomeText(r));
      else if (c->count() > 0) c->setCurrentIndex(r.Below(c->count()));
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
      s->setValue(s->minimum() + r.Below(int(std::min<qint64>(qint64(s->maximum()) - s->minimum(), 1000)) + 1));
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
      s->stepBy(r.Below(21) - 10);
    } else if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
      s->setValue(s->minimum() + r.Below(int(std::min<qint64>(qint64(s->maximum()) - s->minimum(), 1000)) + 1));
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
      // A row of a list, of a table or, a level or two down, of a tree.
      QAbstractItemModel* m = v->model();
      if (!m) return;
      QModelIndex parent;
      QModelIndex at;
      for (int level = 0; level < 3; ++level) {
        const int rows = m->rowCount(parent);
        if (rows <= 0) break;
        at = m->index(r.Below(rows), m->columnCount(parent) > 1 ? r.Below(m->columnCount(parent)) : 0, parent);
        if (!r.Chance(40)) break;
        parent = m->index(at.row(), 0, parent);
      }
      if (at.isValid()) v->setCurrentIndex(at);
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
      if (t->count() > 0) ChooseTab(*t, r);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      if (!p->isReadOnly()) p->setPlainText(SomeText(r));
    } else if (auto* p = qobject_cast<QTextEdit*>(w)) {
      if (!p->isReadOnly()) p->setPlainText(SomeText(r));
    }
  }

  // A printer dialog prints to the file its file field names, the one the program proposed (in the
  // user's documents or home) or a name typed there (taken by the dialog as one in the home folder): the
  // file keeps its name and goes into the walk's folder, as nothing a walk writes may land in the home.
  void PrintIntoFiles(QDialog& d) const {
    if (files.isEmpty()) return;
    for (QLineEdit* e : d.findChildren<QLineEdit*>("filename")) {
      QString name = QFileInfo(e->text().trimmed()).fileName();
      if (name.isEmpty()) name = "print.pdf";
      e->setText(QDir(files).filePath(name));
    }
  }

  // Changes fields of the dialog and presses some of its other buttons, then accepts it through its OK
  // button (or accept()) or rejects it.
  void Play(QDialog& d) {
    if (firstDialogAfter < 0 && stepClock.isValid()) firstDialogAfter = stepClock.elapsed();
    Rng fallback(0);
    Rng& r = rng ? *rng : fallback;
    QPointer<QDialog> alive(&d);
    // A file dialog of the platform would browse the disk: the walk's files come from the prompts.
    if (d.inherits("QFileDialog")) {
      seen << crawl::DialogCanceller::Describe(d) + " Cancel";
      d.reject();
      return;
    }
    // A button that ends the dialog (its own Yes, Discard, Done...) answers it.
    bool ended = false;
    const QMetaObject::Connection end = QObject::connect(&d, &QDialog::finished, [&ended] { ended = true; });
    ++depth_;
    // Now and then the changes start on another tab, where the fields and buttons of the first are not.
    for (QTabWidget* tabs : d.findChildren<QTabWidget*>())
      if (tabs->isVisibleTo(&d) && tabs->isEnabled() && tabs->count() > 1 && r.Chance(40)) ChooseTab(*tabs, r);
    const int changes = r.Below(7);
    for (int i = 0; i < changes && alive && !ended; ++i) {
      // The pop-up menu of a list or a tree that offers its own commands (the page order's "Add page after").
      if (const QList<QAction*> menu = depth_ <= 3 ? MenuActions(d) : QList<QAction*>(); !menu.isEmpty() && r.Chance(10)) {
        QPointer<QAction> item = menu[r.Below(int(menu.size()))];
        seen << crawl::DialogCanceller::Describe(d) + " pop-up item " + item->text();
        if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE"))
          std::fprintf(stderr, "walk:   %s\n", qPrintable(seen.back()));
        const PageOrderPlace place(d, item->text());
        item->trigger();
        QCoreApplication::processEvents();
        if (alive)
          if (const QString fault = place.Check(); !fault.isEmpty()) faults << fault;
        continue;
      }
      const QList<QAbstractButton*> buttons = depth_ <= 3 ? OtherButtons(d) : QList<QAbstractButton*>();
      if (!buttons.isEmpty() && r.Chance(15)) {
        QAbstractButton* b = buttons[r.Below(int(buttons.size()))];
        seen << crawl::DialogCanceller::Describe(d) + " button " + b->text();
        if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE"))
          std::fprintf(stderr, "walk:   %s\n", qPrintable(seen.back()));
        QPointer<QAbstractButton> button(b);
        const PageOrderPlace place(d, b->text());
        button->click();
        QCoreApplication::processEvents();
        if (alive)
          if (const QString fault = place.Check(); !fault.isEmpty()) faults << fault;
        continue;
      }
      const QList<QWidget*> fields = Fields(d);
      if (fields.isEmpty()) break;
      Change(fields[r.Below(int(fields.size()))], r);
    }
    --depth_;
    if (!alive) return;
    QObject::disconnect(end);
    if (ended) {
      if (alive->result() == QDialog::Accepted) ++accepted;
      seen << crawl::DialogCanceller::Describe(d) + " ended by a button";
      return;
    }
    const bool ok = mayAccept && r.Chance(50);
    seen << crawl::DialogCanceller::Describe(d) + (ok ? " OK" : " Cancel");
    if (!ok) {
      d.reject();
      return;
    }
    ++accepted;
    if (d.inherits("QPrintDialog")) PrintIntoFiles(d);
    // OK, or without one what Return presses: the dialog's default button (its own Print...), which does
    // what the dialog does on its way out; only a dialog with neither is accepted as it stands.
    if (QPushButton* button = OkButton(d)) button->click();
    else if (QPushButton* button = DefaultButton(d)) button->click();
    else d.accept();
    // A dialog that refused its OK (a box told the user what is wrong) is cancelled.
    if (alive && alive->result() != QDialog::Accepted && alive->isVisible()) alive->reject();
  }

  // Answers what is open now: a dialog running a loop of its own, a menu, the undo list.
  void Sweep() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      if (auto* menu = qobject_cast<QMenu*>(popup); menu && onMenu) {
        const std::function<void(QMenu&)> hand = onMenu;
        hand(*menu);
      } else if (auto* list = qobject_cast<QListWidget*>(popup); list && popup->inherits("vellum::TUndoBox") && rng) {
        // The undo list: some of its steps, chosen as the keys choose them, or none.
        if (rng->Chance(80)) {
          const int more = rng->Below(std::min(list->count(), 4));
          for (int i = 0; i < more; ++i) QTest::keyClick(list, Qt::Key_Down);
          undoListChoices += more + 1;
          QTest::keyClick(list, Qt::Key_Return);
        } else {
          QTest::keyClick(list, Qt::Key_Escape);
        }
      } else {
        popup->close();
      }
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      auto* d = qobject_cast<QDialog*>(modal);
      if (!d) {
        modal->close();
        return;
      }
      // Answered from an event of its own: a timer does not fire again while its handler runs, so a
      // dialog that OK opens inside this one would else wait for an answer for ever.
      // (A dialog deleted before its answer came leaves its entry, which a new dialog at the same place
      // must not meet: entries are kept with a guard.)
      for (auto it = playing_.begin(); it != playing_.end();) it = it->second ? std::next(it) : playing_.erase(it);
      if (playing_.count(d)) return;
      playing_.emplace(d, QPointer<QDialog>(d));
      QTimer::singleShot(0, d, [this, d] {
        Play(*d);
        playing_.erase(d);
      });
    }
  }

 private:
  static QPushButton* OkButton(QDialog& d) {
    for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
      if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && ok->isEnabled()) return ok;
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
      QString plain = b->text();
      plain.remove('&');
      if ((plain == "OK" || plain == "Ok") && b->isEnabled() && b->isVisibleTo(&d)) return b;
    }
    return nullptr;
  }

  static QPushButton* DefaultButton(QDialog& d) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->isDefault() && b->isEnabled() && b->isVisibleTo(&d)) return b;
    return nullptr;
  }

  crawl::UrlCapture urls_;
  vellum::ModalAnswerer previous_;
  QTimer timer_;
  std::map<QDialog*, QPointer<QDialog>> playing_;  // dialogs met by the sweep whose answer is on its way
  int depth_ = 0;               // dialogs being played inside one another
};

// The window's point under which a gesture acts: the widget there (the window when none) and the point in
// its own coordinates.
struct Target {
  QPointer<QWidget> widget;
  QPoint at;
};
inline Target WidgetAt(QWidget& window, QPoint inWindow) {
  QWidget* w = window.childAt(inWindow);
  if (!w) w = &window;
  return {w, w->mapFrom(&window, inWindow)};
}

// A press of the button at the first point, moves through the points between, and the release at the last,
// as the window system delivers them: to the window under the pointer, which gives each to the widget that
// holds the mouse. Each move and the release is a timer of its own, so a drag loop that a press or a move
// starts meets the events after it (a timer whose handler is running does not fire again inside it).
inline void MouseGesture(QWidget& window, Qt::MouseButton button, Qt::KeyboardModifiers mods, const std::vector<QPoint>& path) {
  if (path.empty()) return;
  QWindow* handle = window.windowHandle();
  if (!handle) return;
  QPointer<QWindow> h(handle);
  QTest::mousePress(handle, button, mods, path.front());
  bool done = false;
  QObject steps;  // the pending steps go with it
  for (size_t i = 1; i < path.size(); ++i)
    QTimer::singleShot(int(2 * i), &steps, [h, p = path[i]] {
      if (h) QTest::mouseMove(h, p, 0);
    });
  QTimer::singleShot(int(2 * path.size()), &steps, [h, &done, button, mods, p = path.back()] {
    done = true;
    if (h) QTest::mouseRelease(h, button, mods, p);
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!done && h) QTest::mouseRelease(h, button, mods, path.back());
}

// Points in a saved list: "x,y" in the window's coordinates.
inline QPoint ParsePoint(const QString& s) { return QPoint(s.section(',', 0, 0).toInt(), s.section(',', 1, 1).toInt()); }
inline QString PointText(QPoint p) { return QString("%1,%2").arg(p.x()).arg(p.y()); }

// A point of the window: in `inPage` percent of the cases on a text box or object of the page shown.
inline QPoint SomePoint(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& rng, int inPage) {
  if (rng.Chance(inPage) && editor) {
    const std::vector<QWidget*> places = crawl::Places(*editor);
    if (!places.empty()) {
      QWidget* place = rng.Pick(places);
      const QRect r(place->mapTo(&window, QPoint(0, 0)), place->size());
      const QRect shown = r.intersected(window.rect());
      if (!shown.isEmpty()) return QPoint(shown.x() + rng.Below(shown.width()), shown.y() + rng.Below(shown.height()));
    }
  }
  return QPoint(rng.Below(window.width()), rng.Below(window.height()));
}

// A mouse gesture's arguments: the button, the keys held and the points from the press to the release
// (none to five moves, mostly near the press).
// The key of a usable item of the window's menus and tool bars that skipped() lets through, picked at
// random; none when there is no such item.
// The walk's files lie in a temporary folder that each run names anew: an item that names one of them (a
// recent file) is saved with a stand-in for the folder, so that the list replays.
inline QStringList SomeItem(QMainWindow& window, Rng& rng, bool (*skipped)(const QString&), const QString& folder = {}) {
  std::vector<QString> keys;
  for (const crawl::Item& item : crawl::WindowItems(window))
    if (item.usable && !skipped(item.key)) keys.push_back(item.key);
  if (keys.empty()) return {};
  QString key = rng.Pick(keys);
  if (!folder.isEmpty()) key.replace(folder, "<walk folder>");
  return {key};
}

// Chooses the usable item of the window that a saved list names; whether there was one.
inline bool ChooseItem(QMainWindow& window, QString key, const QString& folder = {}) {
  if (!folder.isEmpty()) key.replace("<walk folder>", folder);
  for (const crawl::Item& item : crawl::WindowItems(window))
    if (item.key == key && item.usable) {
      item.Choose();
      return true;
    }
  return false;
}

inline QStringList SomeGesture(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& rng) {
  static const std::vector<QString> mods = {"", "", "", "", "shift", "ctrl"};
  const QPoint from = SomePoint(window, editor, rng, 80);
  QStringList path{PointText(from)};
  const int moves = rng.Below(6);
  const QPoint to = rng.Chance(60) ? from + QPoint(rng.Below(241) - 120, rng.Below(121) - 60) : SomePoint(window, editor, rng, 50);
  for (int i = 1; i <= moves; ++i) path << PointText(from + (to - from) * i / moves);
  const int button = rng.Below(100);
  return {button < 80 ? "left" : button < 90 ? "double" : "right", rng.Pick(mods), path.join(';')};
}

// Runs a gesture of SomeGesture's arguments; whether the pointer moved between press and release. A
// double click presses and releases twice at the first point, as the window system sends it.
inline bool RunGesture(QWidget& window, const QStringList& args) {
  if (args.size() < 3) return false;
  std::vector<QPoint> path;
  for (const QString& p : args[2].split(';')) path.push_back(ParsePoint(p));
  Qt::KeyboardModifiers mods;
  if (args[1] == "shift") mods = Qt::ShiftModifier;
  if (args[1] == "ctrl") mods = Qt::ControlModifier;
  if (args[0] == "double") {
    if (QWindow* handle = window.windowHandle()) QTest::mouseDClick(handle, Qt::LeftButton, mods, path.front());
    QCoreApplication::processEvents();
    return false;
  }
  MouseGesture(window, args[0] == "right" ? Qt::RightButton : Qt::LeftButton, mods, path);
  return path.front() != path.back();
}

// The point inside the text selected in the box that has the focus, in the window's coordinates (on the
// selection's first line); none when no text is selected there.
inline std::optional<QPoint> SelectionInside(QWidget& window) {
  auto* box = dynamic_cast<vellum::TKDXbox*>(QApplication::focusWidget());
  if (!box || box->window() != &window || !box->SelectionShown()) return std::nullopt;
  const vellum::TKDXtextPos a = box->MeasurePos(box->GetSelStart()), b = box->MeasurePos(box->GetSelEnd());
  if (a.lineHeight <= 0) return std::nullopt;
  const QPoint inside = a.y == b.y ? QPoint((a.x + b.x) / 2, a.y + a.lineHeight / 2) : QPoint(a.x + 3, a.y + a.lineHeight / 2);
  return box->mapTo(&window, inside);
}

// The places a hand grabs once something is selected, in the window's coordinates: the handles of the
// selected objects, clickable areas and tables, the splitters between frames, and the inside of the
// text selected in the box that has the focus.
inline std::vector<QPoint> GrabPoints(QWidget& window, QWidget* under) {
  std::vector<QPoint> out;
  if (!under) return out;
  for (QWidget* w : under->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != &window) continue;
    const bool handle = w->inherits("vellum::TDragBorder");
    const bool splitter = dynamic_cast<vellum::TWOvSplit*>(w) || w->inherits("QSplitterHandle");
    if (!handle && !splitter) continue;
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    if (r.intersected(window.rect()).isEmpty()) continue;
    out.push_back(r.center());
  }
  if (const std::optional<QPoint> inside = SelectionInside(window)) out.push_back(*inside);
  return out;
}

// What a grab's gesture pressed, seen just before the press: the handle of a selected object (its object)
// or the inside of the text selected in a box (the box).
struct Grabbed {
  QPointer<vellum::TDragCustomControl> handleOf;
  QPointer<vellum::TKDXbox> selectionOf;
};
inline Grabbed GrabbedAt(QWidget& window, QPoint at) {
  Grabbed g;
  QWidget* under = window.childAt(at);
  if (auto* handle = qobject_cast<vellum::TDragBorder*>(under))
    if (vellum::TDragCustomControl* object = handle->PageObject(); object && object->IsSelected() && handle->isVisible()) g.handleOf = object;
  if (const std::optional<QPoint> inside = SelectionInside(window); inside && *inside == at && under == QApplication::focusWidget())
    g.selectionOf = dynamic_cast<vellum::TKDXbox*>(under);
  return g;
}

// A gesture that first selects an object the way a user does (a click on its body, on its edge or into
// one of its table's cells) or some text (the mouse drawn over it), then presses one of the handles,
// splitters or the selection that shows and drags it, double-clicks it or, inside a selection, clicks it. The arguments as chosen: the route, the selecting click's point and the
// gesture (SomeGesture's arguments); a replay clicks and drags the same points.
inline QStringList RunGrab(QWidget& window, vellum::TKDXCustomFrameSet* editor, Rng& stepRng, const QStringList& given,
                           Grabbed* grabbed = nullptr) {
  Rng rng = stepRng.Fork();  // (a replay takes the choices from the list)
  if (given.size() >= 5) {
    if (given[1] != "-") {
      std::vector<QPoint> selecting;
      for (const QString& p : given[1].split(';')) selecting.push_back(ParsePoint(p));
      MouseGesture(window, Qt::LeftButton, {}, selecting);
    }
    QCoreApplication::processEvents();
    if (grabbed) *grabbed = GrabbedAt(window, ParsePoint(given[4].section(';', 0, 0)));
    RunGesture(window, given.mid(2));
    return given;
  }
  if (!editor) return {};
  // The object and the route to select it.
  std::vector<QWidget*> objects;
  for (QWidget* place : crawl::Places(*editor)) {
    auto* box = dynamic_cast<vellum::TKDXbox*>(place);
    if (!box || box->IsTableCell()) objects.push_back(place);
  }
  QString route = "-";
  QPoint click(-1, -1);
  std::vector<QPoint> sweep;  // the text route: the mouse drawn over some text
  std::vector<vellum::TKDXbox*> boxes;
  for (QWidget* place : crawl::Places(*editor))
    if (auto* box = dynamic_cast<vellum::TKDXbox*>(place); box && !box->ReadOnly()) boxes.push_back(box);
  if (!boxes.empty() && rng.Chance(20)) {
    // Text selected by the mouse, then the selection itself is what the hand takes.
    vellum::TKDXbox* box = rng.Pick(boxes);
    const QRect r = QRect(box->mapTo(&window, QPoint(0, 0)), box->size()).intersected(window.rect());
    if (!r.isEmpty()) {
      route = "text";
      const QPoint at(r.x() + rng.Below(std::max(1, r.width() / 2)), r.y() + rng.Below(std::max(1, std::min(r.height(), 60))));
      const QPoint to = at + QPoint(30 + rng.Below(90), 0);
      for (int i = 0; i <= 3; ++i) sweep.push_back(at + (to - at) * i / 3);
      MouseGesture(window, Qt::LeftButton, {}, sweep);
    }
  } else if (!objects.empty() && !rng.Chance(15)) {
    QWidget* o = rng.Pick(objects);
    const QRect r(o->mapTo(&window, QPoint(0, 0)), o->size());
    if (auto* table = dynamic_cast<vellum::TMyyTable*>(o); table && rng.Chance(50) && table->RowCount() > 0) {
      route = "cell";
      if (vellum::TKDXbox* cell = table->CellBoxAt(rng.Below(table->RowCount()), rng.Below(std::max(1, table->ColumnCount()))))
        click = cell->mapTo(&window, QPoint(std::min(6, cell->width() / 2), std::min(6, cell->height() / 2)));
    } else if (dynamic_cast<vellum::TKDXbox*>(o)) {
      route = "cell";
      click = r.topLeft() + QPoint(std::min(6, r.width() / 2), std::min(6, r.height() / 2));
    } else if (rng.Chance(50)) {
      route = "edge";
      const int side = rng.Below(4);
      click = side == 0 ? QPoint(r.x() + 1, r.center().y()) : side == 1 ? QPoint(r.right() - 1, r.center().y())
              : side == 2 ? QPoint(r.center().x(), r.y() + 1) : QPoint(r.center().x(), r.bottom() - 1);
    } else {
      route = "body";
      click = QPoint(r.x() + rng.Below(std::max(1, r.width())), r.y() + rng.Below(std::max(1, r.height())));
    }
  }
  if (click.x() >= 0 && window.rect().contains(click)) MouseGesture(window, Qt::LeftButton, {}, {click});
  else if (route != "text") route = "-";
  QCoreApplication::processEvents();
  const std::vector<QPoint> grabs = GrabPoints(window, editor);
  const std::optional<QPoint> selection = SelectionInside(window);
  const QPoint from = route == "text" && selection ? *selection
                      : !grabs.empty()             ? rng.Pick(grabs)
                      : route != "-"               ? click
                                                   : SomePoint(window, editor, rng, 90);
  if (grabbed) *grabbed = GrabbedAt(window, from);
  QStringList path{PointText(from)};
  // Inside a selection, half the time a click: a press there may start dragging the text, a release
  // without a move is a click.
  const bool tap = selection == from && rng.Chance(50);
  const int moves = tap ? 0 : 1 + rng.Below(6);
  const QPoint by(rng.Below(161) - 80, rng.Below(121) - 60);
  for (int i = 1; i <= moves; ++i) path << PointText(from + by * i / moves);
  static const std::vector<QString> mods = {"", "", "", "", "shift", "ctrl"};
  const QStringList gesture = tap ? QStringList{"left", "", path.join(';')}
                                    : QStringList{rng.Chance(10) ? "double" : "left", rng.Pick(mods), path.join(';')};
  RunGesture(window, gesture);
  QStringList sweepText;
  for (const QPoint& p : sweep) sweepText << PointText(p);
  return QStringList{route, route == "-" ? QString("-") : route == "text" ? sweepText.join(';') : PointText(click)} + gesture;
}

// A right click at the point of the window (press, menu request, release, to the widget there); of the
// menu that opens, the item named `wanted` is chosen, or, without a name, one at random (or none). The
// name of the item chosen, or empty.
inline QString RightClickChoose(DialogPlayer& dialogs, QWidget& window, QPoint at, const QString& wanted, Rng& stepRng,
                                const std::function<bool(const QString&)>& skipped) {
  Rng rng = stepRng.Fork();  // (a replay takes the item from the list)
  Target t = WidgetAt(window, at);
  QString chosen;
  bool opened = false;
  auto use = [&](QMenu& menu) {
    opened = true;
    dialogs.onMenu = nullptr;
    QPointer<QAction> pick;
    std::vector<crawl::Item> items;
    for (const crawl::Item& item : crawl::MenuItems(menu, crawl::MenuTitle(menu)))
      if (item.usable && !skipped(item.key)) items.push_back(item);
    if (!wanted.isEmpty()) {
      for (const crawl::Item& item : items)
        if (item.key == wanted) {
          pick = item.action;
          chosen = wanted;
        }
    } else if (!items.empty() && rng.Chance(85)) {
      const crawl::Item& item = rng.Pick(items);
      pick = item.action;
      chosen = item.key;
    }
    menu.hide();
    if (pick) pick->trigger();
  };
  dialogs.onMenu = use;
  if (QPointer<QWidget> target = t.widget) {
    QTest::mousePress(target, Qt::RightButton, {}, t.at);
    if (target) {
      QContextMenuEvent request(QContextMenuEvent::Mouse, t.at, target->mapToGlobal(t.at));
      QApplication::sendEvent(target, &request);
    }
    if (target) QTest::mouseRelease(target, Qt::RightButton, {}, t.at);
    if (!opened)
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) use(*menu);
  }
  dialogs.onMenu = nullptr;
  return chosen;
}

// The key sequences a user types: moves, edits, the clipboard, undo.
inline const std::vector<QString>& KeyChoices() {
  static const std::vector<QString> keys = {
      "Left", "Right", "Up", "Down", "Home", "End", "PgUp", "PgDown", "Return", "Backspace", "Del", "Shift+Right",
      "Shift+Left", "Shift+Down", "Shift+End", "Ctrl+Home", "Ctrl+End", "Ctrl+Z", "Ctrl+Y", "Ctrl+C", "Ctrl+X",
      "Ctrl+V", "Ctrl+A", "Tab", "Esc", "F2", "Ctrl+Shift+Right"};
  return keys;
}

// Presses one key sequence ("Ctrl+Z") on the widget that has the focus (the window when none has).
inline void PressKeys(QWidget& window, const QString& sequence) {
  const QKeySequence ks(sequence);
  if (ks.isEmpty()) return;
  QWidget* to = QApplication::focusWidget();
  if (!to || to->window() != &window) to = &window;
  const QKeyCombination combo = ks[0];
  QTest::keyClick(to, combo.key(), combo.keyboardModifiers());
}

// Types text into the widget that has the focus.
inline void TypeText(QWidget& window, const QString& text) {
  QWidget* to = QApplication::focusWidget();
  if (!to || to->window() != &window) to = &window;
  QPointer<QWidget> alive(to);
  for (QChar ch : text) {
    if (!alive) return;
    // Qt's test keyboard knows the keys of ASCII characters only: others come as text without a key.
    if (ch.unicode() < 128) QTest::keyClick(alive, char(ch.unicode()));
    else QTest::sendKeyEvent(QTest::Click, alive, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

// A frame layout's records with the frames' identities numbered in the order they come, and no page on a
// divided frame. The identities only tie a frame to its parent within one layout: the window gives every
// frame it builds a fresh one and writes those, so storing a layout again renumbers its frames without
// changing what it holds. A divided frame shows its children, never a page: the window writes none for
// it, where a layout written elsewhere may name one.
inline std::string CanonicalFrameLayout(std::string layout, int32_t recordSize) {
  if (recordSize < 8 || recordSize > 4096) return layout;
  auto get = [&](size_t at) {
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = (v << 8) | uint8_t(layout[at + size_t(b)]);
    return int32_t(v);
  };
  auto put = [&](size_t at, int32_t v) {
    for (int b = 0; b < 4; ++b) layout[at + size_t(b)] = char((uint32_t(v) >> (8 * b)) & 0xFF);
  };
  std::map<int32_t, int32_t> renumbered;
  for (size_t at = 0; at + size_t(recordSize) <= layout.size(); at += size_t(recordSize)) {
    const int32_t own = get(at), parent = get(at + 4);
    const auto mine = renumbered.emplace(own, int32_t(renumbered.size() + 1)).first;
    put(at, mine->second);
    if (const auto p = renumbered.find(parent); parent != -1 && p != renumbered.end()) put(at + 4, p->second);
    if (recordSize >= 38 && layout[at + 32] != 0) put(at + 34, -1);
  }
  return layout;
}

// A table's block of cell backgrounds without the transparent cells at its end: a block shorter than the
// table leaves the rest transparent, so the table as first written (no block) and as the editor stores it
// again (a transparent entry for every cell) hold the same.
inline std::string CanonicalCellBlock(std::string block) {
  if (block.size() % 4 != 0) return block;
  while (block.size() >= 4 && block.compare(block.size() - 4, 4, "\xff\xff\xff\xff") == 0) block.resize(block.size() - 4);
  return block;
}

// What the e-book holds, in one text: every object of every kind in its slot (deleted slots as such),
// with its status, name, record (without the places of its content in the file, which differ between a
// document in memory and one read back) and contents. Two documents with the same dump hold the same
// e-book. A page's text is given whole, or, with `textOnly`, as its characters, object markers and link
// ends without the other tags (how the editor writes a paragraph's formats back may differ from how the
// file had it), and without its record.
//
// Live: the e-book as it stands while pages are being edited, for comparing two moments of one walk.
// Pages shown in a text box (`shown`: page index -> what the box would write) give that text instead of
// the document's, and no name or store marks (set when a page is stored); a page's text keeps its
// formats; a picture's width and height come apart from its record as " size=" (set when it is first
// loaded).
struct LiveParts {
  std::map<int, std::string> shown;
};
inline std::string Dump(const vellum::TKDXset& doc, bool textOnly = false, const LiveParts* live = nullptr) {
  auto looseText = [](const std::string& markup) {
    std::string out;
    for (size_t i = 0; i < markup.size(); ++i) {
      // Bytes of value 3 fill the place of a format tag that storing found equal to the one before it.
      if (markup[i] == '\x03') continue;
      if (markup[i] != '<') {
        out += markup[i];
        continue;
      }
      const size_t end = markup.find('>', i);
      if (end == std::string::npos) break;
      const std::string tag = markup.substr(i, end - i + 1);
      if (tag.rfind("<$", 0) == 0 || tag == "<%>") out += tag;
      i = end;
    }
    return out;
  };
  std::ostringstream out;
  for (int kind = 0; kind < vellum::kKindListCount; ++kind) {
    const int count = doc.ObjectCount(kind);
    const vellum::StreamFields fields = vellum::StreamFieldsOfKind(kind);
    for (int i = 0; i < count; ++i) {
      const vellum::TKDXoggetto* o = doc.GetObject(kind, i);
      out << kind << ':' << i;
      if (!o || o->IsDeleted()) {
        out << " -\n";
        continue;
      }
      std::vector<uint8_t> rec(vellum::kRecordBytes);
      o->Record().CopyTo(rec.data(), int(rec.size()));
      int size = vellum::RecordSizeOfKind(kind);
      if (size <= 0 || size > vellum::kRecordBytes) size = vellum::kRecordBytes;
      rec.resize(size_t(size));
      auto blank = [&](int at, int n) {
        for (int b = at; b >= 0 && b < at + n && b < size; ++b) rec[size_t(b)] = 0;
      };
      // A protected page is held plain in memory once shown (its password byte raised by 128) and
      // enciphered in the file: it is given plain, with the password its document's list holds.
      std::optional<std::string> plain;
      if (kind == vellum::testoHtml && size > 194 && rec[194] >= 1 && rec[194] <= 127) {
        vellum::TMemoryStream cipher;
        std::vector<uint8_t> bytes;
        const std::string password = vellum::ReadPagePassword(rec[194], doc);
        if (!password.empty() && o->CopyFirstStreamTo(cipher) &&
            vellum::DecodeProtectedBytes(reinterpret_cast<const uint8_t*>(cipher.AsString().data()), cipher.AsString().size(), password, bytes)) {
          plain = std::string(bytes.begin(), bytes.end());
          rec[194] = uint8_t(rec[194] + 128);
        }
      }
      // A placed picture's empty area slots: an entry whose link is -1 holds no area, whatever follows it
      // (the book as first written leaves it all 0xFF, the editor writes zeros there).
      if (kind == vellum::immagineNew)
        for (int e = 0; e < vellum::kMaxAreas; ++e) {
          const int at = vellum::kAreaTableOffset + e * vellum::kAreaEntryBytes;
          if (at + vellum::kAreaEntryBytes <= size && rec[size_t(at)] == 0xFF && rec[size_t(at) + 1] == 0xFF &&
              rec[size_t(at) + 2] == 0xFF && rec[size_t(at) + 3] == 0xFF)
            std::fill(rec.begin() + at + 4, rec.begin() + at + vellum::kAreaEntryBytes, uint8_t(0));
        }
      // A picture's width and height are set when the picture is first loaded (a save loads it), which
      // no step undoes: the state undoing returns to is compared without them.
      if (textOnly && kind == vellum::immagine) blank(85, 4);
      std::string pictureSize;
      if (live && kind == vellum::immagine && size >= 89) {
        static const char* hx = "0123456789abcdef";
        for (int b = 85; b < 89; ++b) pictureSize += {hx[rec[size_t(b)] >> 4], hx[rec[size_t(b)] & 15]};
        blank(85, 4);
      }
      const bool shownPage = live && kind == vellum::testoHtml && live->shown.count(i);
      // Storing a page marks its record (stored, version) and names it after its title.
      if (live && kind == vellum::testoHtml) blank(195, 5);
      blank(fields.pos1, 4);
      blank(fields.len1, fields.len1IsInt16 ? 2 : 4);
      blank(fields.pos2, 4);
      blank(fields.len2, 4);
      if (!shownPage) out << " name=" << o->GetName();
      if (!pictureSize.empty()) out << " size=" << pictureSize;
      const bool page = textOnly && kind == vellum::testoHtml;
      if (page) {
        out << " status=" << int(o->Status());
      } else {
        out << " record=";
        static const char* hex = "0123456789abcdef";
        for (uint8_t b : rec) out << hex[b >> 4] << hex[b & 15];
      }
      // The content wherever it lies: in memory, in the document's file or (a picture or file not yet
      // stored) in the file it was taken from.
      vellum::TMemoryStream first;
      auto withoutFillers = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\x03'), text.end());
        return text;
      };
      const bool readable = plain || o->CopyFirstStreamTo(first);
      if (plain) first.WriteBuffer(plain->data(), int64_t(plain->size()));
      if (shownPage) out << " shown=" << withoutFillers(live->shown.at(i));
      else if (!readable) out << " first=<unreadable>";
      else if (page) out << " text=" << looseText(first.AsString());
      else if (live && kind == vellum::testoHtml) out << " first=" << withoutFillers(first.AsString());
      // Frames made, moved or removed with the mouse in the frame-set editor have no undo step: the state
      // undoing returns to is compared without the frames' layout.
      else if (first.Size() > 0 && kind == vellum::mappaFrame && textOnly)
        out << " first=(frame layout)";
      else if (first.Size() > 0 && kind == vellum::mappaFrame)
        out << " first=" << first.AsString().size() << ':'
            << CanonicalFrameLayout(first.AsString(), o->Record().I32(vellum::kFrameLayoutRecordSizeField));
      else if (kind == vellum::tabellaHtml) {
        if (const std::string cells = CanonicalCellBlock(first.AsString()); !cells.empty()) out << " cells=" << cells;
      } else if (first.Size() > 0) {
        // Storing a page blanks a format tag that repeats the one before it with fillers, and a page
        // stored again unchanged drops them (its box never reads them): they are no part of its text.
        const std::string text = kind == vellum::testoHtml ? withoutFillers(first.AsString()) : first.AsString();
        out << " first=" << text.size() << ':' << text;
      }
      if (o->SecondStream()) out << " second=" << o->SecondStream()->AsString();
      out << '\n';
    }
  }
  return out.str();
}

// One object as a dump line gives it (without its slot): status, name, record without the places of
// its content, and its contents; for the objects a page being edited holds privately (its links and
// inline objects), which reach the document only when the page is stored.
inline std::string ObjectLine(const vellum::TKDXoggetto& o) {
  const int kind = o.Kind();
  std::vector<uint8_t> rec(vellum::kRecordBytes);
  o.Record().CopyTo(rec.data(), int(rec.size()));
  int size = vellum::RecordSizeOfKind(kind);
  if (size <= 0 || size > vellum::kRecordBytes) size = vellum::kRecordBytes;
  rec.resize(size_t(size));
  const vellum::StreamFields fields = vellum::StreamFieldsOfKind(kind);
  auto blank = [&](int at, int n) {
    for (int b = at; b >= 0 && b < at + n && b < size; ++b) rec[size_t(b)] = 0;
  };
  blank(fields.pos1, 4);
  blank(fields.len1, fields.len1IsInt16 ? 2 : 4);
  blank(fields.pos2, 4);
  blank(fields.len2, 4);
  std::ostringstream out;
  static const char* hex = "0123456789abcdef";
  out << kind << " status=" << int(o.Status()) << " name=" << o.GetName() << " record=";
  for (uint8_t b : rec) out << hex[b >> 4] << hex[b & 15];
  vellum::TMemoryStream first;
  if (o.CopyFirstStreamTo(first) && first.Size() > 0) {
    // (A block of transparent cells holds what no block holds, as in Dump.)
    if (kind == vellum::tabellaHtml) {
      if (const std::string cells = CanonicalCellBlock(first.AsString()); !cells.empty()) out << " cells=" << cells;
    } else {
      out << " first=" << first.AsString().size() << ':' << first.AsString();
    }
  }
  if (o.SecondStream()) out << " second=" << o.SecondStream()->AsString();
  return out.str();
}

// The lines of a dump for the objects that `reference` (a dump too) holds; the slots it has free or not at
// all are left out. Undo takes back what a step did to the text and the objects, while an object the step
// made (a link the selection became) stays in its list, referred to by nothing once its text is undone.
inline std::string ObjectsHeldBy(const std::string& reference, const std::string& dump) {
  std::set<std::string> held;
  std::istringstream in(reference);
  for (std::string line; std::getline(in, line);)
    if (const size_t space = line.find(' '); space != std::string::npos && line.compare(space, std::string::npos, " -") != 0)
      held.insert(line.substr(0, space));
  std::string out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);)
    if (held.count(line.substr(0, line.find(' ')))) out += line + '\n';
  return out;
}

// `dump` with the objects that storing a page moved put back in the slots `like` (a dump too) has them in.
// Storing a page (leaving it, closing the window, undoing everything) registers the objects its text
// names anew, each in the first free slot of its kind: a page stored unchanged moves an object that
// stands behind a free slot into that slot, and its marker with it. An object is taken to have moved
// where a page's text names it at the place where the same page in `like` names another slot of the same
// kind, and that slot in `like` holds what the object holds; the slot it left must be one `like` has free
// (or one another moved object took). Anything else stays as it is, to be seen by the comparison.
inline std::string InSlotsOf(const std::string& dump, const std::string& like) {
  struct Entry {
    std::string key, rest;  // "kind:index" and the rest of its lines
  };
  // The dump's objects in order: an object's line begins with the slot that comes next (a content with
  // line breaks, a picture's bytes, goes on over further lines); lines before the first slot stay as they are.
  auto entries = [](const std::string& text, std::string& preamble) {
    std::vector<Entry> out;
    std::istringstream in(text);
    int kind = -1, index = -1;
    for (std::string line; std::getline(in, line);) {
      const size_t colon = line.find(':'), space = line.find(' ');
      bool starts = false;
      if (colon != std::string::npos && space != std::string::npos && colon < space && colon > 0) {
        const std::string k = line.substr(0, colon), i = line.substr(colon + 1, space - colon - 1);
        const bool digits = !k.empty() && !i.empty() && std::all_of(k.begin(), k.end(), ::isdigit) && std::all_of(i.begin(), i.end(), ::isdigit);
        if (digits && k.size() < 4 && i.size() < 9) {
          const int kk = std::stoi(k), ii = std::stoi(i);
          if ((kk == kind && ii == index + 1) || (kk > kind && ii == 0)) {
            kind = kk;
            index = ii;
            starts = true;
          }
        }
      }
      if (starts) out.push_back({line.substr(0, space), line.substr(space) + '\n'});
      else if (out.empty()) preamble += line + '\n';
      else out.back().rest += line + '\n';
    }
    return out;
  };
  auto markers = [](const std::string& rest) {
    std::vector<std::pair<size_t, uint32_t>> out;  // place of the hex digits, the number
    for (size_t at = rest.find("<$"); at != std::string::npos; at = rest.find("<$", at + 2)) {
      if (at + 11 > rest.size() || rest[at + 10] != '>') continue;
      const std::string hex = rest.substr(at + 2, 8);
      if (!std::all_of(hex.begin(), hex.end(), ::isxdigit)) continue;
      out.emplace_back(at + 2, uint32_t(std::stoul(hex, nullptr, 16)));
    }
    return out;
  };
  auto keyOf = [](uint32_t number) { return std::to_string(number >> 24) + ":" + std::to_string(number & 0xFFFFFF); };
  auto isPage = [](const std::string& key) { return key.rfind("0:", 0) == 0; };
  std::string preamble, unused;
  std::vector<Entry> mine = entries(dump, preamble);
  const std::vector<Entry> theirs = entries(like, unused);
  std::map<std::string, std::string> mineAt, theirsAt;
  for (const Entry& e : mine) mineAt[e.key] = e.rest;
  for (const Entry& e : theirs) theirsAt[e.key] = e.rest;
  // Where each object went: from the markers of the pages both dumps hold.
  std::map<uint32_t, uint32_t> moved, back;
  for (const Entry& e : mine) {
    if (!isPage(e.key) || !theirsAt.count(e.key)) continue;
    const auto a = markers(e.rest), b = markers(theirsAt.at(e.key));
    if (a.size() != b.size()) continue;
    for (size_t k = 0; k < a.size(); ++k) {
      const uint32_t from = a[k].second, to = b[k].second;
      if (from == to || (from >> 24) != (to >> 24) || (from >> 24) == 0) continue;
      const auto was = mineAt.find(keyOf(from)), is = theirsAt.find(keyOf(to));
      if (was == mineAt.end() || is == theirsAt.end() || !mineAt.count(keyOf(to)) || was->second != is->second) continue;
      if ((moved.count(from) && moved.at(from) != to) || (back.count(to) && back.at(to) != from)) return dump;  // no one way
      moved[from] = to;
      back[to] = from;
    }
  }
  if (moved.empty()) return dump;
  // A slot an object moved into held nothing in this dump unless another moved object left it.
  std::map<std::string, std::string> placed;
  for (const auto& [from, to] : moved) {
    placed[keyOf(to)] = mineAt.at(keyOf(from));
    if (!moved.count(to) && mineAt.at(keyOf(to)) != " -\n") return dump;
  }
  for (const auto& [from, to] : moved)
    if (!back.count(from)) placed[keyOf(from)] = " -\n";
  static const char* hex = "0123456789abcdef";
  std::string out = preamble;
  for (Entry& e : mine) {
    if (const auto p = placed.find(e.key); p != placed.end()) e.rest = p->second;
    if (isPage(e.key))
      for (const auto& [at, number] : markers(e.rest))
        if (const auto m = moved.find(number); m != moved.end())
          for (int d = 0; d < 8; ++d) e.rest[at + size_t(d)] = hex[(m->second >> (28 - 4 * d)) & 15];
    out += e.key + e.rest;
  }
  return out;
}

// A live dump (Dump with LiveParts) for comparing with `reference`, an earlier live dump of the same walk
// that undoing has returned to: only the objects the reference holds (an object a step made stays in its
// list once nothing refers to it), without a picture's size where the reference had none yet (it is set
// when the picture is first loaded, which no step undoes) and, with `framesOut`, without the frames'
// layout (frames split or moved by the mouse have no undo step).
inline std::string ForUndoCompare(const std::string& reference, const std::string& dump, bool framesOut) {
  std::map<std::string, bool> unsized;  // objects held by the reference: whether it had no size yet
  std::istringstream in(reference);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.compare(space, std::string::npos, " -") == 0) continue;
    unsized[line.substr(0, space)] = line.find(" size=00000000") != std::string::npos || line.find(" size=ffffffff") != std::string::npos;
  }
  const std::string frames = std::to_string(vellum::mappaFrame) + ":";
  std::string out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const auto held = unsized.find(line.substr(0, line.find(' ')));
    if (held == unsized.end()) continue;
    if (held->second)
      if (const size_t at = line.find(" size="); at != std::string::npos) line.erase(at, 14);
    if (framesOut && line.rfind(frames, 0) == 0)
      if (const size_t at = line.find(" first="); at != std::string::npos) line = line.substr(0, at) + " first=(frame layout)";
    out += line + '\n';
  }
  return out;
}

// A dump (Dump, not live) of the e-book held for comparing with `file`, the dump of a file it was saved
// to: a picture the file holds unmeasured is compared without the size the program measured since (a
// step that saves first and then goes on, an export, may load the picture after the save).
inline std::string MeasuredLater(const std::string& held, const std::string& file) {
  const std::string picture = std::to_string(vellum::immagine) + ":";
  std::map<std::string, std::string> unmeasured;  // picture slot -> its size bytes as the file holds them
  auto sizeAt = [](const std::string& line) {
    const size_t at = line.find(" record=");
    return at == std::string::npos || line.size() < at + 8 + 178 ? std::string::npos : at + 8 + 170;
  };
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);)
    if (const size_t at = sizeAt(line); line.rfind(picture, 0) == 0 && at != std::string::npos)
      if (const std::string size = line.substr(at, 8); size == "ffffffff" || size == "00000000")
        unmeasured[line.substr(0, line.find(' '))] = size;
  std::string out;
  std::istringstream lines(held);
  for (std::string line; std::getline(lines, line);) {
    if (const auto u = unmeasured.find(line.substr(0, line.find(' '))); u != unmeasured.end())
      if (const size_t at = sizeAt(line); at != std::string::npos) line.replace(at, 8, u->second);
    out += line + '\n';
  }
  return out;
}

// The first line where two dumps differ, both sides, for a message.
inline QString FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
    if (!ga && !gb) return {};
    if (!ga || !gb || la != lb) {
      // The line's start (the object) and the stretch around the first character that differs.
      size_t at = 0;
      while (at < la.size() && at < lb.size() && la[at] == lb[at]) ++at;
      const size_t from = at > 80 ? at - 80 : 0;
      auto cut = [&](const std::string& s) {
        return QString::fromLatin1((s.substr(0, s.find(' ')) + " ..." + s.substr(std::min(from, s.size()), 240)).c_str());
      };
      return QString("line %1, column %2:\n  held: %3\n  read: %4").arg(line).arg(at).arg(ga ? cut(la) : "<end>").arg(gb ? cut(lb) : "<end>");
    }
  }
}

// A failed check's mark: "step 48 (undo\t1982961904): undoing every step ... line 3, column 188:" gives
// "undo: undoing every step ... line #:". The number of the step and its seed go, as they change when the
// shrinking pass removes actions before it, and so do the other numbers (the column, the line of the
// dump, the depth of the undo history), which move with what the steps before it did: what stays is
// the kind of step and the check's words.
inline QString CheckMark(const QString& failure) {
  QString mark = failure;
  if (mark.startsWith("step ")) {
    const qsizetype open = mark.indexOf(" ("), tab = mark.lastIndexOf('\t'), close = mark.indexOf("): ", std::max(tab, open));
    if (open > 0 && close > open) mark = mark.mid(open + 2).section('\t', 0, 0) + mark.mid(close + 1);
  }
  static const QRegularExpression column(", column \\d+"), number("\\d+");
  return mark.remove(column).replace(number, "#");
}

// The mark of a walk's failure as RunWalk reports it ("step N (action): what failed", the compared
// lines after it, " after seed ..." in a report).
inline QString FailureOf(const QString& failure) { return CheckMark(failure.section('\n', 0, 0).section(" after ", 0, 0).trimmed()); }

// What a replay prints before the walks a list names as walked before it, and before the list itself:
// a failure the walks before it meet on their own is not the list's.
inline constexpr const char* kReplayingBefore = "walk: replaying the walks before the list";
inline constexpr const char* kReplayingList = "walk: replaying the list";

// A failing run's mark, for the shrinking pass: the kind of failure and where (the sanitizer's report and
// the first frame of our own code in it, the check that failed, the step that hung, the fatal message),
// marked "before the list:" when it came while the walks before the list were replayed; empty when the
// run passed. A failure that tells nothing of itself is "crash" or "exit N".
inline QString FailureMark(const QString& output, int exitCode, bool crashed) {
  const QStringList lines = output.split('\n');
  QString where;
  auto marked = [&](const QString& mark) { return where + mark; };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l.trimmed() == kReplayingBefore) where = "before the list: ";
    else if (l.trimmed() == kReplayingList) where.clear();
    if (l.contains("ERROR: AddressSanitizer:") || l.contains("ERROR: LeakSanitizer:")) {
      QString kind = l.section("Sanitizer: ", 1).section(' ', 0, 0);
      for (qsizetype j = i + 1; j < lines.size() && j < i + 80; ++j)
        if (lines[j].contains(" in vellum::")) return marked("sanitizer " + kind + " in " + lines[j].section(" in ", 1).section('(', 0, 0));
      return marked("sanitizer " + kind);
    }
    if (l.contains("runtime error:")) return marked("undefined behaviour " + l.section("runtime error:", 0, 0).section('/', -1).trimmed());
    if (l.contains("WALK FAILED:")) return marked(FailureOf(l.section("WALK FAILED:", 1)));
    if (l.contains("the window hangs in \"step ")) {
      // `the window hangs in "step 12: item\t7\tFile > Print all": ...`: the step's kind and what it acted on.
      const QStringList step = l.section("\"step ", 1).section("\": ", 0, 0).section(": ", 1).split('\t');
      return marked("hang in " + (QStringList{step.value(0)} + step.mid(2)).join(' ').trimmed());
    }
    if (l.contains("the window hangs")) return marked("hang");
    if (l.startsWith("QFATAL") || l.contains("terminate called") || l.contains("Assertion")) {
      static const QRegularExpression number("\\d+");
      return marked("fatal: " + l.section(')', 1).trimmed().replace(number, "#"));
    }
  }
  if (crashed) return marked("crash");
  if (exitCode != 0) return marked("exit " + QString::number(exitCode));
  return {};
}

// Whether a mark tells its failure from others: a bare crash or exit code may be any failure.
inline bool TellsItsFailure(const QString& mark) {
  static const QRegularExpression bare("^(before the list: )?(crash|exit -?\\d+|no start)$");
  return !mark.isEmpty() && !bare.match(mark).hasMatch();
}

// Runs this program on the list in a child process; its failure mark (empty: it passed). A child that
// runs past `limitMs` is ended and counts as passing (what it would have found is not known). `output`
// takes what the child printed.
inline QString ReplayInChild(const ActionList& list, const QString& file, int limitMs = 10 * 60 * 1000, QString* output = nullptr) {
  list.Write(file);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("VELLUM_WALK_SHRINK");
  env.remove("VELLUM_WALK_COMMIT");
  env.insert("VELLUM_WALK_REPLAY", file);
  env.insert("VELLUM_WALK_OUT", QFileInfo(file).absolutePath() + "/child");
  QDir().mkpath(QFileInfo(file).absolutePath() + "/child");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {});
  if (!child.waitForStarted()) return "no start";
  if (!child.waitForFinished(std::max(limitMs, 1000))) {
    child.kill();
    child.waitForFinished(5000);
    return {};
  }
  const QString printed = QString::fromLocal8Bit(child.readAll());
  if (output) *output = printed;
  return FailureMark(printed, child.exitCode(), child.exitStatus() == QProcess::CrashExit);
}

// How the shrinking pass replays a list: its failure mark within `limitMs` (empty: it passed), and in
// `output` what the replay printed.
using Replayer = std::function<QString(const ActionList& list, int limitMs, QString* output)>;

// Removes actions from a failing list while the replay still fails the same way: the walks before it in
// the process first (all, then one at a time), then halves, quarters, down to single actions, until
// `seconds` have passed. The same way is the failure the list was saved with (its "failure" line),
// else the one its first replay meets; a shorter list that fails otherwise (another check, a crash or
// a hang in the walks before it) is not kept, and a list that no longer fails that way, or whose failure
// tells nothing of itself (a bare crash or exit code), is not shrunk: what its replay printed goes beside
// it as "<name>.replay.log". Writes the shortest list beside the given one as "<name>.short"; its path,
// or empty when not shrunk.
inline QString Shrink(const QString& path, int seconds = 30 * 60, Replayer replay = {}) {
  ActionList list;
  if (!ActionList::Read(path, list)) return {};
  QElapsedTimer clock;
  clock.start();
  auto left = [&] { return int(qint64(seconds) * 1000 - clock.elapsed()); };
  const QString scratch = path + ".try";
  if (!replay)
    replay = [&scratch](const ActionList& l, int limitMs, QString* output) { return ReplayInChild(l, scratch, limitMs, output); };
  QString printed;
  const QString first = replay(list, left(), &printed);
  const QString mark = list.failure.isEmpty() ? first : list.failure;
  std::fprintf(stderr, "walk: shrinking %s (%zu actions), failure: %s\n", qPrintable(path), list.actions.size(), qPrintable(mark));
  auto notShrunk = [&](const char* why) {
    std::fprintf(stderr, "walk: %s (the replay: %s); not shrunk, the replay's output: %s.replay.log\n", why,
                 first.isEmpty() ? "passed" : qPrintable(first), qPrintable(path));
    QFile log(path + ".replay.log");
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) log.write(printed.toUtf8());
    QFile::remove(scratch);
    return QString();
  };
  if (first.isEmpty()) return notShrunk("the list does not fail on replay");
  if (first != mark) return notShrunk("the list does not fail on replay as it failed when walked");
  if (!TellsItsFailure(mark)) return notShrunk("the failure does not tell itself from others");
  list.failure = mark;
  const QString out = path + ".short";
  list.Write(out);
  auto same = [&](const ActionList& shorter) { return replay(shorter, left(), nullptr) == mark; };
  if (!list.prelude.isEmpty()) {
    ActionList alone = list;
    alone.prelude.clear();
    if (same(alone)) {
      list = alone;
    } else {
      for (qsizetype k = 0; k < list.prelude.size() && list.prelude.size() > 1 && left() > 0;) {
        ActionList fewer = list;
        fewer.prelude.removeAt(k);
        if (same(fewer)) list = fewer;
        else ++k;
      }
    }
    list.Write(out);
  }
  bool timeUp = false;
  for (size_t chunk = std::max<size_t>(list.actions.size() / 2, 1); !timeUp; chunk = chunk / 2) {
    for (size_t at = 0; at < list.actions.size();) {
      if (left() <= 0) {
        timeUp = true;
        break;
      }
      ActionList shorter = list;
      const size_t end = std::min(at + chunk, shorter.actions.size());
      shorter.actions.erase(shorter.actions.begin() + long(at), shorter.actions.begin() + long(end));
      if (same(shorter)) {
        list = shorter;
        list.Write(out);
        std::fprintf(stderr, "walk: %zu actions fail the same way\n", list.actions.size());
      } else {
        at += chunk;
      }
    }
    if (chunk == 1) break;
  }
  QFile::remove(scratch);
  std::fprintf(stderr, "walk: shortest list (%zu actions%s): %s\n", list.actions.size(),
               timeUp ? ", shrinking stopped at its time bound" : "", qPrintable(out));
  return out;
}

// The commit of the source folder (`git rev-parse HEAD`), or empty.
inline QString CommitOf(const QString& sourceDir) {
  QProcess git;
  git.start("git", {"-C", sourceDir, "rev-parse", "HEAD"});
  if (!git.waitForFinished(20000) || git.exitCode() != 0) return {};
  return QString::fromLatin1(git.readAllStandardOutput()).trimmed();
}

// The seeds a commit stands for: its first eight hex digits and the numbers after them.
inline std::vector<uint32_t> SeedsOfCommit(const QString& commit, int count) {
  std::vector<uint32_t> out;
  bool ok = false;
  const uint32_t first = commit.left(8).toUInt(&ok, 16);
  if (!ok) return out;
  for (int i = 0; i < count; ++i) out.push_back(first + uint32_t(i));
  return out;
}

// The walk's settings from the environment.
struct Settings {
  std::vector<uint32_t> seeds{1};
  int steps = 120;
  double minutes = 0;
  QString book, replay, shrink, out;
  QString commitDir;        // VELLUM_WALK_COMMIT: the source folder whose commit gives further seeds
  int commitSeeds = 1;      // VELLUM_WALK_COMMIT_SEEDS
  int commitSteps = 0;      // VELLUM_WALK_COMMIT_STEPS (default: steps)
  int budgetSeconds = 0;    // VELLUM_WALK_BUDGET: the commit's walks stop when the program has run so long
  int shrinkSeconds = 0;    // VELLUM_WALK_SHRINK_SECONDS: a failing walk is shrunk within so long (0: not)

  static Settings FromEnvironment() {
    Settings s;
    if (qEnvironmentVariableIsSet("VELLUM_WALK_SEEDS")) {
      s.seeds.clear();
      for (const QString& v : qEnvironmentVariable("VELLUM_WALK_SEEDS").split(',', Qt::SkipEmptyParts)) s.seeds.push_back(v.toUInt());
    }
    if (qEnvironmentVariableIsSet("VELLUM_WALK_STEPS")) s.steps = qEnvironmentVariableIntValue("VELLUM_WALK_STEPS");
    if (qEnvironmentVariableIsSet("VELLUM_WALK_MINUTES")) s.minutes = qEnvironmentVariable("VELLUM_WALK_MINUTES").toDouble();
    s.book = qEnvironmentVariable("VELLUM_WALK_BOOK");
    s.replay = qEnvironmentVariable("VELLUM_WALK_REPLAY");
    s.shrink = qEnvironmentVariable("VELLUM_WALK_SHRINK");
    s.out = qEnvironmentVariable("VELLUM_WALK_OUT", QDir::currentPath());
    s.commitDir = qEnvironmentVariable("VELLUM_WALK_COMMIT");
    if (qEnvironmentVariableIsSet("VELLUM_WALK_COMMIT_SEEDS")) s.commitSeeds = qEnvironmentVariableIntValue("VELLUM_WALK_COMMIT_SEEDS");
    s.commitSteps = qEnvironmentVariableIsSet("VELLUM_WALK_COMMIT_STEPS") ? qEnvironmentVariableIntValue("VELLUM_WALK_COMMIT_STEPS") : s.steps;
    s.budgetSeconds = qEnvironmentVariableIntValue("VELLUM_WALK_BUDGET");
    s.shrinkSeconds = qEnvironmentVariableIntValue("VELLUM_WALK_SHRINK_SECONDS");
    return s;
  }
};

// A walk of many minutes, or the shrinking of a long list (a replay of it per try), runs far longer than
// the five minutes the test library gives one test function by default: that limit is lifted (each step
// has a watchdog of its own), unless the environment sets one. Called before the tests run.
inline void LiftTestFunctionTimeout() {
  if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "2000000000");
}

// The user's part on the boxes and dialogs a step meets, played from the step's own source (which stays
// for those met later).
struct StepPlayers {
  StepPlayers(const QString& files, QObject* urlSink) : prompts(files), dialogs(urlSink) { dialogs.files = files; }
  Rng& Begin(uint64_t sub) {
    step.emplace(sub);
    prompts.rng = &*step;
    dialogs.rng = &*step;
    prompts.asked.clear();
    prompts.answered.clear();
    dialogs.seen.clear();
    dialogs.accepted = 0;
    dialogs.undoListChoices = 0;
    dialogs.firstDialogAfter = -1;
    dialogs.faults.clear();
    dialogs.stepClock.start();
    return *step;
  }
  RandomPrompts prompts;
  DialogPlayer dialogs;
  std::optional<Rng> step;
};

// The walk's home folder: one of its own, so that a file a step writes there (a print to the
// file the program proposes, an export to the folder it proposes) never lands in the user's home.
inline QString HomeOfItsOwn(const QString& folder) {
  QDir().mkpath(folder);
  qputenv("HOME", folder.toUtf8());
  return folder;
}

// The book a walk starts on, written to file: "every" holds an object of every kind, "deep" a header and
// a footer, a long page, nested tables and a protected page, any other name the sample e-book.
inline bool WriteBook(const QString& book, const std::string& file) {
  if (book == "deep") return crawl::WriteDeepBook(file);
  return book == "every" ? crawl::WriteEveryKindBook(file) : vellum::WriteSampleEbook(file);
}

// What a program's walk provides: the window on a book, the next action chosen in the state it is in, the
// action run, and the checks after it (a failure's text, or empty).
class Program {
 public:
  virtual ~Program() = default;
  virtual QString Name() const = 0;
  virtual bool Open(const QString& book) = 0;  // a fresh window on a fresh copy of the book
  virtual void Close() = 0;
  virtual Action Choose(Rng& rng) = 0;
  virtual void Run(Action& a) = 0;
  virtual QString Check(const Action& a) = 0;
  // What a failed check compared, whole (both dumps), for judging a failure that does not replay.
  virtual QString Evidence() const { return {}; }
};

// Walks the list (replaying it when given, else choosing each action from the seed): the list goes to
// `journal` before each step runs, a step that does not come back within 20 seconds ends the program,
// and the first failed check ends the walk. A walk of new actions stops early when `deadline` (a clock
// time in ms, 0: none) has passed. The failure's text, or empty; `walked` counts the steps.
inline QString RunWalk(Program& program, ActionList& list, bool replay, int steps, const QString& journal,
                       qint64 deadline = 0, size_t* walked = nullptr) {
  crawl::Watchdog watchdog(20);
  if (!program.Open(list.book)) return "the window did not open on " + list.book;
  Rng rng(list.seed);
  const size_t count = replay ? list.actions.size() : size_t(steps);
  if (!replay) list.actions.clear();
  QString failure;
  for (size_t i = 0; i < count && failure.isEmpty(); ++i) {
    if (!replay && deadline > 0 && QDateTime::currentMSecsSinceEpoch() > deadline) break;
    if (!replay) list.actions.push_back(program.Choose(rng));
    Action& a = list.actions[i];
    list.Write(journal);
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE")) std::fprintf(stderr, "walk: step %zu: %s\n", i + 1, qPrintable(a.Line()));
    // A print makes as many sheets as the e-book asks for (a 500-point footer on every page: thousands),
    // which takes long in a sanitizer build on a loaded machine: it is let run longer than any other step.
    const bool prints = (a.kind == "item" || a.kind == "popup") && a.args.join(' ').contains("Print");
    watchdog.Begin(QString("step %1: %2").arg(i + 1).arg(a.Line()), prints ? 120 : 0);
    program.Run(a);
    QCoreApplication::processEvents();
    watchdog.End();
    if (walked) ++*walked;
    list.Write(journal);  // with what the step chose
    failure = program.Check(a);
    if (!failure.isEmpty()) {
      failure = QString("step %1 (%2): %3").arg(i + 1).arg(a.Line(), failure);
      list.actions.resize(i + 1);
      list.failure = FailureOf(failure);
      list.Write(journal);
    }
  }
  program.Close();
  return failure;
}

// Replays the walks a list names as walked before it in the same process (their failures do not count),
// then the list itself; its failure, or empty.
inline QString ReplayList(Program& program, ActionList& list, const QString& journal) {
  auto say = [](const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
  };
  if (!list.prelude.isEmpty()) say(kReplayingBefore);
  for (const QString& before : list.prelude) {
    ActionList earlier;
    if (ActionList::Read(before, earlier)) RunWalk(program, earlier, true, 0, journal + ".before");
  }
  QFile::remove(journal + ".before");
  say(kReplayingList);
  return RunWalk(program, list, true, 0, journal);
}

// After a walk failed: whether its list fails the same way when replayed, alone or after the walks that
// ran before it in the process (their lists are then written beside it and named in it); what is needed
// to judge a failure that does not replay goes beside the list as "<list>.evidence". The lines of the
// report.
inline QString JudgeFailure(Program& program, ActionList& list, const QString& journal, const QString& failure,
                            const std::vector<ActionList>& before, const Settings& s) {
  QString out;
  const QString evidence = program.Evidence();
  const QString mark = FailureOf(failure);
  const QString scratch = journal + ".try";
  QString replayed = ReplayInChild(list, scratch);
  if (replayed != mark && !before.empty()) {
    // The last walks before it (the state older ones left is rarely what counts).
    for (size_t k = before.size() > 10 ? before.size() - 10 : 0; k < before.size(); ++k) {
      const QString file = QString("%1.before-%2.walk").arg(journal).arg(k + 1);
      before[k].Write(file);
      list.prelude << file;
    }
    replayed = ReplayInChild(list, scratch);
    if (replayed == mark) {
      list.Write(journal);
      out += "  it fails again when replayed after the walks before it in this process (named in the list)\n";
    } else {
      list.prelude.clear();
    }
  } else if (replayed == mark) {
    out += "  it fails again when replayed\n";
  }
  QFile::remove(scratch);
  if (replayed != mark) {
    QFile f(journal + ".evidence");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      f.write(("failure: " + failure + "\nreplayed: " + (replayed.isEmpty() ? QString("passed") : replayed) + "\n\n" + evidence).toUtf8());
      f.close();
    }
    out += "  IT DOES NOT FAIL WHEN REPLAYED (" + (replayed.isEmpty() ? QString("the replay passed") : "the replay: " + replayed) +
           "); what the check compared: " + journal + ".evidence\n";
    return out;
  }
  if (s.shrinkSeconds > 0) {
    const QString shortList = Shrink(journal, s.shrinkSeconds);
    QFile f(shortList);
    if (!shortList.isEmpty() && f.open(QIODevice::ReadOnly)) out += "  shrunk list " + shortList + ":\n" + QString::fromUtf8(f.readAll());
  }
  return out;
}

// The whole test: shrinking, a replay, or the seeds on the books, each failure reported with its list
// and the command that replays it. Besides the seeds given, the seeds of the commit being tested are
// walked (VELLUM_WALK_COMMIT) within the time budget. books: the names the program walks. False when a
// walk failed.
inline bool RunFromEnvironment(Program& program, const QStringList& books, QString& report) {
  const Settings s = Settings::FromEnvironment();
  QDir().mkpath(s.out);
  if (!s.shrink.isEmpty()) {
    report = Shrink(s.shrink, s.shrinkSeconds > 0 ? s.shrinkSeconds : 30 * 60);
    return !report.isEmpty();
  }
  const QString binary = QCoreApplication::applicationFilePath();
  if (!s.replay.isEmpty()) {
    ActionList list;
    if (!ActionList::Read(s.replay, list)) {
      report = "cannot read " + s.replay;
      return false;
    }
    const QString journal = s.out + "/walk-replay-" + QString::number(QCoreApplication::applicationPid()) + ".walk";
    const QString failure = ReplayList(program, list, journal);
    QFile::remove(journal);
    if (failure.isEmpty()) return true;
    report = "WALK FAILED: " + failure + " after replaying " + s.replay;
    // What the check compared, whole, beside the other results (not beside the list, which may be kept
    // in the source tree).
    if (const QString evidence = program.Evidence(); !evidence.isEmpty()) {
      QFile f(s.out + "/" + QFileInfo(s.replay).fileName() + ".evidence");
      if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(("failure: " + failure + "\n\n" + evidence).toUtf8());
        report += "\n  what the check compared: " + f.fileName();
      }
    }
    std::fprintf(stderr, "%s\n", qPrintable(report));
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  struct Seed {
    uint32_t seed;
    int steps;
    bool ofCommit;
  };
  std::vector<Seed> seeds;
  for (uint32_t seed : s.seeds) seeds.push_back({seed, s.steps, false});
  QString commit;
  if (!s.commitDir.isEmpty()) {
    commit = CommitOf(s.commitDir);
    const std::vector<uint32_t> more = SeedsOfCommit(commit, s.commitSeeds);
    QStringList names;
    for (uint32_t seed : more) {
      seeds.push_back({seed, s.commitSteps, true});
      names << QString::number(seed);
    }
    std::fprintf(stderr, "walk: commit %s: seeds %s (%d steps each, within %d s)\n",
                 commit.isEmpty() ? "unknown (no git)" : qPrintable(commit), qPrintable(names.join(',')), s.commitSteps, s.budgetSeconds);
  }
  bool ok = true;
  size_t walked = 0;
  std::vector<ActionList> before;  // the walks this process made, for a replay of a later one
  for (size_t n = 0; n < seeds.size(); ++n) {
    for (const QString& book : books) {
      if (!s.book.isEmpty() && book != s.book) continue;
      const qint64 deadline = seeds[n].ofCommit && s.budgetSeconds > 0 ? QDateTime::currentMSecsSinceEpoch() - clock.elapsed() + qint64(s.budgetSeconds) * 1000 : 0;
      if (deadline > 0 && QDateTime::currentMSecsSinceEpoch() > deadline) continue;
      ActionList list;
      list.program = program.Name();
      list.book = book;
      list.seed = seeds[n].seed;
      // (Walks on Xvfb and offscreen may share the folder and a seed: the platform tells their lists apart.)
      const QString platform = QGuiApplication::platformName() == "offscreen" ? QString() : "-" + QGuiApplication::platformName();
      const QString journal = QString("%1/walk-%2-%3-%4%5.walk").arg(s.out, program.Name(), book).arg(seeds[n].seed).arg(platform);
      std::fprintf(stderr, "walk: %s on %s, seed %u%s\n", qPrintable(program.Name()), qPrintable(book), seeds[n].seed,
                   seeds[n].ofCommit ? qPrintable(" (of commit " + commit.left(12) + ")") : "");
      const QString failure = RunWalk(program, list, false, seeds[n].steps, journal, deadline, &walked);
      if (failure.isEmpty()) {
        QFile::remove(journal);
        before.push_back(list);
        continue;
      }
      ok = false;
      QString one = QString("WALK FAILED: %1 after seed %2 on %3%4\n  actions: %5\n  replay: VELLUM_WALK_REPLAY=%5 %6\n  shrink: VELLUM_WALK_SHRINK=%5 %6\n")
                        .arg(failure)
                        .arg(seeds[n].seed)
                        .arg(book, seeds[n].ofCommit ? " (a seed of commit " + commit + ")" : QString(), journal, binary);
      std::fprintf(stderr, "%s", qPrintable(one));
      std::fprintf(stderr, "%s", qPrintable(list.Text()));
      const QString judged = JudgeFailure(program, list, journal, failure, before, s);
      std::fprintf(stderr, "%s", qPrintable(judged));
      report += one + judged;
      before.push_back(list);
    }
    if (s.minutes > 0 && clock.elapsed() < qint64(s.minutes * 60000) && n + 1 == seeds.size())
      seeds.push_back({seeds.back().seed + 1, s.steps, false});
  }
  std::fprintf(stderr, "walk: %s, %zu steps in %lld s\n", ok ? "passed" : "failed", walked, clock.elapsed() / 1000);
  return ok;
}

}  // namespace walk
