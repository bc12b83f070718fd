// Making the user's library of objects and recognising it untouched.
#include "authoring/ObjectLibraryFile.h"

#include <filesystem>

#include "common/system/SystemFolders.h"
#include "document/TKDXset.h"
#include "platform/Folders.h"
#include "platform/Streams.h"

namespace vellum {

namespace fs = std::filesystem;

bool SaveNewObjectLibrary(TKDXset& library, const std::string& file) {
  library.NewDocument();
  return library.SaveToFile(file, 2, 0);
}

std::string UserObjectLibraryPath() { return UserBaseFolder("XDG_DATA_HOME", "/.local/share") + "/Custom/default.cus"; }

bool ObjectLibraryAsMade(const std::string& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  try {
    // What the program makes under that name, made again in this process's private folder.
    const fs::path folder = fs::path(GetTempFolder()) / "library-as-made";
    fs::create_directories(folder);
    const fs::path made = folder / fs::path(file).filename();
    TKDXset fresh;
    const bool saved = SaveNewObjectLibrary(fresh, made.string());
    const bool same = saved && fs::file_size(made) == fs::file_size(file) && ReadWholeFile(made.string()) == ReadWholeFile(file);
    fs::remove_all(folder, ec);
    return same;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vellum
