// The paragraph ruler: a scale over the band that stands for the edited text's width, with markers for
// the first-line indent, the left margin and the right margin that the user drags.
#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "common/UnitOfMeasure.h"
#include "views/ruler/TOvMarkerState.h"
#include "views/frames/TAlignPanel.h"
#include "views/frames/TWOvSplit.h"
#include "views/frames/TOvPanel.h"

namespace vellum {

class TOvRuler;

enum TRulerKind : uint8_t { rbHorizontal, rbVertical };
enum TMarkKind : uint8_t { posA, posB };

// One draggable marker: shape 0 points down (first line), 1 up (margins), 2 is the box under the left one.
class TOvMarker : public QWidget {
 public:
  TOvMarker(TOvRuler& ruler, int shape, bool active);
  TOvMarkerState State;
  int Shape() const { return shape_; }
  bool Disabled() const { return disabled_; }
  void SetDisabled(bool on);
  // Moves the widget to the state's place.
  void Place();
  void SetPosition(int32_t a) {
    State.SetPosition(a);
    Place();
  }
  void SetMinPos(int32_t a) {
    State.SetMinPos(a);
    Place();
  }
  void SetMaxPos(int32_t a) {
    State.SetMaxPos(a);
    Place();
  }
  int32_t Position() const { return State.position; }
  // The guide line over the target at the marker's hot spot; show false only erases.
  void DrawGuideLine(bool show);
  bool Dragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TOvRuler& ruler_;
  int shape_;
  bool disabled_ = false;
  bool dragging_ = false;
  bool shownOutOfRange_ = false;  // the look it was last given
  int grabHot_ = 0;  // where the mouse took the marker, from its hot spot
};

// The small window under the ruler that shows the three values while a marker moves.
class TOvHintWindow : public QWidget {
 public:
  explicit TOvHintWindow(QWidget* parent);
  void ActivateHint(const QRect& screenRect, const QString& text);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString text_;
};

// The dotted line over the target control at a marker's place; a child of the target that lets the
// mouse through and paints nothing else.
class TGuideLine : public QWidget {
 public:
  explicit TGuideLine(QWidget* target);
  void SetX(int x);
  int X() const { return x_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int x_ = -100;
};

class TOvRuler : public QWidget {
 public:
  explicit TOvRuler(QWidget* parent = nullptr);
  ~TOvRuler() override;

  // ---- look
  TAlign AlignRuler() const { return align_; }
  void SetAlignRuler(TAlign a);
  TRulerKind RulerKind() const { return kind_; }
  void SetRulerKind(TRulerKind k);
  TMarkKind MarkKind() const { return markKind_; }
  void SetMarkKind(TMarkKind k);
  int MarkSize() const { return markSize_; }
  void SetMarkSize(int v);
  int Mark2Size() const { return mark2Size_; }
  void SetMark2Size(int v);
  int Divisions() const { return divisions_; }
  void SetDivisions(int v);
  QColor WindowColor;
  bool WindowTransparent = false;
  TPanelBevel Bevel = TPanelBevel::bvLowered;
  QColor Color;
  void SetBackground(const QPixmap& picture);
  void SetBackgroundTransparent(bool on);
  void SetBackgroundTrick(bool on);

  // ---- the band and the values
  int WindowStartOfs() const { return windowStart_; }
  void SetWindowStartOfs(int a);
  int WindowSize() const { return windowSize_; }
  void SetWindowSize(int a);
  TUnitOfMeasure UnitOfMeasure() const { return unit_; }
  void SetUnitOfMeasure(TUnitOfMeasure u);
  float Indent() const { return indent_; }
  void SetIndent(float x);
  float MargLeft() const { return margLeft_; }
  void SetMargLeft(float x);
  float MargRight() const { return margRight_; }
  void SetMargRight(float x);
  bool ShowControls() const { return showControls_; }
  void SetShowControls(bool on);
  // The hint text: indent, then "  [", left, ":", right and "]".
  const QString& Text() const { return text_; }

  // ---- markers: 0 first line, 1 left margin, 2 left box, 3 right margin; 4..7 their shadows
  TOvMarker& Marker(int i) const { return *markers_[static_cast<size_t>(i)]; }
  TOvHintWindow& HintWindow() const { return *hint_; }
  TGuideLine* GuideLine() const { return guide_.data(); }
  QWidget* Target() const { return target_.data(); }
  // The hint's place on the screen.
  QRect HintRect() const;

  // ---- events
  using Event = std::function<void(TOvRuler&)>;
  Event OnIndentChangedAfterMove, OnLeftChangedAfterMove, OnIAndLChangedAfterMove, OnRightChangedAfterMove,
      OnMoveStart, OnMoveStop;
  std::function<QWidget*(TOvRuler&)> OnGetTarget;

  // ---- what the markers call
  void MoveStart(TOvMarker& marker);
  void Moving(TOvMarker& marker);
  void MoveStop(TOvMarker& marker);
  // The guide line layer over the target; made at a move's start.
  TGuideLine* GuideLayer();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void PlaceMarkers();
  void UpdateHintText();
  int ToPixels(float v) const;
  float FromPixels(int px) const;
  static QString Format(float v);

  TAlign align_ = TAlign::alNone;
  TRulerKind kind_ = rbHorizontal;
  TMarkKind markKind_ = posA;
  int markSize_ = 3, mark2Size_ = 3, divisions_ = 10;
  int windowStart_ = 0, windowSize_ = 200;
  TUnitOfMeasure unit_ = umMillimeters;
  float indent_ = 0, margLeft_ = 0, margRight_ = 0;
  bool showControls_ = true;
  QString indentText_ = QStringLiteral("0"), leftText_ = QStringLiteral("0"), rightText_ = QStringLiteral("0");
  QString text_;
  std::array<TOvMarker*, 8> markers_{};
  TOvHintWindow* hint_;
  QPointer<QWidget> target_;
  QPointer<TGuideLine> guide_;
  TiledBackground background_;
};

}  // namespace vellum
