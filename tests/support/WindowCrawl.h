// For the crawl tests of the programs' windows: a stand-in for a user who opens every item of the menus,
// tool bars and pop-up menus and cancels whatever asks something, a watchdog that names the item a window
// hangs in, and the list of items that README.md says stand greyed.
#pragma once
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"

namespace crawl {

// The letter Alt picks an item by ("&File" -> 'f'), or a null character when it has none.
inline QChar AccessKey(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

// The first two items of the window's menu bar, or of any one of its menus and pop-ups, that share an
// access key ("File: "&Open" and "&Options""); empty when none do. Only items `shown` accepts count;
// `menus` receives how many menus were looked at.
inline QString SharedAccessKey(QMainWindow& w, const std::function<bool(const QAction*)>& shown, int& menus) {
  auto clash = [&](const QString& where, const QList<QAction*>& items) -> QString {
    std::map<QChar, QString> seen;
    for (const QAction* a : items) {
      if (a->isSeparator() || !shown(a)) continue;
      const QChar key = AccessKey(a->text());
      if (key.isNull()) continue;
      const auto [first, fresh] = seen.emplace(key, a->text());
      if (!fresh) return where + ": \"" + first->second + "\" and \"" + a->text() + "\"";
    }
    return {};
  };
  QString found = clash("menu bar", w.menuBar()->actions());
  const QList<QMenu*> all = w.findChildren<QMenu*>();
  menus = int(all.size());
  for (const QMenu* m : all) {
    if (!found.isEmpty()) break;
    found = clash(m->title().isEmpty() ? m->objectName() : m->title(), m->actions());
  }
  return found;
}

// An item's caption as the user reads it: without its access-key marks.
inline QString Caption(const QAction* a) {
  QString text = a->text();
  text.replace("&&", "\x01").remove('&').replace("\x01", "&");
  return text;
}

// Answers every question as a user who wants nothing done would: Cancel, No, Abort, or no choice.
class CancellingPrompts : public vellum::UserPrompts {
 public:
  CancellingPrompts() : previous_(&vellum::Prompts()) { vellum::SetPrompts(this); }
  ~CancellingPrompts() override { vellum::SetPrompts(previous_); }
  CancellingPrompts(const CancellingPrompts&) = delete;
  CancellingPrompts& operator=(const CancellingPrompts&) = delete;

  vellum::PromptAnswer Message(const vellum::PromptBox& box) override {
    using B = vellum::PromptButtons;
    using A = vellum::PromptAnswer;
    asked.push_back(box.caption + ": " + box.text);
    switch (box.buttons) {
      case B::Ok: return A::Ok;
      case B::YesNo: return A::No;
      case B::AbortRetryIgnore: return A::Abort;
      default: return A::Cancel;
    }
  }
  bool InputBox(const std::string& caption, const std::string&, std::string&, bool) override {
    asked.push_back(caption);
    return false;
  }
  bool ChooseFile(vellum::FileQuestion& q) override {
    asked.push_back(q.caption);
    return false;
  }
  bool ChooseFolder(const std::string& title, std::string&) override {
    asked.push_back(title);
    return false;
  }
  bool ChooseColor(uint32_t&) override { return false; }

  std::vector<std::string> asked;

 private:
  vellum::UserPrompts* previous_;
};

// Cancels every dialog as it opens (through the modal seam, or found on the screen by a timer for one
// that runs its own loop) and closes a menu left open. `urlSink`, when given, takes the web, mail and
// file addresses the programs would hand to the desktop, through its invokable TakeUrl(QUrl).
// While it lives, the web, mail and file addresses the program hands to the desktop go to urlSink's
// slot TakeUrl instead (nothing is taken over without a sink).
class UrlCapture {
 public:
  explicit UrlCapture(QObject* urlSink) : active_(urlSink != nullptr) {
    if (active_)
      for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, urlSink, "TakeUrl");
  }
  ~UrlCapture() {
    if (active_)
      for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  UrlCapture(const UrlCapture&) = delete;
  UrlCapture& operator=(const UrlCapture&) = delete;

 private:
  static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "ftp"};
  bool active_;
};

class DialogCanceller {
 public:
  explicit DialogCanceller(QObject* urlSink = nullptr) : urls_(urlSink) {
    previous_ = vellum::SetModalAnswerer([this](QDialog& d) {
      seen << Describe(d);
      d.reject();
    });
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Sweep(); });
    timer_.start();
  }
  ~DialogCanceller() {
    vellum::SetModalAnswerer(previous_);
  }

  // While set, a menu that opens is handed to it instead of being closed (a menu running a loop of its
  // own is met here).
  std::function<void(QMenu&)> onMenu;
  QStringList seen;  // the dialogs cancelled: class and title

  static QString Describe(const QWidget& w) { return QString(w.metaObject()->className()) + " \"" + w.windowTitle() + "\""; }

  // Cancels what is open now.
  void Sweep() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      if (auto* menu = qobject_cast<QMenu*>(popup); menu && onMenu) {
        const std::function<void(QMenu&)> hand = onMenu;  // it may clear onMenu meanwhile
        hand(*menu);
      }
      else popup->close();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      seen << Describe(*modal);
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      else modal->close();
    }
  }

 private:
  crawl::UrlCapture urls_;
  vellum::ModalAnswerer previous_;
  QTimer timer_;
};

