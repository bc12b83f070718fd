// The pop-up menus of placed pictures and clickable areas, and the frame set's clipboard for them.
#include "views/objects/PictureMenus.h"

#include <QMenu>
#include <memory>
#include <type_traits>
#include <vector>

#include "views/frames/FrameSetHooks.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

namespace {

// The object the menu was last opened on. It is compared with the frame set's live children before it
// is used: the view may have gone since (a page change while the menu stayed open).
template <typename T>
T* LiveComponent(const QMenu& menu, const TKDXCustomFrameSet& frameSet) {
  // The stored pointer serves only for comparison. findChildren yields views that exist now, so a
  // match proves the target is still there, and the matching candidate is returned. Since only
  // views of type T are searched, a menu opened on an area gives null when a picture is asked for,
  // which lets callers try one type after the other.
  auto* component = menu.property("popupComponent").value<QObject*>();
  if (!component) return nullptr;
  for (T* candidate : frameSet.findChildren<T*>())
    if (candidate == component) return candidate;
  return nullptr;
}

template <typename T>
T* ActiveAs(const TKDXCustomFrameSet& frameSet) {
  // Null when no control is active or it is of another type, so callers can fall through to their
  // next choice.
  return dynamic_cast<T*>(frameSet.ActiveControl());
}

// An action of the menu that runs f on the menu's target when there is one.
template <typename Target, typename F>
QAction* AddCommand(QMenu* menu, const char* name, const char* caption, Target (*target)(const QMenu&, const TKDXCustomFrameSet&),
                    TKDXCustomFrameSet* frameSet, F f) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  // The target is looked up when the action is triggered, not when the menu is built, so one menu
  // serves all views. With the menu as context object the connection ends with it. The frame set
  // is held as a plain pointer and must outlive any triggering.
  QObject::connect(a, &QAction::triggered, menu, [menu, frameSet, target, f] {
    if (Target t = target(*menu, *frameSet)) f(*t);
  });
  return a;
}

QAction* Separator(QMenu* menu, const char* name) {
  QAction* a = menu->addSeparator();
  a->setObjectName(name);
  return a;
}

// The clipboard items of both menus: the view becomes the active control, the frame set's command runs.
template <typename Target>
void AddClipboardItems(QMenu* menu, TKDXCustomFrameSet* fs, Target (*target)(const QMenu&, const TKDXCustomFrameSet&),
                       bool editing, std::vector<QAction*>& editItems, const char* cut, const char* copy,
                       const char* paste) {
  // Wraps a frame set member function as a command for AddCommand. The inner lambda is generic
  // because the view may be a picture or an area, and only an area has to be selected first.
  auto run = [fs](auto command) {
    return [fs, command](auto& view) {
      // An area the menu was opened on is what is copied or cut, not its picture.
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(view)>, TMyyZona>) view.SetSelected(true);
      fs->SetActiveControl(&view);
      (fs->*command)();
    };
  };
  // Cut and Paste exist only in the editing set and go into editItems, so the opening handler can
  // hide them; Copy stays visible.
  if (editing) editItems.push_back(AddCommand(menu, cut, "Cu&t", target, fs, run(&TKDXCustomFrameSet::CutToClipboard)));
  AddCommand(menu, copy, "&Copy", target, fs, run(&TKDXCustomFrameSet::CopyToClipboard));
  if (editing)
    editItems.push_back(AddCommand(menu, paste, "&Paste", target, fs, run(&TKDXCustomFrameSet::PasteFromClipboard)));
}

// A dialog item of the window: shown only with its handler.
template <typename Target, typename Hook>
void AddHookItem(QMenu* menu, const char* name, const char* caption, Target (*target)(const QMenu&, const TKDXCustomFrameSet&),
                 TKDXCustomFrameSet* fs, const Hook& hook, std::vector<QAction*>& editItems) {
  // Without a hook nothing is added to editItems either, so a caller that wants the new action
  // from the back of the list must test the hook itself.
  if (!hook) return;
  editItems.push_back(AddCommand(menu, name, caption, target, fs, hook));
}

}  // namespace

// The view the menu was opened on wins over the active control, and an area stands for the picture
// it lies on. This is why a picture command also works from the area's menu.
TMyyImage* PictureMenuTarget(const QMenu& menu, const TKDXCustomFrameSet& frameSet) {
  if (auto* picture = LiveComponent<TMyyImage>(menu, frameSet)) return picture;
  if (auto* area = LiveComponent<TMyyZona>(menu, frameSet)) return area->Picture();
  if (auto* picture = ActiveAs<TMyyImage>(frameSet)) return picture;
  if (auto* area = ActiveAs<TMyyZona>(frameSet)) return area->Picture();
  return nullptr;
}

