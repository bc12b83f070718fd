// The deletion of objects from the e-book's archives: a worker lists where each object is used; OK drops
// every reference to them and deletes them, as one undo step.
#pragma once
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/ObjectKinds.h"

class QPlainTextEdit;
class QProgressBar;
class QTabWidget;

namespace vellum {

class TKDXoggetto;
class TKDXset;

class TFcancella : public QDialog {
 public:
  explicit TFcancella(TKDXset& document, QWidget* parent = nullptr);
  ~TFcancella() override;

  // The objects to delete; each one's name becomes a line of the "Selected" page.
  void SetObjects(const std::vector<TKDXoggetto*>& objects);
  const std::vector<ObjectNumber>& Numbers() const { return numbers_; }

  // Starts the worker that lists where each object is used (showing the dialog starts it too).
  void StartScan();
  // Stops the worker and waits for it.
  void StopScan();
  bool ScanFinished() const { return finished_; }
  QStringList ReportLines() const;
  QStringList SelectedLines() const;

  // Around the deletion, the editor closes its page and shows one afterwards (page 0 when its own page
  // was deleted); set by the opener.
  std::function<int32_t()> CloseEditorPage;
  std::function<void(int32_t page)> ShowEditorPage;

  // OK: stops the worker, then deletes. The numbers deleted.
  std::vector<ObjectNumber> DeleteObjects();

  // The progress bars run over a fixed range: the work done out of the total is scaled to it.
  static constexpr int kProgressSteps = 1000;
  static int ProgressStep(int64_t done, int64_t total);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void TakeLines(int run, const std::vector<std::string>& lines);
  void ScanProgress(int run, int step);
  void ScanDone(int run);

  TKDXset& doc_;
  std::vector<ObjectNumber> numbers_;
  std::vector<std::string> names_;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
  int run_ = 0;
  bool finished_ = false;
  bool started_ = false;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* selected_ = nullptr;
  QPlainTextEdit* report_ = nullptr;
  QProgressBar* scanProgress_ = nullptr;
  QProgressBar* deleteProgress_ = nullptr;
};

}  // namespace vellum
