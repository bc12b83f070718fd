// The small list that drops down under a button of the wrapper editor to pick a parameter or a file.
#pragma once
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <QAbstractButton>

namespace vellum {

class TFloatListBox : public QListWidget {
  Q_OBJECT
 public:
  // A pop-up list for the button, 200 pixels wide, not shown yet.
  TFloatListBox(const QStringList& items, QAbstractButton* button);

  // Shows the list just below the button (above it when there is no room below, its right edge at the
  // button's when it would leave the screen on the right), item 0 selected.
  void ShowBelowButton();
  // The list's place for a button rectangle and a screen, both in screen coordinates.
  static QRect PlaceFor(const QRect& button, const QRect& screen, int width, int height);

  QAbstractButton* Button() const { return button_.data(); }
  bool Closed() const { return closed_; }

 Q_SIGNALS:
  // Sent once when the list closes: the chosen row, -1 without a choice.
  void Chosen(int row);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void Close(bool withChoice);

  QPointer<QAbstractButton> button_;
  bool closed_ = false;
};

}  // namespace vellum