// Unlike the picture's lookup there is no step from a picture to an area: with a picture active
// and no area opened on, the result is null and the area commands do nothing.
TMyyZona* AreaMenuTarget(const QMenu& menu, const TKDXCustomFrameSet& frameSet) {
  if (auto* area = LiveComponent<TMyyZona>(menu, frameSet)) return area;
  return ActiveAs<TMyyZona>(frameSet);
}

// Creates both menus as children of owner, fills them according to the set and the hooks present,
// and installs them as the frame set's popups. Enabling and hiding are left to the aboutToShow
// handlers, which decide anew at each opening.
PictureMenus BuildPictureMenus(TKDXCustomFrameSet& frameSet, QWidget* owner, PictureMenuSet set, PictureMenuHooks hooks) {
  TKDXCustomFrameSet* fs = &frameSet;
  const bool editing = set == PictureMenuSet::Editing;
  PictureMenus menus;

  // ---- the picture's menu
  auto* p = new QMenu(owner);
  p->setObjectName("PopupMenuImmagine");
  // Shared because the aboutToShow handler keeps using the list after this function has returned.
  auto pictureEdits = std::make_shared<std::vector<QAction*>>();
  AddClipboardItems(p, fs, &PictureMenuTarget, editing, *pictureEdits, "Taglia5", "Copia5", "Incolla5");
  Separator(p, "N11");
  QAction* follow = AddCommand(p, "Segui1", "&Follow link", &PictureMenuTarget, fs, [](TMyyImage& v) { v.FollowLink(); });
  if (editing) {
    // The separator is added only if at least one of the two dialog items follows it.
    if (hooks.imageProperties || hooks.editImage) pictureEdits->push_back(Separator(p, "N10"));
    AddHookItem(p, "ProprietImmag1", "&Image properties...", &PictureMenuTarget, fs, hooks.imageProperties, *pictureEdits);
    AddHookItem(p, "Edita1", "&Edit...", &PictureMenuTarget, fs, hooks.editImage, *pictureEdits);
    pictureEdits->push_back(Separator(p, "N45"));
    pictureEdits->push_back(
        AddCommand(p, "AggiungiZona2", "&Add area", &PictureMenuTarget, fs, [](TMyyImage& v) { v.AddArea(); }));
    AddHookItem(p, "DefCollImage", "&Define link...", &PictureMenuTarget, fs, hooks.defineLink, *pictureEdits);
    AddHookItem(p, "DefCollSpecImage", "Define &special link...", &PictureMenuTarget, fs, hooks.defineSpecialLink,
                *pictureEdits);
    pictureEdits->push_back(Separator(p, "N46"));
    pictureEdits->push_back(AddCommand(p, "Img50perc", "50%", &PictureMenuTarget, fs, [](TMyyImage& v) { v.SetZoom(50); }));
    pictureEdits->push_back(AddCommand(p, "Img100perc", "100%", &PictureMenuTarget, fs, [](TMyyImage& v) { v.SetZoom(100); }));
  }
  if (hooks.addWindowItems) {
    // These items are not put in pictureEdits, so the opening handler leaves their visibility
    // alone.
    Separator(p, "N12");
    hooks.addWindowItems(*p);
  }
  // Opening: "Follow link" only with a link over the picture; the editing items only while it is editable.
  QObject::connect(p, &QMenu::aboutToShow, p, [p, fs, follow, pictureEdits] {
    // Resolved by the same function the commands use, so the states shown belong to the view a
    // command will act on.
    TMyyImage* v = PictureMenuTarget(*p, *fs);
    follow->setEnabled(v && v->FindLinkAndHint());
    // Without the editing set pictureEdits is empty and this has no effect; with it, a read-only
    // or inactive picture keeps just Copy, Follow link and the window's own items.
    const bool editable = v && v->Editing() && !v->IsReadOnly() && !v->IsInactive();
    for (QAction* a : *pictureEdits) a->setVisible(editable);
  });

  // ---- the area's menu
  auto* z = new QMenu(owner);
  z->setObjectName("PopupMenuZona");
  auto areaEdits = std::make_shared<std::vector<QAction*>>();
  AddClipboardItems(z, fs, &AreaMenuTarget, editing, *areaEdits, "Taglia7", "Copia7", "Incolla7");
  Separator(z, "N13");
  QAction* followArea = AddCommand(z, "SeguiCollZone", "&Follow link", &AreaMenuTarget, fs, [](TMyyZona& a) { a.FollowLink(); });
  QAction* lastAnchor = nullptr;
  if (editing) {
    areaEdits->push_back(Separator(z, "N14"));
    AddHookItem(z, "DefCollZone", "&Define link...", &AreaMenuTarget, fs, hooks.areaDefineLink, *areaEdits);
    AddHookItem(z, "DefCollSpecZone", "D&efine special link...", &AreaMenuTarget, fs, hooks.areaDefineSpecialLink, *areaEdits);
    if (hooks.areaLinkToLastAnchor) {
      AddHookItem(z, "Definiscicollancora1", "Define link to last inserted anchor", &AreaMenuTarget, fs,
                  hooks.areaLinkToLastAnchor, *areaEdits);
      // The enclosing test guarantees that AddHookItem has just appended this action; otherwise
      // back() would be a different item.
      lastAnchor = areaEdits->back();
    }
    // Uses the picture's lookup in the area's menu, so the new area goes to the picture under the
    // clicked area.
    areaEdits->push_back(AddCommand(z, "AggiungiZona1", "&Add area", &PictureMenuTarget, fs, [](TMyyImage& v) { v.AddArea(); }));
    areaEdits->push_back(Separator(z, "N15"));
    // Stacking acts on the focused area: the area the menu was opened on takes the focus first.
    areaEdits->push_back(AddCommand(z, "PrimoPiano1", "&Bring to front", &AreaMenuTarget, fs, [fs](TMyyZona& a) {
      fs->SetActiveControl(&a);
      a.setFocus();
      a.BringToFront();
    }));
    areaEdits->push_back(AddCommand(z, "SecondoPiano1", "&Send to back", &AreaMenuTarget, fs, [fs](TMyyZona& a) {
      fs->SetActiveControl(&a);
      a.setFocus();
      a.SendToBack();
    }));
  }
  // Copied out of hooks because the handler below outlives the parameter.
  auto anchorKnown = hooks.lastAnchorKnown;
  QObject::connect(z, &QMenu::aboutToShow, z, [z, fs, followArea, areaEdits, lastAnchor, anchorKnown] {
    TMyyZona* a = AreaMenuTarget(*z, *fs);
    followArea->setEnabled(a && a->LinkObject());
    TMyyImage* v = a ? a->Picture() : nullptr;
    // v can be non-null only when a is, so the short-circuit keeps a->IsReadOnly() from being
    // reached with a null area.
    const bool editable = v && v->Editing() && !a->IsReadOnly();
    for (QAction* e : *areaEdits) e->setVisible(editable);
    // lastAnchor stays null without the editing set or the hook. With no anchorKnown function the
    // item is shown disabled.
    if (lastAnchor) lastAnchor->setEnabled(anchorKnown && anchorKnown());
  });

  frameSet.SetPopup(TKindPopup::Image, p);
  frameSet.SetPopup(TKindPopup::MapZone, z);
  menus.picture = p;
  menus.area = z;
  return menus;
}

