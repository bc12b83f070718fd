// Language numbers (Windows language identifiers) and what they stand for here: names, code pages and
// the spelling dictionaries installed for them.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// The dictionary name ("en_US") of a language number; "" when the table has none.
std::string DictionaryNameOf(int32_t language);
// The language's own number when the table has it, else its primary language with the default
// sub-language (language & 0x3FF | 0x400) when that is in the table, else 0.
int32_t TableLanguageOf(int32_t language);
// The language's name in English ("English (United States)"); "" when unknown. kind 0 localised, 1
// English, 2 native, 3 abbreviated (the dictionary name).
QString LanguageName(int32_t language, int kind = 1);
// The language's default ANSI code page (1252 when unknown) and the font character set of that page.
int32_t LanguageCodePage(int32_t language);
int32_t LanguageCharset(int32_t language);

// Where dictionaries are looked for, first folder first. Defaults to the system's hunspell folders.
const std::vector<std::string>& DictionaryFolders();
void SetDictionaryFolders(std::vector<std::string> folders);
// The .aff and .dic paths of an installed dictionary for the language (after the fall-back to the
// primary language); both empty when none is installed.
struct DictionaryFiles {
  std::string aff, dic;
  int32_t language = 0;
};
DictionaryFiles FindDictionary(int32_t language);
// The language numbers whose dictionaries are installed, in table order.
std::vector<int32_t> GetSpellerLanguages();

}  // namespace vellum
