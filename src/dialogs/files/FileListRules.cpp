// The rules of the file-browser controls that need no widget: masks, size texts, renaming in place and
// naming new folders.
#include "dialogs/files/FileListRules.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

namespace vellum {
namespace fs = std::filesystem;

// Splits mask text, formats byte counts, and renames or creates entries inside one folder, keeping
// no state between calls. RenameInFolder and MakeNewFolder take a folder and a bare entry name,
// refuse names holding a path, and report failure through their return value instead of an
// exception of their own. MakeNewFolder gets its numbered path from NewFolderPath and then creates
// it.
std::vector<std::string> FileListMasks(const std::string& maskText) {
  std::vector<std::string> masks;
  if (maskText.find(';') == std::string::npos) {
    if (!maskText.empty()) masks.push_back(maskText);
    return masks;
  }
  size_t start = 0;
  for (size_t end; (end = maskText.find(';', start)) != std::string::npos; start = end + 1)
    if (end > start) masks.push_back(maskText.substr(start, end - start));
  return masks;
}

std::string FileSizeText(int64_t bytes) {
  char text[48];
  // Zero stays 0 and reads "0 KB"; 1 to 1023 are raised so that a file with content does not look
  // empty.
  if (bytes > 0 && bytes < 1024) bytes = 1024;
  if (bytes < 1024LL * 1024) {
    // Whole KB by truncation: 2047 bytes give "1 KB", 2048 give "2 KB".
    std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>(bytes / 1024));
  } else if (bytes < 1024LL * 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.3g MB", double(bytes) / (1024.0 * 1024.0));
  } else {
    std::snprintf(text, sizeof text, "%.2f GB", double(bytes) / double(1LL << 30));
  }
  return text;
}

bool RenameInFolder(const std::string& folder, const std::string& oldName, const std::string& newName,
                    std::string* newPath) {
  auto bad = [](const std::string& n) { return n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos; };
  // A NUL in newName would cut the path short at c_str(), and the entry would get another name
  // than the one asked for.
  if (folder.empty() || bad(oldName) || bad(newName) || newName.find('\0') != std::string::npos) return false;
  const std::string from = folder + "/" + oldName;
  const std::string to = folder + "/" + newName;
  // lstat looks at the entry itself, so a symbolic link whose target is gone can still be renamed.
  struct stat st {};
  if (lstat(from.c_str(), &st) != 0) return false;
  // Handled before the rename, which would refuse because the target name exists: it is the entry
  // itself.
  if (oldName == newName) {
    if (newPath) *newPath = from;
    return true;
  }
  // RENAME_NOREPLACE: an existing entry of the new name is never replaced, not even one made meanwhile.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that flag: look first.
    if (lstat(to.c_str(), &st) == 0 || std::rename(from.c_str(), to.c_str()) != 0) return false;
  }
  if (newPath) *newPath = to;
  return true;
}

std::string NewFolderPath(const std::string& folder, const std::string& name) {
  std::error_code ec;
  std::string path = folder + "/" + name;
  // symlink_status counts a dangling link as taken. With "New" and "New (1)" present the loop
  // stops at "New (2)".
  for (int n = 1; fs::exists(fs::symlink_status(path, ec)); ++n) path = folder + "/" + name + " (" + std::to_string(n) + ")";
  return path;
}

std::string MakeNewFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  const std::string path = NewFolderPath(folder, name);
  std::error_code ec;
  fs::create_directories(path, ec);
  // The answer comes from the disk, since create_directories also returns false for a folder that
  // is already there.
  return fs::is_directory(path, ec) ? path : std::string();
}

}  // namespace vellum
