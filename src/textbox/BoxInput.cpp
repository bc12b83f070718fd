// How a page's text box answers the user: typing and editing keys, caret movement with and without
// Shift, the mouse (selecting, links, the double click), its menus and the spelling menu, dragging text
// within a box and between boxes, and files dropped from the desktop.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

#include "document/TKDXoggetto.h"
#include "document/pagetext/TKDXtesto.h"
#include "platform/KeyboardMenuRequest.h"
#include "platform/OvClipbrd.h"
#include "platform/Win1252.h"
#include "textbox/BoxCells.h"
#include "textbox/CellBox.h"
#include "textbox/controls/PointerSet.h"
#include "textbox/FrameSetLink.h"
#include "textbox/spelling/FrameSetSpeller.h"
#include "textbox/LinkAddress.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {

constexpr int kDragDistance = 4;   // pixels the pointer moves before a press becomes a selection or a drag
constexpr int kPageLines = 11;     // lines Page Up and Page Down move the caret
constexpr int kScrollStep = 10;    // pixels the keys of a read-only box scroll the page
constexpr int kDragMargin = 30;    // the page scrolls while a drag is this close to its edge

ParaChar PC(const TKDXtextPos& p) { return {p.paragraphIndex, p.charIndex}; }

bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down: return true;
    default: return false;
  }
}

// Keys that take the lower end of a selection when they collapse it.
bool MovesBack(int key) {
  return key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Up;
}

// The box that shows the drop point of the drag under way.
QPointer<TKDXbox>& DropShower() {
  static QPointer<TKDXbox> box;
  return box;
}

