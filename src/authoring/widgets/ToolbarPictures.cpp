// Line drawings for the tool-bar buttons, on a 16 by 16 grid scaled to the size asked for.
#include "authoring/widgets/ToolbarPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace vellum {

namespace {

// Draws the tool-bar pictures as vector shapes and decides at each painting whether the desktop
// theme's icon or the drawing shows. A drawing is a function stored by name in one constant table;
// it draws through a small helper onto a painter scaled to 16 units a side. Icons carry engines
// that find their picture on demand, and the first of them to be asked queues a single callback
// that sets a shared flag and repaints the buttons, after which the theme is consulted. The same
// deferral serves the overflow arrows of the application's style, which also paints tool-bar faces
// piece by piece.
const QColor kInk(60, 60, 60);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 100, 200);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 50, 40);
const QColor kYellow(230, 180, 40);

// Coordinates are grid units, so stroke widths grow with the picture: a 1.2 line is 2.4 pixels
// wide at 32 by 32. Every shape sets the pen it needs, but Line leaves the brush as the shape
// before it did. A drawing that calls p directly must therefore set its own brush: Picture ends on
// a yellow one, which would fill a dashed frame drawn after it.
struct Pen {
  QPainter& p;
  void Line(double x1, double y1, double x2, double y2, const QColor& c = kInk, double w = 1.2) {
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  void Box(double x, double y, double w, double h, const QColor& fill = kPaper, const QColor& c = kInk) {
    p.setPen(QPen(c, 1.1));
    p.setBrush(fill);
    p.drawRect(QRectF(x, y, w, h));
  }
  // The default fill is fully transparent, so a ring lets through whatever was drawn beneath it.
  void Round(double cx, double cy, double r, const QColor& fill = Qt::transparent, const QColor& c = kInk, double w = 1.2) {
    p.setPen(QPen(c, w));
    p.setBrush(fill);
    p.drawEllipse(QPointF(cx, cy), r, r);
  }
  void Poly(std::initializer_list<QPointF> pts, const QColor& fill, const QColor& c = kInk) {
    p.setPen(QPen(c, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
  }
  // A sheet with a folded corner.
  void Page(double x, double y, double w, double h) {
    // The outline cuts the top right corner off three units in, and the two thin lines close the
    // fold. A width or height under 3 would turn the corner inside out.
    Poly({{x, y}, {x + w - 3, y}, {x + w, y + 3}, {x + w, y + h}, {x, y + h}}, kPaper);
    Line(x + w - 3, y, x + w - 3, y + 3, kInk, 0.8);
    Line(x + w - 3, y + 3, x + w, y + 3, kInk, 0.8);
  }
  void TextLines(double x, double y, double w, int n, double step = 2.0) {
    // Here y is the height of the first line, not the top of a block: three lines from y = 5 at
    // the default step lie at 5, 7 and 9.
    for (int i = 0; i < n; ++i) Line(x, y + i * step, x + w, y + i * step, kInk, 0.7);
  }
  void Plus(double cx, double cy, double r, const QColor& c = kGreen) {
    Line(cx - r, cy, cx + r, cy, c, 1.8);
    Line(cx, cy - r, cx, cy + r, c, 1.8);
  }
  void Minus(double cx, double cy, double r, const QColor& c = kRed) { Line(cx - r, cy, cx + r, cy, c, 1.8); }
  // An arrow from (x1,y1) to (x2,y2) with its head at the end.
  void Arrow(double x1, double y1, double x2, double y2, const QColor& c = kBlue) {
    Line(x1, y1, x2, y2, c, 1.8);
    // The line runs backwards, from the tip to the tail, because setLength() and setAngle() keep a
    // line's first point: both barbs then start at the tip. For an arrow from (14, 8) to (2, 8)
    // the angle is 0, and barbs 4 long at 35 degrees to either side end near (5.3, 5.7) and (5.3,
    // 10.3).
    const QLineF l(QPointF(x2, y2), QPointF(x1, y1));
    QLineF a = l;
    a.setLength(4);
    a.setAngle(l.angle() + 35);
    QLineF b = l;
    b.setLength(4);
    b.setAngle(l.angle() - 35);
    Line(x2, y2, a.p2().x(), a.p2().y(), c, 1.8);
    Line(x2, y2, b.p2().x(), b.p2().y(), c, 1.8);
  }
  void Grid(double x, double y, double w, double h, int cols, int rows) {
    Box(x, y, w, h);
    // Counting from 1 draws the inner lines only, as the box already has the outer edges. Three
    // columns over a width of 14 from x = 1 give lines at about 5.7 and 10.3; the arithmetic is in
    // doubles, so nothing is rounded to whole units.
    for (int i = 1; i < cols; ++i) Line(x + w * i / cols, y, x + w * i / cols, y + h, kInk, 0.8);
    for (int i = 1; i < rows; ++i) Line(x, y + h * i / rows, x + w, y + h * i / rows, kInk, 0.8);
  }
  void Picture(double x, double y, double w, double h) {
    Box(x, y, w, h, QColor(210, 230, 250));
    // The hills and the sun are placed by fractions of the frame, so they keep their composition
    // in a frame of another shape; only the one-unit margin and the sun's radius are fixed.
    Poly({{x + 1, y + h - 1}, {x + w * 0.4, y + h * 0.45}, {x + w * 0.65, y + h * 0.7}, {x + w * 0.8, y + h * 0.55}, {x + w - 1, y + h - 1}}, kGreen, kGreen);
    Round(x + w * 0.75, y + h * 0.28, 1.3, kYellow, kYellow, 0.5);
  }
  // Two links, each 7 by 4, overlap by two units across and two down, so the whole takes 12 by 6
  // from (x, y). The empty brush keeps the second link from covering the first.
  void Chain(double x, double y) {
    p.setPen(QPen(kBlue, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(x, y + 2, 7, 4), 2, 2);
    p.drawRoundedRect(QRectF(x + 5, y, 7, 4), 2, 2);
  }
  // The values of how are 0 for left, 1 for right, 2 for centred and 3 for full width; the text
  // block spans x = 2 to 14.
  void Justify(int how) {
    const double widths[4] = {12, 8, 10, 7};
    for (int i = 0; i < 4; ++i) {
      const double w = how == 3 ? 12 : widths[i];
      const double x = how == 0 || how == 3 ? 2 : how == 1 ? 14 - w : 8 - w / 2;
      Line(x, 3 + i * 3.3, x + w, 3 + i * 3.3, kInk, 1.4);
    }
  }
  // The tinted band is painted over the finished grid, hiding the lines under it, so the last
  // column or row reads as one piece. The sign stands outside the grid, level with its middle for
  // a column and below its right end for a row.
  void TableEdit(bool column, bool add) {
    Grid(1, 2, 10, 10, 2, 2);
    if (column) Box(7, 2, 4, 10, add ? QColor(200, 240, 200) : QColor(250, 210, 200));
    else Box(1, 8, 10, 4, add ? QColor(200, 240, 200) : QColor(250, 210, 200));
    if (add) Plus(13, column ? 7 : 13, 2.5);
    else Minus(13, column ? 7 : 13, 2.5);
  }
};

using Drawing = std::function<void(Pen&)>;

// Built on the first call and never changed afterwards, so the address of an entry stays good and
// the icon engines can keep a pointer to it. Within a drawing the order of the calls is the
// stacking order: later shapes cover earlier ones.
const std::map<std::string, Drawing>& Drawings() {
  static const std::map<std::string, Drawing> drawings = {
      {"document-new", [](Pen& d) { d.Page(3, 1, 10, 14); d.Plus(11.5, 11.5, 3); }},
      {"vellum-page-add", [](Pen& d) { d.Page(2, 3, 9, 12); d.TextLines(4, 8, 5, 3); d.Box(8, 1, 7, 6, kGreen, kGreen); d.Plus(11.5, 4, 2, kPaper); }},
      {"document-open", [](Pen& d) {
         d.Poly({{1, 4}, {6, 4}, {7, 5.5}, {14, 5.5}, {14, 14}, {1, 14}}, kYellow);
         // The front flap comes second so that it covers the lower part of the folder's back.
         d.Poly({{3, 8}, {15, 8}, {13, 14}, {1, 14}}, QColor(245, 210, 90));
       }},
      {"document-save", [](Pen& d) {
         d.Box(2, 2, 12, 12, kBlue);
         d.Box(4.5, 2, 7, 4.5, kPaper);
         d.Box(4, 9, 8, 5, QColor(230, 230, 230));
       }},
      {"document-print", [](Pen& d) {
         d.Page(4, 1, 8, 6);
         d.Box(1.5, 6, 13, 6, QColor(200, 200, 200));
         // The printed sheet is drawn after the printer's body, so it seems to come out of its
         // front.
         d.Box(4, 10, 8, 5, kPaper);
         d.Round(12.5, 8, 0.6, kGreen, kGreen);
       }},
      {"package-x-generic", [](Pen& d) {
         d.Poly({{2, 5}, {8, 2}, {14, 5}, {14, 12}, {8, 15}, {2, 12}}, QColor(210, 170, 110));
         d.Line(2, 5, 8, 8);
         d.Line(14, 5, 8, 8);
         d.Line(8, 8, 8, 15);
       }},
      {"edit-undo", [](Pen& d) {
         d.p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
         d.p.setBrush(Qt::NoBrush);
         // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
         // arc starts at the top, at 90 degrees, and the negative span takes it 200 degrees
         // clockwise; the arrow then leads left from near that top point.
         d.p.drawArc(QRectF(4, 4, 10, 9), 90 * 16, -200 * 16);
         d.Arrow(7, 4, 3, 4);
       }},
      {"edit-redo", [](Pen& d) {
         d.p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
         d.p.setBrush(Qt::NoBrush);
         // The mirror image of the undo arc: the same start at the top, with a positive span that
         // runs anticlockwise, and the arrow pointing right.
         d.p.drawArc(QRectF(2, 4, 10, 9), 90 * 16, 200 * 16);
         d.Arrow(9, 4, 13, 4);
       }},
      {"edit-cut", [](Pen& d) {
         d.Line(5, 1, 10.5, 10, kInk, 1.4);
         d.Line(11, 1, 5.5, 10, kInk, 1.4);
         d.Round(4.5, 12.5, 2.3, Qt::transparent, kRed, 1.5);
         d.Round(11.5, 12.5, 2.3, Qt::transparent, kRed, 1.5);
       }},
      {"edit-copy", [](Pen& d) {
         d.Page(1, 1, 9, 11);
         d.TextLines(3, 5, 4, 3);
         // The second sheet has a paper fill, so it hides the corner of the first one and its text
         // where they overlap.
         d.Page(6, 4, 9, 11);
         d.TextLines(8, 8, 4, 3);
       }},
      {"edit-paste", [](Pen& d) {
         d.Box(2, 2.5, 10, 12.5, QColor(200, 150, 90));
         d.Box(4.5, 1, 5, 3, QColor(180, 180, 180));
         d.Page(7, 6, 8, 9.5);
         d.TextLines(8.5, 10, 4, 2);
       }},
      {"document-edit", [](Pen& d) {
         d.Page(1, 1, 10, 14);
         d.TextLines(3, 5, 5, 4);
         d.Poly({{14.5, 5}, {16, 6.5}, {9, 13.5}, {7, 14}, {7.5, 12}}, kYellow);
       }},
      {"system-search", [](Pen& d) {
         d.Round(6.5, 6.5, 4.5, QColor(220, 235, 250), kInk, 1.5);
         d.Line(9.8, 9.8, 14.5, 14.5, kInk, 2.4);
       }},
      {"document-export", [](Pen& d) { d.Page(1, 1, 9, 14); d.TextLines(3, 5, 4, 4); d.Arrow(7, 10, 15, 10, kGreen); }},
      {"document-import", [](Pen& d) { d.Page(6, 1, 9, 14); d.TextLines(8, 5, 4, 4); d.Arrow(1, 10, 10, 10, kBlue); }},
      {"go-first", [](Pen& d) { d.Line(3, 3, 3, 13, kBlue, 2); d.Poly({{13, 3}, {13, 13}, {5, 8}}, kBlue, kBlue); }},
      {"go-home", [](Pen& d) {
         d.Poly({{1.5, 8}, {8, 2}, {14.5, 8}}, kRed, kRed);
         d.Box(3.5, 8, 9, 6.5);
         d.Box(7, 10.5, 2.5, 4, kYellow);
       }},
      {"go-previous", [](Pen& d) { d.Arrow(14, 8, 2, 8); }},
      {"go-next", [](Pen& d) { d.Arrow(2, 8, 14, 8); }},
      {"go-top", [](Pen& d) { d.Line(2, 2, 14, 2, kInk, 1.6); d.Arrow(8, 15, 8, 4); }},
      {"go-bottom", [](Pen& d) { d.Line(2, 14, 14, 14, kInk, 1.6); d.Arrow(8, 1, 8, 12); }},
      {"preferences-desktop-font", [](Pen& d) {
         d.Line(2, 14, 6.5, 2, kInk, 1.6);
         d.Line(6.5, 2, 11, 14, kInk, 1.6);
         d.Line(4, 9.5, 9, 9.5, kInk, 1.4);
         d.Line(11, 10, 15, 10, kBlue, 1.2);
         d.Line(11, 12.5, 15, 12.5, kBlue, 1.2);
       }},
      {"insert-link", [](Pen& d) { d.Chain(2, 6); }},
      {"vellum-area-link", [](Pen& d) {
         d.p.setPen(QPen(kInk, 1.0, Qt::DashLine));
         d.p.setBrush(Qt::NoBrush);
         d.p.drawRect(QRectF(1, 1, 11, 8));
         d.Chain(3, 10);
       }},
      {"bookmark-new", [](Pen& d) { d.Poly({{4, 1}, {12, 1}, {12, 15}, {8, 11}, {4, 15}}, kRed); }},
      {"document-properties", [](Pen& d) {
         d.Page(1, 1, 10, 14);
         d.TextLines(3, 5, 5, 3);
         d.Round(11.5, 11.5, 3.5, kBlue, kBlue);
         d.Line(11.5, 10.8, 11.5, 13.4, kPaper, 1.3);
         d.Round(11.5, 9.4, 0.4, kPaper, kPaper, 0.6);
       }},
      {"view-split-left-right", [](Pen& d) { d.Box(1, 2, 14, 12); d.Box(1, 2, 5, 12, QColor(210, 230, 250)); }},
      {"image-x-generic", [](Pen& d) { d.Picture(1, 2, 14, 12); }},
      {"insert-image", [](Pen& d) { d.Picture(1, 4, 11, 11); d.Plus(12.5, 3.5, 3); }},
      {"list-add", [](Pen& d) { d.Picture(1, 4, 11, 11); d.p.setPen(QPen(kRed, 1, Qt::DashLine)); d.p.setBrush(Qt::NoBrush); d.p.drawRect(QRectF(3, 7, 5, 5)); d.Plus(12.5, 3.5, 3); }},
      {"list-remove", [](Pen& d) { d.Picture(1, 4, 11, 11); d.p.setPen(QPen(kRed, 1, Qt::DashLine)); d.p.setBrush(Qt::NoBrush); d.p.drawRect(QRectF(3, 7, 5, 5)); d.Minus(12.5, 3.5, 3); }},
      {"insert-table", [](Pen& d) { d.Grid(1, 2, 14, 12, 3, 3); }},
      {"vellum-table-add-cells", [](Pen& d) { d.Grid(1, 4, 10, 10, 2, 2); d.Plus(12.5, 3.5, 3); }},
      {"edit-table-insert-column-right", [](Pen& d) { d.TableEdit(true, true); }},
      {"edit-table-insert-row-below", [](Pen& d) { d.TableEdit(false, true); }},
      {"edit-table-delete-column", [](Pen& d) { d.TableEdit(true, false); }},
      {"edit-table-delete-row", [](Pen& d) { d.TableEdit(false, false); }},
      {"media-playback-start", [](Pen& d) { d.Poly({{4, 2}, {14, 8}, {4, 14}}, kGreen, kGreen); }},
      {"window-new", [](Pen& d) { d.Box(1, 3, 12, 11); d.Box(1, 3, 12, 2.5, kBlue, kBlue); d.Plus(13, 3, 2.5); }},
      {"format-justify-left", [](Pen& d) { d.Justify(0); }},
      {"format-justify-right", [](Pen& d) { d.Justify(1); }},
      {"format-justify-center", [](Pen& d) { d.Justify(2); }},
      {"format-justify-fill", [](Pen& d) { d.Justify(3); }},
  };
  return drawings;
}

// Holds no picture of its own, only a pointer into the drawings table, so a clone is cheap and
// shares the drawing.
class DrawnEngine : public QIconEngine {
 public:
  explicit DrawnEngine(const Drawing* drawing) : drawing_(drawing) {}
  void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State) override {
    // The caller's painter comes back as it was: without the save and restore, the shift, scale
    // and opacity set here would spoil whatever it paints next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The drawing stays square and centred in a rectangle of another shape: in one 24 wide and 16
    // high the side is 16, the shift is 4 to the right and the scale is 1.
    const double side = std::min(r.width(), r.height());
    p->translate(r.x() + (r.width() - side) / 2.0, r.y() + (r.height() - side) / 2.0);
    p->scale(side / 16.0, side / 16.0);
    // Only the disabled mode looks different; active and selected icons are painted like normal
    // ones.
    if (mode == QIcon::Disabled) p->setOpacity(0.35);
    Pen pen{*p};
    (*drawing_)(pen);
    p->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap's contents are undefined, so it is cleared before the drawing, which leaves
    // much of the square untouched.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  QIconEngine* clone() const override { return new DrawnEngine(drawing_); }

 private:
  const Drawing* drawing_;
};

// Reading the desktop theme's index costs more than building all the tool bars, so the window's first
// paint shows our drawings and the theme is looked at right after it (the event loop's next turn), when
// the buttons are painted again: with the theme's pictures where it has them.
bool themeLookedAt = false;

void LookAtThemeSoon() {
  static bool posted = false;
  // Without an application object there is nothing to queue the call on; returning before posted
  // is set lets a later request try again.
  if (posted || !QCoreApplication::instance()) return;
  // Set before the call is queued, so however many icons are painted meanwhile, the theme is
  // announced and the buttons repainted once.
  posted = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        // update() only schedules a paint, so by the time the buttons ask their engines again this
        // flag is already set.
        themeLookedAt = true;
        for (QWidget* w : QApplication::allWidgets())
          if (qobject_cast<QAbstractButton*>(w)) w->update();
      },
      Qt::QueuedConnection);
}

// The theme's icon, looked up when first painted (menus never opened cost nothing at start-up); until
// the theme has been looked at, the drawing.
class ThemeFirstEngine : public DeferredIconEngine {
 public:
  // The name is kept as a bare pointer, not copied, so the text must outlive the icon and all its
  // copies, as a string literal does.
  explicit ThemeFirstEngine(const char* name) : name_(name) {}
  QIconEngine* clone() const override { return new ThemeFirstEngine(name_); }

 private:
  // Until the theme may be read, this returns the drawing and leaves icon_ null, so the question
  // is asked again at the next painting. Once ThemeReady() is true the choice is stored in icon_
  // and stays. A name with neither a theme icon nor a drawing leaves icon_ null, paints nothing
  // and is looked up again each time.
  const QIcon& Icon() override {
    if (!icon_.isNull()) return icon_;
    if (!ThemeReady()) {
      if (drawn_.isNull()) drawn_ = DrawnPicture(name_);
      return drawn_;
    }
    // The order is the theme's icon, then the drawing: a new one if none was needed before, else
    // the one already shown.
    icon_ = QIcon::hasThemeIcon(name_) ? QIcon::fromTheme(name_) : drawn_.isNull() ? DrawnPicture(name_) : drawn_;
    return icon_;
  }
  const char* name_;
  QIcon icon_;
  QIcon drawn_;
};

// The style's own picture of an icon, read when the icon is first painted.
class StyleIconEngine : public DeferredIconEngine {
 public:
  StyleIconEngine(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
  // Copies the whole state, so a clone of an icon already read does not read it again.
  QIconEngine* clone() const override { return new StyleIconEngine(*this); }

 private:
  const QIcon& Icon() override {
    // The guarded pointer turns null if the style is destroyed before the first painting; the icon
    // then stays null, and because read_ is set regardless, no second attempt is made.
    if (!read_ && style_) icon_ = style_->standardIcon(which_);
    read_ = true;
    return icon_;
  }
  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  QIcon icon_;
  bool read_ = false;
};

// The application's style, but for two things about tool bars and menu bars.
// The arrows of bars that run out of room: every bar has one, rarely shown, and the style's picture of it
// is read from image files (which loads the image format plug-ins); it is read when the arrow is first
// painted instead.
// A bar's own face: its edges are lines drawn in a see-through colour, one span a pixel, and the painter
// hands a run of about a hundred such spans to its pool of threads, so the first paint of a window's tool
// bars would start that pool's threads and wait on them. The style paints the face in pieces short
// enough to stay on the painting thread; every pixel is painted once, as a single pass would.
class ProgramStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    // The engine is given the base style, not this one: asking this style for the arrow would
    // return another deferred icon, whose painting would ask again without end.
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
      return QIcon(new StyleIconEngine(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Everything but a tool bar's face goes straight to the base style, as does a call without an
    // option to take the rectangle from.
    if (element != CE_ToolBar || !option || !painter) return QProxyStyle::drawControl(element, option, painter, widget);
    const QRect& face = option->rect;
    // QRect's bottom() and right() are the last pixels inside, hence the <= in both loops. A face
    // 100 by 40 at the origin takes four columns and two rows, eight pieces, the last one 4 by 8;
    // an empty face paints nothing.
    for (int y = face.top(); y <= face.bottom(); y += kBarPiece) {
      for (int x = face.left(); x <= face.right(); x += kBarPiece) {
        // Each piece needs its own save and restore: the clip is intersected with the one in
        // force, so a clip left over from the previous piece would leave nothing of the next.
        painter->save();
        painter->setClipRect(QRect(x, y, kBarPiece, kBarPiece) & face, Qt::IntersectClip);
        // The base style is given the whole face each time and the clip picks out the piece, so
        // edges and gradients fall where a single pass would put them.
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->restore();
      }
    }
  }

 private:
  // Well below the run of spans the painter shares out among threads, even with two lines in a piece.
  static constexpr int kBarPiece = 32;
};

}  // namespace

// This and the other answers below call Icon() anew each time and keep nothing, so the same icon
// can show a drawing now and the theme's picture, with other sizes, at a later call.
void DeferredIconEngine::paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) {
  Icon().paint(p, r, Qt::AlignCenter, mode, state);
}
QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) { return Icon().pixmap(size, mode, state); }
QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  return Icon().actualSize(size, mode, state);
}
QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
  return Icon().pixmap(size, scale, mode, state);
}
QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) { return Icon().availableSizes(mode, state); }

