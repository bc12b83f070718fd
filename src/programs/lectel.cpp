// Lectel: the reading program.
#include <QApplication>

#include <unistd.h>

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
  // The folders above the install folder that the installation made go with it when they are empty.
  const auto withMadeParents = [](void (*purge)(const std::string&)) {
    return [purge](const std::string& folder) {
      const size_t levels = vellum::purgel::MadeParentLevels(folder);
      purge(folder);
      if (levels > 0 && ::access(folder.c_str(), F_OK) != 0)
        vellum::purgel::RemoveEmptyParents(folder, levels, vellum::purgel::HomeFolder());
    };
  };
  context.purgeFolder = withMadeParents(vellum::purgel::PurgeFolderTree);
  context.filesNotInstalled = vellum::purgel::FilesNotInstalled;
  context.purgeInstalled = withMadeParents(vellum::purgel::PurgeInstalledFiles);
  context.deleteRefusal = [](const std::string& folder) {
    return vellum::purgel::PurgelFolderRefusal(folder, vellum::purgel::HomeFolder());
  };
  context.folderHeldOtherFiles = vellum::purgel::FolderHeldOtherFiles;
  context.filesLeft = vellum::purgel::FilesLeftIn;
  return vellum::reader::RunReadingProgram(app, context);
}
