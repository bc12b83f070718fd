// The items of the editor's pop-up menus. The clipboard items of every menu are the Edit menu's
// commands on the control being edited.
#include "authoring/CommandPopups.h"

namespace vellum {
namespace {

using C = CommandId;
// Each flag is a bit of its own, so a row can join them with |: Sep | EditOnly is 1 | 2 = 3 and
// Sep | Hidden is 1 | 4 = 5.
constexpr uint8_t Sep = kItemSeparatorBefore, EditOnly = kItemEditModeOnly, Hidden = kItemHidden;

// A null caption takes the command's own text. The separator flag sits on the row that opens a
// group, so moving or removing PageProperties, SaveFramesetLayout or PrintCurrentFrame takes the
// group's line with it.
constexpr PopupItem kFrameChild[] = {
    {C::EditCut, "Taglia1", nullptr},
    {C::EditCopy, "Copia1", nullptr},
    {C::EditPaste, "Incolla1", nullptr},
    {C::SelectAllInBox, "Selezionatutto1", nullptr},
    {C::PageProperties, "Proprietpagina1", "Page p&roperties...", Sep | EditOnly},
    {C::EditFrame, "Editacornicedasola1", nullptr},
    {C::SelectPageFromPreview, "PscegliPag1", "&Go to page...", EditOnly},
    {C::SaveFramesetLayout, "SalvaDispCornici", nullptr, Sep},
    {C::LoadFramesetLayoutAsked, "Caricadisposizionecornici1", nullptr},
    {C::PrintCurrentFrame, "Stampacorrentecornice1", nullptr, Sep},
    {C::CopyBackground, "CopiaSfondoincartellaappunti1", nullptr},
};

// Differs from kFrameChild in more than names: the load row runs LoadFramesetLayout, not
// LoadFramesetLayoutAsked, and is held to edit mode. A command repeated across menus has another
// object name in each, as EditCut is Taglia1 there and Taglia2 here.
constexpr PopupItem kFrame[] = {
    {C::EditCut, "Taglia2", nullptr},
    {C::EditCopy, "Copia2", nullptr},
    {C::EditPaste, "Incolla2", nullptr},
    {C::SelectAllInBox, "Selezionatutto2", nullptr},
    {C::PageProperties, "ProprietPagina2", nullptr, Sep | EditOnly},
    {C::SelectPageFromPreview, "PscegliPag2", "&Go to page...", EditOnly},
    {C::LoadFramesetLayout, "Caricadisposizionecornici2", "&Load frameset layout...", Sep | EditOnly},
    {C::PrintCurrentFrame, "Stampacorrentecornice2", nullptr, Sep},
    {C::CopyBackground, "CopiaSfondoincartellaappunti2", nullptr},
};

// Without the edit-mode rows, preview keeps the three clipboard rows; PreviousInFloating is
// governed by its own hidden flag in both modes.
constexpr PopupItem kFloating[] = {
    {C::EditCut, "Taglia3", nullptr},
    {C::EditCopy, "Copia3", nullptr},
    {C::EditPaste, "Incolla3", nullptr},
    {C::FloatingProperties, "ProprietaFloating", "Pr&operties...", Sep | EditOnly},
    {C::EditFloating, "EditaFloating", nullptr, EditOnly},
    // Hidden at the window's creation.
    {C::PreviousInFloating, "PrecedenteFloat1", nullptr, Hidden},
};

// FollowButtonLink has no edit-mode flag, so unlike the properties row it can stay in preview.
constexpr PopupItem kButton[] = {
    {C::EditCut, "Taglia4", nullptr},
    {C::EditCopy, "Copia4", nullptr},
    {C::EditPaste, "Incolla4", nullptr},
    {C::ButtonProperties, "ProprietaBottoni", "P&roperties...", Sep | EditOnly},
    {C::FollowButtonLink, "SeguicollegamentoBtn", "&Follow link..."},
};

// InputProperties lacks the edit-mode flag that the properties rows of kFloating and kButton
// carry, so its showing is left to its command.
constexpr PopupItem kInput[] = {
    {C::EditCut, "Taglia6", nullptr},
    {C::EditCopy, "Copia6", nullptr},
    {C::EditPaste, "Incolla6", nullptr},
    {C::InputProperties, "ProprietaOggettoIn", "P&roperties...", Sep},
    // Shown by the menu's opening for an object that names a page.
    {C::GoToRelatedPage, "Vaiapaginariferita2", nullptr, Hidden},
};

// The clipboard group here has no EditPaste row. GoToRelatedPage starts hidden as in kInput.
constexpr PopupItem kSimple[] = {
    {C::EditCut, "Taglia8", nullptr},
    {C::EditCopy, "Copia8", nullptr},
    {C::SimpleObjectProperties, "ProprietaSemplice", nullptr, Sep},
    {C::GoToRelatedPage, "Vaiapaginariferita1", nullptr, Hidden},
};

// Only the removal is tied to edit mode; the other two rows follow their commands.
constexpr PopupItem kSpecialLink[] = {
    {C::SpecialLinkProperties, "Proprietcollegamento1", nullptr},
    {C::FollowSpecialLink, "Seguicollegamento1", nullptr},
    {C::RemoveClickedLink, "RimuoviCollegamento1", nullptr, EditOnly},
};

constexpr PopupItem kStoredFileLink[] = {
    {C::FollowStoredFileLink, "SeguiGenLink", nullptr},
    {C::EditStoredFile, "Editafile1", nullptr},
};

// SelectAllInBox is the same command as in the frame menus, with a caption that fits a cell. Seven
// of the twelve rows are for edit mode only, which leaves cut, copy, paste, select and
// CopyBackground in preview. CopyBackground has a separator of its own, so it does not depend on
// the group above it.
constexpr PopupItem kTablePopup[] = {
    {C::EditCut, "Taglia5", nullptr},
    {C::EditCopy, "Copia5", nullptr},
    {C::EditPaste, "Incolla5", nullptr},
    {C::SelectAllInBox, "Selezionatutto5", "Select te&xt in cell"},
    {C::TableProperties, "ProprietaTabella1", "Table/cell pr&operties...", Sep | EditOnly},
    {C::SelectTable, "Selezionatabella1", nullptr, EditOnly},
    {C::AddRow, "Aggiungiriga2", nullptr, Sep | EditOnly},
    {C::AddColumn, "Aggiungicolonna2", "Add co&lumn", EditOnly},
    {C::DeleteRow, "Eliminariga2", nullptr, EditOnly},
    {C::DeleteColumn, "Eliminacolonna2", nullptr, EditOnly},
    {C::AddRowsColumns, "Aggiungi2", nullptr, EditOnly},
    {C::CopyBackground, "CopiaSfondoincartellaappunti3", nullptr, Sep},
};

// The separator is on a hidden row, so the line and the two removal items belong together.
constexpr PopupItem kHeader[] = {
    {C::GoToHeader, "VaiATestata1", nullptr},
    {C::GoToFooter, "VaiAPie1", nullptr},
    {C::NoHeader, "Nessunaintestazione2", nullptr, Sep | Hidden},
    {C::NoFooter, "Nessunpidipagina2", nullptr, Hidden},
};

constexpr PopupItem kPageChoice[] = {
    {C::GoToHeader, "VaiATestata2", nullptr},
    {C::GoToFooter, "VaiAPie2", nullptr},
    {C::GoToNextSlide, "Vaiaprossimaslide1", nullptr},
};

// Rows stand in the order of PopupId. The spans point into the arrays above, which have static
// storage and so outlive every reader. Spell has an empty span: a loop over its items runs zero
// times.
constexpr PopupInfo kPopups[] = {
    {PopupId::FrameChild, "PopupMenuCorniceFiglia", kFrameChild},
    {PopupId::Frame, "PopupMenuCorniceUnica", kFrame},
    {PopupId::Floating, "PopupMenuFloating", kFloating},
    {PopupId::Button, "PopupMenuButton", kButton},
    {PopupId::Input, "PopupMenuInput", kInput},
    {PopupId::Simple, "PopupMenuSemplice", kSimple},
    {PopupId::SpecialLink, "PopupSpecLink", kSpecialLink},
    {PopupId::StoredFileLink, "PopupGenLink", kStoredFileLink},
    {PopupId::Table, "PopupMenuTabella", kTablePopup},
    {PopupId::Header, "PopupHeader", kHeader},
    {PopupId::Spell, "PopupMenuSpell", {}},
    {PopupId::PageChoice, "PopupMenuChPag", kPageChoice},
};

// Compares the number of rows only. A new PopupId without a row stops the build, but swapped or
// repeated rows would pass, so order and ids are kept by hand.
static_assert(std::size(kPopups) == static_cast<size_t>(PopupId::Count), "one row per pop-up menu");

}  // namespace

// A view of the constant table, without a copy; it stays valid for the whole run.
std::span<const PopupInfo> PopupTable() { return kPopups; }

}  // namespace vellum
