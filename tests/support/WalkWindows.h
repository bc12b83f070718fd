// For the walks: a window besides the main one that a step left open (the search window, the link
// explorer, the keywords) is kept open, now and then, for some steps, and the walk acts in it (changes one
// of its fields, presses one of its buttons) between its steps in the main window, as a user who leaves the
// search window open does; then it is closed. The other windows a step leaves open are closed after it.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <cstdio>

#include "support/RandomWalk.h"
#include "support/WindowCrawl.h"

namespace walk {

class KeptWindow {
 public:
  // After a step in `main`: a window the step left open is kept for a few steps, now and then (the step's
  // source decides); the others, and the kept one once its steps are over, are closed.
  void AfterStep(QWidget& main, Rng& rng) {
    if (kept_ && (!kept_->isVisible() || --steps_ <= 0)) Let();
    if (!kept_)
      for (QWidget* top : QApplication::topLevelWidgets())
        if (Keepable(*top, main) && rng.Chance(60)) {
          kept_ = top;
          steps_ = 3 + rng.Below(10);
          break;
        }
    std::vector<QWidget*> keep{&main};
    if (kept_) keep.push_back(kept_);
    crawl::CloseOtherWindows(keep);
  }

  // The window kept open, or none.
  QWidget* Window() const { return kept_ && kept_->isVisible() ? kept_.data() : nullptr; }

  // Acts once in the kept window, from the step's source: a change of one of its fields (a text typed and
  // Return pressed in a line of text) or a press of one of its buttons. What it did, for the list.
  QString Act(Rng& rng) {
    const QString did = ActOnce(rng);
    if (qEnvironmentVariableIsSet("VELLUM_WALK_VERBOSE")) std::fprintf(stderr, "walk:   %s\n", qPrintable(did));
    return did;
  }

  // The window is let go of and closed.
  void Let() {
    if (kept_) kept_->close();
    kept_ = nullptr;
    steps_ = 0;
  }

 private:
  QString ActOnce(Rng& rng) {
    QWidget* w = Window();
    if (!w) return {};
    QList<QWidget*> fields;
    QList<QAbstractButton*> buttons;
    for (QWidget* child : w->findChildren<QWidget*>()) {
      if (!child->isEnabled() || !child->isVisibleTo(w)) continue;
      if (auto* b = qobject_cast<QPushButton*>(child)) buttons << b;
      else if (qobject_cast<QLineEdit*>(child) && (qobject_cast<QAbstractSpinBox*>(child->parentWidget()) || qobject_cast<QComboBox*>(child->parentWidget())))
        continue;  // a spin box's or a combo box's own
      else if (qobject_cast<QLineEdit*>(child) || qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child) ||
               qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QAbstractItemView*>(child) ||
               qobject_cast<QTabWidget*>(child))
        if (!qobject_cast<QHeaderView*>(child)) fields << child;  // (a list's header is no field)
    }
    const QString title = w->windowTitle();
    if (!buttons.isEmpty() && (fields.isEmpty() || rng.Chance(45))) {
      QAbstractButton* b = buttons[rng.Below(int(buttons.size()))];
      QString text = b->text();
      text.remove('&');
      b->click();
      return title + ": button " + text;
    }
    if (fields.isEmpty()) return title + ": nothing to act on";
    QWidget* f = fields[rng.Below(int(fields.size()))];
    if (auto* line = qobject_cast<QLineEdit*>(f); line && !line->isReadOnly() && rng.Chance(60)) {
      line->setFocus();
      line->setText(SomeText(rng));
      QPointer<QLineEdit> alive(line);
      QTest::keyClick(line, Qt::Key_Return);
      return title + ": text and Return in " + (alive ? alive->objectName() : QString("a line"));
    }
    DialogPlayer::Change(f, rng);
    return title + ": changed " + f->metaObject()->className() + " " + f->objectName();
  }

  // A window of the program a user leaves open and acts in: shown, not modal, not a menu or a tool bar
  // dragged off the main window.
  static bool Keepable(QWidget& top, QWidget& main) {
    return &top != &main && top.isVisible() && top.isWindow() && !top.isModal() && !qobject_cast<QMenu*>(&top) &&
           !qobject_cast<QToolBar*>(&top) && top.windowType() != Qt::ToolTip && top.windowType() != Qt::Popup;
  }

  QPointer<QWidget> kept_;
  int steps_ = 0;
};

}  // namespace walk
