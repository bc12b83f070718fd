// The reading program's run.
#include "reader/ReaderProgram.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>

#include "authoring/TFabout.h"
#include "common/system/BackgroundWrites.h"
#include "platform/Folders.h"
#include "reader/InstanceServer.h"
#include "reader/TMainForm.h"

namespace vellum::reader {

int RunReadingProgram(QApplication& app, StartupContext& context) {
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  const StartRequest request = ParseReadingCommandLine(args);
  if (context.programPath.empty()) context.programPath = QCoreApplication::applicationFilePath().toStdString();
  // The copy that deletes an install folder runs from the temporary folder, which the uninstall that
  // started it clears as it ends: its file is gone, and only the name it was started under tells it.
  if (context.programPath.empty() && !QCoreApplication::arguments().isEmpty())
    context.programPath = QFileInfo(QCoreApplication::arguments().first()).absoluteFilePath().toStdString();
  QApplication::setApplicationName(QString::fromStdString(ReadingApplicationTitle(request)));
  if (!ReadingStartup(request, context)) return 1;
  int code = 0;
  if (request.mode != StartMode::Uninstall && request.mode != StartMode::Delete) {
    QApplication::setApplicationName("Vellumview");
    const std::string folder = ProgramFolder();
    const StartDocument start = ChooseStartDocument(request, folder, [](const std::string& f) {
      return QFileInfo(QString::fromStdString(f)).isFile();
    });
    // A document for a reading program that already runs goes to it as a link.
    if (request.mode == StartMode::Normal && !start.file.empty()) {
      const std::string file = QFileInfo(QString::fromStdString(start.file)).absoluteFilePath().toStdString();
      const std::string text = file + (request.hasPage ? "|" + request.page : std::string());
      if (text.size() <= kMaxLinkText && SendToRunningInstance("SHOW " + text)) return 0;
    }
    // The about box stands in while the window is built; a brochure opens without it.
    QPointer<TFabout> splash;
    if (!request.brochureMode) {
      splash = new TFabout(false);
      splash->show();
      splash->repaint();
    }
    TMainForm form(request, folder);
    form.SetSplash(splash);
    InstanceServer server;
    server.ebookQuery = [&form](const std::string& file, bool close) { return form.ShowsEbook(file, close); };
    server.programQuery = [&form](const std::string& folder, bool close) { return form.RunsFrom(folder, close); };
    if (server.Listen()) QObject::connect(&server, &InstanceServer::ShowLink, &form, &TMainForm::NeedHelpShowLink);
    // The uninstall asks every reading window, the first's and any other's, whether it shows its e-book.
    InstanceServer window;
    window.ebookQuery = server.ebookQuery;
    window.programQuery = server.programQuery;
    window.ListenAlone(WindowSocketPath());
    form.show();
    code = app.exec();
    // The end of the session (or a polite kill) ends the loop with the window still open, and so does the
    // last separate window closed while a link had hidden this one: it closes as it would by File > Exit,
    // keeping the reader's last e-book and recent files.
    if (!form.Closed()) form.close();
    delete splash.data();
  }
  FinishBackgroundWrites();  // the recent documents reach their list before the exit action starts
  RunExitAction(context.exitAction);
  return code;
}

}  // namespace vellum::reader
