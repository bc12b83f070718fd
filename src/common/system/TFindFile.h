// Searching a folder tree for files by name masks on a worker thread that can be stopped.
#pragma once
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vellum {

struct FindFileQuery {
  std::string directory;  // where the search starts
  std::string filter;     // masks separated by ";" ("*.htm;*.html"), or one file name
  bool recurse = true;    // also every folder below
};

// The masks of a filter: each piece between ";" that is not empty; "*.*" stands for every name.
std::vector<std::string> SplitMasks(const std::string& filter);
// A file name matches a mask ("*" and "?" wildcards, "[...]" sets) without regard to case.
bool MatchesMask(const std::string& name, const std::string& mask);

// Walks the tree and calls onFind with the full path of every file (a link to a file included) whose
// name matches one of the masks, until stop is set. Each folder is entered at most once, identified
// by its device and inode, so a symbolic link back up the tree (a loop) or into a folder already
// searched is not followed again. Folders that cannot be read are skipped.
void SearchFiles(const FindFileQuery& query, const std::atomic<bool>& stop,
                 const std::function<void(const std::string&)>& onFind);

// The finder of the find-files dialog: one search at a time on a thread of its own. Names reach the
// receivers through queued signals in small groups (the first at once); Stop sets the stop flag and
// joins the thread, so no name of a search arrives after the Finished of that search.
class TFindFile : public QObject {
  Q_OBJECT
 public:
  explicit TFindFile(QObject* parent = nullptr) : QObject(parent) {}
  ~TFindFile() override;

  FindFileQuery Query;

  // Stops a running search, then starts one over Query; answers the search's number.
  int Start();
  // Sets the stop flag and waits for the thread; nothing when none runs.
  void Stop();
  bool Running() const { return running_.load(); }
  int CurrentSearch() const { return search_; }

 Q_SIGNALS:
  // Emitted on the worker thread: receivers on the GUI thread get it queued.
  void Found(int search, const QStringList& names);
  void Finished(int search, bool stopped);

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  int search_ = 0;
};

}  // namespace vellum
