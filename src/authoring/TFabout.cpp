// The about box: the version from the build, a drawn product picture, closing on a click.
#include "authoring/TFabout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <sstream>
#include <string>

#include "common/TextTables.h"
#include "common/system/ProgramProfile.h"

#ifndef VELLUM_VERSION
#define VELLUM_VERSION "0.0.0"
#endif

namespace vellum {

// Splits at dots and reads at most four pieces; further ones are ignored. A piece counts only if
// it is one to three digits with a value below 256, otherwise its part is 0: "2.300.7" gives 2, 0,
// 7, 0.
void ParseProgramVersion(const std::string& text, unsigned (&parts)[4]) {
  for (unsigned& p : parts) p = 0;
  std::istringstream in(text);
  std::string piece;
  for (int i = 0; i < 4 && std::getline(in, piece, '.'); ++i) {
    unsigned v = 0;
    // The length limit keeps a piece whose value would wrap around from passing the range test
    // below.
    bool digits = !piece.empty() && piece.size() <= 3;
    for (char c : piece) {
      if (c < '0' || c > '9') digits = false;
      else v = v * 10 + unsigned(c - '0');
    }
    parts[i] = digits && v < 256 ? v : 0;
  }
}

TFabout::TFabout(bool withOk, QWidget* parent) : QDialog(parent), withOk_(withOk) {
  setObjectName("Fabout");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(420, 250);
  unsigned v[4];
  ParseProgramVersion(VELLUM_VERSION, v);
  // Must come before the label and the credits are built, as both read ProgramVersionText.
  SetProgramVersion(v[0], v[1], v[2], v[3]);
  labelv_ = new QLabel(QString::fromStdString("Version " + ProgramVersionText), this);
  labelv_->setObjectName("labelv");
  labelv_->setGeometry(24, 150, 240, 20);
  QPalette light = labelv_->palette();
  light.setColor(QPalette::WindowText, Qt::white);
  labelv_->setPalette(light);
  bOk_ = new QPushButton("OK", this);
  bOk_->setObjectName("BOk");
  bOk_->setGeometry(320, 206, 80, 28);
  bOk_->setVisible(withOk);
  connect(bOk_, &QPushButton::clicked, this, &QDialog::accept);
  // This strip overlaps the credits button placed below, which is why the button is hidden while
  // the credits run.
  image4_ = QRect(24, 176, 280, 60);
  imageZettar_ = new QPushButton("Credits...", this);
  imageZettar_->setObjectName("ImageZettar");
  imageZettar_->setFlat(true);
  imageZettar_->setCursor(Qt::PointingHandCursor);
  imageZettar_->setPalette(light);
  imageZettar_->setGeometry(18, 210, 90, 24);
  connect(imageZettar_, &QPushButton::clicked, this, &TFabout::ImageZettarClick);
  const std::string name = ProgramName().toStdString();
  credits_ = {name + " " + ProgramVersionText,
              "",
              "Written and read with the same engine:",
              "pages, frames, pictures, tables, forms",
              "and links that open windows of their own.",
              "",
              "Built on Qt, libcurl, libjpeg, giflib,",
              "zlib, libzip and hunspell.",
              "",
              "Thanks to everyone who wrote",
              "the first e-books with it.",
              "",
              ""};
  timer1_.setInterval(kCreditsInterval);
  connect(&timer1_, &QTimer::timeout, this, &TFabout::Timer1Timer);
}

void TFabout::ImageZettarClick() {
  // A splash has nothing to show: the click closes it.
  if (!withOk_) {
    accept();
    return;
  }
  // A second call during a run must not reset the tick count and start the scroll again.
  if (timer1_.isActive()) return;
  imageZettar_->hide();
  // A strip that is not null is also the sign for paintEvent to draw it over the background.
  strip_ = QImage(image4_.size(), QImage::Format_RGB32);
  strip_.fill(Qt::white);
  tick_ = 0;
  // Each line takes 12 / 2 = 6 ticks to scroll by, so the 13 credit lines need 78 ticks, about 1.4
  // seconds at 18 ms each.
  ticks_ = static_cast<int>(credits_.size()) * (kCreditsLine / kCreditsStep);
  timer1_.start();
}

void TFabout::Timer1Timer() {
  const int perLine = kCreditsLine / kCreditsStep;
  // Tick 78 is still drawn; tick 79 ends the run.
  if (++tick_ > ticks_) {
    StopCredits();
    return;
  }
  strip_.fill(Qt::white);
  QPainter p(&strip_);
  p.setFont(QFont("Arial", 8));
  p.setPen(Qt::black);
  const int first = tick_ / perLine;
  for (int line = first; line < first + 10 && line < static_cast<int>(credits_.size()); ++line) {
    const int y = (line - first) * kCreditsLine - (tick_ % perLine) * kCreditsStep;
    p.drawText(QRect(4, y, strip_.width() - 8, kCreditsLine), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(credits_[static_cast<size_t>(line)]));
  }
  p.end();
  update(image4_);
}

// Also called when no credits run: stopping an idle timer and clearing an empty strip change
// nothing.
void TFabout::StopCredits() {
  timer1_.stop();
  strip_ = QImage();
  imageZettar_->show();
  update();
}

void TFabout::closeEvent(QCloseEvent* e) {
  StopCredits();
  QDialog::closeEvent(e);
}

void TFabout::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  // Centred again at each show, within the screen area left free by task bars.
  if (s) move(s->availableGeometry().center() - rect().center());
}

void TFabout::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(0x2b, 0x4a, 0x7a));
  sky.setColorAt(1, QColor(0x10, 0x1c, 0x33));
  p.fillRect(rect(), sky);
  // An open book: two pages and their lines.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf4, 0xee, 0xdc));
  p.drawRoundedRect(QRectF(268, 40, 60, 84), 4, 4);
  p.drawRoundedRect(QRectF(332, 40, 60, 84), 4, 4);
  p.setPen(QPen(QColor(0x9a, 0x8c, 0x6e), 2));
  for (int i = 0; i < 6; ++i) {
    p.drawLine(QPointF(276, 54 + i * 11), QPointF(320, 54 + i * 11));
    p.drawLine(QPointF(340, 54 + i * 11), QPointF(384, 54 + i * 11));
  }
  p.setPen(Qt::white);
  QFont title("Times New Roman", 26, QFont::Bold);
  p.setFont(title);
  // A long program name is cut short rather than run under the picture.
  const QString name = QFontMetrics(title).elidedText(ProgramName(), Qt::ElideRight, 236);
  p.drawText(QRect(24, 60, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, name);
  QFont small("Arial", 9);
  p.setFont(small);
  p.drawText(QRect(24, 110, 240, 30), Qt::AlignLeft | Qt::AlignVCenter, "Hypertext e-books");
  // Drawn after the background and texts so that it covers them; outside a run the strip is null
  // and is skipped.
  if (!strip_.isNull()) p.drawImage(image4_.topLeft(), strip_);
  p.setPen(QPen(QColor(0x8a, 0xa4, 0xcc), 1));
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without the
  // shrink the right and bottom edges would be cut off.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QString TFabout::ProgramName() {
  return CurrentProgramProfile() == ProgramProfile::Reading ? QStringLiteral("Vellumview") : QStringLiteral("Vellumark");
}

// Closes the box with or without the OK button, even in mid-scroll; the push buttons take their
// own presses, so those do not arrive here.
void TFabout::mousePressEvent(QMouseEvent*) {
  StopCredits();
  accept();
}

}  // namespace vellum
