// The pointer sets, drawn here: a pointing hand for links (with a pencil's tip over editable text) and an
// I-beam for text, each small (16 pixels) or large (32), outlined or filled.
#include "textbox/controls/PointerSet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <optional>

namespace vellum {

namespace {

int gSet = 0;

bool Large(int set) { return set >= 2; }
bool Solid(int set) { return set == 1 || set == 3; }

QPixmap Canvas(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  return p;
}

void Draw(QPainter& g, const QPainterPath& shape, bool solid, qreal scale) {
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(scale, scale);
  // A light rim keeps the shape visible on dark backgrounds.
  g.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPath(shape);
  g.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(solid ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
  g.drawPath(shape);
}

// A hand pointing up with its forefinger, on a 16 x 16 grid; the finger's tip at (6, 1).
QPainterPath Hand() {
  QPainterPath p;
  p.moveTo(5, 14.5);
  p.lineTo(3, 10);
  p.lineTo(3, 8);
  p.lineTo(5, 8.5);
  p.lineTo(5, 2);
  p.quadTo(6, 0.5, 7, 2);
  p.lineTo(7, 7);
  p.quadTo(8, 6, 9, 7);
  p.quadTo(10, 6.2, 11, 7.5);
  p.quadTo(12, 7, 13, 8.5);
  p.lineTo(13, 12);
  p.lineTo(11.5, 14.5);
  p.closeSubpath();
  return p;
}

// The hand with a pencil's tip beside it: a link that is edited.
QPainterPath EditHand() {
  QPainterPath p = Hand();
  p.moveTo(10, 1);
  p.lineTo(14.5, 1);
  p.lineTo(14.5, 3.5);
  p.lineTo(10, 3.5);
  p.closeSubpath();
  return p;
}

QPainterPath IBeam(bool solid) {
  QPainterPath p;
  const qreal w = solid ? 1.5 : 1.0;
  p.addRect(5, 1, 6, w);
  p.addRect(8 - w / 2, 1, w, 14);
  p.addRect(5, 15 - w, 6, w);
  return p.simplified();
}

QCursor Make(const QPainterPath& shape, int set, QPoint hotSpot16) {
  const int size = Large(set) ? 32 : 16;
  const qreal scale = size / 16.0;
  QPixmap p = Canvas(size);
  {
    QPainter g(&p);
    Draw(g, shape, Solid(set), scale);
  }
  return QCursor(p, int(hotSpot16.x() * scale), int(hotSpot16.y() * scale));
}

// Made when first asked for, per set (the pointers need a running GUI).
struct Cursors {
  QCursor link, editLink, text;
};
std::array<std::optional<Cursors>, 4>& Made() {
  static std::array<std::optional<Cursors>, 4> made;
  return made;
}

const Cursors& Of(int set) {
  std::optional<Cursors>& c = Made()[static_cast<size_t>(set)];
  if (!c) {
    if (set == 0) c = Cursors{QCursor(Qt::PointingHandCursor), QCursor(Qt::PointingHandCursor), QCursor(Qt::IBeamCursor)};
    else c = Cursors{Make(Hand(), set, {6, 1}), Make(EditHand(), set, {6, 1}), Make(IBeam(Solid(set)), set, {8, 8})};
  }
  return *c;
}

}  // namespace

void SetPointerSet(int set) { gSet = set >= 0 && set <= 3 ? set : 0; }
int PointerSet() { return gSet; }

QCursor ProgramCursor(int number) {
  switch (number) {
    case 2: return Of(gSet).link;
    case 4: return Of(gSet).editLink;
    case 9: return Of(gSet).text;
    default: return QCursor(Qt::ArrowCursor);
  }
}

QCursor TextCursor() { return Of(gSet).text; }

}  // namespace vellum
