// The paragraph ruler: values to markers, dragging, the hint, the guide line and the painted scale.
#include "views/ruler/TOvRuler.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPolygon>
#include <cmath>

namespace vellum {

namespace {

QColor Shadow(const QWidget& w) { return w.palette().color(QPalette::Dark); }
QColor Highlight(const QWidget& w) { return w.palette().color(QPalette::Light); }
QColor Face(const QWidget& w) { return w.palette().color(QPalette::Button); }

}  // namespace

// ---------------------------------------------------------------------------------------------- marker

TOvMarker::TOvMarker(TOvRuler& ruler, int shape, bool active) : QWidget(&ruler), ruler_(ruler), shape_(shape) {
  // Eleven pixels wide, so the hot spot at x = 5 is the middle column and matches the 5 that the
  // state subtracts for its left edge.
  resize(11, shape == 2 ? 7 : 8);
  SetDisabled(!active);
}

void TOvMarker::SetDisabled(bool on) {
  disabled_ = on;
  setAttribute(Qt::WA_TransparentForMouseEvents, on);
  update();
}

// Only x comes from the state; the row is set by PlaceMarkers and is kept here.
void TOvMarker::Place() {
  if (pos().x() != State.left) move(State.left, y());  // a move repaints both places
  // Set again to the same place (the caret's paragraph is measured at every key) it stays as painted;
  // only going out of range or back changes its look.
  if (State.outOfRange != shownOutOfRange_) {
    shownOutOfRange_ = State.outOfRange;
    update();
  }
}

void TOvMarker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPolygon shape;
  if (shape_ == 0)
    shape << QPoint(0, 0) << QPoint(10, 0) << QPoint(10, 2) << QPoint(5, 7) << QPoint(0, 2);
  else if (shape_ == 1)
    shape << QPoint(0, 7) << QPoint(10, 7) << QPoint(10, 5) << QPoint(5, 0) << QPoint(0, 5);
  else
    shape << QPoint(0, 0) << QPoint(10, 0) << QPoint(10, 6) << QPoint(0, 6);
  if (disabled_) {
    p.setPen(Shadow(*this));
    p.setBrush(Face(*this));
    p.drawPolygon(shape);
    return;
  }
  p.setPen(Qt::black);
  // Out of range the shape is solid black and gets no bevel lines, which tells it apart from a
  // marker standing on the limit.
  p.setBrush(State.outOfRange ? QColor(Qt::black) : Face(*this));
  p.drawPolygon(shape);
  if (State.outOfRange) return;
  auto polyline = [&p](const QColor& c, std::initializer_list<QPoint> points) {
    p.setPen(c);
    p.drawPolyline(QPolygon(QList<QPoint>(points)));
  };
  const QColor hi = Highlight(*this), sh = Shadow(*this);
  if (shape_ == 0) {
    polyline(hi, {{9, 1}, {1, 1}, {1, 2}, {5, 6}});
    polyline(sh, {{9, 1}, {9, 2}, {5, 6}});
  } else if (shape_ == 1) {
    polyline(hi, {{1, 6}, {1, 5}, {5, 1}});
    polyline(sh, {{2, 6}, {9, 6}, {9, 5}, {5, 1}});
  } else {
    polyline(hi, {{9, 1}, {1, 1}, {1, 4}});
    polyline(sh, {{9, 2}, {9, 4}, {1, 4}});
  }
}

void TOvMarker::mousePressEvent(QMouseEvent* e) {
  if (disabled_ || e->button() != Qt::LeftButton) return;
  // Measured in the ruler's coordinates, because the marker itself moves under the mouse during
  // the drag.
  const int x = mapTo(&ruler_, e->position().toPoint()).x();
  // Keeps the marker from jumping to the mouse. With offset 10 and position 35, a press at 47
  // gives 2; a later move to 60 then asks for position 60 - 10 - 2 = 48.
  grabHot_ = x - (State.offset + State.position);
  dragging_ = true;
  ruler_.MoveStart(*this);
}

void TOvMarker::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const int x = mapTo(&ruler_, e->position().toPoint()).x();
  State.DragTo(x - State.offset - grabHot_);
  Place();
  DrawGuideLine(true);
  ruler_.Moving(*this);
}

