// Splitter bars: target bookkeeping, the drag and its size limits, the striped painting.
#include "views/frames/TWOvSplit.h"

#include <QMouseEvent>
#include <QPainter>

namespace vellum {

namespace {
// Resizes an edge-aligned panel by dragging a bar beside it. SetTargetControl copies the target's
// alignment to the bar and derives the orientation; a left press then runs BeginSplit, mouse moves
// run MoveSplit and the release runs EndSplit, which resizes the target. During the drag only a
// separate line widget moves: it is placed from dragPos_, and NewSize turns the same offset into a
// limited size. The subclasses change where the bar is placed and what is painted on it.
bool EdgeAligned(TAlign a) { return a != TAlign::alNone && a != TAlign::alClient; }
}  // namespace

TWOvSplit::TWOvSplit(QWidget* parent) : TAlignPanel(parent) {
  setFocusPolicy(Qt::NoFocus);
  resize(3, 100);
}

TWOvSplit::~TWOvSplit() {
  disconnect(targetGone_);
  // The line is a child of the bar's parent, not of the bar, so it would outlive the bar if it
  // were not deleted here.
  delete line_;
}

void TWOvSplit::Refuse() {
  disconnect(targetGone_);
  target_ = nullptr;
  SetAlign(TAlign::alNone);
  unsetCursor();
}

void TWOvSplit::SetTargetControl(QWidget* target) {
  // Casting a null target gives a null panel, and the test below stops before panel->Align() is
  // reached.
  auto* panel = dynamic_cast<TAlignPanel*>(target);
  if (!target || target == this || !panel || !EdgeAligned(panel->Align())) {
    Refuse();
    return;
  }
  // BeginSplit passes the same target again at every drag; reconnecting only on a change keeps a
  // single connection.
  if (target != target_) {
    disconnect(targetGone_);
    targetGone_ = connect(target, &QObject::destroyed, this, [this] { TargetGone(); });
  }
  target_ = target;
  vertical_ = panel->Align() != TAlign::alTop && panel->Align() != TAlign::alBottom;
  SetAlign(panel->Align());
  // The cursor depends on the orientation just derived, so it is set again.
  SetSizeable(sizeable_);
  TargetAccepted();
}

void TWOvSplit::SetSizeable(bool s) {
  sizeable_ = s;
  if (!s || !target_) unsetCursor();
  else setCursor(vertical_ ? Qt::SplitHCursor : Qt::SplitVCursor);
}

void TWOvSplit::TargetGone() {
  // The drag is abandoned without OnEndingSplit or OnEndSplit; with dragging_ cleared, the button
  // release that follows does nothing.
  if (dragging_) {
    dragging_ = false;
    delete line_;
    line_ = nullptr;
  }
  target_ = nullptr;
  unsetCursor();
}

void TWOvSplit::BeginSplit() {
  // The target may have been realigned since it was attached. This takes over its present
  // alignment, or refuses it and leaves target_ null.
  SetTargetControl(target_);
  if (!parentWidget() || !target_) return;
  const TAlign a = Align();
  const bool topOrBottom = a == TAlign::alTop || a == TAlign::alBottom;
  if (vertical_ == topOrBottom) return;
  if (OnBeginSplit) OnBeginSplit(this);
  dragging_ = true;  // the pressed button keeps the mouse on the bar until it is released
  dragPos_ = QPoint(0, 0);
  // A child of the bar would be clipped to the bar's few pixels, so the line is made its sibling.
  line_ = new QWidget(parentWidget());
  line_->setAttribute(Qt::WA_TransparentForMouseEvents);
  line_->setAutoFillBackground(true);
  QPalette pal = line_->palette();
  pal.setColor(QPalette::Window, Qt::black);
  line_->setPalette(pal);
  PlaceLine();
  line_->show();
  line_->raise();
}

void TWOvSplit::PlaceLine() {
  if (!line_) return;
  // dragPos_ is in the bar's coordinates. For a vertical bar at x = 200 and an offset of 30 the
  // line stands at x = 230, keeping the bar's own y.
  const QPoint at = mapToParent(dragPos_);
  if (vertical_) line_->setGeometry(at.x(), y(), width(), height());
  else line_->setGeometry(x(), at.y(), width(), height());
}

void TWOvSplit::MoveSplit(int mx, int my) {
  if (!dragging_) return;
  if (OnMoveSplit) OnMoveSplit(this);
  if (vertical_) dragPos_.setX(mx);
  else dragPos_.setY(my);
  bool clipped = false;
  const int size = NewSize(clipped);
  if (clipped && target_) {
    // The line stops where the target reaches its limit.
    const int current = vertical_ ? target_->width() : target_->height();
    const bool grows = Align() == TAlign::alLeft || Align() == TAlign::alTop;
    // Reverses NewSize: with a minimum of 100, a target 150 wide gets offset -50 when aligned left
    // and +50 when aligned right.
    const int offset = grows ? size - current : current - size;
    if (vertical_) dragPos_.setX(offset);
    else dragPos_.setY(offset);
  }
  PlaceLine();
}

void TWOvSplit::EndSplit() {
  if (!dragging_) return;
  // Cleared before the handlers run, so that a nested EndSplit returns at once.
  dragging_ = false;
  if (OnEndingSplit) OnEndingSplit(this);
  delete line_;
  line_ = nullptr;
  if (target_) {
    bool clipped = false;
    const int size = NewSize(clipped);
    if (vertical_) target_->resize(size, target_->height());
    else target_->resize(target_->width(), size);
    RealignParentOf(target_);
  }
  dragPos_ = QPoint(0, 0);
  if (OnEndSplit) OnEndSplit(this);
}

int TWOvSplit::NewSize(bool& clipped) const {
  clipped = false;
  if (!target_) return 0;
  int size;
  if (vertical_) size = Align() == TAlign::alLeft ? target_->width() + dragPos_.x() : target_->width() - dragPos_.x();
  else size = Align() == TAlign::alTop ? target_->height() + dragPos_.y() : target_->height() - dragPos_.y();
  // The limits are unsigned 32-bit values; in 64 bits a parent of 100 less a limit of 150 gives
  // -50 instead of wrapping round.
  const int64_t extent = parentWidget() ? (vertical_ ? parentWidget()->width() : parentWidget()->height()) : 0;
  const int64_t maxSize = extent - int64_t(MaxTargetLimit);
  if (size < int64_t(Mintargetlimit)) {
    clipped = true;
    return static_cast<int>(Mintargetlimit);
  }
  if (size > maxSize) {
    clipped = true;
    // The minimum wins when the limits cross: parent 100, MaxTargetLimit 80 and Mintargetlimit 40
    // leave at most 20, so the result is 40.
    return static_cast<int>(std::max<int64_t>(maxSize, Mintargetlimit));
  }
  return size;
}

void TWOvSplit::mousePressEvent(QMouseEvent* e) {
  TAlignPanel::mousePressEvent(e);
  if (sizeable_ && e->button() == Qt::LeftButton && e->buttons() == Qt::LeftButton && e->modifiers() == Qt::NoModifier)
    BeginSplit();
}

void TWOvSplit::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && window()) MoveSplit(e->position().toPoint().x(), e->position().toPoint().y());
  TAlignPanel::mouseMoveEvent(e);
}