// Ends the test program, naming the item, when one item has not come back within the limit: a hang
// cannot be caught from the thread that hangs.
class Watchdog {
 public:
  explicit Watchdog(int seconds) : limit_(seconds), thread_([this] { Watch(); }) { Running() = this; }
  ~Watchdog() {
    if (Running() == this) Running() = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // `seconds` > 0: this item's own limit (a job the user asked to be long, as a print of many sheets).
  void Begin(const QString& item, int seconds = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    item_ = item.toStdString();
    since_ = std::chrono::steady_clock::now();
    itemLimit_ = seconds > 0 ? seconds : limit_;
  }
  void End() {
    std::lock_guard<std::mutex> lock(mutex_);
    item_.clear();
  }
  // Lets the item under way run `seconds` in all: the program said it would take a while and the user
  // agreed to wait.
  void Allow(int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!item_.empty() && seconds > itemLimit_) itemLimit_ = seconds;
  }
  // The watchdog watching now, if any.
  static Watchdog*& Running() {
    static Watchdog* running = nullptr;
    return running;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (!item_.empty() && std::chrono::steady_clock::now() - since_ > std::chrono::seconds(itemLimit_)) {
        std::fprintf(stderr, "FAIL!  : the window hangs in \"%s\": no answer within %d seconds\n", item_.c_str(), itemLimit_);
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }
  const int limit_;
  int itemLimit_ = limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string item_;
  std::chrono::steady_clock::time_point since_;
  std::thread thread_;
};

// One item the user can reach: its action, the name the crawl and README give it, and whether it can be
// chosen now.
struct Item {
  QPointer<QAction> action;
  QString key;
  bool usable = false;
  QPointer<QToolButton> button;  // a tool-bar button of its own, without an action (clicked instead)

  // Chooses the item as a click on it would.
  void Choose() const {
    if (action) action->trigger();
    else if (button) button->click();
  }
};

// The items of the window's menu bar as each menu opens (with its submenus, "Menu > Submenu > Item"),
// then the buttons of its tool bars on the screen ("Title tool bar > Tip").
inline std::vector<Item> WindowItems(QMainWindow& w) {
  std::vector<Item> items;
  std::function<void(QMenu*, const QString&, bool)> walk = [&](QMenu* menu, const QString& path, bool on) {
    Q_EMIT menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QString key = path + " > " + Caption(a);
      if (a->menu()) walk(a->menu(), key, on && a->isEnabled());
      else items.push_back({a, key, on && a->isEnabled()});
    }
  };
  for (QAction* top : w.menuBar()->actions())
    if (top->isVisible() && top->menu()) walk(top->menu(), Caption(top), top->isEnabled());
  for (QToolBar* bar : w.findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    for (QAction* a : bar->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      if (qobject_cast<QWidgetAction*>(a)) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (button && !button->defaultAction() && button->isVisible())
          items.push_back({nullptr, bar->windowTitle() + " tool bar > " + (button->toolTip().isEmpty() ? button->text() : button->toolTip()),
                           bar->isEnabled() && button->isEnabled(), button});
        continue;
      }
      // A button showing a sign ("B", "•") is named by its tip.
      const QString name = Caption(a).size() > 2 || a->toolTip().isEmpty() ? Caption(a) : a->toolTip();
      items.push_back({a, bar->windowTitle() + " tool bar > " + name, bar->isEnabled() && a->isEnabled()});
    }
  }
  return items;
}

