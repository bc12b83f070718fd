#include "support/walk/DialogPlayer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <set>

#include "dialogs/files/TOvDirTree.h"
#include "dialogs/files/TOvFileListView.h"

namespace walk {

vellum::PromptAnswer RandomPrompts::Message(const vellum::PromptBox& box) {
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
  // A question that says the work asked for takes a few seconds (the import's office program looked
  // for again, which may start it): agreed to, the step is let run as long as a print.
  if ((answer == A::Yes || answer == A::Ok) && box.text.find("few seconds") != std::string::npos)
    if (crawl::Watchdog* watchdog = crawl::Watchdog::Running()) watchdog->Allow(120);
  static const std::map<A, QString> names = {{A::Ok, "Ok"}, {A::Cancel, "Cancel"}, {A::Yes, "Yes"}, {A::No, "No"},
                                             {A::Abort, "Abort"}, {A::Ignore, "Ignore"}, {A::Retry, "Retry"}};
  answered << (names.count(answer) ? names.at(answer) : QString("?"));
  return answer;
}

bool RandomPrompts::InputBox(const std::string& caption, const std::string&, std::string& value, bool) {
  asked << QString::fromLatin1(caption.c_str());
  if (R().Chance(40)) return false;
  value = SomeText(R()).toLatin1().toStdString();
  return true;
}

bool RandomPrompts::ChooseFile(vellum::FileQuestion& q) {
  asked << QString::fromLatin1(q.caption.c_str());
  if (R().Chance(30)) return false;
  if (q.mode == vellum::FileQuestion::Save) {
    // An e-book most of the time; now and then the other formats Save As offers.
    static const std::vector<std::string> ext = {".kdx", ".kdx", ".kdx", ".kdx", ".txt", ".rtf"};
    const bool asEbook = q.filter.find("*.kdx") != std::string::npos;
    std::string name = folder_.toStdString() + "/saved-" + std::to_string(R().Below(3));
    if (asEbook) name += R().Pick(ext);
    else name = vellum::WithDefaultExtension(name, q.defaultExtension.empty() ? std::string("out") : q.defaultExtension);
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

bool RandomPrompts::ChooseFolder(const std::string& title, std::string& folder) {
  asked << QString::fromLatin1(title.c_str());
  if (R().Chance(35)) return false;
  const QString chosen = folder_ + "/folder-" + QString::number(R().Below(2));
  QDir().mkpath(chosen);
  folder = chosen.toStdString();
  return true;
}

bool RandomPrompts::ChooseColor(uint32_t& color) {
  if (R().Chance(50)) return false;
  color = R().Next() & 0xFFFFFFu;
  return true;
}

Rng& RandomPrompts::R() {
  if (!rng) {
    static Rng fallback(0);
    return fallback;
  }
  return *rng;
}

PageOrderPlace::PageOrderPlace(QDialog& d, QString button) {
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

QString PageOrderPlace::Check() const {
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

void PageOrderPlace::Nodes(const vellum::TKDXorderedTree& tree, std::vector<const vellum::TKDXtreeNode*>& out) {
  std::vector<const vellum::TKDXtreeNode*> open;
  for (auto it = tree.Roots().rbegin(); it != tree.Roots().rend(); ++it) open.push_back(it->get());
  while (!open.empty()) {
    const vellum::TKDXtreeNode* n = open.back();
    open.pop_back();
    out.push_back(n);
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) open.push_back(it->get());
  }
}

DialogPlayer::DialogPlayer(QObject* urlSink) : urls_(urlSink) {
  previous_ = vellum::SetModalAnswerer([this](QDialog& d) { Play(d); });
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Sweep(); });
  timer_.start();
  before_ = last_;
  last_ = this;
}

DialogPlayer::~DialogPlayer() {
  vellum::SetModalAnswerer(previous_);
  if (last_ == this) last_ = before_;
}

void DialogPlayer::SweepNow() {
  if (!last_ || !QApplication::activePopupWidget()) return;
  // What showing the menu queued (its window made the active one) is delivered while it is open, as
  // the timer's turn comes after it on an idle machine: delivered after the menu closed, it would leave
  // no window active and the focus nowhere.
  {
    const GestureHold held;
    QCoreApplication::processEvents();
  }
  // (Closing a menu may leave the one it came from open.)
  for (int i = 0; i < 8 && last_ && QApplication::activePopupWidget(); ++i) last_->Sweep();
}

QList<QWidget*> DialogPlayer::Fields(QDialog& d) {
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

QList<QAbstractButton*> DialogPlayer::OtherButtons(QDialog& d) {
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

QList<QAction*> DialogPlayer::MenuActions(QDialog& d) {
  QList<QAction*> out;
  for (QWidget* w : d.findChildren<QWidget*>())
    if (w->contextMenuPolicy() == Qt::ActionsContextMenu && w->isEnabled() && w->isVisibleTo(&d))
      for (QAction* a : w->actions())
        if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu()) out << a;
  return out;
}

void DialogPlayer::ChooseTab(QTabWidget& tabs, Rng& r) {
  const int i = r.Below(tabs.count());
  if (tabs.isTabVisible(i) && tabs.isTabEnabled(i)) tabs.setCurrentIndex(i);
}

void DialogPlayer::Change(QWidget* w, Rng& r) {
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

void DialogPlayer::PrintIntoFiles(QDialog& d) const {
  if (files.isEmpty()) return;
  for (QLineEdit* e : d.findChildren<QLineEdit*>("filename")) {
    QString name = QFileInfo(e->text().trimmed()).fileName();
    if (name.isEmpty()) name = "print.pdf";
    e->setText(QDir(files).filePath(name));
  }
}

void DialogPlayer::Play(QDialog& d) {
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
    // Whatever the last change did to the dialog's folder tree, file list or path boxes (a volume chosen,
    // "Previous directory"), the next one starts inside the walk's folder; a dialog that cannot be
    // brought back there is cancelled.
    if (!Confine(d)) break;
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
    QWidget* field = fields[r.Below(int(fields.size()))];
    // A folder tree shows the whole disk: a folder is picked among the walk's own.
    if (auto* tree = qobject_cast<vellum::TOvDirTree*>(field); tree && !root.isEmpty()) PickFolder(*tree, r);
    else Change(field, r);
  }
  --depth_;
  if (!alive) return;
  QObject::disconnect(end);
  if (ended) {
    if (alive->result() == QDialog::Accepted) ++accepted;
    seen << crawl::DialogCanceller::Describe(d) + " ended by a button";
    return;
  }
  const bool ok = mayAccept && r.Chance(50) && Confine(d);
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

bool DialogPlayer::Inside(const QString& path) const {
  if (root.isEmpty()) return true;
  if (path.isEmpty()) return false;
  const QString at = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
  for (const QString& r : {QDir::cleanPath(root), QFileInfo(root).canonicalFilePath()})
    if (!r.isEmpty() && (at == r || at.startsWith(r + "/"))) return true;
  // A path through a link into the walk's folder.
  const QString real = QFileInfo(at).canonicalFilePath();
  const QString realRoot = QFileInfo(root).canonicalFilePath();
  return !real.isEmpty() && !realRoot.isEmpty() && (real == realRoot || real.startsWith(realRoot + "/"));
}

bool DialogPlayer::Confine(QDialog& d) const {
  if (root.isEmpty()) return true;
  const QString home = files.isEmpty() ? root : files;
  QDir().mkpath(home);
  bool inside = true;
  for (vellum::TOvDirTree* tree : d.findChildren<vellum::TOvDirTree*>()) {
    if (Inside(QString::fromStdString(tree->SelectedPath()))) continue;
    tree->SelectPath(home.toStdString());
    if (!Inside(QString::fromStdString(tree->SelectedPath()))) inside = false;
  }
  for (vellum::TOvFileListView* list : d.findChildren<vellum::TOvFileListView*>()) {
    if (Inside(QString::fromStdString(list->Directory()))) continue;
    list->SetDirectory(home.toStdString());
    if (!Inside(QString::fromStdString(list->Directory()))) inside = false;
  }
  // A box holding a path outside (a folder the program proposed, one a tree or list put there before it
  // was brought back) keeps the name and gets the walk's folder.
  for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
    const QString text = e->text().trimmed();
    if (e->isReadOnly() || !text.startsWith('/') || Inside(text)) continue;
    const QString name = QFileInfo(text).fileName();
    e->setText(name.isEmpty() ? home : QDir(home).filePath(name));
  }
  QCoreApplication::processEvents();
  return inside;
}

void DialogPlayer::PickFolder(vellum::TOvDirTree& tree, Rng& r) const {
  std::vector<QString> folders{root};
  for (const QString& top : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    folders.push_back(root + "/" + top);
    for (const QString& below : QDir(root + "/" + top).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
      folders.push_back(root + "/" + top + "/" + below);
  }
  tree.SelectPath(r.Pick(folders).toStdString());
}

void DialogPlayer::Sweep() {
  // (A dialog is answered all the same: it runs a loop of its own, which waits for the answer.)
  const bool held = gestures_ > 0 && QThread::currentThread()->loopLevel() <= holdLevel_;
  if (QWidget* popup = held ? nullptr : QApplication::activePopupWidget()) {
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

QPushButton* DialogPlayer::OkButton(QDialog& d) {
  for (QDialogButtonBox* box : d.findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok); ok && ok->isEnabled()) return ok;
  for (QPushButton* b : d.findChildren<QPushButton*>()) {
    QString plain = b->text();
    plain.remove('&');
    if ((plain == "OK" || plain == "Ok") && b->isEnabled() && b->isVisibleTo(&d)) return b;
  }
  return nullptr;
}

QPushButton* DialogPlayer::DefaultButton(QDialog& d) {
  for (QPushButton* b : d.findChildren<QPushButton*>())
    if (b->isDefault() && b->isEnabled() && b->isVisibleTo(&d)) return b;
  return nullptr;
}

Rng& StepPlayers::Begin(uint64_t sub) {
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

}  // namespace walk
