// Radio buttons and check boxes of forms.
#include "views/forms/TMyyCheckedControl.h"

#include <QMouseEvent>
#include <QPainter>

#include "document/FormRecords.h"
#include "document/TKDXoggetto.h"
#include "platform/Win1252.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "views/forms/FormPageObjects.h"
#include "views/forms/FormSubmission.h"
#include "views/frames/TKDXCustomFrameSet.h"

namespace vellum {

namespace {
// Paints radio buttons and check boxes by hand and keeps their state in checked_, apart from the
// record. UpdateView loads the starting state, clicks change only the view, and GetValue gives the
// field's value while it is checked, so another UpdateView brings the starting state back. A left
// press sets down_ and the release inside the view applies the change; for a radio button
// UncheckRestOfGroup then clears the others of its group.
constexpr int kMark = 12;
}

TMyyCheckedControl::TMyyCheckedControl(bool radio, QWidget* parent) : TMyyVisual(parent), radio_(radio) {
  UndoLabel = "Modify box";
  Group()->SetSizeMode(0);
  HasOwnPopup = true;
}

void TMyyCheckedControl::ObjectChanged() {
  UpdateView();
  // The height painting would give: the text height of "(_" in the view's font.
  const int textHeight = fontMetrics().boundingRect(QStringLiteral("(_")).height();
  const int captionWidth = caption_.isEmpty() ? 0 : 2 + fontMetrics().horizontalAdvance(caption_);
  // The 13 pixels hold the 12-pixel mark. A caption 40 pixels wide gives 13 + 42 = 55, and since
  // paintEvent starts the text at 15, exactly 40 remain for it.
  resize(13 + captionWidth, std::max(13, textHeight));
  if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet())) {
    PopupMenu = fs->Popup(model_ && model_->Kind() == inputDin ? TKindPopup::Din : TKindPopup::Input);
    OwnPopup = PopupMenu;
  }
}

void TMyyCheckedControl::UpdateView() {
  if (!model_) return;
  SetChecked(model_->Record().U8(formrec::Checked) != 0);
  setToolTip(ToUnicode(model_->GetDescription(OwnerPageText(this), true)).replace("\r\n", "\n"));
}

std::string TMyyCheckedControl::GetValue() const {
  return checked_ && model_ ? model_->Record().Str(formrec::Value, 79) : std::string();
}

void TMyyCheckedControl::SetValue(const std::string& value) {
  // Any other text unchecks, so "Checked" turns the mark on while "true" or an empty text turns it
  // off.
  SetChecked(ToUnicode(value).toLower() == QLatin1String("checked"));
  update();
}

void TMyyCheckedControl::SetChecked(bool on) {
  // This changes one control only and leaves its group alone. UncheckRestOfGroup depends on that
  // when it calls this on the other buttons.
  checked_ = on;
  update();
}

void TMyyCheckedControl::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TMyyCheckedControl::DblClick() {
  if (auto* fs = dynamic_cast<TKDXCustomFrameSet*>(GetFrameSet())) fs->DoProperties(this);
  TMyyVisual::DblClick();
}

void TMyyCheckedControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    down_ = true;
    update();
  }
  TMyyVisual::mousePressEvent(e);
}

void TMyyCheckedControl::mouseReleaseEvent(QMouseEvent* e) {
  // Requiring down_ ignores a release whose press did not start here. Releasing outside the view
  // cancels the click but still clears down_.
  if (e->button() == Qt::LeftButton && down_) {
    if (rect().contains(e->position().toPoint())) {
      if (radio_) {
        // A click on a checked radio button changes nothing, so the user cannot empty a group by
        // clicking.
        if (!checked_) {
          checked_ = true;
          UncheckRestOfGroup();
        }
      } else {
        checked_ = !checked_;
      }
    }
    down_ = false;
    update();
  }
  TMyyVisual::mouseReleaseEvent(e);
}

