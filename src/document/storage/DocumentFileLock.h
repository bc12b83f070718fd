// The advisory lock on an open document file, so that a second program is told the document is in use.
#pragma once
#include <memory>
#include <string>

namespace vellum {

// A hold on the lock of one document file. Documents of this program that have the same file open share
// one lock (they read it, as files opened deny-write by each of them could be); another program holding
// it makes Take fail. The lock goes when the last hold of this program goes.
class DocumentFileLock {
 public:
  // fd: a descriptor open on the file. nullptr when another program holds the lock.
  static std::unique_ptr<DocumentFileLock> Take(int fd);
  // Whether another program holds the lock of the file at path (false when there is no such file).
  static bool HeldElsewhere(const std::string& path);
  ~DocumentFileLock();
  DocumentFileLock(const DocumentFileLock&) = delete;
  DocumentFileLock& operator=(const DocumentFileLock&) = delete;

 private:
  DocumentFileLock(unsigned long long device, unsigned long long inode) : device_(device), inode_(inode) {}
  unsigned long long device_, inode_;
};

}  // namespace vellum
