// Scrivel: the authoring program.
#include "authoring/AuthoringMain.h"
#include "platform/media/QtMediaPlayer.h"

int main(int argc, char** argv) {
  vellum::RegisterQtMediaPlayer();
  return vellum::RunAuthoring(argc, argv);
}
