// What an installation registered with the desktop and that still names its folder, taken away with it.
#pragma once
#include <string>
#include <vector>

namespace vellum::purgel {

// Removes the desktop's registrations of the programs in the folder (an absolute path): every menu entry
// of ours (vellum-*.desktop in the user's applications folder) whose working folder lies in it, the
// default of the e-book type that names one of them and, when the type then has no handler of ours
// left, its MIME package; another handler entry of ours whose program is still there becomes the
// default instead. The desktop's caches are made again (or go with the last entry). Returns the file
// names of the entries removed.
std::vector<std::string> UnregisterFolder(const std::string& folder);

}  // namespace vellum::purgel
