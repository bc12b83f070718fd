// Temporary and program-menu folders on Linux.
#include "common/system/SystemFolders.h"

#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"

namespace vellum {

// Takes the temp folder from the platform layer and the program-menu folder from the environment.
// Only the temp folder touches the disk: it is checked on each call and made again when missing.
std::string GetTempFolder() {
  const std::string folder = PrivateTempFolder();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) throw EFolderError("Unable to create directory");
    // Creation leaves the mode to the umask, so a folder just made is narrowed to its owner here.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  }
  return folder + "/";
}

std::string GetProgramsFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over and HOME is tried next.
  if (xdg && *xdg == '/') return std::string(xdg) + "/applications";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/share/applications";
  return std::string();
}

}  // namespace vellum
