// Private temp folder, program folder and user folders.
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellum {
namespace fs = std::filesystem;

namespace {
std::mutex gTempMutex;
std::string gTempFolder;
std::atomic<unsigned> gCounter{0};

// What a signal handler needs of the private folder, readable there without a lock: its path, and the
// process that made it (a forked child that ends through exit() leaves its parent's folder alone).
char gTempPath[PATH_MAX];
std::atomic<pid_t> gTempOwner{0};

// The process groups started by this process that may still write into the private folder.
constexpr int kKeptGroups = 32;
std::atomic<pid_t> gKeptGroups[kKeptGroups];
// Set once the process ends: a group started from then on is ended at once.
std::atomic<bool> gEndingGroups{false};

// Milliseconds on the monotonic clock (safe in a signal handler).
long long NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
  timespec t{0, ms * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The directory entries of fd, read by the system call itself (opendir is not safe in a signal handler);
// each name is handed to onEntry, "." and ".." left out. False when the folder could not be read.
template <typename OnEntry>
bool ReadEntries(int fd, OnEntry onEntry) {
  alignas(8) char buffer[2048];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) return n == 0;
    for (long at = 0; at < n;) {
      // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
      unsigned short length;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      if (length == 0) return false;
      const char* name = buffer + at + 19;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) onEntry(name);
      at += length;
    }
  }
}

// Hands the id (as its /proc name) and state letter of every process of the group to onProcess.
template <typename OnProcess>
void ForEachGroupProcess(pid_t group, OnProcess onProcess) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  ReadEntries(proc, [&](const char* name) {
    if (name[0] < '0' || name[0] > '9') return;
    char path[64] = "/proc/";
    std::strncat(path, name, 40);
    std::strcat(path, "/stat");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char stat[512];
    const ssize_t n = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (n <= 0) return;
    stat[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, so the fields after its last ")".
    const char* nameEnd = std::strrchr(stat, ')');
    if (!nameEnd || nameEnd[1] != ' ') return;
    const char state = nameEnd[2];
    const char* p = nameEnd + 3;
    long fields[2] = {0, 0};
    for (long& f : fields) {
      while (*p == ' ') ++p;
      bool negative = *p == '-';
      if (negative) ++p;
      while (*p >= '0' && *p <= '9') f = f * 10 + (*p++ - '0');
      if (negative) f = -f;
    }
    if (fields[1] == group) onProcess(name, state);
  });
  ::close(proc);
}

// Whether a process of the group still runs: a zombie waiting for its parent counts as ended.
bool GroupRuns(pid_t group) {
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  bool runs = false;
  bool listed = false;
  ForEachGroupProcess(group, [&](const char*, char state) {
    listed = true;
    if (state != 'Z' && state != 'X') runs = true;
  });
  // Without /proc to read, a group that still takes signals is taken for running.
  return runs || (!listed && ::access("/proc/self", F_OK) != 0);
}

// The sockets with a name on disk at which a group's processes listen. A process ended at once leaves
// its socket's name behind (the office program's pipe in the shared temp folder among them), so what
// the group listened at is noted before it is ended, and removed after it. Fixed buffers and system calls
// only: this runs in a signal handler too.
struct ListeningSockets {
  static constexpr int kMax = 8;
  char paths[kMax][sizeof(sockaddr_un::sun_path)];
  int count = 0;
};

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

unsigned long ParseNumber(const char*& p, int base) {
  while (*p == ' ') ++p;
  unsigned long v = 0;
  for (;; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else break;
    v = v * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
  }
  return v;
}