void TOvMarker::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  dragging_ = false;
  ruler_.MoveStop(*this);
}

void TOvMarker::mouseDoubleClickEvent(QMouseEvent*) {
  if (disabled_ || !State.outOfRange) return;
  State.BackInRange();
  Place();
  // Moving first brings the ruler's values up to date; the start and stop that follow then raise
  // the same events as a finished drag, so listeners need no separate case for the double click.
  ruler_.Moving(*this);
  ruler_.MoveStart(*this);
  ruler_.MoveStop(*this);
}

void TOvMarker::DrawGuideLine(bool show) {
  QWidget* target = ruler_.Target();
  if (!target) return;
  TGuideLine* line = ruler_.GuideLayer();
  if (!line) return;
  // The marker's hot spot, in the target's coordinates.
  const int x = target->mapFromGlobal(mapToGlobal(QPoint(5, 0))).x();
  line->SetX(show ? x : -100);
}

// ---------------------------------------------------------------------------------------------- hint and guide

TOvHintWindow::TOvHintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TOvHintWindow::ActivateHint(const QRect& screenRect, const QString& text) {
  text_ = text;
  setGeometry(screenRect);
  show();
  // Needed when only the text changed: the same geometry on a window already shown would not
  // repaint it.
  update();
}

void TOvHintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(Qt::black);
  // An outline one pixel wide reaches one past the rectangle's width and height, so it is shrunk
  // by one to keep the right and bottom edges visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawText(rect().adjusted(3, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// Takes the target's size once and goes on top of the children it already has. The ruler makes a
// new one for a move and deletes it at the stop.
TGuideLine::TGuideLine(QWidget* target) : QWidget(target) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(target->rect());
  raise();
  show();
}

void TGuideLine::SetX(int x) {
  if (x == x_) return;
  const int old = x_;
  x_ = x;
  // Only strips three pixels wide around the old and the new line are repainted, not the whole
  // target. A negative x stands for no line and needs no strip.
  if (old >= 0) update(old - 1, 0, 3, height());
  if (x_ >= 0) update(x_ - 1, 0, 3, height());
}

void TGuideLine::paintEvent(QPaintEvent*) {
  if (x_ < 0) return;
  QPainter p(this);
  QPen pen(QColor(64, 64, 64), 1, Qt::DotLine);
  p.setPen(pen);
  p.drawLine(x_, 0, x_, height());
}

// ---------------------------------------------------------------------------------------------- ruler

TOvRuler::TOvRuler(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Ruler"));
  Color = palette().color(QPalette::Button);
  WindowColor = palette().color(QPalette::Base);
  QFont f = font();
  f.setPixelSize(9);
  setFont(f);
  resize(200, 20);
  // Qt no longer clears the widget before painting, so paintEvent has to cover the exposed area
  // itself, even when the controls are hidden.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Shadows first, so the active markers lie above them.
  const int shapes[4] = {0, 1, 2, 1};
  for (int i = 0; i < 4; ++i) {
    markers_[static_cast<size_t>(i + 4)] = new TOvMarker(*this, shapes[i], false);
    markers_[static_cast<size_t>(i + 4)]->hide();
  }
  for (int i = 0; i < 4; ++i) markers_[static_cast<size_t>(i)] = new TOvMarker(*this, shapes[i], true);
  for (int i = 0; i < 8; ++i) {
    TOvMarkerState& s = markers_[static_cast<size_t>(i)]->State;
    s.minPos = 0;
    s.maxPos = windowSize_;
    // The first-line and left markers may pass the band's start, and the right one its end, which
    // is how negative values are shown: a right margin of -10 pixels on a band of 200 stands at
    // 210.
    s.mayGoBelow = i % 4 != 3;
    s.mayGoAbove = i % 4 == 3;
  }
  // Made before the margin setters below, because they reach UpdateHintText, which reads hint_,
  // and that member has no initial value.
  hint_ = new TOvHintWindow(this);
  PlaceMarkers();
  SetMargLeft(0);
  SetMargRight(0);
}

