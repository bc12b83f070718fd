// Lectel: the reading program.
#include <QApplication>

#include "convert/ConvertLayer.h"
#include "platform/Folders.h"
#include "platform/SessionSignals.h"
#include "platform/media/QtMediaPlayer.h"
#include "reader/ReaderProgram.h"
#include "textbox/TextBoxLayer.h"
#include "uninstall/Purgel.h"

int main(int argc, char** argv) {
  vellum::KeepToolkitSettingsWithOurs();
  QApplication app(argc, argv);
  vellum::EndOnSessionSignals();
  vellum::RegisterTextBoxLayer();
  vellum::RegisterConvertLayer();
  vellum::RegisterLinkedMediaPlayer(VellumMakeMediaBackend);
  vellum::reader::StartupContext context;
  context.checkDeleteFolder = [](const std::string& folder) {
    return vellum::purgel::PurgelFolderArgument(folder, vellum::purgel::HomeFolder());
  };
  // Both purges follow the folder's marker, as the uninstaller does: one that held the reader's files
  // before keeps them; the folders the installation made above it go when they are empty.
  context.purgeFolder = [](const std::string& folder) {
    vellum::purgel::PurgeInstallation(folder, vellum::purgel::HomeFolder(), false);
  };
  context.filesNotInstalled = vellum::purgel::FilesNotInstalled;
  context.purgeInstalled = [](const std::string& folder) {
    vellum::purgel::PurgeInstallation(folder, vellum::purgel::HomeFolder(), true);
  };
  context.deleteRefusal = [](const std::string& folder) {
    return vellum::purgel::PurgelFolderRefusal(folder, vellum::purgel::HomeFolder());
  };
  context.folderHeldOtherFiles = vellum::purgel::FolderHeldOtherFiles;
  context.filesLeft = vellum::purgel::FilesLeftIn;
  context.installedFiles = vellum::purgel::InstalledFiles;
  context.ebooksThatGo = vellum::purgel::EbooksThatGo;
  return vellum::reader::RunReadingProgram(app, context);
}
