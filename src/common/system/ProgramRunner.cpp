// Starting outside programs with an argument list and watching for their end.
#include "common/system/ProgramRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/NameText.h"
#include "common/OptionStore.h"
#include "platform/UserPrompts.h"

namespace vellum {

// Finds the command that opens a file, starts it detached and reports its end. The command comes
// from the desktop's default application, a stored program or a question to the user; ExecCommand
// turns a desktop entry's line into arguments. Start launches the process and hands its pid to a
// TProcDoneThread, whose thread waits for the end or for Stop. The handler lives in Shared under a
// mutex, so the main thread can still withdraw it after the worker has queued the call.
struct TProcDoneThread::Shared {
  std::mutex mutex;
  std::function<void()> onDone;
};

namespace {

// A process descriptor becomes readable when the process ends, so Watch can sleep in poll without
// a time-out. -1, as on a kernel without the call, makes Watch fall back to looking at the pid.
int OpenProcessFd(long long pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but may
// not be signalled. The pid > 0 test matters because kill takes 0 and negative numbers as process
// groups.
bool ProcessAlive(long long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

std::string FolderOf(const std::string& path) {
  return QFileInfo(QString::fromLocal8Bit(path.c_str())).absolutePath().toLocal8Bit().toStdString();
}

// On failure the result is null and info.pid stays 0. On success the watcher is already running
// when it is returned, so onDone may be queued before the caller has stored the pointer.
std::unique_ptr<TProcDoneThread> Start(const std::string& program, const QStringList& arguments,
                                       const std::string& folder, ProcessInformation& info,
                                       std::function<void()> onDone) {
  info.pid = 0;
  qint64 pid = 0;
  if (!QProcess::startDetached(QString::fromLocal8Bit(program.c_str()), arguments,
                               QString::fromLocal8Bit(folder.c_str()), &pid) ||
      pid <= 0)
    return nullptr;
  info.pid = pid;
  return std::make_unique<TProcDoneThread>(pid, std::move(onDone));
}

// The value of key in [section] of a desktop-style INI file (the first one); empty when absent.
QString IniValue(const QString& path, const QString& section, const QString& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString current;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith('[') && line.endsWith(']')) {
      // Drops the two brackets: "[Desktop Entry]" has 15 characters and mid(1, 13) leaves "Desktop
      // Entry".
      current = line.mid(1, line.size() - 2);
      continue;
    }
    if (current != section || line.startsWith('#')) continue;
    const qsizetype eq = line.indexOf('=');
    // Only the first "=" separates, so "Exec=app --x=1" gives "app --x=1"; a line starting with
    // "=" has no key and is passed over.
    if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
  }
  return {};
}

// An unset or empty variable gives the fallback. Relative entries are dropped: "/a:b:/c" yields
// "/a" and "/c".
QStringList SearchFolders(const char* variable, const char* fallback) {
  const QByteArray v = qgetenv(variable);
  QStringList out;
  for (const QString& p : QString::fromLocal8Bit(v.isEmpty() ? QByteArray(fallback) : v).split(':', Qt::SkipEmptyParts))
    if (p.startsWith('/')) out << p;
  return out;
}

// The desktop entry of the application that opens files of this type by default; empty when none.
QString DesktopEntryFor(const std::string& file) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromLocal8Bit(file.c_str()));
  if (!type.isValid()) return {};
  QStringList lists;
  const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
  // The order of lists is the order of preference: the user's configuration, the system's
  // configuration, then the data folders.
  lists << (configHome.startsWith('/') ? QString::fromLocal8Bit(configHome) : QDir::homePath() + "/.config") +
               "/mimeapps.list";
  for (const QString& d : SearchFolders("XDG_CONFIG_DIRS", "/etc/xdg")) lists << d + "/mimeapps.list";
  QStringList dataDirs;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  dataDirs << (dataHome.startsWith('/') ? QString::fromLocal8Bit(dataHome) : QDir::homePath() + "/.local/share");
  dataDirs << SearchFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  for (const QString& d : dataDirs) lists << d + "/applications/mimeapps.list" << d + "/applications/defaults.list";
  QStringList names{type.name()};
  names << type.parentMimeTypes();
  // The type is the outer loop, so a default for the exact type in the last list still wins over
  // one for a parent type in the first list.
  for (const QString& name : names) {
    for (const QString& list : lists) {
      for (const QString& id : IniValue(list, "Default Applications", name).split(';', Qt::SkipEmptyParts)) {
        // A desktop id names a file of an applications folder; it never climbs out of one.
        if (id.contains('/')) continue;
        for (const QString& d : dataDirs) {
          const QString entry = d + "/applications/" + id.trimmed();
          // An entry that is not installed, or has no Exec line, is passed over and the search
          // goes on with the next folder, id or list.
          if (QFileInfo(entry).isFile() && !IniValue(entry, "Desktop Entry", "Exec").isEmpty()) return entry;
        }
      }
    }
  }
  return {};
}

