// The pop-up list of undo captions: the selection is always a run from the newest step down.
#pragma once
#include <QListWidget>
#include <QPointer>
#include <cstdint>
#include <functional>

namespace vellum {

class TKDXundoList;

class TUndoBox : public QListWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 200;
  explicit TUndoBox(QWidget* anchor);

  // Shows the captions of a list of the history (0: undo, else redo) under anchor, newest first, and
  // takes back the number of steps chosen. nullptr when nothing was taken, when there is no anchor or
  // no step, or while a choice is open.
  // beforeSteps runs once steps were chosen, just before they are taken.
  static QObject* ChooseSteps(TKDXundoList& history, int32_t list, QWidget* anchor,
                              const std::function<void()>& beforeSteps = {});
  // The pop-up list while a choice is open.
  static TUndoBox* Current();

  // Shows the box with the first caption selected; both flags cleared.
  void Open();
  bool Accepted() const { return accepted_; }
  QWidget* Anchor() const { return anchor_; }
  // Hides the box and disables the anchor control.
  void CloseBox();

 Q_SIGNALS:
  void closed();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void SelectThrough(int row);
  QPointer<QWidget> anchor_;
  bool dragging_ = false;
  bool accepted_ = false;
  bool closing_ = false;
};

}  // namespace vellum
