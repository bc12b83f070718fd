// The one place where the editor's events, its pop-up menus and the hooks of the pictures' and areas'
// pop-up menus are connected to the command areas that answer them. An event's area function runs with
// the window's command context; a pop-up item runs its command on the control the menu was opened on;
// a picture menu's hook stands for a command and is given to the menu only while that command has a
// handler, so that menu shows no item that does nothing.
#include <QMenu>
#include <QStringList>
#include <string>
#include <vector>

#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/FormatCommands.h"
#include "authoring/commands/LinkCommands.h"
#include "authoring/commands/ObjectCommands.h"
#include "authoring/commands/PictureCommands.h"
#include "authoring/commands/ViewCommands.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/PictureMenus.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"

namespace vellum {

void TMainForm::ConnectEditorHooks() {
  TKDXCustomFrameSet& e = *editor_;
  // What the window shows follows every change the editor reports.
  e.OnSelectionChange = [this](QObject*, QObject*) { EditorStateChanged(); };
  // A jump to another place of the page shown is a step in the history like a page change.
  e.OnPlaceShown = [this](QObject*) {
    if (!mainClosing_) RecordShownPlace();
  };
  e.OnPageChanged = [this](QObject*) {
    EditorPageChanged();
    // The search window (when there is one) starts its page search over on the new page.
    if (QWidget* search = cache_.Find(kSearchFormClass)) QMetaObject::invokeMethod(search, "EnablePageSearch");
    // A keywords window on the screen shows the new page's keywords.
    if (QWidget* keywords = cache_.Find(kKeywordsFormClass); keywords && keywords->isVisible())
      QMetaObject::invokeMethod(keywords, "Refresh");
    if (QWidget* explorer = findChild<QWidget*>(kLinkExplorerClass, Qt::FindDirectChildrenOnly))
      QMetaObject::invokeMethod(explorer, "MarkOutdated");
    EditorStateChanged();
  };
  e.OnFrameSetChanged = [this](QObject*) { EditorStateChanged(); };
  e.OnRulerPosChanged = [this](QObject*, QObject* box) { EditorRulerPosChanged(box); };

  // Links, properties, pictures pasted, files dropped, styles added.
  e.OnDoLink = [this](QObject* sender, QObject* source, TKDXoggetto* link) {
    if (mainClosing_) return;
    CommandContext c = Context();
    RunCommand([&] { EditorDoLink(c, sender, source, link); });
  };
  e.OnProperties = [this](QObject*, QObject* object) {
    CommandContext c = Context();
    RunCommand([&] { EditorProperties(c, object); });
  };
  e.OnImageFromClip = [this](QObject*, QObject* control, TKDXoggetto*& object) {
    CommandContext c = Context();
    RunCommand([&] { EditorImageFromClip(c, control, object); });
  };
  e.OnDropFile = [this](QObject*, const QStringList& files, QObject*) {
    std::vector<std::string> names;
    for (const QString& f : files) names.push_back(f.toLocal8Bit().toStdString());
    CommandContext c = Context();
    RunCommand([&] { EditorDropFile(c, names); });
    RefreshCommandState();
  };
  e.OnAddStyle = [this](QObject*) {
    CommandContext c = Context();
    EditorAddStyle(c);
  };

  // The control being edited, frames clicked, hints of objects.
  // The object menus and tool bars follow the control being edited: at once when one starts (the editor
  // has made it its active control), after the event when one stops (a stop is mostly followed by the
  // next start, and may come while a page's controls are being taken down).
  e.OnEditStart = [this](QObject*, QObject* control) {
    CommandContext c = Context();
    EditorEditStart(c, control);
    EditedControlChanged(true);
  };
  e.OnEditStop = [this](QObject*, QObject* control) {
    CommandContext c = Context();
    EditorEditStop(c, control);
    EditedControlChanged(false);
  };
  e.OnClickFrame = [this](QObject* frame) {
    CommandContext c = Context();
    EditorClickFrame(c, frame);
  };
  e.OnGetHint = [this](QObject*, TKDXoggetto* object, QString& hint) {
    CommandContext c = Context();
    EditorGetHint(c, object, hint);
  };

  // The pop-up menus of frames, floating frames, form objects, media, special objects, links and misspelt words.
  e.SetPopup(TKindPopup::FrameChild, Popup(PopupId::FrameChild));
  e.SetPopup(TKindPopup::Frame, Popup(PopupId::Frame));
  e.SetPopup(TKindPopup::Floating, Popup(PopupId::Floating));
  e.SetPopup(TKindPopup::Button, Popup(PopupId::Button));
  for (TKindPopup kind : {TKindPopup::Input, TKindPopup::Din}) e.SetPopup(kind, Popup(PopupId::Input));
  for (TKindPopup kind : {TKindPopup::Multimedia, TKindPopup::FormStart, TKindPopup::Comment}) e.SetPopup(kind, Popup(PopupId::Simple));
  e.SetPopup(TKindPopup::SpecLink, Popup(PopupId::SpecialLink));
  e.SetPopup(TKindPopup::GenLink, Popup(PopupId::StoredFileLink));
  for (TKindPopup kind : {TKindPopup::Table, TKindPopup::TableChild}) e.SetPopup(kind, Popup(PopupId::Table));
  e.SetPopup(TKindPopup::Inactive, Popup(PopupId::Header));
  e.SetPopup(TKindPopup::Spell, Popup(PopupId::Spell));

  // Pictures and their areas: clipboard, following links, areas, zoom and stacking are the views' own;
  // the items that open dialogs are the picture and link areas' commands.
  BuildPictureMenus(e, this, PictureMenuSet::Editing, PictureHooks());
}

void TMainForm::DisconnectEditorHooks() {
  TKDXCustomFrameSet& e = *editor_;
  e.OnSelectionChange = nullptr;
  e.OnPageChanged = nullptr;
  e.OnPlaceShown = nullptr;
  e.OnFrameSetChanged = nullptr;
  e.OnRulerPosChanged = nullptr;
  e.OnDoLink = nullptr;
  e.OnProperties = nullptr;
  e.OnImageFromClip = nullptr;
  e.OnDropFile = nullptr;
  e.OnAddStyle = nullptr;
  e.OnEditStart = nullptr;
  e.OnEditStop = nullptr;
  e.OnClickFrame = nullptr;
  e.OnGetHint = nullptr;
}

PictureMenuHooks TMainForm::PictureHooks() {
  // The command runs on the view the menu was opened on (its pop-up target).
  auto on = [this](CommandId id) {
    return [this, id](QWidget& view) {
      popupTarget_ = &view;
      Run(id);
      popupTarget_ = nullptr;
    };
  };
  auto image = [this, on](CommandId id) -> std::function<void(TMyyImage&)> {
    if (!commands_.Registered(id)) return {};
    return on(id);
  };
  auto area = [this, on](CommandId id) -> std::function<void(TMyyZona&)> {
    if (!commands_.Registered(id)) return {};
    return on(id);
  };
  PictureMenuHooks hooks;
  hooks.imageProperties = image(CommandId::ImageProperties);
  hooks.editImage = image(CommandId::EditImage);
  hooks.defineLink = image(CommandId::DefineImageLink);
  hooks.defineSpecialLink = image(CommandId::DefineImageSpecialLink);
  hooks.areaDefineLink = area(CommandId::AreaLink);
  hooks.areaDefineSpecialLink = area(CommandId::AreaSpecialLink);
  hooks.areaLinkToLastAnchor = area(CommandId::AreaLinkToLastAnchor);
  if (hooks.areaLinkToLastAnchor)
    hooks.lastAnchorKnown = [this] { return StateOf(commands_, CommandId::AreaLinkToLastAnchor, StateInput()).enabled; };
  return hooks;
}

}  // namespace vellum
