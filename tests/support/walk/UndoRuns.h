// For the authoring walk: what its deeper steps need besides the single gestures: the count of what the
// walk reached (undo steps compared one by one, handles pressed on a selected object...), the check that
// every object a shown page names (in table cells too, at any depth) has its control shown, the places a
// hand takes hold of a selected object, and the routes that take back one step.
// Included after the walk's own headers (walk::Rng, walk::MouseGesture, walk::PointText...).
#pragma once
#include <QApplication>
#include <QHeaderView>
#include <QSplitterHandle>
#include <QString>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "authoring/TMainForm.h"
#include "document/TKDXoggetto.h"
#include "text/TKDXparag.h"
#include "textbox/TKDXbox.h"
#include "textbox/controls/InlineObjectView.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/controls/TDragCustomControl.h"
#include "views/frames/TWOvSplit.h"
#include "views/objects/TMyyTable.h"

namespace walk {

// How far a walk reached: what its checks compared, not only what it did.
struct Reach {
  long undoCompared = 0;     // undo steps (one key, item or list choice) compared with the e-book at that depth
  long undoEverything = 0;   // "undo everything" that emptied the history and was compared with the e-book as opened
  long handles = 0;          // presses on a handle or a column border of an object selected just before
  long insideSelection = 0;  // presses inside the text selected just before
  long stylePage = 0;        // style changes followed by a page change and back, own values compared
  long reopenCompared = 0;   // e-books closed and opened again, compared with what was closed or saved

  QString Line() const {
    return QString("walk: reach: undo compared %1, undo everything %2, handles %3, inside selection %4, style then page change %5, reopen compared %6")
        .arg(undoCompared)
        .arg(undoEverything)
        .arg(handles)
        .arg(insideSelection)
        .arg(stylePage)
        .arg(reopenCompared);
  }
};
inline Reach& Reached() {
  static Reach reach;
  return reach;
}

// Whether an object of this kind always has a control on screen once its page is shown (a form's field
// may be a hidden one).
inline bool ShowsAControl(int kind) { return kind == vellum::tabellaHtml || kind == vellum::immagineNew; }

// Every object a shown page's text names has a view, and one whose kind shows a control (a table, a
// picture) has that control in the window and shown, inside table cells too, at any
// depth: an object held in the text but not shown cannot be seen, clicked or edited, and a key beside it
// deletes it unseen. Cells that are not being edited have no box of their own: their text is read from
// the table's view. A box places its objects' controls as it paints, and a box (or a cell's box, or a
// table) with no area on screen paints nothing: in a frame whose splitter was dragged shut, or scrolled
// out of its frame, it shows its objects when it has area again, where this check meets them. So does a
// cell's box whose shown part does not reach the place of an object (the cell of a table cut off by its
// frame's edge, shown a few pixels wide, its nested table beyond them). Its objects must still have their
// views. The failure's text, or empty.
inline QString ObjectsShownDeep(QWidget& window) {
  QString failure;
  auto hasArea = [&](QWidget* w) { return w && w->isVisibleTo(&window) && !w->visibleRegion().isEmpty(); };
  // Where the cell's box holding the object's text places its control, in that box; empty where it places
  // none. (A page's box places all its objects whenever any part of it paints.)
  auto placeIn = [](QWidget* holder, int32_t ref, const QWidget* control) {
    auto* b = dynamic_cast<vellum::TKDXbox*>(holder);
    if (!b || !control) return QRect();
    for (int32_t i = 0; i < b->Count(); ++i)
      for (const vellum::InlinePlacement& at : b->Paragraph(i)->InlinePlacements())
        if (at.reference == ref) return QRect(QPoint(at.x, at.y), control->size());
    return QRect();
  };
  std::function<void(vellum::TKDXbox&, int32_t, const QString&, bool, QWidget*)> check = [&](vellum::TKDXbox& box, int32_t ref, const QString& where,
                                                                                              bool onScreen, QWidget* holder) {
    if (!failure.isEmpty() || ref < 0) return;
    vellum::InlineObjectView* view = box.Objects().View(ref);
    if (!view) {
      failure = QString("the text of %1 names object %2, which has no view in the window").arg(where).arg(ref);
      return;
    }
    const vellum::TKDXoggetto* model = view->ViewModel();
    if (!model) return;
    QWidget* control = view->Control();
    if (const QRect at = placeIn(holder, ref, control); onScreen && !at.isEmpty() && !holder->visibleRegion().intersects(at)) onScreen = false;
    if (ShowsAControl(model->Kind()) && onScreen && (!control || !control->isVisibleTo(&window))) {
      failure = QString("the text of %1 names object %2 (kind %3), whose control is %4").arg(where).arg(ref).arg(model->Kind()).arg(control ? "hidden" : "gone");
      return;
    }
    if (model->Kind() != vellum::tabellaHtml) return;
    auto& cells = view->Cells();
    for (size_t c = 0; c < cells.size() && failure.isEmpty(); ++c) {
      if (!cells[c]) continue;
      // A cell being edited has its own box, which places the cell's objects; else the table does.
      QWidget* holder = cells[c]->editor ? static_cast<QWidget*>(cells[c]->editor.data()) : control;
      const bool cellOnScreen = onScreen && hasArea(control) && hasArea(holder);
      for (const auto& p : cells[c]->paragraphs)
        if (p)
          for (const int32_t inner : p->Objects()) check(box, inner, QString("cell %1 of table %2").arg(c).arg(ref), cellOnScreen, holder);
    }
  };
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    auto* box = dynamic_cast<vellum::TKDXbox*>(widget);
    if (!box || box->IsTableCell() || !box->isVisible() || box->window() != &window) continue;
    const bool onScreen = !box->visibleRegion().isEmpty();
    for (int32_t i = box->FirstOwn(); i < box->Count() - box->TrailingCount && failure.isEmpty(); ++i)
      for (const int32_t ref : box->Paragraph(i)->Objects()) check(*box, ref, "a box", onScreen, nullptr);
    if (!failure.isEmpty()) return failure;
  }
  return failure;
}

