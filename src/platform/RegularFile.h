// Opening files named from outside: only regular files are read, never devices, FIFOs or folders.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace vellum {

// A read-only descriptor for path when it is a regular file the user can read (links followed), else -1.
// The check is made on the opened descriptor, and the open never waits on a FIFO or a device.
int OpenRegularFileForReading(const std::string& path);
// Whether path names a regular file the user can read.
bool IsReadableRegularFile(const std::string& path);
// The whole regular file into out (at most maxBytes); false when it is no readable regular file, is
// larger than maxBytes or cannot be read.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, int64_t maxBytes = INT64_MAX);

// The regular files of one folder, listed once: asking for thousands of names costs one listing and a
// look-up of only the names the folder holds. Where the folder cannot be listed, each name is looked up.
class FolderFileSizes {
 public:
  explicit FolderFileSizes(const std::string& folder);
  ~FolderFileSizes();
  FolderFileSizes(const FolderFileSizes&) = delete;
  FolderFileSizes& operator=(const FolderFileSizes&) = delete;
  // The size of the regular file (links followed) folder + "/" + name; -1 when there is none.
  int64_t SizeOf(const std::string& name) const;

 private:
  std::string base_;  // the folder with a slash
  int dir_ = -1;
  bool listed_ = false;
  std::unordered_set<std::string> names_;
};

}  // namespace vellum