// The guide line is a child of the target, not of the ruler, so it has to be deleted here. If the
// target went first, the QPointer is already null.
TOvRuler::~TOvRuler() { delete guide_.data(); }

void TOvRuler::PlaceMarkers() {
  // Rows for the first-line, left, box and right markers. At height 20 and mark2Size_ 3 they are
  // 0, 6, 13 and 6: the box ends at the lower edge, and the left marker overlaps its top by one
  // pixel. Shadows use the same rows through i % 4.
  const int tops[4] = {mark2Size_ - 3, height() - mark2Size_ - 11, height() - mark2Size_ - 4,
                       height() - mark2Size_ - 11};
  for (int i = 0; i < 8; ++i) {
    TOvMarker& m = Marker(i);
    m.move(m.State.left, tops[i % 4]);
  }
}

void TOvRuler::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceMarkers();
}

void TOvRuler::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) background_.Drop();
  QWidget::changeEvent(e);
}

int TOvRuler::ToPixels(float v) const {
  return static_cast<int>(std::lrint(ConvertLength(unit_, umPixel, v)));
}

float TOvRuler::FromPixels(int px) const { return ConvertLength(umPixel, unit_, static_cast<float>(px)); }

// Whole units only, for the hint: 12.6 shows as 13. An exact half goes to the even neighbour in
// the default rounding mode, so 2.5 shows as 2. The stored value keeps its fraction.
QString TOvRuler::Format(float v) { return QString::number(std::lrint(v)); }

// ---- look

void TOvRuler::SetAlignRuler(TAlign a) {
  using enum TAlign;
  // A side that does not suit the ruler's direction is ignored and the old alignment stays.
  const bool fits = kind_ == rbHorizontal ? (a == alNone || a == alTop || a == alBottom)
                                          : (a == alNone || a == alLeft || a == alRight);
  if (fits) align_ = a;
}

void TOvRuler::SetRulerKind(TRulerKind k) {
  if (k == kind_) return;
  kind_ = k;
  // The sides allowed for one direction are not allowed for the other, so the alignment is cleared
  // before width and height change places.
  align_ = TAlign::alNone;
  resize(height(), width());
  update();
}

void TOvRuler::SetMarkKind(TMarkKind k) {
  if (k == markKind_) return;
  markKind_ = k;
  update();
}

void TOvRuler::SetMarkSize(int v) {
  if (v == markSize_) return;
  markSize_ = v;
  update();
}

void TOvRuler::SetMark2Size(int v) {
  if (v == mark2Size_) return;
  mark2Size_ = v;
  PlaceMarkers();
  update();
}

void TOvRuler::SetDivisions(int v) {
  if (v == divisions_) return;
  divisions_ = v;
  update();
}

void TOvRuler::SetBackground(const QPixmap& picture) {
  background_.picture = picture;
  background_.Drop();
  update();
}

void TOvRuler::SetBackgroundTransparent(bool on) {
  background_.transparent = on;
  background_.Drop();
  update();
}

void TOvRuler::SetBackgroundTrick(bool on) {
  background_.trick = on;
  background_.Drop();
  update();
}

// ---- values

void TOvRuler::SetIndent(float x) {
  indent_ = x;
  // The indent is kept relative to the left margin, while the marker stands at their sum. They are
  // added before the conversion, so the sum is rounded to pixels once.
  Marker(0).SetPosition(ToPixels(x + margLeft_));
  indentText_ = Format(x);
  UpdateHintText();
}

void TOvRuler::SetMargLeft(float x) {
  margLeft_ = x;
  const int p = ToPixels(x);
  Marker(2).SetPosition(p);
  Marker(1).SetPosition(p);
  leftText_ = Format(x);
  // Moves the first-line marker along with the margin, its indent unchanged, and rebuilds the hint
  // text; leftText_ must be set before this.
  SetIndent(indent_);
}

void TOvRuler::SetMargRight(float x) {
  margRight_ = x;
  // The right margin counts back from the band's end: 30 pixels on a band of 200 put the marker at
  // 170.
  Marker(3).SetPosition(windowSize_ - ToPixels(x));
  rightText_ = Format(x);
  UpdateHintText();
}

