// The main window's menus and tool bars, built from the command table: one action per command, in its
// menu and on its tool bar, each running its command through the registry.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIconEngine>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "authoring/CommandTable.h"
#include "authoring/FormatToolbars.h"
#include "authoring/TMainForm.h"
#include "authoring/commands/EffectPlugins.h"
#include "authoring/commands/FileCommands.h"
#include "authoring/commands/FrameCommands.h"
#include "authoring/commands/ObjectCommands.h"
#include "authoring/commands/PageNavigationCommands.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "authoring/widgets/ToolbarPictures.h"
#include "authoring/widgets/TOvToolBar97.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "platform/Win1252.h"
#include "document/TKDXset.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "views/forms/TMyyButton.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/TMyyVisual.h"

namespace vellum {

namespace {

// Pictures of the items and buttons: the desktop theme's icon of that name, else the style's picture
// (none without one). An icon is made when it is first painted, so menus never opened and tool bars
// never shown cost nothing at start-up; the style's single pixmap (kept in the pixmap cache) is much
// cheaper than its full set of sizes.
class LazyIconEngine : public DeferredIconEngine {
 public:
  LazyIconEngine(const char* themeName, int fallback) : themeName_(themeName), fallback_(fallback) {}
  QIconEngine* clone() const override { return new LazyIconEngine(*this); }

 private:
  const QIcon& Icon() override {
    // Until the theme may be looked at (once the window's first paint is done), none: the style's
    // picture reads the theme too.
    if (icon_.isNull() && ThemeReady()) {
      if (QIcon::hasThemeIcon(themeName_)) icon_ = QIcon::fromTheme(themeName_);
      else if (fallback_ >= 0) icon_ = QIcon(QApplication::style()->standardPixmap(static_cast<QStyle::StandardPixmap>(fallback_)));
    }
    return icon_;
  }
  const char* themeName_;
  int fallback_;
  QIcon icon_;
};

// A command without an icon name has none: its button shows its text. A name with a drawing of ours
// falls back to that drawing, any other to the style's picture.
QIcon CommandIcon(const CommandInfo& info) {
  if (!info.icon) return QIcon();
  if (HasDrawnPicture(info.icon)) return ToolbarPicture(info.icon);
  return QIcon(new LazyIconEngine(info.icon, info.fallbackIcon));
}

QString HintOf(const CommandInfo& info) {
  if (info.hint) return QString(info.hint);
  QString text = QString(info.caption).remove('&');
  if (text.endsWith("...")) text.chop(3);
  return text;
}

}  // namespace

void TMainForm::BuildMenus() {
  for (const MenuInfo& m : MenuTable()) {
    QMenu* menu = m.parent == MenuId::None ? menuBar()->addMenu(m.caption) : new QMenu(m.caption, this);
    menu->setObjectName(m.name);
    menus_[static_cast<size_t>(m.id)] = menu;
  }
  for (const CommandInfo& info : CommandTable()) {
    bool onBar = false;
    for (int b = 0; b < static_cast<int>(ToolbarId::None) && !onBar; ++b)
      for (CommandId id : ToolbarLayout(static_cast<ToolbarId>(b))) onBar = onBar || id == info.id;
    // The undo arrow is a control of its own; the items of the views' pop-up menus are theirs.
    if (info.id == CommandId::UndoDrop || (info.menu == MenuId::None && !onBar)) continue;
    auto* a = new QAction(CommandIcon(info), info.caption, this);
    a->setObjectName(info.name);
    if (*info.shortcut) a->setShortcut(QKeySequence(info.shortcut));
    const QString hint = HintOf(info);
    a->setStatusTip(hint);
    a->setToolTip(hint);
    a->setCheckable(info.flags & kCheckable);
    a->setChecked(info.flags & kCheckedAtStart);
    connect(a, &QAction::triggered, this, [this, id = info.id] { Run(id); });
    actions_[static_cast<size_t>(info.id)] = a;
    if (info.menu == MenuId::None) continue;
    QMenu* menu = Menu(info.menu);
    if (info.flags & kSeparatorBefore) menu->addSeparator();
    menu->addAction(a);
  }
  // A submenu stands before its item together with that item's separator.
  for (const MenuInfo& m : MenuTable()) {
    if (m.parent == MenuId::None) continue;
    QMenu* parent = Menu(m.parent);
    const CommandId before = SubmenuBefore(m.id);
    QAction* at = before == CommandId::Count ? nullptr : Action(before);
    const QList<QAction*> items = parent->actions();
    const qsizetype i = items.indexOf(at);
    if (i > 0 && items[i - 1]->isSeparator()) at = items[i - 1];
    parent->insertMenu(at, Menu(m.id));
  }
  // Opening the Hypertext menu names the go-to-page items after their pages as they are now.
  connect(Menu(MenuId::Hypertext), &QMenu::aboutToShow, this, [this] { RenameQuickLinkItems(); });
  // The page lists of the go-to-page and quick-special-link menus, wherever they open (the menu bar, the
  // text's pop-up menu, the page-number box's page choice), name each page as it is called now.
  for (MenuId id : {MenuId::GoToPage, MenuId::QuickSpecialLink}) {
    QMenu* menu = Menu(id);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { RenameQuickLinkItems(menu); });
  }
  recentSeparator_ = Menu(MenuId::File)->addSeparator();
  recentSeparator_->setObjectName("Nrecent");
  recentSeparator_->setVisible(false);
}

