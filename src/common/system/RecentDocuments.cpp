// The desktop's list of recently used documents (recently-used.xbel in the user's data folder).
#include "common/system/RecentDocuments.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>

#include "common/system/BackgroundWrites.h"
#include "platform/SafeFile.h"
#include "platform/SettingsFile.h"
#include "platform/Streams.h"

namespace vellum {

namespace {

QByteArray Escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// The bookmark of href in the list, from its "<bookmark " to the end of its "</bookmark>"; -1 when none.
std::pair<qsizetype, qsizetype> BookmarkOf(const QByteArray& list, const QByteArray& href) {
  const QByteArray key = "href=\"" + href + "\"";
  qsizetype from = 0;
  while ((from = list.indexOf("<bookmark ", from)) >= 0) {
    const qsizetype tagEnd = list.indexOf('>', from);
    if (tagEnd < 0) break;
    if (list.mid(from, tagEnd - from).contains(key)) {
      const qsizetype end = list.indexOf("</bookmark>", tagEnd);
      if (end < 0) break;
      return {from, end + qsizetype(sizeof("</bookmark>") - 1)};
    }
    from = tagEnd;
  }
  return {-1, -1};
}

QByteArray HrefOf(const std::string& path) {
  const QString file = QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
  return Escaped(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
}

// The list as it stands (empty when there is none); false when it cannot be read or is no XBEL list,
// which is not ours to replace.
// Only a regular file of a list's size is read: a pipe in its place would hang the program, and a list
// too large is set aside (the next entry starts a new one).
bool ReadList(const std::string& listName, QByteArray& list) {
  std::string text;
  switch (ReadSettingsFile(listName, text)) {
    case SettingsFileRead::Read: list = QByteArray::fromStdString(text); break;
    case SettingsFileRead::Missing:
    case SettingsFileRead::SetAside: list.clear(); break;
    case SettingsFileRead::NotAFile:
    case SettingsFileRead::Unreadable: return false;
  }
  return list.isEmpty() || (list.contains("<xbel") && list.contains("</xbel>"));
}

bool WriteList(const std::string& listName, const QByteArray& list) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(listName).parent_path(), ec);
    TSafeFile out(listName);
    out.Stream().WriteBuffer(list.constData(), size_t(list.size()));
    out.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool RemoveFromRecentDocuments(const std::string& path) {
  if (path.empty()) return false;
  FinishBackgroundWrites();  // an entry added just before must not come back after its removal
  const std::string listName = RecentDocumentsFile();
  QByteArray list;
  if (!ReadList(listName, list) || list.isEmpty()) return false;
  const auto [from, to] = BookmarkOf(list, HrefOf(path));
  if (from < 0) return true;
  list.remove(from, to - from + (list.mid(to, 1) == "\n" ? 1 : 0));
  if (!list.contains("<bookmark ")) {
    // A list that held only this entry goes with it.
    std::error_code ec;
    return std::filesystem::remove(listName, ec);
  }
  return WriteList(listName, list);
}

std::string RecentDocumentsFile() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.local/share";
  return QFile::encodeName(base + "/recently-used.xbel").toStdString();
}

namespace {

QByteArray ApplicationEntryName() {
  return Escaped(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("vellum") : QCoreApplication::applicationName());
}

bool AddEntry(const std::string& listName, const QByteArray& href, const std::string& mimeType, const QByteArray& app) {
  const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
  QByteArray list;
  if (!ReadList(listName, list)) return false;
  if (list.isEmpty())
    list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
           "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
           "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n</xbel>\n";
  QByteArray added = now;
  int count = 0;
  const auto [from, to] = BookmarkOf(list, href);
  if (from >= 0) {
    // The entry is brought up to date: it keeps when it was first added and counts this use.
    const QByteArray old = list.mid(from, to - from);
    const qsizetype a = old.indexOf("added=\"");
    if (a >= 0) added = old.mid(a + 7, old.indexOf('"', a + 7) - a - 7);
    const qsizetype c = old.indexOf("name=\"" + app + "\"");
    if (c >= 0) {
      const qsizetype n = old.indexOf("count=\"", c);
      if (n >= 0) count = old.mid(n + 7, old.indexOf('"', n + 7) - n - 7).toInt();
    }
    list.remove(from, to - from + (list.mid(to, 1) == "\n" ? 1 : 0));
  }
  const QByteArray bookmark =
      "  <bookmark href=\"" + href + "\" added=\"" + added + "\" modified=\"" + now + "\" visited=\"" + now + "\">\n"
      "    <info>\n"
      "      <metadata owner=\"http://freedesktop.org\">\n"
      "        <mime:mime-type type=\"" + Escaped(QString::fromStdString(mimeType)) + "\"/>\n"
      "        <bookmark:applications>\n"
      "          <bookmark:application name=\"" + app + "\" exec=\"&apos;" + app + " %u&apos;\" modified=\"" + now +
      "\" count=\"" + QByteArray::number(count + 1) + "\"/>\n"
      "        </bookmark:applications>\n"
      "      </metadata>\n"
      "    </info>\n"
      "  </bookmark>\n";
  list.insert(list.lastIndexOf("</xbel>"), bookmark);
  return WriteList(listName, list);
}

}  // namespace

bool AddToRecentDocuments(const std::string& path, const std::string& mimeType) {
  if (path.empty()) return false;
  return AddEntry(RecentDocumentsFile(), HrefOf(path), mimeType, ApplicationEntryName());
}

void AddToRecentDocumentsInBackground(const std::string& path, const std::string& mimeType) {
  if (path.empty()) return;
  // Where the entry points, the list's place and the program's name are settled now, on this thread.
  WriteInBackground([list = RecentDocumentsFile(), href = HrefOf(path), mimeType, app = ApplicationEntryName()] {
    AddEntry(list, href, mimeType, app);
  });
}

}  // namespace vellum
