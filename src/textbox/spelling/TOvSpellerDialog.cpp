// The spelling dialog's layout, its check loop and its buttons.
#include "textbox/spelling/TOvSpellerDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/Win1252.h"
#include "textbox/spelling/Langs.h"
#include "textbox/spelling/TOvSpellChecker.h"

namespace vellum {

namespace {

// Gives the caption shown above the line for a checker status. A word with a change-once
// replacement shares the caption of an unknown word, and a status without a case here gets an
// empty string, so InfoMsg is then blank.
const char* ProblemText(int32_t status) {
  switch (status) {
    case ssUnknownInputWord:
    case ssReturningChangeOnce: return "Unknown word:";
    case ssInvalidHyphenation: return "Bad hypen:";
    case ssErrorCapitalization: return "Caps error:";
    case ssWordConsideredAbbreviation: return "Short form:";
    case ssNoSentenceStartCap: return "No sentence cap:";
    case ssRepeatWord: return "Repeated word:";
    case ssExtraSpaces: return "Extra spaces:";
    case ssMissingSpace: return "Missing space:";
    case ssInitialNumeral: return "Initial numeral:";
    default: return "";
  }
}

// The vertical tab counts as a break as well, so the line shown around a problem stops there just
// as it does at a carriage return or line feed.
bool IsLineBreak(char c) { return c == '\r' || c == '\n' || c == '\x0B'; }

}  // namespace

// Builds the controls and wires them up, but starts nothing: the button handlers do no work until
// Begin() has set running_. The textChanged connection comes last, once the controls TextEdited()
// touches exist.
TOvSpellerDialog::TOvSpellerDialog(TOvSpellChecker& checker, QWidget* parent)
    : QDialog(parent), checker_(checker) {
  setObjectName(QStringLiteral("TOvSpellerDialog"));
  InfoMsg = new QLabel(this);
  InfoMsg->setObjectName(QStringLiteral("InfoMsg"));
  Misspelling = new QTextEdit(this);
  Misspelling->setObjectName(QStringLiteral("Misspelling"));
  Misspelling->setAcceptRichText(false);
  Misspelling->setFixedHeight(64);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Variants = new QListWidget(this);
  Variants->setObjectName(QStringLiteral("Variants"));
  // Auto-default is switched off because a QDialog would otherwise let the Enter key press one of
  // these buttons.
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  ChangeButton = button("ChangeButton", "&Change");
  ChangeAllButton = button("ChangeAllButton", "Change &All");
  SkipButton = button("SkipButton", "Ski&p");
  SkipAllButton = button("SkipAllButton", "S&kip All");
  AddButton = button("AddButton", "A&dd");
  DelButton = button("DelButton", "D&elete");
  CancelButton = button("CancelButton", "C&lose");
  CancelEdit = button("CancelEdit", "Cancel edi&t");
  StartButton = button("StartButton", "Sta&rt");
  Bresume = button("Bresume", "&Resume");
  BSalta = button("BSalta", "&Skip page");
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(ProgressBar1);

  auto* grid = new QGridLayout(this);
  grid->addWidget(InfoMsg, 0, 0, 1, 2);
  grid->addWidget(Misspelling, 1, 0, 1, 2);
  grid->addWidget(Label2, 2, 0, 1, 2);
  grid->addWidget(Variants, 3, 0, 2, 1);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {ChangeButton, ChangeAllButton, SkipButton, SkipAllButton, AddButton, DelButton,
                         CancelEdit, BSalta, StartButton, Bresume})
    side->addWidget(b);
  side->addStretch(1);
  side->addWidget(CancelButton);
  grid->addLayout(side, 3, 1, 2, 1);
  grid->addWidget(Panel1, 5, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  CancelEdit->hide();
  StartButton->hide();
  Bresume->hide();
  resize(346, 322);
  Recaption();

  connect(ChangeButton, &QPushButton::clicked, this, [this] { Change(); });
  // A double click on a suggestion stands for the Change button, so it must respect that button's
  // disabled state.
  connect(Variants, &QListWidget::itemDoubleClicked, this, [this] {
    if (ChangeButton->isEnabled()) Change();
  });
  connect(ChangeAllButton, &QPushButton::clicked, this, [this] { ChangeAll(); });
  connect(SkipButton, &QPushButton::clicked, this, [this] { Act(&TOvSpellChecker::SkipWord); });
  connect(SkipAllButton, &QPushButton::clicked, this, [this] { Act(&TOvSpellChecker::IgnoreAll); });
  connect(AddButton, &QPushButton::clicked, this, [this] { Act(&TOvSpellChecker::AddWord); });
  connect(DelButton, &QPushButton::clicked, this, [this] { Act(&TOvSpellChecker::DeleteWord); });
  // The cancelled flag is set before Finish(), because Finish() calls OnEnd and the handler can
  // then already tell a cancelled run from a completed one.
  connect(CancelButton, &QPushButton::clicked, this, [this] {
    checker_.SetCancelled(true);
    Finish();
  });
  // Ends this run like Close does, but leaves the cancelled flag alone.
  connect(BSalta, &QPushButton::clicked, this, [this] { Finish(); });
  // Starts the loop that Begin() held back when WaitUserStartToBegin was set.
  connect(StartButton, &QPushButton::clicked, this, [this] {
    StartButton->hide();
    if (checker_.Loaded() && running_) CheckLoop();
  });
  // typed_ must be reset before ShowLine(), which draws the red span from it. ShowLine() does not
  // touch the buttons, so EndEdit() puts those back.
  connect(CancelEdit, &QPushButton::clicked, this, [this] {
    typed_ = word_;
    ShowLine();
    EndEdit();
  });
  connect(Misspelling, &QTextEdit::textChanged, this, [this] { TextEdited(); });
}

// Works on a copy of the checker's caption, so its %s placeholder survives and the title can be
// built again after a language change.
void TOvSpellerDialog::Recaption() {
  QString caption = checker_.Caption;
  caption.replace(QStringLiteral("%s"), LanguageName(checker_.Language()));
  setWindowTitle(caption);
}

// ---------------------------------------------------------------------------------------------- the run

void TOvSpellerDialog::Begin() {
  Bresume->hide();
  BSalta->setVisible(checker_.WholeDocument());
  running_ = true;
  // No error offset equals -1, so the first change-always replacement starts with an emptied word
  // set.
  cycleOffset_ = -1;
  std::string text;
  int32_t start = 0;
  if (checker_.OnGetPar) checker_.OnGetPar(text, start);
  // An empty text means there is nothing to check: the run ends here, before the dialog is shown
  // or waited on.
  if (text.empty()) {
    Finish();
    return;
  }
  // Blanks the part before the starting point instead of cutting it, so error offsets still fit
  // the text as handed out. With start 5 in a text of 20 bytes, bytes 0 to 5 become spaces and the
  // length stays 20; the minimum keeps the count inside a shorter text.
  if (start > 0) text.replace(0, std::min<size_t>(text.size(), static_cast<size_t>(start) + 1),
                              std::min<size_t>(text.size(), static_cast<size_t>(start) + 1), ' ');
  checker_.SetText(text);
  // Skipped when checking begins further in, since that point need not begin a sentence.
  if (start == 0) checker_.MarkSentenceStart();
  Panel1->setVisible(checker_.ShowProgressWin && !checker_.WaitUserStartToBegin);
  ProgressBar1->setValue(0);
  if (checker_.WaitUserStartToBegin) {
    StartButton->show();
  } else {
    StartButton->hide();
    CheckLoop();
  }
  // CheckLoop() has by now either stopped at a problem or finished the run. In the second case
  // running_ is false and Wait() returns at once, so a text without problems opens no dialog.
  Wait();
}

// Blocks until the run is over, except in the modeless case, which returns with running_ still
// true and leaves the button handlers to carry the run on. waiting_ stops a nested call from
// opening a second wait.
void TOvSpellerDialog::Wait() {
  if (!running_ || waiting_) return;
  waiting_ = true;
  if (checker_.Runner()) {
    checker_.Runner()(*this);
  } else if (checker_.ModalDialog) {
    exec();
  } else {
    show();
    waiting_ = false;
    return;
  }
  waiting_ = false;
  // A dialog closed by its window's frame (or a runner that gave up) ends the run as Close does.
  if (running_) {
    checker_.SetCancelled(true);
    Finish();
  }
}

// running_ is cleared first, so OnEnd is called once per run even if Finish() is reached again. It
// also tells Wait(), when reject() ends exec(), that this was a proper end and not a closed
// window.
void TOvSpellerDialog::Finish() {
  if (!running_) return;
  running_ = false;
  InfoMsg->clear();
  Variants->clear();
  if (checker_.OnEnd) checker_.OnEnd();
  if (isVisible()) reject();
}

// Runs until a problem needs the user or the texts run out. It does not wait itself: it returns
// after ShowProblem(), and the button handlers call it again once they have dealt with the word.
void TOvSpellerDialog::CheckLoop() {
  while (running_) {
    // Shows activity, not the share of text done: the bar climbs to 100, then (100 + 1) % 101
    // takes it back to 0.
    ProgressBar1->setValue((ProgressBar1->value() + 1) % 101);
    const int32_t status = checker_.CheckText();
    if (status != ssNoErrors && status != ssReturningChangeAlways && checker_.OnMisspelling)
      checker_.OnMisspelling(status, checker_.ErrorLength(), checker_.ErrorOffset());
    if (status == ssNoErrors) {
      std::string text;
      int32_t start = 0;
      if (checker_.OnGetPar) checker_.OnGetPar(text, start);
      if (text.empty()) {
        Finish();
        return;
      }
      checker_.SetText(text);
      checker_.MarkSentenceStart();
      // Offsets now refer to a new text, so an equal number would no longer mean the same place.
      cycleOffset_ = -1;
      continue;
    }
    if (status == ssReturningChangeAlways) {
      // Words that change into each other end after one round at the same place.
      if (cycleOffset_ != checker_.ErrorOffset()) {
        cycleOffset_ = checker_.ErrorOffset();
        cycleWords_.clear();
      }
      // With "a" changing to "b" and "b" to "a" at one offset, the set takes "a", then "b"; when
      // "a" turns up again the insertion fails and the word is skipped instead of replaced
      // forever.
      if (!cycleWords_.insert(checker_.ErrorWord()).second) {
        checker_.SkipWord();
        continue;
      }
      checker_.ReplaceWord(checker_.ReturnedWord());
      continue;
    }
    ShowProblem(status);
    return;
  }
}

// Sets up the controls for one problem: the suggestions, which buttons apply to this status, and
// the line of text split into before_, word_ and after_.
void TOvSpellerDialog::ShowProblem(int32_t status) {
  editing_ = false;
  CancelEdit->hide();
  DelButton->show();
  InfoMsg->setText(QString::fromLatin1(ProblemText(status)));
  const std::string word = checker_.ErrorWord();
  std::vector<std::string> suggestions;
  switch (status) {
    case ssReturningChangeOnce:
      // The change-once replacement goes in first, so it is the preselected row; the checker's own
      // suggestions follow, without duplicates.
      suggestions.push_back(checker_.ReturnedWord());
      [[fallthrough]];
    case ssUnknownInputWord:
    case ssInvalidHyphenation:
    case ssErrorCapitalization:
      for (std::string& s : checker_.GetSuggestions(word))
        if (std::find(suggestions.begin(), suggestions.end(), s) == suggestions.end()) suggestions.push_back(s);
      break;
    case ssNoSentenceStartCap:
    case ssExtraSpaces:
      suggestions.push_back(checker_.ReturnedWord());
      break;
    // The remaining statuses offer no suggestion, so Change stays disabled until the user types
    // into the red span.
    default:
      break;
  }
  Variants->clear();
  for (const std::string& s : suggestions) Variants->addItem(ToUnicode(s));
  const bool any = !suggestions.empty();
  if (any) Variants->setCurrentRow(0);
  Variants->setEnabled(any);
  ChangeButton->setEnabled(any);
  const bool unknown = status == ssUnknownInputWord || status == ssReturningChangeOnce;
  ChangeAllButton->setEnabled(unknown && any);
  SkipAllButton->setEnabled(unknown);
  AddButton->setEnabled(unknown);
  DelButton->setEnabled(status != ssExtraSpaces);
  if (status == ssRepeatWord) ChangeButton->setEnabled(false);
  Label2->setText(any ? QStringLiteral("Replace word in red, or choose a suggestion:")
                      : QStringLiteral("Replace word in red."));
  // The line of the text around the problem.
  const std::string& t = checker_.Text();
  const size_t at = static_cast<size_t>(checker_.ErrorOffset());
  const size_t end = at + static_cast<size_t>(checker_.ErrorLength());
  // Widens from the problem to the nearest breaks on both sides. In "Hi\na tset ok" with the error
  // at 5 and length 4, a stops at 3 and b at 12, giving "a ", "tset" and " ok".
  size_t a = at, b = end;
  while (a > 0 && !IsLineBreak(t[a - 1])) --a;
  while (b < t.size() && !IsLineBreak(t[b])) ++b;
  before_ = ToUnicode(std::string_view(t).substr(a, at - a));
  word_ = ToUnicode(std::string_view(t).substr(at, end - at));
  after_ = ToUnicode(std::string_view(t).substr(end, b - end));
  typed_ = word_;
  ShowLine();
}

// ---------------------------------------------------------------------------------------------- the red span

void TOvSpellerDialog::ShowLine() {
  // Clearing and inserting fire textChanged, and TextEdited() would take the half-built line for a
  // bad edit and call back into here.
  restoring_ = true;
  Misspelling->clear();
  QTextCursor c = Misspelling->textCursor();
  QTextCharFormat plain, red;
  plain.setForeground(palette().color(QPalette::WindowText));
  red.setForeground(QColor(255, 0, 0));
  c.insertText(before_, plain);
  c.insertText(typed_, red);
  // Taken before the trailing text goes in, so the caret ends up right behind the red span, ready
  // for typing.
  const int caret = c.position();
  c.insertText(after_, plain);
  c.setPosition(caret);
  Misspelling->setTextCursor(c);
  restoring_ = false;
}

void TOvSpellerDialog::TextEdited() {
  if (restoring_ || !running_) return;
  const QString now = Misspelling->toPlainText();
  // Only the red span takes typing: the text around it comes back as it was.
  if (!now.startsWith(before_) || !now.endsWith(after_) || now.size() < before_.size() + after_.size()) {
    ShowLine();
    return;
  }
  // The size test above matters when both sides overlap: with "ab " before and " cd" after, "ab
  // cd" passes both comparisons with one shared space, and the length here would be -1, which
  // mid() reads as "to the end".
  typed_ = now.mid(before_.size(), now.size() - before_.size() - after_.size());
  // The colours follow the span: what was typed into it is red, the text around it is not.
  restoring_ = true;
  // A separate cursor does the colouring, so the user's caret and selection stay put. Applying
  // formats fires textChanged too, hence restoring_ around it.
  QTextCursor c(Misspelling->document());
  QTextCharFormat plain, red;
  plain.setForeground(palette().color(QPalette::WindowText));
  red.setForeground(QColor(255, 0, 0));
  c.setPosition(0);
  c.setPosition(static_cast<int>(now.size()), QTextCursor::KeepAnchor);
  c.setCharFormat(plain);
  c.setPosition(static_cast<int>(before_.size()));
  c.setPosition(static_cast<int>(before_.size() + typed_.size()), QTextCursor::KeepAnchor);
  c.setCharFormat(red);
  restoring_ = false;
  // Only the first real change switches the buttons to editing; a later one must not overwrite
  // saved_ with the editing state.
  if (typed_ == word_ || editing_) return;
  editing_ = true;
  saved_ = {ChangeButton->isEnabled(), ChangeAllButton->isEnabled(), SkipAllButton->isEnabled(),
            AddButton->isEnabled(), DelButton->isVisible()};
  CancelEdit->show();
  ChangeButton->show();
  ChangeButton->setEnabled(true);
  ChangeAllButton->setEnabled(false);
  SkipAllButton->setEnabled(false);
  AddButton->setEnabled(false);
  DelButton->hide();
}

// Puts back the button states from before the typing. Without an edit under way saved_ would be
// stale, hence the early return. The text and typed_ are left as they are.
void TOvSpellerDialog::EndEdit() {
  if (!editing_) return;
  editing_ = false;
  CancelEdit->hide();
  ChangeButton->setEnabled(saved_.changeEnabled);
  ChangeAllButton->setEnabled(saved_.changeAllEnabled);
  SkipAllButton->setEnabled(saved_.skipAllEnabled);
  AddButton->setEnabled(saved_.addEnabled);
  DelButton->setVisible(saved_.delVisible);
}

std::string TOvSpellerDialog::TypedCorrection() const { return editing_ ? FromUnicode(typed_) : std::string(); }

// The insertion replaces the selected span and fires textChanged, so TextEdited() updates typed_
// and the buttons as for real typing.
void TOvSpellerDialog::TypeCorrection(const QString& text) {
  // As typing does: the red span's text is replaced where it stands.
  QTextCursor c(Misspelling->document());
  c.setPosition(static_cast<int>(before_.size()));
  c.setPosition(static_cast<int>(before_.size() + typed_.size()), QTextCursor::KeepAnchor);
  c.insertText(text);
}

std::string TOvSpellerDialog::SelectedSuggestion() const {
  const auto* item = Variants->currentItem();
  return item ? FromUnicode(item->text()) : std::string();
}

// ---------------------------------------------------------------------------------------------- buttons

void TOvSpellerDialog::Change() {
  if (!running_) return;
  if (editing_) {
    // Read before EndEdit(), which clears editing_ and would make TypedCorrection() answer an
    // empty string. A span the user emptied is passed on as an empty replacement.
    const std::string typed = TypedCorrection();
    EndEdit();
    checker_.ReplaceWord(typed);
  } else {
    const std::string s = SelectedSuggestion();
    // Without a selected suggestion there is nothing to put in, except for extra spaces, where an
    // empty replacement is accepted.
    if (s.empty() && checker_.ErrorStatus() != ssExtraSpaces) return;
    if (checker_.ErrorStatus() == ssUnknownInputWord)
      checker_.ChangeOnce(s);
    else
      checker_.ReplaceWord(s);
  }
  CheckLoop();
}

void TOvSpellerDialog::ChangeAll() {
  if (!running_) return;
  // As in Change(), the typed text must be fetched before EndEdit() ends the edit.
  const std::string s = editing_ ? TypedCorrection() : SelectedSuggestion();
  EndEdit();
  if (s.empty()) return;
  checker_.ChangeAlways(s);
  CheckLoop();
}

// Shared path of the skip, ignore, add and delete buttons: anything typed into the red span is
// dropped, the checker operation runs on the current problem, and the loop looks for the next one.
void TOvSpellerDialog::Act(void (TOvSpellChecker::*op)()) {
  if (!running_) return;
  EndEdit();
  (checker_.*op)();
  CheckLoop();
}

}  // namespace vellum
