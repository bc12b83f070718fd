// Private messages posted to a window that must act later (ids 0xAE65..0xAE70 keep their numbers).
#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

namespace vellum {

enum KdxMessageId : int {
  MSG_KDX_NOACTION = 0xAE65,
  MSG_KDX_FORMCLOSED = 0xAE66,
  MSG_KDX_RULER = 0xAE67,
  MSG_KDX_UNUSED = 0xAE68,
  MSG_KDX_CELLREFRESH = 0xAE69,
  MSG_KDX_SHOWPAGE = 0xAE6A,
  MSG_KDX_DELROWS = 0xAE6B,
  MSG_KDX_DELCOLS = 0xAE6C,
  MSG_KDX_DELAREA = 0xAE6D,
  MSG_KDX_SPLITFRAME = 0xAE6E,
  MSG_KDX_LINK = 0xAE6F,
  MSG_KDX_SPELLSHOWN = 0xAE70,
};

// The event's type is QEvent::User + (id - 0xAE65). Objects travel as guarded pointers, so a message
// to or about an object deleted meanwhile finds null instead of a dangling pointer.
class KdxMessageEvent : public QEvent {
 public:
  KdxMessageEvent(int id, intptr_t wParam, intptr_t lParam, QObject* wObject, QObject* lObject);
  static QEvent::Type TypeOf(int id) { return static_cast<QEvent::Type>(QEvent::User + (id - MSG_KDX_NOACTION)); }
  static bool IsKdxMessage(const QEvent* e);

  int id;
  intptr_t wParam;
  intptr_t lParam;
  QPointer<QObject> wObject;
  QPointer<QObject> lObject;
};

// Posts to target (ignored when target is null); the receiver handles it in event()/customEvent().
void PostKdxMessage(QObject* target, int id, intptr_t wParam = 0, intptr_t lParam = 0,
                    QObject* wObject = nullptr, QObject* lObject = nullptr);

}  // namespace vellum
