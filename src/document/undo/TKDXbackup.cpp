// Undo snapshot base: recording and resolving the chain of registry indexes.
#include "document/undo/TKDXbackup.h"

#include "common/Messages.h"
#include "document/undo/TKDXundoIndiciList.h"

namespace vellum {

// Finds a changed control again through registry indexes, so an undo step holds no pointer to a
// control that may be rebuilt. The constructor climbs the parents and notes an index per link
// until a frame set supplies the document; ResolveChain goes down the same indexes through the
// nested registries. TakeBack runs the subclass's Restore, then that of the joined steps.
QObject* UndoNothingToSelect() {
  static QObject sentinel;
  return &sentinel;
}

TKDXbackup::TKDXbackup(QObject* control, int32_t list, std::string caption) : caption_(std::move(caption)), list_(list) {
  // A null control, or a climb that meets no frame set, leaves document_ null unless the subclass
  // sets it, as TogBackup does.
  for (QObject* c = control; c; c = c->parent()) {
    auto* link = dynamic_cast<UndoChainLink*>(c);
    if (!link) continue;
    switch (link->UndoChainRole()) {
      case UndoRole::FrameSet:
        chain_.push_back(link->UndoChainIndex());
        document_ = link->UndoLinkedDocument();
        return;
      case UndoRole::PageView:
      case UndoRole::TextBox:
        chain_.push_back(link->UndoChainIndex());
        link->MarkModifiedForUndo();
        break;
      case UndoRole::ObjectView:
      case UndoRole::TableView:
        chain_.push_back(link->UndoChainIndex());
        break;
      case UndoRole::Other:
        break;
    }
  }
}

QObject* TKDXbackup::TakeBack() {
  QObject* answer = Restore();
  for (auto step = joined_.rbegin(); step != joined_.rend(); ++step) (*step)->Restore();
  joined_.clear();
  return answer;
}

void TKDXbackup::Join(std::unique_ptr<TKDXbackup> step) {
  if (step) joined_.push_back(std::move(step));
}

QObject* TKDXbackup::ResolveChain() {
  resolved_ = nullptr;
  if (chain_.empty() || !document_) return nullptr;
  QObject* frameSet = document_->FrameSetRegistry().GetControl(chain_.back());
  resolved_ = frameSet;
  if (chain_.size() < 2) return frameSet;
  auto* frameLink = dynamic_cast<UndoChainLink*>(frameSet);
  if (!frameSet || !frameLink || !frameLink->UndoChildRegistry()) {
    ShowError("Error in undo list chain!");
    return nullptr;
  }
  // The chain is innermost first: in {4, 2, 0}, 0 is the frame set, 2 its page and 4 the control
  // in that page's registry.
  QObject* page = frameLink->UndoChildRegistry()->GetControl(chain_[chain_.size() - 2]);
  if (chain_.size() < 3) return page;
  auto* pageLink = dynamic_cast<UndoChainLink*>(page);
  if (!page || !pageLink || !pageLink->UndoChildRegistry()) {
    ShowError("Error in undo list chain!");
    return nullptr;
  }
  return pageLink->UndoChildRegistry()->GetControl(chain_.front());
}

}  // namespace vellum
