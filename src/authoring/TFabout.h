// The about box: the product picture and version, shown as a splash at start and as "Info" from Help.
#pragma once
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <string>
#include <vector>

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
  // The name the box shows: the program's product name (the authoring or the reading program).
  static QString ProgramName();
  QPushButton* OkButton() const { return bOk_; }
  // The credits: they scroll up through their strip, then the button that starts them comes back. A
  // splash closes instead.
  QPushButton* CreditsButton() const { return imageZettar_; }
  void ImageZettarClick();
  bool CreditsRunning() const { return timer1_.isActive(); }
  const std::vector<std::string>& Credits() const { return credits_; }
  // The strip as last drawn (empty while the credits do not run).
  const QImage& CreditsStrip() const { return strip_; }
  static constexpr int kCreditsStep = 2, kCreditsLine = 12, kCreditsInterval = 18;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Timer1Timer();
  void StopCredits();

  QLabel* labelv_;
  QPushButton* bOk_;
  QPushButton* imageZettar_;
  bool withOk_;
  QRect image4_;  // the strip the credits scroll in
  QTimer timer1_;
  QImage strip_;
  std::vector<std::string> credits_;
  int tick_ = 0, ticks_ = 0;
};

}  // namespace vellum
