// The pictures of the tool-bar buttons: the desktop theme's icon of the command's name, else a line
// drawing of our own. Every name the tool bars use has its own drawing, and no two drawings are alike,
// so no button borrows a picture that means something else.
#pragma once
#include <QIcon>
#include <QIconEngine>

namespace vellum {

// Whether the desktop theme may be looked at: not before the event loop has run once after the first
// picture was asked for (the first paint), so that reading the theme's index does not hold up the
// window. When false, the theme is looked at soon and the buttons are painted again where it has
// pictures for them.
bool ThemeReady();
// Whether there is a drawing of that name.
bool HasDrawnPicture(const char* name);
// The drawing of that name, painted at any size; a null icon when there is none.
QIcon DrawnPicture(const char* name);
// The theme's icon of that name when the theme has one, else the drawing (made when first painted). The
// theme is looked at once the event loop runs after the first picture was asked for: until then, and
// for the window's first paint, the drawing shows.
QIcon ToolbarPicture(const char* name);
// The application's style, with two differences in its bars: it reads its pictures of the tool bars' and
// menu bar's overflow arrows when an arrow is first painted, not when each bar is made, and it paints a
// tool bar's face on the painting thread alone (the same pixels). Once per application, before its windows.
void InstallProgramStyle();

// An icon whose picture is found when it is first painted or measured: every painting and size question
// goes to the icon Icon() gives, which a kind of engine finds in its own way.
class DeferredIconEngine : public QIconEngine {
 public:
  void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  bool isNull() override { return false; }

 protected:
  virtual const QIcon& Icon() = 0;
};

}  // namespace vellum
