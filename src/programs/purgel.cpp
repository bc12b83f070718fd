// Purgel: deletes an installed program folder after the removed program has ended.
#include <QCoreApplication>

#include <chrono>
#include <string>
#include <vector>

#include "install/InstallRecords.h"
#include "uninstall/Purgel.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return vellum::purgel::PurgelMain(args, std::chrono::milliseconds(5000), vellum::purgel::HomeFolder(),
                                    vellum::install::ForgetInstallFolder);
}
