// Writes the sample e-book and the demonstration e-book that are installed beside the programs.
#include <QGuiApplication>
#include <cstdio>

#include "authoring/SampleEbook.h"
#include "common/system/ProgramProfile.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s output.kdx [demo.kdx]\n", argv[0]);
    return 2;
  }
  vellum::SetProgramProfile(vellum::ProgramProfile::Authoring);
  QGuiApplication app(argc, argv);  // the picture is drawn with Qt
  if (!vellum::WriteSampleEbook(argv[1])) return 1;
  return argc == 3 && !vellum::WriteDemoEbook(argv[2]) ? 1 : 0;
}
