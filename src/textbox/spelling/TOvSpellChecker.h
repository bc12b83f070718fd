// The spell checker: hunspell with the system dictionaries, the session's ignore and change lists, the
// user's own dictionary, and the word operations the spelling dialog makes on the current text.
#pragma once
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "textbox/spelling/FrameSetSpeller.h"

class Hunspell;
class QThread;

namespace vellum {

class TOvSpellerDialog;

// Option bits, bit n = value n.
enum TSpellOption : uint16_t {
  spoSuggestFromUserDict = 1 << 0,
  spoIgnoreAllCaps = 1 << 1,
  spoIgnoreMixedDigits = 1 << 2,
  spoIgnoreRomanNumerals = 1 << 3,
  spoFindUncappedSentences = 1 << 4,
  spoFindMissingSpaces = 1 << 5,
  spoFindRepeatWord = 1 << 6,
  spoFindExtraSpaces = 1 << 7,
  spoFindSpacesBeforePunc = 1 << 8,
  spoFindSpacesAfterPunc = 1 << 9,
  spoRateSuggestions = 1 << 10,
  spoFindInitialNumerals = 1 << 11,
};

// Statuses of a check. Hunspell knows words only: of the checks a speller engine may make on text,
// capitalisation errors, sentences without a capital, repeated words and extra spaces are made here;
// bad hyphenation, abbreviations, missing spaces and initial numerals are never reported.
enum TSpellStatus : int32_t {
  ssNoErrors = 0,
  ssUnknownInputWord = 1,
  ssReturningChangeAlways = 2,
  ssReturningChangeOnce = 3,
  ssInvalidHyphenation = 4,
  ssErrorCapitalization = 5,
  ssWordConsideredAbbreviation = 6,
  ssNoSentenceStartCap = 10,
  ssRepeatWord = 11,
  ssExtraSpaces = 12,
  ssMissingSpace = 13,
  ssInitialNumeral = 14,
};

class ESpellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TOvSpellChecker : public FrameSetSpeller {
 public:
  explicit TOvSpellChecker(QObject* parent = nullptr);
  ~TOvSpellChecker() override;

  // ---- settings
  uint16_t Options() const { return options_; }
  void SetOptions(uint16_t options);
  int32_t Language() const { return language_; }
  // Taken only while no dictionary is loaded, and only for a language of the table.
  void SetLanguage(int32_t language);
  // "Spell check %s": the dialog's caption, %s the language's name.
  QString Caption = QStringLiteral("Spell check %s");
  bool ModalDialog = true;
  bool ShowProgressWin = true;
  bool WaitUserStartToBegin = false;
  // The user's dictionary: one word a line (UTF-8). Default: "CUSTOM.DIC" in the user's data folder.
  std::string UserDictionaryPath() const;
  void SetUserDictionaryPath(std::string path) { userDictPath_ = std::move(path); }

  // ---- loading
  // Loads the dictionary of Language (or of its primary language); without one nothing is loaded and no
  // error is raised. A dictionary that cannot be read raises ESpellError.
  void Open();
  // Loads on a thread of its own; the checker is loaded (and OnOpen runs) once the events of the main
  // thread run after that. A dictionary that cannot be read leaves it unloaded.
  void OpenInBackground();
  bool Loading() const { return loader_ != nullptr; }
  // The dictionary now, for a command that cannot wait for the events that would bring it: one being
  // read on its thread is waited for, one not yet asked for is read here (Open's errors are raised).
  void FinishOpening();
  void Close();
  bool Loaded() const override { return loaded_; }
  // The language whose dictionary was loaded.
  int32_t LoadedLanguage() const { return loadedLanguage_; }

  // ---- events
  std::function<void(int32_t status, int32_t length, int32_t position)> OnMisspelling;
  // kind 0 once, 1 always.
  std::function<void(int32_t position, int32_t kind, const std::string& newText, int32_t oldLength)>
      OnChangeText;
  // The next text to check; empty ends the run. start other than 0 blanks the text up to it (-1: none).
  std::function<void(std::string& text, int32_t& start)> OnGetPar;
  std::function<void()> OnOpen, OnClose, OnEnd;