void TOvRuler::SetWindowStartOfs(int a) {
  if (a == windowStart_) return;
  const float i = indent_, l = margLeft_, r = margRight_;
  windowStart_ = a;
  // The shadows are shifted too, so that they stay beside their markers if the band moves during a
  // drag.
  for (int k = 0; k < 8; ++k) {
    Marker(k).State.SetOffset(a);
    Marker(k).Place();
  }
  SetIndent(i);
  SetMargLeft(l);
  SetMargRight(r);
  update();
}

void TOvRuler::SetWindowSize(int a) {
  if (a == windowSize_ || a < 0) return;
  const float i = indent_, l = margLeft_, r = margRight_;
  windowSize_ = a;
  // The right marker's limit comes before its value. Growing from 200 to 300 with a margin of 40
  // pixels puts it at 260, which the old limit would have marked as out of range.
  Marker(3).SetMaxPos(a);
  SetMargRight(r);
  // The right marker's new place is the upper limit of the other three, so this has to wait until
  // SetMargRight has placed it.
  for (int k = 0; k < 3; ++k) Marker(k).SetMaxPos(Marker(3).Position());
  SetMargLeft(l);
  SetIndent(i);
  update();
}

void TOvRuler::SetUnitOfMeasure(TUnitOfMeasure u) {
  if (u == unit_) return;
  // All three are converted while unit_ still names the old unit. The lengths stay the same and
  // only their numbers change: 25.4 mm become 1 inch.
  const float i = ConvertLength(unit_, u, indent_), l = ConvertLength(unit_, u, margLeft_),
              r = ConvertLength(unit_, u, margRight_);
  unit_ = u;
  // Replaces whatever SetDivisions was given before.
  divisions_ = (u == umCentimetres || u == umMillimeters || u == umPixel) ? 10 : 12;
  SetMargLeft(l);
  // SetMargLeft has just placed the indent from its old number, read in the new unit; this puts
  // the converted one in its place.
  SetIndent(i);
  SetMargRight(r);
  update();
}

void TOvRuler::SetShowControls(bool on) {
  if (on == showControls_) return;
  showControls_ = on;
  // The shadows are left out, since they show only between MoveStart and MoveStop.
  for (int i = 0; i < 4; ++i) Marker(i).setVisible(on);
  update();
}

void TOvRuler::UpdateHintText() {
  text_ = indentText_ + QStringLiteral("  [") + leftText_ + ':' + rightText_ + ']';
  // A visible hint is also given a new rectangle, because the text's length changes as the values
  // do.
  if (hint_ && hint_->isVisible()) hint_->ActivateHint(HintRect(), text_);
}

QRect TOvRuler::HintRect() const {
  const QFontMetrics fm(hint_->font());
  QRect r = fm.boundingRect(QRect(0, 0, 100, 0), Qt::TextWordWrap, text_);
  // The extra 6 pixels leave room for the insets of 3 and 2 that the hint window paints its text
  // with.
  r.setWidth(std::min(r.width(), 100) + 6);
  r.setHeight(r.height() + 2);
  r.moveTopLeft(mapToGlobal(QPoint(windowStart_, height() + 10)));
  return r;
}

// ---- moves

TGuideLine* TOvRuler::GuideLayer() {
  // Made on the first mouse move after a press, so a click without a move creates none. Without a
  // target the result is null and no line is drawn.
  if (!guide_ && target_) guide_ = new TGuideLine(target_.data());
  return guide_.data();
}

void TOvRuler::MoveStart(TOvMarker&) {
  target_ = nullptr;
  // Asked anew at each start, since MoveStop forgets the target.
  if (OnGetTarget) target_ = OnGetTarget(*this);
  if (!hint_->isVisible()) hint_->ActivateHint(HintRect(), text_);
  if (OnMoveStart) OnMoveStart(*this);
  for (int i = 0; i < 4; ++i) {
    TOvMarker& shadow = Marker(i + 4);
    // The copy marks where each marker stood when the move began. It is taken after OnMoveStart,
    // so a change made by that handler is included.
    shadow.State = Marker(i).State;
    shadow.Place();
    shadow.show();
  }
}

