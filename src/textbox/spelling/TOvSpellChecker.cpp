// The spell checker on hunspell: loading, the word rules, the lists and the user's dictionary.
#include "textbox/spelling/TOvSpellChecker.h"

#include <hunspell/hunspell.hxx>

#include <QRegularExpression>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/SettingsFile.h"
#include "platform/Win1252.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellThread.h"
#include "textbox/spelling/TOvSpellerDialog.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"

namespace vellum {

namespace {

bool IsLetter1252(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  }
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(unsigned char c) { return IsLetter1252(c) || IsDigit(c); }
bool IsApostrophe(unsigned char c) { return c == '\'' || c == 0x92; }
bool IsUpper(unsigned char c) { return IsLetter1252(c) && LowerChar1252(c) != c; }
bool IsLower(unsigned char c) { return IsLetter1252(c) && UpperChar1252(c) != c; }

// Made when the library loads, not by the first worker that checks a word: it then outlives the list of
// spelling runs, which joins every worker when the program ends.
const QRegularExpression kRomanNumeral(QStringLiteral("^M{0,4}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3})$"));

bool IsRomanNumeral(const std::string& word) {
  if (word.find_first_not_of("IVXLCDMivxlcdm") != std::string::npos) return false;
  return !word.empty() && kRomanNumeral.match(QString::fromLatin1(UpperCase1252(word).c_str())).hasMatch();
}

// The end of the word that starts at i: letters and digits, with apostrophes inside.
size_t WordEnd(const std::string& t, size_t i) {
  const size_t n = t.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (IsWordChar(c) || (IsApostrophe(c) && i + 1 < n && IsWordChar(static_cast<unsigned char>(t[i + 1]))))
      ++i;
    else
      break;
  }
  return i;
}

// A sentence starts at pos when only blanks lie before it in the text (and the text starts one), or the
// last character before the blanks ends a sentence.
bool SentenceStartsAt(const std::string& t, size_t pos, bool textStartsSentence) {
  while (pos > 0 && (t[pos - 1] == ' ' || t[pos - 1] == '\t')) --pos;
  if (pos == 0) return textStartsSentence;
  const char c = t[pos - 1];
  return c == '.' || c == '!' || c == '?';
}

}  // namespace

namespace {
// Dictionaries still loading when their checker went. They are joined when the application object goes,
// or, when the program ends without that (exit() on a lost X connection), when this list goes; a loader
// may not go on reading while the program's statics are freed.
struct UnfinishedLoads {
  std::vector<QThread*> threads;
  void JoinAll() {
    for (QThread* t : threads) {
      t->wait();
      delete t;
    }
    threads.clear();
  }
  ~UnfinishedLoads() { JoinAll(); }
};
UnfinishedLoads& Unfinished() {
  static UnfinishedLoads loads;
  return loads;
}
}  // namespace

TOvSpellChecker::TOvSpellChecker(QObject* parent) : FrameSetSpeller(parent) {}

TOvSpellChecker::~TOvSpellChecker() {
  if (loader_) {
    // A dictionary still loading is left to finish on its own; only its own result is touched, and the
    // application joins it before it ends.
    loader_->disconnect(this);
    disconnect(loader_, nullptr, this, nullptr);
    if (loader_->isFinished()) {
      delete loader_;
    } else {
      UnfinishedLoads& unfinished = Unfinished();
      if (unfinished.threads.empty()) qAddPostRoutine([] { Unfinished().JoinAll(); });
      unfinished.threads.push_back(loader_);
    }
  }
  TOvSpellThread::TerminateAllOf(this);
  delete dialog_.data();
  Close();
}

void TOvSpellChecker::SetOptions(uint16_t options) {
  std::lock_guard lock(mutex_);
  options_ = options;
}

void TOvSpellChecker::SetLanguage(int32_t language) {
  if (loaded_ || !TableLanguageOf(language)) return;
  language_ = language;
  if (dialog_) dialog_->Recaption();
}

std::string TOvSpellChecker::UserDictionaryPath() const {
  if (!userDictPath_.empty()) return userDictPath_;
  const std::string folder = UserDataFolder();
  return folder.empty() ? std::string() : folder + "/CUSTOM.DIC";
}

// ---------------------------------------------------------------------------------------------- loading

namespace {

// The dictionary's files made into a speller; a word list opens with its count of words, and anything
// else is no dictionary.
std::unique_ptr<Hunspell> LoadDictionary(const DictionaryFiles& files) {
  {
    std::ifstream dic(files.dic, std::ios::binary);
    std::string first;
    std::getline(dic, first);
    if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
    if (first.empty() || !IsDigit(static_cast<unsigned char>(first[0])))
      throw ESpellError("Error loading the spelling dictionary " + files.dic);
  }
  return std::make_unique<Hunspell>(files.aff.c_str(), files.dic.c_str());
}

}  // namespace