// The items of an open pop-up menu ("menu name > Item"), its submenus' too.
inline std::vector<Item> MenuItems(QMenu& menu, const QString& name) {
  std::vector<Item> items;
  std::function<void(QMenu*, const QString&, bool)> walk = [&](QMenu* m, const QString& path, bool on) {
    for (QAction* a : m->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QString key = path + " > " + Caption(a);
      if (a->menu()) {
        Q_EMIT a->menu()->aboutToShow();
        walk(a->menu(), key, on && a->isEnabled());
      } else {
        items.push_back({a, key, on && a->isEnabled()});
      }
    }
  };
  walk(&menu, name, true);
  return items;
}

// Every item of a pop-up menu, each usable one chosen once. withMenu(pick) opens the menu at its spot
// and chooses what pick returns (nothing: it only looks); name gives the menu's name; reach(), before
// each choice, shows the spot again (false: it is gone); choose(key, open) runs the item that open picks.
// enabled records each item seen and whether it was usable; ran holds runKey(key) of every item run.
inline void ChooseMenuItems(const std::function<bool(const std::function<QAction*(QMenu&)>&)>& withMenu,
                            const std::function<QString(const QMenu&)>& name, const std::function<bool()>& reach,
                            const std::function<void(const QString&, const std::function<void()>&)>& choose,
                            const std::function<bool(const QString&)>& runs, const std::function<QString(const QString&)>& runKey,
                            std::map<QString, bool>& enabled, std::set<QString>& ran) {
  std::vector<QString> toRun;
  withMenu([&](QMenu& menu) -> QAction* {
    for (const Item& item : MenuItems(menu, name(menu))) {
      enabled[item.key] = enabled[item.key] || item.usable;
      if (item.usable && runs(item.key) && ran.insert(runKey(item.key)).second) toRun.push_back(item.key);
    }
    return nullptr;
  });
  for (const QString& key : toRun) {
    if (!reach()) return;
    choose(key, [&] {
      withMenu([&](QMenu& menu) -> QAction* {
        for (const Item& item : MenuItems(menu, name(menu)))
          if (item.key == key && item.usable) return item.action;
        return nullptr;
      });
    });
  }
}

// Every item of the window's menu bar and tool bars, each usable one chosen once (a tool-bar button
// repeating a menu's item counts once). window() gives the window as it is now; name(key) the name an item
// is recorded and chosen under; reach(), first and before each choice, shows the spot again (false: it is
// gone); choose(name, run) runs the item through run. enabled records each item seen and whether it was
// usable; ran holds runKey(name) of every item run, and runs(name) says whether an item may run at all.
inline void ChooseWindowItems(const std::function<QMainWindow&()>& window, const std::function<QString(const QString&)>& name,
                              const std::function<bool()>& reach,
                              const std::function<void(const QString&, const std::function<void()>&)>& choose,
                              const std::function<bool(const QString&)>& runs, const std::function<QString(const QString&)>& runKey,
                              std::map<QString, bool>& enabled, std::set<QString>& ran) {
  if (!reach()) return;
  std::vector<QString> toRun;
  std::set<QAction*> inMenus;
  for (const Item& item : WindowItems(window())) {
    if (item.action && !inMenus.insert(item.action).second && item.key.contains(" tool bar > ")) continue;
    const QString key = name(item.key);
    enabled[key] = enabled[key] || item.usable;
    if (item.usable && runs(key) && ran.insert(runKey(key)).second) toRun.push_back(key);
  }
  for (const QString& key : toRun) {
    if (!reach()) return;
    for (const Item& item : WindowItems(window()))
      if (name(item.key) == key && item.usable) {
        choose(key, [item] { item.Choose(); });
        break;
      }
  }
}

// A pop-up menu's name as README and the crawl's messages give it.
inline QString MenuTitle(const QMenu& menu) {
  static const std::map<QString, QString> titles = {
      {"PopupMenuCorniceFiglia", "Frame pop-up menu (page with frames)"},
      {"PopupMenuCorniceUnica", "Frame pop-up menu"},
      {"PopupMenuFloating", "Floating frame pop-up menu"},
      {"PopupMenuButton", "Button pop-up menu"},
      {"PopupMenuInput", "Field pop-up menu"},
      {"PopupMenuSemplice", "Object pop-up menu"},
      {"PopupMenuEmbed", "Embedded object pop-up menu"},
      {"PopupMenuCommenti", "Note pop-up menu"},
      {"PopupSpecLink", "Special link pop-up menu"},
      {"PopupGenLink", "Stored file link pop-up menu"},
      {"PopupMenuTabella", "Table pop-up menu"},
      {"PopupHeader", "Header and footer pop-up menu"},
      {"PopupMenuSpell", "Spelling pop-up menu"},
      {"PopupMenuChPag", "Page number pop-up menu"},
      {"PopupMenuImmagine", "Picture pop-up menu"},
      {"PopupMenuZona", "Click area pop-up menu"}};
  const auto found = titles.find(menu.objectName());
  if (found != titles.end()) return found->second;
  return menu.objectName().isEmpty() ? QString("Pop-up menu") : menu.objectName();
}

