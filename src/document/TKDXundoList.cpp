// Undo history: pushing, trimming to the depth, taking steps back, and the pop-up choice of steps.
#include "document/TKDXundoList.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "document/TKDXbackup.h"
#include "document/TUndoBox.h"
#include "document/UndoChain.h"

namespace vellum {

// Keeps captioned snapshots in two lists, newest at the back, and restores them from there.
// Recording an undo step empties the redo list. ChooseSteps shows the captions in a pop-up, waits
// in a nested event loop until it closes, then pops as many steps as were selected. While that
// runs, busy_ turns away a second call.
TKDXundoList::TKDXundoList(UndoDocument* document) : document_(document) {}
TKDXundoList::~TKDXundoList() { Clear(); }
TUndoBox* TKDXundoList::Popup() const { return popup_.data(); }

void TKDXundoList::Clear() {
  undo_.clear();
  redo_.clear();
}

void TKDXundoList::SetDepth(int32_t n) {
  if (n < 2) return;
  depth_ = n;
  // With 12 steps held and n = 10, the two at the front, which are the oldest, are freed.
  if (static_cast<int32_t>(undo_.size()) > n) undo_.erase(undo_.begin(), undo_.end() - n);
}

void TKDXundoList::PushUndo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot) {
  ClearRedo();
  // The check runs before the append: at depth 10 the 12th push finds 11 steps, drops one and
  // leaves 11 again.
  if (depth_ != 0 && static_cast<int32_t>(undo_.size()) > depth_) undo_.erase(undo_.begin());
  undo_.push_back({caption, std::move(snapshot)});
}

void TKDXundoList::PushRedo(const std::string& caption, std::unique_ptr<TKDXbackup> snapshot) {
  redo_.push_back({caption, std::move(snapshot)});
}

void TKDXundoList::ClearRedo() { redo_.clear(); }

QObject* TKDXundoList::Pop(std::vector<Step>& list) {
  if (list.empty()) return nullptr;
  // The step leaves the list before it restores, so a restore that records steps cannot disturb it.
  Step step = std::move(list.back());
  list.pop_back();
  // The snapshot is freed on return, after its restore has finished. A step without a snapshot is
  // used up and gives nullptr.
  return step.snapshot ? step.snapshot->Restore() : nullptr;
}

QObject* TKDXundoList::PopUndo() { return Pop(undo_); }
QObject* TKDXundoList::PopRedo() { return Pop(redo_); }

QObject* TKDXundoList::ChooseSteps(int32_t list, QWidget* anchor) {
  if (!anchor || busy_) return nullptr;
  busy_ = true;
  const std::vector<Step>& steps = list == 0 ? undo_ : redo_;
  if (steps.empty()) {
    busy_ = false;
    return nullptr;
  }
  auto* box = new TUndoBox(anchor);
  popup_ = box;
  QStringList captions;
  // Listed newest first, so the top k rows are exactly the k steps that k pops take back.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) captions << QString::fromLatin1(it->caption.c_str());
  box->addItems(captions);

  // Below the anchor; moved left or above it where the screen ends.
  const int rows = std::min<int>(static_cast<int>(captions.size()), 10);
  const int h = box->sizeHintForRow(0) * rows + 2;
  const int w = TUndoBox::kWidth;
  QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
  const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: on a 1920 wide screen it is 1919.
    // When the box does not fit, its right edge is lined up with the anchor's.
    if (at.x() + w > area.right() + 1) at.setX(anchor->mapToGlobal(QPoint(anchor->width(), 0)).x() - w);
    if (at.y() + h > area.bottom() + 1) at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - h);
  }
  box->setGeometry(at.x(), at.y(), w, h);
  box->Open();

  QEventLoop loop;
  QObject::connect(box, &TUndoBox::closed, &loop, &QEventLoop::quit);
  // If the box has closed already, its signal has passed and the loop would have nothing to end
  // it.
  if (box->isVisible()) loop.exec();
  if (!popup_) {  // the anchor's window went away while the list was open
    busy_ = false;
    return nullptr;
  }

  int count = 0;
  if (box->Accepted()) {
    // Counts the unbroken run of selected rows from the top, since steps can only be taken back in
    // order.
    for (int i = 0; i < box->count() && box->item(i)->isSelected(); ++i) ++count;
  }
  box->clear();
  // Deleting the box also clears popup_, so Popup() gives null while the steps are being restored.
  delete box;

  QObject* answer = nullptr;
  if (count > 0) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < count; ++i) {
      answer = list == 0 ? PopUndo() : PopRedo();
      // Between undo steps, a text box that was just restored drops its selection; only the last
      // step's answer keeps its own and is returned.
      if (list == 0 && i + 1 < count && answer && answer != UndoNothingToSelect()) {
        auto* link = dynamic_cast<UndoChainLink*>(answer);
        if (link && link->UndoChainRole() == UndoRole::TextBox) link->UndoClearSelection();
      }
    }
    QGuiApplication::restoreOverrideCursor();
  }
  busy_ = false;
  return answer;
}

}  // namespace vellum