// ---------------------------------------------------------------------------------------------- clipboard

void RegisterPictureClipboard() {
  // Works on a copy of the current handlers and writes it back whole, so handlers not replaced
  // here keep their values.
  FrameSetClipboardHandlers h = FrameSetClipboard();
  h.roleOf = [](QWidget& control) {
    // The two specific types are tested before the general ModelView, so neither can be reported
    // as OtherView.
    if (dynamic_cast<TMyyImage*>(&control)) return ControlRole::Picture;
    if (dynamic_cast<TMyyZona*>(&control)) return ControlRole::ClickableArea;
    return dynamic_cast<ModelView*>(&control) ? ControlRole::OtherView : ControlRole::None;
  };
  h.copyView = [](QWidget& view) {
    if (auto* area = dynamic_cast<TMyyZona*>(&view)) CopyAreaToClipboard(*area);
    else if (auto* v = dynamic_cast<TMyyVisual*>(&view)) v->CopyToClipboard();
  };
  h.deleteArea = [](QWidget& control) {
    auto* area = dynamic_cast<TMyyZona*>(&control);
    TMyyImage* picture = area ? area->Picture() : nullptr;
    // The area is deleted by its position in the picture's list, looked up at this moment; a
    // control that is not an area, or has no picture, is ignored.
    if (picture) picture->DeleteArea(picture->AreaIndex(area));
  };
  h.pasteView = [](QWidget& view) {
    if (auto* v = dynamic_cast<TMyyVisual*>(&view)) v->PasteFromClipboard();
  };
  SetFrameSetClipboardHandlers(std::move(h));
}

}  // namespace vellum
