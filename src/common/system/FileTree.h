// Deleting and copying files and folder trees; symbolic links are removed as links, never followed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum {

// Deletes everything below folder and then the folder itself. Entries that cannot be deleted are
// skipped; a folder that is not empty at the end stays. A symbolic link (also one to a folder) is
// removed as a link: what it points to is never touched. An empty path does nothing.
void DeleteFolderTree(const std::string& folder);
// Deletes every entry directly in folder that is not a sub-folder (symbolic links as links).
void DeleteFolderFiles(const std::string& folder);
// Copies source over destination (with the source's mode) through TSafeFile, so a failed copy leaves an
// existing destination as it was, a read-only destination is not replaced, and a destination that is a
// symbolic link is replaced rather than written through. True on success.
bool CopyFileTo(const std::string& source, const std::string& destination);
// Writes all n bytes to the open file fd, again after interruptions; false on a failing write (errno
// tells why).
bool WriteAllTo(int fd, const void* data, size_t n);
// Size in bytes of the file at path, or of the first file (by name) matching a "*"/"?" pattern in the
// last component; 0 when none.
int64_t GetFileSizeOf(const std::string& path);

}  // namespace vellum