namespace {

// "Follow link..." of a button's menu: only for a button that has a link.
void PrepareButtonLinkItem(QMenu* menu, QWidget* on) {
  QAction* follow = menu->findChild<QAction*>("SeguicollegamentoBtn", Qt::FindDirectChildrenOnly);
  if (!follow) return;
  const TMyyButton* button = nullptr;
  for (QWidget* w = on; w && !button; w = w->parentWidget()) button = dynamic_cast<TMyyButton*>(w);
  follow->setEnabled(button && button->LinkObject());
}

}  // namespace

void TMainForm::BuildPopups() {
  // The menus are made now, as the views keep them from their creation; their items are made as each
  // first opens (most are never opened in a session). None of their items has a shortcut of its own.
  for (const PopupInfo& p : PopupTable()) {
    const auto index = static_cast<size_t>(p.id);
    auto* menu = new QMenu(this);
    menu->setObjectName(p.name);
    // The control opening the menu names itself just before; it is kept while it lives.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, index, id = p.id] {
      FillPopup(id);
      popupOpenedOn_[index] = qobject_cast<QWidget*>(menu->property("popupComponent").value<QObject*>());
      PrepareRelatedPageItems(menu, popupOpenedOn_[index]);
      PrepareEditFrameItem(menu, popupOpenedOn_[index]);
      PreparePropertiesItem(menu, popupOpenedOn_[index]);
      PrepareButtonLinkItem(menu, popupOpenedOn_[index]);
      PrepareQuickLinkSubmenu(menu);
      PreparePageChoiceMenu(menu);
    });
    popups_[index] = menu;
  }
}

void TMainForm::FillPopup(PopupId popup) {
  const auto index = static_cast<size_t>(popup);
  if (popupFilled_[index]) return;
  popupFilled_[index] = true;
  QMenu* menu = popups_[index];
  const size_t first = popupItems_.size();
  for (const PopupInfo& p : PopupTable()) {
    if (p.id != popup) continue;
    for (const PopupItem& item : p.items) {
      if (item.flags & kItemSeparatorBefore) menu->addSeparator();
      QAction* a = menu->addAction(item.caption ? item.caption : CommandInfoOf(item.id).caption);
      a->setObjectName(item.name);
      connect(a, &QAction::triggered, this, [this, index, id = item.id] {
        popupTarget_ = popupOpenedOn_[index];
        Run(id);
        popupTarget_ = nullptr;
      });
      popupItems_.push_back({a, item.id, item.flags});
    }
  }
  const CommandStateInput in = StateInput();
  for (size_t i = first; i < popupItems_.size(); ++i) ApplyPopupItemState(popupItems_[i], in);
}

// "Go to related page...": shown (in the simple pop-up) only on an object that names a page, a window
// object whose special link is there.
void TMainForm::PrepareRelatedPageItems(QMenu* menu, QWidget* on) {
  QAction* simple = menu->findChild<QAction*>("Vaiapaginariferita1", Qt::FindDirectChildrenOnly);
  QAction* input = menu->findChild<QAction*>("Vaiapaginariferita2", Qt::FindDirectChildrenOnly);
  if (!simple && !input) return;
  if (input) input->setVisible(false);
  if (!simple) return;
  CommandContext c = Context();
  const bool related = RelatedLinkOf(c, on) != nullptr;
  simple->setVisible(related);
  simple->setEnabled(related);
}