  // ---- the interactive check
  // Runs the dialog over the texts OnGetPar hands out. False when the user closed it (cancelled).
  void Start();
  bool Cancelled() const { return cancelled_; }
  void SetCancelled(bool on) { cancelled_ = on; }
  bool WholeDocument() const { return wholeDocument_; }
  // The dialog, made on first use; owned.
  TOvSpellerDialog& Dialog();
  // How a shown dialog waits for the user: exec() unless set. Tests answer the dialog here (they press
  // its buttons) without a modal loop; the runner returns once the run has finished.
  using DialogRunner = std::function<void(TOvSpellerDialog&)>;
  void SetDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }
  const DialogRunner& Runner() const { return runner_; }

  // ---- FrameSetSpeller
  bool Check(TKDXpage& page, bool documentWide) override;
  std::vector<std::string> GetSuggestions(const std::string& word) override;
  void AddIgnoreAllWord(const std::string& word) override;
  void AddUserWord(const std::string& word) override;
  std::vector<MisspeltSpan> MisspeltSpans(const std::string& text, const std::atomic<bool>* stop) override;

  // ---- one word
  // The word is right for the dictionaries and lists (case rules of the options applied).
  bool IsCorrect(const std::string& word);
  const std::set<std::string>& UserWords() const { return userWords_; }

  // ---- the current text and its problem (offsets into the current text)
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  void MarkSentenceStart() { sentenceStart_ = true; }
  int32_t CheckText();
  int32_t ErrorOffset() const { return errOffset_; }
  int32_t ErrorLength() const { return errLength_; }
  int32_t ErrorStatus() const { return errStatus_; }
  std::string ErrorWord() const { return text_.substr(static_cast<size_t>(errOffset_), static_cast<size_t>(errLength_)); }
  // The word of a change list, for statuses 2 and 3.
  const std::string& ReturnedWord() const { return returned_; }
  void ChangeOnce(const std::string& newWord);
  void ReplaceWord(const std::string& newWord);
  void ChangeAlways(const std::string& newWord);
  void DeleteWord();
  void AddWord();
  void SkipWord();
  void IgnoreAll();

 private:
  struct Problem {
    int32_t status = ssNoErrors, offset = 0, length = 0;
    std::string returned;
  };
  // The first problem at or after from; locks the dictionary while it uses it.
  // classify: which kind of problem (a capitalisation error is told from an unknown word); else only
  // whether there is one.
  Problem Scan(const std::string& text, size_t from, bool sentenceStart, const std::atomic<bool>* stop,
               bool classify);
  int32_t WordStatus(const std::string& word, bool classify);  // caller holds mutex_
  bool DictionaryKnows(const std::string& word);                 // caller holds mutex_
  std::string ToDictionary(const std::string& word) const;
  std::string FromDictionary(const std::string& word) const;
  void Replace(const std::string& newWord, int32_t kind, bool resumeAfter);
  void SaveUserWords();
  void Install(std::unique_ptr<Hunspell> speller, int32_t language);

  uint16_t options_ = spoSuggestFromUserDict | spoIgnoreAllCaps | spoIgnoreMixedDigits | spoIgnoreRomanNumerals;
  int32_t language_ = 1033;
  int32_t loadedLanguage_ = 0;
  bool loaded_ = false;
  bool utf8_ = true;
  std::string userDictPath_;
  // The dictionary and the lists, used by the main thread and the page's spelling thread.
  mutable std::mutex mutex_;
  std::unique_ptr<Hunspell> hunspell_;
  std::set<std::string> userWords_, ignoreAll_;
  std::map<std::string, std::string> changeAlways_, changeOnce_;
  // The dictionary's latest verdicts on words it was asked about, one slot per hash of the word (a later
  // word of the same slot takes it over); emptied whenever the dictionary's words change.
  struct Verdict {
    uint8_t length = 0;  // 0: free
    bool known = false;
    char word[30];
  };
  static constexpr size_t kVerdictSlots = 8192;
  std::vector<Verdict> verdicts_;  // kVerdictSlots once used

  std::string text_;
  size_t resume_ = 0;
  bool sentenceStart_ = false;
  int32_t errOffset_ = 0, errLength_ = 0, errStatus_ = ssNoErrors;
  std::string returned_;
  bool cancelled_ = false;
  bool wholeDocument_ = false;
  // Made on first use with the checker's window as its parent; freed with it or with the checker.
  QPointer<TOvSpellerDialog> dialog_;
  DialogRunner runner_;
  QThread* loader_ = nullptr;
};

}  // namespace vellum