// The command of a desktop entry for the file, with its own path for %k.
std::vector<std::string> DesktopCommandFor(const std::string& file) {
  const QString entry = DesktopEntryFor(file);
  if (entry.isEmpty()) return {};
  return ExecCommand(IniValue(entry, "Desktop Entry", "Exec"), file, IniValue(entry, "Desktop Entry", "Icon"),
                     IniValue(entry, "Desktop Entry", "Name"), entry);
}

}  // namespace

// Works in three steps: undo the key file's escapes, split the line at unquoted white space, then
// replace the field codes in each word. Since codes are replaced after the split, a path with
// spaces stays one argument: "viewer --open %f" with "/tmp/a b.txt" gives "viewer", "--open" and
// "/tmp/a b.txt". No shell takes part.
std::vector<std::string> ExecCommand(const QString& exec, const std::string& file, const QString& icon,
                                     const QString& name, const QString& entryPath) {
  // The key file's own escapes come first.
  QString value;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    // An unknown escape keeps its backslash, since the quoting step below may need it, as in "\$".
    // A lone backslash at the end is kept too.
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      const QChar n = exec[++i];
      if (n == 's') value += ' ';
      else if (n == 'n') value += '\n';
      else if (n == 't') value += '\t';
      else if (n == 'r') value += '\r';
      else if (n == '\\') value += '\\';
      else value += QString('\\') + n;
    } else {
      value += exec[i];
    }
  }
  const QString path = QString::fromLocal8Bit(file.c_str());
  std::vector<QString> out;
  bool fileGiven = false;
  // One word with its field codes: a file code standing alone gives the file (or nothing), %i two
  // arguments; codes inside a word are replaced in place.
  auto addWord = [&](const QString& word) {
    if (word == "%f" || word == "%F" || word == "%u" || word == "%U") {
      // Set even when there is no path: the line has named the place of the file, so nothing is
      // appended at the end.
      fileGiven = true;
      if (!path.isEmpty()) out.push_back(path);
      return;
    }
    if (word == "%i") {
      if (!icon.isEmpty()) {
        out.push_back("--icon");
        out.push_back(icon);
      }
      return;
    }
    QString w;
    for (qsizetype i = 0; i < word.size(); ++i) {
      // A "%" at the end of a word has no code after it and stays as it is.
      if (word[i] != '%' || i + 1 >= word.size()) {
        w += word[i];
        continue;
      }
      const QChar code = word[++i];
      if (code == '%') w += '%';
      else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
        // "--file=%f" with "/tmp/a.txt" becomes the single argument "--file=/tmp/a.txt".
        w += path;
        fileGiven = true;
      }
      else if (code == 'c') w += name;
      else if (code == 'k') w += entryPath;
      // Other codes (deprecated or unknown) stand for nothing.
    }
    // A word whose codes all expand to nothing, such as "%c" without a name, adds no argument.
    if (!w.isEmpty()) out.push_back(w);
  };
  QString word;
  bool inWord = false, quoted = false;
  auto endWord = [&] {
    if (!inWord) return;
    addWord(word);
    word.clear();
    inWord = quoted = false;
  };
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (quoted) {
      // Inside quotes, a backslash escapes only the double quote, backquote, dollar sign and
      // backslash; before other characters it stands for itself.
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < value.size() && QString("\"`$\\").contains(value[i + 1])) {
        word += value[++i];
      } else {
        word += c;
      }
    } else if (c == '"') {
      // A quote does not end the word it appears in: a"b c"d is the one word "ab cd".
      inWord = quoted = true;
    } else if (c.isSpace()) {
      endWord();
    } else {
      inWord = true;
      word += c;
    }
  }
  // The last word has no white space after it to end it, so it is added here.
  endWord();
  // An application whose line names no file still gets the one it is asked to open.
  if (!fileGiven && !path.isEmpty() && !out.empty()) out.push_back(path);
  std::vector<std::string> result;
  for (const QString& a : out) result.push_back(a.toLocal8Bit().toStdString());
  return result;
}

