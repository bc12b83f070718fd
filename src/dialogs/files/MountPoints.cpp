// The places a file search or a path box starts from: the home folder and the mounted volumes.
#include "dialogs/files/MountPoints.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>

namespace vellum {

std::vector<std::string> MountPoints() {
  std::vector<std::string> points;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady()) continue;
    const QString root = v.rootPath();
    bool system = false;
    for (const char* p : {"/proc", "/sys", "/dev", "/run"})
      if (root == p || root.startsWith(QString(p) + "/")) system = true;
    if (system) continue;
    const std::string path = root.toStdString();
    if (std::find(points.begin(), points.end(), path) == points.end()) points.push_back(path);
  }
  std::sort(points.begin(), points.end());
  return points;
}

std::vector<std::string> SearchPlaces() {
  std::vector<std::string> places{QDir::homePath().toStdString()};
  for (const std::string& p : MountPoints())
    if (p != places.front()) places.push_back(p);
  return places;
}

}  // namespace vellum
