// Posting of private messages.
#include "platform/KdxMessages.h"

#include <QCoreApplication>

namespace vellum {

// Carries a numbered message to a QObject through Qt's event queue, the id's offset from
// MSG_KDX_NOP becoming the event type.
KdxMessageEvent::KdxMessageEvent(int id_, intptr_t w, intptr_t l, QObject* wo, QObject* lo)
    : QEvent(TypeOf(id_)), id(id_), wParam(w), lParam(l), wObject(wo), lObject(lo) {}

bool KdxMessageEvent::IsKdxMessage(const QEvent* e) {
  const int t = static_cast<int>(e->type());
  // Accepts offsets 0 to 11: 0xAE70 - 0xAE65 = 11.
  return t >= QEvent::User && t <= QEvent::User + (MSG_KDX_SPELLSHOW - MSG_KDX_NOP);
}

void PostKdxMessage(QObject* target, int id, intptr_t wParam, intptr_t lParam, QObject* wObject, QObject* lObject) {
  if (!target) return;
  QCoreApplication::postEvent(target, new KdxMessageEvent(id, wParam, lParam, wObject, lObject));
}

}  // namespace vellum