// The box whose text is being dragged (a drag of this program), for drops whose event names no source.
QPointer<TKDXbox>& DragSourceBox() {
  static QPointer<TKDXbox> box;
  return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- keys

void TKDXbox::keyPressEvent(QKeyEvent* e) {
  if (UpdateCount() > 0) {
    e->accept();
    return;
  }
  if (IsReadOnly() || IsInactive()) KeyDownReadOnly(e);
  else KeyDownEditable(e);
}

void TKDXbox::KeyDownReadOnly(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (ctrl && e->key() == Qt::Key_C) {
    e->accept();
    return;
  }
  if (page_) {
    QScrollBar* v = page_->verticalScrollBar();
    QScrollBar* h = page_->horizontalScrollBar();
    const int pageStep = std::max(page_->viewport()->height() - 20, 10);
    switch (e->key()) {
      case Qt::Key_PageUp: v->setValue(v->value() - pageStep); e->accept(); return;
      case Qt::Key_PageDown: v->setValue(v->value() + pageStep); e->accept(); return;
      case Qt::Key_Left: h->setValue(HorzScrollPos() - kScrollStep); e->accept(); return;
      case Qt::Key_Right: h->setValue(HorzScrollPos() + kScrollStep); e->accept(); return;
      case Qt::Key_Up: v->setValue(v->value() - kScrollStep); e->accept(); return;
      case Qt::Key_Down: v->setValue(v->value() + kScrollStep); e->accept(); return;
      default: break;
    }
  }
  // Typed characters and every other key go on to the page and the window.
  TDragCustomControl::keyPressEvent(e);
}

void TKDXbox::KeyDownEditable(QKeyEvent* e) {
  const Qt::KeyboardModifiers m = e->modifiers();
  const bool shift = m & Qt::ShiftModifier, ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier;
  const int key = e->key();
  e->accept();
  ExitCode = ecNone;
  TKDXtextPos p = MeasurePos(CaretPos());
  // Without Shift a shown selection collapses: Left and Right stop at its lower or higher end, the
  // other movement keys move on from that end (End after a selection goes to the end of its line).
  const bool collapse = !shift && IsNavigationKey(key) && SelectionShown();
  if (collapse) p = MeasurePos(MovesBack(key) ? SelStartPos() : SelEndPos());
  TKDXtextPos q = p;
  switch (key) {
    case Qt::Key_Backspace:
      if (shift || ctrl || alt) return;
      q = PosCharLeft(p);
      if (SelExists) {
        DeleteForward();
        return;
      }
      if (ExitCode != ecNone) return;  // at the start of the own text, or a table before the caret
      SetCaret(q);
      Anchor = End = q;
      DeleteForward();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (TKDXTextAttributes* ta = GetTextAttributes()) ta->InsertParagraph();
      ShiftExtend = false;
      if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
      return;
    case Qt::Key_PageUp:
      for (int i = 0; i < kPageLines; ++i) q = PosLineUp(q);
      break;
    case Qt::Key_PageDown:
      for (int i = 0; i < kPageLines; ++i) q = PosLineDown(q);
      break;
    case Qt::Key_End: q = ctrl ? EndOfText() : LineEndPos(p); break;
    case Qt::Key_Home: q = ctrl ? StartOfText() : LineStartPos(p); break;
    case Qt::Key_Left: q = collapse ? p : ctrl ? PosWordLeft(p, false) : PosCharLeft(p); break;
    case Qt::Key_Up: q = ctrl ? PosParagraphUp(p) : PosLineUp(p); break;
    case Qt::Key_Right: q = collapse ? p : ctrl ? PosWordRight(p, false) : PosCharRight(p); break;
    case Qt::Key_Down: q = ctrl ? PosParagraphDown(p) : PosLineDown(p); break;
    case Qt::Key_Delete:
      if (!shift && !ctrl && !alt) DeleteForward();
      else if (shift && !ctrl && !alt) CutToClipboard();
      return;
    case Qt::Key_F2: FollowLinkAtCaret(); return;
    default:
      if (ctrl && !alt) {
        if (key == Qt::Key_C) CopyToClipboard();
        else if (key == Qt::Key_V) PasteFromClipboard();
        else if (key == Qt::Key_X) CutToClipboard();
        else if (key == Qt::Key_A) {
          HideSelection();
          SelectAll();
          ShowSelection();
        }
        return;
      }
      // Alt with a letter is a menu's access key; one that no menu takes types nothing. Ctrl+Alt stays
      // a typing key (AltGr on some keyboards).
      if (alt && !ctrl) return;
      TypeText(e);
      return;
  }
  AfterNavigation(p, q, key, shift);
}

void TKDXbox::TypeText(QKeyEvent* e) {
  const QString typed = e->text();
  if (typed.isEmpty() || !typed.at(0).isPrint()) return;
  for (const char ch : FromUnicode(typed)) {
    TKDXTextAttributes* ta = GetTextAttributes();
    if (!ta) return;
    // The frame set hears of the first character of a typing run only.
    const bool runOpen = ta->TypingRun() && !CaretOnInlineObject();
    if (ta->InsertChar(static_cast<unsigned char>(ch))) MoveCaretRight();
    Anchor = End = CaretPos();
    ShiftExtend = false;
    if (!runOpen)
      if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  }
}

void TKDXbox::AfterNavigation(const TKDXtextPos& p, TKDXtextPos q, int key, bool shift) {
  if (q.paragraphIndex < 0 || !q.paragraph) return;
  if (shift) {
    if (!(ShiftExtend && SelExists)) {
      // A new keyboard selection from the caret.
      HideSelection();
      selectionAnchor_ = p;
      selectionMode_ = q.paragraph->Origin == poOwnText ? hmOwnText : hmAllText;
    }
    SelectRange(PC(selectionAnchor_), PC(q));
    StoreCaret(q);
    SetCaretBlinking(SelExists ? false : CaretAllowed());
    if (!SelExists) SetCaret(q);
    CaretKeepInView();
    ShiftExtend = true;
    ExitCode = ecNone;  // Shift never leaves a box
  } else {
    if (SelectionShown()) ClearSelection();
    SetCaretBlinking(CaretAllowed());
    SetCaret(q);
    Anchor = End = CaretPos();
  }
  TextAttributes().EndRuns();
  if (ExitCode == ecNone) {
    if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
    return;
  }
  if (!FollowTableExit() && ExitCode <= ecBelowText) ExitCode = ecNone;
}

bool TKDXbox::FollowTableExit() { return FollowExitCode(*this); }

void TKDXbox::DeleteForward() {
  TKDXTextAttributes* ta = GetTextAttributes();
  if (!ta) return;
  if (SelExists) {
    ta->DeleteSelection();
    ta->EndRuns();
    if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
    ShiftExtend = false;
    return;
  }
  const bool runWasOpen = ta->DeletionRun();
  const ParaChar at = CaretParaChar();
  const TKDXparag* para = Paragraph(at.paragraph);
  if (!para) return;
  const auto length = static_cast<int32_t>(para->Text().size());
  ParaChar end{at.paragraph, at.character + 1};
  if (at.character >= length) {
    // The paragraph break: joining two paragraphs is an undo step of its own.
    if (at.paragraph >= LastOwn()) return;
    end = {at.paragraph + 1, 0};
    ta->EndRuns();
  }
  SetSelectionPositions(at, end);
  ta->DeleteSelection(true);
  if (!runWasOpen || at.character >= length)
    if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
  SelExists = false;
}

// ---------------------------------------------------------------------------------------------- links

void TKDXbox::FollowLinkAtCaret() {
  const int32_t id = LinkIdAt(MeasurePos(CaretPos()));
  if (id < 0 || !mainCopy_) return;
  TKDXoggetto* link = mainCopy_->ObjectByReference(id);
  if (!link) return;
  if (link->Kind() == internetLink && !IsReadOnly()) {
    const std::string name = link->GetName();
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(LowerChar1252(static_cast<unsigned char>(c)));
    if (lower.rfind("zettar:", 0) != 0 && lower.rfind("prog:", 0) != 0 && lower.rfind("run:", 0) != 0) {
      OpenLinkAddress(name);
      return;
    }
  }
  ClearSelection();
  SetCaretBlinking(false);
  FrameSetLink* fs = GetFrameSet();
  if (fs && fs->LinksEnabled()) fs->DoLinkClick(this, link);
}

void TKDXbox::FollowLink(int32_t id) { FollowLinkObject(mainCopy_ && id >= 0 ? mainCopy_->ObjectByReference(id) : nullptr); }

void TKDXbox::FollowLinkObject(TKDXoggetto* link) {
  ClearSelection();
  SetCaretBlinking(false);
  FrameSetLink* fs = link ? GetFrameSet() : nullptr;
  // Followed once this event is over: following may unload the page this box belongs to.
  if (fs && fs->LinksEnabled()) fs->DoLinkClick(this, link);
}

int32_t TKDXbox::CharUnderPoint(const TKDXtextPos& hit, QPoint point) const {
  const TKDXparag* p = Paragraph(hit.paragraphIndex);
  if (!p || hit.lineHeight < 0 || point.y() < hit.y || point.y() >= hit.y + hit.lineHeight) return -1;
  const auto length = static_cast<int32_t>(p->Text().size());
  for (int32_t c : {hit.charIndex - 1, hit.charIndex}) {
    if (c < 0 || c >= length) continue;
    const TKDXtextPos a = MeasurePos(ParaChar{hit.paragraphIndex, c});
    const TKDXtextPos b = MeasurePos(ParaChar{hit.paragraphIndex, c + 1});
    const int32_t right = b.lineIndex == a.lineIndex ? b.x : a.x + p->Records()[static_cast<size_t>(c)].width;
    if (a.lineIndex == hit.lineIndex && point.x() >= a.x && point.x() < right) return c;
  }
  return -1;
}

int32_t TKDXbox::LinkUnderPoint(const TKDXtextPos& hit, QPoint point) const {
  const int32_t c = CharUnderPoint(hit, point);
  const TKDXparag* p = Paragraph(hit.paragraphIndex);
  return c < 0 || !p ? -1 : p->Records()[static_cast<size_t>(c)].link;
}

// ---------------------------------------------------------------------------------------------- mouse

void TKDXbox::mousePressEvent(QMouseEvent* e) {
  noPressYet_ = false;
  LastMousePoint = e->globalPosition().toPoint();
  if (UpdateCount() > 0 || doubleClick_) return;
  const QPoint pt = e->position().toPoint();
  const TKDXtextPos s = PosFromPoint(hmOwnText, pt.x(), pt.y());
  const TKDXtextPos a = PosFromPoint(hmAllText, pt.x(), pt.y());
  if (a.paragraphIndex < 0 || !a.paragraph) return;
  const bool editable = !IsReadOnly() && !IsInactive();
  if ((editable && a.paragraph->Origin != poOwnText) || (IsInactive() && !IsReadOnly())) {
    TDragCustomControl::mousePressEvent(e);
    return;
  }
  const TKDXtextPos at = s.paragraphIndex >= 0 ? s : a;
  // Shift with the left button extends the selection (or selects from the caret) to the press; the
  // drag that may follow goes on extending it.
  if (editable && e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier) && at.paragraph &&
      at.paragraph->Origin == poOwnText) {
    const TKDXtextPos from = SelExists && ShiftExtend ? selectionAnchor_ : CaretPos();
    if (!hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    HideSelection();
    selectionMode_ = hmOwnText;
    selectionAnchor_ = from;
    SelectRange(PC(from), PC(at));
    StoreCaret(at);
    PressPending = SelDragPending = false;
    mouseSelecting_ = SelectingByMouse = true;
    pressButton_ = e->button();
    pressPoint_ = pt;
    pressPos_ = at;
    SetCaretBlinking(false);
    TextAttributes().EndRuns();
    if (FrameSetLink* fs = GetFrameSet()) {
      fs->SetActiveControl(this);
      fs->SelectionTaken(this);
    }
    TDragCustomControl::mousePressEvent(e);
    return;
  }
  selectionMode_ = at.paragraph && at.paragraph->Origin != poOwnText ? hmAllText : hmOwnText;
  pressButton_ = e->button();
  StoreCaret(at);
  SelDragPending = false;
  const bool rightOutside = e->button() == Qt::RightButton && !(SelExists && PosInSelection(at));
  if (SelExists) {
    if (CharUnderPoint(at, pt) >= 0 && PosInSelection(at) && !IsReadOnly()) {
      if (!hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
      dragButton_ = e->button();
      DropShower() = nullptr;
      SelDragPending = true;
    } else if (e->button() != Qt::RightButton) {
      ClearSelection();
    }
  }
  SelectingByMouse = false;
  ShiftExtend = false;
  mouseSelecting_ = false;
  // A right press on the selection leaves it whole, the menu that opens acts on it: on the empty room
  // of its lines as on its characters (where a drag of it may start), and in a read-only box.
  const bool rightOnSelection = e->button() == Qt::RightButton && SelExists && PosInSelection(at) && !SelDragPending;
  if (!rightOutside && !rightOnSelection) {
    // The focus moves first: a box losing it forgets its pending press.
    if (!SelDragPending) {
      if (IsReadOnly()) {
        if (QWidget* fs = dynamic_cast<QWidget*>(GetFrameSet())) fs->setFocus(Qt::MouseFocusReason);
      } else if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
      }
      Anchor = End = at;
    }
    pressPoint_ = pt;
    pressPos_ = at;
    PressPending = true;
    SetCaretBlinking(false);
  }
  TDragCustomControl::mousePressEvent(e);
}

void TKDXbox::mouseMoveEvent(QMouseEvent* e) {
  if (UpdateCount() > 0 || doubleClick_ || textDragging_) return;
  const QPoint pt = e->position().toPoint();
  TKDXtextPos b;
  if (IsReadOnly()) {
    b = PosFromPoint(hmAllText, pt.x(), pt.y());
  } else if (PressPending) {
    b = pressPos_;
    const TKDXtextPos under = PosFromPoint(selectionMode_, pt.x(), pt.y());
    if (under.paragraphIndex >= 0 && PC(b) < PC(under)) b = PosCharRight(b);
    ExitCode = ecNone;
  } else if (mouseSelecting_) {
    b = PosFromPoint(selectionMode_, pt.x(), pt.y());
  } else {
    b = PosFromPoint(hmAllText, pt.x(), pt.y());
  }
  if (b.paragraphIndex < 0 || !b.paragraph || Count() == 0) return;
  const bool left = e->buttons() & (Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
  if (PressPending && left &&
      (std::abs(pt.x() - pressPoint_.x()) > kDragDistance || std::abs(pt.y() - pressPoint_.y()) > kDragDistance)) {
    if (SelDragPending) {
      PressPending = SelDragPending = false;
      DragModifiers = e->modifiers();
      BeginTextDrag();
      return;
    }
    if (IsReadOnly() && !SelExists && LinkUnderPoint(pressPos_, pressPoint_) >= 0) return;
    HideSelection();
    PressPending = false;
    mouseSelecting_ = SelectingByMouse = true;
    b = PosFromPoint(selectionMode_, pt.x(), pt.y());
    if (b.paragraphIndex < 0) b = pressPos_;
    selectionAnchor_ = pressPos_;
    TextAttributes().EndRuns();
    if (FrameSetLink* fs = GetFrameSet()) {
      fs->SetActiveControl(this);
      fs->SelectionTaken(this);
    }
  }
  if (mouseSelecting_) {
    SelectRange(PC(selectionAnchor_), PC(b));
    SelectingByMouse = true;
    StoreCaret(b);
    CaretKeepInView();  // the page follows the pointer
    return;
  }
  HoverAt(b, pt);
}

void TKDXbox::HoverAt(const TKDXtextPos& b, QPoint pt) {
  const int32_t id = LinkUnderPoint(b, pt);
  const bool overSelection = SelExists && CharUnderPoint(b, pt) >= 0 && PosInSelection(b);
  if (id >= 0) setCursor(ProgramCursor(IsReadOnly() || IsInactive() ? 2 : 4));
  else if (overSelection && !IsReadOnly()) setCursor(Qt::DragMoveCursor);
  else if (IsReadOnly() || IsInactive() || b.paragraph->Origin != poOwnText) setCursor(Qt::ArrowCursor);
  else setCursor(TextCursor());
  if (id >= 0 && (id != hintLink_ || toolTip().isEmpty())) {
    hintLink_ = id;
    TKDXoggetto* link = mainCopy_ ? mainCopy_->ObjectByReference(id) : nullptr;
    setToolTip(link ? ToUnicode(link->GetDescription(mainCopy_)) : QString());
  } else if (id < 0 && hintLink_ >= 0) {
    hintLink_ = -1;
    setToolTip(QString());
  }
}

void TKDXbox::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  LastMousePoint = e->globalPosition().toPoint();
  if (doubleClick_) {
    DoubleClickAt(pt);
    doubleClick_ = false;
    return;
  }
  if (UpdateCount() > 0 || textDragging_ || noPressYet_) return;
  const bool wasPressed = PressPending || mouseSelecting_ || SelDragPending;
  // A press on the selection may start dragging it; let go without a move, it was a click there.
  const bool clickInSelection = SelDragPending && PressPending;
  SelDragPending = false;
  PressPending = false;
  if (mouseSelecting_) {
    mouseSelecting_ = SelectingByMouse = false;
    ShiftExtend = true;  // Shift+arrows extend this selection
    SelExists = PC(Anchor) != PC(End);
  }
  if (!wasPressed && e->button() != Qt::RightButton) return;
  const bool right = e->button() == Qt::RightButton;
  // The selection ends and the caret goes where the click was, as anywhere else in the text.
  if (clickInSelection && !right && SelExists) ClearSelection();
  int popupKind = right ? 0 : -1;
  if (!SelExists) {
    TKDXtextPos p = PosFromPoint(selectionMode_, pt.x(), pt.y());
    const TKDXtextPos q = PosFromPoint(hmAllText, pt.x(), pt.y());
    if (p.paragraphIndex < 0) p = q;
    const bool ctrlFollows = !right && (e->modifiers() & Qt::ControlModifier);
    if (IsReadOnly() || IsInactive() || right || ctrlFollows) {
      const int32_t id = q.paragraphIndex >= 0 ? LinkUnderPoint(q, pt) : -1;
      TKDXoggetto* link = id >= 0 && mainCopy_ ? mainCopy_->ObjectByReference(id) : nullptr;
      if (link) {
        popupKind = -1;
        if (!IsReadOnly() && !IsInactive() && !hasFocus()) setFocus(Qt::MouseFocusReason);
        const int kind = link->Kind();
        // While editing, every link answers a right click with the link menu (properties, follow,
        // remove); its text becomes the selection those items work on.
        const bool editingLink = right && !IsReadOnly() && !IsInactive() && kind != genLink;
        const bool hasMenu = kind == genLink || kind == speclink || editingLink;
        FrameSetLink* fs = GetFrameSet();
        QMenu* menu = right && hasMenu && fs ? (kind == genLink ? fs->GenLinkPopup() : fs->SpecLinkPopup()) : nullptr;
        if (menu && editingLink && q.paragraph) {
          const auto& records = q.paragraph->Records();
          int32_t first = std::clamp<int32_t>(q.charIndex, 0, static_cast<int32_t>(records.size()) - 1);
          if (first >= 0 && records[static_cast<size_t>(first)].link != id && first > 0) --first;
          int32_t last = first;
          while (first > 0 && records[static_cast<size_t>(first) - 1].link == id) --first;
          while (last + 1 < static_cast<int32_t>(records.size()) && records[static_cast<size_t>(last) + 1].link == id) ++last;
          if (first >= 0 && records[static_cast<size_t>(first)].link == id)
            SelectRange({q.paragraphIndex, first}, {q.paragraphIndex, last + 1});
        }
        // A right click on a special or stored-file link opens that link's menu, in read-only text too;
        // read-only text follows any other click on a link, and a link without a menu.
        if (!menu && (IsReadOnly() || !hasMenu)) {
          if (kind == internetLink && p.paragraphIndex >= 0) {
            ClearSelection();
            StoreCaret(p);
          }
          FollowLink(id);
          return;
        }
        if (right) {
          if (fs) fs->SetClickedLink(link);
          setToolTip(QString());
          if (menu) {
            menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
            menu->popup(mapToGlobal(pt));
          }
          return;
        }
      }
      if (!right && !IsReadOnly() && !IsInactive() && p.paragraphIndex >= 0) {
        ClearSelection();
        SetCaret(p);
        Anchor = End = CaretPos();
      }
    } else if (p.paragraphIndex >= 0) {
      ClearSelection();
      SetCaret(p);
      Anchor = End = CaretPos();
      CaretKeepInView();
    }
    if (!SelExists && !IsReadOnly() && !IsInactive()) SetCaretBlinking(CaretAllowed());
  }
  TextAttributes().EndRuns();
  if (FrameSetLink* fs = GetFrameSet()) {
    if (!(IsInactive() && !IsReadOnly())) fs->SetActiveControl(this);
    fs->SelectionTaken(this);
  }
  if (popupKind >= 0) ShowBoxPopup(pt, popupKind);
}

void TKDXbox::mouseDoubleClickEvent(QMouseEvent* e) {
  // The double click is answered at the mouse up that follows.
  if (UpdateCount() > 0) return;
  doubleClick_ = true;
  PressPending = false;
  e->accept();
}

void TKDXbox::DoubleClickAt(QPoint pt) {
  const TKDXtextPos r = PosFromPoint(hmOwnText, pt.x(), pt.y());
  const TKDXtextPos s = PosFromPoint(hmAllText, pt.x(), pt.y());
  if (s.paragraphIndex < 0) return;
  const int32_t id = LinkUnderPoint(s, pt);
  if (id >= 0 && !SelExists) {
    FollowLink(id);
    return;
  }
  if (IsInactive() || r.paragraphIndex < 0) return;
  PressPending = false;
  HideSelection();
  ExitCode = ecNone;
  const TKDXtextPos a = PosWordLeft(r, true);
  ExitCode = ecNone;
  const TKDXtextPos b = PosWordRight(r, true);
  ExitCode = ecNone;
  SelectRange(PC(a), PC(b));
  selectionAnchor_ = a;
  SetCaretBlinking(false);
  StoreCaret(a);
  TextAttributes().EndRuns();
  if (FrameSetLink* fs = GetFrameSet()) fs->SetActiveControl(this);
}

// ---------------------------------------------------------------------------------------------- menus

void TKDXbox::ShowBoxPopup(QPoint pt, int kind) {
  FrameSetLink* fs = GetFrameSet();
  QMenu* menu = nullptr;
  const TKDXtextPos a = PosFromPoint(hmAllText, pt.x(), pt.y());
  const bool onShared = a.paragraph && a.paragraph->Origin != poOwnText;
  const bool editable = !IsReadOnly();
  Misspelt = {};
  if (editable && (IsInactive() || onShared)) {
    menu = fs ? fs->PopupInactive() : nullptr;
  } else {
    // A word with a spelling mark under the click gets the spelling menu.
    const int32_t c = CharUnderPoint(a, pt);
    const TKDXparag* p = a.paragraph;
    const bool marked = editable && p && c >= 0 && c < static_cast<int32_t>(p->Marks.size()) && p->Marks[static_cast<size_t>(c)] == '!';
    QMenu* spell = fs ? fs->SpellPopup() : nullptr;
    if (marked && spell && fs->LinkedSpellChecker()) {
      int32_t first = c, last = c;
      while (first > 0 && p->Marks[static_cast<size_t>(first) - 1] == '!') --first;
      while (last + 1 < static_cast<int32_t>(std::min(p->Marks.size(), p->Text().size())) &&
             p->Marks[static_cast<size_t>(last) + 1] == '!')
        ++last;
      Misspelt = {a.paragraphIndex, first, last};
      BuildSpellPopup(*spell);
      menu = spell;
    } else if (kind == 1) {
      menu = fs ? fs->SpecLinkPopup() : nullptr;
    } else if (kind == 2) {
      menu = fs ? fs->GenLinkPopup() : nullptr;
    } else {
      menu = PopupMenu.data();
    }
  }
  if (menu) {
    menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(this));
    menu->popup(mapToGlobal(pt));
  }
  // The box keeps the focus the click gave it, text the page shows but does not edit (a shared header's
  // cell) too: keys typed after the menu change nothing there, and none reach the page's own text.
  if (editable && !hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
}

bool TKDXbox::BoxAnswersRightClick(QPoint pt, bool links) {
  if (PopupMenu) return true;
  FrameSetLink* fs = GetFrameSet();
  const TKDXtextPos a = PosFromPoint(hmAllText, pt.x(), pt.y());
  if (!a.paragraph || !fs) return false;
  if (!IsReadOnly() && (IsInactive() || a.paragraph->Origin != poOwnText)) return fs->PopupInactive() != nullptr;
  if (links && LinkUnderPoint(a, pt) >= 0) return true;
  const int32_t c = CharUnderPoint(a, pt);
  const std::string& marks = a.paragraph->Marks;
  return !IsReadOnly() && c >= 0 && c < static_cast<int32_t>(marks.size()) && marks[static_cast<size_t>(c)] == '!' &&
         fs->SpellPopup() && fs->LinkedSpellChecker();
}

void TKDXbox::contextMenuEvent(QContextMenuEvent* e) {
  if (e->reason() == QContextMenuEvent::Keyboard) {
    // The menu the right button would give at the caret; the frame's text menu where the box has none.
    const QPoint at = KeyboardMenuAt();
    if (BoxAnswersRightClick(at, false)) {
      ShowBoxPopup(at, 0);
      e->accept();
    } else {
      e->ignore();
    }
    return;
  }
  if (e->reason() == QContextMenuEvent::Mouse && BoxAnswersRightClick(e->pos())) e->accept();
  else e->ignore();
}

QPoint TKDXbox::KeyboardMenuAt() const {
  // The caret's place in the text as it is laid out now: the bar is placed only while the text can be
  // edited, and a page read only (the reading program, preview) keeps the place its last click gave.
  const TKDXtextPos at = Count() > 0 ? MeasurePos(ParaChar{CaretPos().paragraphIndex, CaretPos().charIndex}) : TKDXtextPos{};
  const QRect bar = at.paragraph && at.lineHeight > 0 ? QRect(at.x, at.y, caret_ ? caret_->width() : 1, at.lineHeight) : QRect();
  return KeyboardMenuPoint(*this, bar);
}

QVariant TKDXbox::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) {
    const QPoint at = KeyboardMenuAt();
    const QRect bar = caret_ ? caret_->CaretRect() : QRect();
    return bar.height() > 0 && bar.center() == at ? bar : QRect(at, QSize(1, 1));
  }
  return TDragCustomControl::inputMethodQuery(query);
}