void TOvRuler::Moving(TOvMarker& marker) {
  TOvMarker &first = Marker(0), &left = Marker(1), &box = Marker(2), &right = Marker(3);
  if (&marker == &first) {
    // Keeps the right marker from being dragged past whichever of the left and first-line markers
    // stands further right.
    right.SetMinPos(std::max(left.Position(), first.Position()));
    indent_ = FromPixels(first.Position() - left.Position());
    indentText_ = Format(indent_);
  } else if (&marker == &left) {
    right.SetMinPos(std::max(left.Position(), first.Position()));
    box.SetPosition(left.Position());
    const float newLeft = FromPixels(box.Position());
    // Dragging the left marker leaves the first line where it is, so the indent loses what the
    // margin gains: a margin going from 20 to 25 takes an indent of 5 to 0. It needs the old
    // margLeft_, so it comes before the assignment.
    indent_ -= newLeft - margLeft_;
    margLeft_ = newLeft;
    indentText_ = Format(indent_);
    leftText_ = Format(margLeft_);
  } else if (&marker == &box) {
    left.SetPosition(box.Position());
    margLeft_ = FromPixels(box.Position());
    leftText_ = Format(margLeft_);
    // Dragging the box keeps the indent and carries the first-line marker along: a margin going
    // from 20 to 25 with an indent of 5 moves the first line from 25 to 30.
    SetIndent(indent_);
    // Taken once both markers stand where they go, so the limit never lags a move behind.
    right.SetMinPos(std::max(left.Position(), first.Position()));
  } else if (&marker == &right) {
    left.SetMaxPos(right.Position());
    first.SetMaxPos(right.Position());
    // The reverse of SetMargRight: position 170 on a band of 200 gives 30 pixels.
    margRight_ = FromPixels(windowSize_ - right.Position());
    rightText_ = Format(margRight_);
  }
  UpdateHintText();
}

void TOvRuler::MoveStop(TOvMarker& marker) {
  for (int i = 4; i < 8; ++i) Marker(i).hide();
  // Moving has already stored the values, so handlers can read them. The left marker has an event
  // of its own for indent and margin together, because dragging it changes both.
  if (&marker == &Marker(0) && OnIndentChangedAfterMove) OnIndentChangedAfterMove(*this);
  if (&marker == &Marker(1) && OnIAndLChangedAfterMove) OnIAndLChangedAfterMove(*this);
  if (&marker == &Marker(2) && OnLeftChangedAfterMove) OnLeftChangedAfterMove(*this);
  if (&marker == &Marker(3) && OnRightChangedAfterMove) OnRightChangedAfterMove(*this);
  hint_->hide();
  // Deleting it also empties the QPointer, so the next move makes a line over its own target. By
  // the time OnMoveStop runs, Target() is null, while the handlers above could still use it.
  delete guide_.data();
  target_ = nullptr;
  if (OnMoveStop) OnMoveStop(*this);
}

// ---- painting

