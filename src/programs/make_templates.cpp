// Writes the e-book templates that are installed beside the authoring program (HypTemplates).
#include <QGuiApplication>
#include <cstdio>

#include "authoring/HypTemplates.h"
#include "common/system/ProgramProfile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  vellum::SetProgramProfile(vellum::ProgramProfile::Authoring);
  QGuiApplication app(argc, argv);
  return vellum::WriteHypTemplates(argv[1]) ? 0 : 1;
}
