// The table from language numbers to locale and dictionary names, and the installed dictionaries.
#include "textbox/spelling/Langs.h"

#include <QLocale>
#include <sys/stat.h>

namespace vellum {

namespace {

// One supported language. The dictionary name is also the file name without extension that
// FindDictionary looks for and the locale name LanguageName gives to QLocale, so it has to work as
// both.
struct LanguageRow {
  int32_t id;
  const char* dictionary;
  int32_t codePage;
};

// Language numbers as the documents and settings store them, with the hunspell dictionary names that
// Debian's dictionary packages install.
constexpr LanguageRow kLanguages[] = {
    {1033, "en_US", 1252}, {2057, "en_GB", 1252}, {3081, "en_AU", 1252}, {4105, "en_CA", 1252},
    {5129, "en_NZ", 1252}, {7177, "en_ZA", 1252}, {1040, "it_IT", 1252}, {2064, "it_CH", 1252},
    {1031, "de_DE", 1252}, {2055, "de_CH", 1252}, {3079, "de_AT", 1252}, {1036, "fr_FR", 1252},
    {2060, "fr_BE", 1252}, {3084, "fr_CA", 1252}, {4108, "fr_CH", 1252}, {3082, "es_ES", 1252},
    {1034, "es_ES", 1252}, {2058, "es_MX", 1252}, {1043, "nl_NL", 1252}, {2067, "nl_BE", 1252},
    {2070, "pt_PT", 1252}, {1046, "pt_BR", 1252}, {1053, "sv_SE", 1252}, {1030, "da_DK", 1252},
    {1044, "nb_NO", 1252}, {2068, "nn_NO", 1252}, {1035, "fi_FI", 1252}, {1039, "is_IS", 1252},
    {1027, "ca_ES", 1252}, {1045, "pl_PL", 1250}, {1029, "cs_CZ", 1250}, {1051, "sk_SK", 1250},
    {1038, "hu_HU", 1250}, {1060, "sl_SI", 1250}, {1050, "hr_HR", 1250}, {1048, "ro_RO", 1250},
    {1049, "ru_RU", 1251}, {1058, "uk_UA", 1251}, {1026, "bg_BG", 1251}, {1032, "el_GR", 1253},
    {1055, "tr_TR", 1254}, {1037, "he_IL", 1255}, {1025, "ar", 1256},    {1061, "et_EE", 1257},
    {1062, "lv_LV", 1257}, {1063, "lt_LT", 1257}, {1066, "vi_VN", 1258},
};

const LanguageRow* RowOf(int32_t language) {
  for (const LanguageRow& r : kLanguages)
    if (r.id == language) return &r;
  return nullptr;
}

// Built on first use and returned by reference, so SetDictionaryFolders replaces the very list
// FindDictionary walks; order is priority.
std::vector<std::string>& Folders() {
  static std::vector<std::string> folders = {"/usr/share/hunspell", "/usr/share/myspell/dicts",
                                             "/usr/share/myspell"};
  return folders;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder of that name
// does not.
bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int32_t TableLanguageOf(int32_t language) {
  if (RowOf(language)) return language;
  // Keeps the low ten bits, the primary language, and sets the default sublanguage: 5127 (0x1407)
  // becomes 1031 (0x407), de_DE. A number without a row either way gives 0, which has no row
  // itself.
  const int32_t primary = (language & 0x3FF) | 0x400;
  return RowOf(primary) ? primary : 0;
}

// Exact match only, without the step to the primary language: 5127 gives an empty name here,
// though LanguageName finds one for it.
std::string DictionaryNameOf(int32_t language) {
  const LanguageRow* r = RowOf(language);
  return r ? r->dictionary : "";
}

QString LanguageName(int32_t language, int kind) {
  const LanguageRow* r = RowOf(TableLanguageOf(language));
  if (!r) return {};
  const QLocale locale(QString::fromLatin1(r->dictionary));
  switch (kind) {
    case 2:
      return locale.nativeLanguageName();
    case 3:
      return QString::fromLatin1(r->dictionary);
    default: {
      QString name = QLocale::languageToString(locale.language());
      // A bare "ar" names no territory, and QLocale would fill in a default one, so only names
      // with an underscore get the brackets.
      if (QString(r->dictionary).contains('_'))
        name += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + ')';
      return name;
    }
  }
}

// A language without a row gets 1252, which LanguageCharset in turn maps to 0.
int32_t LanguageCodePage(int32_t language) {
  const LanguageRow* r = RowOf(TableLanguageOf(language));
  return r ? r->codePage : 1252;
}

int32_t LanguageCharset(int32_t language) {
  switch (LanguageCodePage(language)) {
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    default: return 0;
  }
}

const std::vector<std::string>& DictionaryFolders() { return Folders(); }
void SetDictionaryFolders(std::vector<std::string> folders) { Folders() = std::move(folders); }

DictionaryFiles FindDictionary(int32_t language) {
  // The exact language is tried in every folder before its primary one: with no de_AT files, 3079
  // ends at de_DE and the result carries 1031.
  for (int32_t id : {language, (language & 0x3FF) | 0x400}) {
    const LanguageRow* r = RowOf(id);
    if (!r) continue;
    for (const std::string& folder : Folders()) {
      const std::string base = folder + "/" + r->dictionary;
      // Both files must lie in the same folder; a lone .aff or .dic lets the search go on.
      if (IsFile(base + ".aff") && IsFile(base + ".dic")) return {base + ".aff", base + ".dic", id};
    }
  }
  return {};
}

// Comparing the ids drops languages served only by their primary language's dictionary. Spanish
// can appear twice, as 3082 and 1034 share es_ES.
std::vector<int32_t> GetSpellerLanguages() {
  std::vector<int32_t> out;
  for (const LanguageRow& r : kLanguages)
    if (FindDictionary(r.id).language == r.id) out.push_back(r.id);
  return out;
}

}  // namespace vellum