TProcDoneThread::TProcDoneThread(long long pid, std::function<void()> onDone)
    : shared_(std::make_shared<Shared>()), ended_(std::make_shared<std::atomic<bool>>(false)) {
  // The handler and the pipe must be in place before the thread starts, as Watch uses both. If the
  // pipe fails, both ends are -1, which poll ignores and the destructor does not close.
  shared_->onDone = std::move(onDone);
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  thread_ = std::thread([this, pid] { Watch(pid); });
}

// The pipe is closed only after the join, because Watch polls its reading end until it returns.
TProcDoneThread::~TProcDoneThread() {
  Stop();
  Join();
  for (int fd : stopPipe_)
    if (fd >= 0) ::close(fd);
}

// The handler is removed before the thread is woken, so a call already queued in the main thread
// finds nothing to run. The byte is never read: the pipe stays readable, and a stop sent before
// Watch reaches poll is still seen.
void TProcDoneThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->onDone = nullptr;
  }
  if (stopPipe_[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &c, 1);
  }
}

void TProcDoneThread::Join() {
  // The test lets Join be called again after the thread has been joined.
  if (thread_.joinable()) thread_.join();
}

void TProcDoneThread::Watch(long long pid) {
  const int pidfd = OpenProcessFd(pid);
  bool ended = false;
  for (;;) {
    pollfd fds[2] = {{stopPipe_[0], POLLIN, 0}, {pidfd, POLLIN, 0}};
    // Without a process descriptor the process is looked at every 100 ms.
    const int n = ::poll(fds, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 100);
    // An interrupted poll leaves revents at the zeros set above, so with a process descriptor the
    // loop simply waits again.
    if (n < 0 && errno != EINTR) break;
    // Looked at before the process, so when both are ready the stop wins and the end is not
    // recorded.
    if (fds[0].revents) break;
    if (pidfd >= 0 ? (fds[1].revents != 0) : !ProcessAlive(pid)) {
      ended = true;
      break;
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  if (!ended) return;
  // Recorded before the handler is looked at, so the flag is set even when no handler is left.
  ended_->store(true);
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    handler = shared_->onDone;
  }
  // This copy only decides whether queuing is worthwhile; the queued call reads the handler
  // afresh.
  if (!handler || !QCoreApplication::instance()) return;
  // The handler runs in the main thread unless it was removed meanwhile.
  std::weak_ptr<Shared> weak = shared_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak] {
        // The call may run after the watcher is gone, hence the weak pointer. The handler is
        // copied under the lock and called outside it, so it may itself call Stop, which takes the
        // same mutex.
        std::function<void()> h;
        if (auto s = weak.lock()) {
          std::lock_guard<std::mutex> lock(s->mutex);
          h = s->onDone;
        }
        if (h) h();
      },
      Qt::QueuedConnection);
}

std::string AskForProgram() {
  FileQuestion q;
  q.mode = FileQuestion::Open;
  q.caption = "Choose application:";
  q.filter = "All files (*)|*";
  if (!Prompts().ChooseFile(q)) return {};
  return q.fileName;
}

