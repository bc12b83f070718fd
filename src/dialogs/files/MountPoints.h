// The places a file search or a path box starts from: the home folder and the mounted volumes.
#pragma once
#include <string>
#include <vector>

namespace vellum {

// The mounted volumes that hold files (the system's own pseudo file systems left out), root first.
std::vector<std::string> MountPoints();
// The home folder, then the mount points; each once.
std::vector<std::string> SearchPlaces();

}  // namespace vellum
