// Scrivel: the authoring program.
#include "authoring/AuthoringMain.h"
#include "dialogs/DialogPackages.h"
#include "platform/Folders.h"
#include "platform/media/QtMediaPlayer.h"

// Makes three set-up calls, then hands the command line to RunAuthoring, whose result is the exit
// code.
int main(int argc, char** argv) {
  vellum::KeepToolkitSettingsWithOurs();
  vellum::RegisterQtMediaPlayer();
  vellum::RegisterDialogPackages();
  return vellum::RunAuthoring(argc, argv);
}
