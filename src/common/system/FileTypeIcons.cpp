// File-type icons from the MIME database and the icon theme.
#include "common/system/FileTypeIcons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>
#include <map>
#include <mutex>
#include <vector>

#include "common/NameText.h"
#include "platform/Win1252.h"

namespace vellum {
namespace {

// Gives file types small integer indexes and turns those indexes into icons. GetFileTypeIcon maps
// an extension to a MIME type and the type to a position in names; SystemImageList reads that
// position back and finds an icon for it. The registry is shared by all lists, so one index fits
// both sizes, while each list keeps its own icons. Entries are only appended, which keeps indexes
// valid.
struct IconRegistry {
  std::mutex mutex;
  std::vector<std::string> names{"application/octet-stream"};  // mime type of each entry
  std::map<std::string, int> byExtension;  // lower-case extension with its dot, or ""
};

IconRegistry& Registry() {
  static IconRegistry r;
  return r;
}

std::string ExtensionOf(const std::string& name) {
  if (!name.empty() && name[0] == '.') return name;
  return FileExtensionOf(name);
}

// The type is found from the name alone, so no probe file is needed.
std::string MimeTypeFor(const std::string& extension) {
  const QMimeDatabase db;
  const QString probe = QStringLiteral("probe") + ToUnicode(extension);
  return db.mimeTypeForFile(probe, QMimeDatabase::MatchExtension).name().toStdString();
}

}  // namespace

int GetFileTypeIcon(const std::string& fileNameOrExtension) {
  if (fileNameOrExtension.empty()) return 0;
  // Lower case makes "A.PDF" and "b.pdf" share the key ".pdf".
  const std::string extension = LowerCase1252(ExtensionOf(fileNameOrExtension));
  IconRegistry& r = Registry();
  // Held through search and insertion, so two threads cannot add the same type twice.
  std::lock_guard<std::mutex> lock(r.mutex);
  if (auto it = r.byExtension.find(extension); it != r.byExtension.end()) return it->second;
  const std::string icon = MimeTypeFor(extension);
  int index = -1;
  for (size_t i = 0; i < r.names.size(); ++i)
    if (r.names[i] == icon) index = static_cast<int>(i);
  // Several extensions can share a type: if ".jpg" added image/jpeg as entry 1, ".jpeg" also gets
  // 1 and names does not grow.
  if (index < 0) {
    index = static_cast<int>(r.names.size());
    r.names.push_back(icon);
  }
  r.byExtension[extension] = index;
  return index;
}

int FileTypeIconCacheSize() {
  IconRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return static_cast<int>(r.byExtension.size());
}

int SystemImageList::Count() const {
  IconRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return static_cast<int>(r.names.size());
}

std::string SystemImageList::MimeTypeName(int index) const {
  IconRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return index >= 0 && index < static_cast<int>(r.names.size()) ? r.names[static_cast<size_t>(index)] : std::string();
}

QIcon SystemImageList::Icon(int index) const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto found = icons_.find(index); found != icons_.end()) return found->second;
  }
  // The lookup runs without mutex_. Two threads may both look up the same index; emplace then
  // keeps the icon stored first.
  const QIcon icon = LookUp(index);
  if (icon.isNull()) return icon;  // no application yet to give one: asked again later
  std::lock_guard<std::mutex> lock(mutex_);
  icons_.emplace(index, icon);
  return icon;
}

QIcon SystemImageList::LookUp(int index) const {
  const std::string name = MimeTypeName(index);
  QIcon icon;
  if (!name.empty()) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(name));
    icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  }
  if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
  // A widget style exists only with a QApplication; under another application object the icon may
  // stay null, and Icon() does not store it.
  if (icon.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
    icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

void GetSystemImageLists(const SystemImageList*& small, const SystemImageList*& large) {
  static const SystemImageList smallList(16), largeList(32);
  small = &smallList;
  large = &largeList;
}

}  // namespace vellum