void TWOvSplit::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_) EndSplit();
  TAlignPanel::mouseReleaseEvent(e);
}

void TWOvSplit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
}

// ---- TKDXSplit

TKDXSplit::TKDXSplit(QWidget* parent) : TWOvSplit(parent) { resize(3, 3); }

// Also runs at the start of each drag, through BeginSplit. A target at y = 20 and 100 high puts a
// horizontal bar at y = 120.
void TKDXSplit::TargetAccepted() {
  QWidget* t = TargetControl();
  if (Vertical()) move(t->x() + t->width(), y());
  else move(x(), t->y() + t->height());
}

// ---- TTigerSplit

std::vector<StripeLine> TigerStripeLines(int width, int height, bool horizontal, int lineStep, int trucco,
                                         TPanelBevel bevel) {
  std::vector<StripeLine> lines;
  if (lineStep <= 0) return lines;
  const bool raised = bevel == TPanelBevel::bvRaised;
  const int n = (horizontal ? width : height) / lineStep;
  // Coordinates are built for a horizontal bar and exchanged for a vertical one.
  const int len = horizontal ? width : height, thick = horizontal ? height : width;
  auto add = [&](int x1, int y1, int x2, int y2, bool hi) {
    lines.push_back({horizontal ? QLine(x1, y1, x2, y2) : QLine(y1, x1, y2, x2), hi});
  };
  if (raised) {
    add(len - 1, 0, trucco, 0, true);
    add(trucco, 0, trucco, thick - 1, true);
  }
  // With len 40, lineStep 10 and trucco 0, n is 4 and the highlights stand at 10, 20 and 30; the
  // shadows added last stand at 11, 21 and 31.
  for (int k = 1; k < n; ++k) add(k * lineStep + trucco, 2, k * lineStep + trucco, thick - 2, true);
  if (raised) {
    add(len - 1, 0, len - 1, thick - 1, false);
    add(len - 1, thick - 1, trucco, thick - 1, false);
  }
  for (int k = 1; k < n; ++k) add(k * lineStep + trucco + 1, 2, k * lineStep + trucco + 1, thick - 2, false);
  return lines;
}

void TTigerSplit::SetTigerBevel(TPanelBevel b) {
  if (b != bevel_) { bevel_ = b; update(); }
}
void TTigerSplit::SetTiger(bool t) {
  if (t != tiger_) { tiger_ = t; update(); }
}
void TTigerSplit::SetLineStep(int s) {
  if (s > 0 && s != lineStep_) { lineStep_ = s; update(); }
}
void TTigerSplit::SetTrucco(int t) {
  if (t != trucco_) { trucco_ = t; update(); }
}

void TTigerSplit::paintEvent(QPaintEvent* e) {
  // The base fills the background with its own painter, which must be finished before a second one
  // opens on this widget.
  TWOvSplit::paintEvent(e);
  if (!tiger_) return;
  const bool horizontal = Align() == TAlign::alTop || Align() == TAlign::alBottom;
  QPainter p(this);
  const QColor hi = palette().color(QPalette::Light), shadow = palette().color(QPalette::Dark);
  for (const StripeLine& l : TigerStripeLines(width(), height(), horizontal, lineStep_, trucco_, bevel_)) {
    p.setPen(l.highlight ? hi : shadow);
    p.drawLine(l.line);
  }
}

}  // namespace vellum
