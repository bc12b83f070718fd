// The prompt seam: Qt dialogs, and the scripted double for tests.
#include "platform/UserPrompts.h"

#include <algorithm>

#include "platform/PromptDefault.h"
#include "platform/Win1252.h"
#include "platform/WindowLifetime.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace vellum {
namespace {
// Puts questions to the user through Qt dialogs, or answers them from queues a test has filled,
// behind one replaceable object. Callers ask Prompts(), which returns the Qt dialogs until
// SetPrompts installs something else; a ScriptedPrompts installs itself for its own lifetime. The
// Qt side converts 1252 texts to Unicode for display and typed text back again, while paths stay
// UTF-8. The scripted side records a question before answering it, and reports what the test left
// over. Both sides read the default answer now wanted and note it as the last box's default.
std::optional<PromptAnswer> gDefaultAnswer, gLastBoxDefault;
}  // namespace

// Scopes nest by saving the outer value, so they must end in the reverse order of their making;
// otherwise an ended scope's answer comes back into force.
DefaultAnswerScope::DefaultAnswerScope(PromptAnswer answer) : previous_(gDefaultAnswer) { gDefaultAnswer = answer; }
DefaultAnswerScope::~DefaultAnswerScope() { gDefaultAnswer = previous_; }
std::optional<PromptAnswer> CurrentDefaultAnswer() { return gDefaultAnswer; }
std::optional<PromptAnswer> DefaultAnswerOfLastBox() { return gLastBoxDefault; }

namespace {
QtPrompts gQtPrompts;
// Not owned. Null stands for gQtPrompts, and ScriptedPrompts saves and restores this raw pointer,
// so null survives the round trip.
UserPrompts* gPrompts = nullptr;

QString Shown(const std::string& s) {
  QString t = MessageToUnicode(s);
  // The pair must go first: replacing "\r" alone first would turn "\r\n" into "\n\n", a blank line
  // too many.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

// "Name (*.a)|*.a|Other|*.*" into Qt's ";;" form.
QString QtFilter(const std::string& filter) {
  const QStringList parts = ToUnicode(filter).split(QLatin1Char('|'));
  QStringList out;
  // Parts are taken in pairs, so a last label without a pattern is dropped and an empty filter
  // gives no entries.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString label = parts[i];
    // Qt reads the patterns from the parentheses, so a label without them gets its own:
    // "Pictures|*.a;*.b" becomes "Pictures (*.a *.b)". A label that already has a parenthesis is
    // passed on as it is.
    if (!label.contains(QLatin1Char('('))) label += QLatin1String(" (") + patterns + QLatin1Char(')');
    out << label;
  }
  return out.join(QLatin1String(";;"));
}
}  // namespace

UserPrompts& Prompts() { return gPrompts ? *gPrompts : gQtPrompts; }
void SetPrompts(UserPrompts* p) { gPrompts = p; }

PromptAnswer QtPrompts::Message(const PromptBox& box) {
  // Keeps the answer that was asked for, even if the box turns out to have no such button.
  gLastBoxDefault = gDefaultAnswer;
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (box.kind) {
    case PromptKind::Information: icon = QMessageBox::Information; break;
    case PromptKind::Warning: icon = QMessageBox::Warning; break;
    case PromptKind::Error: icon = QMessageBox::Critical; break;
    case PromptKind::Question: icon = QMessageBox::Question; break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (box.buttons) {
    case PromptButtons::Ok: buttons = QMessageBox::Ok; break;
    case PromptButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case PromptButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case PromptButtons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    case PromptButtons::AbortRetryIgnore: buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
  }
  QMessageBox mb(icon, Shown(box.caption), Shown(box.text), buttons, PromptParent());
  mb.setWindowModality(Qt::ApplicationModal);
  if (const auto wanted = CurrentDefaultAnswer()) {
    QMessageBox::StandardButton b = QMessageBox::NoButton;
    switch (*wanted) {
      case PromptAnswer::Ok: b = QMessageBox::Ok; break;
      case PromptAnswer::Cancel: b = QMessageBox::Cancel; break;
      case PromptAnswer::Yes: b = QMessageBox::Yes; break;
      case PromptAnswer::No: b = QMessageBox::No; break;
      case PromptAnswer::Retry: b = QMessageBox::Retry; break;
      case PromptAnswer::Abort: b = QMessageBox::Abort; break;
      case PromptAnswer::Ignore: b = QMessageBox::Ignore; break;
    }
    // button() is null for a button the box does not have, so wanting Yes on an Ok/Cancel box
    // leaves the choice of default to Qt.
    if (mb.button(b)) mb.setDefaultButton(b);
  }
  switch (mb.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    // Takes in the Cancel button and every result not listed above.
    default: return PromptAnswer::Cancel;
  }
}

bool QtPrompts::InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) {
  bool ok = false;
  // The proposal goes through ToUnicode, not Shown, because it must come back byte for byte. The
  // bytes C3 A9 would be read by Shown as one character and return as the single byte E9.
  const QString answer = QInputDialog::getText(PromptParent(), Shown(caption), Shown(prompt),
                                               masked ? QLineEdit::Password : QLineEdit::Normal,
                                               ToUnicode(value), &ok);
  // On cancel the caller's value stays untouched. Typed characters without a 1252 code arrive as
  // "?".
  if (ok) value = FromUnicode(answer);
  return ok;
}

