// Icons of file types, looked up in the desktop's MIME database and icon theme and kept in one list.
#pragma once
#include <QIcon>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vellum {

// The program-wide list of file-type icons. Entry 0 is the generic file icon; every other entry is
// one MIME type, added the first time a file type needs it. Indexes stay valid for the whole run.
class SystemImageList {
 public:
  explicit SystemImageList(int iconSize) : iconSize_(iconSize) {}
  int IconSize() const { return iconSize_; }
  int Count() const;
  // The MIME type of an entry ("" for an index that is not in the list).
  std::string MimeTypeName(int index) const;
  // The icon of an entry, falling back to the generic file icon; needs a QGuiApplication. Each entry's
  // icon is looked up once: lists of thousands of files ask for a handful of icons again and again.
  QIcon Icon(int index) const;
  QPixmap Pixmap(int index) const { return Icon(index).pixmap(iconSize_, iconSize_); }

 private:
  QIcon LookUp(int index) const;

  int iconSize_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<int, QIcon> icons_;
};

// Index in the list of the icon of a file type, given a file name or an extension with its leading
// "."; 0 for an empty argument. Lookups are cached by extension without regard to case.
int GetFileTypeIcon(const std::string& fileNameOrExtension);
// The two shared views of the list: small (16 pixels) and large (32 pixels) icons. Callers never free them.
void GetSystemImageLists(const SystemImageList*& small, const SystemImageList*& large);
// Number of extensions in the cache (for diagnostics and tests).
int FileTypeIconCacheSize();

}  // namespace vellum