// A right click as the window system gives it. The menu it opens (shown by itself or in a loop of its
// own) is handed to pick while it is on the screen, then closed; the item pick answers is chosen. False
// when no menu opened.
inline bool RightClickMenu(DialogCanceller& canceller, QWidget* on, QPoint at, const std::function<QAction*(QMenu&)>& pick) {
  if (QWidget* child = on->childAt(at); child && child->isVisible()) {
    at = child->mapFrom(on, at);
    on = child;
  }
  bool opened = false;
  auto use = [&](QMenu& menu) {
    opened = true;
    canceller.onMenu = nullptr;
    QPointer<QAction> chosen = pick(menu);
    menu.hide();
    if (chosen) chosen->trigger();
  };
  canceller.onMenu = use;
  QPointer<QWidget> target = on;
  QTest::mousePress(on, Qt::RightButton, {}, at);
  if (target) {
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &request);
  }
  if (target) QTest::mouseRelease(target, Qt::RightButton, {}, at);
  if (!opened)
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) use(*menu);
  canceller.onMenu = nullptr;
  return opened;
}

// Closes every window the item left on the screen besides the ones kept.
inline void CloseOtherWindows(const std::vector<QWidget*>& keep) {
  for (int round = 0; round < 3; ++round) {
    bool closed = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible() || std::find(keep.begin(), keep.end(), top) != keep.end()) continue;
      top->close();
      closed = true;
    }
    if (!closed) break;
    QCoreApplication::processEvents();
  }
}

// The project's README.md, found through the build's cache (its source folder); empty when unknown.
inline QString ReadmeOfBuild(const QString& binFolder) {
  QFile cache(binFolder + "/../CMakeCache.txt");
  if (!cache.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  for (const QByteArray& line : cache.readAll().split('\n'))
    if (line.startsWith("CMAKE_HOME_DIRECTORY:INTERNAL=")) return QString::fromUtf8(line.mid(30).trimmed()) + "/README.md";
  return {};
}

// The items README.md lists as standing greyed: the names in bold at the start of each entry of the list
// nested under the entry that begins with `marker`.
inline std::set<QString> GreyedItemsInReadme(const QString& readme, const QString& marker) {
  QFile f(readme);
  std::set<QString> names;
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return names;
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  bool inList = false;
  for (const QString& line : lines) {
    if (!inList) {
      inList = line.startsWith(marker);
      continue;
    }
    const QString t = line.trimmed();
    if (!line.startsWith("  ") || !t.startsWith("- ")) {
      if (t.isEmpty() || !line.startsWith("  ")) break;
      continue;  // the entry's text goes on
    }
    const qsizetype open = t.indexOf("**"), close = t.indexOf("**", open + 2);
    if (open == 2 && close > open) names.insert(t.mid(open + 2, close - open - 2));
  }
  return names;
}

// The crawl's items against README's list of items greyed in every state: unlisted are greyed
// everywhere and not listed; stale are listed, of the items this crawl answers for (ours), and were
// enabled somewhere. ran names the items run (only for the listing VELLUM_CRAWL_LIST asks for).
struct GreyedCheck {
  bool readmeFound = false;
  QStringList unlisted, stale;
};
inline GreyedCheck CheckGreyedList(const QString& binFolder, const std::map<QString, bool>& enabled,
                                   const std::set<QString>& ran, const std::function<bool(const QString&)>& ours) {
  if (qEnvironmentVariableIsSet("VELLUM_CRAWL_LIST"))
    for (const auto& [key, on] : enabled) qDebug() << (on ? "on " : "off") << key << (ran.count(key) ? "ran" : "");
  GreyedCheck check;
  const QString readme = ReadmeOfBuild(binFolder);
  check.readmeFound = QFile::exists(readme);
  const std::set<QString> listed = GreyedItemsInReadme(readme, "- Menu items that stand greyed in every state");
  for (const auto& [key, on] : enabled)
    if (!on && !listed.count(key)) check.unlisted << key;
  for (const QString& key : listed) {
    const auto seen = enabled.find(key);
    if (ours(key) && (seen == enabled.end() || seen->second)) check.stale << key;
  }
  return check;
}

}  // namespace crawl
