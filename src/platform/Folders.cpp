// Private temp folder, program folder and user folders.
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vellum {
namespace fs = std::filesystem;

namespace {
std::mutex gTempMutex;
std::string gTempFolder;
std::atomic<unsigned> gCounter{0};

void RemoveTempAtExit() {
  if (!gTempFolder.empty()) RemoveFolderTree(gTempFolder);
}

std::string UniqueSuffix() {
  static std::mt19937 rng{std::random_device{}()};
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(digits[rng() % 36]);
  return s + std::to_string(gCounter++);
}
}  // namespace

std::string PrivateTempFolder() {
  std::lock_guard<std::mutex> lock(gTempMutex);
  if (gTempFolder.empty()) {
    std::string base = QDir::tempPath().toStdString();
    std::string tmpl = base + "/vellum-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      tmpl = "/tmp/vellum-XXXXXX";
      // Never fall back to the shared temp folder: names there are predictable and open to others.
      if (!mkdtemp(tmpl.data())) return std::string();
    }
    gTempFolder = tmpl;
    std::atexit(RemoveTempAtExit);
  }
  return gTempFolder;
}

std::string MakePrivateWorkFolder(const std::string& prefix) {
  const std::string base = PrivateTempFolder();
  if (base.empty()) return std::string();
  for (int tries = 0; tries < 100; ++tries) {
    std::string path = base + "/" + prefix + UniqueSuffix();
    if (::mkdir(path.c_str(), 0700) == 0) return path;
  }
  return std::string();
}

std::string PrivateTempFileName(const std::string& prefix, const std::string& extension) {
  const std::string base = PrivateTempFolder();
  if (base.empty()) return std::string();
  for (;;) {
    std::string path = base + "/" + prefix + UniqueSuffix() + extension;
    if (::access(path.c_str(), F_OK) != 0) return path;
  }
}

std::string ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string UserBaseFolder(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  std::string base;
  if (xdg && *xdg == '/') base = xdg;
  else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : ".") + fallback;
  }
  return base + "/vellum";
}

std::string UserDataFolder() {
  const std::string folder = UserBaseFolder("XDG_DATA_HOME", "/.local/share");
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string FindDataFile(const std::string& relative) {
  const std::string user = UserDataFolder() + "/" + relative;
  std::error_code ec;
  if (fs::exists(user, ec)) return user;
  const std::string beside = ProgramFolder() + "/" + relative;
  if (fs::exists(beside, ec)) return beside;
  return user;
}

std::string UserName() {
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  const char* u = std::getenv("USER");
  return u ? u : "";
}

bool RemoveFolderTree(const std::string& folder) {
  std::error_code ec;
  // remove_all removes symbolic links themselves and never descends through them.
  fs::remove_all(fs::path(folder), ec);
  return !ec && !fs::exists(fs::symlink_status(folder, ec));
}

void KeepToolkitSettingsWithOurs() {
  const QString folder = QString::fromStdString(UserBaseFolder("XDG_CONFIG_HOME", "/.config"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

}  // namespace vellum
