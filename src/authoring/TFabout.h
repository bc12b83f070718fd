// The about box: the product picture and version, shown as a splash at start and as "Info" from Help.
#pragma once
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace vellum {

// Version numbers of a "major.minor.release.build" text; missing or unreadable parts are 0.
void ParseProgramVersion(const std::string& text, unsigned (&parts)[4]);

class TFabout : public QDialog {
  Q_OBJECT
 public:
  // withOk: opened from the Help menu (the OK button shows); otherwise the box is a splash.
  explicit TFabout(bool withOk, QWidget* parent = nullptr);
  QLabel* VersionLabel() const { return labelv_; }
  QPushButton* OkButton() const { return bOk_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* labelv_;
  QPushButton* bOk_;
};

}  // namespace vellum
