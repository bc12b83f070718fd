// The pop-up menus of placed pictures and of their clickable areas, as a main window gives them to its
// frame set: each command acts on the view the menu was opened on.
#pragma once
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace vellum {

class TKDXCustomFrameSet;
class TMyyImage;
class TMyyZona;

// What the window adds: the items that open its dialogs (an item without a handler is not shown) and,
// in the reading program, the window's own items at the end of the picture menu.
struct PictureMenuHooks {
  std::function<void(TMyyImage&)> imageProperties, editImage, defineLink, defineSpecialLink;
  std::function<void(TMyyZona&)> areaDefineLink, areaDefineSpecialLink, areaLinkToLastAnchor;
  // Whether "Define link to last inserted anchor" can run now (an anchor was inserted).
  std::function<bool()> lastAnchorKnown;
  std::function<void(QMenu& pictureMenu)> addWindowItems;
};

enum class PictureMenuSet : uint8_t { Editing, Reading };

// The two menus, "PopupMenuImmagine" and "PopupMenuZona", children of owner, set as the frame set's
// picture and area menus. In the editing set the editing items show only while the view is editable.
struct PictureMenus {
  QPointer<QMenu> picture, area;
};
PictureMenus BuildPictureMenus(TKDXCustomFrameSet& frameSet, QWidget* owner, PictureMenuSet set,
                               PictureMenuHooks hooks = {});

// The picture a command of the menu acts on: the view it was opened on (an area standing for its
// picture), else the frame set's active control when it is one; nullptr otherwise.
TMyyImage* PictureMenuTarget(const QMenu& menu, const TKDXCustomFrameSet& frameSet);
// The area likewise (only an area itself).
TMyyZona* AreaMenuTarget(const QMenu& menu, const TKDXCustomFrameSet& frameSet);

// Installs the frame set's clipboard handlers for pictures and areas (the views layer does at start-up):
// an area is copied as its area block, cut by copying and deleting it, and pasted into its picture.
void RegisterPictureClipboard();

}  // namespace vellum
