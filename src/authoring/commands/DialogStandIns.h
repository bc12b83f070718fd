// The stand-ins of the dialog services' slots: each says plainly, in an information box, that its dialog
// is not in this version yet.
#pragma once

namespace vellum {

// Pairs one function that shows a message with fixed texts to hand to it, so that a command
// without its dialog can still answer the user. The context is only passed by reference here, so a
// forward declaration is enough and the header needs no includes. Each text is an inline constexpr
// pointer to a string literal: including the header in many sources still gives one definition,
// and the text lives for the whole run, so nobody frees it.
struct CommandContext;

// The information box a stand-in shows.
void ShowStandIn(CommandContext& c, const char* text);

// The texts of the stand-ins.
inline constexpr const char* kNoLinkEditor = "The link editor is not in this version yet.";
inline constexpr const char* kNoImageChooser = "The image chooser is not in this version yet.";
inline constexpr const char* kNoPageChooser = "The page chooser is not in this version yet.";
// This text names an operation rather than a dialog, so it reads correctly where a command would
// delete at once.
inline constexpr const char* kNoObjectDeletion = "Deleting objects from the internal archives is not in this version yet.";
inline constexpr const char* kNoSearchWindow = "The search window is not in this version yet.";
inline constexpr const char* kNoKeywordsWindow = "The keywords window is not in this version yet.";
// The message speaks of the summary dialog, not of a page index, so a search for the text the user
// sees leads here.
inline constexpr const char* kNoPageIndexChooser = "The summary dialog is not in this version yet.";
inline constexpr const char* kNoPrintDialog = "The print dialog is not in this version yet.";
// One text covers both directions, so it has to stay true for an export as well as an import.
inline constexpr const char* kNoExchangeDialogs = "The export and import dialogs are not in this version yet.";
inline constexpr const char* kNoLinkExplorer = "The link explorer is not in this version yet.";
inline constexpr const char* kNoFileFinder = "The file search is not in this version yet.";
inline constexpr const char* kNoNewHypertext = "The new ebook dialog is not in this version yet.";
inline constexpr const char* kNoProgramOptions = "The program options are not in this version yet.";
inline constexpr const char* kNoEmailSetup = "The e-mail set-up is not in this version yet.";
inline constexpr const char* kNoSymbolChooser = "The symbol dialog is not in this version yet.";
inline constexpr const char* kNoWindowsDialog = "The windows dialog is not in this version yet.";
inline constexpr const char* kNoToolbarsDialog = "The toolbars dialog is not in this version yet.";
inline constexpr const char* kNoSpecialLinkDialog = "The special links dialog is not in this version yet.";
inline constexpr const char* kNoObjectDialogs = "The insert-object dialogs are not in this version yet.";
inline constexpr const char* kNoFrameDialogs = "The frame dialogs are not in this version yet.";
inline constexpr const char* kNoTableDialogs = "The table dialogs are not in this version yet.";
inline constexpr const char* kNoStyleDialog = "The style dialog is not in this version yet.";
inline constexpr const char* kNoPageProperties = "The page properties are not in this version yet.";
inline constexpr const char* kNoHypertextOptions = "The hypertext options are not in this version yet.";
inline constexpr const char* kNoSlidesDialog = "The slides dialog is not in this version yet.";
inline constexpr const char* kNoPictureProperties = "The image properties are not in this version yet.";
inline constexpr const char* kNoImageEditor = "Editing images with other programs is not in this version yet.";
inline constexpr const char* kNoAlbum = "The album is not in this version yet.";
inline constexpr const char* kNoFontChooser = "The font dialog is not in this version yet.";
inline constexpr const char* kNoAnchorDialog = "The anchor dialog is not in this version yet.";
inline constexpr const char* kNoStoredFiles = "Opening stored files is not in this version yet.";
inline constexpr const char* kNoPresentation = "The presentation player is not in this version yet.";
inline constexpr const char* kNoSeparateWindows = "Separate windows are not in this version yet.";

}  // namespace vellum