std::string TKDXbox::MisspeltText() const {
  const TKDXparag* p = Paragraph(Misspelt.paragraph);
  if (!p || Misspelt.first < 0 || Misspelt.last < Misspelt.first) return {};
  const auto n = static_cast<int32_t>(p->Text().size());
  if (Misspelt.last >= n) return {};
  return p->Text().substr(static_cast<size_t>(Misspelt.first), static_cast<size_t>(Misspelt.last - Misspelt.first + 1));
}

void TKDXbox::BuildSpellPopup(QMenu& menu) {
  for (QAction* a : menu.actions())
    if (a->property("Tag").toInt() != 10) {
      menu.removeAction(a);
      if (a->parent() == &menu) delete a;
    }
  FrameSetLink* fs = GetFrameSet();
  FrameSetSpeller* speller = fs ? fs->LinkedSpellChecker() : nullptr;
  const std::vector<std::string> suggestions = speller ? speller->GetSuggestions(MisspeltText()) : std::vector<std::string>();
  QAction* first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
  auto add = [&](const QString& text, int tag) {
    auto* a = new QAction(text, &menu);
    a->setProperty("Tag", tag);
    menu.insertAction(first, a);
    return a;
  };
  for (const std::string& word : suggestions) {
    QString caption = ToUnicode(word);
    QAction* a = add(caption.replace('&', "&&"), -1);
    connect(a, &QAction::triggered, this, [this, word] { ApplySuggestion(word); });
  }
  if (suggestions.empty()) add("(no suggestions)", -1)->setEnabled(false);
  add(QString(), -1)->setSeparator(true);
  const char* items[] = {"&Ignore all", "&Add", "-", "&Spell check"};
  for (int tag = 0; tag < 4; ++tag) {
    // The separator carries no text: a styled menu would show it as a section title.
    QAction* a = add(tag == 2 ? QString() : QString(items[tag]), tag);
    if (tag == 2) {
      a->setSeparator(true);
      continue;
    }
    if (tag == 3) a->setShortcut(QKeySequence(Qt::Key_F7));
    connect(a, &QAction::triggered, this, [this, tag] { SpellMenuClick(tag); });
  }
}