void InstallProgramStyle() {
  // A second call changes nothing, so the program's style is never wrapped in another of its kind.
  if (dynamic_cast<ProgramStyle*>(QApplication::style())) return;
  // The proxy makes its own base style from the current style's name instead of holding on to the
  // current object, which setStyle() replaces. The application takes ownership of the new style.
  QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

// Asking has an effect: the first question queues the look at the theme and is answered with
// false. The flag never goes back, so after the first true every later answer is true.
bool ThemeReady() {
  if (!themeLookedAt) LookAtThemeSoon();
  return themeLookedAt;
}

bool HasDrawnPicture(const char* name) { return name && Drawings().count(name) > 0; }

QIcon DrawnPicture(const char* name) {
  // This check covers a null name too, and keeps at() below from throwing on an unknown one.
  if (!HasDrawnPicture(name)) return QIcon();
  return QIcon(new DrawnEngine(&Drawings().at(name)));
}

// The icon is not null even for a name that nobody has a picture of, since deferred engines report
// themselves as not null without looking; only a null name gives a null icon. HasDrawnPicture()
// tells beforehand whether a drawing exists.
QIcon ToolbarPicture(const char* name) { return name ? QIcon(new ThemeFirstEngine(name)) : QIcon(); }

}  // namespace vellum
