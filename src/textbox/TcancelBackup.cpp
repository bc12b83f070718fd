// Undo step of a deletion in a text box.
#include "textbox/TcancelBackup.h"

namespace vellum {

namespace {
const BoxText& TextOf(QObject* control) {
  static const BoxText empty;
  auto* t = dynamic_cast<BoxText*>(control);
  return t ? *t : empty;
}
}  // namespace

TcancelBackup::TcancelBackup(QObject* control, int32_t list, const std::string& caption)
    : TKDXbackup(control, list, caption), snapshot_(TextOf(control)) {}

QObject* TcancelBackup::Restore() {
  QObject* box = ResolveChain();
  auto* text = dynamic_cast<BoxText*>(box);
  if (!text) return nullptr;
  snapshot_.Restore(*text);
  return box;
}

}  // namespace vellum