// "Edit frame...": opened on a text box, only for a page that is in the document already (a frame just
// made by dividing another shows a new page that is not).
void TMainForm::PrepareEditFrameItem(QMenu* menu, QWidget* on) {
  QAction* edit = menu->findChild<QAction*>("Editacornicedasola1", Qt::FindDirectChildrenOnly);
  if (!edit || !edit->isVisible()) return;
  if (auto* box = dynamic_cast<TKDXbox*>(on)) edit->setEnabled(FramePageOf(box) >= 0);
}

// "Properties..." of the field and object pop-ups: only for an object that has a properties dialog (form
// fields have none).
void TMainForm::PreparePropertiesItem(QMenu* menu, QWidget* on) {
  for (const char* name : {"ProprietaOggettoIn", "ProprietaSemplice"}) {
    QAction* properties = menu->findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    if (!properties || !properties->isVisible() || !properties->isEnabled()) continue;
    const TMyyVisual* view = nullptr;
    for (QWidget* w = on; w && !view; w = w->parentWidget()) view = dynamic_cast<TMyyVisual*>(w);
    properties->setEnabled(view && HasPropertiesDialog(view->Model()));
  }
}

// The quick-special-link submenu of the Insert menu also stands in the frame and table pop-ups, at the
// place each gives it, outside the help viewer.
void TMainForm::PrepareQuickLinkSubmenu(QMenu* menu) {
  static const std::pair<const char*, int> kPlaces[] = {
      {"PopupMenuCorniceFiglia", 11}, {"PopupMenuCorniceUnica", 8}, {"PopupMenuTabella", 10}};
  int at = -1;
  for (const auto& [name, place] : kPlaces)
    if (menu->objectName() == QLatin1String(name)) at = place;
  if (at < 0) return;
  QAction* submenu = Menu(MenuId::QuickSpecialLink)->menuAction();
  if (state_.helpViewerMode) {
    menu->removeAction(submenu);
    return;
  }
  if (menu->actions().contains(submenu)) return;
  const QList<QAction*> items = menu->actions();
  menu->insertAction(at < items.size() ? items[at] : nullptr, submenu);
}

// The page-choice menu of the page-number box: "Go to next slide" names the page the edited page changes
// to by itself (disabled without one); below it the go-to-page menu's pages, the same items.
void TMainForm::PreparePageChoiceMenu(QMenu* menu) {
  if (menu != Popup(PopupId::PageChoice)) return;
  QAction* next = menu->findChild<QAction*>("Vaiaprossimaslide1", Qt::FindDirectChildrenOnly);
  if (!next || state_.helpViewerMode) return;
  CommandContext c = Context();
  const int32_t page = NextSlidePage(c);
  const TKDXoggetto* target = page >= 0 ? document_->GetObject(testoHtml, page) : nullptr;
  next->setText(target ? QString("Go to next &slide (%1 @%2)").arg(ToUnicode(target->GetName()).replace('&', "&&")).arg(page)
                       : QString("Go to next &slide"));
  next->setEnabled(target != nullptr);
  QAction* separator = menu->findChild<QAction*>("N39", Qt::FindDirectChildrenOnly);
  if (!separator) {
    separator = menu->addSeparator();
    separator->setObjectName("N39");
  }
  for (QAction* a : menu->actions())
    if (a->property("quickPage").isValid()) menu->removeAction(a);
  RenameQuickLinkItems(Menu(MenuId::GoToPage));
  bool pages = false;
  for (QAction* a : Menu(MenuId::GoToPage)->actions())
    if (a->property("quickPage").isValid()) {
      menu->addAction(a);
      pages = true;
    }
  separator->setVisible(pages);
}

