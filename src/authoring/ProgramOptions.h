// The program's own preferences as the program options dialog shows and returns them, read from and
// written to the option store, and the speller settings the main window applies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class TOvSpellChecker;

// What the program does with a linked file of an extension ("ext\" + extension).
struct ExtensionAction {
  std::string extension;    // the sub-key's name, ".pdf"
  std::string appPath;      // the program of mode 3
  std::string description;  // "nam"
  int comp = 0;             // 0 ask the user, 1 save, 2 open with the desktop's application, 3 run appPath
  bool operator==(const ExtensionAction&) const = default;
};

struct BrowserEntry {
  std::string name, appPath;
  bool operator==(const BrowserEntry&) const = default;
};

// The speller part: shown only while a dictionary is loaded. Of the checker's options only those it
// honours are offered.
struct SpellerOptionValues {
  bool available = false;
  std::vector<int32_t> languages;  // the installed ones, by name
  int32_t language = 1033;
  bool ignoreCaps = false, ignoreRoman = false, findUncappedSentences = false, findRepeatedWords = false;
  bool autoCheck = true;     // misspelt words underlined while typing
  bool showProgress = true;  // the progress window of a check that finds nothing
};

struct ProgramOptionValues {
  // Bounds of the boxes; stored values outside them are shown at the nearest bound.
  static constexpr int kFormLimMin = 3, kFormLimMax = 10;
  static constexpr int kImageCacheMin = 10, kImageCacheMax = 200;
  static constexpr int kUndoMin = 5, kUndoMax = 100;
  static constexpr int kReminderMin = 1, kReminderMax = 1440;

  int formLim = 3;
  bool atStartBlank = false;
  int maxCacheImg = 20;
  int undoDeep = 20;
  int timeSave = 5;  // minutes
  bool promemSave = false;
  bool tipOfTheDay = true, autoHideTip = false, virgolette = false, bordoSx = false, bak = true, cercaTop = false;
  int cursors = 0;  // pointer set: 0 small transparent, 1 small solid, 2 large transparent, 3 large solid
  // Kept as they are read (their boxes are hidden).
  bool alt = false, notSaveTool = true, saveTxtHtml = true;
  bool elStili = false, clipStili = false, elForm = false, clipForm = false, dbDebug = false, dbDebugMap = false;
  std::vector<BrowserEntry> browsers;
  std::vector<ExtensionAction> extensions;
  // In the result: stored extensions the user deleted (they go from the store on OK only).
  std::vector<std::string> deletedExtensions;
  SpellerOptionValues speller;
};

// The stored values (the speller part is the caller's: it comes from the checker, not the store).
ProgramOptionValues ReadProgramOptionValues(int formLim);
// Writes everything but the speller part; deleted extensions' sub-keys go.
void WriteProgramOptionValues(const ProgramOptionValues& values);
// Writes the speller flags of "orto" (and "lang" when writeLanguage is set).
void WriteSpellerOptionValues(const SpellerOptionValues& values, bool writeLanguage);
// The speller part as a checker shows it (languages from the installed dictionaries).
SpellerOptionValues SpellerValuesOf(const TOvSpellChecker& checker, bool autoCheck);
// LoadPointerSet: the pointer set of the option "Cursors" ("1", "2", "3"; anything else the first set).
void LoadPointerSet();
// The stored "orto" options applied to a checker: option bits, progress window, and the language while
// it has no dictionary loaded.
void ApplySpellerOptions(TOvSpellChecker& checker);

}  // namespace vellum