void TKDXbox::ApplySuggestion(const std::string& word) {
  if (Misspelt.paragraph < 0 || MisspeltText().empty()) return;
  SelectRange({Misspelt.paragraph, Misspelt.first}, {Misspelt.paragraph, Misspelt.last + 1});
  if (TKDXTextAttributes* ta = GetTextAttributes()) ta->ReplaceSelection(word);
}

void TKDXbox::SpellMenuClick(int tag) {
  FrameSetLink* fs = GetFrameSet();
  FrameSetSpeller* speller = fs ? fs->LinkedSpellChecker() : nullptr;
  const std::string word = MisspeltText();
  if (speller && !word.empty()) {
    if (tag == 0) speller->AddIgnoreAllWord(word);
    else if (tag == 1) speller->AddUserWord(word);
  }
  if (tag == 3 && fs && Misspelt.paragraph >= 0) fs->SpellCheckBox(this, ParaChar{Misspelt.paragraph, Misspelt.first});
  if (page_) page_->StartSpellCheck();
  if (fs) fs->FocusActive();
}

// ---------------------------------------------------------------------------------------------- dragging text

QMimeData* TKDXbox::SelectionMimeData() {
  auto* data = new QMimeData;
  if (!SelExists) return data;
  TMemoryStream clip, text;
  {
    UpdateLock lock(*this);
    if (!WrapperMode()) TextAttributes().WriteTextClip(clip, 0);
    TextAttributes().SaveSelectionAsText(text);
  }
  if (clip.Size() > 0)
    data->setData(kClipObjectsFormat, QByteArray(reinterpret_cast<const char*>(clip.Memory()), static_cast<qsizetype>(clip.Size())));
  std::string plain = text.AsString();
  plain.erase(std::remove(plain.begin(), plain.end(), '\r'), plain.end());
  data->setText(ToUnicode(plain));
  return data;
}

