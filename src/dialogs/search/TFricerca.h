// The link explorer ("Hypertext search - Link explorer"): the pages that refer to a chosen object, and
// for the page in the editor the pages linking to it and the objects it links to. The exploration runs
// on two workers over a copy of the document taken on the main thread; their finds come back as queued
// calls to this window, and stopping (a restart, a move, closing) joins them.
#pragma once
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "document/ObjectKinds.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vellum {

class TKDXCustomFrameSet;
class TKDXListView;
class TKDXoggetto;
class TKDXset;

class TFricerca : public QWidget {
  Q_OBJECT
  // Read by the main window's save reminder, which keeps quiet while a reference search runs.
  Q_PROPERTY(bool SearchRunning READ SearchRunning)
 public:
  TFricerca(TKDXset* document, TKDXCustomFrameSet* editor, QWidget* parent = nullptr);
  ~TFricerca() override;  // stops and joins the workers

  // 0 the reference search, 1 the exploration of the current page.
  void ShowTab(int tab);
  // The document or its page changed: each tab reloads when it is next shown or activated.
  Q_INVOKABLE void MarkOutdated();
  // Another document took the place of the one listed: a search running stops, nothing of the old one
  // stays listed (its rows would name objects of the new one by their numbers), and the tab shown reads
  // the new one at once.
  Q_INVOKABLE void DocumentReplaced();
  bool Outdated(int tab) const { return outdated_[tab]; }

  // ---- exploration
  void StartLinkExploration();
  void StopThreads();
  bool Exploring() const { return !workers_.empty(); }
  // Opens a result: a page is shown and explored, a link or stored file is followed by the editor.
  void OpenResult(TKDXoggetto* object);
  // How many hand-overs the linking-pages worker made in the last run (finds come in groups of five).
  int LinkingHandOvers() const { return handOvers_; }

  // ---- reference search
  void SetSearchKind(int item);  // an item of CBtipoRic
  // "Search": the pages referring to the selected object. The pages are looked at a few at a time
  // between the window's events, so "&Stop" and the rest of the window answer meanwhile.
  void IniziaRicercaClick();
  // "&Stop": the pages not yet looked at are left out.
  void BInterrompiClick();
  bool SearchRunning() const { return searching_; }
  // "Delete selection" (also the Delete key in the object list): the selected objects go to the
  // deletion dialog, then the list is reloaded.
  void BcancClick();
  // The main window's deletion dialog for objects of the document.
  std::function<void(const std::vector<TKDXoggetto*>&)> OnDeleteObjects;

  TKDXListView* Objects() const { return objects_; }
  TKDXListView* Found() const { return found_; }
  TKDXListView* LinkingPages() const { return from_; }
  TKDXListView* LinkedObjects() const { return to_; }
  QComboBox* SearchKind() const { return kind_; }
  QLabel* Current() const { return current_; }
  QPushButton* StopButton() const { return stopButton_; }
  QProgressBar* Progress() const { return progress_; }

 protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Reload(int tab);
  void TakeLinkingPages(int run, const std::vector<ObjectNumber>& pages);
  void TakeLinkedObjects(int run, const std::vector<ObjectNumber>& objects);
  void SearchSomePages();
  void EndSearch();

  TKDXset* doc_;
  TKDXCustomFrameSet* editor_;
  bool outdated_[2] = {true, true};
  ObjectNumber target_ = -1;
  bool searching_ = false;
  int nextPage_ = 0;       // the next page slot the reference search looks at
  QTimer searchTurn_;      // the reference search's next few pages
  int run_ = 0;
  int handOvers_ = 0;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::vector<std::thread> workers_;
  QTabWidget* tabs_ = nullptr;
  QComboBox* kind_ = nullptr;
  QPushButton* showPage_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* current_ = nullptr;
  TKDXListView *objects_ = nullptr, *found_ = nullptr, *from_ = nullptr, *to_ = nullptr;
  int createdAtLevel_ = 0;
};

}  // namespace vellum