namespace {

struct EffectKind {
  const char* name;
  const char* menu;
  const char* tip;
  bool pictures;
};
constexpr EffectKind kTextEffects{"BPluginText", "PopupMenuPluginT", "Text effects", false};
constexpr EffectKind kImageEffects{"BPluginImg", "PopupMenuPluginI", "Image effects", true};

// The "Fx" button of a bar: the effect programs of that kind in its menu; hidden when there are none.
void AddEffectButton(TMainForm& w, QToolBar& bar, const EffectKind& kind) {
  const std::vector<EffectPlugin> effects = ReadEffectPlugins(kind.pictures);
  auto* button = new QToolButton(&bar);
  button->setObjectName(kind.name);
  button->setToolTip(kind.tip);
  button->setText("Fx");
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  menu->setObjectName(kind.menu);
  for (const EffectPlugin& effect : effects) {
    QAction* item = menu->addAction(ToUnicode(effect.name));
    const bool pictures = kind.pictures;
    QObject::connect(item, &QAction::triggered, &w, [&w, effect, pictures] {
      if (!w.State().ready) return;
      CommandContext c = w.Context();
      RunCommand([&] { pictures ? RunImageEffect(c, effect) : RunTextEffect(c, effect); });
      w.RefreshCommandState();
    });
  }
  button->setMenu(menu);
  bar.addWidget(button)->setVisible(!effects.empty());
}

}  // namespace

// The text effects' button; the picture effects' one comes with the Images bar's other buttons.
void TMainForm::BuildEffectButtons() { AddEffectButton(*this, *Toolbar(ToolbarId::Format), kTextEffects); }

void TMainForm::BuildToolbars() {
  auto fill = [this](TOvToolBar97& t, ToolbarId bar) {
    for (CommandId id : ToolbarLayout(bar)) {
      if (id == kToolbarSeparator) {
        t.addSeparator();
      } else if (id == CommandId::UndoDrop) {
        undoDrop_ = new QToolButton(&t);
        undoDrop_->setObjectName(CommandInfoOf(id).name);
        undoDrop_->setArrowType(Qt::DownArrow);
        undoDrop_->setAutoRaise(true);
        undoDrop_->setFixedWidth(14);
        undoDrop_->setToolTip(CommandInfoOf(id).hint);
        connect(undoDrop_, &QToolButton::clicked, this, [this] { Run(CommandId::UndoDrop); });
        t.addWidget(undoDrop_)->setObjectName("UndoDropAction");
      } else {
        t.addAction(Action(id));
      }
    }
    if (bar == ToolbarId::Image) AddEffectButton(*this, t, kImageEffects);
  };
  for (int b = 0; b < static_cast<int>(ToolbarId::None); ++b) {
    const auto bar = static_cast<ToolbarId>(b);
    auto* t = new TOvToolBar97(ToolbarTitle(bar), this);
    t->setObjectName(ToolbarName(bar));
    t->setIconSize(QSize(20, 20));
    toolbars_[static_cast<size_t>(b)] = t;
    // The bars of objects and insertions are hidden at start and often never shown: their buttons are
    // made when they first show. The others show at start and hold controls of their own.
    if (bar == ToolbarId::Image || bar == ToolbarId::Table || bar == ToolbarId::Insertions || bar == ToolbarId::Floating) {
      t->setVisible(false);
      t->FillWhenFirstShown([fill, bar](TOvToolBar97& shown) { fill(shown, bar); });
    } else {
      fill(*t, bar);
    }
  }
  // Two rows: the file, history and page bars above, the text and object bars below, so that the
  // style box and every button fit a window of common width without an overflow arrow.
  using B = ToolbarId;
  for (B bar : {B::File, B::Edit, B::History}) addToolBar(Qt::TopToolBarArea, Toolbar(bar));
  addToolBarBreak(Qt::TopToolBarArea);
  for (B bar : {B::Format, B::Paragraph, B::Insertions, B::Image, B::Table, B::Floating})
    addToolBar(Qt::TopToolBarArea, Toolbar(bar));
  BuildEffectButtons();
  // The history box lists the pages shown; choosing one (or Enter) shows it again. The page-number box
  // shows the page; Enter or its arrows go to the page typed.
  historyCombo_ = new QComboBox(Toolbar(ToolbarId::History));
  historyCombo_->setObjectName("HistoryCombo");
  historyCombo_->setToolTip("URL");
  historyCombo_->setEditable(true);
  historyCombo_->setMinimumContentsLength(20);
  // As wide as 20 characters whatever it lists: a long address does not push the page bar away.
  historyCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  historyCombo_->setInsertPolicy(QComboBox::NoInsert);
  Toolbar(ToolbarId::History)->addWidget(historyCombo_);
  connect(historyCombo_, &QComboBox::activated, this, [this](int i) {
    if (state_.ready) GoToHistoryEntry(i);
  });
  pageNumber_ = new TOvSpinEdit(Toolbar(ToolbarId::Edit));
  pageNumber_->setObjectName("PageNumber");
  pageNumber_->setToolTip("Page number");
  pageNumber_->setFixedWidth(60);
  pageNumber_->SetMinValue(0);
  pageNumber_->SetMaxValue(0xFFFFFF);
  Toolbar(ToolbarId::Edit)->insertWidget(Action(CommandId::PageProperties), pageNumber_);
  // A right click on the box offers the page-choice menu, for the page being edited.
  pageNumber_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pageNumber_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = Popup(PopupId::PageChoice);
    menu->setProperty("popupComponent", QVariant::fromValue<QObject*>(nullptr));
    menu->popup(pageNumber_->mapToGlobal(at));
  });
  auto goToPage = [this] {
    CommandContext c = Context();
    GoToPageNumber(c);
    RefreshCommandState();
  };
  connect(pageNumber_, &TOvSpinEdit::Return, this, [goToPage, this] {
    if (!editor_->AutoLinkPending) goToPage();
  });
  connect(pageNumber_, &TOvSpinEdit::BtnClick, this, [goToPage, this] {
    if (editor_->ReadOnly()) return;
    pageNumber_->setEnabled(false);
    goToPage();
    pageNumber_->setEnabled(true);
  });
}

