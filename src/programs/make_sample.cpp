// Writes the sample e-book that is installed beside the authoring program.
#include <QGuiApplication>
#include <cstdio>

#include "authoring/SampleEbook.h"
#include "common/system/ProgramProfile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output.kdx\n", argv[0]);
    return 2;
  }
  vellum::SetProgramProfile(vellum::ProgramProfile::Authoring);
  QGuiApplication app(argc, argv);  // the picture is drawn with Qt
  return vellum::WriteSampleEbook(argv[1]) ? 0 : 1;
}
