// The base of the form views built around one inner Qt control (edit, text area, list, combo list, push
// button): the control fills the view, works only in reading mode and opens the kind's menu.
#pragma once
#include <QPointer>

#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

class TMyyFieldView : public TMyyVisual {
  Q_OBJECT
 public:
  explicit TMyyFieldView(QWidget* parent = nullptr);

  void SetReadOnly(bool on) override;
  void SetInactive(bool on) override;
  // The frame set's properties event with the view, then (unless the view says otherwise) the base
  // double-click handling.
  void DblClick() override;

  QWidget* Inner() const { return inner_.data(); }
  // The frame set's menu for the object's kind: inputs, server-filled fields, buttons.
  QMenu* KindMenu() const;
  // Whether the inner control takes the mouse and the keys now: in reading mode, where a page's forms
  // are filled in; while editing, a click selects and drags the field like any object.
  bool InnerLive() const { return IsReadOnly(); }

 protected:
  // Takes the control as the view's inner control (a child of the view).
  void SetInner(QWidget* inner);
  // Applies the hint to the view and its inner control.
  void SetHint(const std::string& hint);
  // Whether a double click goes on to the base handling (lists and combo lists do not).
  virtual bool DblClickGoesOn() const { return true; }
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The inner control paints the view.
  void paintEvent(QPaintEvent*) override {}
  // Binds the kind's menu to the view and the inner control.
  void BindKindMenu();

 private:
  void ApplyInnerMode();
  QPointer<QWidget> inner_;
};

}  // namespace vellum