void TKDXbox::BeginTextDrag() {
  if (!SelExists || IsReadOnly()) return;
  textDragging_ = true;
  DragSourceBox() = this;
  QPointer<TKDXbox> self(this);
  auto* drag = new QDrag(this);
  drag->setMimeData(SelectionMimeData());
  const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  if (!self) return;
  // A box of this program moves the text itself and answers a copy. Another program (an e-book open in
  // another window of its own) that took the text as a move leaves it to this box to delete it here.
  if (done == Qt::MoveAction && SelExists && !IsReadOnly()) {
    TextAttributes().DeleteSelection();
    SetCaretBlinking(CaretAllowed());
  }
  textDragging_ = false;
  SelDragPending = false;
  DragSourceBox() = nullptr;
  if (dropCaret_) dropCaret_->SetBlinking(false);
}

void TKDXbox::StartTextDrag(bool immediate) {
  textDragging_ = true;
  if (!immediate) return;
  DragModifiers = QApplication::keyboardModifiers();
  dragButton_ = Qt::LeftButton;
  // The object view that asks is still inside its own mouse handler, and QDrag::exec runs a loop of
  // its own: the drag starts once that event is over, unless the drag was ended in between.
  QPointer<TKDXbox> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self || !self->textDragging_) return;
        if (!self->SelExists || self->IsReadOnly()) {
          self->textDragging_ = false;
          return;
        }
        self->BeginTextDrag();
      },
      Qt::QueuedConnection);
}

