// Writing a file without ever leaving it half written: a temporary file beside it, synced and renamed over it.
#pragma once
#include <memory>
#include <string>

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

struct SafeFileOptions {
  SafeModeRule mode = SafeModeRule::KeepTarget;
  unsigned bits = 0666;
  SafeLinkRule links = SafeLinkRule::WriteThrough;
};

// The file a path ends at once symbolic links are followed (the path itself when it is no link, also
// when it does not exist). A link that cannot be followed (a loop) throws EStreamError.
std::string FollowLinks(const std::string& path);

// One safe write. The constructor makes the temporary file in the folder of the file that will be
// replaced; the caller fills Stream(); Commit() flushes it to the disk, gives it its mode and renames it
// over the target. Until Commit() succeeds the target is untouched, and an uncommitted temporary file is
// removed by the destructor. A target that exists but is read-only (no write bit) is never replaced:
// the constructor throws, as for a folder where no file can be made.
class TSafeFile {
 public:
  explicit TSafeFile(const std::string& target, const SafeFileOptions& options = {});
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  TFileStream& Stream() { return *stream_; }
  // The file that Commit replaces (links followed under WriteThrough).
  const std::string& Target() const { return target_; }
  const std::string& TemporaryName() const { return temp_; }
  // Throws EStreamError when a step fails; the temporary file is then removed and the target unchanged.
  void Commit();
  // After Commit: the stream stays open on the file now at Target() (for a caller that keeps using it).
  std::unique_ptr<TFileStream> ReleaseStream() { return std::move(stream_); }
  bool Committed() const { return committed_; }

 private:
  SafeFileOptions options_;
  std::string target_;
  std::string temp_;
  std::unique_ptr<TFileStream> stream_;
  bool targetExisted_ = false;
  unsigned targetMode_ = 0;
  bool committed_ = false;
  std::string liveName_;
};

// Removes the temporary files that safe writes of target left behind when they were cut off (a killed
// program): files named as this process names them, owned by the user, unchanged for a minute and
// locked by no running writer. Answers how many went.
int RemoveStaleTemporaries(const std::string& target);

// Whether a file exists at path that must not be replaced because it is read-only (no write bit set).
bool IsReadOnlyFile(const std::string& path);

}  // namespace vellum
