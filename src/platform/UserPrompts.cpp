// The prompt seam: Qt dialogs, and the scripted double for tests.
#include "platform/UserPrompts.h"

#include "platform/Win1252.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace vellum {
namespace {
QtPrompts gQtPrompts;
UserPrompts* gPrompts = nullptr;

QString Shown(const std::string& s) {
  QString t = ToUnicode(s);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

// "Name (*.a)|*.a|Other|*.*" into Qt's ";;" form.
QString QtFilter(const std::string& filter) {
  const QStringList parts = ToUnicode(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    QString label = parts[i];
    if (!label.contains(QLatin1Char('('))) label += QLatin1String(" (") + patterns + QLatin1Char(')');
    out << label;
  }
  return out.join(QLatin1String(";;"));
}
}  // namespace

UserPrompts& Prompts() { return gPrompts ? *gPrompts : gQtPrompts; }
void SetPrompts(UserPrompts* p) { gPrompts = p; }

PromptAnswer QtPrompts::Message(const PromptBox& box) {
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
  QMessageBox mb(icon, Shown(box.caption), Shown(box.text), buttons, QApplication::activeWindow());
  mb.setWindowModality(Qt::ApplicationModal);
  switch (mb.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    default: return PromptAnswer::Cancel;
  }
}

bool QtPrompts::InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) {
  bool ok = false;
  const QString answer = QInputDialog::getText(QApplication::activeWindow(), Shown(caption), Shown(prompt),
                                               masked ? QLineEdit::Password : QLineEdit::Normal,
                                               ToUnicode(value), &ok);
  if (ok) value = FromUnicode(answer);
  return ok;
}

bool QtPrompts::ChooseFile(FileQuestion& q) {
  QString start = ToUnicode(q.initialFolder);
  if (!q.fileName.empty()) start = start.isEmpty() ? ToUnicode(q.fileName) : start + QLatin1Char('/') + ToUnicode(q.fileName);
  const QString name = q.mode == FileQuestion::Open
      ? QFileDialog::getOpenFileName(QApplication::activeWindow(), Shown(q.caption), start, QtFilter(q.filter))
      : QFileDialog::getSaveFileName(QApplication::activeWindow(), Shown(q.caption), start, QtFilter(q.filter));
  if (name.isEmpty()) return false;
  q.fileName = name.toStdString();
  if (q.mode == FileQuestion::Save && !q.defaultExtension.empty() && !name.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
    q.fileName += "." + q.defaultExtension;
  return true;
}

bool QtPrompts::ChooseFolder(const std::string& title, std::string& folder) {
  const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), Shown(title),
                                                        QString::fromStdString(folder));
  if (dir.isEmpty()) return false;
  folder = dir.toStdString();
  return true;
}

// ---- scripted double

ScriptedPrompts::ScriptedPrompts() : previous_(gPrompts) { SetPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { SetPrompts(previous_); }

std::vector<std::string> ScriptedPrompts::Texts() const {
  std::vector<std::string> out;
  for (const auto& r : records_) out.push_back(r.box.text);
  return out;
}

int ScriptedPrompts::UnexpectedCount() const {
  int n = 0;
  for (const auto& r : records_) n += r.unexpected ? 1 : 0;
  return n;
}

void ScriptedPrompts::Clear() {
  records_.clear();
  answers_.clear();
  inputs_.clear();
  files_.clear();
  folders_.clear();
}

PromptAnswer ScriptedPrompts::Message(const PromptBox& box) {
  Record r{Record::Box, box};
  if (box.buttons == PromptButtons::Ok) {
    records_.push_back(r);
    return PromptAnswer::Ok;
  }
  if (answers_.empty()) {
    r.unexpected = true;
    records_.push_back(r);
    return PromptAnswer::Cancel;
  }
  records_.push_back(r);
  const PromptAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

bool ScriptedPrompts::InputBox(const std::string& caption, const std::string& prompt, std::string& value, bool masked) {
  Record r{Record::Input, PromptBox{PromptKind::Question, caption, prompt, PromptButtons::OkCancel}, masked};
  if (inputs_.empty()) {
    r.unexpected = true;
    records_.push_back(r);
    return false;
  }
  records_.push_back(r);
  auto [ok, v] = inputs_.front();
  inputs_.pop_front();
  if (ok) value = v;
  return ok;
}

bool ScriptedPrompts::ChooseFile(FileQuestion& q) {
  Record r{Record::File, PromptBox{PromptKind::Question, q.caption, q.fileName, PromptButtons::OkCancel}};
  if (files_.empty()) {
    r.unexpected = true;
    records_.push_back(r);
    return false;
  }
  records_.push_back(r);
  auto [ok, v] = files_.front();
  files_.pop_front();
  if (ok) q.fileName = v;
  return ok;
}

bool ScriptedPrompts::ChooseFolder(const std::string& title, std::string& folder) {
  Record r{Record::Folder, PromptBox{PromptKind::Question, title, folder, PromptButtons::OkCancel}};
  if (folders_.empty()) {
    r.unexpected = true;
    records_.push_back(r);
    return false;
  }
  records_.push_back(r);
  auto [ok, v] = folders_.front();
  folders_.pop_front();
  if (ok) folder = v;
  return ok;
}

}  // namespace vellum