void TOvRuler::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  background_.Draw(p, *this, e->rect(), Color);
  if (!showControls_) return;
  // Zero would divide by zero in the step and in the tests for major marks below.
  if (divisions_ < 2) divisions_ = 2;
  // Half marks appear from 10 divisions up: 10 gives one at every 5th tick, 12 at every 6th. Below
  // that, half equals divisions_ and coincides with the major marks.
  const int half = divisions_ < 10 ? divisions_ : divisions_ / 2;
  const float ppi = ScreenPixelsPerInch;
  float step = 0;
  // Units between two major marks, used for the labels; step is the pixels between two ticks. In
  // millimetres with 10 divisions at 96 pixels per inch, step is 96 / 25.4 = 3.78, and the major
  // marks are 10 mm apart.
  int factor = 1;
  switch (unit_) {
    case umCentimetres: step = ppi / (static_cast<float>(divisions_) * 2.54f); factor = 1; break;
    case umMillimeters: step = ppi / (static_cast<float>(divisions_) * 2.54f); factor = 10; break;
    case umInches: step = static_cast<float>(static_cast<int>(ppi) / divisions_); factor = 1; break;
    case umPoints: step = static_cast<float>(static_cast<int>(ppi) / divisions_); factor = 72; break;
    case umPica: step = static_cast<float>(static_cast<int>(ppi) / divisions_); factor = 12; break;
    case umPixel: step = static_cast<float>(100 / divisions_); factor = 100; break;
  }
  // The tick step never reaches 0, so the loop always ends.
  step = std::max(step, 1.0f);
  const bool vertical = kind_ == rbVertical;
  // Along: the scale's direction; across: its thickness.
  const int across = vertical ? width() : height();
  // Takes points as along and across and swaps them for a vertical ruler, so the tick loop below
  // serves both directions.
  auto line = [&](int a1, int b1, int a2, int b2) {
    if (vertical)
      p.drawLine(b1, a1, b2, a2);
    else
      p.drawLine(a1, b1, a2, b2);
  };
  // A QRect made from two points includes both: start 0 and size 200 give 201 pixels along. The
  // drawRect calls take one off again, because the outline adds it back.
  const QRect band = vertical ? QRect(QPoint(markSize_, windowStart_), QPoint(across - markSize_, windowStart_ + windowSize_))
                              : QRect(QPoint(windowStart_, markSize_), QPoint(windowStart_ + windowSize_, across - markSize_));
  if (!WindowTransparent) {
    p.setPen(WindowColor);
    p.setBrush(WindowColor);
    p.drawRect(band.adjusted(0, 0, -1, -1));
  }
  if (vertical) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(band.adjusted(0, 0, -1, -1));
  }
  const QFontMetrics fm(font());
  // Labels lie on the side opposite the one the ticks grow from: at the top for posA, at the
  // bottom for posB.
  const int labelTop = markKind_ == posA ? markSize_ : across - fm.height() - markSize_ - 2;
  const QColor minor = vertical ? QColor(0xC0, 0xC0, 0xC0) : Shadow(*this);
  int i = 0;
  // x adds up the exact step and is rounded only for drawing, so errors do not build up: with 3.78
  // the 10th tick falls at 38, where a step rounded to 4 would put it at 40.
  for (float x = static_cast<float>(windowStart_); x < static_cast<float>(windowStart_ + windowSize_ - 1); x += step, ++i) {
    const bool major = i % divisions_ == 0, halfMark = i % half == 0;
    p.setPen(major || halfMark ? QColor(Qt::black) : minor);
    // The tick at the band's start would lie on its edge.
    if (i == 0) continue;
    const int a = static_cast<int>(std::lrint(x));
    if (markKind_ == posB)
      line(a, markSize_ + 1, a, major ? across - markSize_ - 1 : halfMark ? across / 2 + 2 : across / 2);
    else
      line(a, across - markSize_ - 2, a, major ? markSize_ : halfMark ? across / 2 - 2 : across / 2);
    // A major mark is labelled only if another full interval fits after it, which keeps text clear
    // of the band's end. With size 200, step 3.78 and 10 divisions, tick 40 is labelled (50 * 3.78
    // = 189) and tick 50 is not (226.8).
    if (major && static_cast<float>(windowSize_) > static_cast<float>(i + divisions_) * step) {
      const QString label = QString::number(i * factor / divisions_);
      p.setPen(Qt::black);
      if (vertical)
        p.drawText(QPoint((across - fm.horizontalAdvance(label)) / 2, a), label);
      else
        p.drawText(QPoint(a + 2, labelTop + fm.ascent()), label);
    }
  }
  // The frame is drawn again because ticks and labels may have painted over it.
  if (vertical) {
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(band.adjusted(0, 0, -1, -1));
  } else if (Bevel != TPanelBevel::bvNone) {
    const int l = windowStart_, r = windowStart_ + windowSize_ - 1, t = markSize_, b = height() - markSize_ - 1;
    // Light falls from the upper left: lowered has dark left and top edges and light right and
    // bottom ones, raised the reverse.
    p.setPen(Bevel == TPanelBevel::bvLowered ? Shadow(*this) : Highlight(*this));
    p.drawLine(l, b, l, t);
    p.drawLine(l, t, r, t);
    p.setPen(Bevel == TPanelBevel::bvRaised ? Shadow(*this) : Highlight(*this));
    p.drawLine(r, t, r, b);
    p.drawLine(r, b, l, b);
  }
}

}  // namespace vellum