void TMainForm::BuildFormatToolbars() {
  FormatToolbars::Hooks hooks;
  // The commands go through the editor to the box that has the focus, a cell's or another frame's too;
  // none from text the page shows but does not edit (a shared header's cell), where keys change nothing.
  auto formatting = [this] { return state_.editMode && !state_.helpViewerMode && editor_ && !editor_->FocusInInactiveText(); };
  hooks.textAttributes = [this, formatting]() -> TKDXTextAttributes* { return formatting() ? editor_->TextAttributes() : nullptr; };
  hooks.paraAttributes = [this, formatting]() -> TKDXParaAttributes* { return formatting() ? editor_->ParaAttributes() : nullptr; };
  hooks.document = [this] { return document_.get(); };
  hooks.changed = [this] {
    if (state_.editMode) editor_->FocusActiveControl();
    EditorStateChanged();
  };
  hooks.action = [this](CommandId id) { return Action(id); };
  hooks.editStyle = [this](const StyleDialogRequest& request) {
    CommandContext c = Context();
    return services_.EditStyles(c, request);
  };
  hooks.askStyle = [this](const std::string& name) {
    CommandContext c = Context();
    return services_.AskStyleQuestion(c, name);
  };
  hooks.relayout = [this] { editor_->RelayoutFrames(); };
  formatBars_ = new FormatToolbars(Toolbar(ToolbarId::Format), Toolbar(ToolbarId::Paragraph), std::move(hooks), this);

  // Format > Apply style: the document's styles, the caret paragraph's checked; picking one applies it.
  QMenu* format = Menu(MenuId::Format);
  auto* apply = new QMenu("Appl&y style", format);
  apply->setObjectName("ApplyStyleMenu");
  format->insertMenu(Action(CommandId::ParagraphStyle), apply);
  auto fill = [this, apply] {
    apply->clear();
    const bool can = formatBars_->CanApplyStyle();
    TKDXParaAttributes* pa = can ? editor_->ParaAttributes() : nullptr;
    const std::string current = pa ? pa->GetStyleName() : std::string();
    document_->MakeStyleNamesUnique();
    for (const std::string& name : document_->StyleNames()) {
      QAction* a = apply->addAction(ToUnicode(name).replace('&', "&&"));
      a->setCheckable(true);
      a->setChecked(name == current);
      a->setEnabled(can);
      connect(a, &QAction::triggered, this, [this, name] { formatBars_->ApplyStyle(name); });
    }
  };
  // Filled again whenever the Format menu opens: the styles are those of the e-book open then.
  connect(format, &QMenu::aboutToShow, this, fill);
  connect(apply, &QMenu::aboutToShow, this, fill);
  fill();
}

QWidget* TMainForm::ControlOf(CommandId id) {
  if (id == CommandId::UndoDrop) return undoDrop_;
  QAction* a = Action(id);
  for (TOvToolBar97* bar : toolbars_)
    if (QWidget* w = a && bar ? bar->widgetForAction(a) : nullptr) return w;
  return nullptr;
}

}  // namespace vellum
