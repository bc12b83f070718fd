// The reading window's pop-up menus of frames, tables, floating frames, form objects, comments and
// special links: copying and selecting what the menu was opened on, following its link, and the window's
// own items (resize, exit, about).
#include <QAction>
#include <QMenu>

#include "document/TKDXoggetto.h"
#include "reader/TMainForm.h"
#include "textbox/TKDXbox.h"
#include "views/forms/TMyyButton.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/media/TMyyFloating.h"

namespace vellum::reader {

namespace {

// The nearest control of type T holding w (w itself included), or nullptr.
template <typename T>
T* Holding(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

}  // namespace

QMenu* TMainForm::NewPopup(const char* name, const std::vector<PopupItem>& items) {
  auto* menu = new QMenu(this);
  menu->setObjectName(name);
  // The control that opens a menu names itself just before; the name is taken once, so that a later
  // opening by a control that does not name itself cannot act on an earlier one.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    popupOn_ = qobject_cast<QWidget*>(menu->property("popupComponent").value<QObject*>());
    menu->setProperty("popupComponent", QVariant());
    // "Follow link..." only for a button that has a link.
    if (QAction* follow = menu->findChild<QAction*>("SeguicollegamentoBtn", Qt::FindDirectChildrenOnly)) {
      const TMyyButton* button = Holding<TMyyButton>(popupOn_.data());
      follow->setEnabled(button && button->LinkObject());
    }
  });
  for (const PopupItem& item : items) {
    switch (item) {
      case PopupItem::Copy: AddPopupCommand(menu, "&Copy", &TMainForm::EditCopy); break;
      case PopupItem::SelectAll: AddPopupCommand(menu, "&Select all", &TMainForm::Selezionabrano1Click); break;
      case PopupItem::SelectInCell: AddPopupCommand(menu, "Select &text in cell", &TMainForm::Selezionabrano1Click); break;
      case PopupItem::CopyBackground:
        AddPopupCommand(menu, "Copy &background in clipboard", &TMainForm::CopiaSfondoincartellaappuntiClick);
        break;
      case PopupItem::FollowButton:
        AddPopupCommand(menu, "&Follow link...", &TMainForm::SeguicollegamentoBtnClick)->setObjectName("SeguicollegamentoBtn");
        break;
      case PopupItem::FollowSpecial: AddPopupCommand(menu, "Follo&w link", &TMainForm::Seguicollegamento1Click); break;
      case PopupItem::Previous: AddPopupCommand(menu, "&Previous...", &TMainForm::PrecedenteFloatClick); break;
      case PopupItem::Resize: {
        menu->addSeparator();
        QAction* resize = menu->addAction("&Resize");
        resize->setCheckable(true);
        resize->setChecked(resizeChecked_);
        connect(resize, &QAction::triggered, this, [this] { Resize1Click(); });
        resizeActions_.push_back(resize);
        break;
      }
      case PopupItem::Exit: menu->addAction("E&xit", this, &QWidget::close); break;
      case PopupItem::Info:
        menu->addAction("&Info...", this, &TMainForm::Info1Click);
        menu->addAction("Brisolde", this, &TMainForm::Info1Click);
        break;
    }
  }
  return menu;
}

QAction* TMainForm::AddPopupCommand(QMenu* menu, const char* caption, void (TMainForm::*command)()) {
  QAction* item = menu->addAction(caption);
  connect(item, &QAction::triggered, this, [this, command] {
    // What the menu was opened on becomes the control the command acts on: a text box the user
    // right-clicked, or the object view.
    if (QWidget* on = popupOn_.data(); on && editor_->isAncestorOf(on)) editor_->SetActiveControl(on);
    (this->*command)();
  });
  return item;
}

void TMainForm::BuildPopups() {
  using P = PopupItem;
  QMenu* table = NewPopup("PopupMenuTabella", {P::Copy, P::CopyBackground, P::SelectInCell, P::Resize, P::Exit, P::Info});
  QMenu* frameChild = NewPopup("PopupMenuCorniceFiglia", {P::Copy, P::SelectAll, P::CopyBackground, P::Resize, P::Exit, P::Info});
  QMenu* frame = NewPopup("PopupMenuCorniceUnica", {P::Copy, P::SelectAll, P::CopyBackground, P::Resize, P::Exit, P::Info});
  QMenu* floating = NewPopup("PopupMenuFloating", {P::Previous, P::Copy, P::Resize, P::Exit, P::Info});
  QMenu* button = NewPopup("PopupMenuButton", {P::FollowButton, P::Copy});
  QMenu* specLink = NewPopup("PopupSpecLink", {P::FollowSpecial, P::Copy, P::SelectAll, P::CopyBackground, P::Info});
  QMenu* embed = NewPopup("PopupMenuEmbed", {P::Copy});
  QMenu* input = NewPopup("PopupMenuInput", {P::Copy});
  QMenu* comment = NewPopup("PopupMenuCommenti", {P::Copy});
  using K = TKindPopup;
  for (auto [kind, menu] : {std::pair{K::Table, table}, {K::TableChild, table}, {K::FrameChild, frameChild},
                            {K::Frame, frame}, {K::Floating, floating}, {K::Button, button}, {K::SpecLink, specLink},
                            {K::Java, embed}, {K::Input, input}, {K::Multimedia, input}, {K::Din, input},
                            {K::FormStart, input}, {K::Comment, comment}})
    editor_->SetPopup(kind, menu);
}

void TMainForm::SeguicollegamentoBtnClick() {
  if (auto* b = dynamic_cast<TMyyButton*>(popupOn_.data())) b->FollowLink();
}

// The special link the menu was opened on is followed by the text box that holds it, as a click on it.
void TMainForm::Seguicollegamento1Click() {
  TKDXoggetto* link = editor_->ClickedLink;
  if (!link || link->IsDeleted()) return;
  auto* box = dynamic_cast<TKDXbox*>(popupOn_.data());
  if (!box || !editor_->isAncestorOf(box)) box = editor_->ActiveBox();
  if (box) box->FollowLinkObject(link);
}

void TMainForm::PrecedenteFloatClick() {
  TMyyFloating* f = Holding<TMyyFloating>(popupOn_.data());
  if (!f) f = dynamic_cast<TMyyFloating*>(editor_->ActiveControl());
  if (f && f->Inner()) f->Inner()->ShowLastVisitedPage();
}

}  // namespace vellum::reader