std::string DesktopProgramFor(const std::string& file) {
  const std::vector<std::string> command = DesktopCommandFor(file);
  return command.empty() ? std::string() : command[0];
}

std::vector<std::string> FindOpeningCommand(const std::string& file) {
  const std::string ext = FileExtensionOf(file);  // with its dot, as the "ext" keys are named
  std::string program;
  // The shell modes ask the user only when the desktop offers no command. That command is returned
  // whole, because ExecCommand has already placed the file in it; a chosen or stored program gets
  // the file as its one argument. A cancelled question gives an empty command.
  switch (GetExtensionOpenMode(ext, OpenModeShell2)) {
    case OpenModeAsk: program = AskForProgram(); break;
    case OpenModeShell:
    case OpenModeShell2: {
      std::vector<std::string> command = DesktopCommandFor(file);
      if (!command.empty()) return command;
      program = AskForProgram();
      break;
    }
    case OpenModeStoredProgram: program = GetExtensionProgram(ext); break;
    default: break;
  }
  if (program.empty()) return {};
  return {program, file};
}

std::string FindOpeningProgram(const std::string& file) {
  const std::vector<std::string> command = FindOpeningCommand(file);
  return command.empty() ? std::string() : command[0];
}

std::unique_ptr<TProcDoneThread> OpenWithProgram(const std::string& file, ProcessInformation& info,
                                                 std::function<void()> onDone) {
  // Cleared first, so each null result leaves the pid at 0.
  info.pid = 0;
  const std::vector<std::string> command = FindOpeningCommand(file);
  if (command.empty() || command[0].empty()) return nullptr;
  QStringList arguments;
  // Element 0 is the program itself, so the arguments start at 1.
  for (size_t i = 1; i < command.size(); ++i) arguments << QString::fromLocal8Bit(command[i].c_str());
  return Start(command[0], arguments, FolderOf(file), info, std::move(onDone));
}

std::vector<std::string> DesktopOpeningCommand(const std::string& file) { return DesktopCommandFor(file); }

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return false;
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromLocal8Bit(a.c_str());
  qint64 pid = 0;
  // No watcher is made, so the end goes unreported; the empty folder lets the program inherit the
  // current one.
  return QProcess::startDetached(QString::fromLocal8Bit(program.c_str()), list, QString(), &pid) && pid > 0;
}

std::unique_ptr<TProcDoneThread> LaunchProgram(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::string& file, ProcessInformation& info,
                                               std::function<void()> onDone) {
  info.pid = 0;
  if (program.empty()) return nullptr;
  // The file goes last and its folder becomes the working folder: "-n" with "/tmp/a.txt" runs in
  // "/tmp" with the arguments "-n" and "/tmp/a.txt".
  if (!file.empty() && !arguments.empty()) {
    QStringList list;
    for (const std::string& a : arguments) list << QString::fromLocal8Bit(a.c_str());
    list << QString::fromLocal8Bit(file.c_str());
    return Start(program, list, FolderOf(file), info, std::move(onDone));
  }
  return Start(program, {}, FolderOf(program), info, std::move(onDone));
}

std::unique_ptr<TProcDoneThread> StartWatchedProgram(const std::string& program, const std::vector<std::string>& arguments,
                                                     const std::string& folder, ProcessInformation& info,
                                                     std::function<void()> onDone) {
  info.pid = 0;
  if (program.empty()) return nullptr;
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromLocal8Bit(a.c_str());
  // The caller chooses the working folder here, and the arguments are passed on with nothing
  // added.
  return Start(program, list, folder, info, std::move(onDone));
}

// The handler is withdrawn before the process is looked at, so an end noticed from here on is not
// reported. The result is false only when a pid was recorded and that process is gone; a pid of 0
// gives true.
bool StopProgramWatch(const ProcessInformation& info, TProcDoneThread* watcher) {
  if (watcher) watcher->Stop();
  if (info.pid == 0) return true;
  return ProcessAlive(info.pid);
}

}  // namespace vellum
