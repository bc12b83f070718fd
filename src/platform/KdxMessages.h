// Private messages posted to a window that must act later (ids 0xAE65..0xAE70 keep their numbers).
#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

namespace vellum {

enum KdxMessageId : int {
  MSG_KDX_NOP = 0xAE65,           // frame set: does nothing
  MSG_KDX_FREEFORM = 0xAE66,      // main window: frees a closing non-modal form (wParam, lParam: the form)
  MSG_KDX_RULERPOS = 0xAE67,      // frame set: OnRulerPosChanged (wParam: object)
  MSG_KDX_UNUSED = 0xAE68,
  MSG_KDX_CELLRELAYOUT = 0xAE69,  // text box in a table cell: lay the table out again (wParam 1: take the focus)
  MSG_KDX_SHOWPAGE = 0xAE6A,      // frame set: close the page, then show page wParam (-1: the current one)
  MSG_KDX_DELROWS = 0xAE6B,       // table view: delete rows wParam..lParam
  MSG_KDX_DELCOLS = 0xAE6C,       // table view: delete columns wParam..lParam
  MSG_KDX_DELAREA = 0xAE6D,       // picture view: delete the clickable area (wObject)
  MSG_KDX_REMOVEFRAME = 0xAE6E,   // frame: remove the child frame (wObject)
  MSG_KDX_LINK = 0xAE6F,          // frame set: follow the link (wObject: link object holder, lObject: source)
  MSG_KDX_SPELLSHOW = 0xAE70,     // spell-check dialog: start once on screen

  // Earlier names of the same messages.
  MSG_KDX_NOACTION = MSG_KDX_NOP,
  MSG_KDX_FORMCLOSED = MSG_KDX_FREEFORM,
  MSG_KDX_RULER = MSG_KDX_RULERPOS,
  MSG_KDX_CELLREFRESH = MSG_KDX_CELLRELAYOUT,
  MSG_KDX_SPLITFRAME = MSG_KDX_REMOVEFRAME,
  MSG_KDX_SPELLSHOWN = MSG_KDX_SPELLSHOW,
};

// The event's type is QEvent::User + (id - 0xAE65). Objects travel as guarded pointers, so a message
// to or about an object deleted meanwhile finds null instead of a dangling pointer.
class KdxMessageEvent : public QEvent {
 public:
  KdxMessageEvent(int id, intptr_t wParam, intptr_t lParam, QObject* wObject, QObject* lObject);
  static QEvent::Type TypeOf(int id) { return static_cast<QEvent::Type>(QEvent::User + (id - MSG_KDX_NOP)); }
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