void TOvSpellChecker::Open() {
  if (loaded_ || loader_) return;
  const DictionaryFiles files = FindDictionary(language_);
  if (files.aff.empty()) return;
  Install(LoadDictionary(files), files.language);
}

void TOvSpellChecker::OpenInBackground() {
  if (loaded_ || loader_) return;
  const DictionaryFiles files = FindDictionary(language_);
  if (files.aff.empty()) return;
  struct Result {
    std::unique_ptr<Hunspell> speller;
  };
  auto result = std::make_shared<Result>();
  loader_ = QThread::create([files, result] {
    try {
      result->speller = LoadDictionary(files);
    } catch (const std::exception&) {
      // A dictionary that cannot be read leaves the checker unloaded, as a missing one does.
    }
  });
  const int32_t language = files.language, asked = language_;
  connect(loader_, &QThread::finished, this, [this, result, language, asked] {
    loader_->wait();
    delete loader_;
    loader_ = nullptr;
    // The language changed while this one was read: the dictionary of the new one is read instead.
    if (language_ != asked) {
      OpenInBackground();
      return;
    }
    if (result->speller && !loaded_) Install(std::move(result->speller), language);
  });
  loader_->start(QThread::LowestPriority);
}

void TOvSpellChecker::FinishOpening() {
  // A read for another language may follow the one waited for (the language changed meanwhile).
  while (!loaded_ && loader_) {
    QThread* reading = loader_;
    reading->wait();
    // The thread's end comes through this object's events: taken now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (loader_ == reading) return;  // its end was not delivered: left to the event loop
  }
  if (!loaded_) Open();
}

void TOvSpellChecker::Install(std::unique_ptr<Hunspell> h, int32_t language) {
  const std::string encoding = h->get_dict_encoding();
  // The user's word list is the program's own file: a pipe in its place is not waited on, and one past
  // the size of any word list is set aside (both told once).
  std::string userWords;
  if (const std::string path = UserDictionaryPath(); !path.empty()) ReadSettingsFile(path, userWords);
  {
    std::lock_guard lock(mutex_);
    utf8_ = encoding.empty() || QString::fromStdString(encoding).compare("UTF-8", Qt::CaseInsensitive) == 0;
    hunspell_ = std::move(h);
    verdicts_.clear();
    loadedLanguage_ = language;
    userWords_.clear();
    // The user's own words.
    std::istringstream in(userWords);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const std::string word = FromUnicode(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
      if (userWords_.insert(word).second) hunspell_->add(ToDictionary(word));
    }
  }
  loaded_ = true;
  if (OnOpen) OnOpen();
}

void TOvSpellChecker::Close() {
  if (!loaded_) return;
  loaded_ = false;
  {
    std::lock_guard lock(mutex_);
    hunspell_.reset();
    verdicts_.clear();
    loadedLanguage_ = 0;
  }
  if (OnClose) OnClose();
}

std::string TOvSpellChecker::ToDictionary(const std::string& word) const {
  // Plain ASCII is the same in every dictionary encoding.
  if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return word;
  std::string w = word;
  std::replace(w.begin(), w.end(), '\x92', '\'');
  const QString u = ToUnicode(w);
  return utf8_ ? u.toUtf8().toStdString() : u.toLatin1().toStdString();
}

std::string TOvSpellChecker::FromDictionary(const std::string& word) const {
  return FromUnicode(utf8_ ? QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()))
                           : QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())));
}

// ---------------------------------------------------------------------------------------------- words

