// The dialog in which the user chooses one item of a list.
#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

namespace vellum {

class TFlist : public QDialog {
  Q_OBJECT
 public:
  explicit TFlist(QWidget* parent = nullptr);
  ~TFlist() override;

  QListWidget* ListBox() const { return list_; }
  QPushButton* BOk() const { return ok_; }
  QPushButton* BAnnulla() const { return cancel_; }

 private:
  QListWidget* list_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vellum
