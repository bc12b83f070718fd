// The program's own preferences: read from and written to the option store, and the speller settings.
#include "authoring/ProgramOptions.h"

#include <QString>
#include <algorithm>

#include "common/OptionStore.h"
#include "textbox/controls/PointerSet.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"

namespace vellum {

namespace {

// A stored number, def when it is not one, brought within the box's bounds.
int Number(const std::string& text, int def, int low, int high) {
  // Text that is no integer gives def, and the clamp comes last, so def is bounded too. For
  // maxCacheImg (default 20, bounds 10 to 200), "abc" gives 20, "5" gives 10 and "900" gives 200.
  bool ok = false;
  const int n = QString::fromStdString(text).trimmed().toInt(&ok);
  return std::clamp(ok ? n : def, low, high);
}

// These two differ in what they make of empty or unexpected text: OnWhenOne takes it as off,
// OnUnlessZero as on. Choosing between them therefore sets the option's default.
bool OnWhenOne(const char* name) { return ReadOption(name) == "1"; }
bool OnUnlessZero(const char* name) { return ReadOption(name) != "0"; }
const char* Flag(bool on) { return on ? "1" : "0"; }

// The speller options the dialog offers, with their stored names.
struct SpellerFlag {
  const char* name;
  uint16_t bit;
  bool SpellerOptionValues::*field;
};
// One table drives writing the flags to "orto", reading them from a checker and applying the
// stored ones to it, so a row added here takes part in all three. The name is the stored key and
// must stay stable for existing settings to be found.
constexpr SpellerFlag kSpellerFlags[] = {
    {"caps", spoIgnoreAllCaps, &SpellerOptionValues::ignoreCaps},
    {"roman", spoIgnoreRomanNumerals, &SpellerOptionValues::ignoreRoman},
    {"start", spoFindUncappedSentences, &SpellerOptionValues::findUncappedSentences},
    {"repeat", spoFindRepeatWord, &SpellerOptionValues::findRepeatedWords},
};

// Options kept in the store that the dialog does not offer: read, never written.
constexpr std::pair<const char*, uint16_t> kStoredOnlySpellerFlags[] = {
    {"userDic", spoSuggestFromUserDict}, {"point", spoFindSpacesBeforePunc}, {"rate", spoRateSuggestions}};

}  // namespace

ProgramOptionValues ReadProgramOptionValues(int formLim) {
  using V = ProgramOptionValues;
  V v;
  // This value comes from the caller rather than the store, and is only brought within its bounds
  // here.
  v.formLim = std::clamp(formLim, V::kFormLimMin, V::kFormLimMax);
  v.atStartBlank = OnWhenOne("AtStartBlank");
  v.maxCacheImg = Number(ReadOption("maxCacheImg"), 20, V::kImageCacheMin, V::kImageCacheMax);
  v.undoDeep = Number(ReadOption("undoDeep"), 20, V::kUndoMin, V::kUndoMax);
  v.timeSave = Number(ReadOption("TimeSave"), 5, V::kReminderMin, V::kReminderMax);
  v.promemSave = OnWhenOne("PromemSave");
  const std::string tip = ReadOption("TipOfTheDay");
  // Empty text counts as on, but any other text except "1" is off, which neither flag helper does.
  v.tipOfTheDay = tip == "1" || tip.empty();
  v.autoHideTip = OnWhenOne("AutoHideTip");
  v.virgolette = OnWhenOne("Virgolette");
  v.bordoSx = OnWhenOne("BordoSx");
  v.bak = OnUnlessZero("Bak");
  v.cercaTop = OnWhenOne("CercaTop");
  v.cursors = Number(ReadOption("Cursors"), 0, 0, 3);
  v.alt = OnWhenOne("Alt");
  v.notSaveTool = OnUnlessZero("NotSaveTool");
  v.saveTxtHtml = OnUnlessZero("SaveTxtHtml");
  v.elStili = OnWhenOne("ElStili");
  v.clipStili = OnWhenOne("ClipStili");
  v.elForm = OnWhenOne("ElForm");
  v.clipForm = OnWhenOne("ClipForm");
  v.dbDebug = OnWhenOne("dbDebug");
  v.dbDebugMap = OnWhenOne("dbDebugMap");

  // The clamp also limits the loop: a damaged count can cause at most 1000 passes, and a negative
  // one causes none.
  const int browsers = Number(ReadSectionValue("Browser", "num"), 0, 0, 1000);
  for (int n = 0; n < browsers; ++n) {
    const std::string key = "Browser\\" + std::to_string(n);
    v.browsers.push_back({ReadSectionValue(key, "Name"), ReadSectionValue(key, "appPath")});
  }
  std::vector<std::string> extensions;
  ListSectionKeys("ext", extensions);
  for (const std::string& e : extensions) {
    const std::string key = "ext\\" + e;
    bool ok = false;
    // A mode that is no number, or lies outside the known range, is replaced below by OpenModeAsk,
    // so the user is asked instead of an unknown mode being carried on.
    const int comp = QString::fromStdString(ReadSectionValue(key, "comp")).toInt(&ok);
    v.extensions.push_back({e, ReadSectionValue(key, "appPath"), ReadSectionValue(key, "nam"),
                            ok && comp >= OpenModeAsk && comp <= OpenModeStoredProgram ? comp : OpenModeAsk});
  }
  return v;
}

void WriteProgramOptionValues(const ProgramOptionValues& v) {
  // Sections are numbered from 0 by position in the list, the same keys ReadProgramOptionValues
  // builds.
  for (size_t n = 0; n < v.browsers.size(); ++n) {
    const std::string key = "Browser\\" + std::to_string(n);
    WriteSectionValue(key, "Name", v.browsers[n].name);
    WriteSectionValue(key, "appPath", v.browsers[n].appPath);
  }
  WriteSectionValue("Browser", "Num", std::to_string(v.browsers.size()));
  for (const std::string& gone : v.deletedExtensions) {
    // An extension may be deleted and added again before OK, and then stands in both lists. Its
    // section is kept and simply overwritten by the loop below. With ".pdf" only in
    // deletedExtensions, "ext\.pdf" is removed.
    const bool kept = std::any_of(v.extensions.begin(), v.extensions.end(),
                                  [&](const ExtensionAction& e) { return e.extension == gone; });
    if (!gone.empty() && !kept) DeleteSection("ext\\" + gone);
  }
  for (const ExtensionAction& e : v.extensions) {
    // An empty extension would make the key "ext\" with no sub-key name, so such entries are not
    // stored.
    if (e.extension.empty()) continue;
    const std::string key = "ext\\" + e.extension;
    WriteSectionValue(key, "appPath", e.appPath);
    WriteSectionValue(key, "nam", e.description);
    WriteSectionValue(key, "comp", std::to_string(e.comp));
  }
  WriteOption("formLim", std::to_string(v.formLim));
  WriteOption("maxCacheImg", std::to_string(v.maxCacheImg));
  WriteOption("undoDeep", std::to_string(v.undoDeep));
  WriteOption("TimeSave", std::to_string(v.timeSave));
  const std::pair<const char*, bool> flags[] = {
      {"AtStartBlank", v.atStartBlank}, {"PromemSave", v.promemSave}, {"TipOfTheDay", v.tipOfTheDay},
      {"AutoHideTip", v.autoHideTip},   {"Virgolette", v.virgolette}, {"BordoSx", v.bordoSx},
      {"Bak", v.bak},                   {"CercaTop", v.cercaTop},     {"Alt", v.alt},
      {"NotSaveTool", v.notSaveTool},   {"SaveTxtHtml", v.saveTxtHtml}, {"ElStili", v.elStili},
      {"ClipStili", v.clipStili},       {"ElForm", v.elForm},         {"ClipForm", v.clipForm},
      {"dbDebug", v.dbDebug},           {"dbDebugMap", v.dbDebugMap}};
  for (const auto& [name, on] : flags) WriteOption(name, Flag(on));
  WriteOption("Cursors", std::to_string(std::clamp(v.cursors, 0, 3)));
}

void WriteSpellerOptionValues(const SpellerOptionValues& v, bool writeLanguage) {
  if (writeLanguage) WriteSectionValue("orto", "lang", std::to_string(v.language));
  // Every flag is stored explicitly as "1" or "0". ApplySpellerOptions leaves a bit alone on any
  // other text, so writing the zeros is what lets a flag be switched off.
  for (const SpellerFlag& f : kSpellerFlags) WriteSectionValue("orto", f.name, Flag(v.*f.field));
  WriteSectionValue("orto", "auto", Flag(v.autoCheck));
  WriteSectionValue("orto", "progr", Flag(v.showProgress));
}

SpellerOptionValues SpellerValuesOf(const TOvSpellChecker& checker, bool autoCheck) {
  SpellerOptionValues v;
  v.available = checker.Loaded();
  v.languages = GetSpellerLanguages();
  std::sort(v.languages.begin(), v.languages.end(),
            [](int32_t a, int32_t b) { return LanguageName(a) < LanguageName(b); });
  // A loaded dictionary decides the language shown; the checker's set language serves only while
  // none is loaded.
  v.language = checker.Loaded() ? checker.LoadedLanguage() : checker.Language();
  // The flags are taken from the checker's present option bits, not from the store, so they show
  // what is in force.
  for (const SpellerFlag& f : kSpellerFlags) v.*f.field = (checker.Options() & f.bit) != 0;
  v.autoCheck = autoCheck;
  v.showProgress = checker.ShowProgressWin;
  return v;
}

void LoadPointerSet() {
  const std::string set = ReadOption("Cursors");
  SetPointerSet(set == "1" ? 1 : set == "2" ? 2 : set == "3" ? 3 : 0);
}

void ApplySpellerOptions(TOvSpellChecker& checker) {
  // Starting from the checker's present bits keeps those that neither table names and those whose
  // stored value is missing.
  uint16_t options = checker.Options();
  // "1" sets the option, "0" clears it, anything else leaves it.
  auto apply = [&](const char* name, uint16_t bit) {
    const std::string value = ReadSectionValue("orto", name);
    if (value == "1") options |= bit;
    else if (value == "0") options &= static_cast<uint16_t>(~bit);
  };
  for (const SpellerFlag& f : kSpellerFlags) apply(f.name, f.bit);
  for (const auto& [name, bit] : kStoredOnlySpellerFlags) apply(name, bit);
  // The bits are gathered first and handed over once, after both tables have been applied.
  checker.SetOptions(options);
  const std::string progress = ReadSectionValue("orto", "progr");
  if (progress == "1") checker.ShowProgressWin = true;
  else if (progress == "0") checker.ShowProgressWin = false;
  const std::string language = ReadSectionValue("orto", "lang");
  // The stored language is set only while no dictionary is loaded or being loaded, so applying
  // options again does not disturb one in use. Text that is no number selects 1033, the same
  // default SpellerOptionValues starts with.
  if (!language.empty() && !checker.Loaded() && !checker.Loading()) {
    bool ok = false;
    const int n = QString::fromStdString(language).toInt(&ok);
    checker.SetLanguage(ok ? n : 1033);
  }
}

}  // namespace vellum
