// Writing a file without ever leaving it half written: a temporary file beside it, synced and renamed over it.
#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Streams.h"

namespace vellum {

// Which permission bits the written file gets.
enum class SafeModeRule {
  KeepTarget,  // an existing target's mode; a new file the bits less the umask
  Masked,      // the bits less the umask, whatever the target had
  Exact        // exactly the bits (the temporary file has them from the start)
};

// What happens when the target is a symbolic link.
enum class SafeLinkRule {
  WriteThrough,  // the file the link points to is replaced and the link stays
  Replace        // the link itself is replaced by the new file
};

// A write refused because its target is a device, a pipe or a socket (or a link to one): replacing it by a
// file, or writing into it, is never what the user meant. The text names the file and says so.
class ENotAFile : public EStreamError {
 public:
  explicit ENotAFile(const std::string& path)
      : EStreamError("Cannot write file " + path + ": it is a device, a pipe or a socket, not a file, and stays as it is") {}
};

// What a failed write tells the user: a device, a pipe or a socket under the name says so itself; any
// other failure is a plain write error naming the file.
inline std::string WriteFailureText(const std::string& fileName, const std::exception& e) {
  if (dynamic_cast<const ENotAFile*>(&e)) return std::string(e.what()) + ".";
  return "Error writing file " + fileName;
}

class TDeferredSync;

struct SafeFileOptions {
  SafeModeRule mode = SafeModeRule::KeepTarget;
  unsigned bits = 0666;
  SafeLinkRule links = SafeLinkRule::WriteThrough;
  // Set: Commit() syncs neither the file nor its folder but notes the folder here, and the caller makes
  // the file durable together with the others written so (TDeferredSync::Sync).
  TDeferredSync* sync = nullptr;
};

// The file a path ends at once symbolic links are followed (the path itself when it is no link, also
// when it does not exist). A link that cannot be followed (a loop) throws EStreamError.
std::string FollowLinks(const std::string& path);

// One safe write. The constructor makes the temporary file in the folder of the file that will be
// replaced; the caller fills it (Write() or Stream()); Commit() flushes it to the disk, gives it its mode
// and renames it over the target. Until Commit() succeeds the target is untouched, and an uncommitted temporary file is
// removed by the destructor. A target that exists but is read-only (no write bit) is never replaced:
// the constructor throws, as for a folder where no file can be made; a target that is a device, a pipe or
// a socket (or a link to one) is never replaced either: the constructor and Commit throw ENotAFile.
class TSafeFile {
 public:
  explicit TSafeFile(const std::string& target, const SafeFileOptions& options = {});
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // The temporary file as a stream (made at the first call).
  TFileStream& Stream();
  // Appends bytes to the temporary file, straight to the system when Stream() is not in use (a file
  // written whole from memory needs no stream of its own); throws EStreamError (EDiskFull for a full
  // disk) when they cannot all be written.
  void Write(const void* data, size_t n);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // The file that Commit replaces (links followed under WriteThrough).
  const std::string& Target() const { return target_; }
  const std::string& TemporaryName() const { return temp_; }
  // Throws EStreamError when a step fails; the temporary file is then removed and the target unchanged.
  void Commit();
  // After Commit: the stream stays open on the file now at Target() (for a caller that keeps using it).
  std::unique_ptr<TFileStream> ReleaseStream();
  bool Committed() const { return committed_; }

 private:
  void CloseFile();

  SafeFileOptions options_;
  std::string target_;
  std::string temp_;
  int fd_ = -1;  // the temporary file, until a stream owns it
  std::unique_ptr<TFileStream> stream_;
  bool targetExisted_ = false;
  unsigned targetMode_ = 0;
  bool committed_ = false;
  std::string liveName_;
};

// Many safe writes made durable together, as an export of many new files wants: each file is still written
// under a temporary name and renamed over its target (never seen half written), but none is synced on its
// own; Sync() then brings them all to the disk with one sync of each file system they were written on.
// Until Sync() returns, a crash may lose files renamed into place (the system may not have written their
// bytes yet); nothing is lost that a sync per file would have kept once Sync() has returned.
class TDeferredSync {
 public:
  // Notes the folder of a committed file (its file system is synced by Sync()).
  void Note(const std::string& folder);
  // One sync of every file system noted; throws EStreamError when one fails. Answers how many were synced.
  int Sync();

 private:
  std::set<std::string> folders_;                        // folders noted
  std::vector<std::pair<uint64_t, std::string>> systems_;  // each file system's device and a folder on it
};

// Removes the temporary files that safe writes of target left behind when they were cut off (a killed
// program): files named as this process names them, owned by the user and locked by no running writer,
// with bytes written into them or unchanged for a minute (an empty one may be a writer's that has not
// locked it yet). Answers how many went.
int RemoveStaleTemporaries(const std::string& target);

// Whether path (links followed) names something that is neither a regular file nor a folder: a device,
// a pipe or a socket, which no write may replace by a file.
bool IsSpecialFile(const std::string& path);

// Whether a file exists at path that must not be replaced because it is read-only (no write bit set).
bool IsReadOnlyFile(const std::string& path);

// A folder of many files written as one: the files go plainly into a new folder beside the target
// (Path()), and Commit() makes them whole with one sync of the file system and one rename that puts the
// new folder in the target's place. Entries of the old folder that the new one lacks (other files of the
// user, earlier exports) are moved over, so that nothing but the rewritten files is taken away; the
// rest of the old folder then goes. Until Commit() succeeds the target is untouched, and the destructor
// removes an uncommitted new folder. Where no folder can be made beside the target (a folder that may
// not be written), the new folder is made inside it and Commit() renames its files into place one by
// one: each is still whole, yet the set is not replaced in one step.
class TSafeFolder {
 public:
  // Throws EStreamError when the target is no folder or no new folder can be made.
  explicit TSafeFolder(const std::string& target);
  ~TSafeFolder();
  TSafeFolder(const TSafeFolder&) = delete;
  TSafeFolder& operator=(const TSafeFolder&) = delete;

  // The folder the target ends at once links are followed.
  const std::string& Target() const { return target_; }
  // Where the files are written until Commit().
  const std::string& Path() const { return path_; }
  // Writes bytes to Path()/relative (making its folders), without a sync of its own.
  void WriteFile(const std::string& relative, const std::string& bytes);
  // Path()/relative, its folders made, for a caller that writes the file itself (plainly).
  std::string PrepareFile(const std::string& relative);
  // Throws EStreamError when the files cannot be made whole; the target is then unchanged.
  void Commit();
  bool Committed() const { return committed_; }

 private:
  std::string target_;
  std::string path_;
  unsigned finalBits_ = 0755;
  bool inside_ = false;  // the new folder is inside the target
  bool committed_ = false;
};

}  // namespace vellum
