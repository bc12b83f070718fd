// Packs a document into a self-extracting e-book with the authoring program's packing code, for the
// install chain test: PackEbook <document> <output> <EbookUtils folder>.
#include <QCoreApplication>
#include <cstdio>

#include "authoring/packing/SfxPacking.h"
#include "common/system/ProgramProfile.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s document output EbookUtils\n", argv[0]);
    return 2;
  }
  vellum::SetProgramProfile(vellum::ProgramProfile::Authoring);
  QCoreApplication app(argc, argv);
  using namespace vellum::packing;
  const SfxPackValues values{argv[1], SfxOutputName(argv[2]), argv[3]};
  const SfxPackResult r = PackSfxEbook(values, LoadLicenceStatement(values.ebookUtils));
  for (const auto& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (!r.ok) return 1;
  std::printf("%s\n", values.outputPath.c_str());
  return 0;
}