std::string WithDefaultExtension(const std::string& fileName, const std::string& extension) {
  // Skips leading dots, so "exe" and ".exe" give the same result; an extension that is empty or
  // all dots adds nothing.
  const size_t dots = extension.find_first_not_of('.');
  if (dots == std::string::npos || fileName.empty()) return fileName;
  const size_t slash = fileName.find_last_of('/');
  const std::string last = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // Only the part after the last slash counts: "/a.b/report" with "exe" becomes "/a.b/report.exe",
  // while "/a/report.txt" and a name ending in "/" stay as they are.
  if (last.empty() || last.find('.') != std::string::npos) return fileName;
  return fileName + "." + extension.substr(dots);
}

bool QtPrompts::ChooseFile(FileQuestion& q) {
  // Folder and file name are paths as the system spells them (UTF-8), like the name the dialog returns.
  QString start = QString::fromStdString(q.initialFolder);
  const QString proposed = QString::fromStdString(q.fileName);
  if (!q.fileName.empty()) start = start.isEmpty() ? proposed : start + QLatin1Char('/') + proposed;
  const QString filters = QtFilter(q.filter);
  QString chosenFilter;
  const QString name = q.mode == FileQuestion::Open
      ? QFileDialog::getOpenFileName(PromptParent(), Shown(q.caption), start, filters, &chosenFilter)
      : QFileDialog::getSaveFileName(PromptParent(), Shown(q.caption), start, filters, &chosenFilter);
  if (name.isEmpty()) return false;
  q.fileName = name.toStdString();
  // Looks the chosen filter up in the same joined string the dialog was given, so positions match
  // the pairs in q.filter. A filter that is not found gives -1, which is raised to 0.
  q.filterIndex = std::max(0, static_cast<int>(filters.split(QLatin1String(";;")).indexOf(chosenFilter)));
  if (q.mode == FileQuestion::Save) q.fileName = WithDefaultExtension(q.fileName, q.defaultExtension);
  return true;
}

bool QtPrompts::ChooseColor(uint32_t& color) {
  // Red is the lowest byte: 0x00FF8000 starts the dialog at red 0, green 128, blue 255. The top
  // byte is ignored here and comes back as 0.
  const QColor start(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
  const QColor chosen = QColorDialog::getColor(start, PromptParent());
  if (!chosen.isValid()) return false;
  color = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 | uint32_t(chosen.blue()) << 16;
  return true;
}

bool QtPrompts::ChooseFolder(const std::string& title, std::string& folder) {
  const QString dir = QFileDialog::getExistingDirectory(PromptParent(), Shown(title),
                                                        QString::fromStdString(folder));
  // An empty name means the dialog was cancelled, and folder then keeps its start value.
  if (dir.isEmpty()) return false;
  folder = dir.toStdString();
  return true;
}

// ---- scripted double

namespace {
ScriptedPrompts::FailureHandler gFailureHandler = nullptr;

const char* WhatName(ScriptedPrompts::Record::What w) {
  switch (w) {
    case ScriptedPrompts::Record::Box: return "box";
    case ScriptedPrompts::Record::Input: return "input box";
    case ScriptedPrompts::Record::File: return "file question";
    case ScriptedPrompts::Record::Folder: return "folder question";
    case ScriptedPrompts::Record::Color: return "colour question";
  }
  return "box";
}
}  // namespace

// previous_ is read before this object installs itself. Doubles can therefore nest, provided they
// are destroyed in reverse order.
ScriptedPrompts::ScriptedPrompts() : previous_(gPrompts) { SetPrompts(this); }

ScriptedPrompts::~ScriptedPrompts() {
  // Restored before reporting, so a handler that asks something itself does not reach the double
  // being destroyed.
  SetPrompts(previous_);
  ReportUnchecked();
}

// The handler is shared by all doubles; the former one is returned so that the caller can put it
// back.
ScriptedPrompts::FailureHandler ScriptedPrompts::SetFailureHandler(FailureHandler handler) {
  const FailureHandler before = gFailureHandler;
  gFailureHandler = handler;
  return before;
}

// Gathers everything into one text, a line for each finding, so the handler is called at most
// once. It reads the records directly, since going through Records() would mark them all as seen.
void ScriptedPrompts::ReportUnchecked() {
  if (!gFailureHandler) return;
  std::string why;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (seen_[i]) continue;
    const Record& r = records_[i];
    why += r.unexpected ? "A " + std::string(WhatName(r.what)) + " came with no answer queued for it: \""
                        : "A " + std::string(WhatName(r.what)) + " appeared that the test never looked at: \"";
    why += r.box.caption + "\" / \"" + r.box.text + "\"\n";
  }
  const size_t left = answers_.size() + inputs_.size() + files_.size() + folders_.size() + colors_.size();
  if (left) why += std::to_string(left) + " queued answer(s) found no question to answer\n";
  if (!why.empty()) gFailureHandler(why);
}

