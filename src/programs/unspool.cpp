// Unspool: the head of a self-extracting e-book; lists, shows the licence, installs, starts the reader.
#include <QApplication>
#include <QMessageBox>

#include <csignal>

#include "stub/StubSize.h"
#include "stub/Unspool.h"
#include "stub/ui/StubDialogs.h"

int main(int argc, char** argv) {
  // A file past the file-size limit fails its write (and is reported) instead of killing the setup.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  using namespace vellum::stub;
  const QString self = QCoreApplication::applicationFilePath();
  FileArchiveSource source(self.toStdString());
  if (!source.IsOpen()) {
    QMessageBox::critical(nullptr, "Couldn't open...", self);
    return 1;
  }
  PosixLauncher launcher;
  {
    TSetupDialog setup(source, kArchiveOffset, launcher);
    setup.Start();
    setup.exec();
  }
  if (!source.Close()) QMessageBox::critical(nullptr, "Error", "Error Closing...");
  return 0;
}
