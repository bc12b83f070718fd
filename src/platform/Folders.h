// Where the programs find and put files: the private temp folder, the program folder, user data.
#pragma once
#include <string>

#include <sys/types.h>

namespace vellum {

// One private folder per process (mode 0700, unpredictable name) under the system temp folder; made on
// first use and removed with everything in it when the process that made it ends normally (a forked
// child leaves it alone). Ends with no separator.
// Empty when no private folder can be made; the two routines below then return empty too.
std::string PrivateTempFolder();
// A new empty folder inside the private temp folder, named from prefix plus a unique suffix.
std::string MakePrivateWorkFolder(const std::string& prefix);
// A new unique file name (not yet created) inside the private temp folder.
std::string PrivateTempFileName(const std::string& prefix, const std::string& extension);
// The private temp folder removed at once, for a program that ends from a signal handler without its exit
// handlers: the process groups kept below are ended first, and the files given to RemoveAtAbruptEnd go
// too. Uses only calls safe in a signal handler.
void RemovePrivateTempFolderAtOnce();
// A process group this process started (an outside program and whatever that starts), which may write
// into the private temp folder: kept here while it runs, it is ended (SIGKILL), and waited for, before
// the folder is removed at the process's end, so nothing of it outlives the process or writes there later.
// False when the process is ending already: the group was ended at once.
bool EndGroupWithProcess(pid_t group);
// The group has ended: no longer kept.
void ForgetEndedGroup(pid_t group);
// Ends a process group at once (SIGKILL) and waits, at most timeoutMs, until none of its processes runs
// on (zombies waiting for their parent count as ended); the sockets with a name on disk its processes
// listened at, which an end at once leaves behind, are removed then. False when some still ran at the
// time-out.
bool EndProcessGroup(pid_t group, int timeoutMs);
// A file this process keeps in a shared folder while it runs (a socket it listens at, its lock file),
// which its owner removes as it goes: RemovePrivateTempFolderAtOnce removes it too, as an end at once
// skips that owner. ForgetAtAbruptEnd once the owner removed it (or handed it on).
void RemoveAtAbruptEnd(const std::string& path);
void ForgetAtAbruptEnd(const std::string& path);
// Folder of the running executable (data folders lie beside it).
std::string ProgramFolder();
// The program's folder under a per-user base folder: $variable when that holds an absolute path, else
// $HOME (or ".") followed by fallback; then "/vellum". Not created.
std::string UserBaseFolder(const char* variable, const char* fallback);
// Sends what the toolkit's own dialogs remember (the file dialog's last folder, written to
// "QtProject.conf") into the programs' settings folder beside their settings, instead of the user's
// configuration folder; called before any setting is read.
void KeepToolkitSettingsWithOurs();
// Writable per-user data folder ($XDG_DATA_HOME/vellum), made on first use.
std::string UserDataFolder();
// A data file looked up first in the user data folder, then beside the program; the user-data path
// when neither exists.
std::string FindDataFile(const std::string& relative);
// The login name of the user running the program ("" when unknown).
std::string UserName();
// Removes a folder tree that this process made; never follows symbolic links. False when anything stayed.
bool RemoveFolderTree(const std::string& folder);

// An exclusive advisory lock on the lock file at path, held for the object's life. The holder removes the
// lock file as it lets go, so that none stays behind (also where the locked store itself is removed): one
// that waited on the file then holds a lock on a file no longer there, and opens the one of that name
// afresh. Without a lock to be had (a folder that cannot be written) held() is false, and the file stays.
class HeldLockFile {
 public:
  explicit HeldLockFile(std::string path);
  ~HeldLockFile();
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace vellum
