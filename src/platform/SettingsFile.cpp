// Reading the programs' own files: regular files of a bounded size only.
#include "platform/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/RegularFile.h"
#include "platform/UserPrompts.h"
#include "platform/Win1252.h"

namespace vellum {

namespace {

// Loads a whole file into a string, turning away what is not a regular file and renaming one that
// is over the limit. ReadSettingsFile goes from the path to an open descriptor and takes the size
// from the descriptor. What the user should know becomes a text for TellSettingsProblem, whose set
// of texts already told is shared by all threads until the process ends.
std::string Megabytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// The free name the file is set aside under.
std::string SetAsideName(const std::string& path) {
  // The names tried run from ".too-large" through ".too-large-2" to ".too-large-999"; an empty
  // result means none was found free.
  for (int n = 1; n < 1000; ++n) {
    const std::string name = path + ".too-large" + (n == 1 ? std::string() : "-" + std::to_string(n));
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as taken and the rename cannot
    // replace it.
    if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
  }
  return {};
}

}  // namespace

void TellSettingsProblem(const std::string& utf8Text) {
  static std::mutex m;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> guard(m);
    if (!told.insert(utf8Text).second) return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    std::fprintf(stderr, "%s\n", utf8Text.c_str());
    return;
  }
  const std::string text = FromUnicode(QString::fromStdString(utf8Text));
  // The box is queued to the thread of the application object, so the lambda holds its own copy of
  // the text: the caller has long returned when it runs.
  QMetaObject::invokeMethod(
      app, [text] { Prompts().Message({PromptKind::Warning, "Settings", text, PromptButtons::Ok}); },
      Qt::QueuedConnection);
}

SettingsFileRead ReadSettingsFile(const std::string& path, std::string& out, int64_t limit) {
  out.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? SettingsFileRead::Missing : SettingsFileRead::Unreadable;
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) {
    // A folder in the file's place is told by the write that cannot replace it; a device, a pipe or a
    // socket is told here, since reading it could hang or never end.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      TellSettingsProblem("The settings file " + path +
                          " is not a file (a device, a pipe or a socket stands in its place): it was not read, and "
                          "settings changed now cannot be kept until it is removed.");
      return SettingsFileRead::NotAFile;
    }
    return SettingsFileRead::Unreadable;
  }
  // From here st describes the open file, not whatever the path named at the earlier stat.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return SettingsFileRead::Unreadable;
  }
  if (st.st_size > limit) {
    ::close(fd);
    const std::string aside = SetAsideName(path);
    if (!aside.empty() && ::rename(path.c_str(), aside.c_str()) == 0) {
      // Megabytes rounds up: one byte over a 16 MB limit is told as 17 MB against 16 MB.
      TellSettingsProblem("The settings file " + path + " is " + Megabytes(st.st_size) + ", more than settings ever take (" +
                          Megabytes(limit) + "): it was set aside as " + aside +
                          " and the program starts with fresh settings.");
    } else {
      TellSettingsProblem("The settings file " + path + " is " + Megabytes(st.st_size) + ", more than settings ever take (" +
                          Megabytes(limit) + "): it was not read, and it could not be set aside.");
    }
    return SettingsFileRead::SetAside;
  }
  // The size is fixed here: a file that shrinks meanwhile hits a read of 0 and is Unreadable, and
  // an empty file skips the loop and is Read.
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) return SettingsFileRead::Unreadable;
  // Assigned only after the last byte, so a failed read leaves out empty.
  out = std::move(bytes);
  return SettingsFileRead::Read;
}

}  // namespace vellum
