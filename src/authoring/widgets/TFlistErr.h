// The dialog that lists error lines (for example the errors of a save that failed).
#pragma once
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace vellum {

class TFlistErr : public QDialog {
  Q_OBJECT
 public:
  explicit TFlistErr(QWidget* parent = nullptr);

  // Lines are Windows-1252 bytes, as the document model keeps them.
  void SetErrors(const std::vector<std::string>& lines);
  QListWidget* ListaErr() const { return list_; }
  QLabel* Label1() const { return label_; }
  QPushButton* BOk() const { return ok_; }
  QPushButton* BAnnulla() const { return cancel_; }

 private:
  QLabel* label_;
  QListWidget* list_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vellum