void TKDXbox::EndTextDrag(bool) {
  textDragging_ = false;
  SelDragPending = false;
}

bool TKDXbox::TakesDropAt(QPoint pt) const {
  if (IsReadOnly() || IsInactive()) return false;
  // The box of a page holds the lines of a shared header or footer too (edited on their own page), and
  // a point over them, or over a header table's cell, has a nearest place in the page's own text: the
  // drop is refused there, not put in at that place.
  const TKDXtextPos all = PosFromPoint(hmAllText, pt.x(), pt.y());
  if (!all.paragraph || all.paragraph->Origin != poOwnText) return false;
  return PosFromPoint(hmOwnText, pt.x(), pt.y()).paragraphIndex >= 0;
}

bool TKDXbox::DragOver(TKDXbox* source, QPoint pt) {
  // Text shown here but edited on its own page (a shared header's) takes no drop, as it takes no keys.
  if (inDragOver_ || !source) return false;
  if (!TakesDropAt(pt)) {
    if (DropShower() == this && dropCaret_) dropCaret_->SetBlinking(false);
    return false;
  }
  inDragOver_ = true;
  TKDXtextPos t = PosFromPoint(hmOwnText, pt.x(), pt.y());
  bool accept = t.paragraphIndex >= 0;
  if (accept) {
    if (DropShower() != this) {
      if (TKDXbox* old = DropShower(); old && old->dropCaret_) old->dropCaret_->SetBlinking(false);
      DropShower() = this;
      SetCaretBlinking(false);
    }
    AutoScrollWhileDragging(pt);
    t = PosFromPoint(hmOwnText, pt.x(), pt.y());
    if (source == this) {
      dropCaret_->MoveTo(t, false);
      dropCaret_->SetBlinking(true);
      accept = !(SelExists && PosInSelection(t) && PC(t) != PC(SelStartPos()) && PC(t) != PC(SelEndPos()));
    } else {
      StoreCaret(t);
      caret_->MoveTo(t, false);
      caret_->SetBlinking(true);
    }
  }
  inDragOver_ = false;
  return accept;
}