// records_ and seen_ run in parallel by index, so a record has to be added here to keep them the
// same length.
void ScriptedPrompts::Add(const Record& r) {
  records_.push_back(r);
  seen_.push_back(false);
}

const std::vector<ScriptedPrompts::Record>& ScriptedPrompts::Records() const {
  // Marks only the records present now. A reference kept by the test will show later records too,
  // but those stay unseen until Records() is called again.
  seen_.assign(records_.size(), true);
  return records_;
}

std::vector<std::string> ScriptedPrompts::Texts() const {
  std::vector<std::string> out;
  for (const auto& r : Records()) out.push_back(r.box.text);
  return out;
}

int ScriptedPrompts::UnexpectedCount() const {
  int n = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (!records_[i].unexpected) continue;
    // Only unexpected records become seen; an answered question that nobody looked at is still
    // reported.
    seen_[i] = true;
    ++n;
  }
  return n;
}

void ScriptedPrompts::Clear() {
  // Has to come first, because the report is built from the records that are dropped next.
  ReportUnchecked();
  records_.clear();
  seen_.clear();
  answers_.clear();
  inputs_.clear();
  files_.clear();
  folders_.clear();
}

PromptAnswer ScriptedPrompts::Message(const PromptBox& box) {
  gLastBoxDefault = gDefaultAnswer;
  Record r{Record::Box, box};
  // An Ok box leaves the queue alone: with Yes queued, an Ok box followed by a Yes/No box gets Ok,
  // then Yes.
  if (box.buttons == PromptButtons::Ok) {
    Add(r);
    return PromptAnswer::Ok;
  }
  if (answers_.empty()) {
    r.unexpected = true;
    Add(r);
    return PromptAnswer::Cancel;
  }
  Add(r);
  // Answers are handed out in the order queued, without comparing them with the buttons of the
  // box.
  const PromptAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

bool ScriptedPrompts::InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) {
  Record r{Record::Input, PromptBox{PromptKind::Question, caption, prompt, PromptButtons::OkCancel}, masked};
  if (inputs_.empty()) {
    r.unexpected = true;
    Add(r);
    return false;
  }
  Add(r);
  auto [ok, v] = inputs_.front();
  inputs_.pop_front();
  // As with the Qt dialog, a cancelled answer leaves value alone, whatever text was queued with
  // it.
  if (ok) value = v;
  return ok;
}

bool ScriptedPrompts::ChooseFile(FileQuestion& q) {
  // The proposed name is recorded as the box text, so it has to be copied before the answer
  // overwrites q.fileName.
  Record r{Record::File, PromptBox{PromptKind::Question, q.caption, q.fileName, PromptButtons::OkCancel}};
  if (files_.empty()) {
    r.unexpected = true;
    Add(r);
    return false;
  }
  Add(r);
  const FileAnswer a = files_.front();
  files_.pop_front();
  if (a.ok) {
    // The queued path is taken as it is; the default extension that QtPrompts adds on saving is
    // not applied here.
    q.fileName = a.path;
    q.filterIndex = a.filterIndex;
  }
  return a.ok;
}

bool ScriptedPrompts::ChooseColor(uint32_t& color) {
  // The starting colour is recorded as decimal text, so pure red (0x0000FF) reads "255".
  Record r{Record::Color, PromptBox{PromptKind::Question, "Color", std::to_string(color), PromptButtons::OkCancel}};
  if (colors_.empty()) {
    r.unexpected = true;
    Add(r);
    return false;
  }
  Add(r);
  const auto [ok, v] = colors_.front();
  colors_.pop_front();
  if (ok) color = v;
  return ok;
}

bool ScriptedPrompts::ChooseFolder(const std::string& title, std::string& folder) {
  // Records the start folder as the box text, before the answer replaces it.
  Record r{Record::Folder, PromptBox{PromptKind::Question, title, folder, PromptButtons::OkCancel}};
  if (folders_.empty()) {
    r.unexpected = true;
    Add(r);
    return false;
  }
  Add(r);
  auto [ok, v] = folders_.front();
  folders_.pop_front();
  if (ok) folder = v;
  return ok;
}

}  // namespace vellum