int32_t TOvSpellChecker::WordStatus(const std::string& word, bool classify) {
  if (!hunspell_) return ssNoErrors;
  const bool hasDigit = std::any_of(word.begin(), word.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
  const bool hasLetter = std::any_of(word.begin(), word.end(), [](char c) { return IsLetter1252(static_cast<unsigned char>(c)); });
  if (!hasLetter) return ssNoErrors;  // numbers
  if (hasDigit && (options_ & spoIgnoreMixedDigits)) return ssNoErrors;
  if ((options_ & spoIgnoreAllCaps) && word.size() > 1 &&
      std::none_of(word.begin(), word.end(), [](char c) { return IsLower(static_cast<unsigned char>(c)); }))
    return ssNoErrors;
  if ((options_ & spoIgnoreRomanNumerals) && IsRomanNumeral(word)) return ssNoErrors;
  if (ignoreAll_.count(word)) return ssNoErrors;
  if (changeAlways_.count(word)) return ssReturningChangeAlways;
  if (changeOnce_.count(word)) return ssReturningChangeOnce;
  if (DictionaryKnows(word)) return ssNoErrors;
  if (!classify) return ssUnknownInputWord;
  // Right in another capitalisation: all small, or a capital first.
  std::string lower = LowerCase1252(word), capital = lower;
  capital[0] = static_cast<char>(UpperChar1252(static_cast<unsigned char>(capital[0])));
  for (const std::string& v : {lower, capital})
    if (v != word && DictionaryKnows(v)) return ssErrorCapitalization;
  return ssUnknownInputWord;
}

bool TOvSpellChecker::DictionaryKnows(const std::string& word) {
  // A page repeats its words: the dictionary's verdict on each is kept until the dictionary changes.
  if (word.empty() || word.size() > sizeof(Verdict::word)) return hunspell_->spell(ToDictionary(word));
  if (verdicts_.empty()) verdicts_.resize(kVerdictSlots);
  Verdict& v = verdicts_[std::hash<std::string_view>{}(word) & (kVerdictSlots - 1)];
  if (v.length == word.size() && std::memcmp(v.word, word.data(), word.size()) == 0) return v.known;
  const bool known = hunspell_->spell(ToDictionary(word));
  v.length = static_cast<uint8_t>(word.size());
  std::memcpy(v.word, word.data(), word.size());
  v.known = known;
  return known;
}

bool TOvSpellChecker::IsCorrect(const std::string& word) {
  std::lock_guard lock(mutex_);
  return WordStatus(word, false) == ssNoErrors;
}

TOvSpellChecker::Problem TOvSpellChecker::Scan(const std::string& t, size_t from, bool sentenceStart,
                                               const std::atomic<bool>* stop, bool classify) {
  std::lock_guard lock(mutex_);
  Problem p;
  if (!hunspell_) return p;
  const size_t n = t.size();
  size_t i = from;
  while (i < n) {
    if (stop && stop->load(std::memory_order_relaxed)) return {};
    const auto c = static_cast<unsigned char>(t[i]);
    if ((options_ & spoFindExtraSpaces) && c == ' ' && i > 0 && IsWordChar(static_cast<unsigned char>(t[i - 1]))) {
      size_t j = i;
      while (j < n && t[j] == ' ') ++j;
      if (j - i > 1 && j < n && IsWordChar(static_cast<unsigned char>(t[j]))) {
        p.status = ssExtraSpaces;
        p.offset = static_cast<int32_t>(i);
        p.length = static_cast<int32_t>(j - i);
        p.returned = " ";
        return p;
      }
    }
    if (!IsWordChar(c)) {
      ++i;
      continue;
    }
    const size_t start = i;
    i = WordEnd(t, i);
    const std::string word = t.substr(start, i - start);
    p.offset = static_cast<int32_t>(start);
    p.length = static_cast<int32_t>(i - start);
    p.status = WordStatus(word, classify);
    if (p.status == ssReturningChangeAlways) p.returned = changeAlways_[word];
    if (p.status == ssReturningChangeOnce) p.returned = changeOnce_[word];
    if (p.status == ssNoErrors && (options_ & spoFindRepeatWord)) {
      // The same word again with only blanks between.
      size_t k = start;
      while (k > 0 && t[k - 1] == ' ') --k;
      if (k < start && k > 0 && IsWordChar(static_cast<unsigned char>(t[k - 1]))) {
        size_t b = k;
        while (b > 0 && (IsWordChar(static_cast<unsigned char>(t[b - 1])) || IsApostrophe(static_cast<unsigned char>(t[b - 1])))) --b;
        if (SameText1252(t.substr(b, k - b), word)) p.status = ssRepeatWord;
      }
    }
    if (p.status == ssNoErrors && (options_ & spoFindUncappedSentences) && IsLower(c) &&
        SentenceStartsAt(t, start, sentenceStart && start >= from)) {
      p.status = ssNoSentenceStartCap;
      p.returned = word;
      p.returned[0] = static_cast<char>(UpperChar1252(c));
    }
    if (p.status != ssNoErrors) return p;
  }
  return {};
}

std::vector<MisspeltSpan> TOvSpellChecker::MisspeltSpans(const std::string& text, const std::atomic<bool>* stop) {
  std::vector<MisspeltSpan> out;
  size_t from = 0;
  while (from < text.size()) {
    if (stop && stop->load(std::memory_order_relaxed)) break;
    // Marking needs only where the problems are, not which kind each is.
    const Problem p = Scan(text, from, true, stop, false);
    if (p.status == ssNoErrors) break;
    out.emplace_back(p.offset, p.length);
    // A problem of length 0 would be found again at the same place.
    from = static_cast<size_t>(p.offset) + static_cast<size_t>(std::max(p.length, 1));
  }
  return out;
}

std::vector<std::string> TOvSpellChecker::GetSuggestions(const std::string& word) {
  std::vector<std::string> out;
  if (word.empty()) return out;
  std::lock_guard lock(mutex_);
  if (!hunspell_) return out;
  for (const std::string& s : hunspell_->suggest(ToDictionary(word))) {
    std::string w = FromDictionary(s);
    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(std::move(w));
  }
  return out;
}

void TOvSpellChecker::AddIgnoreAllWord(const std::string& word) {
  if (!loaded_ || word.empty()) return;
  std::lock_guard lock(mutex_);
  ignoreAll_.insert(word);
}

void TOvSpellChecker::AddUserWord(const std::string& word) {
  if (!loaded_ || word.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (!userWords_.insert(word).second) return;
    hunspell_->add(ToDictionary(word));
    verdicts_.clear();  // words the dictionary refused may be right now
  }
  SaveUserWords();
}

void TOvSpellChecker::SaveUserWords() {
  const std::string path = UserDictionaryPath();
  if (path.empty()) return;
  std::string data;
  {
    std::lock_guard lock(mutex_);
    for (const std::string& w : userWords_) data += ToUnicode(w).toUtf8().toStdString() + "\n";
  }
  try {
    WriteFileAtomically(path, data.data(), data.size(), 0644);
  } catch (const std::exception&) {
    // The word stays known for this session; the next addition tries to write the file again.
  }
}

// ---------------------------------------------------------------------------------------------- current text

void TOvSpellChecker::SetText(const std::string& text) {
  text_ = text;
  resume_ = 0;
  sentenceStart_ = false;
  errOffset_ = errLength_ = 0;
  errStatus_ = ssNoErrors;
}

int32_t TOvSpellChecker::CheckText() {
  const Problem p = Scan(text_, resume_, sentenceStart_, nullptr, true);
  errStatus_ = p.status;
  errOffset_ = p.offset;
  errLength_ = p.length;
  returned_ = p.returned;
  if (p.status == ssNoErrors) resume_ = text_.size();
  return p.status;
}

void TOvSpellChecker::Replace(const std::string& newWord, int32_t kind, bool resumeAfter) {
  const int32_t oldLength = errLength_, at = errOffset_;
  text_.replace(static_cast<size_t>(at), static_cast<size_t>(oldLength), newWord);
  errLength_ = static_cast<int32_t>(newWord.size());
  resume_ = resumeAfter ? static_cast<size_t>(at) + newWord.size() : static_cast<size_t>(at);
  if (OnChangeText) OnChangeText(at, kind, newWord, oldLength);
}

void TOvSpellChecker::ChangeOnce(const std::string& newWord) {
  {
    std::lock_guard lock(mutex_);
    if (errStatus_ == ssUnknownInputWord && !newWord.empty()) changeOnce_[ErrorWord()] = newWord;
  }
  Replace(newWord, 0, false);
}

void TOvSpellChecker::ReplaceWord(const std::string& newWord) { Replace(newWord, 0, false); }

void TOvSpellChecker::ChangeAlways(const std::string& newWord) {
  {
    std::lock_guard lock(mutex_);
    const std::string word = ErrorWord();
    if (word != newWord) changeAlways_[word] = newWord;
  }
  Replace(newWord, 1, true);
}

void TOvSpellChecker::DeleteWord() {
  // The word goes with the character before it (the blank that separated it).
  const int32_t at = std::max(errOffset_ - 1, 0);
  const int32_t length = errLength_ + (errOffset_ - at);
  text_.erase(static_cast<size_t>(at), static_cast<size_t>(length));
  resume_ = static_cast<size_t>(at);
  if (OnChangeText) OnChangeText(at, 0, std::string(), length);
}

void TOvSpellChecker::AddWord() {
  AddUserWord(ErrorWord());
  resume_ = static_cast<size_t>(errOffset_);
}

void TOvSpellChecker::SkipWord() { resume_ = static_cast<size_t>(errOffset_ + errLength_); }

void TOvSpellChecker::IgnoreAll() {
  AddIgnoreAllWord(ErrorWord());
  resume_ = static_cast<size_t>(errOffset_ + errLength_);
}

// ---------------------------------------------------------------------------------------------- runs

TOvSpellerDialog& TOvSpellChecker::Dialog() {
  if (!dialog_) dialog_ = new TOvSpellerDialog(*this, qobject_cast<QWidget*>(parent()));
  return *dialog_;
}

void TOvSpellChecker::Start() {
  cancelled_ = false;
  if (!loaded_) return;
  Dialog().Begin();
}

bool TOvSpellChecker::Check(TKDXpage& page, bool documentWide) {
  if (!loaded_) return true;
  wholeDocument_ = documentWide;
  page.HookSpellChecker(*this);
  Start();
  wholeDocument_ = false;
  return !cancelled_;
}

}  // namespace vellum
