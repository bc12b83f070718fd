// Searching a folder tree for files by name masks on a worker thread that can be stopped.
#include "common/system/TFindFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <chrono>
#include <set>
#include <utility>

namespace vellum {

// Runs a file search on a worker thread and reports the names by signals. Start copies Query into
// the thread, where SearchFiles splits the filter, walks the folders from a stack of pending paths
// and hands each match to a callback that groups names into Found; Finished comes last. The stop_
// flag is shared by both sides and polled between folders and entries. Start and Stop join the
// worker, so they must not be called on it.
std::vector<std::string> SplitMasks(const std::string& filter) {
  std::vector<std::string> masks;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find(';', start);
    if (end == std::string::npos) end = filter.size();
    std::string piece = filter.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    // To fnmatch "*.*" demands a dot, so a name like README would be missed.
    if (piece == "*.*") piece = "*";
    if (!piece.empty()) masks.push_back(piece);
    start = end + 1;
  }
  return masks;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*") return true;
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

void SearchFiles(const FindFileQuery& query, const std::atomic<bool>& stop,
                 const std::function<void(const std::string&)>& onFind) {
  const std::vector<std::string> masks = SplitMasks(query.filter);
  if (masks.empty() || query.directory.empty()) return;
  auto matches = [&](const char* name) {
    for (const std::string& m : masks)
      if (MatchesMask(name, m)) return true;
    return false;
  };
  std::set<std::pair<dev_t, ino_t>> entered;
  std::vector<std::string> pending{query.directory};
  while (!pending.empty() && !stop.load(std::memory_order_relaxed)) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat self {};
    // The identity is taken from the open descriptor, so it belongs to the very folder that is
    // read; a failed insert means it was entered before.
    if (fstat(fd, &self) != 0 || !entered.insert({self.st_dev, self.st_ino}).second) {
      close(fd);
      continue;
    }
    // From here the stream owns fd and closedir closes it; only a failed fdopendir leaves it to be
    // closed by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
      close(fd);
      continue;
    }
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string prefix = folder == "/" ? folder : folder + "/";
    std::vector<std::string> below;
    while (dirent* e = readdir(dir)) {
      if (stop.load(std::memory_order_relaxed)) break;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      bool isDir = e->d_type == DT_DIR, isFile = e->d_type == DT_REG;
      // Some file systems give no entry type, so DT_UNKNOWN is looked up like a link.
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        // What a link points to decides; a broken link is neither.
        struct stat st {};
        if (fstatat(dirfd(dir), name, &st, 0) != 0) continue;
        isDir = S_ISDIR(st.st_mode);
        isFile = S_ISREG(st.st_mode);
      }
      if (isDir) {
        if (query.recurse) below.push_back(prefix + name);
      } else if (isFile && matches(name)) {
        onFind(prefix + name);
      }
    }
    closedir(dir);
    // Pushed in reverse so that folders are searched in the order they were read.
    for (auto it = below.rbegin(); it != below.rend(); ++it) pending.push_back(std::move(*it));
  }
}

TFindFile::~TFindFile() { Stop(); }

int TFindFile::Start() {
  // The old worker must be joined before stop_ is cleared, or it would search on, and assigning
  // over a joinable std::thread ends the program.
  Stop();
  stop_ = false;
  running_ = true;
  // Signals queued by an earlier search can still be delivered after its thread was joined; the
  // number tells them apart.
  const int search = ++search_;
  thread_ = std::thread([this, search, query = Query] {
    using Clock = std::chrono::steady_clock;
    QStringList batch;
    Clock::time_point last = Clock::now();
    bool first = true;
    auto flush = [&] {
      if (batch.isEmpty()) return;
      Q_EMIT Found(search, batch);
      batch.clear();
      last = Clock::now();
    };
    SearchFiles(query, stop_, [&](const std::string& path) {
      batch.push_back(QFile::decodeName(QByteArray::fromStdString(path)));
      // The first name goes at once; later ones in groups, at least every 50 ms.
      if (first || batch.size() >= 2048 || Clock::now() - last >= std::chrono::milliseconds(50)) flush();
      first = false;
    });
    // Sends the names left since the last group, so they precede Finished.
    flush();
    const bool stopped = stop_.load();
    running_ = false;
    Q_EMIT Finished(search, stopped);
  });
  return search;
}

void TFindFile::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

}  // namespace vellum
