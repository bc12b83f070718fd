// The progress window of a long import, with its Stop button.
#include "convert/ConversionProgress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QString>
#include <algorithm>


namespace vellum {

int ConversionProgress::ShowAfterMs = 500;

ConversionProgress::ConversionProgress(TKDXconv& converter, const std::string& fileName, QWidget* parent)
    : converter_(converter), previous_(converter.OnExpProgress) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (!parent) parent = QApplication::activeWindow();
  window_ = new QProgressDialog(parent);
  window_->setWindowTitle(QStringLiteral("Import"));
  window_->setLabelText(QStringLiteral("Importing %1...").arg(QString::fromStdString(fileName)));
  window_->setCancelButtonText(QStringLiteral("Stop"));
  window_->setWindowModality(Qt::WindowModal);
  window_->setAutoClose(false);
  window_->setAutoReset(false);
  window_->setMinimumDuration(ShowAfterMs);
  window_->setRange(0, 0);
  window_->setValue(0);
  QObject::connect(window_.data(), &QProgressDialog::canceled, window_.data(), [this] {
    converter_.StopRequested = true;
    window_->setLabelText(QStringLiteral("Stopping..."));
  });
  converter_.OnExpProgress = [this](QObject* sender, int pag, int tot, int phase) {
    Report(pag, tot, phase);
    if (previous_) previous_(sender, pag, tot, phase);
  };
}

ConversionProgress::~ConversionProgress() {
  converter_.OnExpProgress = previous_;
  delete window_.data();
}

void ConversionProgress::Report(int pag, int tot, int phase) {
  // The run's report comes next: the window goes rather than stand over it.
  if (phase == kProgressEnded) {
    delete window_.data();
    return;
  }
  if (!window_ || converter_.StopRequested) return;
  // Reading one large file counts kilobytes; the other phases count files or pages.
  if (tot > 0) {
    window_->setRange(0, tot);
    window_->setValue(std::min(pag, tot));
  } else {
    window_->setRange(0, 0);
    window_->setValue(0);
  }
  if (phase == 5 && tot > 0)
    window_->setLabelText(window_->labelText().section('\n', 0, 0) + QStringLiteral("\n%1 of %2 KB read").arg(pag).arg(tot));
}

}  // namespace vellum
