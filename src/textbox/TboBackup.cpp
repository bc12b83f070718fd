// Undo step of a paragraph change in a text box.
#include "textbox/TboBackup.h"

namespace vellum {

namespace {
const BoxText& TextOf(QObject* control) {
  static const BoxText empty;
  auto* t = dynamic_cast<BoxText*>(control);
  return t ? *t : empty;
}
}  // namespace

TboBackup::TboBackup(QObject* control, int32_t list, const std::string& caption)
    : TKDXbackup(control, list, caption), snapshot_(TextOf(control)) {}

QObject* TboBackup::Restore() {
  QObject* box = ResolveChain();
  auto* text = dynamic_cast<BoxText*>(box);
  if (!text) return nullptr;
  snapshot_.Restore(*text);
  return box;
}

}  // namespace vellum