void TKDXbox::AutoScrollWhileDragging(QPoint pt) {
  if (!page_) return;
  // The box lies inside the page's viewport, at any depth (a table cell, an independent frame's page):
  // the point goes through the screen.
  const QPoint inPage = page_->viewport()->mapFromGlobal(mapToGlobal(pt));
  const QRect inner = page_->viewport()->rect().adjusted(kDragMargin, kDragMargin, -kDragMargin, -kDragMargin);
  QScrollBar* h = page_->horizontalScrollBar();
  QScrollBar* v = page_->verticalScrollBar();
  if (inPage.x() < inner.left()) h->setValue(h->value() - (inner.left() - inPage.x()) / 2);
  else if (inPage.x() > inner.right()) h->setValue(h->value() + (inPage.x() - inner.right()) / 2);
  if (inPage.y() < inner.top()) v->setValue(v->value() - (inner.top() - inPage.y()) / 2);
  else if (inPage.y() > inner.bottom()) v->setValue(v->value() + (inPage.y() - inner.bottom()) / 2);
}

namespace {

// True when target is a cell (at any depth) of a table that source's selection holds: moving the
// selection there would delete the box the text is dropped into.
bool InsideTheSelectionOf(const TKDXbox& source, const TKDXbox& target) {
  if (!source.SelExists) return false;
  const TKDXbox* box = &target;
  while (CellTable* table = TableOfCell(*box)) {
    const TKDXbox* holder = table->HoldingBox();
    if (!holder) return false;
    if (holder == &source) {
      const int32_t i = ParagraphOfTable(source, table->TableObject());
      const ParaChar at{i, 0};  // the table's character
      return i >= 0 && !(at < source.GetSelStart()) && at < source.GetSelEnd();
    }
    box = holder;
  }
  return false;
}

}  // namespace

void TKDXbox::DragDrop(TKDXbox* source, QPoint pt) {
  if (!source) return;
  if (!TakesDropAt(pt)) {
    if (dropCaret_) dropCaret_->SetBlinking(false);
    return;
  }
  // Into a table that travels with the dragged text: nothing, as onto the selection itself.
  if (source != this && InsideTheSelectionOf(*source, *this)) {
    source->textDragging_ = false;
    source->DragModifiers = {};
    return;
  }
  const TKDXtextPos t = PosFromPoint(hmOwnText, pt.x(), pt.y());
  if (t.paragraphIndex < 0) return;
  dropPos_ = t;
  dropSource_ = source;
  source->textDragging_ = false;
  const Qt::KeyboardModifiers modifiers = source->DragModifiers;
  if (source == this) {
    // Onto the selection it came from: nothing.
    if (SelExists && PosInSelection(t) && PC(t) != PC(SelStartPos()) && PC(t) != PC(SelEndPos())) {
      if (dropCaret_) dropCaret_->SetBlinking(false);
      return;
    }
    if (dropCaret_) dropCaret_->SetBlinking(false);
  } else {
    ClearSelection();
    StoreCaret(t);
  }
  if (source->dragButton_ != Qt::RightButton) {
    if (modifiers & Qt::ControlModifier) DropCopy();
    else DropMove();
    source->DragModifiers = {};
    return;
  }
  FrameSetLink* fs = GetFrameSet();
  QMenu* menu = fs ? fs->DropPopup() : nullptr;
  if (!menu || menu->actions().size() < 2) return;
  QAction* move = menu->actions().at(0);
  QAction* copy = menu->actions().at(1);
  // Only the box of this drop answers the menu.
  QObject::disconnect(move, &QAction::triggered, nullptr, nullptr);
  QObject::disconnect(copy, &QAction::triggered, nullptr, nullptr);
  connect(move, &QAction::triggered, this, &TKDXbox::DropMove);
  connect(copy, &QAction::triggered, this, &TKDXbox::DropCopy);
  menu->popup(mapToGlobal(pt));
}

void TKDXbox::InsertDroppedClip(TKDXbox& target, TMemoryStream& clip) {
  clip.SetPosition(0);
  target.TextAttributes().InsertTextClip(clip, "Drop insertion", false);
  if (!target.hasFocus() && target.focusPolicy() != Qt::NoFocus) target.setFocus(Qt::OtherFocusReason);
  if (FrameSetLink* fs = target.GetFrameSet()) fs->SetActiveControl(&target);
}

