// Lectel: the reading program.
#include <QApplication>

#include "convert/ConvertLayer.h"
#include "platform/media/QtMediaPlayer.h"
#include "reader/ReaderProgram.h"
#include "textbox/TextBoxLayer.h"
#include "uninstall/Purgel.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vellum::RegisterTextBoxLayer();
  vellum::RegisterConvertLayer();
  vellum::RegisterLinkedMediaPlayer(VellumMakeMediaBackend);
  vellum::reader::StartupContext context;
  context.checkDeleteFolder = [](const std::string& folder) {
    return vellum::purgel::PurgelFolderArgument(folder, vellum::purgel::HomeFolder());
  };
  context.purgeFolder = vellum::purgel::PurgeFolderTree;
  context.filesNotInstalled = vellum::purgel::FilesNotInstalled;
  context.purgeInstalled = vellum::purgel::PurgeInstalledFiles;
  return vellum::reader::RunReadingProgram(app, context);
}
