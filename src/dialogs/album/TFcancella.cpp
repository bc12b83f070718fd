// The deletion dialog.
#include "dialogs/album/TFcancella.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "platform/Win1252.h"
#include "document/AlbumDeletion.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"

namespace vellum {

namespace {
QString Text(const std::string& s) { return ToUnicode(s); }
}  // namespace

// Scales a count to the range of the progress bars, rounding down: 3 of 4 gives three quarters of
// kProgressSteps. A total of 0 gives 0 instead of dividing by zero, and a count above the total
// gives the full bar.
int TFcancella::ProgressStep(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  done = std::clamp<int64_t>(done, 0, total);
  // done * kProgressSteps stays far inside 64 bits for any count of objects a document can hold.
  return int(done * kProgressSteps / total);
}

// OK deletes and closes with 1, the result the opener reads as deleted. Cancel ends the scan and
// closes with 2.
TFcancella::TFcancella(TKDXset& document, QWidget* parent) : QDialog(parent), doc_(document) {
  setObjectName("Fcancella");
  setWindowTitle("Delete objects from internal archives");
  auto* top = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  report_ = new QPlainTextEdit;
  report_->setObjectName("MemoList");
  report_->setReadOnly(true);
  selected_ = new QPlainTextEdit;
  selected_->setObjectName("MemoSel");
  selected_->setReadOnly(true);
  tabs_->addTab(report_, "References");
  tabs_->addTab(selected_, "Selected");
  top->addWidget(tabs_, 1);
  scanProgress_ = new QProgressBar;
  deleteProgress_ = new QProgressBar;
  deleteProgress_->hide();
  top->addWidget(scanProgress_);
  top->addWidget(deleteProgress_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton("&Ok");
  auto* cancel = new QPushButton("&Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    DeleteObjects();
    done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    StopScan();
    done(2);
  });
  resize(560, 420);
}

// A std::thread destroyed while still joinable terminates the program, so the worker is joined
// here whatever way the dialog ended.
TFcancella::~TFcancella() { StopScan(); }

// Keeps three lists in step: entry i of the numbers, entry i of the names and line i of the
// Selected tab are the same object. Null entries are skipped in all three, and DeleteObjects
// relies on this to mark the right lines. Call it before the dialog is shown, as the scan copies
// the lists when it starts.
void TFcancella::SetObjects(const std::vector<TKDXoggetto*>& objects) {
  numbers_.clear();
  names_.clear();
  selected_->clear();
  for (TKDXoggetto* o : objects) {
    if (!o) continue;
    numbers_.push_back(o->Number());
    names_.push_back(o->GetName());
    selected_->appendPlainText(Text(o->GetName()));
  }
}

void TFcancella::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Hiding the dialog and showing it again does not repeat the scan.
  if (!started_) StartScan();
}

void TFcancella::closeEvent(QCloseEvent* e) {
  StopScan();
  QDialog::closeEvent(e);
}

void TFcancella::StartScan() {
  // Ends any earlier run and moves run_ on, so the number taken below belongs to this run alone.
  // It also hides the progress bar, which is why the bar is shown again afterwards.
  StopScan();
  started_ = true;
  finished_ = false;
  report_->clear();
  scanProgress_->setRange(0, kProgressSteps);
  scanProgress_->setValue(0);
  scanProgress_->show();
  // The copies are taken here, on the main thread; the worker reads only them, once for all the objects.
  auto copies = std::make_shared<const ReferenceCopies>(doc_);
  // Each run has its own flag, shared with its worker, so starting a new run cannot clear the stop
  // request of an old one.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const int run = run_;
  TFcancella* dialog = this;
  // The worker gets its own copies of the numbers and names and uses the dialog only as the target
  // of queued calls.
  worker_ = std::thread([copies, stop = stop_, numbers = numbers_, names = names_, run, dialog] {
    int shown = 0;
    const std::vector<std::vector<std::string>> reports =
        copies->Reports(numbers, names, *stop, [&](int64_t read, int64_t total) {
          const int step = ProgressStep(read, total);
          // Posts only when the bar would move, so a long scan does not flood the event queue.
          if (step == shown) return;
          shown = step;
          // Queued, so the widgets are touched on the dialog's thread and the worker never waits
          // for it. A blocking call would deadlock with the join in StopScan.
          QMetaObject::invokeMethod(dialog, [dialog, run, step] { dialog->ScanProgress(run, step); }, Qt::QueuedConnection);
        });
    // A stopped scan may have incomplete reports, so none are handed over.
    if (*stop) return;
    QMetaObject::invokeMethod(dialog, [dialog, run, reports] {
      for (const std::vector<std::string>& lines : reports) dialog->TakeLines(run, lines);
      dialog->ScanDone(run);
    }, Qt::QueuedConnection);
  });
}

void TFcancella::StopScan() {
  if (stop_) *stop_ = true;
  // The worker looks at the flag before every page or custom object it reads: joining waits for one of
  // them at most. A hand-over already queued belongs to the old run and is dropped when it arrives.
  if (worker_.joinable()) worker_.join();
  // Every queued call carries the number of its run: one posted by run 5 finds run_ at 6 and is
  // ignored.
  ++run_;
  scanProgress_->hide();
}

void TFcancella::TakeLines(int run, const std::vector<std::string>& lines) {
  if (run != run_) return;
  for (const std::string& l : lines) report_->appendPlainText(Text(l));
}

void TFcancella::ScanProgress(int run, int step) {
  if (run == run_) scanProgress_->setValue(step);
}

void TFcancella::ScanDone(int run) {
  if (run != run_) return;
  finished_ = true;
  scanProgress_->hide();
}

QStringList TFcancella::ReportLines() const { return report_->toPlainText().split('\n', Qt::SkipEmptyParts); }
QStringList TFcancella::SelectedLines() const { return selected_->toPlainText().split('\n', Qt::SkipEmptyParts); }

// Deletes the objects given to SetObjects, marks those that went and returns their numbers. The
// scan is stopped first, and the editor lets go of its page before the deletion, so that it does
// not write back a page that has been deleted.
std::vector<ObjectNumber> TFcancella::DeleteObjects() {
  StopScan();
  const int32_t page = CloseEditorPage ? CloseEditorPage() : -1;
  tabs_->setCurrentWidget(selected_);
  deleteProgress_->setRange(0, kProgressSteps);
  deleteProgress_->setValue(0);
  deleteProgress_->show();
  std::vector<ObjectNumber> deleted;
  try {
    deleted = DeleteAlbumObjects(doc_, numbers_, [this](int64_t done, int64_t total) {
      deleteProgress_->setValue(ProgressStep(done, total));
    });
  } catch (const std::exception&) {
  }
  deleteProgress_->hide();
  const std::unordered_set<ObjectNumber> gone(deleted.begin(), deleted.end());
  for (size_t i = 0; i < numbers_.size(); ++i)
    if (gone.count(numbers_[i])) {
      // Each name was appended as one text block, so the block number equals the index. The mark
      // goes in at the end of the block and adds no line, which keeps the later numbers right.
      QTextBlock line = selected_->document()->findBlockByNumber(int(i));
      if (line.isValid()) {
        QTextCursor cursor(line);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(" [X] Deleted");
      }
    }
  // The page shown before is shown again, page 0 when it went.
  if (ShowEditorPage) {
    // If page 7 was shown and deleted, page 0 opens; if it survived, 7 opens again. With no page
    // closed, -1 is passed on.
    ShowEditorPage(page >= 0 && gone.count(MakeObjectNumber(testoHtml, page)) ? 0 : page);
  }
  return deleted;
}

}  // namespace vellum