void TKDXbox::DropMove() {
  TKDXbox* source = dropSource_.data();
  if (!source || !source->SelExists) return;
  if (source != this) {
    const TKDXparag* p = Paragraph(dropPos_.paragraphIndex);
    if (!p || IsTableParagraph(dropPos_.paragraphIndex)) return;
  }
  // Always the full clip: styles and pictures travel with the text, whichever document it lands in.
  TMemoryStream clip;
  {
    UpdateLock lock(*source);
    source->TextAttributes().WriteTextClip(clip, 0);
  }
  if (clip.Size() == 0) return;
  if (source == this) {
    const ParaChar start = GetSelStart(), end = GetSelEnd();
    ParaChar drop = PC(dropPos_);
    TextAttributes().DeleteSelection();
    // What the deletion took away before the drop point moves the drop point back.
    if (!(drop < start)) {
      if (end.paragraph == start.paragraph) {
        if (drop.paragraph == end.paragraph) drop.character -= end.character - start.character;
      } else {
        if (drop.paragraph == end.paragraph) drop.character = start.character + (drop.character - end.character);
        drop.paragraph -= end.paragraph - start.paragraph;
      }
      drop.character = std::max(drop.character, 0);
      drop.paragraph = std::max(drop.paragraph, 0);
    }
    SetCaret(MeasurePos(drop));
    Anchor = End = CaretPos();
    CaretKeepInView();
    InsertDroppedClip(*this, clip);
  } else {
    source->TextAttributes().DeleteSelection();
    source->SetCaretBlinking(false);
    SetCaret(MeasurePos(PC(dropPos_)));
    Anchor = End = CaretPos();
    InsertDroppedClip(*this, clip);
  }
  dropSource_ = nullptr;
}

void TKDXbox::DropCopy() {
  TKDXbox* source = dropSource_.data();
  if (!source || !source->SelExists) return;
  TMemoryStream clip;
  {
    UpdateLock lock(*source);
    source->TextAttributes().WriteTextClip(clip, 0);
  }
  if (clip.Size() == 0) return;
  if (source == this) {
    ClearSelection();
  } else {
    source->SetCaretBlinking(false);
  }
  SetCaret(MeasurePos(PC(dropPos_)));
  Anchor = End = CaretPos();
  InsertDroppedClip(*this, clip);
  dropSource_ = nullptr;
}

void TKDXbox::DropFiles(const QStringList& files, QPoint pt) {
  if (files.isEmpty()) return;
  FrameSetLink* fs = GetFrameSet();
  if (!fs || fs->WrapperMode()) return;
  if (!TakesDropAt(pt)) {
    if (files.first().endsWith(".kdx", Qt::CaseInsensitive)) fs->DropFiles(files, nullptr);
    return;
  }
  ClearSelection();
  SetCaret(PosFromPoint(hmOwnText, pt.x(), pt.y()));
  Anchor = End = CaretPos();
  CaretKeepInView();
  if (!hasFocus() && focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
  fs->DropFiles(files, this);
}

// ---------------------------------------------------------------------------------------------- Qt drag events

namespace {
TKDXbox* TextSource(const QDropEvent* e) {
  if (auto* box = dynamic_cast<TKDXbox*>(e->source())) return box;
  return e->mimeData() && e->mimeData()->hasFormat(kClipObjectsFormat) ? DragSourceBox().data() : nullptr;
}
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  return files;
}
}  // namespace

void TKDXbox::dragEnterEvent(QDragEnterEvent* e) {
  if (TextSource(e) || !LocalFiles(e->mimeData()).isEmpty() || (e->mimeData() && e->mimeData()->hasFormat(kClipObjectsFormat)))
    e->acceptProposedAction();
  else
    e->ignore();
}

void TKDXbox::dragMoveEvent(QDragMoveEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (TKDXbox* source = TextSource(e)) {
    if (DragOver(source, pt)) e->acceptProposedAction();
    else e->ignore();
    return;
  }
  if (const QStringList files = LocalFiles(e->mimeData()); !files.isEmpty()) {
    // Files go into the page's own text; an e-book file opens wherever it is dropped.
    if (TakesDropAt(pt) || files.first().endsWith(".kdx", Qt::CaseInsensitive)) e->acceptProposedAction();
    else e->ignore();
  } else if (e->mimeData() && e->mimeData()->hasFormat(kClipObjectsFormat) && TakesDropAt(pt)) e->acceptProposedAction();
  else e->ignore();
}

void TKDXbox::dragLeaveEvent(QDragLeaveEvent* e) {
  if (dropCaret_) dropCaret_->SetBlinking(false);
  e->accept();
}

void TKDXbox::dropEvent(QDropEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (TKDXbox* source = TextSource(e)) {
    DragDrop(source, pt);
    // The text was moved or copied here: the drag's own end deletes nothing.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    return;
  }
  const QStringList files = LocalFiles(e->mimeData());
  if (!files.isEmpty()) {
    DropFiles(files, pt);
    e->acceptProposedAction();
    return;
  }
  // A clip dragged from another program: put in at the drop point.
  if (e->mimeData() && e->mimeData()->hasFormat(kClipObjectsFormat) && TakesDropAt(pt)) {
    const TKDXtextPos t = PosFromPoint(hmOwnText, pt.x(), pt.y());
    ClearSelection();
    SetCaret(t);
    Anchor = End = CaretPos();
    const QByteArray bytes = e->mimeData()->data(kClipObjectsFormat);
    TMemoryStream clip;
    clip.WriteBuffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    InsertDroppedClip(*this, clip);
    // A move (no Ctrl at the source) tells the other program to delete what it gave.
    e->setDropAction(e->proposedAction() == Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
  }
}

}  // namespace vellum
