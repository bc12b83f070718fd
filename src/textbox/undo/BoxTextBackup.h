// Undo step of a change in a text box: a snapshot of the box's text taken when the step is recorded,
// put back through the box's chain of registry indexes.
#pragma once
#include "document/undo/TKDXbackup.h"
#include "textbox/BoxText.h"

namespace vellum {

// The name of the page whose own text box control is, while the page still bears a name the program
// gave it (one its first words may replace when it is stored); empty otherwise.
std::string GivenPageNameOfBox(QObject* control);
// Gives the page of box back a name GivenPageNameOfBox answered, should its words have renamed it since.
void RestoreGivenPageName(QObject* box, const std::string& name);

template <typename Snapshot>
class BoxTextBackup : public TKDXbackup {
 public:
  // control is the box: a QObject that is also a BoxText.
  BoxTextBackup(QObject* control, int32_t list, const std::string& caption)
      : TKDXbackup(control, list, caption), snapshot_(TextOf(control)), pageName_(GivenPageNameOfBox(control)) {}
  // Puts the text back; answers the box, or nullptr when its chain is broken.
  QObject* Restore() override {
    QObject* box = ResolveChain();
    auto* text = dynamic_cast<BoxText*>(box);
    if (!text) return nullptr;
    snapshot_.Restore(*text);
    // The text taken back takes back the name its first words gave the page.
    RestoreGivenPageName(box, pageName_);
    return box;
  }

 protected:
  Snapshot snapshot_;
  std::string pageName_;

 private:
  static const BoxText& TextOf(QObject* control) {
    static const BoxText empty;
    auto* t = dynamic_cast<BoxText*>(control);
    return t ? *t : empty;
  }
};

}  // namespace vellum