// The radio buttons of one name in one form make a group: one checked at a time, as a reader expects.
void TMyyCheckedControl::UncheckRestOfGroup() {
  if (!model_) return;
  const std::string name = model_->Record().Str(formrec::Name, 79);
  const PageObjectList page = PageObjectsOf(*this);
  const FormRange form = FindFormOf(page.objects, model_);
  for (size_t i = form.first; i < form.last; ++i) {
    // The cast gives null for missing views and for other kinds of view, so both are skipped. The
    // kind is compared as well as the name, so inputStat and inputDin buttons of one name form
    // separate groups.
    auto* other = qobject_cast<TMyyCheckedControl*>(page.views[i]);
    if (other && other != this && other->radio_ && other->checked_ && page.objects[i]->Kind() == model_->Kind() &&
        page.objects[i]->Record().Str(formrec::Name, 79) == name)
      other->SetChecked(false);
  }
}

void TMyyCheckedControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only the circle needs smoothing; the straight edges of the check box stay sharp without it.
  p.setRenderHint(QPainter::Antialiasing, radio_);
  const QPalette& pal = palette();
  // Centres the mark vertically: a height of 20 puts it at 4, and a height below 12 at 0.
  const int top = std::max(0, (height() - kMark) / 2);
  const QRect mark(0, top, kMark, kMark);
  const QColor inside = down_ ? pal.color(QPalette::Button) : QColor(Qt::white);
  if (radio_) {
    // A sunken circle: shadow and black arcs above left, highlight below right.
    p.setPen(Qt::NoPen);
    p.setBrush(inside);
    p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    p.setBrush(Qt::NoBrush);
    p.setPen(pal.color(QPalette::Dark));
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so 45 to 225
    // degrees covers the upper left half. The light arc from 225 covers the rest.
    p.drawArc(mark, 45 * 16, 180 * 16);
    p.setPen(Qt::black);
    p.drawArc(mark.adjusted(1, 1, -1, -1), 45 * 16, 180 * 16);
    p.setPen(pal.color(QPalette::Light));
    p.drawArc(mark, 225 * 16, 180 * 16);
    if (checked_) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      // QRect::center rounds down, giving 5 for pixels 0 to 11, so half a pixel is added to reach
      // the middle at 5.5.
      p.drawEllipse(QPointF(mark.center()) + QPointF(0.5, 0.5), 2.0, 2.0);
    }
  } else {
    p.fillRect(mark.adjusted(2, 2, -1, -1), inside);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(mark.left(), mark.top(), mark.right(), mark.top());
    p.drawLine(mark.left(), mark.top(), mark.left(), mark.bottom());
    p.setPen(Qt::black);
    p.drawLine(mark.left() + 1, mark.top() + 1, mark.right() - 1, mark.top() + 1);
    p.drawLine(mark.left() + 1, mark.top() + 1, mark.left() + 1, mark.bottom() - 1);
    // The light edges are drawn last and so own the corner pixels they share with the dark ones.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(mark.left(), mark.bottom(), mark.right(), mark.bottom());
    p.drawLine(mark.right(), mark.top(), mark.right(), mark.bottom());
    if (checked_) {
      p.setPen(Qt::black);
      // With the mark at 0, the first stroke runs from (3,5) through (5,7) to (9,3). The other two
      // lie one and two pixels lower, so the tick ends at y 9, inside the border.
      const int x = mark.left() + 3, y = mark.top() + 5;
      for (int i = 0; i < 3; ++i) {  // three strokes make the tick
        p.drawLine(x, y + i, x + 2, y + 2 + i);
        p.drawLine(x + 2, y + 2 + i, x + 6, y - 2 + i);
      }
    }
  }
  if (!caption_.isEmpty()) {
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRect(kMark + 2 + 1, 0, width() - kMark - 3, height()), Qt::AlignLeft | Qt::AlignVCenter, caption_);
  }
}

}  // namespace vellum