// The places a hand takes hold of what is selected, in the window's coordinates: the handles of the
// selected objects, the column borders in a shown table header, the splitters between frames and the
// inside of the text selected in the box that has the focus. `kinds` says which each is ("handle",
// "header", "splitter", "inside").
inline std::vector<QPoint> HoldPoints(QWidget& window, QWidget* under, std::vector<QString>* kinds) {
  std::vector<QPoint> out;
  auto add = [&](QPoint p, const char* kind) {
    if (!window.rect().contains(p)) return;
    out.push_back(p);
    if (kinds) kinds->push_back(kind);
  };
  if (!under) return out;
  for (QWidget* w : under->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != &window) continue;
    if (auto* handle = qobject_cast<vellum::TDragBorder*>(w)) {
      if (handle->PageObject() && handle->PageObject()->IsSelected()) add(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()).center(), "handle");
    } else if (dynamic_cast<vellum::TWOvSplit*>(w) || qobject_cast<QSplitterHandle*>(w)) {
      add(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()).center(), "splitter");
    } else if (auto* table = dynamic_cast<vellum::TMyyTable*>(w)) {
      QHeaderView* header = table->Header();
      if (!header || !header->isVisibleTo(&window)) continue;
      for (int c = 0; c < header->count(); ++c) {
        const QPoint border(header->sectionViewportPosition(c) + header->sectionSize(c) - 1, header->height() / 2);
        add(header->viewport()->mapTo(&window, border), "header");
      }
    }
  }
  if (const std::optional<QPoint> inside = SelectionInside(window)) add(*inside, "inside");
  return out;
}

// Takes back steps by a route a user has: "Ctrl+Z" (the key, on the text box being edited), "Edit > Undo"
// (the item) or "undo list" (the arrow beside the undo button: the walk's dialog player chooses some
// steps of the list, or none).
inline void UndoBy(vellum::TMainForm& w, const QString& route) {
  w.RefreshCommandState();
  if (route == "Ctrl+Z") {
    QWidget* to = QApplication::focusWidget();
    if (!to || to->window() != &w) to = &w;
    QTest::keyClick(to, Qt::Key_Z, Qt::ControlModifier);
  } else if (route == "undo list") {
    if (QToolButton* drop = w.UndoDropButton(); drop && drop->isEnabled() && drop->isVisible()) QTest::mouseClick(drop, Qt::LeftButton);
    DialogPlayer::SweepNow();
  } else if (QAction* undo = w.Action(vellum::CommandId::EditUndo); undo->isEnabled()) {
    undo->trigger();
  }
  QCoreApplication::processEvents();
}

}  // namespace walk