void NoteListeningSockets(pid_t group, ListeningSockets& out) {
  // The socket inodes the group's processes hold ("socket:[inode]" among their open files).
  constexpr int kMaxInodes = 256;
  unsigned long inodes[kMaxInodes];
  int inodeCount = 0;
  ForEachGroupProcess(group, [&](const char* pid, char) {
    char path[64] = "/proc/";
    std::strncat(path, pid, 40);
    std::strcat(path, "/fd");
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ReadEntries(dir, [&](const char* fd) {
      char target[64];
      const ssize_t n = ::readlinkat(dir, fd, target, sizeof target - 1);
      if (n <= 0 || inodeCount == kMaxInodes) return;
      target[n] = '\0';
      if (!StartsWith(target, "socket:[")) return;
      const char* p = target + 8;
      inodes[inodeCount++] = ParseNumber(p, 10);
    });
    ::close(dir);
  });
  if (inodeCount == 0) return;
  // Their lines in the system's list of local sockets: "Num: RefCount Protocol Flags Type St Inode Path";
  // a listening one has the accepting flag (0x10000) and a path from the root.
  const int fd = ::open("/proc/net/unix", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  size_t held = 0;
  for (bool more = true; more;) {
    const ssize_t n = ::read(fd, buffer + held, sizeof buffer - 1 - held);
    more = n > 0;
    if (more) held += static_cast<size_t>(n);
    size_t start = 0;
    for (size_t i = 0; i < held; ++i) {
      if (buffer[i] != '\n' && (more || i + 1 < held)) continue;
      if (buffer[i] == '\n') buffer[i] = '\0';
      else buffer[held] = '\0';
      const char* p = std::strchr(buffer + start, ':');
      start = i + 1;
      if (!p) continue;
      ++p;
      ParseNumber(p, 16);  // references
      ParseNumber(p, 16);  // protocol
      const unsigned long flags = ParseNumber(p, 16);
      ParseNumber(p, 16);  // type
      ParseNumber(p, 16);  // state
      const unsigned long inode = ParseNumber(p, 10);
      if (*p != ' ' || p[1] != '/' || !(flags & 0x10000) || out.count == ListeningSockets::kMax) continue;
      ++p;
      bool ours = false;
      for (int k = 0; k < inodeCount && !ours; ++k) ours = inodes[k] == inode;
      if (!ours || std::strlen(p) >= sizeof out.paths[0]) continue;
      std::strcpy(out.paths[out.count++], p);
    }
    if (start < held) std::memmove(buffer, buffer + start, held - start);
    held -= start < held ? start : held;
    if (held == sizeof buffer - 1) held = 0;  // a line longer than any the list holds: dropped
  }
  ::close(fd);
}

// Removes the sockets noted (still sockets of this user: nothing else of that name is touched).
void RemoveListeningSockets(const ListeningSockets& sockets) {
  for (int k = 0; k < sockets.count; ++k) {
    struct stat st {};
    if (::lstat(sockets.paths[k], &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(sockets.paths[k]);
  }
}

// Files this process keeps in shared folders while it runs (the sockets it listens at, their lock
// files): their owners remove them as they go, which an end at once skips, so they are removed then too.
constexpr int kAbruptEndFiles = 16;
struct AbruptEndFile {
  std::atomic<int> state{0};  // 0 free, 1 being written, 2 held
  pid_t owner = 0;            // a forked child leaves its parent's files alone
  char path[PATH_MAX];
};
AbruptEndFile gAbruptEndFiles[kAbruptEndFiles];

void RemoveAbruptEndFiles() {
  for (AbruptEndFile& file : gAbruptEndFiles)
    if (file.state.load() == 2 && file.owner == ::getpid()) ::unlink(file.path);
}

// Removes name below the folder dirFd (or a path, with AT_FDCWD) with everything in it, never through a
// symbolic link; uses only calls safe in a signal handler. False when something stayed.
bool RemoveTreeAt(int dirFd, const char* name, int depth) {
  if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  if (depth > 48) return false;
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Entries removed while the folder is read may hide others: it is read again until a pass finds none
  // or removes none.
  for (;;) {
    bool found = false, removed = false;
    ::lseek(fd, 0, SEEK_SET);
    ReadEntries(fd, [&](const char* entry) {
      found = true;
      if (RemoveTreeAt(fd, entry, depth + 1)) removed = true;
    });
    if (!found || !removed) break;
  }
  ::close(fd);
  return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Ends every kept group, each waited for within timeoutMs.
void EndKeptGroups(int timeoutMs) {
  gEndingGroups.store(true);
  for (std::atomic<pid_t>& slot : gKeptGroups) {
    const pid_t group = slot.load();
    if (group > 0) {
      EndProcessGroup(group, timeoutMs);
      slot.store(0);
    }
  }
}

void RemoveTempAtExit() {
  if (gTempOwner.load() != ::getpid()) return;
  EndKeptGroups(5000);
  // A thread of the process may still write there while it goes: it is removed again then.
  for (int tries = 0; tries < 10 && !gTempFolder.empty() && !RemoveFolderTree(gTempFolder); ++tries) {
  }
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
    if (tmpl.size() < sizeof gTempPath) std::memcpy(gTempPath, tmpl.c_str(), tmpl.size() + 1);
    gTempOwner.store(::getpid());
    std::atexit(RemoveTempAtExit);
  }
  return gTempFolder;
}

void RemovePrivateTempFolderAtOnce() {
  RemoveAbruptEndFiles();
  if (gTempOwner.load() != ::getpid() || gTempPath[0] == '\0') return;
  EndKeptGroups(2000);
  // The other threads go on meanwhile: one that was writing there has it removed again.
  for (int tries = 0; tries < 10 && !RemoveTreeAt(AT_FDCWD, gTempPath, 0); ++tries) {
  }
}

bool EndGroupWithProcess(pid_t group) {
  if (group <= 0) return true;
  for (std::atomic<pid_t>& slot : gKeptGroups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) break;
  }
  // Kept before the flag is read: the process's end either finds the group kept or is seen here.
  if (!gEndingGroups.load()) return true;
  EndProcessGroup(group, 2000);
  ForgetEndedGroup(group);
  return false;
}

void ForgetEndedGroup(pid_t group) {
  if (group <= 0) return;
  for (std::atomic<pid_t>& slot : gKeptGroups) {
    pid_t kept = group;
    slot.compare_exchange_strong(kept, 0);
  }
}

bool EndProcessGroup(pid_t group, int timeoutMs) {
  if (group <= 0) return true;
  if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
  // Stopped first, so that no socket is made between the look at its sockets and its end.
  ::kill(-group, SIGSTOP);
  ListeningSockets sockets;
  NoteListeningSockets(group, sockets);
  const long long until = NowMs() + timeoutMs;
  for (;;) {
    ::kill(-group, SIGKILL);
    if (!GroupRuns(group)) break;
    if (NowMs() >= until) return false;
    SleepMs(5);
  }
  RemoveListeningSockets(sockets);
  return true;
}

void RemoveAtAbruptEnd(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (AbruptEndFile& file : gAbruptEndFiles) {
    int free = 0;
    if (!file.state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(file.path, path.c_str(), path.size() + 1);
    file.owner = ::getpid();
    file.state.store(2);
    return;
  }
}

void ForgetAtAbruptEnd(const std::string& path) {
  for (AbruptEndFile& file : gAbruptEndFiles) {
    int held = 2;
    if (file.state.load() != 2 || path != file.path || !file.state.compare_exchange_strong(held, 1)) continue;
    file.path[0] = '\0';
    file.state.store(0);
    return;
  }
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

HeldLockFile::HeldLockFile(std::string path) : path_(std::move(path)) {
  for (int tries = 0; tries < 1000; ++tries) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int locked;
    while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    struct stat held {}, named {};
    if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      RemoveAtAbruptEnd(path_);
      return;
    }
    ::close(fd_);
    fd_ = -1;
  }
}

HeldLockFile::~HeldLockFile() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ForgetAtAbruptEnd(path_);
  ::close(fd_);  // lets the lock go
}

}  // namespace vellum
